#include "app/form/clickbinding.h"

#include <QAbstractButton>
#include <QMetaMethod>

#include <string>

#include "app/form/eresnotfound.h"
#include "app/guard.h"

namespace app {

void BindClick(QWidget &form, QAbstractButton &button, const QByteArray &handler)
{
    const int index = form.metaObject()->indexOfMethod(handler + "(QObject*)");
    if (index < 0 || form.metaObject()->method(index).access() != QMetaMethod::Public) {
        throw EResNotFound(std::string(form.metaObject()->className()) + " has no public handler "
            + handler.toStdString() + "(QObject *) for the click of " + button.objectName().toStdString());
    }
    GuardedConnect(&button, &QAbstractButton::clicked, &form, [&form, &button, index] {
        QObject *sender = &button;
        void *arguments[] = {nullptr, &sender};
        // Straight into the window's own generated dispatch code: no frame of
        // the toolkit's library lies between the handler and the guard.
        form.qt_metacall(QMetaObject::InvokeMetaMethod, index, arguments);
    });
}

} // namespace app
