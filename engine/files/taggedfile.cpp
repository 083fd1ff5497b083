// TaggedFile: reading loaded or mapped chunk files, and writing them.
#include "taggedfile.h"

#include <windows.h>
#include <new>
#include <string.h>
#include <zlib.h>

#include "coreservices.h"
#include "stringkvx.h"
#include "taggedformat.h"
#include "vfs.h"

// Gives access to files made of chunks, each found by its id. For reading, Open loads or maps the
// file and AdoptDirectory fills m_chunks with pointers into those bytes, which GetChunk hands out.
// For writing, AddChunk starts a chunk and AppendChunk lists pieces of data for it; the contents
// reach the disk only in Close, through WriteAll. ReleaseAll then drops everything for both
// directions, so pointers from GetChunk end with Close.
struct TaggedPiece
{
    bool owned;  // allocated by the writer, freed once written
    unsigned size;
    const void* data;
};

// Serves both directions: reading uses data, while writing uses pieces, whose sizes add up to
// size.
struct TaggedChunk
{
    uint32_t id;
    uint32_t size;
    const uint8_t* data;  // reading: inside the loaded buffer or the view
    uint32_t crc;
    TaggedPiece* pieces;  // writing
    unsigned pieceCount;
    unsigned pieceCapacity;
};

namespace {

// Grows an array of records allocated through CoreServices to hold one more.
template <typename T>
bool Reserve(T*& items, unsigned count, unsigned& capacity)
{
    if (count < capacity)
        return true;
    // Capacity runs 8, 16, 32 and so on. If doubling wraps around, grown is not above capacity and
    // the call fails; the 64-bit product keeps the byte count within what Alloc takes.
    unsigned grown = capacity ? capacity * 2 : 8;
    if (grown <= capacity || (uint64_t)grown * sizeof(T) > 0xFFFFFFFFull)
        return false;
    T* bigger = (T*)coreServices->Alloc((unsigned)(grown * sizeof(T)));
    if (!bigger)
        return false;
    if (items)
        memcpy(bigger, items, count * sizeof(T));
    coreServices->Free(items);
    // The old array is replaced only after the copy, so a failure leaves items and capacity as
    // they were. Success may move the array, and pointers to its elements are then stale.
    items = bigger;
    capacity = grown;
    return true;
}

// Cuts the text at limit characters: 300 characters with a limit of 255 give 255 and a zero. The
// caller frees the copy; null means the allocation failed.
char* CopyText(const char* text, size_t limit)
{
    size_t n = strnlen(text, limit);
    char* copy = (char*)coreServices->Alloc((unsigned)n + 1);
    if (copy) {
        memcpy(copy, text, n);
        copy[n] = 0;
    }
    return copy;
}

bool WriteAllBytes(HANDLE file, const void* data, unsigned size)
{
    DWORD written = 0;
    if (size == 0)
        return true;
    // A write that succeeds but stores fewer bytes than asked counts as a failure.
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

}  // namespace

TaggedFile::TaggedFile()
    : m_chunks(nullptr), m_chunkCount(0), m_chunkCapacity(0), m_open(false), m_mode(0), m_file(nullptr),
      m_mapping(nullptr), m_bytes(nullptr), m_formatName(nullptr), m_version(0)
{
}

TaggedFile::~TaggedFile()
{
    // A file open for writing that was never closed is still written out here, so appended data
    // must be alive at this point.
    if (m_open)
        Close();
    ReleaseAll();
}

// Modes 0 and 2 load the file into memory, 1 and 3 map it, and 4 and 5 write it. Mode 4 also
// computes chunk checksums; mode 5 leaves them 0.
int TaggedFile::Open(const char* name, int mode)
{
    if (m_open)
        Close();
    switch (mode) {
    case 0:
    case 2: return OpenLoaded(name, mode);
    case 1:
    case 3: return OpenMapped(name, mode);
    case 4:
    case 5: return OpenWrite(name, mode);
    default: return TAGGED_FAILED;
    }
}

int TaggedFile::OpenLoaded(const char* name, int mode)
{
    char* buffer = VfsLoadFile(name);
    if (!buffer)
        return TAGGED_CANNOT_LOAD;
    m_bytes = (const uint8_t*)buffer;
    // m_bytes is already set, so ReleaseAll can free the buffer if this fails. VfsLastSize goes
    // with the load just made and must be read before another one. Name and version chunks are
    // required here, unlike in OpenMapped.
    int code = AdoptDirectory(m_bytes, VfsLastSize(), true, name);
    if (code != TAGGED_OK) {
        ReleaseAll();
        return code;
    }
    m_mode = mode;
    m_open = true;
    return TAGGED_OK;
}

int TaggedFile::OpenMapped(const char* name, int mode)
{
    HANDLE file =
        CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return TAGGED_CANNOT_MAP;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return TAGGED_CANNOT_MAP;
    }
    // Also turns away an empty file, which Windows cannot map.
    if (size.QuadPart < TAGGED_HEADER_SIZE) {
        CloseHandle(file);
        return TAGGED_BAD_FORMAT;
    }
    m_mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    // The mapping keeps the file open by itself, so the file handle is not needed any longer.
    CloseHandle(file);
    if (!m_mapping)
        return TAGGED_CANNOT_MAP;
    m_mode = mode;
    m_bytes = (const uint8_t*)MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0);
    if (!m_bytes) {
        ReleaseAll();
        return TAGGED_CANNOT_LOAD;
    }
    // Name and version chunks are optional here; without them the file's own name and version 0
    // are used.
    int code = AdoptDirectory(m_bytes, (uint64_t)size.QuadPart, false, name);
    if (code != TAGGED_OK) {
        ReleaseAll();
        return code;
    }
    m_open = true;
    return TAGGED_OK;
}

