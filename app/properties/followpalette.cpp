#include "app/properties/followpalette.h"

#include <QEvent>
#include <QScopeGuard>
#include <QWidget>

#include <utility>

#include "app/guard.h"

namespace app {

namespace {

class PaletteFollower final : public GuardedEventFilter
{
public:
    PaletteFollower(QWidget &control, std::function<void()> apply)
        : GuardedEventFilter(&control), apply_(std::move(apply))
    {
        apply_();
        control.installEventFilter(this);
    }

protected:
    bool Filter(QObject &, QEvent &event) override
    {
        if (event.type() == QEvent::PaletteChange && !applying_) {
            applying_ = true;
            const auto reset = qScopeGuard([this] { applying_ = false; });
            apply_();
        }
        return false;
    }

private:
    std::function<void()> apply_;
    bool applying_ = false;
};

} // namespace

void FollowPalette(QWidget &control, std::function<void()> apply)
{
    new PaletteFollower(control, std::move(apply));
}

} // namespace app
