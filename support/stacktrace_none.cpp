#include "support/stacktrace.h"

// Where the system offers no way to walk the stack, a trace stays empty.
StackTrace StackTrace::Capture() noexcept
{
    return {};
}
