#include "app/page/pagemirror.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include "app/guard.h"
#include "app/page/pagenodes_wasm.h"

// The program's half of the page's mirror (pagemirror.js has the page's):
// the toolkit's accessibility events make the page's elements follow the
// windows, and what a screen reader, an on-screen keyboard or an input
// method does to an element comes back here and is done to its control.

namespace app {

using emscripten::val;

namespace {

bool mirroring = false;
// Set while the page's own change is being made to a control: the page
// hears of the result once, when it is done.
bool applyingPageChange = false;
// Set while the page takes an update. The page's update can call back into
// the program (an element it gives the focus tells the program so, should
// the page not know the focus as its own doing), and the program's answer
// can ask for another sync: that one follows once this one is done, never
// inside it, so that the page takes one update at a time, in order.
bool syncing = false;
bool syncQueued = false;

PageNodes &Nodes()
{
    static PageNodes nodes;
    return nodes;
}

void QueueSync();

void Sync()
{
    if (!mirroring || applyingPageChange || QCoreApplication::closingDown())
        return;
    if (syncing) {
        QueueSync();
        return;
    }
    const QScopedValueRollback<bool> busy(syncing, true);
    val::module_property("zorbelingeMirror").call<void>("update", Nodes().Collect());
}

// Changes of the windows' make-up come while controls are being made,
// shown or destroyed: the page follows once the toolkit is done, from the
// browser's next turn.
void QueueSync()
{
    if (syncQueued)
        return;
    syncQueued = true;
    emscripten_async_call(
        [](void *) {
            syncQueued = false;
            Guarded(Sync);
        },
        nullptr, 0);
}

void Update(QAccessibleEvent *event)
{
    Guarded([event] {
        switch (event->type()) {
        // What the pupil does to the control that has the focus: the page
        // follows at once, so that an on-screen keyboard's next key lands in
        // a text that is up to date, and the focus moves while the browser
        // still counts the tap as the pupil's.
        case QAccessible::Focus:
        case QAccessible::TextInserted:
        case QAccessible::TextRemoved:
        case QAccessible::TextUpdated:
        case QAccessible::TextCaretMoved:
        case QAccessible::TextSelectionChanged:
        case QAccessible::ValueChanged:
        case QAccessible::NameChanged:
        case QAccessible::DescriptionChanged:
            Sync();
            break;
        default:
            QueueSync();
            break;
        }
    });
}

// The toolkit says nothing of a line edit's selection, which the release of
// a click or tap into it selects whole, and which Shift with an arrow key
// changes: the page hears of it once the mouse, finger or key is done, before
// an on-screen keyboard's next letter, which replaces what is selected.
class InputWatch final : public GuardedEventFilter
{
public:
    using GuardedEventFilter::GuardedEventFilter;

protected:
    bool Filter(QObject &, QEvent &event) override
    {
        switch (event.type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            QueueSync();
            break;
        default:
            break;
        }
        return false;
    }
};

QAccessibleInterface *Control(unsigned id)
{
    QAccessibleInterface *control = QAccessible::accessibleInterface(id);
    return control && control->isValid() ? control : nullptr;
}

// What the page's elements do, on a screen reader's or the pupil's word.

void Focus(unsigned id)
{
    Guarded([id] {
        if (QAccessibleInterface *control = Control(id);
            control && control->actionInterface() && !control->state().focused)
            control->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    });
}

void Press(unsigned id)
{
    Guarded([id] {
        if (QAccessibleInterface *control = Control(id);
            control && control->actionInterface() && !control->state().disabled)
            control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
}

// The text element's text and selection after an on-screen keyboard, an
// input method or a screen reader changed it; the control takes what it
// can of it (a read-only one nothing, one with a length limit its start),
// and the page learns what it took.
void SetText(unsigned id, val text, int selectionStart, int selectionEnd)
{
    Guarded([&] {
        QAccessibleInterface *control = Control(id);
        QAccessibleEditableTextInterface *editable = control ? control->editableTextInterface() : nullptr;
        QAccessibleTextInterface *shown = control ? control->textInterface() : nullptr;
        if (editable && shown && !control->state().readOnly && !control->state().disabled) {
            const QString wanted = ProgramText(text);
            const QScopedValueRollback<bool> quiet(applyingPageChange, true);
            if (shown->text(0, shown->characterCount()) != wanted)
                editable->replaceText(0, shown->characterCount(), wanted);
            const int length = shown->characterCount();
            const int start = qBound(0, selectionStart, length);
            const int end = qBound(0, selectionEnd, length);
            if (start == end)
                shown->setCursorPosition(end);
            else
                shown->setSelection(0, start, end);
        }
        // Also where the control took nothing: the element shows what the
        // pupil typed until the page hears what the control holds.
        Sync();
    });
}

// The page's zoom changed how many of the screen's pixels make a page's
// pixel. The toolkit paints at the new scale into a picture it makes anew,
// but only what changes from then on, and would show the rest of that
// picture empty: the windows are painted whole again, and the page's
// elements follow them, at once.
void Zoomed()
{
    Guarded([] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                window->update();
        }
        QueueSync();
    });
}

} // namespace

EMSCRIPTEN_BINDINGS(zorbelinge_page_mirror)
{
    emscripten::function("zorbelingeFocus", &Focus);
    emscripten::function("zorbelingePress", &Press);
    emscripten::function("zorbelingeSetText", &SetText);
    emscripten::function("zorbelingeZoomed", &Zoomed);
}

void PreparePageInput()
{
    // The toolkit makes its own hidden text element only for some devices,
    // and takes a single character of each of its changes; naming an input
    // method it has not leaves it without one.
    qputenv("QT_IM_MODULE", "none");
}

void MirrorWindowsIntoPage()
{
    QAccessible::installUpdateHandler(Update);
    qApp->installEventFilter(new InputWatch(qApp));
    // Without a platform that says a screen reader is listening, the
    // toolkit sends no accessibility events at all.
    if (QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration())
        if (QPlatformAccessibility *accessibility = platform->accessibility())
            accessibility->setActive(true);
    mirroring = true;
    QueueSync();
}

} // namespace app
