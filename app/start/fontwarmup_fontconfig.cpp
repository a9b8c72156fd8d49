#include "app/start/fontwarmup.h"

#include <system_error>

#include <fontconfig/fontconfig.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace app {

FontWarmUp::FontWarmUp()
{
#if defined(__GLIBC__)
    // The program's few threads share one memory arena: one of its own for
    // this thread would hold on to a fifth of a megabyte that the program
    // could have used again.
    mallopt(M_ARENA_MAX, 1);
#endif
    try {
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
        // No thread to be had: the toolkit brings fontconfig up when it needs it.
    }
}

FontWarmUp::~FontWarmUp()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace app
