#include "app/report/modal.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "app/guard.h"

namespace app {

// Without a nested event loop, which a page's program could have only
// through asyncify (docs/develop/web.md says why not): the dialog is modal to its
// window, which takes no input while it is up, and the answer comes with
// its `finished` signal.
//
// On a desktop, the window manager gives the keyboard back to the window
// under a dialog that closes, and the window its focus widget (the button
// that was pressed). The toolkit's page platform has no window manager and
// leaves no window active once the dialog has gone: every key would go
// nowhere. So the window the dialog stood over is activated here, as a
// window manager would.
//
// Qt 6.8 activates the dialog's window on the page while the dialog is
// still being shown, before its buttons are: the activation then passes over
// the button the dialog gave the focus (OK, its default) to the next one.
// The dialog's own choice is given back once it is up.
void ShowModal(std::unique_ptr<QDialog> dialog, std::function<void()> answered)
{
    QDialog *shown = dialog.release();
    const QPointer<QWidget> behind = shown->parentWidget() ? shown->parentWidget()->window()
                                                           : QApplication::activeWindow();
    QObject::connect(shown, &QDialog::finished, shown, [shown, behind, answered = std::move(answered)] {
        shown->deleteLater();
        if (behind && behind->isVisible())
            behind->activateWindow();
        Guarded(answered);
    });
    const QPointer<QWidget> chosen = shown->focusWidget();
    shown->open();
    if (chosen && chosen->isVisible() && !chosen->hasFocus()
        && shown->isAncestorOf(QApplication::focusWidget()))
        chosen->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace app
