// Where the window is moved to fit the screen, frame and all, at every
// scale a user may set: the screen, the frame and the window's place are
// given in the screen's own pixels, handed to the fit in logical pixels as
// Qt rounds them, and the place it chooses is taken back to the screen's
// pixels as Qt rounds it.

#include <gtest/gtest.h>

#include <QMargins>
#include <QRect>

#include <cmath>
#include <ostream>

#include "app/properties/screenfit.h"
#include "tests/gui/form.h"

namespace {

// Where the form places the window's client area, and its size.
QRect FormClient()
{
    static const QRect client = form::read().client;
    return client;
}

struct Screen
{
    const char *row;
    QRect pixels; // the screen
    QRect available; // what the panels leave of it
    QMargins frame; // the window manager's frame, in the screen's pixels
};

void PrintTo(const Screen &screen, std::ostream *out)
{
    *out << screen.row;
}

// Qt's rounding between the two: a point counted from the screen's origin,
// which both share; a length or a margin alone.
int Logical(int pixels, qreal scale)
{
    return qRound(pixels / scale);
}

int Pixels(int logical, qreal scale)
{
    return qRound(logical * scale);
}

QRect LogicalRect(const QRect &pixels, QPoint origin, qreal scale)
{
    return QRect(origin.x() + Logical(pixels.x() - origin.x(), scale),
        origin.y() + Logical(pixels.y() - origin.y(), scale), Logical(pixels.width(), scale),
        Logical(pixels.height(), scale));
}

QRect PixelRect(const QRect &logical, QPoint origin, qreal scale)
{
    return QRect(origin.x() + Pixels(logical.x() - origin.x(), scale),
        origin.y() + Pixels(logical.y() - origin.y(), scale), Pixels(logical.width(), scale),
        Pixels(logical.height(), scale));
}

// One direction of the window as shown, from `first` to `last` pixel, and
// of the available area: the window lies within it, and where it was moved,
// it went no further than it took, within two logical pixels of the edge;
// a window too large for it starts as near its start.
void ExpectFitted(int first, int last, bool moved, int areaFirst, int areaLast, qreal scale)
{
    if (last - first > areaLast - areaFirst) {
        EXPECT_GE(first, areaFirst);
        EXPECT_LE(first - areaFirst, 2 * scale);
        return;
    }
    EXPECT_GE(first, areaFirst);
    EXPECT_LE(last, areaLast);
    if (moved) {
        EXPECT_LE(areaLast - last, 2 * scale);
    }
}

class FitAtEveryScale : public ::testing::TestWithParam<Screen>
{ };

TEST_P(FitAtEveryScale, WholeWindowOnTheScreenMovedNoFurtherThanItTakes)
{
    const Screen &screen = GetParam();
    const QPoint origin = screen.pixels.topLeft();
    const QMargins &frame = screen.frame;
    for (const qreal scale : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        const QRect available = LogicalRect(screen.available, origin, scale);
        const QMargins margins(Logical(frame.left(), scale), Logical(frame.top(), scale),
            Logical(frame.right(), scale), Logical(frame.bottom(), scale));
        // The window as the form places it, and one size smaller by a
        // pixel, whose height the scale rounds the other way.
        const QSize formSize = FormClient().size();
        for (const QSize size : {formSize, formSize - QSize(1, 1)}) {
            const QRect client(origin + FormClient().topLeft(), size);
            const QRect fitted = app::Fitted(client, margins, available, scale, origin);
            const QRect shown = PixelRect(fitted, origin, scale).marginsAdded(frame);
            SCOPED_TRACE(testing::Message()
                << "window " << size.width() << "x" << size.height() << " at " << shown.x() << ","
                << shown.y() << " " << shown.width() << "x" << shown.height());
            ExpectFitted(shown.left(), shown.right(), fitted.x() != client.x(), screen.available.left(),
                screen.available.right(), scale);
            ExpectFitted(shown.top(), shown.bottom(), fitted.y() != client.y(), screen.available.top(),
                screen.available.bottom(), scale);
        }
    }
}

// openbox's frame (as the X11 tests have it), a thicker one, and none.
INSTANTIATE_TEST_SUITE_P(Screens, FitAtEveryScale,
    ::testing::Values(Screen {"laptop1366x768", {0, 0, 1366, 768}, {0, 0, 1366, 768}, {1, 20, 1, 5}},
        Screen {"laptopWithAPanelAtTheTop", {0, 0, 1366, 768}, {0, 27, 1366, 741}, {1, 20, 1, 5}},
        Screen {"secondScreenWithAThickFrame", {1920, 0, 1024, 600}, {1920, 0, 1024, 600}, {8, 31, 8, 8}},
        Screen {"frameless800x600", {0, 0, 800, 600}, {0, 0, 800, 600}, {0, 0, 0, 0}},
        Screen {"tooSmallForTheWindow640x400", {0, 0, 640, 400}, {0, 0, 640, 400}, {1, 20, 1, 5}},
        Screen {"large1920x1200", {0, 0, 1920, 1200}, {0, 0, 1920, 1200}, {1, 20, 1, 5}}),
    [](const ::testing::TestParamInfo<Screen> &row) { return row.param.row; });

// Where the whole window fits at its place, it stays there.
TEST(FitAtScaleOne, WindowThatFitsStaysWhereTheFormPlacesIt)
{
    const QRect client = FormClient();
    EXPECT_EQ(app::Fitted(client, {1, 20, 1, 5}, {0, 0, 1280, 1024}), client);
}

} // namespace
