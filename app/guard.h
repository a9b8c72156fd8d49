#pragma once

#include <exception>

// Where the guard hands an exception that escaped program code: the
// application object installs itself here, so that this lowest layer of the
// toolkit glue knows nothing above it.
class TExceptionHandler
{
public:
    // Reports the exception that is being handled; called inside a catch.
    virtual void HandleException(const std::exception &e) noexcept = 0;
    // True once the program is ending: no program code runs any more.
    [[nodiscard]] virtual bool Terminated() const noexcept = 0;

protected:
    ~TExceptionHandler() = default;
};

// The handler the guard reports to; none until the application sets one.
void SetExceptionHandler(TExceptionHandler *handler) noexcept;
[[nodiscard]] TExceptionHandler *ExceptionHandler() noexcept;

// Reports the exception being handled to the installed handler; an exception
// of no standard type is reported as "Unknown exception". Only ever called
// from within a catch block.
void ReportCurrentException() noexcept;

// Runs program code at a point where the toolkit calls it (a click, an event
// filter) and hands any exception to the installed handler. The toolkit does
// not support exceptions passing through its own frames, so everything it
// calls goes through here, and nothing else catches.
template<class F>
void Guarded(F &&code) noexcept
{
    if (const TExceptionHandler *handler = ExceptionHandler(); handler && handler->Terminated())
        return;
    try {
        static_cast<F &&>(code)();
    } catch (...) {
        ReportCurrentException();
    }
}
