#include "app/page/pageconsole.h"

#include <QString>
#include <QtGlobal>

namespace app {

namespace {

QtMessageHandler previousHandler = nullptr;

// The toolkit's clipboard says each copy it has handed the browser as a
// warning, spelt as it spells it; a copy is nothing to warn of.
void LeaveOutCopies(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text == QLatin1String("copy succeeeded"))
        return;
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

void QuietPageConsole()
{
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(LeaveOutCopies);
}

} // namespace app
