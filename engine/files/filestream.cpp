// FileStream: disk writes through Win32, reads from a whole-file buffer.
#include "filestreamQMK.h"

#include <windows.h>
#include <new>
#include <string.h>

#include "coreservices.h"
#include "kvxassert.h"
#include "stringkvx.h"
#include "vfs.h"

// Writes go straight to a Win32 handle, while reads are served from a buffer that Open fills with
// the whole file. m_memoryMode tells which of the two is live, and IsOpen, Close and ReadBytes
// branch on it. Read and Peek share ReadBytes, and ReadToken is built on both. m_lastError carries
// the outcome between calls: ERROR_EOF means the end was reached, another nonzero value means
// failure, and a successful read leaves it as it was. Open must succeed before the other
// operations, which assert IsOpen.
FileStream::FileStream()
    : m_handle(INVALID_HANDLE_VALUE), m_openFlags(OPEN_WRITE), m_lastError(0), m_memoryMode(false), m_memSize(0),
      m_memBuffer(nullptr), m_memPos(0)
{
}

FileStream::~FileStream()
{
    // Close asserts that the stream is open, so it must not be called on one that never opened or
    // is already closed.
    if (IsOpen())
        Close();
}

bool FileStream::IsOpen() const { return m_memoryMode ? m_memBuffer != nullptr : m_handle != INVALID_HANDLE_VALUE; }

bool FileStream::Open(const char* name, int mode)
{
    if (mode != OPEN_WRITE && mode != OPEN_READ)
        KVX_ASSERT(0);  // a programming error: no other mode exists
    // Closing first also resets m_memoryMode; otherwise IsOpen would go on testing the old buffer
    // after a switch to writing.
    if (IsOpen())
        Close();
    m_openFlags = mode;
    m_lastError = 0;
    if (mode == OPEN_WRITE) {
        m_handle =
            CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_handle == INVALID_HANDLE_VALUE) {
            m_lastError = GetLastError();
            return false;
        }
        return true;
    }
    m_memBuffer = VfsLoadFile(name);
    if (!m_memBuffer) {
        m_lastError = GetLastError();
        // A failed load may leave no error code, or the end-of-file code, which IsEOF would take
        // for a normal end. Both become ERROR_FILE_NOT_FOUND.
        if (m_lastError == 0 || m_lastError == ERROR_EOF)
            m_lastError = ERROR_FILE_NOT_FOUND;
        return false;
    }
    m_memoryMode = true;
    m_memSize = VfsLastSize();
    m_memPos = 0;
    return true;
}

bool FileStream::Close()
{
    KVX_ASSERT(IsOpen());
    if (m_memoryMode) {
        VfsFreeFile(m_memBuffer);
        m_memBuffer = nullptr;
        m_memoryMode = false;
        m_memSize = 0;
        m_memPos = 0;
        return true;
    }
    bool closed = CloseHandle(m_handle) != 0;
    m_lastError = closed ? 0 : GetLastError();
    // The handle is forgotten even when CloseHandle fails, so the stream counts as closed and the
    // destructor does not try again.
    m_handle = INVALID_HANDLE_VALUE;
    return closed;
}

unsigned FileStream::ReadBytes(void* dst, unsigned count)
{
    if (m_memoryMode) {
        unsigned left = m_memSize - m_memPos;
        // With 10 bytes loaded and the position at 8, a request for 4 copies 2, sets ERROR_EOF and
        // returns 2. A request for exactly 2 does not set it; the next read does.
        unsigned n = count < left ? count : left;
        if (n < count)
            m_lastError = ERROR_EOF;
        memcpy(dst, m_memBuffer + m_memPos, n);
        m_memPos += n;
        return n;
    }
    DWORD got = 0;
    if (!ReadFile(m_handle, dst, count, &got, nullptr)) {
        m_lastError = GetLastError();
        return 0;
    }
    // ReadFile reports the end of a file as success with 0 bytes, so a request for 0 bytes must
    // not be mistaken for it.
    if (got == 0 && count > 0)
        m_lastError = ERROR_EOF;
    return got;
}

unsigned FileStream::Read(void* dst, unsigned count)
{
    KVX_ASSERT(IsOpen());
    KVX_ASSERT(NULL != dst);
    KVX_ASSERT(OPEN_READ == m_openFlags);
    return ReadBytes(dst, count);
}

