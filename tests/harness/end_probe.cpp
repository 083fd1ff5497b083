// A GoogleTest program on the project's test main whose end is what is
// tested: its one test passes (or fails when BRINE_END_PROBE is "fail"),
// and the destructor of its static object, which runs in the program's
// clean-up after the tests, writes "static object destroyed" to stdout, or
// crashes when BRINE_END_PROBE is "crash".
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

TEST(EndProbe, PassesUnlessAskedToFail) { EXPECT_FALSE(ModeIs("fail")); }
