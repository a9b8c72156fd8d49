#pragma once

#include <string>
#include <string_view>

namespace app {

// Windows names files, arguments and variables in UTF-16; the program keeps
// text in UTF-8. Only the Windows files use these.
[[nodiscard]] std::string Utf8(std::wstring_view wide);
[[nodiscard]] std::wstring Wide(std::string_view utf8);

} // namespace app
