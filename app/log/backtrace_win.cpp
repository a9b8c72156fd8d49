#include "app/log/backtrace.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <cxxabi.h>
#include <windows.h>

#include "app/log/escapecontrols.h"
#include "app/process/widetext_win.h"

namespace app {

namespace {

// Whether `offset` into the module `nt` heads lies in one of its sections
// of code. An address outside every section of code is no return address:
// what a trace reads beyond the thread's start, or a null one, which the
// system would take for the program's own module.
bool InCode(const IMAGE_NT_HEADERS *nt, std::uintptr_t offset)
{
    const IMAGE_SECTION_HEADER *section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if (!(section->Characteristics & (IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_CNT_CODE)))
            continue;
        const std::uintptr_t size = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
        if (offset >= section->VirtualAddress && offset < section->VirtualAddress + size)
            return true;
    }
    return false;
}

const IMAGE_NT_HEADERS *Headers(const BYTE *base)
{
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return nullptr;
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    return nt->Signature == IMAGE_NT_SIGNATURE ? nt : nullptr;
}

// The exported function of the module at `base` that `offset` lies in, or
// rather the nearest one at or below it. The program exports all of its
// functions for this (-Wl,--export-all-symbols), as it would with -rdynamic
// on Unix: MinGW writes no PDB for the system's symbol handler to read, and
// the export table survives stripping. It exports its variables too, which
// name no code: only exports in a section of code count.
const char *NearestExport(const BYTE *base, const IMAGE_NT_HEADERS *nt, std::uintptr_t offset)
{
    const IMAGE_DATA_DIRECTORY &directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0 || directory.Size == 0)
        return nullptr;
    const auto *exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + directory.VirtualAddress);
    const auto *functions = reinterpret_cast<const DWORD *>(base + exports->AddressOfFunctions);
    const auto *names = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
    const auto *ordinals = reinterpret_cast<const WORD *>(base + exports->AddressOfNameOrdinals);
    const char *nearest = nullptr;
    DWORD nearestOffset = 0;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        const DWORD function = functions[ordinals[i]];
        if (function > offset || function < nearestOffset || !InCode(nt, function))
            continue;
        nearest = reinterpret_cast<const char *>(base + names[i]);
        nearestOffset = function;
    }
    return nearest;
}

// Where every thread starts: kernel32's BaseThreadInitThunk, called by
// ntdll's RtlUserThreadStart. What a trace reads beyond is no call.
constexpr std::string_view kThreadStart = "RtlUserThreadStart";
constexpr std::string_view kThreadStartThunk = "BaseThreadInitThunk";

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
    std::string_view previous;
    for (std::size_t i = 0; i < frames.size() && previous != kThreadStart; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
        HMODULE module = nullptr;
        const BYTE *base = nullptr;
        const IMAGE_NT_HEADERS *nt = nullptr;
        // Asked for the module of address 0, the system answers with the
        // program's own.
        if (address != 0
            && ::GetModuleHandleExW(
                GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                reinterpret_cast<LPCWSTR>(frames[i]), &module)) {
            base = reinterpret_cast<const BYTE *>(module);
            nt = Headers(base);
        }
        const std::uintptr_t offset = address - reinterpret_cast<std::uintptr_t>(base);
        const bool code = nt && InCode(nt, offset);
        const char *name = code ? NearestExport(base, nt, offset) : nullptr;
        const std::string_view named = name ? name : "";
        if (previous == kThreadStartThunk && named != kThreadStart)
            break;
        previous = named;

        char line[64];
        std::snprintf(line, sizeof line, "\n  #%-2u 0x%016llx ", static_cast<unsigned>(i),
            static_cast<unsigned long long>(address));
        trace += line;
        if (!code) {
            trace += "??";
            continue;
        }
        if (name) {
            int status = 0;
            char *demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
            trace += EscapeControls(status == 0 && demangled ? demangled : name);
            std::free(demangled);
        } else {
            // No name: where in its module the address lies.
            std::snprintf(line, sizeof line, "+0x%llx", static_cast<unsigned long long>(offset));
            trace += line;
        }
        trace += " in ";
        trace += EscapeControls(ModuleFile(module));
    }
    return trace;
}

} // namespace app
