#include "app/process/process.h"

#include <emscripten/emscripten.h>
#include <unistd.h>

// The program in a web page: its "process" is the page's instance of the
// program, its standard output and error are the browser's console, and
// its arguments come from the page's address (packaging/web/page.js).

namespace app {

// A page's program has no streams that could have been closed on it, and
// no signals.
void PrepareProcess() noexcept { }

// A page's program has no file of its own (emscripten gives it the name
// "./this.program"): it goes by the name of the file the build makes of it.
std::string ExecutableName(const std::vector<std::string> &)
{
    return APP_PROGRAM_NAME;
}

// The line is on standard error, which the page shows when the program has
// ended.
void ShowStartFailure(const std::string &, std::string_view) noexcept { }

void WriteStandardError(std::string_view text) noexcept
{
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The page learns the exit code and says that the program has ended; from
// here the runtime refuses whatever the page would still hand the program.
void EndProcessNow(int exitCode) noexcept
{
    emscripten_force_exit(exitCode);
}

} // namespace app
