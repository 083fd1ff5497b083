// XmlIni: the exact file it writes, lookups by exact name, first match wins,
// number formats.
#include <gtest/gtest.h>

#include <string>

#include "xmlhelpers.h"

namespace {

// Exercises the section and key store behind XmlIni through its public calls alone. The fixture
// gives each test a fresh object from the core table; a test fills it with setters or by parsing
// text, then looks at it through the getters or through the bytes that Save writes. Where the
// stored form matters, those bytes are loaded into a second object, so that a value has to survive
// writing and parsing and not merely sit in memory.
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>";

class XmlIniTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factories go in first, because the next line calls through a pointer that this call
        // stores in the core table.
        InstallXmlFactories();
        ini = coreServices->CreateXmlIni();
        ASSERT_NE(nullptr, ini);
    }
    void TearDown() override { ini->Release(); }
    void Load(const std::string& text)
    {
        MemoryStream in(text);
        ASSERT_TRUE(ini->Load(in)) << ini->ErrorText();
    }
    std::string Saved()
    {
        MemoryStream out;
        EXPECT_TRUE(ini->Save(out));
        return out.Output();
    }
    XmlIni* ini = nullptr;
};

TEST_F(XmlIniTest, SetStringOnAnEmptyObjectWritesTheWholeFile)
{
    ini->SetString("CURSOR", "FACE", "arrow.tga");
    // Each name attribute sits on its own line, one tab deeper than its tag, while the closing
    // Section tag stands at the left margin.
    EXPECT_EQ(std::string(kDeclaration) + "\n<Ini>\n\t<Section\n\t\tname=\"CURSOR\">\n\t\t<Key\n\t\t\tname=\"FACE\">"
                                          "arrow.tga</Key>\n</Section>\n</Ini>\n",
              Saved());
    EXPECT_STREQ("arrow.tga", ini->GetString("CURSOR", "FACE"));
}

TEST_F(XmlIniTest, SavedFileReadsBack)
{
    ini->SetString("A", "x", "1");
    ini->SetString("A", "y", "two words");
    ini->SetString("B", "x", "3");
    // Has to replace the 1 set above: if it added a second x behind the first, the lookup would
    // still find 1.
    ini->SetString("A", "x", "one");
    const std::string saved = Saved();
    Ref<XmlIni> back(NewXmlIni());
    MemoryStream in(saved);
    ASSERT_TRUE(back->Load(in));
    EXPECT_STREQ("one", back->GetString("A", "x"));
    EXPECT_STREQ("two words", back->GetString("A", "y"));
    EXPECT_STREQ("3", back->GetString("B", "x"));
}

TEST_F(XmlIniTest, FirstDuplicateSectionAndKeyWin)
{
    Load("<Ini><Section name='S'><Key name='k'>first</Key><Key name='k'>second</Key></Section>"
         "<Section name='S'><Key name='k'>other</Key><Key name='only'>later</Key></Section></Ini>");
    EXPECT_STREQ("first", ini->GetString("S", "k"));
    // The search stops at the first section S, so a key that only the second one holds is not
    // found.
    EXPECT_STREQ("", ini->GetString("S", "only"));
    ini->SetString("S", "k", "changed");
    // The setter picks the same first match as the getter: the text there is replaced, and the key
    // in the second section S keeps its own.
    EXPECT_EQ(std::string::npos, Saved().find("first"));
    EXPECT_NE(std::string::npos, Saved().find("other"));
    EXPECT_STREQ("changed", ini->GetString("S", "k"));
}

TEST_F(XmlIniTest, NamesAreCaseSensitive)
{
    ini->SetString("Sec", "Key", "a");
    ini->SetString("sec", "Key", "b");
    ini->SetString("Sec", "key", "c");
    EXPECT_STREQ("a", ini->GetString("Sec", "Key"));
    EXPECT_STREQ("b", ini->GetString("sec", "Key"));
    EXPECT_STREQ("c", ini->GetString("Sec", "key"));
    EXPECT_STREQ("", ini->GetString("SEC", "Key"));
}

TEST_F(XmlIniTest, NumbersAndTheirFormats)
{
    ini->SetFloat("N", "half", 0.5f);
    // Floats are stored with three decimals, so 1/3 becomes 0.333 and the rest is lost. Only 0.5,
    // which three decimals hold exactly, is compared as a number below.
    ini->SetFloat("N", "third", 1.0f / 3.0f);
    ini->SetInt("N", "neg", -42);
    ini->SetString("N", "hex", "ff00ff");
    EXPECT_STREQ("0.500", ini->GetString("N", "half"));
    EXPECT_STREQ("0.333", ini->GetString("N", "third"));
    EXPECT_FLOAT_EQ(0.5f, ini->GetFloat("N", "half"));
    EXPECT_EQ(-42, ini->GetInt("N", "neg"));
    EXPECT_EQ(0xFF00FFu, ini->GetHex("N", "hex"));
}

TEST_F(XmlIniTest, MissingItemsReadAsEmptyOrZero)
{
    Load("<Ini><Section name='S'><Key name='empty'/><Key name='word'>zz</Key></Section></Ini>");
    const struct
    {
        const char* section;
        const char* key;
    } cases[] = {
        {"none", "k"},
        {"S", "none"},
        {"S", "empty"},
    };
    // The cases miss at different depths: no such section, no such key, and a key that has no
    // text.
    for (const auto& c : cases) {
        EXPECT_STREQ("", ini->GetString(c.section, c.key));
        EXPECT_EQ(0, ini->GetInt(c.section, c.key));
        EXPECT_EQ(0u, ini->GetHex(c.section, c.key));
        EXPECT_EQ(0.0f, ini->GetFloat(c.section, c.key));
    }
    EXPECT_EQ(0.0f, ini->GetFloat("S", "word"));
    Ref<XmlIni> fresh(NewXmlIni());
    EXPECT_STREQ("", fresh->GetString("S", "k"));
}

TEST_F(XmlIniTest, SettingAKeyWithoutTextKeepsOneKey)
{
    Load("<Ini><Section name='S'><Key name='k'/></Section></Ini>");
    ini->SetString("S", "k", "value");
    EXPECT_STREQ("value", ini->GetString("S", "k"));
    const std::string saved = Saved();
    // Equal first and last positions mean there is no second Key; the read-back below rules out
    // that there is none at all.
    EXPECT_EQ(saved.find("<Key"), saved.rfind("<Key")) << saved;
    Ref<XmlIni> back(NewXmlIni());
    MemoryStream in(saved);
    ASSERT_TRUE(back->Load(in));
    EXPECT_STREQ("value", back->GetString("S", "k"));
}

TEST_F(XmlIniTest, CommentsBesideKeysAreSkipped)
{
    Load("<!--Ini--><Ini><!--Section--><Section name='S'><Key name='k'><!--x-->v</Key></Section></Ini>");
    // The comment is the key's first child, so the value has to come from the text behind it.
    EXPECT_STREQ("v", ini->GetString("S", "k"));
}

TEST_F(XmlIniTest, LoadFailureGivesTheParserText)
{
    MemoryStream in("<Ini>");
    EXPECT_FALSE(ini->Load(in));
    EXPECT_NE(nullptr, ini->ErrorText());
}

}  // namespace
