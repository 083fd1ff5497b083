// The engine's character string, text comparison and CRC-16.
//
// A String holds a zero-terminated single-byte text or no buffer at all;
// both a null buffer and a buffer whose first byte is 0 are the empty text,
// and every operation treats them alike (c_str() may return null). Buffers
// come from CoreServices::Alloc in steps of 32 bytes: a text of n characters
// gets ((n + 1) / 32 + 1) * 32 bytes. Comparison is by unsigned byte value.
// No operation converts characters; the text is in the game's code page.
#pragma once

#include <stdint.h>

class String
{
public:
    static const int npos = -1;

    String() : m_charPtr(nullptr), m_capacity(0) {}
    // A null or empty text gives a 32-byte buffer holding the empty text.
    String(const char* text);
    // The copy of an empty String has no buffer.
    String(const String& other);
    String(String&& other) noexcept;
    // count copies of fill; a count of 0 or less gives no buffer.
    String(char fill, int count);
    explicit String(char c);
    explicit String(int value);       // "%d"
    explicit String(unsigned value);  // "%u"
    explicit String(float value);     // "%.3f"
    ~String();

    // Frees the buffer: afterwards c_str() is null and capacity() 0.
    void clear();
    // Self-assignment changes nothing; an empty source frees the buffer; the
    // buffer is reused when it is at least the size the new text needs.
    String& assign(const String& other);
    String& assign(const char* text);
    String& operator=(const String& other) { return assign(other); }
    String& operator=(String&& other) noexcept;
    String& operator=(const char* text) { return assign(text); }
    // Makes the buffer at least (m / 32 + 1) * 32 bytes and the text empty.
    void reserve(int m);
    // Appends into a new buffer sized by the capacity rule.
    String& append(const String& other) { return append(other.c_str()); }
    String& append(const char* text);
    String& operator+=(const String& other) { return append(other); }
    String& operator+=(const char* text) { return append(text); }

    int length() const;
    bool empty() const { return !m_charPtr || !m_charPtr[0]; }
    // The buffer, which may be null for the empty text.
    const char* c_str() const { return m_charPtr; }
    // Never null: "" for the empty text.
    const char* text() const { return m_charPtr ? m_charPtr : ""; }
    unsigned capacity() const { return m_capacity; }

    // Character i; asserts "i >= 0 && i < length()".
    char& operator[](int i);
    const char& operator[](int i) const;

    // First index at or after start where text occurs; -1 when none or empty.
    int find(const char* text, int start = 0) const;
    // First index at or after start holding a character of set; -1 when none
    // (also for the empty text).
    int find_first_of(const char* set, int start = 0) const;
    // Last index of c; -1 when none (also for the empty text).
    int rfind(char c) const;
    // len characters from pos (npos: the rest). pos and len are clamped to
    // the text; a zero byte inside the range ends the copy.
    String substr(int pos, int len = npos) const;

    // printf-style formatting (FormatBuffer); the text may be of any length.
    // An empty result, or a format error, gives the empty String (no buffer).
    static String format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

    // Buffer size that holds a text of n characters.
    static unsigned CapacityFor(unsigned n) { return ((n + 1) / 32 + 1) * 32; }

private:
    void Adopt(char* buffer, unsigned capacity);
    void CopyFrom(const char* text, unsigned n);

    char* m_charPtr;
    unsigned m_capacity;
};

String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
String operator+(const char* a, const String& b);

// Byte-wise comparison of two texts as unsigned values: -1, 0 or 1. A null
// text equals the empty text.
int CompareText(const char* a, const char* b);

inline bool operator==(const String& a, const String& b) { return CompareText(a.c_str(), b.c_str()) == 0; }
inline bool operator!=(const String& a, const String& b) { return CompareText(a.c_str(), b.c_str()) != 0; }
inline bool operator<(const String& a, const String& b) { return CompareText(a.c_str(), b.c_str()) < 0; }
inline bool operator==(const String& a, const char* b) { return CompareText(a.c_str(), b) == 0; }
inline bool operator!=(const String& a, const char* b) { return CompareText(a.c_str(), b) != 0; }

// CRC-16 with the polynomial 0x1021, most significant bit first, no final
// XOR. With initial 0xFFFF this is CRC-16/CCITT-FALSE; length 0 returns
// initial.
uint16_t Crc16(uint16_t initial, const void* bytes, unsigned length);

// The hash-map key of a text: Crc16 from 0xFFFF over its bytes; a String
// without a buffer gives 0, an empty text with a buffer 0xFFFF.
uint16_t TextKey(const String& text);
