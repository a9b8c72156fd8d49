#pragma once

#include <memory>
#include <string>
#include <vector>

// The toolkit's debug log. Its file is named by the last argument that
// begins with "--debug-log=", else by the environment variable named after
// the executable with "_debuglog" behind it; without either, entries go to
// standard output. The file is appended to, and created when missing.
//
// The log must never stop the program: entries are written by a thread of
// their own, so that a file that blocks (a FIFO nobody reads, a full pipe, a
// slow disk) never holds up the window, and a write that fails (a full disk,
// a closed pipe) costs the entry, not the program. The first entry lost says
// so on standard error, once. Where no thread can be started, entries are
// written at once by the caller: a write that may block is better than none.
class TDebugLog
{
public:
    TDebugLog(std::vector<std::string> arguments, std::string executableName);
    ~TDebugLog();
    TDebugLog(const TDebugLog &) = delete;
    TDebugLog &operator=(const TDebugLog &) = delete;

    // The full path of the log file, or empty for standard output.
    [[nodiscard]] std::string FileName() const;

    // Queues one entry (a line, and a back trace if there is one) to be written
    // with one write, so that entries of processes sharing a file never mix.
    // Never blocks while the log has its thread.
    void Write(std::string entry);

    // Waits until every entry queued so far is written or lost, or until the
    // deadline in milliseconds passes; true when none is left.
    bool WaitWritten(int milliseconds);

    // Gives the entries still queued a short time to be written, then stops
    // the writer; whatever is still queued then is reported lost.
    void Close();

    struct Writer;

private:
    std::vector<std::string> arguments_;
    std::string executableName_;
    std::shared_ptr<Writer> writer_;
};
