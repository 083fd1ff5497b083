// The virtual file system: loose files, pack files and directory sources.
#include "vfs.h"

#include <windows.h>
#include <new>
#include <string.h>

#include "coreservices.h"
#include "logfile.h"
#include "packformat.h"
#include "vfsbuffers.h"

namespace {

// Reads exactly count bytes at offset; false on a short or failed read.
bool ReadExact(HANDLE file, uint64_t offset, void* dst, size_t count)
{
    LARGE_INTEGER at;
    at.QuadPart = (LONGLONG)offset;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
        return false;
    uint8_t* out = (uint8_t*)dst;
    // ReadFile takes a 32-bit count, so a large request goes in pieces of at most 0x40000000
    // bytes; 0xC0000000 bytes need at least three rounds. A count of zero skips the loop and
    // succeeds.
    while (count > 0) {
        DWORD want = count > 0x40000000u ? 0x40000000u : (DWORD)count;
        DWORD got = 0;
        // A successful read of zero bytes means the end of the file; without that test the loop
        // would spin forever on a file shorter than expected.
        if (!ReadFile(file, out, want, &got, nullptr) || got == 0)
            return false;
        out += got;
        count -= got;
    }
    return true;
}

// Lets the directory code read through a handle it does not own: PackFile::Open builds one on the
// stack, and closing the handle stays with PackFile. Unlike ReadExact, ReadAt makes a single read
// and reports how many bytes arrived.
class HandleReader : public PackReader
{
public:
    explicit HandleReader(HANDLE file) : m_file(file) {}
    size_t ReadAt(uint64_t offset, void* dst, size_t count) override
    {
        LARGE_INTEGER at;
        at.QuadPart = (LONGLONG)offset;
        // The file pointer is a signed 64-bit value, so an offset with its top bit set has turned
        // negative in the cast above and is refused before the seek.
        if (offset > 0x7FFFFFFFFFFFFFFFull || !SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN))
            return 0;
        DWORD got = 0;
        if (!ReadFile(m_file, dst, (DWORD)count, &got, nullptr))
            return 0;
        return got;
    }

private:
    HANDLE m_file;
};

// A buffer of size + 2 bytes, the last two zero; null when it cannot be had.
char* AllocFileBuffer(FileBufferPool& pool, uint64_t size)
{
    // The pool counts in 32 bits: the largest size accepted is 0xFFFFFFFD, which makes a request
    // of exactly 0xFFFFFFFF bytes.
    if (size + 2 > 0xFFFFFFFFull)
        return nullptr;
    char* buffer = pool.Take((unsigned)size + 2);
    if (buffer) {
        // A recycled block still holds bytes of its former use, so the zeros are written each
        // time, right behind the data and not at the end of the block's capacity.
        buffer[size] = 0;
        buffer[size + 1] = 0;
    }
    return buffer;
}

}  // namespace

// One opened pack file: its handle stays open while the pack is registered.
class PackFile
{
public:
    PackFile();
    ~PackFile() { Close(); }
    bool Open(const char* fileName);
    // The entry's bytes (+ two zeros) and its size, or null when the name is
    // not in the pack or its entry is damaged.
    char* Load(const char* name, FileBufferPool& pool, unsigned* outSize);
    void Close();
    const char* FileName() const { return m_fileName; }
    uint32_t EntryCount() const { return m_dir.count; }

private:
    char* ReadEntry(const PackEntry& entry, FileBufferPool& pool);

    char m_fileName[PACK_NAME_MAX + 1];
    HANDLE m_file;
    // Taken once in Open; ReadEntry checks an entry's range against it before reading.
    uint64_t m_fileSize;
    PackDirectory m_dir;
    PackInflater m_inflater;
    // Packed bytes of the entry being read. It grows to the largest entry met so far and is kept
    // between loads until Close.
    uint8_t* m_scratch;
    uint32_t m_scratchSize;
};

// Puts the members into the state that Close expects, because Open begins with Close even on a new
// object.
PackFile::PackFile() : m_file(INVALID_HANDLE_VALUE), m_fileSize(0), m_scratch(nullptr), m_scratchSize(0)
{
    m_fileName[0] = 0;
    m_dir.entries = nullptr;
    m_dir.count = 0;
    PackInflaterInit(&m_inflater);
}

// A failure undoes nothing here: a handle already opened stays with the object until Close, which
// the destructor runs when AddSource deletes the pack.
bool PackFile::Open(const char* fileName)
{
    Close();
    size_t length = strlen(fileName);
    if (length > PACK_NAME_MAX)
        return false;
    memcpy(m_fileName, fileName, length + 1);
    // Sharing for reading alone keeps others from writing to the pack while it is open, so the
    // size and directory read below still match the file at later loads.
    m_file =
        CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_file, &size))
        return false;
    m_fileSize = (uint64_t)size.QuadPart;
    HandleReader reader(m_file);
    if (PackReadDirectory(reader, m_fileSize, &m_dir))
        return true;
    LogLine("PackFile::Open: cannot read the entry table of pack %s", m_fileName);
    return false;
}

