// ConsoleVariable parsing and CommandArgs tokens.
#include <gtest/gtest.h>

#include <string>

#include "consolevar.h"

namespace {

// Of the three typed results just the one that belongs to type is compared; the others are
// fillers. valueText is checked for all types.
struct SetCase
{
    int type;
    const char* text;
    int intValue;
    float floatValue;
    bool boolValue;
    const char* valueText;
};

// A number is read from the front of the text, so "12abc" gives 12 and keeps its full text. Text
// with no number gives 0 and a quoted blank as its text, but an empty text stays empty. Booleans
// are stored as "1" or "0": "-1" counts as true, "yes" has no number and counts as false.
const SetCase SET_CASES[] = {
    {CVAR_INT, "640", 640, 0, false, "640"},
    {CVAR_INT, "-12", -12, 0, false, "-12"},
    {CVAR_INT, "abc", 0, 0, false, "\" \""},
    {CVAR_INT, "", 0, 0, false, ""},
    {CVAR_INT, "12abc", 12, 0, false, "12abc"},
    {CVAR_FLOAT, "-1.0", 0, -1.0f, false, "-1.0"},
    {CVAR_FLOAT, "2.5", 0, 2.5f, false, "2.5"},
    {CVAR_FLOAT, "x", 0, 0.0f, false, "\" \""},
    {CVAR_BOOL, "7", 0, 0, true, "1"},
    {CVAR_BOOL, "0", 0, 0, false, "0"},
    {CVAR_BOOL, "-1", 0, 0, true, "1"},
    {CVAR_BOOL, "yes", 0, 0, false, "0"},
    {CVAR_BOOL, "", 0, 0, false, "0"},
    {CVAR_STRING, "data\\if\\uiSchema2.xml", 0, 0, false, "data\\if\\uiSchema2.xml"},
    {CVAR_STRING, "", 0, 0, false, ""},
};

TEST(ConsoleVariable, SetParsesByType)
{
    for (const SetCase& c : SET_CASES) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + " text '" + c.text + "'");
        // Starting from "1" makes a Set that silently kept the old value visible in the numeric
        // rows that expect 0.
        ConsoleVariable v("v", "1", c.type);
        v.Set(c.text);
        EXPECT_STREQ(c.valueText, v.GetString());
        if (c.type == CVAR_INT) {
            EXPECT_EQ(c.intValue, v.GetInt());
        } else if (c.type == CVAR_FLOAT) {
            EXPECT_FLOAT_EQ(c.floatValue, v.GetFloat());
        } else if (c.type == CVAR_BOOL) {
            EXPECT_EQ(c.boolValue, v.GetBool());
        }
    }
}

// The default is fixed by the first text that is not empty, and later calls of Set change just the
// current value.
TEST(ConsoleVariable, FirstTextBecomesTheDefault)
{
    ConsoleVariable lod("vidTexLodBias", "-1.0", CVAR_FLOAT);
    EXPECT_STREQ("-1.0", lod.DefaultText());
    EXPECT_STREQ("-1.0", lod.GetString());
    lod.Set("0.5");
    EXPECT_STREQ("-1.0", lod.DefaultText());
    EXPECT_STREQ("0.5", lod.GetString());

    ConsoleVariable flag("debugMode", "1", CVAR_BOOL);
    EXPECT_STREQ("1", flag.DefaultText());
    EXPECT_TRUE(flag.GetBool());

    // A default that is still empty takes the next value; then it stays.
    ConsoleVariable empty("s", "", CVAR_STRING);
    EXPECT_STREQ("", empty.DefaultText());
    empty.Set("later");
    EXPECT_STREQ("later", empty.DefaultText());
    empty.Set("again");
    EXPECT_STREQ("later", empty.DefaultText());
}

// A failed parse overwrites the value but not the default, so "18" can still be read back from
// DefaultText.
TEST(ConsoleVariable, UnparsedNumberGivesZeroNotTheOldValue)
{
    ConsoleVariable v("sndVolume", "18", CVAR_INT);
    v.Set("abc");
    EXPECT_EQ(0, v.GetInt());
    EXPECT_STREQ("\" \"", v.GetString());
    EXPECT_STREQ("18", v.DefaultText());
}

struct CountCase
{
    const char* line;
    int count;
};

TEST(CommandArgs, CountRunsIgnoringQuotes)
{
    // The count never drops below 1, even for an empty or blank line. Quotes do not join words:
    // the fifth row counts name, "two and words" as three runs.
    const CountCase cases[] = {
        {"", 1}, {"  word  ", 1}, {"a b c", 3}, {"a  b", 2}, {"name \"two words\"", 3}, {"   ", 1},
    };
    for (const CountCase& c : cases) {
        CommandArgs args(c.line);
        EXPECT_EQ(c.count, args.Count()) << "'" << c.line << "'";
    }
}

TEST(CommandArgs, CountIsCachedByTheFirstCall)
{
    CommandArgs args("a,b c");
    EXPECT_EQ(2, args.Count(' '));
    EXPECT_EQ(2, args.Count(','));
}

struct TokenCase
{
    const char* line;
    int index;
    const char* token;
};

// Token 0 is the first word. An index past the end or below zero gives an empty string instead of
// a null pointer.
TEST(CommandArgs, TokensAndTheQuoteRule)
{
    // A token that starts with a quote is read up to the closing quote, or to the end of the line
    // if there is none. The index still counts blank-separated runs, so after "a b" at index 1 the
    // word next is found at 3.
    const TokenCase cases[] = {
        {"vidWidth 800", 0, "vidWidth"},
        {"vidWidth 800", 1, "800"},
        {"vidWidth 800", 2, ""},
        {"  lead   gap ", 1, "gap"},
        {"set \"a b\" next", 1, "a b"},
        // Counting ignores quotes: the quoted value's second word is a run.
        {"set \"a b\" next", 2, "b\""},
        {"set \"a b\" next", 3, "next"},
        {"set \"open to end", 1, "open to end"},
        {"set \"\"", 1, ""},
        {"", 0, ""},
        {"x", -1, ""},
    };
    for (const TokenCase& c : cases) {
        CommandArgs args(c.line);
        EXPECT_STREQ(c.token, args.Token(c.index)) << "'" << c.line << "' #" << c.index;
    }
}

TEST(CommandArgs, GetTokenCutsToTheBuffer)
{
    CommandArgs args("abcdefgh");
    // Filled with 'x', so the terminating zero must come from GetToken itself.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // The size includes the terminator: 4 bytes hold three characters, and a size of 1 leaves room
    // for the empty string alone.
    args.GetToken(0, buffer, sizeof(buffer));
    EXPECT_STREQ("abc", buffer);
    args.GetToken(0, buffer, 1);
    EXPECT_STREQ("", buffer);
}

TEST(CommandArgs, SharedTokenBufferHoldsLongTokensCut)
{
    std::string longWord(2000, 'w');
    CommandArgs args(longWord.c_str());
    // 1023 characters plus the terminator make 1024 bytes; the rest of the 2000 is dropped without
    // an error.
    EXPECT_EQ(1023u, std::string(args.Token(0)).size());
}

}  // namespace
