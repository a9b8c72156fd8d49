#pragma once

#include <string>
#include <string_view>

namespace app {

// Text from outside as one line of the log: control characters in a visible
// escaped form (\n, \t, \x1b, \u0085, ...), every other byte as it is, so
// that no text can make a line of the log look like another entry's.
[[nodiscard]] std::string EscapeControls(std::string_view text);

} // namespace app