char* PackFile::Load(const char* name, FileBufferPool& pool, unsigned* outSize)
{
    long long index = PackFindEntry(m_dir, name);
    if (index < 0)
        return nullptr;
    const PackEntry& entry = m_dir.entries[index];
    // outSize is written only on success, so the caller's value survives a failed load.
    char* buffer = ReadEntry(entry, pool);
    if (buffer)
        *outSize = entry.unpackedSize;
    else
        LogLine("PackFile::Load: damaged entry %s in pack %s", entry.name, m_fileName);
    return buffer;
}

char* PackFile::ReadEntry(const PackEntry& entry, FileBufferPool& pool)
{
    if (!PackEntryFits(entry, m_fileSize))
        return nullptr;
    // The null test matters for an entry with a packedSize of 0 on first use: 0 > 0 is false, yet
    // there is no scratch block so far.
    if (entry.packedSize > m_scratchSize || !m_scratch) {
        uint8_t* grown = (uint8_t*)coreServices->Alloc(entry.packedSize ? entry.packedSize : 1);
        if (!grown)
            return nullptr;
        // The old block goes only after the new one is there, so a failed allocation leaves
        // scratch and size consistent. Nothing is copied, since each entry overwrites the scratch
        // from its start.
        coreServices->Free(m_scratch);
        m_scratch = grown;
        m_scratchSize = entry.packedSize;
    }
    if (!ReadExact(m_file, entry.dataOffset, m_scratch, entry.packedSize))
        return nullptr;
    char* buffer = AllocFileBuffer(pool, entry.unpackedSize);
    if (!buffer)
        return nullptr;
    if (!PackInflate(&m_inflater, m_scratch, entry.packedSize, (uint8_t*)buffer, entry.unpackedSize)) {
        pool.Give(buffer);
        return nullptr;
    }
    return buffer;
}

// Runs at the start of Open and again from the destructor, so the scratch and the handle are reset
// to keep a second call from releasing them twice.
void PackFile::Close()
{
    PackFreeDirectory(&m_dir);
    PackInflaterEnd(&m_inflater);
    coreServices->Free(m_scratch);
    m_scratch = nullptr;
    m_scratchSize = 0;
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
}

namespace {

// Node of the search list. It owns its prefix copy and its pack, and RemoveAll releases both.
struct Source
{
    char* prefix;  // never null; "" for none
    unsigned flags;
    unsigned ordinal;
    PackFile* pack;  // null for a directory source
    Source* next;
};

// Writes prefix + name into out (256 bytes); false when the result would be
// 256 characters or more.
bool JoinName(const char* prefix, const char* name, char* out)
{
    size_t a = strlen(prefix), b = strlen(name);
    if (a + b > PACK_NAME_MAX)
        return false;
    memcpy(out, prefix, a);
    // The extra byte brings the terminator of name along. No separator is put in, so the prefix
    // must end with its own: "data/" and "a.xml" give "data/a.xml".
    memcpy(out + a, name, b + 1);
    return true;
}

}  // namespace

// The process-wide file system; built on first use, destroyed at exit.
class PackFileSystem
{
public:
    static PackFileSystem& Instance();
    ~PackFileSystem() { RemoveAll(); }
    void* AddSource(const char* path, const char* prefix, unsigned flags);
    char* Load(const char* name, bool skipPlain);
    char* LoadPlainFile(const char* name);
    unsigned LastSize() const { return m_lastSize; }
    void FreeFile(void* buffer) { m_pool.Give(buffer); }
    void RemoveAll();
    bool FindPack(const char* path, unsigned* entries) const;

private:
    PackFileSystem() : m_first(nullptr), m_added(0), m_lastSize(0) {}
    char* LoadFromSource(const Source& source, const char* name);

    Source* m_first;
    unsigned m_added;
    // Size of the last successful load without the two zero bytes; a failed load leaves it as it
    // was.
    unsigned m_lastSize;
    FileBufferPool m_pool;
};

PackFileSystem& PackFileSystem::Instance()
{
    static PackFileSystem instance;
    return instance;
}

