#include "app/log/logfile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace app {

LogFile LogFile::Open(const std::string &name, std::string &error)
{
    if (!name.empty()) {
        int fd = -1;
        do
            fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0)
            return LogFile(fd, true);
        error = std::strerror(errno);
    }
    return LogFile(STDOUT_FILENO, false);
}

void LogFile::Close() noexcept
{
    if (owned_)
        ::close(static_cast<int>(handle_));
    owned_ = false;
    handle_ = -1;
}

bool LogFile::Write(std::string_view bytes, std::string &error)
{
    const int fd = static_cast<int>(handle_);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Someone made the descriptor non-blocking; wait here for room.
            pollfd ready {fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        error = std::strerror(errno);
        return false;
    }
    return true;
}

// Standard error is seen where the program was started: that line says it.
void ShowLogNotOpened(const std::string &, const std::string &, const std::string &) noexcept { }

std::string FullLogPath(const std::string &name)
{
    // Paths are bytes here: a name that is no valid text stays as it is.
    std::error_code failed;
    const std::filesystem::path full = std::filesystem::absolute(name, failed);
    return failed ? name : full.lexically_normal().string();
}

} // namespace app
