/*
 * Keeps zero-terminated text in a heap buffer owned by one String, where a null pointer also
 * stands for empty text. The length is not stored but measured on each request, so text ends at
 * its first zero byte. Operations that need a new buffer fill it first and then pass it to Adopt,
 * which frees the old one; the source may therefore lie inside the string being changed. Only
 * assign and reserve can reuse a buffer that is already large enough.
 */
#include "stringkvx.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "coreservices.h"
#include "formatbuffer.h"
#include "kvxassert.h"

static unsigned TextLength(const char* text) { return text ? (unsigned)strlen(text) : 0; }

// Takes ownership of buffer, which must come from the service table because it is freed there.
void String::Adopt(char* buffer, unsigned capacity)
{
    if (m_charPtr)
        coreServices->Free(m_charPtr);
    m_charPtr = buffer;
    m_capacity = buffer ? capacity : 0;
}

// A fresh buffer by the capacity rule holding the first n bytes of text.
void String::CopyFrom(const char* text, unsigned n)
{
    unsigned capacity = CapacityFor(n);
    char* buffer = (char*)coreServices->Alloc(capacity);
    KVX_ASSERT(buffer);
    if (n)
        memcpy(buffer, text, n);
    buffer[n] = 0;
    Adopt(buffer, capacity);
}

// Null or empty text still gets a buffer holding just the zero, whereas copying an empty String
// allocates nothing.
String::String(const char* text) : m_charPtr(nullptr), m_capacity(0) { CopyFrom(text, TextLength(text)); }

String::String(const String& other) : m_charPtr(nullptr), m_capacity(0)
{
    if (!other.empty())
        CopyFrom(other.m_charPtr, other.length());
}

String::String(String&& other) noexcept : m_charPtr(other.m_charPtr), m_capacity(other.m_capacity)
{
    other.m_charPtr = nullptr;
    other.m_capacity = 0;
}

String::String(char fill, int count) : m_charPtr(nullptr), m_capacity(0)
{
    if (count <= 0)
        return;
    unsigned capacity = CapacityFor((unsigned)count);
    char* buffer = (char*)coreServices->Alloc(capacity);
    KVX_ASSERT(buffer);
    memset(buffer, fill, (size_t)count);
    buffer[count] = 0;
    Adopt(buffer, capacity);
}

String::String(char c) : m_charPtr(nullptr), m_capacity(0)
{
    char text[2] = {c, 0};
    CopyFrom(text, 1);
}

String::String(int value) : m_charPtr(nullptr), m_capacity(0)
{
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    CopyFrom(text, TextLength(text));
}

String::String(unsigned value) : m_charPtr(nullptr), m_capacity(0)
{
    char text[16];
    snprintf(text, sizeof(text), "%u", value);
    CopyFrom(text, TextLength(text));
}

// Three decimals are fixed, so 1.5 becomes "1.500".
String::String(float value) : m_charPtr(nullptr), m_capacity(0) { *this = format("%.3f", value); }

String::~String() { clear(); }

void String::clear() { Adopt(nullptr, 0); }

String& String::assign(const String& other)
{
    if (&other == this)
        return *this;
    return assign(other.m_charPtr);
}

String& String::assign(const char* text)
{
    if (!text || !text[0]) {
        clear();
        return *this;
    }
    if (text == m_charPtr)
        return *this;
    unsigned n = TextLength(text);
    if (m_charPtr && m_capacity >= CapacityFor(n)) {
        // The text may be a tail of this same buffer, hence memmove; the extra byte carries the
        // zero along.
        memmove(m_charPtr, text, n + 1);
        return *this;
    }
    CopyFrom(text, n);
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    // Without this test a self-move would free the buffer and then lose the pointer to it.
    if (&other != this) {
        Adopt(other.m_charPtr, other.m_capacity);
        other.m_charPtr = nullptr;
        other.m_capacity = 0;
    }
    return *this;
}

// Makes room for m characters and the zero in steps of 32: 31 gives 32 bytes, 32 gives 64. The
// present text is discarded, even when the buffer is large enough.
void String::reserve(int m)
{
    unsigned capacity = ((unsigned)(m < 0 ? 0 : m) / 32 + 1) * 32;
    if (!m_charPtr || m_capacity < capacity) {
        char* buffer = (char*)coreServices->Alloc(capacity);
        KVX_ASSERT(buffer);
        Adopt(buffer, capacity);
    }
    m_charPtr[0] = 0;
}

