// The reference check: every file the program asks for by a fixed name and
// every file named inside the data (entity files, settings, levels, the
// animated caustics) is in data\delver.dat and decodes with the project's
// own loaders: XML through the XML layer, WAV, Ogg and MOD through the sound
// layer; pictures are checked against their format's header.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bass.h"
#include "coreservices.h"
#include "vfs.h"
#include "world_fixture.h"

namespace {

std::string WindowsPath(const std::string& path)
{
    std::string out = "Z:" + path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

struct Loaded
{
    char* data = nullptr;
    unsigned size = 0;
    explicit Loaded(const std::string& name) : data(VfsLoadFile(name.c_str())), size(data ? VfsLastSize() : 0) {}
    ~Loaded() { VfsFreeFile(data); }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
};

bool EndsWith(const std::string& s, const char* tail)
{
    size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

uint32_t U32(const char* p)
{
    const uint8_t* b = (const uint8_t*)p;
    return b[0] | (b[1] << 8) | (b[2] << 16) | ((uint32_t)b[3] << 24);
}

XmlDocument* ParseBuffer(const Loaded& file) { return ParseText(std::string(file.data, file.size)); }

class PackReference : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InstallGameXml();
        VfsRemoveAllSources();
        ASSERT_NE(nullptr, VfsAddSource(WindowsPath(BRINE_PACK_FILE).c_str(), "", VFS_PACK));
    }
    static void TearDownTestSuite() { VfsRemoveAllSources(); }
    void SetUp() override { ASSERT_TRUE(BASS_Init(BASS_DEVICE_NOSOUND, 44100, BASS_DEVICE_3D, nullptr)); }
    void TearDown() override { BASS_Free(); }

    // Adds the value of every listed attribute of every element under the
    // named file's root.
    void CollectNames(const std::string& file, std::vector<const char*> attributes, bool valAttribute)
    {
        Loaded loaded(file);
        ASSERT_NE(nullptr, loaded.data) << file;
        Held<XmlDocument> document(ParseBuffer(loaded));
        ASSERT_EQ(nullptr, document->ErrorText()) << file;
        XmlNode* root = document->CreateNode(0, nullptr);
        XmlNode* node = document->CreateNode(0, nullptr);
        ASSERT_TRUE(document->FirstChild(root, nullptr));
        while (!root->IsType(XML_ELEMENT))
            ASSERT_TRUE(root->NextSibling(root));
        std::vector<XmlNode*> visit = {root};
        if (root->FirstChild(node, nullptr)) {
            do {
                if (node->IsType(XML_ELEMENT)) {
                    for (const char* name : attributes)
                        Add(node->Attribute(name), file);
                    const char* tag = node->Value();
                    if (valAttribute && (EndsWith(tag, "music") || strncmp(tag, "tex", 3) == 0))
                        Add(node->Attribute("val"), file);
                }
            } while (node->NextSibling(node));
        }
        for (const char* name : attributes)
            Add(root->Attribute(name), file);
        node->Release();
        root->Release();
    }
    void Add(const char* name, const std::string& from)
    {
        if (name && strchr(name, '\\') && (EndsWith(name, ".xml") || strchr(name, '.'))) {
            names.insert(name);
            origin[name] = from;
        }
    }
    void ExpectDecodes(const std::string& name)
    {
        Loaded file(name);
        ASSERT_NE(nullptr, file.data) << name << " (named by " << origin[name] << ") is not in the pack";
        ASSERT_GT(file.size, 0u) << name;
        if (EndsWith(name, ".xml") || EndsWith(name, ".cfg") || EndsWith(name, ".shader")) {
            Held<XmlDocument> document(ParseBuffer(file));
            EXPECT_EQ(nullptr, document->ErrorText()) << name;
        } else if (EndsWith(name, ".wav") || EndsWith(name, ".ogg")) {
            HSAMPLE sample = BASS_SampleLoad(TRUE, file.data, 0, file.size, 2, BASS_SAMPLE_OVER_POS);
            EXPECT_NE(0u, sample) << name << " error " << BASS_ErrorGetCode();
            BASS_SampleFree(sample);
        } else if (EndsWith(name, ".mod")) {
            HMUSIC music = BASS_MusicLoad(TRUE, file.data, 0, file.size, BASS_MUSIC_LOOP);
            EXPECT_NE(0u, music) << name << " error " << BASS_ErrorGetCode();
            BASS_MusicFree(music);
        } else if (EndsWith(name, ".bmp")) {
            // An uncompressed bitmap whose pixels follow the information header.
            ASSERT_GE(file.size, 54u) << name;
            EXPECT_EQ(0, memcmp(file.data, "BM", 2)) << name;
            EXPECT_EQ(54u, U32(file.data + 10)) << name;
            EXPECT_EQ(0u, U32(file.data + 30)) << name;
            EXPECT_GE(file.size, 54 + U32(file.data + 34)) << name;
        } else if (EndsWith(name, ".tga")) {
            ASSERT_GE(file.size, 18u) << name;
            EXPECT_EQ(2, file.data[2]) << name;
            unsigned w = (uint8_t)file.data[12] | ((uint8_t)file.data[13] << 8);
            unsigned h = (uint8_t)file.data[14] | ((uint8_t)file.data[15] << 8);
            EXPECT_EQ(18u + w * h * ((uint8_t)file.data[16] / 8), file.size) << name;
        } else if (EndsWith(name, ".dds")) {
            ASSERT_GE(file.size, 128u) << name;
            EXPECT_EQ(0, memcmp(file.data, "DDS ", 4)) << name;
            EXPECT_EQ(128u + U32(file.data + 12) * U32(file.data + 16) * 4, file.size) << name;
        }
    }

    // The value of one attribute of the packed settings; "" when missing.
    static std::string Setting(const char* key)
    {
        Loaded file("data\\settings.xml");
        EXPECT_NE(nullptr, file.data);
        if (!file.data)
            return "";
        Held<XmlDocument> document(ParseBuffer(file));
        XmlNode* node = document->CreateNode(0, nullptr);
        std::string value;
        if (document->FirstChild(node, "settings") && node->Attribute(key))
            value = node->Attribute(key);
        node->Release();
        return value;
    }

    std::set<std::string> names;
    std::map<std::string, std::string> origin;
};

// Every picture and texture that the game reads from the settings is named
// there and packed: a page or splash screen without its picture shows an
// untextured quad.
TEST_F(PackReference, TheSettingsNameEveryPicture)
{
    const char* keys[] = {"qmkBig",           "qmkPresents",     "qmkRight",
                          "menuBk",           "groundTex",       "godraysTex",
                          "texSpeedupName",   "texSnowstarName", "texInvulnerabilityName",
                          "texOverwhelmName", "texReloadName",   "texLifeName",
                          "texTeleportName",  "texOystress",     "texEvil",
                          "texHelp",          "texGameCompleted"};
    for (const char* key : keys) {
        std::string name = Setting(key);
        EXPECT_NE("", name) << "the settings name no " << key;
        if (name.empty())
            continue;
        Loaded file(name);
        EXPECT_NE(nullptr, file.data) << key << ": " << name << " is not in the pack";
    }
}

// The splash pictures and the corner picture are drawn into fixed quads of
// the 1024 x 768 virtual screen: each picture has its quad's proportions and
// at least its height in pixels at 1024 x 768, so the lettering is neither
// squashed nor blown up.
TEST_F(PackReference, SplashPicturesHaveTheirQuadsProportions)
{
    struct Quad
    {
        const char* key;
        unsigned width, height;
    };
    const Quad quads[] = {{"qmkBig", 512, 32}, {"qmkPresents", 128, 16}, {"qmkRight", 256, 32}};
    for (const Quad& quad : quads) {
        std::string name = Setting(quad.key);
        Loaded file(name);
        ASSERT_NE(nullptr, file.data) << quad.key << ": " << name;
        ASSERT_TRUE(EndsWith(name, ".tga") && file.size >= 18u) << name;
        unsigned w = (uint8_t)file.data[12] | ((uint8_t)file.data[13] << 8);
        unsigned h = (uint8_t)file.data[14] | ((uint8_t)file.data[15] << 8);
        EXPECT_EQ(w * quad.height, h * quad.width)
            << name << " is " << w << " x " << h << " for a quad of " << quad.width << " x " << quad.height;
        EXPECT_GE(h, quad.height) << name;
    }
}

TEST_F(PackReference, EveryNamedFileIsPackedAndDecodes)
{
    // Names the program asks for itself.
    const char* fixed[] = {
        "data\\rules.xml",
        "data\\settings.xml",
        "data\\menuLevel.xml",
        "data\\models.xml",
        "data\\sounds.xml",
        "data\\ps.xml",
        "data\\lights.xml",
        "data\\textures\\caustics\\caustics.shader",
        "data\\sounds\\bubbles4.ogg",
        "data\\fx\\bubbles.dds",
        "data\\fx\\partAdd.tga",
        "data\\env\\bgmount.tga",
        "data\\2d\\speedup.bmp",
        "data\\2d\\snowstar.bmp",
        "data\\2d\\invulnerability.bmp",
        "data\\2d\\over.bmp",
        "data\\2d\\reload.bmp",
        "data\\fx\\flare0.bmp",
        "data\\fx\\flare1.bmp",
        "data\\fx\\flare2.bmp",
        "data\\fx\\flare3.bmp",
        "data\\fx\\flare4.bmp",
        "data\\fx\\flare5.bmp",
        "data\\if\\uiSchema2.xml",
        "data\\if\\uiEditStrings.xml",
        "data\\cursors\\default.cursor",
        "data\\cursors\\arrow.tga",  // the face the cursor script names
    };
    for (const char* name : fixed) {
        names.insert(name);
        origin[name] = "the program";
    }
    for (int n = 0; n < 50; ++n) {
        std::string level = "data\\levels\\level" + std::to_string(n) + ".xml";
        names.insert(level);
        origin[level] = "the level series";
        CollectNames(level, {}, true);
    }
    CollectNames("data\\menuLevel.xml", {}, true);
    CollectNames("data\\settings.xml",
                 {"qmkBig", "qmkPresents", "qmkRight", "menuBk", "groundTex", "godraysTex", "texSpeedupName",
                  "texSnowstarName", "texInvulnerabilityName", "texOverwhelmName", "texReloadName", "texLifeName",
                  "texTeleportName", "texOystress", "texEvil", "texHelp", "texGameCompleted"},
                 false);
    CollectNames("data\\if\\uiSchema2.xml",
                 {"background", "top", "bottom", "left", "right", "topleft", "topright", "bottomright", "bottomleft",
                  "btnCenterUp", "btnRightUp", "btnLeftUp", "btnCenterDown", "btnRightDown", "btnLeftDown"},
                 false);
    for (const char* file : {"data\\models.xml", "data\\sounds.xml", "data\\ps.xml", "data\\lights.xml"})
        CollectNames(file, {"file", "tex"}, false);
    // The caustics' numbered frames: the first must exist, then they run on.
    for (int i = 0; i < 16; ++i) {
        char frame[64];
        snprintf(frame, sizeof frame, "data\\textures\\caustics\\caust%02d.dds", i);
        names.insert(frame);
        origin[frame] = "caustics.shader";
    }
    // Models and particle files come from writers that may not be in this
    // build; the pack is checked for them only when it holds any.
    bool hasModels = false;
    {
        Loaded probe("data\\models\\delver.sam");
        hasModels = probe.data != nullptr;
    }
    for (const std::string& name : names) {
        if (!hasModels && (EndsWith(name, ".sam") || EndsWith(name, ".psys")))
            continue;
        ExpectDecodes(name);
    }
    EXPECT_GT(names.size(), 150u);
}

TEST_F(PackReference, MissingFilesAreCaught)
{
    for (const char* name : {"data\\sounds\\nothing.ogg", "data\\2d\\nothing.bmp"}) {
        Loaded file(name);
        EXPECT_EQ(nullptr, file.data) << name;
    }
}

}  // namespace
