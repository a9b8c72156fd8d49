#pragma once

#include <functional>

class QWidget;

namespace app {

// Runs `apply` for a control now, and again, guarded, whenever the control's
// palette changes: the desktop's colour scheme may be switched while the
// program runs. A palette that `apply` sets itself does not run it again.
void FollowPalette(QWidget &control, std::function<void()> apply);

} // namespace app
