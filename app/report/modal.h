#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace app {

// Shows `dialog` modal over its parent and runs `answered` with it once the
// user has answered it; then the dialog goes. On a desktop the answer is
// waited for in a nested event loop: `answered` has run when this returns.
// A web page cannot wait (the browser must have its thread back): there
// this returns while the dialog is up, and `answered` runs when the dialog
// is answered, guarded.
void ShowModal(std::unique_ptr<QDialog> dialog, std::function<void(QDialog &)> answered);

} // namespace app
