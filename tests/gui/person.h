#pragma once

// What a person does with a window, for the tests: type into a field, press
// a key, click a button, read a field, answer a dialog. Keys and clicks go in
// through the window system's side, as real ones do, so focus, shortcuts and
// default buttons all take part.

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace person {

template<class T = QWidget>
T *control(QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control named %s", name);
    return found;
}

inline QWindow *windowOf(QWidget *widget)
{
    return widget->window()->windowHandle();
}

inline void press(QWidget &window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(windowOf(&window), key, modifiers);
}

// Types text at the focus, one key per character, whatever the character.
inline void typeText(QWidget &window, const QString &text)
{
    for (QChar c : text) {
        const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, windowOf(&window), key, QString(c), Qt::NoModifier);
    }
}

inline void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// Clicks into the field, selects what it holds and types over it.
inline void typeInto(QWidget &window, const char *field, const QString &text)
{
    auto *edit = control<QLineEdit>(window, field);
    click(edit);
    press(window, Qt::Key_A, Qt::ControlModifier);
    press(window, Qt::Key_Delete);
    typeText(window, text);
}

// Clicks into the field, selects what it holds and pastes `text` over it:
// what a person does with a text no keyboard types (line breaks, NUL bytes,
// a megabyte).
inline void pasteInto(QWidget &window, const char *field, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    click(control<QLineEdit>(window, field));
    press(window, Qt::Key_A, Qt::ControlModifier);
    press(window, Qt::Key_V, Qt::ControlModifier);
}

inline QString read(QWidget &window, const char *field)
{
    return control<QLineEdit>(window, field)->text();
}

// Lets the program handle its events until `holds` is true, for at most
// five seconds, and says whether it came true; a check after it says what
// was found. The wait of Qt Test's QTRY_ macros, which in Qt 6.8 narrow a
// std::chrono count to an int inside the test's own code, where the build's
// -Wconversion rejects it.
template<class Predicate>
bool eventually(Predicate holds)
{
    return QTest::qWaitFor(holds);
}

inline QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

// What the error dialog showed, and the answer given to it.
struct DialogSeen
{
    bool shown = false;
    QString title;
    QString text; // as a person reads it
    QString marked; // with the invisible marks that keep a quoted text's direction apart
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    QRect frame; // where the dialog stands, its frame included
};

// Arms an answer for the next modal dialog: `answer` runs on it once it is
// up, and whatever it showed is recorded in `seen`. A dialog that has not
// come up within a few seconds never will; the answer is then withdrawn, so
// that it cannot answer a later test's dialog (nor write into a `seen` that
// is gone).
inline void whenDialogShows(DialogSeen &seen, std::function<void(QMessageBox &)> answer)
{
    auto *timer = new QTimer(qApp);
    const QDeadlineTimer deadline(5000);
    QObject::connect(timer, &QTimer::timeout, timer, [&seen, answer, timer, deadline] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            if (deadline.hasExpired()) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.marked = box->text();
        seen.text = QString(seen.marked).remove(QChar(0x2068)).remove(QChar(0x2069));
        seen.format = box->textFormat();
        seen.frame = box->frameGeometry();
        seen.icon = box->icon();
        for (QAbstractButton *b : box->buttons())
            seen.buttons << b->text();
        if (box->defaultButton())
            seen.defaultButton = box->defaultButton()->text();
        answer(*box);
    });
    timer->start(10);
}

inline void clickButtonOf(QMessageBox &box, const QString &text)
{
    for (QAbstractButton *b : box.buttons()) {
        if (b->text() == text) {
            click(b);
            return;
        }
    }
    qFatal("the dialog has no button %s", qPrintable(text));
}

} // namespace person
