#include "app/process/process.h"

#include <cstdlib>

// Where the C runtime's own arguments and environment are the system's
// (on Unix, and in a web page): bytes, as given.

namespace app {

std::vector<std::string> CommandLine(int argc, char **argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv[i]; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

std::optional<std::string> EnvironmentVariable(const std::string &name)
{
    if (const char *value = std::getenv(name.c_str()))
        return std::string(value);
    return std::nullopt;
}

} // namespace app
