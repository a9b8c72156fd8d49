#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// The debug log's file as the system has it. One file for each kind of
// system; both keep the same rules: the file is appended to and created
// where missing, and an entry goes out in one write wherever the system
// takes it so, so that entries of programs sharing the file never mix.
class LogFile
{
public:
    // Opens the file named `name` (a full path), or standard output for an
    // empty name. Where the file cannot be opened, `error` says why, and the
    // log goes to standard output instead.
    [[nodiscard]] static LogFile Open(const std::string &name, std::string &error);

    LogFile() = default;
    LogFile(LogFile &&other) noexcept;
    LogFile &operator=(LogFile &&other) noexcept;
    ~LogFile();

    // Writes all of `bytes`, waiting for room where it has to; false, with
    // `error` saying why, where the system refuses.
    bool Write(std::string_view bytes, std::string &error);

private:
    LogFile(std::intptr_t handle, bool owned) : handle_(handle), owned_(owned) { }
    void Close() noexcept;

    std::intptr_t handle_ = -1;
    bool owned_ = false;
};

// Shows that the debug log `name` of `program` could not be opened, for
// `reason`, where a person sees it, besides the line on standard error that
// every system gets: on Windows, whose windowed programs have no standard
// error when Explorer or the Start menu starts them, in a message box. It
// waits for the person to close it, so it is called once, and only from the
// log's own writer.
void ShowLogNotOpened(
    const std::string &program, const std::string &name, const std::string &reason) noexcept;

// `name` made a full path from the working folder, as the system's own file
// names are: bytes on Unix, whatever they are; text on Windows, UTF-8 here.
[[nodiscard]] std::string FullLogPath(const std::string &name);

} // namespace app
