#include "app/backtrace.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <typeinfo>

#if defined(__GLIBC__) && (defined(__GNUC__) || defined(__clang__))
#define ZORBELINGE_RAISE_TRACE 1
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#endif

#ifdef ZORBELINGE_RAISE_TRACE

namespace {

constexpr int kMaxFrames = 64;

// The stack of the latest exception this thread raised, and which exception
// object it belongs to.
struct RaisedStack
{
    const void *object = nullptr;
    std::array<void *, kMaxFrames> frames {};
    int count = 0;
};

thread_local RaisedStack raised;

using CxaThrow = void (*)(void *, std::type_info *, void (*)(void *));

std::string Describe(void *const *frames, int count)
{
    std::string trace = "  Stack trace:";
    for (int i = 0; i < count; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "\n  #%-2d %p ", i, frames[i]);
        trace += line;
        Dl_info info {};
        if (::dladdr(frames[i], &info) && info.dli_sname) {
            int status = 0;
            char *demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            trace += status == 0 && demangled ? demangled : info.dli_sname;
            std::free(demangled);
        } else {
            trace += "??";
        }
        if (info.dli_fname) {
            trace += " in ";
            trace += info.dli_fname;
        }
    }
    return trace;
}

} // namespace

// Every throw in the program goes through the C++ runtime's __cxa_throw. This
// definition in the executable takes its place, notes the stack while the
// raising function is still on it, and passes on to the runtime's own: the
// report, which runs after the stack has unwound, can then say where the
// exception came from.
extern "C" void __cxa_throw(void *object, std::type_info *type, void (*destroy)(void *))
{
    static const auto next = reinterpret_cast<CxaThrow>(::dlsym(RTLD_NEXT, "__cxa_throw"));
    // Frame 0 is this function, which is no part of the story.
    void *frames[kMaxFrames + 1];
    const int count = ::backtrace(frames, kMaxFrames + 1);
    raised.object = object;
    raised.count = count > 0 ? count - 1 : 0;
    for (int i = 0; i < raised.count; ++i)
        raised.frames[static_cast<std::size_t>(i)] = frames[i + 1];
    if (!next)
        std::abort();
    next(object, type, destroy);
    std::abort(); // the runtime's __cxa_throw does not return
}

namespace {

// Where a sanitizer wraps __cxa_throw too, its wrapper (of the same name)
// stands between the raising function and the one above.
bool IsThrowWrapper(void *frame)
{
    Dl_info info {};
    return ::dladdr(frame, &info) && info.dli_sname && std::string_view(info.dli_sname).ends_with("__cxa_throw");
}

} // namespace

std::string BackTraceOf(const std::exception &e)
{
    // The object the runtime was given is the exception's most derived object.
    if (raised.count > 0 && raised.object == dynamic_cast<const void *>(&e)) {
        int first = 0;
        while (first < raised.count - 1 && IsThrowWrapper(raised.frames[static_cast<std::size_t>(first)]))
            ++first;
        return Describe(raised.frames.data() + first, raised.count - first);
    }
    void *frames[kMaxFrames + 1];
    const int count = ::backtrace(frames, kMaxFrames + 1);
    return Describe(frames + 1, count > 0 ? count - 1 : 0);
}

#else

std::string BackTraceOf(const std::exception &)
{
    return "  (no stack trace on this system)";
}

#endif
