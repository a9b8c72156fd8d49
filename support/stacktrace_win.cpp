#include "support/stacktrace.h"

#include <windows.h>

StackTrace StackTrace::Capture(std::size_t skip) noexcept
{
    StackTrace trace;
    // Left out: this function and its caller.
    const USHORT captured
        = ::RtlCaptureStackBackTrace(static_cast<DWORD>(2 + skip), kMaxFrames, trace.frames_.data(), nullptr);
    trace.count_ = captured;
    return trace;
}
