#include "app/formproperties.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMetaMethod>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include "app/guard.h"

namespace {

// Selects an edit's whole text when the edit gains the focus, so that typing
// replaces it: at once when the focus comes from the keyboard or at start,
// on the button's release when it comes from a click (a selection made on
// the press would be undone by the press itself).
class AutoSelect final : public QObject
{
public:
    explicit AutoSelect(QLineEdit &edit) : QObject(&edit), edit_(edit) { edit.installEventFilter(this); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        Guarded([&] { Handle(*event); });
        return false;
    }

private:
    void Handle(const QEvent &event)
    {
        switch (event.type()) {
        case QEvent::FocusIn:
            // Coming back from another window or a popup menu is no new entry.
            if (entered_)
                return;
            entered_ = true;
            if (static_cast<const QFocusEvent &>(event).reason() == Qt::MouseFocusReason)
                selectOnRelease_ = true;
            else
                edit_.selectAll();
            return;
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<const QFocusEvent &>(event).reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                entered_ = selectOnRelease_ = false;
            return;
        }
        case QEvent::MouseButtonRelease:
            if (selectOnRelease_) {
                selectOnRelease_ = false;
                edit_.selectAll();
            }
            return;
        default:
            return;
        }
    }

    QLineEdit &edit_;
    bool entered_ = false;
    bool selectOnRelease_ = false;
};

// A text that the program sets into an edit shows from its start, as on
// Windows; Qt would leave the caret at the end and, in a
// narrow field, scroll the beginning out of sight.
void ShowTextFromStart(QLineEdit &edit)
{
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, [&edit] {
        Guarded([&] {
            if (!edit.isModified()) // set by the program, not typed
                edit.setCursorPosition(0);
        });
    });
}

void SetFontPixelSize(QWidget &widget, int pixels)
{
    QFont font = widget.font();
    font.setPixelSize(pixels);
    widget.setFont(font);
}

void AutoSize(QWidget &widget)
{
    if (qobject_cast<QLineEdit *>(&widget))
        widget.resize(widget.width(), widget.sizeHint().height());
    else
        widget.resize(widget.sizeHint());
}

void BindClick(QWidget &form, QAbstractButton &button, const QByteArray &handler)
{
    const int index = form.metaObject()->indexOfMethod(handler + "(QObject*)");
    if (index < 0 || form.metaObject()->method(index).access() != QMetaMethod::Public) {
        throw EResNotFound(std::string(form.metaObject()->className()) + " has no public handler "
            + handler.toStdString() + "(QObject *) for the click of " + button.objectName().toStdString());
    }
    QObject::connect(&button, &QAbstractButton::clicked, &form, [&form, &button, index] {
        Guarded([&] {
            QObject *sender = &button;
            void *arguments[] = {nullptr, &sender};
            // Straight into the window's own generated dispatch code: no frame
            // of the toolkit's library lies between the handler and the guard.
            form.qt_metacall(QMetaObject::InvokeMetaMethod, index, arguments);
        });
    });
}

// The toolkit's own close glyph, as its common style draws it. Asking the
// style for it would first search the desktop's icon theme, which costs a
// fifth of the program's start-up; where Qt keeps its images elsewhere, the
// style is asked after all.
QIcon StockCloseIcon(const QWidget &button)
{
    QIcon icon;
    for (int size : {16, 32}) {
        const QString file
            = QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-close-%1.png")
                  .arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon.isNull() ? button.style()->standardIcon(QStyle::SP_DialogCloseButton, nullptr, &button)
                         : icon;
}

void MakeCloseButton(QAbstractButton &button, int modalResult)
{
    // The toolkit's own stock caption and glyph for closing.
    button.setText(QCoreApplication::translate("QPlatformTheme", "&Close"));
    button.setIcon(StockCloseIcon(button));
    QObject::connect(&button, &QAbstractButton::clicked, &button, [&button, modalResult] {
        Guarded([&] {
            QWidget *window = button.window();
            auto *dialog = qobject_cast<QDialog *>(window);
            if (dialog && dialog->isModal())
                dialog->done(modalResult);
            else
                window->close();
        });
    });
}

void ApplyControlProperties(QWidget &form, QWidget &widget)
{
    if (const QVariant pixels = widget.property("fontPixelSize"); pixels.isValid())
        SetFontPixelSize(widget, pixels.toInt());
    if (widget.property("autoSize").toBool())
        AutoSize(widget);
    if (auto *edit = qobject_cast<QLineEdit *>(&widget)) {
        ShowTextFromStart(*edit);
        if (edit->property("autoSelect").toBool())
            new AutoSelect(*edit);
    }
    if (auto *button = qobject_cast<QAbstractButton *>(&widget)) {
        if (const QVariant handler = button->property("onClick"); handler.isValid())
            BindClick(form, *button, handler.toByteArray());
        if (button->property("kind").toString() == QLatin1String("bkClose"))
            MakeCloseButton(*button, button->property("modalResult").toInt());
    }
}

// The window's place moved, where needed, just enough that the whole of it,
// frame included, lies in the screen's available area; where it cannot fit,
// its top left corner is on the screen.
QRect Fitted(const QRect &client, const QMargins &frame, const QRect &available)
{
    const QRect outer = client.marginsAdded(frame);
    QPoint shift;
    if (outer.right() > available.right())
        shift.rx() = available.right() - outer.right();
    if (outer.left() + shift.x() < available.left())
        shift.rx() = available.left() - outer.left();
    if (outer.bottom() > available.bottom())
        shift.ry() = available.bottom() - outer.bottom();
    if (outer.top() + shift.y() < available.top())
        shift.ry() = available.top() - outer.top();
    return client.translated(shift);
}

// More than any window frame takes on a side: a window this far inside the
// available area fits whatever frame the window manager gives it.
constexpr int kFrameAllowance = 64;

// The frame is the window manager's and known only once the window is on the
// screen; where it may push the window over an edge, the place is checked
// again then.
class KeepOnScreen final : public QObject
{
public:
    KeepOnScreen(QWidget &form, QRect available) : QObject(&form), form_(form), available_(available)
    {
        form.installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            Guarded([&] {
                const QRect client = form_.geometry();
                const QRect frame = form_.frameGeometry();
                const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
                const QRect fitted = Fitted(client, margins, available_);
                if (fitted != client)
                    form_.setGeometry(fitted);
            });
            deleteLater();
            form_.removeEventFilter(this);
        }
        return false;
    }

private:
    QWidget &form_;
    QRect available_;
};

void PlaceOnScreen(QWidget &form, QPoint clientPos)
{
    const QRect client(clientPos, form.size());
    const QScreen *screen = QGuiApplication::screenAt(clientPos);
    if (!screen)
        screen = form.screen();
    const QRect available = screen->availableGeometry();
    form.setGeometry(Fitted(client, {}, available));
    const QMargins allowance(kFrameAllowance, kFrameAllowance, kFrameAllowance, kFrameAllowance);
    if (!available.contains(client.marginsAdded(allowance)))
        new KeepOnScreen(form, available);
}

} // namespace

void ApplyFormProperties(QWidget &form)
{
    if (const QVariant pos = form.property("clientPos"); pos.isValid())
        PlaceOnScreen(form, pos.toPoint());
    ApplyControlProperties(form, form);
    const QList<QWidget *> controls = form.findChildren<QWidget *>();
    for (QWidget *control : controls)
        ApplyControlProperties(form, *control);
}
