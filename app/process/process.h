#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// What the process needs of the system before anything else runs, and on
// its way out when nothing else can be trusted. One file for each kind of
// system.

// Makes the process safe to run from whatever started it: each of the
// standard streams that is closed is opened on the null device (so that no
// file, socket or display connection opened later takes its number and
// receives what is meant for it), and a write to a pipe whose reader has
// gone is an error rather than the end of the process.
void PrepareProcess() noexcept;

// The program's arguments, as text: on Unix the bytes given, on Windows
// the command line's text in UTF-8 (the narrow `argv` there is in the
// system's code page, which cannot spell every file name).
[[nodiscard]] std::vector<std::string> CommandLine(int argc, char **argv);

// An environment variable's value in the same form, if it is set.
[[nodiscard]] std::optional<std::string> EnvironmentVariable(const std::string &name);

// The program's own file name without folder and extension, from the
// command line's first argument where the system has no better source.
// Where neither names a file (a web page; a process started without its
// first argument), the name the build gives the program's file:
// APP_PROGRAM_NAME, which the build defines.
[[nodiscard]] std::string ExecutableName(const std::vector<std::string> &commandLine);

// Tells the user that `program` cannot start, where standard error is not
// seen (a windowed program on Windows has none): in a message box there,
// nowhere else.
void ShowStartFailure(const std::string &program, std::string_view line) noexcept;

// Writes `text` to standard error straight away: no allocation, no buffer,
// nothing that may wait on a lock.
void WriteStandardError(std::string_view text) noexcept;

// Ends the process at once with `exitCode`: no destructor, no handler at
// exit, nothing of the toolkit runs any more.
[[noreturn]] void EndProcessNow(int exitCode) noexcept;

// Holds back what is written to standard error while it lives: whatever the
// toolkit and the libraries it loads say while they start. Release() passes
// it on; without that, it is dropped, so that a start that fails is said in
// the program's own one line. Where the system has no standard error to
// hold, it does nothing.
class HeldStandardError
{
public:
    HeldStandardError() noexcept;
    ~HeldStandardError();
    HeldStandardError(const HeldStandardError &) = delete;
    HeldStandardError &operator=(const HeldStandardError &) = delete;

    // Passes on what was held and lets standard error through again.
    void Release() noexcept;
    // Writes `text` to the standard error held back, past the hold; safe
    // from any thread.
    void WriteThrough(std::string_view text) const noexcept;

    // Where the held standard error goes once it is let through.
    [[nodiscard]] int Through() const noexcept;

private:
    // Where there is nothing to hold (Windows, a web page), unused.
    [[maybe_unused]] int saved_ = -1;
    [[maybe_unused]] int held_ = -1;
};

// Unless it is destroyed within `seconds`, writes `line` to standard error,
// past `held`, and ends the process at once with `exitCode`: for a start
// that waits on something that may never answer. Costs no thread (a thread
// may be just what the system has none of); where the system has no way
// to do it without one, it does nothing.
class Deadline
{
public:
    Deadline(int seconds, const std::string &line, int exitCode, const HeldStandardError &held) noexcept;
    ~Deadline();
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;
};

} // namespace app
