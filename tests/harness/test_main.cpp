// Test main of every GoogleTest program: failures of the C run-time
// assertion and crashes report on stderr and end the process, so that no
// test run can stop on a dialog.
#include <gtest/gtest.h>

#include <windows.h>
#include <crtdbg.h>
#include <stdio.h>
#include <stdlib.h>

#include "process_end.h"

// A crash ends the test program with a line on stderr instead of a debugger.
static LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info)
{
    fprintf(stderr, "test program crashed: exception 0x%08lx at %p\n", info->ExceptionRecord->ExceptionCode,
            info->ExceptionRecord->ExceptionAddress);
    TerminateTestProcess(3);
}

int main(int argc, char** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    _set_error_mode(_OUT_TO_STDERR);
    SetUnhandledExceptionFilter(ReportCrash);
    setvbuf(stdout, nullptr, _IONBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    EndTestProcess(RUN_ALL_TESTS());
}
