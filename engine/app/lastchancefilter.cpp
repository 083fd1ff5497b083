// The filter of last resort: one line on stderr, then the process ends with
// exit code 3. It runs after a crash, so it uses only the exception record,
// a buffer on its own stack and three system calls: no heap, no run-time
// library, nothing of the engine (which may be half destroyed by then).
#include "lastchancefilter.h"

#include <windows.h>

#include <stdint.h>

namespace {

char* PutText(char* out, const char* text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

// "0x" and the lower-case hexadecimal digits, no padding.
char* PutHex(char* out, uint64_t value)
{
    char digits[16];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value);
    *out++ = '0';
    *out++ = 'x';
    while (n)
        *out++ = digits[--n];
    return out;
}

LONG WINAPI LastChanceFilter(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
    char line[128];
    char* end = PutText(line, LAST_CHANCE_CRASH_LINE " exception ");
    end = PutHex(end, record ? record->ExceptionCode : 0);
    end = PutText(end, " at ");
    end = PutHex(end, (uint64_t)(uintptr_t)(record ? record->ExceptionAddress : nullptr));
    *end++ = '\n';
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (err && err != INVALID_HANDLE_VALUE)
        WriteFile(err, line, (DWORD)(end - line), &written, nullptr);
    TerminateProcess(GetCurrentProcess(), LAST_CHANCE_EXIT_CODE);
    return EXCEPTION_EXECUTE_HANDLER;  // only if the process could not be ended
}

}  // namespace

void InstallLastChanceFilter() { SetUnhandledExceptionFilter(LastChanceFilter); }
