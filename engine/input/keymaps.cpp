// The US-layout scan-code tables and the special-key names.
//
// Table entries: 0 no character, 1..32 a special-key id (its KeyNames text),
// 33..126 the ASCII character. Rows are 16 scan codes each; unlisted keys
// (70, 84-86, 89-156 with the keypad Enter at 156, 212-255, ...) are 0.
// Caps Lock does not change the mapping.
#include "inputmodule.h"

const char* const KeyNames[33] = {
    "",    "esc",  "bkspace", "tab",  "enter", "ctrl", "alt",  "shift", "caps", "f1",  "f2",
    "f3",  "f4",   "f5",      "f6",   "f7",    "f8",   "f9",   "f10",   "f11",  "f12", "num",
    "ins", "home", "end",     "left", "right", "up",   "down", "pgup",  "pgdn", "del", "space",
};

// Scan codes 64-255 map the same with or without Shift (the function keys,
// the keypad and the extended keys).
// clang-format off
#define KEYMAP_ROWS_64_TO_255 \
    14,  15,  16,  17,  18,  21,  0,   55,  56,  57,  45, 52, 53,  54,  43, 49,     /* 64-79 */ \
    50,  51,  48,  46,  0,   0,   0,   19,  20,  0,   0,  0,  0,   0,   0,  0,      /* 80-95 */ \
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  0,  0,   0,   0,  0,      /* 96-111 */ \
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  0,  0,   0,   0,  0,      /* 112-127 */ \
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  0,  0,   0,   0,  0,      /* 128-143 */ \
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  0,  0,   5,   0,  0,      /* 144-159 */ \
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  0,  0,   0,   0,  0,      /* 160-175 */ \
    0,   0,   0,   44,  0,   47,  0,   0,   6,   0,   0,  0,  0,   0,   0,  0,      /* 176-191 */ \
    0,   0,   0,   0,   0,   0,   0,   23,  27,  29,  0,  25, 0,   26,  0,  24,     /* 192-207 */ \
    28,  30,  22,  31,  0,   0,   0,   0,   0,   0,   0,  0,  0,   0,   0,  0,      /* 208-223 */ \
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  0,  0,   0,   0,  0,      /* 224-239 */ \
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  0,  0,   0,   0,  0,      /* 240-255 */

const uint8_t KeyMap[256] = {
    0,   1,   49,  50,  51,  52,  53,  54,  55,  56,  57, 48, 45,  61,  2,  3,    // 0-15
    113, 119, 101, 114, 116, 121, 117, 105, 111, 112, 91, 93, 4,   5,   97, 115,  // 16-31
    100, 102, 103, 104, 106, 107, 108, 59,  39,  96,  7,  92, 122, 120, 99, 118,  // 32-47
    98,  110, 109, 44,  46,  47,  7,   42,  6,   32,  8,  9,  10,  11,  12, 13,   // 48-63
    KEYMAP_ROWS_64_TO_255
};

const uint8_t ShiftKeyMap[256] = {
    0,  1,  33, 64, 35, 36, 37, 94, 38, 42,  40,  41,  95, 43, 2,  3,   // 0-15
    81, 87, 69, 82, 84, 89, 85, 73, 79, 80,  123, 125, 4,  5,  65, 83,  // 16-31
    68, 70, 71, 72, 74, 75, 76, 58, 34, 126, 7,   124, 90, 88, 67, 86,  // 32-47
    66, 78, 77, 60, 62, 63, 7,  42, 6,  32,  8,   9,   10, 11, 12, 13,  // 48-63
    KEYMAP_ROWS_64_TO_255
};

#undef KEYMAP_ROWS_64_TO_255
// clang-format on

KeyChar KeyCharOf(KeyCode code)
{
    const uint8_t* table = (code & (KEYMOD_LSHIFT | KEYMOD_RSHIFT)) ? ShiftKeyMap : KeyMap;
    return (KeyChar)((code & 0xFF00) | table[code & 0xFF]);
}
