// The end of a test or benchmark program once its results are written.
//
// Wine's server sends SIGKILL to a process that has not gone half a second
// after its last thread ended; on a busy machine the normal exit (the DLLs'
// detach, the GL driver's teardown) can take longer, and the run then reads
// as killed although every check passed. A detach can also wait forever on a
// lock that a thread killed at exit held. So the process ends at once after
// its own clean-up: the C run time's exit handlers still run first, among
// them the destructors of static objects (the engine core, the console, the
// class registry), so that a crash there ends the program through its crash
// filter with a failed exit status instead of going unseen. Only the
// system's part of the exit (DLL detach, the driver's teardown) is left out.
#pragma once

#include <windows.h>

#include <process.h>
#include <stdio.h>

// Ends the process at once with code: the output is flushed, nothing else
// runs. For a crash report, after which no clean-up can be trusted.
[[noreturn]] inline void TerminateTestProcess(int code)
{
    fflush(stdout);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), (UINT)code);
    ExitProcess((UINT)code);  // only if the process could not be ended
}

// The normal end: the program's clean-up, then the process ends with code.
[[noreturn]] inline void EndTestProcess(int code)
{
    _cexit();
    TerminateTestProcess(code);
}
