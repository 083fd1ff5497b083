// The system information block written at every start, and the processor
// clock measurement.
#include "application.h"

#include <windows.h>

#include <cpuid.h>
#include <inttypes.h>
#include <string.h>
#include <x86intrin.h>

#include "appseams.h"

namespace {

const unsigned CPUID_EDX_TSC = 1u << 4;
const unsigned CPUID_EDX_MMX = 1u << 23;

// Fills regs in the order EAX, EBX, ECX, EDX, which is why the feature bits are tested in regs[3].
void ProcessorCpuid(unsigned leaf, unsigned regs[4]) { __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]); }

CpuidFunction cpuidFunction = ProcessorCpuid;

}  // namespace

void SetCpuidFunction(CpuidFunction function) { cpuidFunction = function ? function : ProcessorCpuid; }

void Cpuid(unsigned leaf, unsigned regs[4]) { cpuidFunction(leaf, regs); }

String UInt64ToString(uint64_t value) { return String::format("%" PRIu64, value); }

// Counts time-stamp ticks across a sleep of ms milliseconds and divides by the time the
// performance counter saw pass, so an overlong sleep does no harm. The result is whole megahertz,
// rounded down: 300,000,000 ticks in 0.1 s give 3000. 0 means that it could not be measured.
uint64_t MeasureCpuClock(unsigned ms)
{
    unsigned regs[4];
    Cpuid(1, regs);
    // Without this feature bit the processor has no RDTSC instruction to execute.
    if (!(regs[3] & CPUID_EDX_TSC))
        return 0;
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
        return 0;

    // The old priorities and affinity are read before they are changed, because they are put back
    // after the measurement.
    HANDLE process = GetCurrentProcess();
    HANDLE thread = GetCurrentThread();
    DWORD priorityClass = GetPriorityClass(process);
    int threadPriority = GetThreadPriority(thread);
    DWORD_PTR processMask = 0, systemMask = 0;
    bool haveMask = GetProcessAffinityMask(process, &processMask, &systemMask) != 0;
    SetPriorityClass(process, REALTIME_PRIORITY_CLASS);
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    // Mask 1 keeps the thread on the first processor, so both tick readings come from the same
    // counter.
    SetProcessAffinityMask(process, 1);

    LARGE_INTEGER counter0, counter1;
    // CPUID serialises the processor: earlier instructions finish before the first readings. Its
    // output is not used.
    Cpuid(0, regs);
    QueryPerformanceCounter(&counter0);
    uint64_t tsc0 = __rdtsc();
    Sleep(ms);
    QueryPerformanceCounter(&counter1);
    uint64_t tsc1 = __rdtsc();

    if (haveMask)
        SetProcessAffinityMask(process, processMask);
    SetThreadPriority(thread, threadPriority);
    SetPriorityClass(process, priorityClass);

    double seconds = (double)(counter1.QuadPart - counter0.QuadPart) / (double)frequency.QuadPart;
    // Rejects a zero interval before it can reach the division, and a counter that ran backwards,
    // whose unsigned difference would wrap to a huge number.
    if (!(seconds > 0.0) || tsc1 < tsc0)
        return 0;
    uint64_t hertz = (uint64_t)((double)(tsc1 - tsc0) / seconds);
    return hertz / 1000000;
}

// The result tells whether the processor has MMX; failures in the lines before that only change
// what is logged.
bool Application::LogSystemInfo()
{
    Log(("Path: " + m_workDir).text());
    Log(("Exe: " + m_exePath).text());
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&version);
#pragma GCC diagnostic pop
    Logf("Windows version: %lu.%lu.%lu", version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber);
    char name[1024];
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size))
        name[0] = 0;
    Logf("Computer name: %s", name);

    unsigned regs[4];
    Cpuid(0, regs);
    char vendor[13];
    // CPUID leaf 0 spells the vendor name in EBX, EDX, ECX, hence the order 1, 3, 2. The 12
    // characters come without a terminator.
    memcpy(vendor, &regs[1], 4);
    memcpy(vendor + 4, &regs[3], 4);
    memcpy(vendor + 8, &regs[2], 4);
    vendor[12] = 0;
    Logf("Cpu: %s", vendor);
    // Start-up waits here for the 100 ms sleep.
    Log(("Cpu clock: ~" + UInt64ToString(MeasureCpuClock(100))).text());

    Cpuid(1, regs);
    if (regs[3] & CPUID_EDX_MMX) {
        Log("Processor is mmx able");
        return true;
    }
    Log("Processor should support mmx in order to run this program");
    return false;
}
