#include "app/formproperties.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "app/guard.h"
#include "app/pngicon.h"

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

// The sizes of the stock close glyph.
constexpr int kGlyphSizes[] = {16, 32};

// Contrast of two colours as the Web Content Accessibility Guidelines
// measure it: from 1 (none) to 21 (black on white).
double RelativeLuminance(const QColor &colour)
{
    const auto linear = [](float channel) {
        return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What text of normal size needs to be read with ease.
constexpr double kReadableContrast = 4.5;

// A text colour the form chose, where it reads on `background`. Where it does
// not (a dark colour scheme behind a dark blue), the colour of the same hue
// and saturation that is nearest to it and reads: lighter on a dark
// background, darker on a light one; white or black where not even they do.
QColor ReadableOn(const QColor &chosen, const QColor &background)
{
    if (Contrast(chosen, background) >= kReadableContrast)
        return chosen;
    const QColor hsl = chosen.toHsl();
    // At the colour's own lightness it fails; at the far end it reads best.
    float fails = hsl.lightnessF();
    float reads = Contrast(Qt::white, background) >= Contrast(Qt::black, background) ? 1.0f : 0.0f;
    // In the 8 bits a channel is painted with, so that the contrast holds on screen.
    const auto atLightness = [&hsl](float lightness) {
        QColor colour(QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness).rgb());
        colour.setAlpha(hsl.alpha());
        return colour;
    };
    if (Contrast(atLightness(reads), background) < kReadableContrast)
        return atLightness(reads);
    // The contrast grows steadily with the distance in lightness.
    for (int step = 0; step < 16; ++step) {
        const float middle = (fails + reads) / 2;
        if (Contrast(atLightness(middle), background) >= kReadableContrast)
            reads = middle;
        else
            fails = middle;
    }
    return atLightness(reads);
}

// What fills the area behind a control that paints no background of its
// own: the window, unless a control in between fills itself.
QColor FilledBehind(const QWidget &control, QPalette::ColorGroup group)
{
    const QWidget *filled = &control;
    while (!filled->autoFillBackground() && !filled->isWindow() && filled->parentWidget())
        filled = filled->parentWidget();
    return filled->palette().color(group, filled->backgroundRole());
}

// A push button's face is the style's to paint, which may shade the
// palette's button colour (Fusion lightens a dark one a good deal, from top
// to bottom). Its caption stands on the middle half of the face; of what is
// painted there, the shade that lies nearest to where the caption is headed
// (the lightest on a dark face, the darkest on a light one) is the hardest
// to read on.
QColor FaceOf(const QPushButton &button, QPalette::ColorGroup group)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.state |= QStyle::State_Raised;
    option.palette.setCurrentColorGroup(group);
    QImage face(button.size(), QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    button.style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, &button);
    painter.end();
    const int x = face.width() / 2;
    QColor hardest = face.pixelColor(x, face.height() / 2);
    if (hardest.alpha() < 255)
        return FilledBehind(button, group); // a flat button
    const bool dark = Contrast(Qt::white, hardest) >= Contrast(Qt::black, hardest);
    for (int y = face.height() / 4; y < face.height() * 3 / 4; ++y) {
        const QColor shade = face.pixelColor(x, y);
        if ((RelativeLuminance(shade) > RelativeLuminance(hardest)) == dark)
            hardest = shade;
    }
    return hardest;
}

// The colour that text of `role` on a control is painted on: edits paint it
// on their base, buttons on their face, labels straight onto what is behind.
QColor BackgroundOf(const QWidget &control, QPalette::ColorGroup group, QPalette::ColorRole role)
{
    if (role == QPalette::Text)
        return control.palette().color(group, QPalette::Base);
    if (role == QPalette::ButtonText) {
        if (const auto *button = qobject_cast<const QPushButton *>(&control))
            return FaceOf(*button, group);
        return control.palette().color(group, QPalette::Button);
    }
    return FilledBehind(control, group);
}

// Runs `apply` for a control now, and again whenever the control's palette
// changes: the desktop's colour scheme may be switched while the program runs.
class FollowPalette final : public QObject
{
public:
    FollowPalette(QWidget &control, std::function<void()> apply) : QObject(&control), apply_(std::move(apply))
    {
        apply_();
        control.installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // A palette set by `apply` itself changes the palette once more.
        if (event->type() == QEvent::PaletteChange && !applying_) {
            applying_ = true;
            Guarded(apply_);
            applying_ = false;
        }
        return false;
    }

private:
    std::function<void()> apply_;
    bool applying_ = false;
};

// Text colours that the form sets on a control stay as chosen where they
// read, and are made readable where the colour scheme's background does not
// let them (see ReadableOn), in every colour group the form sets.
void KeepTextReadable(QWidget &control)
{
    struct Chosen
    {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        QColor colour;
    };
    std::vector<Chosen> chosen;
    const QPalette &palette = control.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            if (palette.isBrushSet(group, role))
                chosen.push_back({group, role, palette.color(group, role)});
        }
    }
    if (chosen.empty())
        return;
    new FollowPalette(control, [&control, chosen = std::move(chosen)] {
        QPalette readable = control.palette();
        for (const Chosen &c : chosen)
            readable.setColor(c.group, c.role, ReadableOn(c.colour, BackgroundOf(control, c.group, c.role)));
        if (readable != control.palette())
            control.setPalette(readable);
    });
}

