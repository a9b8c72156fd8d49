#include "app/guard.h"

#include <cstdio>
#include <stdexcept>

namespace app {

namespace {

ExceptionHandler *installed = nullptr;

} // namespace

void SetExceptionHandler(ExceptionHandler *handler) noexcept
{
    installed = handler;
}

ExceptionHandler *CurrentExceptionHandler() noexcept
{
    return installed;
}

void ReportCurrentException() noexcept
{
    try {
        throw;
    } catch (const std::exception &e) {
        if (installed)
            installed->HandleException(e);
        else
            std::fprintf(
                stderr, "exception in an event handler, and no application to report it: %s\n", e.what());
    } catch (...) {
        if (installed)
            installed->HandleException(std::runtime_error("Unknown exception"));
        else
            std::fputs(
                "exception of unknown type in an event handler, and no application to report it\n", stderr);
    }
}

bool GuardedEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    bool consumed = false;
    Guarded([&] { consumed = Filter(*watched, *event); });
    return consumed;
}

} // namespace app
