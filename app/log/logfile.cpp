#include "app/log/logfile.h"

#include <utility>

namespace app {

LogFile::LogFile(LogFile &&other) noexcept
    : handle_(std::exchange(other.handle_, -1)), owned_(std::exchange(other.owned_, false))
{ }

LogFile &LogFile::operator=(LogFile &&other) noexcept
{
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, -1);
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

LogFile::~LogFile()
{
    Close();
}

} // namespace app
