// Byte streams: the abstract Stream and its one implementation, FileStream.
//
// A FileStream opened with OPEN_WRITE writes a disk file through Win32,
// unbuffered (each Write is one WriteFile). A FileStream opened with
// OPEN_READ never reads the disk piece by piece: it asks the virtual file
// system (vfs.h) for the whole file, loose file or pack entry alike, and then
// serves every Read from memory. A stream belongs to one thread at a time.
//
// Sizes are 32-bit byte counts. The last error is a Win32 code: 0 none,
// 38 (ERROR_HANDLE_EOF) the end of the data was reached, anything else a
// failure. Using a stream that is not open, or reading a write stream (and
// the reverse), is a programming error caught by KVX_ASSERT.
#pragma once

#include <stdint.h>

class String;

enum
{
    OPEN_WRITE = 0,
    OPEN_READ = 1
};

class Stream
{
public:
    virtual ~Stream() {}
    // A new stream on the same data, with its own position (and its own copy
    // of a memory buffer); release it with delete. Null when memory runs out.
    virtual Stream* Clone() = 0;
    // Bytes read into dst, fewer than count at the end of the data.
    virtual unsigned Read(void* dst, unsigned count) = 0;
    // Like Read, but the position stays unless the read reached the end.
    virtual unsigned Peek(void* dst, unsigned count) = 0;
    // Bytes written; fewer than count means the write failed.
    virtual unsigned Write(const void* src, unsigned count) = 0;
    virtual bool IsEOF() = 0;
    virtual bool IsError() = 0;
    // True when everything written so far reached the file.
    virtual bool Flush() = 0;
};

class FileStream : public Stream
{
public:
    static constexpr unsigned ERROR_EOF = 38;

    FileStream();
    // Closes the stream when it is still open.
    ~FileStream() override;

    // OPEN_WRITE creates or truncates name; OPEN_READ loads the whole file
    // through VfsLoadFile. False with the Win32 error kept (LastError) when
    // the file cannot be created or found; nothing is logged. Any other mode
    // asserts.
    bool Open(const char* name, int mode);
    // Releases the memory buffer or closes the handle. False only when
    // CloseHandle failed (the stream is closed all the same).
    bool Close();
    bool IsOpen() const;

    Stream* Clone() override;
    unsigned Read(void* dst, unsigned count) override;
    unsigned Peek(void* dst, unsigned count) override;
    unsigned Write(const void* src, unsigned count) override;
    bool IsEOF() override;
    bool IsError() override;
    // FlushFileBuffers for a write stream; a memory stream has nothing to
    // flush and gives true.
    bool Flush() override;

    // Skips separator bytes (signed value <= 32: blanks, control bytes and
    // every byte of 128 and above), then collects up to 255 other bytes into
    // out ("" when the data ends first). A longer word comes in pieces.
    FileStream& ReadToken(String& out);

    unsigned LastError() const { return m_lastError; }
    // Memory mode: the size of the loaded file and the read position.
    unsigned MemorySize() const { return m_memSize; }
    unsigned MemoryPosition() const { return m_memPos; }

protected:
    unsigned ReadBytes(void* dst, unsigned count);

    void* m_handle;   // Win32 HANDLE; INVALID_HANDLE_VALUE when closed
    int m_openFlags;  // OPEN_WRITE or OPEN_READ
    unsigned m_lastError;
    bool m_memoryMode;
    unsigned m_memSize;
    char* m_memBuffer;  // from VfsLoadFile, owned; freed by Close
    unsigned m_memPos;

private:
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
};

// printf into the stream with one Write. Texts up to 4095 bytes are formatted
// in a 4096-byte buffer on the stack, longer ones in a heap buffer of their
// exact size (never truncated). True when the whole text was written; false
// on a format error, a failed allocation or a short write.
bool StreamPrintf(Stream& stream, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