int TaggedFile::OpenWrite(const char* name, int mode)
{
    // Share mode 0 keeps others from opening the file until Close. An existing file is emptied at
    // once, long before the new contents are written.
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return TAGGED_CANNOT_LOAD;
    m_file = file;
    m_mode = mode;
    m_open = true;
    return TAGGED_OK;
}

int TaggedFile::AdoptDirectory(const uint8_t* bytes, uint64_t size, bool requireNamed, const char* name)
{
    TaggedInfo info;
    int code = TaggedParse(bytes, size, requireNamed, &info);
    if (code != 0)
        return code;
    if (info.count) {
        if ((uint64_t)info.count * sizeof(TaggedChunk) > 0xFFFFFFFFull)
            return TAGGED_BAD_DIRECTORY;
        m_chunks = (TaggedChunk*)coreServices->Alloc((unsigned)(info.count * sizeof(TaggedChunk)));
        if (!m_chunks)
            return TAGGED_CANNOT_LOAD;
        m_chunkCapacity = info.count;
    }
    for (uint32_t i = 0; i < info.count; ++i) {
        TaggedRecord r = TaggedDecodeRecord(bytes, i);
        // Points into bytes without copying, so the buffer or view must outlive m_chunks.
        // TaggedParse has already checked that each chunk lies inside the file.
        m_chunks[i] = TaggedChunk{r.id, r.size, bytes + r.offset, r.crc, nullptr, 0, 0};
    }
    // Set only when every chunk is filled in, because ReleaseAll walks this many and reads their
    // piece lists.
    m_chunkCount = info.count;
    // A null name fails the open, so GetFormatName always has text to return after a successful
    // one.
    m_formatName = CopyText(info.hasName ? info.name : name, 255);
    m_version = info.hasVersion ? info.version : 0;
    return m_formatName ? TAGGED_OK : TAGGED_CANNOT_LOAD;
}

int TaggedFile::GetFormatName(String& out) const
{
    if (!IsReading())
        return TAGGED_NOT_OPEN;
    out = m_formatName;
    return TAGGED_OK;
}

int TaggedFile::GetVersion(unsigned& out) const
{
    if (!IsReading())
        return TAGGED_NOT_OPEN;
    out = m_version;
    return TAGGED_OK;
}

// Returns the first match, or m_chunkCount when there is none; callers compare with that.
unsigned TaggedFile::FindChunk(uint32_t id) const
{
    unsigned i = 0;
    while (i < m_chunkCount && m_chunks[i].id != id)
        ++i;
    return i;
}

// On failure neither data nor size is touched. Among chunks with the same id, the first is
// returned.
int TaggedFile::GetChunk(uint32_t id, const void** data, unsigned* size) const
{
    if (!IsReading())
        return TAGGED_NOT_OPEN;
    unsigned i = FindChunk(id);
    if (i == m_chunkCount)
        return TAGGED_NO_CHUNK;
    *data = m_chunks[i].data;
    if (size)
        *size = m_chunks[i].size;
    return TAGGED_OK;
}

