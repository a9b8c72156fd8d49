#include "app/start/eventloop.h"

#include <QApplication>

namespace app {

void RunEventLoop()
{
    QApplication::exec();
}

void EndEventLoop(int exitCode)
{
    QCoreApplication::exit(exitCode);
}

} // namespace app
