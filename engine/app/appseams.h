// The Application's bindings to the sound library, the processor and the
// run time's assertion report, as replaceable tables: the program uses the
// real ones, headless tests hand in recording fakes.
#pragma once

#include <stdint.h>

struct HWND__;

// The sound library's start-up report (48 bytes, size first).
struct SoundInfo
{
    uint32_t size;
    uint32_t flags;
    uint32_t hwsize;
    uint32_t hwfree;
    uint32_t freesam;
    uint32_t free3d;
    uint32_t minrate;
    uint32_t maxrate;
    int32_t eax;
    uint32_t minbuf;
    uint32_t dsver;
    uint32_t latency;
};
static_assert(sizeof(SoundInfo) == 48, "the library's information record is 48 bytes");

// The calls the Application makes on the sound library.
struct SoundApi
{
    uint32_t (*GetVersion)();
    int (*Init)(int device, uint32_t frequency, uint32_t flags, HWND__* window);
    int (*GetInfo)(SoundInfo* info);
    int (*Start)();
    int (*Stop)();
    void (*Free)();
    int (*Update)();
};

// The table in use; never null.
const SoundApi* GetSoundApi();
// Replaces the table; null restores the library's own.
void SetSoundApi(const SoundApi* api);

// CPUID: regs receives EAX, EBX, ECX, EDX of leaf.
typedef void (*CpuidFunction)(unsigned leaf, unsigned regs[4]);
void SetCpuidFunction(CpuidFunction function);  // null: the processor's own
void Cpuid(unsigned leaf, unsigned regs[4]);

// The library's own table (the default of GetSoundApi).
const SoundApi* LibrarySoundApi();

// The C run time's assertion report: shows its message (a box in a window
// program) and ends the process; a test's stand-in may return, after which
// the report ends the process itself.
typedef void (*AssertReportFunction)(const char* expression, const char* file, unsigned line);
void SetAssertReportFunction(AssertReportFunction function);  // null: the run time's _assert
