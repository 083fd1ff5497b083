// Level reader fuzz target: read a fuzzed document, build the cell codes,
// write the level, read the written text again: the same level.
#include "fuzz_common.h"
#include "world.h"

namespace {

// Checks that a level survives a round trip: the parsed input is read into a Level, built into a
// new document, saved as text, parsed and read again, and Compare requires both levels to match.
// Input that does not parse is dropped early, but the text written here must parse. Both reads
// share the same rules list and random source.
void Compare(const Level& a, const Level& b)
{
    Require(a.m_width == b.m_width && a.m_height == b.m_height, "sizes");
    size_t cells = (size_t)a.m_width * a.m_height;
    // The sizes were found equal above, so one cell count holds for both levels' arrays.
    Require(memcmp(a.m_ground, b.m_ground, cells) == 0, "ground");
    Require(memcmp(a.m_items, b.m_items, cells) == 0, "items");
    for (int i = 0; i < 4; ++i)
        Require(a.m_textureNames[i] == b.m_textureNames[i], "texture names");
    Require(a.m_name == b.m_name && a.m_message == b.m_message && a.m_music == b.m_music, "texts");
    Require(a.m_theme == b.m_theme && a.m_difficulty == b.m_difficulty, "theme, difficulty");
    Require(a.m_ambient == b.m_ambient && a.m_diffuseNonBlocking == b.m_diffuseNonBlocking &&
                a.m_diffuseBlocking == b.m_diffuseBlocking && a.m_diffuseBackground == b.m_diffuseBackground,
            "colours");
    // Compared as on or off, so 1 and 2 count as equal; the colour matters only when fog is on.
    Require((a.m_fogEnable != 0) == (b.m_fogEnable != 0), "fog");
    if (a.m_fogEnable)
        Require(a.m_fogColor == b.m_fogColor, "fog colour");
    Require(a.m_antItems == b.m_antItems, "decorations");
    for (int i = 0; i < RULES_NUMBER_COUNT; ++i)
        Require(RulesNumber(a.m_rules, i) == RulesNumber(b.m_rules, i), RulesNumberName(i));
    Require(a.m_rules.name == b.m_rules.name, "rules name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetGameLogHook(SilentLog);
    std::vector<Rules> rules(2);
    // A second record with its own val and name gives the level reader more than one set of rules
    // to work with.
    rules[1].val = 1;
    rules[1].name = "second";
    XmlDocument* document = NewXmlDocument();
    MemoryStream in(std::string((const char*)data, size));
    document->Load(in);
    if (document->ErrorText()) {
        document->Release();
        return 0;
    }
    GameRandom random;
    Level level;
    level.Read(document, rules, random);
    document->Release();
    uint32_t cells[CELL_MAP_SIZE * CELL_MAP_SIZE];
    BuildCellCodes(level, cells);
    // Accepted codes are 0, 1 to 31, and 128; 32 or 129 would stop the run.
    for (uint32_t code : cells)
        Require(code == 0 || code == 128 || (code >= 1 && code <= 31), "cell code");

    XmlDocument* written = NewXmlDocument();
    Require(level.Build(written), "build");
    MemoryStream text;
    Require(written->Save(text), "save");
    written->Release();
    XmlDocument* reread = NewXmlDocument();
    MemoryStream again(text.Output());
    reread->Load(again);
    Require(reread->ErrorText() == nullptr, "reparse");
    Level copy;
    copy.Read(reread, rules, random);
    reread->Release();
    Compare(level, copy);
    return 0;
}
