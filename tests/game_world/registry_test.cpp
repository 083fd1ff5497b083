// The entity registry over a recording loader: dispatch by class, unknown
// ids and classes, first declaration wins, light defaults, sounds that are
// rejected or missing, and freeing.
#include <algorithm>
#include <map>

#include "registry.h"
#include "vfs.h"
#include "world_fixture.h"

namespace {

// Stands in for the model, particle and sample back end: calls that load, free or set up append a
// line to calls, so a test can compare both what the registry asked for and in which order.
// Success depends on the input alone: files whose name starts with "ok" load, and sample bytes
// reading "bad" are refused.
class RecordingLoader : public EntityLoader
{
public:
    AnimatedModel* LoadModel(const char* file, const char* texture, int* textureHandle) override
    {
        // texture is appended as a C string, so it must not be null; an entity without a tex
        // attribute shows up as a bare "tex=".
        calls.push_back(std::string("model ") + file + " tex=" + texture);
        if (strncmp(file, "ok", 2) != 0)
            return nullptr;
        *textureHandle = 40 + (int)calls.size();
        // The result is just a distinct address, used for null checks and as the key into meshes,
        // and nothing may dereference it as a model. Addresses repeat after eight recorded calls,
        // so a test that gives meshes to more models than that would mix them up.
        return reinterpret_cast<AnimatedModel*>(&models[calls.size() % 8]);
    }
    void FreeModel(AnimatedModel*) override { calls.push_back("free model"); }
    PSystem* LoadPsys(const char* file) override
    {
        calls.push_back(std::string("psys ") + file);
        // All particle systems share one address, which is enough because the tests look only at
        // whether the entry exists.
        return strncmp(file, "ok", 2) == 0 ? reinterpret_cast<PSystem*>(&models[0]) : nullptr;
    }
    void FreePsys(PSystem*) override { calls.push_back("free psys"); }
    uint32_t SampleLoad(const void* bytes, unsigned length, int maxPlaybacks, unsigned flags) override
    {
        std::string data((const char*)bytes, length);
        calls.push_back("sample " + data + " max=" + std::to_string(maxPlaybacks) + " flags=" + std::to_string(flags));
        // Zero is the failure result. A refused sample does not use up a number, so the handles of
        // good samples run 101, 102 and so on.
        if (data == "bad")
            return 0;
        return ++nextSample;
    }
    bool SampleGetSetup(uint32_t sample, SampleSetup& setup) override
    {
        // None of these values equals one the Sounds test expects to be written back, so a field
        // the registry failed to set would show in the recorded setup line.
        setup = SampleSetup{64, 1, 1.0f, 2.0f, 3};
        return true;
    }
    bool SampleSetSetup(uint32_t sample, const SampleSetup& setup) override
    {
        calls.push_back("setup " + std::to_string(sample) + " flags=" + std::to_string(setup.flags) +
                        " mode=" + std::to_string(setup.mode3d) + " min=" + std::to_string((int)setup.minDist) +
                        " max=" + std::to_string((int)setup.maxDist) + " vam=" + std::to_string(setup.vam));
        return true;
    }
    // The fixed code 6 reaches the log as BASS_ERROR_FORMAT, which tells a refused sample apart
    // from a file that could not be opened.
    int ErrorGetCode() override { return 6; }
    void ModelMeshes(AnimatedModel* model, std::vector<ModelMeshStrips>& out) override
    {
        // Indexing the map gives a model without meshes an empty list. The views are copied, but
        // their pointers still lead to the test's own data, so offsets written through them reach
        // the TestMesh.
        for (ModelMeshStrips& mesh : meshes[model])
            out.push_back(mesh);
    }

