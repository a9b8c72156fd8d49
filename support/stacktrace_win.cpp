#include "support/stacktrace.h"

#include <windows.h>

StackTrace StackTrace::Capture() noexcept
{
    StackTrace trace;
    // Left out: this function and its caller.
    const USHORT captured = ::RtlCaptureStackBackTrace(2, kMaxFrames, trace.frames_.data(), nullptr);
    trace.count_ = captured;
    return trace;
}
