// Native AddressSanitizer / UndefinedBehaviorSanitizer run of the table of
// rule values at the ends of the int range (tests/game_world/
// rule_extremes.h): an overflowing countdown or score stops the program
// with the sanitizer's report; a wrong result is printed and fails it.
#include <stdio.h>

#include "../../game_world/rule_extremes.h"
#include "fuzz_common.h"

int main()
{
    SetGameLogHook(SilentLog);
    std::vector<std::string> failures = ruleextremes::Failures();
    for (const std::string& line : failures)
        fprintf(stderr, "rule extremes: %s\n", line.c_str());
    printf("rule extremes: %zu failures\n", failures.size());
    return failures.empty() ? 0 : 1;
}
