#include "support/stacktrace.h"

#include <execinfo.h>

StackTrace StackTrace::Capture() noexcept
{
    // Where this function returns to: the frame of its caller. What comes
    // before it (this function, and a sanitizer's wrapper of backtrace() where
    // there is one) is left out by finding it rather than by counting.
    void *const caller = __builtin_return_address(0);
    void *frames[kMaxFrames + 8];
    const int count = ::backtrace(frames, static_cast<int>(std::size(frames)));
    std::size_t first = 2; // this function and its caller, where the caller is not found
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        if (frames[i] == caller) {
            first = i + 1;
            break;
        }
    }
    StackTrace trace;
    for (std::size_t i = first; i < static_cast<std::size_t>(count) && trace.count_ < kMaxFrames; ++i)
        trace.frames_[trace.count_++] = frames[i];
    return trace;
}
