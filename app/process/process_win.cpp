#include "app/process/process.h"

#include <filesystem>

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "app/process/widetext_win.h"

namespace app {

// A windowed program has no standard streams to keep open, and no signal
// for a closed pipe.
void PrepareProcess() noexcept { }

std::vector<std::string> CommandLine(int argc, char **argv)
{
    std::vector<std::string> arguments;
    int count = 0;
    if (wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            arguments.push_back(Utf8(wide[i]));
        ::LocalFree(wide);
        return arguments;
    }
    for (int i = 0; i < argc && argv[i]; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

std::optional<std::string> EnvironmentVariable(const std::string &name)
{
    const std::wstring wideName = Wide(name);
    const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    value.resize(length);
    return Utf8(value);
}

std::string ExecutableName(const std::vector<std::string> &)
{
    // The file that runs, whatever the command line says.
    wchar_t path[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    if (length == 0 || length >= std::size(path))
        return APP_PROGRAM_NAME;
    const std::u8string stem = std::filesystem::path(std::wstring(path, length)).stem().u8string();
    return std::string(stem.begin(), stem.end());
}

void ShowStartFailure(const std::string &program, std::string_view line) noexcept
{
    const std::wstring title = Wide(program);
    const std::wstring text = Wide(line);
    ::MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

void WriteStandardError(std::string_view text) noexcept
{
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    ::WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void EndProcessNow(int exitCode) noexcept
{
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(exitCode));
    ::ExitProcess(static_cast<UINT>(exitCode));
}

} // namespace app
