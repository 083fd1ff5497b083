// A GoogleTest program on the project's test main whose end is what is
// tested: its one test passes (or fails when BRINE_END_PROBE is "fail"),
// and the destructor of its static object, which runs in the program's
// clean-up after the tests, writes "static object destroyed" to stdout, or
// crashes when BRINE_END_PROBE is "crash". With "overflow", a failed test
// comes first and then one that recurses until the stack runs out.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

bool ModeIs(const char* mode)
{
    const char* value = getenv("BRINE_END_PROBE");
    return value && strcmp(value, mode) == 0;
}

struct EndProbe
{
    ~EndProbe()
    {
        if (ModeIs("crash"))
            RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
        printf("static object destroyed\n");
    }
} endProbe;

}  // namespace

#pragma GCC diagnostic ignored "-Winfinite-recursion"
int Recurse(int n)
{
    volatile char frame[512];
    frame[0] = (char)n;
    return Recurse(n + 1) + frame[0];
}

TEST(EndProbe, PassesUnlessAskedToFail) { EXPECT_FALSE(ModeIs("fail") || ModeIs("overflow")); }

TEST(EndProbe, RunsOutOfStackWhenAskedTo)
{
    if (ModeIs("overflow")) {
        EXPECT_EQ(0, Recurse(0));
    }
}
