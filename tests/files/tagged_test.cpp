/*
 * Checks TaggedFile, a container of chunks with 32-bit ids, in both directions: files from its
 * writer are taken apart by hand, and files built by hand are given to its reader. The layout is a
 * 12-byte header with 8 magic bytes and the chunk count, then a 16-byte record per chunk, then the
 * chunk data. Modes 0 to 3 read and modes 4 and 5 write. Modes 0 and 2 load the file and insist on
 * usable name and version chunks, while 1 and 3 map it and do without. A written file is complete
 * only after Close, so the tests close the writer before they read.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "stringkvx.h"
#include "taggedfile.h"
#include "testfiles.h"
#include "vfs.h"

namespace {

// Nothing checks the id or the data, so tests can build files with repeated ids or chunks that are
// too short.
struct RawChunk
{
    uint32_t id;
    std::string data;
};

// Appends the lowest byte first, whatever the machine's own order: 0x0102 becomes 02 01 00 00.
void Le32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += (char)(v >> (8 * i));
}

uint32_t Le32At(const std::string& s, size_t at)
{
    uint32_t v = 0;
    // Goes from the highest byte down, shifting as it goes. The uint8_t cast keeps a char of 0x80
    // or more from being sign-extended over the bytes already read.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | (uint8_t)s[at + i];
    return v;
}

// A tagged file built independently of TaggedFile's writer.
std::string RawTagged(const std::vector<RawChunk>& chunks)
{
    // The magic is these seven characters and a zero byte, which is added separately.
    std::string out("ecbnt,t", 7);
    out += '\0';
    Le32(out, (uint32_t)chunks.size());
    // The data starts right behind the directory: with three chunks at 12 + 16 * 3 = 60. Each
    // record then moves the offset on by the size of its chunk.
    uint32_t offset = 12 + 16 * (uint32_t)chunks.size();
    for (const RawChunk& c : chunks) {
        Le32(out, c.id);
        Le32(out, (uint32_t)c.data.size());
        Le32(out, offset);
        // The checksum field. Zero is also what write mode 5 stores, and the reader accepts it.
        Le32(out, 0);
        offset += (uint32_t)c.data.size();
    }
    for (const RawChunk& c : chunks)
        out += c.data;
    return out;
}

std::string NameChunk(const char* name)
{
    std::string s(name);
    // Pads with zeros to 30 bytes, the size the writer gives its name chunk.
    s.resize(30, '\0');
    return s;
}

std::string VersionChunk(uint32_t v)
{
    std::string s;
    Le32(s, v);
    return s;
}

std::string ChunkText(TaggedFile& f, uint32_t id)
{
    const void* data = nullptr;
    unsigned size = 0;
    // Keeps a missing chunk apart from an existing one without data, which gives "".
    if (f.GetChunk(id, &data, &size) != TAGGED_OK)
        return "<none>";
    return std::string((const char*)data, size);
}

// The format name and version of an open file; the version read into a
// value unlike the one expected, so that it must be written.
void ExpectNameAndVersion(TaggedFile& f, const char* name, unsigned version)
{
    String gotName;
    unsigned gotVersion = ~version;
    EXPECT_EQ(f.GetFormatName(gotName), TAGGED_OK);
    EXPECT_EQ(gotName, name);
    EXPECT_EQ(f.GetVersion(gotVersion), TAGGED_OK);
    EXPECT_EQ(gotVersion, version);
}

class TaggedTest : public FileTest
{
};

const int readModes[] = {0, 1, 2, 3};

}  // namespace

TEST_F(TaggedTest, WrittenFilesReadBackInEveryReadMode)
{
    static const char abc[] = "abc", def[] = "def", other[] = "chunk nine";
    for (int writeMode : {4, 5}) {
        SCOPED_TRACE(writeMode);
        TaggedFile w;
        ASSERT_EQ(w.Open("model.sam", writeMode), TAGGED_OK);
        EXPECT_EQ(w.SetFormatName("SAM"), TAGGED_OK);
        EXPECT_EQ(w.SetVersion(1), TAGGED_OK);
        EXPECT_EQ(w.AddChunk(7), TAGGED_OK);
        EXPECT_EQ(w.AppendChunk(7, 3, abc), TAGGED_OK);
        EXPECT_EQ(w.AddChunk(9), TAGGED_OK);
        EXPECT_EQ(w.AppendChunk(9, 10, other), TAGGED_OK);
        // Returns to chunk 7 after chunk 9 was filled; the two pieces must still end up side by
        // side as "abcdef".
        EXPECT_EQ(w.AppendChunk(7, 3, def), TAGGED_OK);
        // Appending never creates a chunk: 8 was not added, so the call fails and the directory
        // stays at four records.
        EXPECT_EQ(w.AppendChunk(8, 3, def), TAGGED_NO_CHUNK);
        ASSERT_EQ(w.Close(), TAGGED_OK);

        std::string raw = ReadFile("model.sam");
        ASSERT_GE(raw.size(), 12u + 4 * 16);
        EXPECT_EQ(raw.substr(0, 8), std::string("ecbnt,t\0", 8));
        ASSERT_EQ(Le32At(raw, 8), 4u) << "7, 9, then the name and version chunks";
        // Data begins at 12 + 64 = 76. With sizes 6, 10 and 30 the next offsets are 82, 92 and
        // 122, so a gap or an overlap shows at once.
        uint32_t expectedOffset = 12 + 4 * 16;
        for (unsigned i = 0; i < 4; ++i) {
            size_t rec = 12 + 16 * i;
            EXPECT_EQ(Le32At(raw, rec + 8), expectedOffset) << "chunks follow the directory without gaps";
            std::string data = raw.substr(Le32At(raw, rec + 8), Le32At(raw, rec + 4));
            // Mode 4 stores zlib's CRC-32 of the chunk's data, mode 5 stores 0.
            uint32_t crc = writeMode == 4 ? (uint32_t)crc32(0, (const Bytef*)data.data(), (uInt)data.size()) : 0;
            EXPECT_EQ(Le32At(raw, rec + 12), crc);
            expectedOffset += Le32At(raw, rec + 4);
        }
        EXPECT_EQ(raw.size(), expectedOffset);

        for (int mode : readModes) {
            SCOPED_TRACE(mode);
            TaggedFile r;
            ASSERT_EQ(r.Open("model.sam", mode), TAGGED_OK);
            ExpectNameAndVersion(r, "SAM", 1);
            EXPECT_EQ(ChunkText(r, 7), "abcdef");
            EXPECT_EQ(ChunkText(r, 9), "chunk nine");
            // Fetched by its id, the name chunk comes with its zero padding, unlike the text from
            // GetFormatName.
            EXPECT_EQ(ChunkText(r, TAGGED_CHUNK_NAME), NameChunk("SAM"));
            // The result is an index into the directory: 9 was added second, hence 1. An unknown
            // id gives the chunk count, one past the last index.
            EXPECT_EQ(r.FindChunk(9), 1u);
            EXPECT_EQ(r.FindChunk(1234), r.ChunkCount());
            EXPECT_EQ(r.Close(), TAGGED_OK);
        }
    }
}

TEST_F(TaggedTest, MissingChunkGives6AndLeavesTheOutputsAlone)
{
    WriteFile("t.bin", RawTagged({{0xF001, NameChunk("X")}, {0xF002, VersionChunk(2)}}));
    TaggedFile f;
    ASSERT_EQ(f.Open("t.bin", 2), TAGGED_OK);
    // Recognisable start values, so that a write by the failed lookup would be noticed.
    const void* data = &f;
    unsigned size = 77;
    EXPECT_EQ(f.GetChunk(5, &data, &size), TAGGED_NO_CHUNK);
    EXPECT_EQ(data, (const void*)&f);
    EXPECT_EQ(size, 77u);
}

TEST_F(TaggedTest, TheFirstOfTwoChunksWithOneIdWins)
{
    WriteFile("raw.bin", RawTagged({{0xF001, NameChunk("X")}, {0xF002, VersionChunk(1)}, {7, "first"}, {7, "second"}}));
    TaggedFile raw;
    ASSERT_EQ(raw.Open("raw.bin", 0), TAGGED_OK);
    EXPECT_EQ(ChunkText(raw, 7), "first");

    static const char a[] = "one", b[] = "two";
    TaggedFile w;
    ASSERT_EQ(w.Open("written.bin", 5), TAGGED_OK);
    w.AddChunk(7);
    w.AppendChunk(7, 3, a);
    w.AddChunk(7);
    // Appending goes to the newer chunk 7 while reading finds the older one. Had "two" been joined
    // to the first chunk, the read below would give "onetwo".
    w.AppendChunk(7, 3, b);
    ASSERT_EQ(w.Close(), TAGGED_OK);
    TaggedFile r;
    ASSERT_EQ(r.Open("written.bin", 1), TAGGED_OK);
    EXPECT_EQ(ChunkText(r, 7), "one");
    // Two chunks with id 7, plus the name and version chunks, which the writer adds even though
    // neither was set.
    EXPECT_EQ(r.ChunkCount(), 4u);
}

TEST_F(TaggedTest, OpenResultCodes)
{
    std::string header12 = RawTagged({});
    std::string wrongMagic = header12;
    wrongMagic[6] = 'x';
    std::string tooManyRecords = RawTagged({{0xF001, NameChunk("X")}, {0xF002, VersionChunk(1)}});
    // The low byte of the count. Ten records need 12 + 160 = 172 bytes, but the file has only 12 +
    // 32 + 30 + 4 = 78.
    tooManyRecords[8] = 10;
    std::string wrapping = header12;
    wrapping[11] = 0x10;  // 12 + 16 * 0x10000000 wraps to 12 in 32 bits
    std::string chunkPastEnd = RawTagged({{0xF001, NameChunk("X")}, {0xF002, VersionChunk(1)}, {7, "data"}});
    // Chunk 7 still claims 4 bytes, of which 3 are left.
    chunkPastEnd.resize(chunkPastEnd.size() - 1);
    std::string hugeOffset = RawTagged({{0xF001, NameChunk("X")}, {0xF002, VersionChunk(1)}});
    // The top byte of the second record's offset, which turns 74 into 0xFF00004A. Adding the
    // chunk's 4 bytes to that does not wrap, so the end lies far outside the file.
    hugeOffset[12 + 16 + 8 + 3] = (char)0xFF;
    std::string noName = RawTagged({{0xF002, VersionChunk(1)}});
    std::string shortVersion = RawTagged({{0xF001, NameChunk("X")}, {0xF002, "ab"}});
    struct Case
    {
        const char* what;
        std::string bytes;
        int loaded;  // modes 0, 2
        int mapped;  // modes 1, 3
    };
    // Damage to the header or the directory gives the same code in all four read modes. Only
    // missing or short name and version chunks split them: loading refuses such a file, mapping
    // opens it.
    const Case cases[] = {
        {"12 bytes, no chunks", header12, TAGGED_BAD_FORMAT, TAGGED_OK},
        {"shorter than 12 bytes", header12.substr(0, 11), TAGGED_BAD_FORMAT, TAGGED_BAD_FORMAT},
        {"wrong magic", wrongMagic, TAGGED_BAD_FORMAT, TAGGED_BAD_FORMAT},
        {"directory beyond the end", tooManyRecords, TAGGED_BAD_DIRECTORY, TAGGED_BAD_DIRECTORY},
        {"directory size that wraps", wrapping, TAGGED_BAD_DIRECTORY, TAGGED_BAD_DIRECTORY},
        {"chunk beyond the end", chunkPastEnd, TAGGED_BAD_DIRECTORY, TAGGED_BAD_DIRECTORY},
        {"chunk offset far beyond the end", hugeOffset, TAGGED_BAD_DIRECTORY, TAGGED_BAD_DIRECTORY},
        {"no name chunk", noName, TAGGED_BAD_FORMAT, TAGGED_OK},
        {"version chunk under 4 bytes", shortVersion, TAGGED_BAD_FORMAT, TAGGED_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("case.bin", c.bytes);
        for (int mode : readModes) {
            SCOPED_TRACE(mode);
            TaggedFile f;
            int expected = (mode == 0 || mode == 2) ? c.loaded : c.mapped;
            EXPECT_EQ(f.Open("case.bin", mode), expected);
            if (expected != TAGGED_OK) {
                String name;
                EXPECT_EQ(f.GetFormatName(name), TAGGED_NOT_OPEN) << "a failed open leaves the object closed";
            }
        }
    }
    TaggedFile f;
    // case.bin is still there from the loop, so these two fail because of the mode number, just
    // outside 0 to 5.
    EXPECT_EQ(f.Open("case.bin", 6), TAGGED_FAILED);
    EXPECT_EQ(f.Open("case.bin", -1), TAGGED_FAILED);
    // The code tells which way of opening failed: loading and writing share one, mapping has its
    // own.
    EXPECT_EQ(f.Open("missing.bin", 0), TAGGED_CANNOT_LOAD);
    EXPECT_EQ(f.Open("missing.bin", 3), TAGGED_CANNOT_MAP);
    EXPECT_EQ(f.Open("no-folder\\out.bin", 4), TAGGED_CANNOT_LOAD);
}

TEST_F(TaggedTest, MappedFilesWithoutTheRequiredChunksUseDefaults)
{
    WriteFile("bare.bin", RawTagged({{3, "x"}}));
    TaggedFile f;
    ASSERT_EQ(f.Open("bare.bin", 3), TAGGED_OK);
    // Without the two chunks the name falls back to the file's name and the version to 0.
    ExpectNameAndVersion(f, "bare.bin", 0);
}

TEST_F(TaggedTest, FormatNameIsBoundedByThirtyBytesAndTheChunk)
{
    struct Case
    {
        std::string chunk;
        const char* name;
    };
    // The name ends at whichever comes first: the thirty-byte limit, the end of the chunk, as for
    // "AB" without a terminator, or a zero byte. The length 8 is passed so that the string keeps
    // "junk" behind the zero.
    const Case cases[] = {
        {std::string(40, 'N'), "NNNNNNNNNNNNNNNNNNNNNNNNNNNNN"},
        {"AB", "AB"},
        {"", ""},
        {std::string("SAM\0junk", 8), "SAM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("n.bin", RawTagged({{0xF001, c.chunk}, {0xF002, VersionChunk(1)}}));
        TaggedFile f;
        ASSERT_EQ(f.Open("n.bin", 0), TAGGED_OK);
        String name("junk");
        f.GetFormatName(name);
        EXPECT_EQ(std::string(name.text()), c.name);
    }
}

TEST_F(TaggedTest, WriterCutsTheNameAndAnEmptyWriterLeavesAnEmptyFile)
{
    TaggedFile w;
    ASSERT_EQ(w.Open("long.bin", 4), TAGGED_OK);
    // Of the 36 characters 29 are kept, the alphabet and "012", which leaves the last of the 30
    // bytes for the zero.
    w.SetFormatName("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    w.AddChunk(1);
    ASSERT_EQ(w.Close(), TAGGED_OK);
    TaggedFile r;
    ASSERT_EQ(r.Open("long.bin", 0), TAGGED_OK);
    String name;
    r.GetFormatName(name);
    EXPECT_EQ(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012");
    // A chunk that was added but never appended to exists with size 0.
    EXPECT_EQ(ChunkText(r, 1), "");

    TaggedFile empty;
    ASSERT_EQ(empty.Open("empty.bin", 5), TAGGED_OK);
    ASSERT_EQ(empty.Close(), TAGGED_OK);
    // Nothing was set or added, so not even the 12-byte header is written.
    EXPECT_EQ(ReadFile("empty.bin"), "");
}

TEST_F(TaggedTest, ClosedObjectsAndWrongModesGive1)
{
    TaggedFile f;
    String name;
    unsigned version;
    const void* data;
    EXPECT_EQ(f.GetFormatName(name), TAGGED_NOT_OPEN);
    EXPECT_EQ(f.GetVersion(version), TAGGED_NOT_OPEN);
    EXPECT_EQ(f.GetChunk(1, &data), TAGGED_NOT_OPEN);
    EXPECT_EQ(f.AddChunk(1), TAGGED_NOT_OPEN);
    EXPECT_EQ(f.AppendChunk(1, 1, "x"), TAGGED_NOT_OPEN);
    EXPECT_EQ(f.Close(), TAGGED_NOT_OPEN);

    ASSERT_EQ(f.Open("w.bin", 5), TAGGED_OK);
    // The same code covers a closed object and one opened for the other direction.
    EXPECT_EQ(f.GetChunk(1, &data), TAGGED_NOT_OPEN);
    EXPECT_EQ(f.GetFormatName(name), TAGGED_NOT_OPEN);
    EXPECT_EQ(f.Close(), TAGGED_OK);
    EXPECT_EQ(f.Close(), TAGGED_NOT_OPEN);

    WriteFile("r.bin", RawTagged({{0xF001, NameChunk("X")}, {0xF002, VersionChunk(1)}}));
    // The object can be used again after Close, here for reading after it was a writer.
    ASSERT_EQ(f.Open("r.bin", 1), TAGGED_OK);
    EXPECT_EQ(f.AddChunk(1), TAGGED_NOT_OPEN);
    // This chunk is in the file, so the refusal comes from the read mode and not from a missing
    // id.
    EXPECT_EQ(f.AppendChunk(TAGGED_CHUNK_NAME, 1, "x"), TAGGED_NOT_OPEN);
    EXPECT_EQ(f.SetVersion(3), TAGGED_NOT_OPEN);
}

TEST_F(TaggedTest, ModeTwoReadsAFileInsideThePack)
{
    std::string model = RawTagged({{0xF001, NameChunk("SAM")}, {0xF002, VersionChunk(1)}, {0x10, "mesh"}});
    WriteFile("models.dat", BuildPack({{"data\\models\\hero.sam", model}}));
    ASSERT_NE(VfsAddSource("models.dat", "", VFS_PACK), nullptr);
    TaggedFile f;
    // The pack holds the name as "hero.sam"; the lookup ignores case. The file is in no folder on
    // disk, so only the pack can supply it.
    ASSERT_EQ(f.Open("data\\models\\HERO.sam", 2), TAGGED_OK);
    EXPECT_EQ(ChunkText(f, 0x10), "mesh");
    EXPECT_EQ(f.Open("data\\models\\hero.sam", 3), TAGGED_CANNOT_MAP) << "mapping needs a disk file";
}