unsigned FileStream::Peek(void* dst, unsigned count)
{
    KVX_ASSERT(IsOpen());
    KVX_ASSERT(NULL != dst);
    KVX_ASSERT(OPEN_READ == m_openFlags);
    if (m_memoryMode) {
        unsigned start = m_memPos;
        unsigned n = ReadBytes(dst, count);
        if (!IsEOF())
            m_memPos = start;
        return n;
    }
    // Moving by zero from the current position changes nothing but returns that position in start,
    // to go back to after the read.
    LARGE_INTEGER zero, start;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(m_handle, zero, &start, FILE_CURRENT)) {
        m_lastError = GetLastError();
        return 0;
    }
    unsigned n = ReadBytes(dst, count);
    if (!IsEOF())
        SetFilePointerEx(m_handle, start, nullptr, FILE_BEGIN);
    return n;
}

unsigned FileStream::Write(const void* src, unsigned count)
{
    KVX_ASSERT(IsOpen());
    KVX_ASSERT(NULL != src);
    KVX_ASSERT(OPEN_WRITE == m_openFlags);
    DWORD written = 0;
    if (!WriteFile(m_handle, src, count, &written, nullptr)) {
        m_lastError = GetLastError();
        return 0;
    }
    return written;
}

bool FileStream::IsEOF()
{
    KVX_ASSERT(IsOpen());
    return m_lastError == ERROR_EOF;
}

bool FileStream::IsError()
{
    KVX_ASSERT(IsOpen());
    return m_lastError != 0 && m_lastError != ERROR_EOF;
}

bool FileStream::Flush()
{
    KVX_ASSERT(IsOpen());
    if (m_memoryMode)
        return true;
    if (!FlushFileBuffers(m_handle)) {
        m_lastError = GetLastError();
        return false;
    }
    return true;
}

// Returns an independent heap object that the caller owns, or null on failure. A closed stream
// gives a closed copy.
Stream* FileStream::Clone()
{
    FileStream* copy = new (std::nothrow) FileStream;
    if (!copy)
        return nullptr;
    copy->m_openFlags = m_openFlags;
    copy->m_lastError = m_lastError;
    copy->m_memoryMode = m_memoryMode;
    if (m_memoryMode && m_memBuffer) {
        // The two extra bytes past m_memSize are copied along with the data, so the source buffer
        // must have them too.
        copy->m_memBuffer = (char*)coreServices->Alloc(m_memSize + 2);
        if (!copy->m_memBuffer) {
            // m_memBuffer is null here, so IsOpen is false and the destructor skips Close.
            delete copy;
            return nullptr;
        }
        memcpy(copy->m_memBuffer, m_memBuffer, (size_t)m_memSize + 2);
        copy->m_memSize = m_memSize;
        copy->m_memPos = m_memPos;
    } else if (!m_memoryMode && m_handle != INVALID_HANDLE_VALUE) {
        HANDLE process = GetCurrentProcess();
        // A duplicated handle refers to the same open file, so original and copy share one file
        // position, yet each must be closed.
        if (!DuplicateHandle(process, m_handle, process, &copy->m_handle, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            copy->m_handle = INVALID_HANDLE_VALUE;
            delete copy;
            return nullptr;
        }
    }
    return copy;
}

FileStream& FileStream::ReadToken(String& out)
{
    KVX_ASSERT(IsOpen());
    KVX_ASSERT(OPEN_READ == m_openFlags);
    char word[256];
    unsigned n = 0;
    char c;
    // Peek looks at a byte without taking it, so the first byte of the word stays for the second
    // loop. The signed cast makes bytes 128 to 255 negative, so they separate words just as blanks
    // do.
    while (!IsEOF() && !IsError() && Peek(&c, 1) == 1 && (signed char)c <= 32)
        Read(&c, 1);
    // One place in word is kept for the zero. A run of 300 characters gives 255 here and the other
    // 45 on the next call. At the end of the data the result may be an empty string.
    while (n < 255 && !IsEOF() && !IsError() && Peek(&c, 1) == 1 && (signed char)c > 32) {
        Read(&c, 1);
        word[n++] = c;
    }
    word[n] = 0;
    out = word;
    return *this;
}
