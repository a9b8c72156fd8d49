#include "app/start/eventloop.h"

#include <QApplication>

#include <cstdint>

#include <emscripten/emscripten.h>

#include "app/guard.h"
#include "app/process/process.h"

// The toolkit's exec() hands the browser its thread back by throwing, and
// the program's own exception handling, on the way out of main(), lets that
// unwind the frames below it: the event loop exec() had made is gone,
// while the toolkit still keeps it among its loops. Ending that loop
// (QCoreApplication::exit, quit) would reach into freed memory, so the
// program's end here never asks the toolkit to quit.

namespace app {

void RunEventLoop()
{
    // Where the desktop's loop would return once the last window has
    // closed.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    GuardedConnect(qApp, &QGuiApplication::lastWindowClosed, qApp, [] { EndEventLoop(0); });
    QApplication::exec();
}

void EndEventLoop(int exitCode)
{
    // Once the browser has its thread back: what the toolkit is doing
    // (closing the window, the dialog) is finished first, and the end
    // travels up from the browser's own call rather than through the
    // toolkit's frames.
    emscripten_async_call(
        [](void *code) { EndProcessNow(static_cast<int>(reinterpret_cast<std::intptr_t>(code))); },
        reinterpret_cast<void *>(static_cast<std::intptr_t>(exitCode)), 0);
}

} // namespace app
