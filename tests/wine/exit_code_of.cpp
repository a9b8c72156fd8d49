// exit_code_of IMAGE SECONDS
//
// Waits up to SECONDS for a process whose file is named IMAGE (say,
// zorbelinge.exe) to be running, then for its end, and ends with its exit
// code: what `start /wait` gives for a program that a shortcut starts, where
// start.exe does not wait for it (Wine 10 opens a shortcut without handing
// start.exe the process it starts). Ends with 124 if no such process came.
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A handle to wait on a running process named `image`, or null.
HANDLE findProcess(const char *image)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return nullptr;
    PROCESSENTRY32 entry {};
    entry.dwSize = sizeof entry;
    HANDLE process = nullptr;
    for (BOOL more = Process32First(snapshot, &entry); more && !process;
         more = Process32Next(snapshot, &entry)) {
        if (_stricmp(entry.szExeFile, image) == 0)
            process
                = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return process;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: exit_code_of IMAGE SECONDS\n", stderr);
        return 125;
    }
    const ULONGLONG until = GetTickCount64() + 1000 * std::strtoull(argv[2], nullptr, 10);
    HANDLE process = nullptr;
    while (!(process = findProcess(argv[1]))) {
        if (GetTickCount64() > until) {
            std::fprintf(stderr, "no process %s came within %s s\n", argv[1], argv[2]);
            return 124;
        }
        Sleep(50);
    }
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) {
        std::fprintf(stderr, "the exit code of %s cannot be read\n", argv[1]);
        return 125;
    }
    return static_cast<int>(code);
}
