#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace app {

// More than any window frame takes on a side: a window this far inside the
// screen's available area fits whatever frame the window manager gives it.
inline constexpr int kFrameAllowance = 64;

// The client area `client` moved, where needed, just enough that the whole
// window, `frame` included, lies in `available`; where it cannot fit, its
// top left corner is in it.
[[nodiscard]] QRect Fitted(const QRect &client, const QMargins &frame, const QRect &available);

// Puts the window's client area at `clientPos` on the screen there, fitted to
// that screen's available area; where the window manager's frame may still
// push it over an edge, the place is checked again once the frame is known.
void PlaceOnScreen(QWidget &form, QPoint clientPos);

} // namespace app
