/*
 * Pins down the buffer rules of String together with its searching, slicing, formatting and
 * comparing. A string may have no buffer at all, where c_str() is null, or a buffer holding an
 * empty text; both must read as empty. Which of the two an operation leaves behind is part of what
 * is tested, so the checks for a null c_str() are deliberate and differ from those for "".
 */
#include <gtest/gtest.h>

#include <string.h>

#include "stringkvx.h"

// Capacity grows in steps of 32 and follows ((chars + 1) / 32 + 1) * 32 in whole numbers. Thus 30
// characters give 31 / 32 + 1 = 1 step, but 31 give 32 / 32 + 1 = 2 steps, or 64, although 32
// bytes would just hold the text and its terminator.
TEST(String, CapacityRule)
{
    struct Case
    {
        int chars;
        unsigned capacity;
    } cases[] = {
        {0, 32}, {1, 32}, {30, 32}, {31, 64}, {62, 64}, {63, 96}, {100, 128},
    };
    for (const Case& c : cases) {
        String s(std::string(c.chars, 'a').c_str());
        EXPECT_EQ(s.capacity(), c.capacity) << c.chars << " characters";
        EXPECT_EQ(s.length(), c.chars);
    }
    String r;
    struct Reserve
    {
        int m;
        unsigned capacity;
    } reserves[] = {{0, 32}, {31, 32}, {32, 64}, {95, 96}, {96, 128}};
    // reserve() puts its argument into the same formula without adding one for the terminator, so
    // 31 still gives 32 and 32 gives 64.
    for (const Reserve& c : reserves) {
        String s;
        s.reserve(c.m);
        EXPECT_EQ(s.capacity(), c.capacity) << "reserve " << c.m;
        EXPECT_STREQ(s.c_str(), "");
    }
}

TEST(String, NullAndEmptyBuffersBehaveAlike)
{
    String fromNull((const char*)nullptr), fromEmpty(""), none;
    EXPECT_EQ(fromNull.capacity(), 32u);
    EXPECT_EQ(fromEmpty.capacity(), 32u);
    EXPECT_STREQ(fromNull.c_str(), "");
    EXPECT_EQ(none.c_str(), nullptr);

    String copyOfEmpty(fromEmpty), copyOfNull(none);
    // Copying does not carry over an empty buffer: the source has 32 bytes, the copy has none.
    EXPECT_EQ(copyOfEmpty.c_str(), nullptr);
    EXPECT_EQ(copyOfNull.c_str(), nullptr);

    for (const String* s : {&fromEmpty, &none}) {
        EXPECT_EQ(s->length(), 0);
        EXPECT_EQ(s->find("a"), -1);
        EXPECT_EQ(s->find_first_of(" "), -1);
        EXPECT_EQ(s->rfind('a'), -1);
        EXPECT_EQ(s->substr(0).c_str(), nullptr);
        EXPECT_TRUE(*s == "");
        EXPECT_TRUE(*s == none);
    }
}

TEST(String, Constructors)
{
    EXPECT_EQ(String('x', 0).c_str(), nullptr);
    EXPECT_EQ(String('x', -2).c_str(), nullptr);
    EXPECT_STREQ(String('x', 3).c_str(), "xxx");
    EXPECT_EQ(String('x', 31).capacity(), 64u);
    String c('q');
    EXPECT_STREQ(c.c_str(), "q");
    EXPECT_EQ(c.capacity(), 32u);
    EXPECT_STREQ(String(-42).c_str(), "-42");
    EXPECT_STREQ(String(4000000000u).c_str(), "4000000000");
    EXPECT_STREQ(String(1.0f / 3.0f).c_str(), "0.333");
    EXPECT_STREQ(String(-1.0f).c_str(), "-1.000");
}

TEST(String, AssignReusesBufferAndFreesOnEmpty)
{
    String s("hello");
    const char* buffer = s.c_str();
    // The new text fits the existing capacity, so the pointer must stay the same.
    s = "world";
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_STREQ(s.c_str(), "world");
    s = s;
    EXPECT_STREQ(s.c_str(), "world");
    s = std::string(40, 'b').c_str();
    EXPECT_EQ(s.capacity(), 64u);
    // Assigning an empty text gives up the buffer, unlike constructing from "", which allocates 32
    // bytes.
    s = "";
    EXPECT_EQ(s.c_str(), nullptr);
    EXPECT_EQ(s.capacity(), 0u);
    String t("abcdef");
    // Source and destination overlap here, so the old contents must not be released or overwritten
    // before they are read.
    t = t.c_str() + 2;  // a tail of the own buffer
    EXPECT_STREQ(t.c_str(), "cdef");
}

