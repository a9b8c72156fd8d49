#include "app/log/backtrace.h"

#include <cstdio>

namespace app {

// Where the system has no way to name an address, the trace gives the
// addresses alone.
std::string DescribeFrames(std::span<void *const> frames)
{
    std::string trace = "  Stack trace:";
    if (frames.empty())
        return trace + "\n  (no stack trace on this system)";
    for (std::size_t i = 0; i < frames.size(); ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "\n  #%-2zu %p", i, frames[i]);
        trace += line;
    }
    return trace;
}

} // namespace app
