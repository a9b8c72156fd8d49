#include "app/debuglog.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr std::string_view kArgumentPrefix = "--debug-log=";

// Entries waiting for a file that takes nothing (a FIFO nobody reads) are
// kept up to this many bytes; beyond that they are lost.
constexpr std::size_t kMaxQueuedBytes = 64 * 1024 * 1024;

// How long the end of the program waits for entries still being written.
constexpr int kCloseMilliseconds = 1000;

} // namespace

struct TDebugLog::Writer
{
    std::string program;
    std::string fileName; // empty: standard output

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> queue;
    std::size_t queuedBytes = 0;
    bool busy = false; // an entry has left the queue but is not written yet
    bool closing = false;
    std::atomic<bool> lossReported = false;
    std::thread thread;

    int fd = -1;

    void Run();
    void Open();
    void Put(const std::string &entry);
    void Lost(const char *why);
};

void TDebugLog::Writer::Run()
{
    // A reader that went away turns the write into an error (EPIPE) here, and
    // does not end the process: SIGPIPE goes to the thread that wrote, and
    // this thread never takes it.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return !queue.empty() || closing; });
        if (queue.empty())
            return;
        std::string entry = std::move(queue.front());
        queue.pop_front();
        queuedBytes -= entry.size();
        busy = true;
        lock.unlock();
        if (fd < 0)
            Open(); // may wait for a FIFO's reader: only this thread waits
        Put(entry);
        lock.lock();
        busy = false;
        changed.notify_all();
    }
}

void TDebugLog::Writer::Open()
{
    if (!fileName.empty()) {
        do
            fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0)
            return;
        std::fprintf(stderr, "%s: cannot open the debug log %s: %s; writing it to standard output\n",
            program.c_str(), fileName.c_str(), std::strerror(errno));
    }
    fd = STDOUT_FILENO;
}

void TDebugLog::Writer::Put(const std::string &entry)
{
    const char *data = entry.data();
    std::size_t left = entry.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written >= 0) {
            data += written;
            left -= static_cast<std::size_t>(written);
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
        Lost(std::strerror(errno));
        return;
    }
}

void TDebugLog::Writer::Lost(const char *why)
{
    if (lossReported.exchange(true))
        return;
    std::fprintf(stderr, "%s: entries of the debug log %s are lost: %s\n", program.c_str(),
        fileName.empty() ? "(standard output)" : fileName.c_str(), why);
}

TDebugLog::TDebugLog(std::vector<std::string> arguments, std::string executableName)
    : arguments_(std::move(arguments)), executableName_(std::move(executableName))
{ }

TDebugLog::~TDebugLog()
{
    Close();
}

std::string TDebugLog::FileName() const
{
    const std::string *named = nullptr;
    // arguments_[0] is the program itself, never a switch.
    for (std::size_t i = arguments_.size(); i-- > 1;) {
        if (std::string_view(arguments_[i]).starts_with(kArgumentPrefix)) {
            named = &arguments_[i];
            break;
        }
    }
    std::string name;
    if (named) {
        name = named->substr(kArgumentPrefix.size());
    } else {
        const std::string variable = executableName_ + "_debuglog";
        if (const char *value = std::getenv(variable.c_str()))
            name = value;
    }
    if (name.empty())
        return {};
    // Paths are bytes here: a name that is no valid text stays as it is.
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(name, error);
    return error ? name : full.lexically_normal().string();
}

void TDebugLog::Write(std::string entry)
{
    if (!writer_) {
        writer_ = std::make_shared<Writer>();
        writer_->program = executableName_;
        writer_->fileName = FileName();
        writer_->thread = std::thread([writer = writer_] { writer->Run(); });
    }
    Writer &w = *writer_;
    const std::lock_guard lock(w.mutex);
    if (w.closing)
        return;
    if (w.queuedBytes + entry.size() > kMaxQueuedBytes) {
        w.Lost("the file takes nothing");
        return;
    }
    w.queuedBytes += entry.size();
    w.queue.push_back(std::move(entry));
    w.changed.notify_all();
}

bool TDebugLog::WaitWritten(int milliseconds)
{
    if (!writer_)
        return true;
    Writer &w = *writer_;
    std::unique_lock lock(w.mutex);
    return w.changed.wait_for(
        lock, std::chrono::milliseconds(milliseconds), [&w] { return w.queue.empty() && !w.busy; });
}

void TDebugLog::Close()
{
    if (!writer_)
        return;
    const bool written = WaitWritten(kCloseMilliseconds);
    Writer &w = *writer_;
    std::size_t unwritten = 0;
    {
        const std::lock_guard lock(w.mutex);
        w.closing = true;
        unwritten = w.queue.size() + (w.busy ? 1 : 0);
        w.changed.notify_all();
    }
    if (written) {
        w.thread.join();
        if (w.fd > STDERR_FILENO)
            ::close(w.fd);
    } else {
        // The writer is stuck in the system (a FIFO nobody opens for reading):
        // leave it to the end of the process, which takes it down.
        const bool one = unwritten == 1;
        std::fprintf(stderr, "%s: %zu %s of the debug log %s %s not written\n", executableName_.c_str(), unwritten,
            one ? "entry" : "entries", w.fileName.empty() ? "(standard output)" : w.fileName.c_str(),
            one ? "was" : "were");
        w.thread.detach();
    }
    writer_.reset();
}

std::string EscapeControls(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        char escaped[8];
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            line += escaped;
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
            && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // The C1 controls U+0080 to U+009F, which some terminals obey.
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(text[++i]));
            line += escaped;
        } else {
            line += static_cast<char>(c);
        }
    }
    return line;
}