// Builds the joined text in a new buffer each time, so a string can be appended to itself. Null
// adds nothing.
String& String::append(const char* text)
{
    unsigned a = length();
    unsigned b = TextLength(text);
    unsigned capacity = CapacityFor(a + b);
    char* buffer = (char*)coreServices->Alloc(capacity);
    KVX_ASSERT(buffer);
    if (a)
        memcpy(buffer, m_charPtr, a);
    if (b)
        memcpy(buffer + a, text, b);
    buffer[a + b] = 0;
    Adopt(buffer, capacity);
    return *this;
}

String operator+(const String& a, const String& b) { return a + b.c_str(); }

String operator+(const String& a, const char* b)
{
    if (a.empty() && (!b || !b[0]))
        return String();
    String result(a);
    result.append(b);
    return result;
}

String operator+(const char* a, const String& b)
{
    if ((!a || !a[0]) && b.empty())
        return String();
    String result(a);
    result.append(b);
    return result;
}

int String::length() const { return (int)TextLength(m_charPtr); }

char& String::operator[](int i)
{
    KVX_ASSERT(i >= 0 && i < length());
    return m_charPtr[i];
}

const char& String::operator[](int i) const
{
    KVX_ASSERT(i >= 0 && i < length());
    return m_charPtr[i];
}

// A start equal to the length is accepted here, but only empty text can match there. An empty
// string gives -1 whatever is sought.
int String::find(const char* text, int start) const
{
    int n = length();
    if (n == 0 || !text || start < 0 || start > n)
        return -1;
    const char* hit = strstr(m_charPtr + start, text);
    return hit ? (int)(hit - m_charPtr) : -1;
}

int String::find_first_of(const char* set, int start) const
{
    int n = length();
    if (n == 0 || !set || start < 0 || start >= n)
        return -1;
    // strcspn stops at the end of the text when nothing matches, which the comparison with n turns
    // into -1.
    size_t offset = strcspn(m_charPtr + start, set);
    return start + (int)offset < n ? start + (int)offset : -1;
}

int String::rfind(char c) const
{
    if (empty())
        return -1;
    const char* hit = strrchr(m_charPtr, c);
    // strrchr finds the terminator when asked for a zero byte, so c is tested to report -1
    // instead.
    return hit && c ? (int)(hit - m_charPtr) : -1;
}

// Clamps the range to the text: on "abcde", position 3 with length 10 gives "de". A negative
// position counts as 0 without shortening len, and a negative length other than npos gives an
// empty string.
String String::substr(int pos, int len) const
{
    int n = length();
    if (pos < 0)
        pos = 0;
    if (pos >= n)
        return String();
    int rest = n - pos;
    if (len == npos || len > rest)
        len = rest;
    if (len <= 0)
        return String();
    String result;
    result.CopyFrom(m_charPtr + pos, (unsigned)len);
    return result;
}

String String::format(const char* fmt, ...)
{
    FormatBuffer text;
    va_list args;
    va_start(args, fmt);
    bool formatted = text.Format(fmt, args);
    va_end(args);
    String result;
    // A failed format and an empty result both return an empty String without a buffer.
    if (formatted && text.Length() > 0)
        result.CopyFrom(text.Text(), text.Length());
    return result;
}

// Compares bytes as unsigned, so those from 0x80 up sort after ASCII. Null equals empty text, and
// a prefix sorts before the longer text.
int CompareText(const char* a, const char* b)
{
    const unsigned char* p = (const unsigned char*)(a ? a : "");
    const unsigned char* q = (const unsigned char*)(b ? b : "");
    while (*p && *p == *q) {
        ++p;
        ++q;
    }
    if (*p == *q)
        return 0;
    return *p < *q ? -1 : 1;
}

// A null text gives 0, while a buffer with empty text gives the start value 0xFFFF.
uint16_t TextKey(const String& text)
{
    if (!text.c_str())
        return 0;
    return Crc16(0xFFFF, text.c_str(), (unsigned)text.length());
}
