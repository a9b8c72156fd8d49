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
//
// All of them are in Qt's logical pixels. Where the screen's logical pixel
// is `scale` of its own (QT_SCALE_FACTOR=1.5), Qt rounds the window's place
// and size to the screen's pixels, counted from the screen's top left
// corner `origin`, and rounds the frame and the available area it reports
// from them: the window is then fitted in the screen's pixels, so that no
// rounding takes it over an edge.
[[nodiscard]] QRect Fitted(
    const QRect &client, const QMargins &frame, const QRect &available, qreal scale = 1, QPoint origin = {});

// Puts the window's client area at `clientPos` on the screen there, fitted to
// that screen's available area; where the window manager's frame may still
// push it over an edge, the place is checked again once the frame is known.
void PlaceOnScreen(QWidget &form, QPoint clientPos);

} // namespace app
