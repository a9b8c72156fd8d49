#include "app/process/process.h"

// Where standard error is nobody's to see while the toolkit starts (a
// windowed program on Windows, a web page's console) and no display server
// could keep the start waiting: nothing to hold back, no deadline.

namespace app {

HeldStandardError::HeldStandardError() noexcept = default;
HeldStandardError::~HeldStandardError() = default;
void HeldStandardError::Release() noexcept { }

void HeldStandardError::WriteThrough(std::string_view text) const noexcept
{
    WriteStandardError(text);
}

int HeldStandardError::Through() const noexcept
{
    return 2;
}

Deadline::Deadline(int, const std::string &, int, const HeldStandardError &) noexcept { }
Deadline::~Deadline() = default;

} // namespace app
