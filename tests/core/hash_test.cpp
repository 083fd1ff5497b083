/*
 * Pins down the CRC-16 that turns texts into 16-bit keys, and the HashMap that stores values under
 * those keys. The map does not compare texts, so two with the same key share one slot.
 */
#include <gtest/gtest.h>

#include "containers.h"
#include "stringkvx.h"

TEST(Crc16, CheckValueAndEmptyInput)
{
    EXPECT_EQ(Crc16(0xFFFF, "123456789", 9), 0x29B1);
    EXPECT_EQ(Crc16(0xFFFF, "", 0), 0xFFFF);
    // A length of zero returns the start value whatever the pointer holds.
    EXPECT_EQ(Crc16(0x1234, "abc", 0), 0x1234);
    EXPECT_EQ(Crc16(0x0000, "123456789", 9), 0x31C3);  // CRC-16/XMODEM
}

TEST(Crc16, TextKeys)
{
    // A default-constructed String gives key 0, but an empty text gives the start value 0xFFFF.
    EXPECT_EQ(TextKey(String()), 0);
    EXPECT_EQ(TextKey(String("")), 0xFFFF);
    EXPECT_EQ(TextKey(String("123456789")), 0x29B1);
}

// Finds a second text with the same CRC-16 as the first.
static String CollidingText(const String& text)
{
    uint16_t key = TextKey(text);
    for (unsigned i = 0;; ++i) {
        String candidate = String::format("k%u", i);
        // The text itself is excluded, because it would match trivially.
        if (TextKey(candidate) == key && candidate != text)
            return candidate;
    }
}

TEST(HashMap, LaterKeyWithSameHashOverwrites)
{
    HashMap<String> map;
    String first("caption.ok");
    String second = CollidingText(first);
    map.Set(first, String("one"));
    map.Set(second, String("two"));
    String out;
    ASSERT_TRUE(map.Get(first, out));
    EXPECT_STREQ(out.c_str(), "two");
}

TEST(HashMap, MissingKeysAndEmptyValues)
{
    HashMap<String> map;
    String out("untouched");
    EXPECT_FALSE(map.Get(0x1234, out));
    map.Set(0x1235, String("x"));
    EXPECT_FALSE(map.Get(0x1234, out));  // the page exists, the slot is unused
    EXPECT_STREQ(out.c_str(), "untouched");
    map.Set(0x1234, String());
    // A stored empty value counts as present, and a failed Get leaves out alone.
    EXPECT_TRUE(map.Get(0x1234, out));
    EXPECT_EQ(out.length(), 0);

    HashMap<void*> pointers;
    int value = 5;
    void* p = nullptr;
    EXPECT_FALSE(pointers.Get(0xFF00, p));
    pointers.Set(0xFF00, &value);
    ASSERT_TRUE(pointers.Get(0xFF00, p));
    EXPECT_EQ(p, &value);
    EXPECT_FALSE(pointers.Get(0xFF01, p));
}
