#pragma once

#include <exception>
#include <stdexcept>
#include <utility>

#include "tapplication.h"

// Runs program code at a point where the toolkit calls it (a click, an event
// filter) and hands any exception to the application's report. The toolkit
// does not support exceptions passing through its own frames, so everything
// it calls goes through here, and nothing else catches.
template<class F>
void Guarded(F &&code) noexcept
{
    if (Application && Application->Terminated())
        return;
    try {
        std::forward<F>(code)();
    } catch (const std::exception &e) {
        if (Application)
            Application->HandleException(e);
    } catch (...) {
        if (Application)
            Application->HandleException(std::runtime_error("Unknown exception"));
    }
}
