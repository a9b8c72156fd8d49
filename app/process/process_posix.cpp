#include "app/process/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

void WriteAll(int fd, std::string_view text) noexcept
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

void PrepareProcess() noexcept
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free number: the one that is closed.
            const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd)
                ::close(null);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
}

std::string ExecutableName(const std::vector<std::string> &commandLine)
{
    if (commandLine.empty() || commandLine.front().empty())
        return APP_PROGRAM_NAME;
    return std::filesystem::path(commandLine.front()).stem().string();
}

void ShowStartFailure(const std::string &, std::string_view) noexcept { }

void WriteStandardError(std::string_view text) noexcept
{
    WriteAll(STDERR_FILENO, text);
}

void EndProcessNow(int exitCode) noexcept
{
    ::_exit(exitCode);
}

HeldStandardError::HeldStandardError() noexcept
{
    std::FILE *file = std::tmpfile();
    if (!file)
        return;
    held_ = ::fcntl(::fileno(file), F_DUPFD_CLOEXEC, 3);
    std::fclose(file);
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (held_ < 0 || saved_ < 0 || ::dup2(held_, STDERR_FILENO) < 0) {
        if (held_ >= 0)
            ::close(held_);
        if (saved_ >= 0)
            ::close(saved_);
        held_ = saved_ = -1;
    }
}

HeldStandardError::~HeldStandardError()
{
    if (saved_ < 0)
        return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    ::close(held_);
}

void HeldStandardError::Release() noexcept
{
    if (saved_ < 0)
        return;
    ::dup2(saved_, STDERR_FILENO);
    char buffer[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(held_, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        WriteAll(STDERR_FILENO, std::string_view(buffer, static_cast<std::size_t>(got)));
        at += got;
    }
    ::close(saved_);
    ::close(held_);
    held_ = saved_ = -1;
}

void HeldStandardError::WriteThrough(std::string_view text) const noexcept
{
    WriteAll(Through(), text);
}

int HeldStandardError::Through() const noexcept
{
    return saved_ >= 0 ? saved_ : STDERR_FILENO;
}

namespace {

// What the alarm's handler needs, set before the alarm is armed: a handler
// may do no more than write and end the process.
struct Expiry
{
    char line[512];
    std::size_t length;
    int fd;
    int exitCode;
};
Expiry expiry {};
struct sigaction previousAlarm
{ };

void Expired(int)
{
    WriteAll(expiry.fd, std::string_view(expiry.line, expiry.length));
    ::_exit(expiry.exitCode);
}

} // namespace

Deadline::Deadline(int seconds, const std::string &line, int exitCode, const HeldStandardError &held) noexcept
{
    expiry.length = line.copy(expiry.line, sizeof expiry.line);
    expiry.fd = held.Through();
    expiry.exitCode = exitCode;
    struct sigaction action
    { };
    action.sa_handler = Expired;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, &previousAlarm);
    ::alarm(static_cast<unsigned>(seconds));
}

Deadline::~Deadline()
{
    ::alarm(0);
    ::sigaction(SIGALRM, &previousAlarm, nullptr);
}

} // namespace app