TaggedChunk* TaggedFile::LastChunkWithId(uint32_t id)
{
    // The test comes before the decrement, so three chunks are visited as 2, 1, 0 and the unsigned
    // index stays in range.
    for (unsigned i = m_chunkCount; i-- > 0;)
        if (m_chunks[i].id == id)
            return &m_chunks[i];
    return nullptr;
}

// Adding an id that already exists starts a second chunk, and AppendChunk then fills that one,
// since it looks for the last match.
int TaggedFile::AddChunk(uint32_t id)
{
    if (!IsWriting())
        return TAGGED_NOT_OPEN;
    if (!Reserve(m_chunks, m_chunkCount, m_chunkCapacity))
        return TAGGED_FAILED;
    m_chunks[m_chunkCount++] = TaggedChunk{id, 0, nullptr, 0, nullptr, 0, 0};
    return TAGGED_OK;
}

static int AddPiece(TaggedChunk* chunk, bool owned, unsigned size, const void* data, bool withCrc)
{
    // Checked before anything changes, so a refused piece leaves the chunk's size, checksum and
    // list intact.
    if ((uint64_t)chunk->size + size > 0xFFFFFFFFull)
        return TAGGED_FAILED;
    if (!Reserve(chunk->pieces, chunk->pieceCount, chunk->pieceCapacity))
        return TAGGED_FAILED;
    chunk->pieces[chunk->pieceCount++] = TaggedPiece{owned, size, data};
    chunk->size += size;
    if (withCrc)
        chunk->crc = (uint32_t)crc32(chunk->crc, (const Bytef*)data, size);
    // The checksum continues from the previous piece, so appending "ab" and then "cd" gives the
    // same value as "abcd" in one piece. The start value is the 0 set by AddChunk.
    return TAGGED_OK;
}

int TaggedFile::AppendChunk(uint32_t id, unsigned size, const void* data)
{
    if (!IsWriting())
        return TAGGED_NOT_OPEN;
    TaggedChunk* chunk = LastChunkWithId(id);
    if (!chunk)
        return TAGGED_NO_CHUNK;
    // Only the pointer is kept. The caller must leave the data alive and unchanged until Close,
    // which writes it; the checksum is already taken here.
    return AddPiece(chunk, false, size, data, m_mode == 4);
}

int TaggedFile::SetFormatName(const char* name)
{
    if (!IsWriting())
        return TAGGED_NOT_OPEN;
    // Copied before the old name is freed, so a failure keeps the old name. Null counts as an
    // empty name.
    char* copy = CopyText(name ? name : "", TAGGED_NAME_MAX);
    if (!copy)
        return TAGGED_FAILED;
    coreServices->Free(m_formatName);
    m_formatName = copy;
    return TAGGED_OK;
}

int TaggedFile::SetVersion(unsigned version)
{
    if (!IsWriting())
        return TAGGED_NOT_OPEN;
    m_version = version;
    return TAGGED_OK;
}

// Adds chunk id with one owned piece holding a copy of size bytes.
int TaggedFile::AddOwnedChunk(uint32_t id, const void* bytes, unsigned size)
{
    // The bytes passed in are locals of AddRequiredChunks and are gone by the time pieces are
    // written, hence the copy.
    void* copy = coreServices->Alloc(size);
    if (!copy)
        return TAGGED_FAILED;
    memcpy(copy, bytes, size);
    int code = AddChunk(id);
    if (code == TAGGED_OK)
        code = AddPiece(&m_chunks[m_chunkCount - 1], true, size, copy, m_mode == 4);
    // The piece list takes over the copy only on success; until then it must be freed here.
    if (code != TAGGED_OK)
        coreServices->Free(copy);
    return code;
}

int TaggedFile::AddRequiredChunks()
{
    int code = TAGGED_OK;
    // A name chunk the caller added is kept as it is, and the name from SetFormatName is then not
    // written. The version works the same way.
    if (FindChunk(TAGGED_CHUNK_NAME) == m_chunkCount) {
        // Zero-filled, so the rest of the fixed-size field after the name is zero.
        uint8_t name[TAGGED_NAME_SIZE] = {};
        if (m_formatName)
            memcpy(name, m_formatName, strnlen(m_formatName, TAGGED_NAME_MAX));
        code = AddOwnedChunk(TAGGED_CHUNK_NAME, name, sizeof name);
    }
    if (code == TAGGED_OK && FindChunk(TAGGED_CHUNK_VERSION) == m_chunkCount) {
        uint8_t version[4];
        WriteLe32(version, m_version);
        code = AddOwnedChunk(TAGGED_CHUNK_VERSION, version, sizeof version);
    }
    return code;
}