// The stock close glyph is dark, drawn for buttons with dark text on a light
// face. Where the colour scheme puts light text on a dark face, the glyph
// would all but vanish; it is drawn in the button's text colour there.
QIcon GlyphFor(const QIcon &stock, const QPalette &palette)
{
    const QColor text = palette.color(QPalette::Active, QPalette::ButtonText);
    if (RelativeLuminance(text) <= RelativeLuminance(palette.color(QPalette::Active, QPalette::Button)))
        return stock;
    QIcon tinted;
    for (int size : kGlyphSizes) {
        QImage glyph = stock.pixmap(QSize(size, size), 1.0)
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&glyph);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(glyph.rect(), text);
        painter.end();
        tinted.addPixmap(QPixmap::fromImage(glyph));
    }
    return tinted;
}

// A window built from a form is presented to assistive technology as a
// window ("frame") named by its caption; as a plain widget it would be an
// anonymous pane ("filler"). The toolkit asks for each class of an object,
// most derived first. A form that is being destroyed is no TForm any more
// by the time its widget part sends its last events, so no interface is
// made for it then.
QAccessibleInterface *FormAccessible(const QString &className, QObject *object)
{
    QAccessibleInterface *result = nullptr;
    Guarded([&] {
        if (className == QLatin1String("TForm") && object->isWidgetType()) {
            auto *form = static_cast<QWidget *>(object);
            if (form->isWindow())
                result = new QAccessibleWidget(form, QAccessible::Window);
        }
    });
    return result;
}

// The toolkit's own close glyph, as its common style draws it. Asking the
// style for it would first search the desktop's icon theme, which costs a
// fifth of the program's start-up; where Qt keeps its images elsewhere, the
// style is asked after all.
QIcon StockCloseIcon(const QWidget &button)
{
    QStringList files;
    for (int size : kGlyphSizes) {
        const QString file
            = QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-close-%1.png")
                  .arg(size);
        if (QFile::exists(file))
            files << file;
    }
    const QIcon icon = PngIcon(files);
    return icon.isNull() ? button.style()->standardIcon(QStyle::SP_DialogCloseButton, nullptr, &button)
                         : icon;
}

void MakeCloseButton(QAbstractButton &button, int modalResult)
{
    // The toolkit's own stock caption and glyph for closing.
    button.setText(QCoreApplication::translate("QPlatformTheme", "&Close"));
    new FollowPalette(button,
        [&button, stock = StockCloseIcon(button)] { button.setIcon(GlyphFor(stock, button.palette())); });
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
    if (widget.testAttribute(Qt::WA_SetPalette))
        KeepTextReadable(widget);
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

// The generated form code gives a control the family of its font, and the
// pixel size comes after, from the form's properties. An edit lays its text
// out anew at every change of font, each time in a font that is then loaded
// for nothing but this. So while the form is set up, font changes are held
// back; every control that missed one gets a single one once its font is
// final, unless it has had one of its own by then.
class HeldFontChanges final : public QObject
{
public:
    explicit HeldFontChanges(QWidget &form) : form_(form) { QCoreApplication::instance()->installEventFilter(this); }
    ~HeldFontChanges() override { QCoreApplication::instance()->removeEventFilter(this); }
    HeldFontChanges(const HeldFontChanges &) = delete;
    HeldFontChanges &operator=(const HeldFontChanges &) = delete;

    // From here font changes reach their controls again.
    void Release() { holding_ = false; }

    // The controls whose change was held and who had none since get one now.
    void Deliver()
    {
        for (const QPointer<QWidget> &control : missed_) {
            if (control) {
                QEvent change(QEvent::FontChange);
                QCoreApplication::sendEvent(control, &change);
            }
        }
        missed_.clear();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FontChange || !watched->isWidgetType())
            return false;
        auto *control = static_cast<QWidget *>(watched);
        if (control != &form_ && !form_.isAncestorOf(control))
            return false;
        bool held = false;
        Guarded([&] {
            missed_.removeAll(control);
            if (holding_) {
                missed_.append(control);
                held = true;
            }
        });
        return held;
    }

private:
    QWidget &form_;
    QList<QPointer<QWidget>> missed_;
    bool holding_ = true;
};

} // namespace

bool BuildForm(QWidget &form, const std::function<bool()> &setupUi)
{
    HeldFontChanges fontChanges(form);
    if (!setupUi())
        return false;
    fontChanges.Release();
    ApplyFormProperties(form);
    fontChanges.Deliver();
    return true;
}

void ApplyFormProperties(QWidget &form)
{
    QAccessible::installFactory(FormAccessible);
    if (const QVariant pos = form.property("clientPos"); pos.isValid())
        PlaceOnScreen(form, pos.toPoint());
    ApplyControlProperties(form, form);
    const QList<QWidget *> controls = form.findChildren<QWidget *>();
    for (QWidget *control : controls)
        ApplyControlProperties(form, *control);
}
