#include "app/report/modal.h"

#include "app/guard.h"

namespace app {

// Without a nested event loop, which a page's program could have only
// through asyncify (docs/web.md says why not): the dialog is modal to its
// window, which takes no input while it is up, and the answer comes with
// its `finished` signal.
void ShowModal(std::unique_ptr<QDialog> dialog, std::function<void()> answered)
{
    QDialog *shown = dialog.release();
    QObject::connect(shown, &QDialog::finished, shown, [shown, answered = std::move(answered)] {
        shown->deleteLater();
        Guarded(answered);
    });
    shown->open();
}

} // namespace app
