#include "app/log/debuglog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "app/log/logfile.h"
#include "app/process/process.h"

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
    std::thread thread; // none where the system would not start one

    bool opened = false;
    app::LogFile file;

    void Run();
    void Put(const std::string &entry);
    void Lost(const char *why);
};

void TDebugLog::Writer::Run()
{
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
        Put(entry); // may wait for a FIFO's reader: only this thread waits
        lock.lock();
        busy = false;
        changed.notify_all();
    }
}

void TDebugLog::Writer::Put(const std::string &entry)
{
    std::string error;
    if (!opened) {
        opened = true;
        file = app::LogFile::Open(fileName, error);
        if (!error.empty()) {
            std::fprintf(stderr, "%s: cannot open the debug log %s: %s; writing it to standard output\n",
                program.c_str(), fileName.c_str(), error.c_str());
            app::ShowLogNotOpened(program, fileName, error);
            error.clear();
        }
    }
    if (!file.Write(entry, error))
        Lost(error.c_str());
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
        name = app::EnvironmentVariable(executableName_ + "_debuglog").value_or(std::string());
    }
    return name.empty() ? std::string() : app::FullLogPath(name);
}

void TDebugLog::Write(std::string entry)
{
    if (!writer_) {
        writer_ = std::make_shared<Writer>();
        writer_->program = executableName_;
        writer_->fileName = FileName();
        try {
            writer_->thread = std::thread([writer = writer_] { writer->Run(); });
        } catch (const std::system_error &) {
            // No thread to be had (a process limit, no memory for a stack):
            // the entries are written here, as they come.
        }
    }
    Writer &w = *writer_;
    std::unique_lock lock(w.mutex);
    if (w.closing)
        return;
    if (!w.thread.joinable()) {
        w.Put(entry);
        return;
    }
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
    bool partly = false;
    {
        const std::lock_guard lock(w.mutex);
        w.closing = true;
        unwritten = w.queue.size() + (w.busy ? 1 : 0);
        partly = w.busy; // the one being written may have gone out in part
        w.changed.notify_all();
    }
    if (!w.thread.joinable()) {
        // Written as they came: nothing is left.
    } else if (written) {
        w.thread.join();
    } else {
        // The writer is stuck in the system (a FIFO nobody opens for reading,
        // or one that takes a large entry slowly): leave it to the end of
        // the process, which takes it down.
        const bool one = unwritten == 1;
        std::fprintf(stderr, "%s: %zu %s of the debug log %s %s not written%s\n", executableName_.c_str(),
            unwritten, one ? "entry" : "entries",
            w.fileName.empty() ? "(standard output)" : w.fileName.c_str(), one ? "was" : "were",
            partly ? " or only in part" : "");
        w.thread.detach();
    }
    writer_.reset();
}