    std::vector<std::string> calls;
    std::map<AnimatedModel*, std::vector<ModelMeshStrips>> meshes;
    uint32_t nextSample = 100;
    int models[8] = {};
};

// Every test gets a new registry, loader and log, and refers to entities by the numeric ids that
// the installed game XML gives their names.
class Registry : public ::testing::Test
{
protected:
    void SetUp() override { InstallGameXml(); }
    void TearDown() override
    {
        // Tests write these files into the working directory. A test that wrote none of them is
        // fine, since remove merely fails on a missing file; a new file name used in a test has to
        // be added here.
        for (const char* name : {"snd_ok.wav", "snd_bad.wav", "ent_a.xml", "ent_b.xml", "ent_bad.xml"})
            remove(name);
    }
    // Checks that the text parsed before handing it over, so a typo in a test's XML is not
    // mistaken for a registry failure. The result is that of LoadDocument, which stays true when
    // single entities are rejected.
    bool LoadText(const std::string& text)
    {
        Held<XmlDocument> document(ParseText(text));
        EXPECT_EQ(nullptr, document->ErrorText());
        return registry.LoadDocument(document.get());
    }
    RecordingLoader loader;
    // The registry keeps a pointer to the loader, so loader must be declared first: it is then
    // built before the registry and destroyed after it.
    EntityRegistry registry{&loader};
    LogCapture log;
};

TEST_F(Registry, DispatchAndDefaults)
{
    ASSERT_TRUE(
        LoadText("<entities>"
                 "<entity class=\"Model\" id=\"pirate\" file=\"ok_pirate.sam\" tex=\"p.dds\" scale=\"2\" rotYR=\"90\" "
                 "rotZD=\"-180\" autoRotate=\"1\" envMode=\"3\" envOnDist=\"0.5\"/>"
                 "<entity class=\"Mesh\" id=\"pirate\"/>"
                 "<entity class=\"Model\" id=\"Pirate\" file=\"ok_x.sam\"/>"
                 "<entity class=\"Model\" id=\"chest\" file=\"missing.sam\"/>"
                 "<entity class=\"Light\" id=\"diamond\"/>"
                 "<entity class=\"Light\" id=\"bullet\" radius=\"20\" ttl=\"300\" color=\"ff00ff00\" flare=\"1\"/>"
                 "<entity class=\"PSystem\" id=\"bagBreak\" file=\"ok_break.ps\"/>"
                 "<entity class=\"PSystem\" id=\"bagDrop\" file=\"no.ps\"/>"
                 "<entity id=\"fish1\"/>"
                 "</entities>"));
    // One line per rejected entity, in document order. "Pirate" fails because ids are case
    // sensitive, and the last line ends in a blank because that entity has no class at all.
    std::vector<std::string> expected = {
        "Game::LoadModels cannot dispatch class Mesh",  "Game::AddModel unknown effect id = Pirate",
        "Game::AddModel cannot load model missing.sam", "Game::AddPsys cannot load model no.ps",
        "Game::LoadModels cannot dispatch class ",
    };
    EXPECT_EQ(expected, LogCapture::Lines());
    ModelEntity* pirate = registry.Model(11);
    ASSERT_NE(nullptr, pirate);
    EXPECT_STREQ("pirate", pirate->name.text());
    EXPECT_EQ(2.0f, pirate->scale);
    // Angles are written in degrees and kept in radians: 90 becomes pi/2 and -180 becomes -pi,
    // while a rotation left out stays 0.
    EXPECT_NEAR(3.14159265f / 2, pirate->angles[ROT_YR], 1e-6);
    EXPECT_NEAR(-3.14159265f, pirate->angles[ROT_ZD], 1e-6);
    EXPECT_EQ(0.0f, pirate->angles[ROT_XR]);
    EXPECT_EQ(1, pirate->autoRotate);
    EXPECT_EQ(3, pirate->envMode);
    EXPECT_EQ(0.5f, pirate->envOnDist);
    EXPECT_EQ(41, pirate->texture);
    EXPECT_EQ("model ok_pirate.sam tex=p.dds", loader.calls[0]);
    // The id is known, but its file did not load, so no half-filled entry may remain.
    EXPECT_EQ(nullptr, registry.Model(72));
    // This light gave no attributes but its id, so the values below are the defaults.
    LightEntity* bare = registry.Light(0);
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(500.0f, bare->radius);
    EXPECT_EQ(0xffffffffu, bare->color);
    EXPECT_EQ(0, bare->timeToLive);
    EXPECT_EQ(0, bare->flare);
    EXPECT_STREQ("diamond", bare->name.text());
    LightEntity* bullet = registry.Light(76);
    ASSERT_NE(nullptr, bullet);
    EXPECT_EQ(20.0f, bullet->radius);
    EXPECT_EQ(0xff00ff00u, bullet->color);
    EXPECT_EQ(300, bullet->timeToLive);
    EXPECT_EQ(1, bullet->flare);
    ASSERT_NE(nullptr, registry.Psys(93));
    EXPECT_STREQ("bagBreak", registry.Psys(93)->name.text());
    EXPECT_EQ(nullptr, registry.Psys(94));
    // An id below the table must give null rather than read outside it.
    EXPECT_EQ(nullptr, registry.Model(-1));
    EXPECT_EQ(nullptr, registry.Sound(104));
}

// Each class has its own table, so a model, a light and a sound can share the id "pirate"; only a
// second entity of the same class is turned down, whether it comes from another file or the same
// one.
TEST_F(Registry, FirstDeclarationWinsAcrossFiles)
{
    WriteTextFile("ent_a.xml", "<entities><entity class=\"Model\" id=\"pirate\" file=\"ok_first.sam\"/>"
                               "<entity class=\"Light\" id=\"pirate\" radius=\"1\"/></entities>");
    WriteTextFile("ent_b.xml", "<entities><entity class=\"Model\" id=\"pirate\" file=\"ok_second.sam\"/>"
                               "<entity class=\"Light\" id=\"pirate\" radius=\"2\"/>"
                               "<entity class=\"Sound\" id=\"pirate\" file=\"snd_ok.wav\"/>"
                               "<entity class=\"Sound\" id=\"pirate\" file=\"snd_ok.wav\"/></entities>");
    WriteTextFile("snd_ok.wav", "wave");
    EXPECT_TRUE(registry.LoadModels("ent_a.xml"));
    // Duplicates are logged but do not make the load fail.
    EXPECT_TRUE(registry.LoadModels("ent_b.xml"));
    std::vector<std::string> expected = {
        "Game::AddModel model pirate already loaded",
        "Game::AddLight model pirate already loaded",
        "Game::AddSound sound pirate already loaded",
    };
    EXPECT_EQ(expected, LogCapture::Lines());
    EXPECT_EQ(1.0f, registry.Light(11)->radius);
    EXPECT_EQ("model ok_first.sam tex=", loader.calls[0]);
    EXPECT_EQ(1u, std::count(loader.calls.begin(), loader.calls.end(), "model ok_first.sam tex="));
    // The duplicate is turned down before the loader is asked, so there is no second model that
    // would need freeing.
    EXPECT_EQ(0, std::count(loader.calls.begin(), loader.calls.end(), "model ok_second.sam tex="));
}

// Three separate ways to fail, each with its own message: no such file, XML with a badly nested
// tag, and well-formed XML whose root is not "entities".
TEST_F(Registry, FileFailures)
{
    WriteTextFile("ent_bad.xml", "<entities><entity></entities>");
    WriteTextFile("ent_a.xml", "<models/>");
    EXPECT_FALSE(registry.LoadModels("ent_missing.xml"));
    EXPECT_FALSE(registry.LoadModels("ent_bad.xml"));
    EXPECT_FALSE(registry.LoadModels("ent_a.xml"));
    ASSERT_EQ(3u, LogCapture::Lines().size());
    EXPECT_EQ("Game::LoadModels cannot open ent_missing.xml", LogCapture::Lines()[0]);
    // Only the start is compared, because the parser's own wording follows it; the size check
    // below makes sure that some wording is there.
    EXPECT_EQ(0u, LogCapture::Lines()[1].find("Game::LoadModels cannot parse ent_bad.xml error: "))
        << LogCapture::Lines()[1];
    EXPECT_GT(LogCapture::Lines()[1].size(), strlen("Game::LoadModels cannot parse ent_bad.xml error: "));
    EXPECT_EQ("Game::LoadModels cannot find entities", LogCapture::Lines()[2]);
}

TEST_F(Registry, Sounds)
{
    WriteTextFile("snd_ok.wav", "wave");
    WriteTextFile("snd_bad.wav", "bad");
    ASSERT_TRUE(LoadText("<entities>"
                         "<entity class=\"Sound\" id=\"bagDrop\" file=\"snd_ok.wav\" threeD=\"1\"/>"
                         "<entity class=\"Sound\" id=\"bagBreak\" file=\"snd_ok.wav\"/>"
                         "<entity class=\"Sound\" id=\"levelLost\" file=\"snd_bad.wav\"/>"
                         "<entity class=\"Sound\" id=\"levelStart\" file=\"snd_missing.wav\"/>"
                         "<entity class=\"Sound\" id=\"nosuch\" file=\"snd_ok.wav\"/>"
                         "</entities>"));
    std::vector<std::string> lines = {
        "Game::AddSound cannot load sound snd_bad.wav error BASS_ERROR_FORMAT",
        "Game::AddSound cannot load sound snd_missing.wav error BASS_ERROR_FILEOPEN",
        "Game::AddSound unknown effect id = nosuch",
    };
    EXPECT_EQ(lines, LogCapture::Lines());
    // The sound with threeD="1" loads with flags 72 and the other with 64, yet both get the same
    // setup afterwards. The refused sample gets no setup call, and the missing file never reaches
    // the loader, which is why its error is not the loader's code 6.
    std::vector<std::string> calls = {
        "sample wave max=2 flags=72", "setup 101 flags=96 mode=0 min=800 max=3000 vam=0",
        "sample wave max=2 flags=64", "setup 102 flags=96 mode=0 min=800 max=3000 vam=0",
        "sample bad max=2 flags=64",
    };
    EXPECT_EQ(calls, loader.calls);
    ASSERT_NE(nullptr, registry.Sound(94));
    EXPECT_EQ(1, registry.Sound(94)->threeD);
    EXPECT_EQ(101u, registry.Sound(94)->sample);
    EXPECT_STREQ("bagDrop", registry.Sound(94)->name.text());
    EXPECT_EQ(nullptr, registry.Sound(100));
    EXPECT_EQ(nullptr, registry.Sound(101));
}

TEST_F(Registry, FreeingEmptiesEveryTable)
{
    ASSERT_TRUE(LoadText("<entities><entity class=\"Model\" id=\"chest\" file=\"ok.sam\"/>"
                         "<entity class=\"PSystem\" id=\"bubbles\" file=\"ok.ps\"/>"
                         "<entity class=\"Light\" id=\"chest\"/></entities>"));
    registry.FreeModels();
    EXPECT_EQ(nullptr, registry.Model(72));
    EXPECT_EQ(nullptr, registry.Psys(77));
    EXPECT_EQ(nullptr, registry.Light(72));
    // Only the model and the particle system are handed back to the loader; a light holds nothing
    // that came from it.
    EXPECT_EQ(1, std::count(loader.calls.begin(), loader.calls.end(), "free model"));
    EXPECT_EQ(1, std::count(loader.calls.begin(), loader.calls.end(), "free psys"));
    // A second call must find the tables empty. If entries kept their old pointers, the count
    // would rise to 2 and a real loader would free the same model twice.
    registry.FreeModels();
    EXPECT_EQ(1, std::count(loader.calls.begin(), loader.calls.end(), "free model"));
}

// With a null loader the document still loads: the light is entered, while the model and the sound
// are skipped with one log line each.
TEST(RegistryWithoutLoader, OnlyLightsEnter)
{
    InstallGameXml();
    LogCapture log;
    EntityRegistry registry(nullptr);
    Held<XmlDocument> document(ParseText("<entities><entity class=\"Model\" id=\"chest\" file=\"ok.sam\"/>"
                                         "<entity class=\"Light\" id=\"chest\"/>"
                                         "<entity class=\"Sound\" id=\"chest\" file=\"nofile.wav\"/></entities>"));
    EXPECT_TRUE(registry.LoadDocument(document.get()));
    EXPECT_EQ(nullptr, registry.Model(72));
    EXPECT_NE(nullptr, registry.Light(72));
    EXPECT_EQ(2u, LogCapture::Lines().size());
}

// Keeps the vertex and index buffers in plain vectors, which stay readable after Unlock and
// Release so that tests can inspect what was written.
class RecordingBuffers : public ModelBufferTarget
{
public:
    bool Create(unsigned v, unsigned i) override
    {
        // Recorded before the failure switch is looked at, so a refused creation still shows the
        // sizes asked for.
        calls.push_back("create " + std::to_string(v) + " " + std::to_string(i));
        if (failCreate)
            return false;
        // The filler differs from the bytes the test meshes use, so a part that was never written
        // stands out.
        vertices.assign((size_t)v * MODEL_VERTEX_STRIDE, 0xee);
        indices.assign(i, 0xeeee);
        return true;
    }
    void* LockVertices() override { return failLock ? nullptr : vertices.data(); }
    uint16_t* LockIndices() override { return indices.data(); }
    void Unlock() override { calls.push_back("unlock"); }
    void Release() override { calls.push_back("release"); }
    bool failCreate = false;
    bool failLock = false;
    std::vector<std::string> calls;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
};

// A mesh of count vertices whose bytes all equal fill, and indices 0..n-1.
struct TestMesh
{
    // The view points into this object's own vectors and fields, so a copy would still refer to
    // the original. Tests keep meshes as locals, pass them by pointer, and must keep them alive
    // until the buffers are built.
    TestMesh(bool rigid, unsigned vertexCount, unsigned indexCount, uint8_t fill)
        : bytes((size_t)vertexCount * MODEL_VERTEX_STRIDE, fill)
    {
        // Indices wrap at the vertex count, so 3 vertices and 4 indices give 0, 1, 2, 0. A count
        // of zero is replaced by 1 to avoid dividing by zero.
        for (unsigned k = 0; k < indexCount; ++k)
            strip.push_back((uint16_t)(k % (vertexCount ? vertexCount : 1)));
        // Must come after the loop, since growing strip can move its storage and leave an earlier
        // pointer dangling.
        view = ModelMeshStrips{rigid, vertexCount, indexCount, bytes.data(), strip.data(), &first, &firstIndex};
    }
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> strip;
    // -7 means the builder never touched the field; it differs from -1, which marks a mesh of a
    // model that was left out.
    int first = -7;
    int firstIndex = -7;
    ModelMeshStrips view;
};

class ModelBuffers : public Registry
{
protected:
    // Loads models for the ids named, in the given order of files.
    void Models(const std::vector<std::string>& ids)
    {
        std::string text = "<entities>";
        for (const std::string& id : ids)
            text += "<entity class=\"Model\" id=\"" + id + "\" file=\"ok_" + id + ".sam\"/>";
        // A failed ASSERT returns from this helper only, and the calling test goes on.
        ASSERT_TRUE(LoadText(text + "</entities>"));
    }
    void Give(const char* id, std::vector<TestMesh*> list)
    {
        // The model must have been loaded through Models first, because the entry is dereferenced
        // unchecked.
        AnimatedModel* model = registry.Model(EffectIdByName(id))->model;
        for (TestMesh* mesh : list)
            loader.meshes[model].push_back(mesh->view);
    }
    RecordingBuffers buffers;
};

TEST_F(ModelBuffers, MeshesInIdOrderWithRunningOffsets)
{
    Models({"pirate", "diamond"});  // diamond (0) comes first by id
    TestMesh a(true, 3, 4, 0x11), b(false, 5, 2, 0x22), c(true, 2, 3, 0x33);
    Give("diamond", {&a, &b});
    Give("pirate", {&c});
    ASSERT_TRUE(registry.BuildModelBuffers(buffers));
    // Only rigid meshes store vertices, 3 + 2 = 5, but the indices of all three are stored, 4 + 2
    // + 3 = 9.
    EXPECT_EQ((std::vector<std::string>{"create 5 9", "unlock"}), buffers.calls);
    EXPECT_EQ(0, a.first);
    EXPECT_EQ(0, a.firstIndex);
    // b is not rigid, so it gets the running vertex offset 3 without advancing it, and c starts at
    // 3 as well. The index offset does advance past b, from 4 to 6.
    EXPECT_EQ(3, b.first);
    EXPECT_EQ(4, b.firstIndex);
    EXPECT_EQ(3, c.first);
    EXPECT_EQ(6, c.firstIndex);
    // The indices of a rigid mesh are shifted by its first vertex, so c's 0, 1, 0 become 3, 4, 3;
    // b's 0, 1 are copied unshifted.
    std::vector<uint16_t> expected = {0, 1, 2, 0, 0, 1, 3, 4, 3};
    EXPECT_EQ(expected, buffers.indices);
    EXPECT_EQ(0x11, buffers.vertices[0]);
    EXPECT_EQ(0x11, buffers.vertices[3 * 32 - 1]);
    EXPECT_EQ(0x33, buffers.vertices[3 * 32]);
    EXPECT_EQ(0x33, buffers.vertices[5 * 32 - 1]);
    EXPECT_TRUE(LogCapture::Lines().empty()) << LogCapture::Joined();
}

TEST_F(ModelBuffers, NoVerticesOrNoIndicesMakeNoBuffers)
{
    Models({"chest", "pirate"});
    TestMesh skinned(false, 9, 6, 0x44);
    Give("chest", {&skinned});
    EXPECT_TRUE(registry.BuildModelBuffers(buffers));
    // The models stay loaded, so without this the earlier mesh would be counted again: its 6
    // indices and the 4 vertices of the next one would together make buffers.
    loader.meshes.clear();
    TestMesh noIndices(true, 4, 0, 0x55);
    Give("pirate", {&noIndices});
    EXPECT_TRUE(registry.BuildModelBuffers(buffers));
    loader.meshes.clear();
    EXPECT_TRUE(registry.BuildModelBuffers(buffers));
    EXPECT_TRUE(buffers.calls.empty());
    EXPECT_TRUE(LogCapture::Lines().empty());
}

TEST_F(ModelBuffers, FailedCreationOrLockWritesNothing)
{
    Models({"chest"});
    TestMesh a(true, 3, 3, 0x11);
    Give("chest", {&a});
    buffers.failCreate = true;
    EXPECT_FALSE(registry.BuildModelBuffers(buffers));
    buffers.failCreate = false;
    buffers.failLock = true;
    EXPECT_FALSE(registry.BuildModelBuffers(buffers));
    // Offsets may be written only once the lock has succeeded, so after both failures the meshes
    // still hold their starting values.
    EXPECT_EQ(-7, a.first);
    EXPECT_EQ(-7, a.firstIndex);
    // A refused creation leaves nothing to undo. A failed lock comes after a successful creation,
    // so the buffers are unlocked and then released.
    EXPECT_EQ((std::vector<std::string>{"create 3 3", "create 3 3", "unlock", "release"}), buffers.calls);
    EXPECT_EQ(std::vector<uint8_t>(3 * 32, 0xee), buffers.vertices);
    std::vector<std::string> lines = {
        "Game::BuildModelBuffers cannot create buffers of 3 vertices and 3 indices",
        "Game::BuildModelBuffers cannot lock the model buffers",
    };
    EXPECT_EQ(lines, LogCapture::Lines());
}

TEST_F(ModelBuffers, AModelPassingIndex65535IsLeftOut)
{
    Models({"diamond", "pirate", "chest"});
    // Indices are 16 bits wide, so 65536 vertices are the most that can be addressed. After big's
    // 65000, 537 more would need index 65536, while 536 more end exactly at 65535.
    TestMesh big(true, 65000, 3, 0x11), over(true, 537, 3, 0x22), fits(true, 536, 3, 0x33);
    Give("diamond", {&big});
    Give("pirate", {&over});
    Give("chest", {&fits});
    ASSERT_TRUE(registry.BuildModelBuffers(buffers));
    EXPECT_EQ(-1, over.first);
    // The model left out takes up no room, so the next one starts right behind big in both
    // buffers.
    EXPECT_EQ(65000, fits.first);
    EXPECT_EQ(3, fits.firstIndex);
    EXPECT_EQ("create 65536 6", buffers.calls[0]);
    // The last index of fits is 2, shifted by 65000.
    EXPECT_EQ(65002, buffers.indices[5]);
    EXPECT_EQ(
        (std::vector<std::string>{"Game::BuildModelBuffers model pirate left out: its vertices pass index 65535"}),
        LogCapture::Lines());
}

// Codes outside the known set, 0 among them, give an empty string and not null, so the name can go
// straight into a log line.
TEST(BassErrors, Names)
{
    struct Case
    {
        int code;
        const char* name;
    } cases[] = {{1, "BASS_ERROR_MEM"},
                 {2, "BASS_ERROR_FILEOPEN"},
                 {6, "BASS_ERROR_FORMAT"},
                 {8, "BASS_ERROR_INIT"},
                 {20, "BASS_ERROR_ILLPARAM"},
                 {21, "BASS_ERROR_NO3D"},
                 {-1, "BASS_ERROR_UNKNOWN"},
                 {0, ""},
                 {3, ""},
                 {1000, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(c.name, BassErrorName(c.code)) << c.code;
}

}  // namespace
