#pragma once

#include <string>
#include <string_view>

namespace app {

// Windows names files, arguments and variables in UTF-16; the program keeps
// text in UTF-8. Only the Windows files use these.
//
// Windows does not hold its names to valid UTF-16: a name may have a lone
// surrogate, and a file of that name is another file than one with U+FFFD
// in its place. So the two convert losslessly both ways: a lone surrogate
// is written as the three bytes UTF-8 would give its code point (as WTF-8
// does), and read back as that surrogate. Valid text is plain UTF-8; bytes
// that are not UTF-8 at all read as U+FFFD.
[[nodiscard]] std::string Utf8(std::wstring_view wide);
[[nodiscard]] std::wstring Wide(std::string_view utf8);

} // namespace app
