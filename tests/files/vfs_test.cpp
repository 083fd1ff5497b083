/*
 * Tests the virtual file system on files written to a temporary folder: loose files, packs and
 * directory sources. A typical test writes its files, registers a source, then loads names and
 * compares the bytes with what went in. Registered sources are shared state that outlives a single
 * load, so the teardown of the fixture clears them, and the tests that loop over pack variants
 * also clear them after each round. The size of a load is kept apart from its buffer and has to be
 * read before the next load. Later tests damage pack images, hold several buffers at once and
 * compare the log text.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "coreservices.h"
#include "filestreamQMK.h"
#include "logfile.h"
#include "testfiles.h"
#include "vfs.h"
#include "vfssources.h"

namespace {

class VfsTest : public FileTest
{
protected:
    // The loaded bytes, or "<null>"; checks the two trailing zeros and the
    // last size on success.
    std::string Load(const char* name) { return Take(VfsLoadFile(name)); }
    std::string LoadFromSources(const char* name) { return Take(VfsLoadFromSources(name)); }
    // Takes ownership of the buffer and frees it after copying. The copy uses the reported size,
    // not the terminator, so contents with zero bytes inside survive. A file that really held the
    // text "<null>" could not be told from a failed load.
    std::string Take(char* buffer)
    {
        if (!buffer)
            return "<null>";
        unsigned size = VfsLastSize();
        EXPECT_EQ(buffer[size], 0);
        EXPECT_EQ(buffer[size + 1], 0);
        std::string bytes(buffer, size);
        VfsFreeFile(buffer);
        return bytes;
    }

    // The file name is fixed, so a test that needs two packs at once writes and registers its own
    // files instead of calling this twice.
    void* AddPack(const std::vector<NamedBytes>& entries, const char* prefix = "", unsigned flags = VFS_PACK)
    {
        WriteFile("test.dat", BuildPack(entries));
        return VfsAddSource("test.dat", prefix, flags);
    }
};

// Repeatable pseudo-random bytes: the same size and seed give the same string, so a test can
// rebuild the expected contents instead of keeping them. Unsigned arithmetic wraps by definition,
// and each byte comes from bits 16 to 23 of the state. With seed 7 the first state is 7 * 214013 +
// 2531011 = 4029102, which gives byte 61.
std::string Binary(size_t size, unsigned seed)
{
    std::string s(size, 0);
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 214013u + 2531011u;
        s[i] = (char)(seed >> 16);
    }
    return s;
}

}  // namespace

TEST_F(VfsTest, PackEntriesRoundTripByteForByte)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "<cell x=\"" + std::to_string(i) + "\" />\n";
    // The entries cover repetitive text, noise that hardly compresses, no bytes at all, and a
    // single zero byte, which only the reported size tells apart from the empty file.
    const std::vector<NamedBytes> entries = {
        {"data\\levels\\level0.xml", text},
        {"data\\models\\hero.sam", Binary(100000, 7)},
        {"data\\empty.txt", ""},
        {"data\\one.bin", std::string(1, '\0')},
    };
    ASSERT_NE(AddPack(entries), nullptr);
    for (const NamedBytes& e : entries) {
        SCOPED_TRACE(e.name);
        std::string got = Load(e.name.c_str());
        EXPECT_EQ(got.size(), e.bytes.size());
        // Compared as a bool so that a mismatch does not print 100000 bytes of binary data.
        EXPECT_TRUE(got == e.bytes);
    }
    EXPECT_EQ(Load("data\\missing.xml"), "<null>");
}

TEST_F(VfsTest, ZeroByteFilesLoadAsTwoZeroBytes)
{
    WriteFile("loose-empty.txt", "");
    ASSERT_NE(AddPack({{"packed-empty.txt", ""}}), nullptr);
    for (const char* name : {"loose-empty.txt", "packed-empty.txt"}) {
        SCOPED_TRACE(name);
        // Calls the loader directly, because the point is the pointer itself: an empty file gives
        // a real buffer that must be freed, while a missing one gives null.
        char* buffer = VfsLoadFile(name);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(VfsLastSize(), 0u);
        EXPECT_EQ(buffer[0], 0);
        EXPECT_EQ(buffer[1], 0);
        VfsFreeFile(buffer);
    }
}

TEST_F(VfsTest, LooseFileBeatsThePack)
{
    WriteFile("data\\rules.xml", "loose");
    ASSERT_NE(AddPack({{"data\\rules.xml", "packed"}, {"data\\only.xml", "only packed"}}), nullptr);
    EXPECT_EQ(Load("data\\rules.xml"), "loose");
    EXPECT_EQ(Load("data\\only.xml"), "only packed");
}

TEST_F(VfsTest, PackNamesCompareWithoutCase)
{
    // The two names differ only in case, so they compete for the same lookup and the order in the
    // pack decides.
    ASSERT_NE(AddPack({{"Data\\Settings.XML", "s"}, {"data\\settings.xml", "second"}}), nullptr);
    EXPECT_EQ(Load("data\\settings.xml"), "s") << "the first entry in file order wins";
    EXPECT_EQ(Load("DATA\\SETTINGS.xml"), "s");
}

TEST_F(VfsTest, EmptyPackOpensAndServesNothing)
{
    EXPECT_NE(AddPack({}), nullptr);
    EXPECT_EQ(Load("anything"), "<null>");
}

TEST_F(VfsTest, MissingPackWithFallbackBecomesADirectorySource)
{
    EXPECT_EQ(VfsAddSource("data\\delver.dat", "", VFS_PACK), nullptr);
    void* result = VfsAddSource("data\\delver.dat", "", VFS_PACK | VFS_DIR_FALLBACK);
    EXPECT_NE(result, nullptr);
    // The result is a small number cast to a pointer, not the address of an object, so it may be
    // compared with null but not dereferenced.
    EXPECT_LT((uintptr_t)result, 1000u) << "a directory source gives its ordinal";
    WriteFile("data\\settings.xml", "loose");
    EXPECT_EQ(Load("data\\settings.xml"), "loose");
    EXPECT_EQ(VfsAddSource(nullptr, "", 0), nullptr);
}

TEST_F(VfsTest, DirectorySourceTriesPrefixThenTheNameAlone)
{
    // Without VFS_PACK this is a directory source. Its prefix leads to the files here: "a.txt" is
    // tried as "mods\a.txt", although no folder called "unused" is created.
    ASSERT_NE(VfsAddSource("unused", "mods\\", 0), nullptr);
    WriteFile("mods\\a.txt", "prefixed");
    WriteFile("b.txt", "plain");
    EXPECT_EQ(Load("a.txt"), "prefixed");
    EXPECT_EQ(Load("b.txt"), "plain");
    // From here on both "a.txt" and "mods\a.txt" exist, so the full load and the load from sources
    // alone must give different contents for the same name.
    WriteFile("a.txt", "plain a");
    EXPECT_EQ(Load("a.txt"), "plain a") << "the loose file comes first";
    // Without the loose-file step in front, b.txt is found only by the
    // source's retry with the name alone.
    EXPECT_EQ(LoadFromSources("b.txt"), "plain");
    EXPECT_EQ(LoadFromSources("a.txt"), "prefixed");
    VfsRemoveAllSources();
    EXPECT_EQ(LoadFromSources("b.txt"), "<null>");
}

TEST_F(VfsTest, SourcesAreSearchedInOrderWithTheirPrefix)
{
    WriteFile("first.dat", BuildPack({{"x\\shared.txt", "first"}}));
    WriteFile("second.dat", BuildPack({{"shared.txt", "second"}, {"y\\own.txt", "own"}}));
    ASSERT_NE(VfsAddSource("first.dat", "x\\", VFS_PACK), nullptr);
    ASSERT_NE(VfsAddSource("second.dat", "", VFS_PACK), nullptr);
    // The first pack is asked for "x\shared.txt" and has it, so the "shared.txt" of the second
    // pack is not reached. For "y\own.txt" the first pack is asked for "x\y\own.txt", misses, and
    // the search goes on.
    EXPECT_EQ(Load("shared.txt"), "first");
    EXPECT_EQ(Load("y\\own.txt"), "own");
}

TEST_F(VfsTest, NamesOf256CharactersAreRefusedNotCut)
{
    // 255 characters is the longest name that loads; one more must miss, even though its first 255
    // characters equal a stored name.
    std::string longest(255, 'n');
    ASSERT_NE(AddPack({{longest, "255"}}), nullptr);
    EXPECT_EQ(Load(longest.c_str()), "255");
    EXPECT_EQ(Load((longest + "z").c_str()), "<null>");
    std::string name(254, 'n');
    // The limit applies to prefix and name together: "nn" plus 254 characters is 256. Cut to 255,
    // that would be exactly the stored name and would load "again", so a null result proves
    // refusal rather than cutting.
    WriteFile("second.dat", BuildPack({{longest, "again"}}));
    ASSERT_NE(VfsAddSource("second.dat", "nn", VFS_PACK), nullptr);
    EXPECT_EQ(Load((name.substr(0, 253) + "q").c_str()), "<null>") << "prefix + name of 255 that does not match";
    EXPECT_EQ(Load(name.c_str()), "<null>") << "prefix + name of 256 characters is refused";
}

TEST_F(VfsTest, FileStreamReadsAPackOnlyName)
{
    ASSERT_NE(AddPack({{"data\\packed.txt", "from the pack"}}), nullptr);
    FileStream s;
    ASSERT_TRUE(s.Open("data\\packed.txt", OPEN_READ));
    EXPECT_EQ(s.MemorySize(), 13u);
    // Zero-filled because Read adds no terminator that the test could count on; the 13 bytes read
    // are followed by zeros, which the string comparison needs.
    char buf[32] = {};
    EXPECT_EQ(s.Read(buf, sizeof buf), 13u);
    EXPECT_STREQ(buf, "from the pack");
}

TEST_F(VfsTest, TheLastNameOffsetNeedsFourteenBytes)
{
    std::vector<PackLayout> layout;
    std::vector<uint8_t> image = BuildPack({{"a", ""}}, &layout);
    // The name starts 22 bytes into its record, after the fixed fields.
    size_t nameOffset = (size_t)layout[0].recordOffset + 22;
    ASSERT_EQ(image.size(), nameOffset + 14) << "the writer pads a short tail";
    struct Case
    {
        size_t size;
        bool opens;
    };
    // The name "a" with its terminator needs only two bytes, yet the pack must be refused when 13
    // bytes remain from the name's start, and open when 14 do.
    for (Case c : {Case{nameOffset + 14, true}, Case{nameOffset + 13, false}}) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> cut(image.begin(), image.begin() + c.size);
        WriteFile("tail.dat", cut);
        EXPECT_EQ(VfsAddSource("tail.dat", "", VFS_PACK) != nullptr, c.opens);
        // Clears the source so that the next size is judged without the pack of this round.
        VfsRemoveAllSources();
    }
}

TEST_F(VfsTest, DamagedPacksFailCleanly)
{
    // Two entries: "a.txt" (text) then "b.bin" (binary), packed at level 6.
    typedef std::function<void(std::vector<uint8_t>&, const std::vector<PackLayout>&)> Mutation;
    // One kind of damage and its expected reach: whether the pack still opens, and which of its
    // two entries still load. Damage to the entry table refuses the whole pack, while damage to
    // the data or sizes of one entry costs that entry alone.
    struct Case
    {
        const char* what;
        Mutation mutate;
        bool opens;
        bool aLoads;
        bool bLoads;
    };
    // Position in the image of a field of an entry's record. The cases use 0 for the name offset,
    // 12 for the unpacked size, 16 for the packed size and 22 for the name itself.
    auto field = [](const PackLayout& e, size_t at) { return (size_t)e.recordOffset + at; };
    // In the header, offset 34 holds the position of the first record and offset 38 the entry
    // count. The intact case is the control: without it, a broken writer could make the refusals
    // pass. The unpacked size of "a.txt" is 1000, so 1001 and 999 miss it by one on either side.
    // With 0xFFFFFFFF, adding the two trailing zero bytes in 32 bits would wrap to 1.
    const Case cases[] = {
        {"intact", [](std::vector<uint8_t>&, const std::vector<PackLayout>&) {}, true, true, true},
        {"header shorter than 256 bytes",
         [](std::vector<uint8_t>& b, const std::vector<PackLayout>&) { b.resize(255); }, false, false, false},
        {"entry count beyond the file",
         [](std::vector<uint8_t>& b, const std::vector<PackLayout>&) { PutLe32(b, 38, 0xFFFFFFFFu); }, false, false,
         false},
        {"one entry more than the chain holds",
         [](std::vector<uint8_t>& b, const std::vector<PackLayout>&) { PutLe32(b, 38, 3); }, false, false, false},
        {"first record past the end",
         [](std::vector<uint8_t>& b, const std::vector<PackLayout>&) { PutLe32(b, 34, 0x7FFFFFF0u); }, false, false,
         false},
        {"name offset past the end",
         [&](std::vector<uint8_t>& b, const std::vector<PackLayout>& l) { PutLe32(b, field(l[1], 0), 0xFFFFFFF0u); },
         false, false, false},
        {"unterminated name",
         [&](std::vector<uint8_t>& b, const std::vector<PackLayout>& l) {
             // Cuts the image where the second name starts and fills the rest with letters, so a
             // search for the terminator meets the end of the file.
             b.resize(field(l[1], 22));
             b.insert(b.end(), 300, 'n');
         },
         false, false, false},
        {"bad deflate data",
         [](std::vector<uint8_t>& b, const std::vector<PackLayout>& l) {
             // Starts at 2 to leave the two-byte zlib header intact, so that the failure comes
             // from the compressed data behind it.
             for (uint32_t i = 2; i < l[0].packedSize; ++i)
                 b[(size_t)l[0].dataOffset + i] ^= 0x5A;
         },
         true, false, true},
        {"unpacked size too large",
         [&](std::vector<uint8_t>& b, const std::vector<PackLayout>& l) { PutLe32(b, field(l[0], 12), 1001); }, true,
         false, true},
        {"unpacked size too small",
         [&](std::vector<uint8_t>& b, const std::vector<PackLayout>& l) { PutLe32(b, field(l[0], 12), 999); }, true,
         false, true},
        {"unpacked size that would wrap",
         [&](std::vector<uint8_t>& b, const std::vector<PackLayout>& l) { PutLe32(b, field(l[0], 12), 0xFFFFFFFFu); },
         true, false, true},
        {"packed size past the end",
         [&](std::vector<uint8_t>& b, const std::vector<PackLayout>& l) { PutLe32(b, field(l[1], 16), 0xFFFFFFF0u); },
         true, true, false},
        {"packed size short of the stream",
         [&](std::vector<uint8_t>& b, const std::vector<PackLayout>& l) {
             // A zlib stream ends with a four-byte checksum, so three bytes less leaves that
             // checksum incomplete.
             PutLe32(b, field(l[0], 16), l[0].packedSize - 3);
         },
         true, false, true},
        {"file cut inside the last data",
         [](std::vector<uint8_t>& b, const std::vector<PackLayout>& l) {
             // The entry table and the data of "a.txt" lie before the cut, so the pack opens and
             // only "b.bin" is lost.
             b.resize((size_t)l[1].dataOffset + l[1].packedSize / 2);
         },
         true, true, false},
    };
    std::vector<PackLayout> layout;
    const std::string a(1000, 'a');
    const std::string bData = Binary(5000, 3);
    const std::vector<uint8_t> image = BuildPack({{"a.txt", a}, {"b.bin", bData}}, &layout);
    ASSERT_EQ(layout.size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes a fresh copy, so damage does not add up, and the layout, which
        // describes the intact image, stays valid for it.
        std::vector<uint8_t> bytes = image;
        c.mutate(bytes, layout);
        WriteFile("damaged.dat", bytes);
        ASSERT_EQ(VfsAddSource("damaged.dat", "", VFS_PACK) != nullptr, c.opens);
        // Compares the outcome with the expectation as bools. When the pack was refused, Load
        // gives "<null>", which equals neither content, so both flags are false for such cases.
        EXPECT_EQ(Load("a.txt") == a, c.aLoads);
        EXPECT_EQ(Load("b.bin") == bData, c.bLoads);
        VfsRemoveAllSources();
    }
}

TEST_F(VfsTest, LargeBuffersAreRecycledWithoutMixingContents)
{
    const std::vector<NamedBytes> entries = {{"big.bin", Binary(300000, 1)},
                                             {"mid.bin", Binary(100000, 2)},
                                             {"huge.bin", Binary(900000, 3)},
                                             {"small.txt", "small"}};
    ASSERT_NE(AddPack(entries), nullptr);
    WriteFile("loose.bin", Binary(200000, 4));
    // Sizes go up and down, and the loose file takes its turn among the packed ones. Eight names
    // released in groups of three also make the groups differ from round to round.
    const char* order[] = {"big.bin", "mid.bin",   "huge.bin", "loose.bin",
                           "mid.bin", "small.txt", "big.bin",  "huge.bin"};
    std::vector<char*> held;
    for (int round = 0; round < 3; ++round) {
        for (const char* name : order) {
            SCOPED_TRACE(name);
            char* buffer = VfsLoadFile(name);
            ASSERT_NE(buffer, nullptr);
            unsigned size = VfsLastSize();
            // The loose file is not in the entry list, so its contents are rebuilt from the same
            // size and seed.
            std::string expected = std::string(name) == "loose.bin" ? Binary(200000, 4) : "";
            for (const NamedBytes& e : entries)
                if (e.name == name)
                    expected = e.bytes;
            ASSERT_EQ(size, expected.size());
            EXPECT_TRUE(memcmp(buffer, expected.data(), size) == 0);
            // If the buffer of an earlier, larger load is used again, old bytes may lie behind the
            // new contents; the two zeros must be written at the new end.
            EXPECT_EQ(buffer[size], 0);
            EXPECT_EQ(buffer[size + 1], 0);
            held.push_back(buffer);
            // Keeping up to three buffers alive means a later load must not be handed memory that
            // is still held.
            if (held.size() == 3) {
                // Release out of order, one of them past the file system.
                VfsFreeFile(held[1]);
                coreServices->Free(held[0]);
                VfsFreeFile(held[2]);
                held.clear();
            }
        }
    }
    for (char* b : held)
        VfsFreeFile(b);
    // Freeing null must be accepted, so a caller may pass on the result of a failed load.
    VfsFreeFile(nullptr);
}

TEST_F(VfsTest, DamageIsLoggedOnceAndAMissingNameNotAtAll)
{
    std::vector<PackLayout> layout;
    std::vector<uint8_t> image = BuildPack({{"a.txt", std::string(1000, 'a')}}, &layout);
    // Flips a byte behind the two-byte zlib header; the entry table stays intact, so this pack
    // opens and fails only when the entry is loaded.
    image[(size_t)layout[0].dataOffset + 5] ^= 0xFF;
    WriteFile("bad.dat", image);
    // 200 bytes are fewer than the 256 of a pack header, so this file is refused on opening.
    std::vector<uint8_t> cut(image.begin(), image.begin() + 200);
    WriteFile("cut.dat", cut);
    // A fixed clock makes every line start with 01:02:03, so the whole log can be compared as
    // text.
    LogFile::SetClock([] { return LogTime{1, 2, 3}; });
    {
        // The inner block ends the log before it is read back, since the closing "Log end" line is
        // part of the expected text.
        LogFile log("vfs.log");
        logFilePtr = &log;
        EXPECT_EQ(VfsAddSource("missing.dat", "", VFS_PACK), nullptr);
        EXPECT_EQ(VfsAddSource("cut.dat", "", VFS_PACK), nullptr);
        ASSERT_NE(VfsAddSource("bad.dat", "", VFS_PACK), nullptr);
        EXPECT_EQ(Load("a.txt"), "<null>");
        EXPECT_EQ(Load("nothing.txt"), "<null>");
    }
    LogFile::SetClock(nullptr);
    // Five calls fail or miss in part, but only two lines appear between start and end: the
    // missing pack and the unknown name leave no trace.
    EXPECT_EQ(ReadFile("vfs.log"), "01:02:03 Log start\n"
                                   "01:02:03 PackFile::Open: cannot read the entry table of pack cut.dat\n"
                                   "01:02:03 PackFile::Load: damaged entry a.txt in pack bad.dat\n"
                                   "01:02:03 Log end\n");
}
