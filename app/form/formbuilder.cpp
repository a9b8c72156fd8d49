#include "app/form/formbuilder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/form/formproperties.h"
#include "app/guard.h"

namespace app {

namespace {

// The generated form code gives a control the family of its font, and the
// pixel size comes after, from the form's properties. An edit lays its text
// out anew at every change of font, each time in a font that is then loaded
// for nothing but this. So while the form is set up, font changes are held
// back; every control that missed one gets a single one once its font is
// final, unless it has had one of its own by then.
class HeldFontChanges final : public GuardedEventFilter
{
public:
    explicit HeldFontChanges(QWidget &form) : form_(form)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~HeldFontChanges() override { QCoreApplication::instance()->removeEventFilter(this); }
    HeldFontChanges(const HeldFontChanges &) = delete;
    HeldFontChanges &operator=(const HeldFontChanges &) = delete;

    // From here font changes reach their controls again.
    void Release() { holding_ = false; }

    // The controls whose change was held and who had none since get one now.
    void Deliver()
    {
        for (const QPointer<QWidget> &control : missed_) {
            if (control) {
                QEvent change(QEvent::FontChange);
                QCoreApplication::sendEvent(control, &change);
            }
        }
        missed_.clear();
    }

protected:
    bool Filter(QObject &watched, QEvent &event) override
    {
        if (event.type() != QEvent::FontChange || !watched.isWidgetType())
            return false;
        auto *control = static_cast<QWidget *>(&watched);
        if (control != &form_ && !form_.isAncestorOf(control))
            return false;
        missed_.removeAll(control);
        if (!holding_)
            return false;
        missed_.append(control);
        return true;
    }

private:
    QWidget &form_;
    QList<QPointer<QWidget>> missed_;
    bool holding_ = true;
};

} // namespace

bool BuildForm(QWidget &form, const std::function<bool()> &setupUi)
{
    HeldFontChanges fontChanges(form);
    if (!setupUi())
        return false;
    fontChanges.Release();
    ApplyFormProperties(form);
    fontChanges.Deliver();
    return true;
}

} // namespace app
