#include "app/properties/autoselect.h"

#include <QFocusEvent>
#include <QLineEdit>

#include "app/guard.h"

namespace app {

namespace {

class Selector final : public GuardedEventFilter
{
public:
    explicit Selector(QLineEdit &edit) : GuardedEventFilter(&edit), edit_(edit)
    {
        edit.installEventFilter(this);
    }

protected:
    bool Filter(QObject &, QEvent &event) override
    {
        switch (event.type()) {
        case QEvent::FocusIn:
            if (entered_)
                break;
            entered_ = true;
            if (static_cast<const QFocusEvent &>(event).reason() == Qt::MouseFocusReason)
                selectOnRelease_ = true;
            else
                edit_.selectAll();
            break;
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<const QFocusEvent &>(event).reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                entered_ = selectOnRelease_ = false;
            break;
        }
        case QEvent::MouseButtonRelease:
            if (selectOnRelease_) {
                selectOnRelease_ = false;
                edit_.selectAll();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLineEdit &edit_;
    bool entered_ = false;
    bool selectOnRelease_ = false;
};

} // namespace

void AutoSelect(QLineEdit &edit)
{
    new Selector(edit);
}

} // namespace app