// Returns the pack's address or, for a directory source, its ordinal, which starts at 1 so that
// the first handle is not null. With VFS_DIR_FALLBACK a pack that does not open is registered as a
// directory source instead of failing.
void* PackFileSystem::AddSource(const char* path, const char* prefix, unsigned flags)
{
    if (!path)
        return nullptr;
    if (!prefix)
        prefix = "";
    PackFile* pack = nullptr;
    if (flags & VFS_PACK) {
        pack = new (std::nothrow) PackFile;
        if (!pack)
            return nullptr;
        if (!pack->Open(path)) {
            delete pack;
            pack = nullptr;
            if (!(flags & VFS_DIR_FALLBACK))
                return nullptr;
        }
    }
    size_t prefixLength = strlen(prefix);
    Source* source = new (std::nothrow) Source;
    char* prefixCopy = (char*)coreServices->Alloc((unsigned)prefixLength + 1);
    // The checks wait until both allocations were tried, so that one branch can release whichever
    // succeeded along with the pack.
    if (!source || !prefixCopy || prefixLength > PACK_NAME_MAX) {
        delete source;
        coreServices->Free(prefixCopy);
        delete pack;
        return nullptr;
    }
    memcpy(prefixCopy, prefix, prefixLength + 1);
    *source = Source{prefixCopy, flags, ++m_added, pack, nullptr};
    // Appending at the tail keeps the order of registration, which is the search order: the first
    // source that yields a name wins.
    Source** tail = &m_first;
    while (*tail)
        tail = &(*tail)->next;
    *tail = source;
    return pack ? (void*)pack : (void*)(uintptr_t)source->ordinal;
}

char* PackFileSystem::LoadFromSource(const Source& source, const char* name)
{
    char full[PACK_NAME_MAX + 1];
    bool joined = JoinName(source.prefix, name, full);
    if (source.pack) {
        unsigned size = 0;
        char* buffer = joined ? source.pack->Load(full, m_pool, &size) : nullptr;
        if (buffer)
            m_lastSize = size;
        return buffer;
    }
    // A directory source tries the prefixed name, then the bare one: with prefix "ui/" it opens
    // "ui/a.xml", then "a.xml". An empty prefix would make both tries the same, so the second is
    // skipped.
    char* buffer = joined ? LoadPlainFile(full) : nullptr;
    if (!buffer && source.prefix[0])
        buffer = LoadPlainFile(name);
    return buffer;
}

char* PackFileSystem::Load(const char* name, bool skipPlain)
{
    if (!name || strlen(name) > PACK_NAME_MAX)
        return nullptr;
    // The loose file is tried first, so a file on disk overrides an entry of the same name in a
    // pack.
    if (!skipPlain) {
        char* buffer = LoadPlainFile(name);
        if (buffer)
            return buffer;
    }
    for (Source* s = m_first; s; s = s->next) {
        char* buffer = LoadFromSource(*s, name);
        if (buffer)
            return buffer;
    }
    return nullptr;
}

char* PackFileSystem::LoadPlainFile(const char* name)
{
    HANDLE file =
        CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    LARGE_INTEGER size;
    char* buffer = nullptr;
    if (GetFileSizeEx(file, &size) && size.QuadPart >= 0)
        buffer = AllocFileBuffer(m_pool, (uint64_t)size.QuadPart);
    // An empty file passes with a count of 0 and yields a buffer that holds just the two zeros.
    if (buffer && !ReadExact(file, 0, buffer, (size_t)size.QuadPart)) {
        m_pool.Give(buffer);
        buffer = nullptr;
    }
    CloseHandle(file);
    if (buffer)
        m_lastSize = (unsigned)size.QuadPart;
    return buffer;
}

void PackFileSystem::RemoveAll()
{
    while (m_first) {
        Source* s = m_first;
        // The head moves on before the node is deleted. m_added is not reset, so ordinals go on
        // counting after the list has been emptied.
        m_first = s->next;
        coreServices->Free(s->prefix);
        delete s->pack;
        delete s;
    }
}

bool PackFileSystem::FindPack(const char* path, unsigned* entries) const
{
    for (const Source* s = m_first; s; s = s->next) {
        if (s->pack && path && PackNameEqual(s->pack->FileName(), path)) {
            if (entries)
                *entries = s->pack->EntryCount();
            return true;
        }
    }
    return false;
}

void* VfsAddSource(const char* path, const char* prefix, unsigned flags)
{
    return PackFileSystem::Instance().AddSource(path, prefix, flags);
}

char* VfsLoadFile(const char* name) { return PackFileSystem::Instance().Load(name, false); }

char* VfsLoadFromSources(const char* name) { return PackFileSystem::Instance().Load(name, true); }

unsigned VfsLastSize() { return PackFileSystem::Instance().LastSize(); }

void VfsFreeFile(void* buffer) { PackFileSystem::Instance().FreeFile(buffer); }

void VfsRemoveAllSources() { PackFileSystem::Instance().RemoveAll(); }

bool VfsFindPack(const char* path, unsigned* entries) { return PackFileSystem::Instance().FindPack(path, entries); }
