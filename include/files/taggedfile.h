// The tagged chunk file: a 12-byte header, a directory of chunks addressed by
// 32-bit ids and the chunks' bytes.
//
// Format (integers little-endian 32-bit unsigned): "ecbnt,t", one 0 byte,
// the chunk count n; n directory records {id, size, offset from the start of
// the file, CRC-32 of the data or 0}; the chunk data in directory order.
// Every file carries chunk 0xF001 (30 bytes: the format name, zero-padded,
// at most 29 characters) and 0xF002 (4 bytes: the format version).
//
// Reading (modes 0..3) never copies chunk data: GetChunk points into the
// loaded buffer or the mapped view, valid until Close. Every chunk of an
// opened file lies inside the file. No checksum is verified when reading.
// Writing (modes 4, 5) collects chunks made with AddChunk and filled with
// AppendChunk, and writes the file at Close. Nothing is logged here.
// An object is used by one thread at a time.
#pragma once

#include <stdint.h>

class String;

enum
{
    TAGGED_READ = 0,       // whole file through VfsLoadFile; 0xF001 and 0xF002 required
    TAGGED_MAP = 1,        // disk file mapped read-only; 0xF001 and 0xF002 optional
    TAGGED_READ_VFS = 2,   // as 0
    TAGGED_MAP_DISK = 3,   // as 1
    TAGGED_WRITE_CRC = 4,  // write, CRC-32 per chunk
    TAGGED_WRITE = 5,      // write, CRC fields 0
};

enum
{
    TAGGED_OK = 0,
    TAGGED_NOT_OPEN = 1,       // not open, or not allowed in the current mode
    TAGGED_CANNOT_MAP = 2,     // modes 1, 3: the file cannot be opened or mapped
    TAGGED_BAD_FORMAT = 3,     // too short or wrong magic; modes 0, 2: 0xF001 or 0xF002 missing
    TAGGED_BAD_DIRECTORY = 4,  // the directory, or a chunk, lies beyond the end of the file
    TAGGED_NO_CHUNK = 6,       // no chunk with that id
    TAGGED_FAILED = 100,       // Open: unknown mode; Close: a write failed
    TAGGED_CANNOT_LOAD = 200,  // modes 0, 2: cannot load; 1, 3: cannot map the view; 4, 5: cannot create
};

enum : uint32_t
{
    TAGGED_CHUNK_NAME = 0xF001,
    TAGGED_CHUNK_VERSION = 0xF002,
};

struct TaggedChunk;

class TaggedFile
{
public:
    TaggedFile();
    ~TaggedFile();

    // Any result other than 0 leaves the object closed with nothing held.
    int Open(const char* name, int mode);
    // Modes 4, 5: adds the missing 0xF001/0xF002 chunks and writes the file
    // (100 when a write fails). 1 when not open; otherwise 0.
    int Close();

    // Modes 0..3. In modes 1, 3 a missing 0xF001 gives the file name, a
    // missing 0xF002 the version 0.
    int GetFormatName(String& out) const;
    int GetVersion(unsigned& out) const;
    // Modes 0..3: the first chunk with that id (0), or 6 with the outputs left
    // alone. size, when given, receives the chunk's size in bytes.
    int GetChunk(uint32_t id, const void** data, unsigned* size = nullptr) const;
    // The index of the first chunk with that id; the chunk count when none.
    unsigned FindChunk(uint32_t id) const;
    unsigned ChunkCount() const { return m_chunkCount; }

    // Modes 4, 5 (else 1): a new, empty chunk at the end of the directory.
    // A second chunk with an id already present is allowed (readers find the
    // first). 100 when memory runs out.
    int AddChunk(uint32_t id);
    // Modes 4, 5 (else 1): adds size bytes to the chunk with that id most
    // recently added (6 when none). The bytes are not copied: they must stay
    // valid until Close. Mode 4 folds them into the chunk's CRC-32.
    int AppendChunk(uint32_t id, unsigned size, const void* data);
    // Modes 4, 5 (else 1): the values Close writes into 0xF001 (cut to 29
    // characters) and 0xF002 when the writer did not add those chunks itself.
    int SetFormatName(const char* name);
    int SetVersion(unsigned version);

private:
    TaggedFile(const TaggedFile&) = delete;
    TaggedFile& operator=(const TaggedFile&) = delete;

    int OpenLoaded(const char* name, int mode);
    int OpenMapped(const char* name, int mode);
    int OpenWrite(const char* name, int mode);
    int AdoptDirectory(const uint8_t* bytes, uint64_t size, bool requireNamed, const char* name);
    int AddOwnedChunk(uint32_t id, const void* bytes, unsigned size);
    int AddRequiredChunks();
    int WriteAll();
    bool IsReading() const { return m_open && m_mode >= 0 && m_mode <= 3; }
    bool IsWriting() const { return m_open && (m_mode == 4 || m_mode == 5); }
    TaggedChunk* LastChunkWithId(uint32_t id);
    void ReleaseAll();

    TaggedChunk* m_chunks;
    unsigned m_chunkCount;
    unsigned m_chunkCapacity;
    bool m_open;
    int m_mode;
    void* m_file;            // Win32 HANDLE: the file being written
    void* m_mapping;         // Win32 HANDLE of the file mapping (modes 1, 3)
    const uint8_t* m_bytes;  // loaded buffer (modes 0, 2) or mapped view (1, 3)
    char* m_formatName;
    unsigned m_version;
};
