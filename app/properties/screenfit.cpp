#include "app/properties/screenfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

#include "app/guard.h"

namespace app {

namespace {

// One direction of the window (across or down), in logical pixels from the
// screen's origin: where its client area starts and how long it is, the
// frame before and after it, and where the available area starts and how
// long it is.
struct Span
{
    int start;
    int length;
    int before;
    int after;
    int areaStart;
    int areaLength;
};

// Qt takes a logical figure to the screen's pixels as qRound(figure * scale)
// and a figure of the screen's pixels back as qRound(pixels / scale). These
// are the most and the least pixels that a figure read back as `logical`
// can stand for.
int MostPixels(int logical, qreal scale)
{
    return static_cast<int>(std::ceil((logical + 0.5) * scale)) - 1;
}

int LeastPixels(int logical, qreal scale)
{
    return static_cast<int>(std::ceil((logical - 0.5) * scale));
}

// Where the client area starts once the span fits, its start before its end.
int FittedStart(const Span &span, qreal scale)
{
    int start = span.start;
    const int areaEnd = span.areaStart + span.areaLength;
    if (start + span.length + span.after > areaEnd)
        start = areaEnd - span.length - span.after;
    if (start - span.before < span.areaStart)
        start = span.areaStart + span.before;

    // Then in the screen's pixels, a logical pixel at a time where these
    // take the window over an edge (at a scale of 1 they never do): the
    // window as Qt rounds it, its frame at the most and the available area
    // at the least that Qt's figures may stand for.
    const int pixelLength = qRound(span.length * scale);
    const int firstPixel = MostPixels(span.areaStart, scale);
    const int endPixel = LeastPixels(span.areaStart, scale) + LeastPixels(span.areaLength, scale);
    const auto beginsIn
        = [&](int at) { return qRound(at * scale) - MostPixels(span.before, scale) >= firstPixel; };
    const auto endsIn = [&](int at) {
        return qRound(at * scale) + pixelLength + MostPixels(span.after, scale) <= endPixel;
    };
    while (!endsIn(start) && beginsIn(start - 1))
        --start;
    while (!beginsIn(start))
        ++start;
    return start;
}

} // namespace

QRect Fitted(const QRect &client, const QMargins &frame, const QRect &available, qreal scale, QPoint origin)
{
    const QRect from = client.translated(-origin);
    const QRect area = available.translated(-origin);
    const int left = FittedStart(
        {from.left(), from.width(), frame.left(), frame.right(), area.left(), area.width()}, scale);
    const int top = FittedStart(
        {from.top(), from.height(), frame.top(), frame.bottom(), area.top(), area.height()}, scale);
    return QRect(QPoint(left, top) + origin, client.size());
}

namespace {

// The frame is the window manager's and known only once the window is on the
// screen: at the first paint the place is checked again, once.
class KeepOnScreen final : public GuardedEventFilter
{
public:
    KeepOnScreen(QWidget &form, const QScreen &screen)
        : GuardedEventFilter(&form),
          form_(form),
          available_(screen.availableGeometry()),
          scale_(screen.devicePixelRatio()),
          origin_(screen.geometry().topLeft())
    {
        form.installEventFilter(this);
    }

protected:
    bool Filter(QObject &, QEvent &event) override
    {
        if (event.type() != QEvent::Paint)
            return false;
        form_.removeEventFilter(this);
        deleteLater();
        const QRect client = form_.geometry();
        const QRect frame = form_.frameGeometry();
        const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom());
        const QRect fitted = Fitted(client, margins, available_, scale_, origin_);
        if (fitted != client)
            form_.setGeometry(fitted);
        return false;
    }

private:
    QWidget &form_;
    QRect available_;
    qreal scale_;
    QPoint origin_;
};

} // namespace

void PlaceOnScreen(QWidget &form, QPoint clientPos)
{
    const QRect client(clientPos, form.size());
    const QScreen *screen = QGuiApplication::screenAt(clientPos);
    if (!screen)
        screen = form.screen();
    const QRect available = screen->availableGeometry();
    form.setGeometry(Fitted(client, {}, available, screen->devicePixelRatio(), screen->geometry().topLeft()));
    const QMargins allowance(kFrameAllowance, kFrameAllowance, kFrameAllowance, kFrameAllowance);
    if (!available.contains(client.marginsAdded(allowance)))
        new KeepOnScreen(form, *screen);
}

} // namespace app