// Header and directory in one write, then every piece in order; offsets
// are 32-bit, so a file that would exceed 4 GiB is refused.
int TaggedFile::WriteAll()
{
    // Must run first: it can add chunks, and the directory size and all offsets depend on the
    // final count.
    if (AddRequiredChunks() != TAGGED_OK)
        return TAGGED_FAILED;
    uint64_t headSize = TAGGED_HEADER_SIZE + (uint64_t)m_chunkCount * TAGGED_RECORD_SIZE;
    uint64_t total = headSize;
    for (unsigned i = 0; i < m_chunkCount; ++i)
        total += m_chunks[i].size;
    // With the total within 32 bits, neither headSize nor the running offset below can wrap.
    if (total > 0xFFFFFFFFull)
        return TAGGED_FAILED;
    uint8_t* head = (uint8_t*)coreServices->Alloc((unsigned)headSize);
    if (!head)
        return TAGGED_FAILED;
    memcpy(head, TAGGED_MAGIC, TAGGED_MAGIC_SIZE);
    head[7] = 0;
    WriteLe32(head + 8, m_chunkCount);
    // Chunks follow the directory without gaps: sizes 10 and 20 get offsets headSize and headSize
    // + 10. The piece loop below must write in this same order.
    uint32_t offset = (uint32_t)headSize;
    for (unsigned i = 0; i < m_chunkCount; ++i) {
        uint8_t* record = head + TAGGED_HEADER_SIZE + (size_t)i * TAGGED_RECORD_SIZE;
        WriteLe32(record, m_chunks[i].id);
        WriteLe32(record + 4, m_chunks[i].size);
        WriteLe32(record + 8, offset);
        WriteLe32(record + 12, m_chunks[i].crc);
        offset += m_chunks[i].size;
    }
    bool ok = WriteAllBytes((HANDLE)m_file, head, (unsigned)headSize);
    coreServices->Free(head);
    // Stops at the first failed write, leaving a partial file behind and returning TAGGED_FAILED.
    for (unsigned i = 0; ok && i < m_chunkCount; ++i)
        for (unsigned p = 0; ok && p < m_chunks[i].pieceCount; ++p)
            ok = WriteAllBytes((HANDLE)m_file, m_chunks[i].pieces[p].data, m_chunks[i].pieces[p].size);
    return ok ? TAGGED_OK : TAGGED_FAILED;
}

int TaggedFile::Close()
{
    if (!m_open)
        return TAGGED_NOT_OPEN;
    int code = TAGGED_OK;
    if (IsWriting()) {
        // With no chunk added nothing is written, not even a header, and the file stays empty.
        if (m_chunkCount > 0)
            code = WriteAll();
        if (!CloseHandle((HANDLE)m_file))
            code = TAGGED_FAILED;
        // Cleared so that ReleaseAll does not close the handle a second time.
        m_file = nullptr;
    }
    // Comes after WriteAll, which still needs the pieces, and runs whether or not writing
    // succeeded.
    ReleaseAll();
    return code;
}

// Also cleans up after a half-finished open, so it accepts any mix of fields that are set and
// unset, and leaves the object ready for another Open.
void TaggedFile::ReleaseAll()
{
    for (unsigned i = 0; i < m_chunkCount; ++i) {
        TaggedChunk& c = m_chunks[i];
        // Pieces from AppendChunk belong to the caller and are left alone; only copies made by
        // AddOwnedChunk are freed.
        for (unsigned p = 0; p < c.pieceCount; ++p)
            if (c.pieces[p].owned)
                coreServices->Free((void*)c.pieces[p].data);
        coreServices->Free(c.pieces);
    }
    coreServices->Free(m_chunks);
    m_chunks = nullptr;
    m_chunkCount = 0;
    m_chunkCapacity = 0;
    // m_mapping tells where m_bytes came from: a mapped view must be unmapped, a loaded buffer
    // goes back through VfsFreeFile.
    if (m_mapping) {
        if (m_bytes)
            UnmapViewOfFile(m_bytes);
        CloseHandle((HANDLE)m_mapping);
    } else if (m_bytes) {
        VfsFreeFile((void*)m_bytes);
    }
    m_mapping = nullptr;
    m_bytes = nullptr;
    if (m_file)
        CloseHandle((HANDLE)m_file);
    m_file = nullptr;
    coreServices->Free(m_formatName);
    m_formatName = nullptr;
    m_version = 0;
    m_open = false;
}
