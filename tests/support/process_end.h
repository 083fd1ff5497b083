// The end of a test or benchmark program once its results are written.
//
// Wine's server sends SIGKILL to a process that has not gone half a second
// after its last thread ended; on a busy machine the normal exit (the DLLs'
// detach, the GL driver's teardown, the C run-time's handlers) can take
// longer, and the run then reads as killed although every check passed. A
// detach can also wait forever on a lock that a thread killed at exit held.
// The program's own clean-up has run by then, so the process ends at once:
// the output is flushed and the exit code is set before anything else runs.
#pragma once

#include <windows.h>

#include <stdio.h>

[[noreturn]] inline void EndTestProcess(int code)
{
    fflush(stdout);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), (UINT)code);
    ExitProcess((UINT)code);  // only if the process could not be ended
}
