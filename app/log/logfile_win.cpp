#include "app/log/logfile.h"
#include "app/log/logpath_win.h"

#include <windows.h>

#include "app/process/widetext_win.h"

namespace app {

namespace {

std::string SystemMessage(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string message;
    if (length > 0) {
        message = Utf8(std::wstring_view(text, length));
        while (
            !message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
            message.pop_back();
    } else {
        message = "error " + std::to_string(code);
    }
    ::LocalFree(text);
    return message;
}

} // namespace

LogFile LogFile::Open(const std::string &name, std::string &error)
{
    if (!name.empty()) {
        // Appending data only: every write goes to the end of the file as
        // one piece, also with other programs writing to it. QFile, which
        // would put a long name in its \\?\ form itself, cannot open a file
        // so: it asks for the right to write anywhere and seeks to the end.
        const HANDLE file = ::CreateFileW(ExtendedLengthPath(Wide(name)).c_str(),
            FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return LogFile(reinterpret_cast<std::intptr_t>(file), true);
        error = SystemMessage(::GetLastError());
    }
    // A windowed program has no standard output unless whoever started it
    // gave it one; without, entries cost nothing and go nowhere.
    return LogFile(reinterpret_cast<std::intptr_t>(::GetStdHandle(STD_OUTPUT_HANDLE)), false);
}

void LogFile::Close() noexcept
{
    if (owned_)
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    owned_ = false;
    handle_ = -1;
}

bool LogFile::Write(std::string_view bytes, std::string &error)
{
    const auto handle = reinterpret_cast<HANDLE>(handle_);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return true;
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
            error = SystemMessage(::GetLastError());
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

void ShowLogNotOpened(const std::string &program, const std::string &name, const std::string &reason) noexcept
{
    try {
        const std::wstring text = Wide("The debug log cannot be opened:\r\n" + name + "\r\n\r\n" + reason
            + ".\r\n\r\nThe program goes on; the log's entries go to standard output.");
        const std::wstring title = Wide(program + ": debug log");
        // No owner: it comes from the log's own thread, beside the window.
        ::MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    } catch (...) {
        // No memory for the text: the line on standard error has to do.
    }
}

std::string FullLogPath(const std::string &name)
{
    // File names are text on Windows: a log named C:\temp\Prüfung.log is
    // that file, whatever the system's code page.
    return Utf8(FullPath(Wide(name)));
}

} // namespace app
