#include "debuglog.h"

#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__GLIBC__)
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#endif

namespace {

constexpr std::string_view kArgumentPrefix = "--debug-log=";

} // namespace

TDebugLog::TDebugLog(std::vector<std::string> arguments, std::string executableName)
    : arguments_(std::move(arguments)), executableName_(std::move(executableName))
{ }

TDebugLog::~TDebugLog()
{
    Close();
}

std::string TDebugLog::FileName() const
{
    std::string name;
    bool named = false;
    // arguments_[0] is the program itself, never a switch.
    for (std::size_t i = arguments_.size(); i-- > 1;) {
        if (std::string_view(arguments_[i]).starts_with(kArgumentPrefix)) {
            name = arguments_[i].substr(kArgumentPrefix.size());
            named = true;
            break;
        }
    }
    if (!named) {
        const std::string variable = executableName_ + "_debuglog";
        if (const char *value = std::getenv(variable.c_str()))
            name = value;
    }
    if (name.empty())
        return {};
    return QFileInfo(QString::fromLocal8Bit(name)).absoluteFilePath().toLocal8Bit().toStdString();
}

FILE *TDebugLog::Stream()
{
    if (!opened_) {
        opened_ = true;
        const std::string name = FileName();
        if (!name.empty()) {
            file_ = std::fopen(name.c_str(), "a");
            if (!file_) {
                std::fprintf(stderr, "%s: cannot open the debug log %s: %s; writing it to standard output\n",
                    executableName_.c_str(), name.c_str(), std::strerror(errno));
            }
        }
    }
    return file_ ? file_ : stdout;
}

void TDebugLog::WriteLine(std::string_view line)
{
    FILE *out = Stream();
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
}

void TDebugLog::Flush()
{
    std::fflush(Stream());
}

void TDebugLog::Close()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    } else if (opened_) {
        std::fflush(stdout);
    }
}

std::string BackTrace()
{
#if defined(__GLIBC__)
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    std::string trace = "  Stack trace:\n";
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "  #%-2d %p ", i - 1, frames[i]);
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
        trace += '\n';
    }
    if (!trace.empty())
        trace.pop_back();
    return trace;
#else
    return "  (no stack trace on this system)";
#endif
}
