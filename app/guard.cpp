#include "app/guard.h"

#include <stdexcept>

namespace {

TExceptionHandler *installed = nullptr;

} // namespace

void SetExceptionHandler(TExceptionHandler *handler) noexcept
{
    installed = handler;
}

TExceptionHandler *ExceptionHandler() noexcept
{
    return installed;
}

void ReportCurrentException() noexcept
{
    if (!installed)
        return;
    try {
        throw;
    } catch (const std::exception &e) {
        installed->HandleException(e);
    } catch (...) {
        installed->HandleException(std::runtime_error("Unknown exception"));
    }
}
