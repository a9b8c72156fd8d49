#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace app {

// Shows `dialog` modal over its parent and runs `answered` once the user has
// answered it, while the dialog is still there to be asked for the answer;
// then the dialog goes. On a desktop the answer is
// waited for in a nested event loop: `answered` has run when this returns.
// A web page cannot wait (the browser must have its thread back): there
// this returns while the dialog is up, and `answered` runs when the dialog
// is answered, guarded.
void ShowModal(std::unique_ptr<QDialog> dialog, std::function<void()> answered);

} // namespace app
