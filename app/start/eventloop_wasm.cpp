#include "app/start/eventloop.h"

#include <QApplication>

#include "app/guard.h"
#include "app/process/process.h"

namespace app {

void RunEventLoop()
{
    // Where the desktop's loop would return once the last window has
    // closed.
    GuardedConnect(qApp, &QGuiApplication::lastWindowClosed, qApp, [] { EndEventLoop(0); });
    // Hands the browser its thread back at once.
    QApplication::exec();
}

void EndEventLoop(int exitCode)
{
    QCoreApplication::exit(exitCode);
    EndProcessNow(exitCode);
}

} // namespace app
