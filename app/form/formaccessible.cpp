#include "app/form/formaccessible.h"

#include <QAccessibleWidget>

#include "app/form/tform.h"
#include "app/guard.h"

namespace app {

namespace {

// The toolkit asks for each class name of an object, most derived first;
// the answer is made once, for the object's most derived class. A form that
// is being destroyed is no TForm any more by the time its widget part sends
// its last events, so no interface is made for it then.
QAccessibleInterface *FormAccessible(const QString &, QObject *object)
{
    QAccessibleInterface *result = nullptr;
    Guarded([&] {
        auto *form = qobject_cast<TForm *>(object);
        if (form && form->isWindow())
            result = new QAccessibleWidget(form, QAccessible::Window);
    });
    return result;
}

} // namespace

void InstallFormAccessibility()
{
    QAccessible::installFactory(FormAccessible);
}

} // namespace app