TEST(String, AppendAndConcatenate)
{
    String s("ab");
    s += "cd";
    s += String();
    EXPECT_STREQ(s.c_str(), "abcd");
    EXPECT_EQ(s.capacity(), 32u);
    String big = s + String(std::string(40, 'z').c_str());
    // 4 + 40 characters need 45 / 32 + 1 = 2 steps of 32.
    EXPECT_EQ(big.length(), 44);
    EXPECT_EQ(big.capacity(), 64u);
    EXPECT_EQ((String() + String()).c_str(), nullptr);
    EXPECT_STREQ(("x" + String("y")).c_str(), "xy");
}

TEST(String, FindAndSubstr)
{
    struct Find
    {
        const char* text;
        const char* what;
        int start;
        int expect;
    } finds[] = {
        {"-x -map a", "-map", 0, 3}, {"-x -map a", "-map", 4, -1}, {"abcabc", "c", 3, 5},
        {"abc", "d", 0, -1},         {"abc", "a", 9, -1},
    };
    // A match is reported as an index from the beginning of the text, not from start, and a start
    // beyond the end finds nothing.
    for (const Find& f : finds)
        EXPECT_EQ(String(f.text).find(f.what, f.start), f.expect) << f.text << " / " << f.what;

    EXPECT_EQ(String("abc").find_first_of(" "), -1);
    EXPECT_EQ(String("ab cd").find_first_of(" d"), 2);
    EXPECT_EQ(String("ab cd").find_first_of(" d", 3), 4);
    EXPECT_EQ(String("a/b/c").rfind('/'), 3);
    EXPECT_EQ(String("abc").rfind('/'), -1);

    struct Sub
    {
        int pos;
        int len;
        const char* expect;
    } subs[] = {
        {2, String::npos, "cdef"}, {2, 2, "cd"}, {0, 6, "abcdef"}, {4, 10, "ef"},
        {6, String::npos, ""},     {9, 2, ""},   {-3, 2, "ab"},    {3, 0, ""},
    };
    String text("abcdef");
    // A negative position counts as 0 without shortening the length, so (-3, 2) yields "ab"; a
    // length past the end is cut. The comparison uses text() because c_str() can be null for an
    // empty string.
    for (const Sub& s : subs)
        EXPECT_STREQ(text.substr(s.pos, s.len).text(), s.expect) << s.pos << "," << s.len;
}

TEST(String, FormatHasNoLengthLimit)
{
    EXPECT_STREQ(String::format("%d-%s", 7, "x").c_str(), "7-x");
    EXPECT_EQ(String::format("%s", "").c_str(), nullptr);
    std::string longText(5000, 'k');
    String s = String::format("<%s>", longText.c_str());
    ASSERT_EQ(s.length(), 5002);
    EXPECT_EQ(s[0], '<');
    EXPECT_EQ(s[5001], '>');
    EXPECT_EQ(s.capacity(), String::CapacityFor(5002));
    String edge = String::format("%s", std::string(1055, 'e').c_str());
    EXPECT_EQ(edge.length(), 1055);
    String over = String::format("%s", std::string(1056, 'e').c_str());
    EXPECT_EQ(over.length(), 1056);
}

TEST(String, CompareTextByUnsignedBytes)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expect;
    } cases[] = {
        {"a", "b", -1},   {"b", "a", 1},      {"abc", "abc", 0}, {"ab", "abc", -1},
        {nullptr, "", 0}, {nullptr, "a", -1}, {"\xe0", "z", 1},  {"Z", "a", -1},
    };
    // Results must be exactly -1, 0 or 1, and null equals "". The byte 0xE0 is 224 and sorts after
    // "z" (122); as a signed char it would be -32 and sort before it.
    for (const Case& c : cases)
        EXPECT_EQ(CompareText(c.a, c.b), c.expect) << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
}
