// The table of rule values at the ends of the int range (rule_extremes.h),
// as the game world plays them; the native check of the world runs the
// same table under the sanitizers.
#include "rule_extremes.h"
#include "world_fixture.h"

namespace {

TEST(RuleExtremes, CountdownsPearlsAndScoreHoldAtTheEndsOfTheIntRange)
{
    InstallGameXml();
    std::vector<std::string> failures = ruleextremes::Failures();
    std::string text;
    for (const std::string& line : failures)
        text += line + "\n";
    EXPECT_TRUE(failures.empty()) << text;
}

}  // namespace
