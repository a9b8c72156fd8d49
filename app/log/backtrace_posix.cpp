#include "app/log/backtrace.h"

#include <cstdio>
#include <cstdlib>

#include <cxxabi.h>
#include <dlfcn.h>

#include "app/log/escapecontrols.h"

namespace app {

// Names come from the dynamic symbol table (the program is linked with
// -rdynamic for it), which stripping leaves in place.
std::string DescribeFrames(std::span<void *const> frames)
{
    std::string trace = "  Stack trace:";
    for (std::size_t i = 0; i < frames.size(); ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "\n  #%-2zu %p ", i, frames[i]);
        trace += line;
        Dl_info info {};
        if (::dladdr(frames[i], &info) && info.dli_sname) {
            int status = 0;
            char *demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            trace += EscapeControls(status == 0 && demangled ? demangled : info.dli_sname);
            std::free(demangled);
        } else {
            trace += "??";
        }
        if (info.dli_fname) {
            // The program's own file as it was started, which its starter chose.
            trace += " in ";
            trace += EscapeControls(info.dli_fname);
        }
    }
    return trace;
}

} // namespace app
