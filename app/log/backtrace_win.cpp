#include "app/log/backtrace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cxxabi.h>
#include <windows.h>

#include "app/log/escapecontrols.h"
#include "app/process/widetext_win.h"

namespace app {

namespace {

// The exported function of `module` that `address` lies in, or rather the
// nearest one at or below it. The program exports all of its functions for
// this (-Wl,--export-all-symbols), as it would with -rdynamic on Unix:
// MinGW writes no PDB for the system's symbol handler to read, and the
// export table survives stripping.
const char *NearestExport(HMODULE module, std::uintptr_t address)
{
    const auto *base = reinterpret_cast<const BYTE *>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return nullptr;
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0 || directory.Size == 0)
        return nullptr;
    const auto *exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + directory.VirtualAddress);
    const auto *functions = reinterpret_cast<const DWORD *>(base + exports->AddressOfFunctions);
    const auto *names = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
    const auto *ordinals = reinterpret_cast<const WORD *>(base + exports->AddressOfNameOrdinals);
    const std::uintptr_t offset = address - reinterpret_cast<std::uintptr_t>(base);
    const char *nearest = nullptr;
    DWORD nearestOffset = 0;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        const DWORD function = functions[ordinals[i]];
        // Forwarded to another module: no code here.
        if (function >= directory.VirtualAddress && function < directory.VirtualAddress + directory.Size)
            continue;
        if (function <= offset && function >= nearestOffset) {
            nearest = reinterpret_cast<const char *>(base + names[i]);
            nearestOffset = function;
        }
    }
    return nearest;
}

std::string ModuleFile(HMODULE module)
{
    wchar_t path[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path)));
    return Utf8(std::wstring_view(path, length));
}

} // namespace

std::string DescribeFrames(std::span<void *const> frames)
{
    std::string trace = "  Stack trace:";
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
        char line[64];
        std::snprintf(line, sizeof line, "\n  #%-2u 0x%016llx ", static_cast<unsigned>(i),
            static_cast<unsigned long long>(address));
        trace += line;
        HMODULE module = nullptr;
        if (!::GetModuleHandleExW(
                GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                reinterpret_cast<LPCWSTR>(frames[i]), &module)) {
            trace += "??";
            continue;
        }
        if (const char *name = NearestExport(module, address)) {
            int status = 0;
            char *demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
            trace += EscapeControls(status == 0 && demangled ? demangled : name);
            std::free(demangled);
        } else {
            // No name: where in its module the address lies.
            std::snprintf(line, sizeof line, "+0x%llx",
                static_cast<unsigned long long>(address - reinterpret_cast<std::uintptr_t>(module)));
            trace += line;
        }
        trace += " in ";
        trace += EscapeControls(ModuleFile(module));
    }
    return trace;
}

} // namespace app
