#include "support/stacktrace.h"

#include <execinfo.h>

StackTrace StackTrace::Capture(std::size_t skip) noexcept
{
    // Frame 0 is this function, frame 1 its caller: both are left out.
    constexpr std::size_t kOwn = 2;
    void *frames[kMaxFrames + kOwn + 8];
    const int count = ::backtrace(frames, static_cast<int>(std::size(frames)));
    StackTrace trace;
    for (std::size_t i = kOwn + skip; i < static_cast<std::size_t>(count) && trace.count_ < kMaxFrames; ++i)
        trace.frames_[trace.count_++] = frames[i];
    return trace;
}
