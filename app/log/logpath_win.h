#pragma once

#include <string>

namespace app {

// How the debug log's file is named on Windows.

// `name` made a full path as the system makes every name it is given
// (GetFullPathNameW); names beginning with \\?\ or \\.\ stay as they are.
[[nodiscard]] std::wstring FullPath(const std::wstring &name);

// The name a full path is opened by: past MAX_PATH characters the system
// takes it only in its \\?\ form (\\?\UNC\server\share\… for a share).
[[nodiscard]] std::wstring ExtendedLengthPath(const std::wstring &full);

} // namespace app
