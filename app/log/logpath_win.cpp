#include "app/log/logpath_win.h"

#include <windows.h>

namespace app {

std::wstring FullPath(const std::wstring &name)
{
    // Names that skip the system's own reading of a path are taken as they
    // stand: \\?\ names a file exactly, \\.\ a device or a pipe.
    if (name.starts_with(LR"(\\?\)") || name.starts_with(LR"(\\.\)"))
        return name;
    // Made full the way the system makes every name it is given: against the
    // working folder of the name's drive, \\server\share kept, / read as \,
    // dots and blanks at the end dropped, CON and the like the devices they are.
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length
            = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return name;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

std::wstring ExtendedLengthPath(const std::wstring &full)
{
    if (full.size() < MAX_PATH || full.starts_with(LR"(\\?\)") || full.starts_with(LR"(\\.\)"))
        return full;
    if (full.starts_with(LR"(\\)"))
        return LR"(\\?\UNC\)" + full.substr(2);
    return LR"(\\?\)" + full;
}

} // namespace app
