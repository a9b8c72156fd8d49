#include "app/properties/screenfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/guard.h"

namespace app {

QRect Fitted(const QRect &client, const QMargins &frame, const QRect &available)
{
    const QRect outer = client.marginsAdded(frame);
    QPoint shift;
    if (outer.right() > available.right())
        shift.rx() = available.right() - outer.right();
    if (outer.left() + shift.x() < available.left())
        shift.rx() = available.left() - outer.left();
    if (outer.bottom() > available.bottom())
        shift.ry() = available.bottom() - outer.bottom();
    if (outer.top() + shift.y() < available.top())
        shift.ry() = available.top() - outer.top();
    return client.translated(shift);
}

namespace {

// The frame is the window manager's and known only once the window is on the
// screen: at the first paint the place is checked again, once.
class KeepOnScreen final : public GuardedEventFilter
{
public:
    KeepOnScreen(QWidget &form, QRect available)
        : GuardedEventFilter(&form), form_(form), available_(available)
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
        const QRect fitted = Fitted(client, margins, available_);
        if (fitted != client)
            form_.setGeometry(fitted);
        return false;
    }

private:
    QWidget &form_;
    QRect available_;
};

} // namespace

void PlaceOnScreen(QWidget &form, QPoint clientPos)
{
    const QRect client(clientPos, form.size());
    const QScreen *screen = QGuiApplication::screenAt(clientPos);
    if (!screen)
        screen = form.screen();
    const QRect available = screen->availableGeometry();
    form.setGeometry(Fitted(client, {}, available));
    const QMargins allowance(kFrameAllowance, kFrameAllowance, kFrameAllowance, kFrameAllowance);
    if (!available.contains(client.marginsAdded(allowance)))
        new KeepOnScreen(form, available);
}

} // namespace app
