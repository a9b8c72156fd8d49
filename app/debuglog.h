#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The toolkit's debug log. Its file is named by the last argument that
// begins with "--debug-log=", else by the environment variable named after
// the executable with "_debuglog" behind it; without either, lines go to
// standard output. The file is opened on the first line written, appended to
// and created when missing.
class TDebugLog
{
public:
    TDebugLog(std::vector<std::string> arguments, std::string executableName);
    ~TDebugLog();
    TDebugLog(const TDebugLog &) = delete;
    TDebugLog &operator=(const TDebugLog &) = delete;

    // The full path of the log file, or empty for standard output.
    std::string FileName() const;

    void WriteLine(std::string_view line);
    void Flush();
    void Close();

private:
    FILE *Stream();

    std::vector<std::string> arguments_;
    std::string executableName_;
    FILE *file_ = nullptr;
    bool opened_ = false;
};

// A back trace of the calling thread's stack, one frame a line, with
// function names where the system can tell them.
std::string BackTrace();
