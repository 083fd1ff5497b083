// The registry's loader on the device and the sound library: models with
// their textures and meshes, particle-system templates, samples with the
// registry's flags and settings, failures with the registry's lines.
#include <string>
#include <vector>

#include "animatedmodel.h"
#include "basstrace.h"
#include "entityloader.h"
#include "model_fixture.h"
#include "particles.h"
#include "psyswriter.h"
#include "soundmedia.h"

namespace {

// Loads real model, particle and sound files through the registry and the device loader, then
// inspects the entities, the log and the library calls. Each test writes its files to a folder
// along with an XML list naming some that are missing or unreadable, so success and failure are
// checked in a single load. Failed entries leave their id empty and a log line behind, and the
// others still load. Entities are looked up by number, the ids that the names in the XML stand
// for.
const char* const RIGID_MODEL = "texture skins\\crab.tga\n"
                                "bone root - 0 0 0  0 0 0 1\n"
                                "mesh shell rigid\n"
                                "vertex 0 0 0  0 0 1  0 0\n"
                                "vertex 1 0 0  0 0 1  1 0\n"
                                "vertex 0 1 0  0 0 1  0 1\n"
                                "vertex 1 1 0  0 0 1  1 1\n"
                                "triangle 0 1 2\n"
                                "triangle 1 3 2\n"
                                "animation STAND0 100\n"
                                "frame\nkey root 0 0 0  0 0 0 1\n";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The shared buffers in memory.
class MemoryTarget : public ModelBufferTarget
{
public:
    bool Create(unsigned v, unsigned i) override
    {
        // Sized in bytes, one stride per vertex. The indices start as 0xffff, so a slot that was
        // never filled stands out in the comparison.
        vertices.assign((size_t)v * MODEL_VERTEX_STRIDE, 0);
        indices.assign(i, 0xffff);
        return true;
    }
    // Both locks give direct pointers into the vectors, so writes land at once and Unlock has
    // nothing to copy. They stay valid until the next Create.
    void* LockVertices() override { return vertices.data(); }
    uint16_t* LockIndices() override { return indices.data(); }
    void Unlock() override {}
    void Release() override {}

    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
};

class EntityLoaderTest : public ModelTest
{
protected:
    std::string WriteEntities(const std::string& name, const std::string& body)
    {
        return WriteBytes(name, std::vector<uint8_t>(body.begin(), body.end()));
    }
    // The rest is pasted in as ready-made attributes with no escaping, so values must not contain
    // quotes or other XML marks.
    std::string Entity(const char* kind, const char* id, const std::string& rest)
    {
        return std::string("<entity class=\"") + kind + "\" id=\"" + id + "\" " + rest + "/>";
    }
};

TEST_F(EntityLoaderTest, ModelsAndParticleSystemsLoadThroughTheDevice)
{
    std::string crab = WriteSam("crab.sam", RIGID_MODEL);
    PsysSource source;
    std::string error;
    ASSERT_TRUE(PsysParseText("colour 5 0x00112233\nlife 1 2\nrate 25\nperiod 3\n", &source, &error)) << error;
    std::string spark = WriteBytes("spark.psys", PsysEncode(source));
    // These two paths are never written, so opening them fails.
    std::string missingModel = folder + "none.sam";
    std::string missingPsys = folder + "none.psys";
    std::string file = WriteEntities(
        "models.xml", "<entities>" + Entity("Model", "pirate", "file=\"" + crab + "\" tex=\"crab.tga\" scale=\"2\"") +
                          Entity("Model", "diamond", "file=\"" + crab + "\"") +
                          Entity("Model", "fish1", "file=\"" + missingModel + "\"") +
                          Entity("PSystem", "bagBreak", "file=\"" + spark + "\"") +
                          Entity("PSystem", "bagDrop", "file=\"" + missingPsys + "\"") + "</entities>");

    // Declared before the registry, which calls back into it when it frees what was loaded.
    DeviceEntityLoader loader(device);
    EntityRegistry registry(&loader);
    // Succeeds although two of the five entities cannot be loaded.
    ASSERT_TRUE(registry.LoadModels(file.c_str()));
    std::string log = LogText();
    EXPECT_TRUE(Contains(log, "Game::AddModel cannot load model " + missingModel)) << log;
    EXPECT_TRUE(Contains(log, "Game::AddPsys cannot load model " + missingPsys)) << log;
    EXPECT_EQ(nullptr, registry.Model(12));
    EXPECT_EQ(nullptr, registry.Psys(94));

    ModelEntity* pirate = registry.Model(11);
    ASSERT_NE(nullptr, pirate);
    ASSERT_NE(nullptr, pirate->model);
    EXPECT_EQ(2.0f, pirate->scale);
    EXPECT_EQ(1, pirate->model->m_meshCount);
    // The name comes from the tex attribute. The diamond uses the same model file without tex and
    // ends with an empty name and handle -1, so the texture line inside the model is not enough.
    EXPECT_STREQ("crab.tga", pirate->model->m_textureName);
    EXPECT_EQ(pirate->model->m_texture, pirate->texture);
    ModelEntity* diamond = registry.Model(0);
    ASSERT_NE(nullptr, diamond);
    EXPECT_STREQ("", diamond->model->m_textureName);
    EXPECT_EQ(-1, diamond->texture);
    ASSERT_NE(nullptr, registry.Psys(93));
    // The source text set entry 5 of the colour curve, so this value has come through encoding,
    // file and loading.
    EXPECT_EQ(0x00112233u, registry.Psys(93)->system->colourCurve[5]);

    // The shared buffers: diamond (id 0) first, then pirate (id 11); the
    // pirate's indices are raised by the diamond's vertices.
    MemoryTarget target;
    ASSERT_TRUE(registry.BuildModelBuffers(target));
    const ModelMesh& first = diamond->model->m_meshes[0];
    const ModelMesh& second = pirate->model->m_meshes[0];
    ASSERT_GT(first.stripVertexCount, 0);
    ASSERT_GT(first.stripIndexCount, 0);
    EXPECT_EQ(0, first.firstVertex);
    EXPECT_EQ(0, first.firstIndex);
    // The meshes lie back to back: the second starts where the first ends, in both vertices and
    // indices. The two size checks below rule out gaps or spare room at the end.
    EXPECT_EQ(first.stripVertexCount, second.firstVertex);
    EXPECT_EQ(first.stripIndexCount, second.firstIndex);
    ASSERT_EQ(size_t(first.stripVertexCount + second.stripVertexCount) * MODEL_VERTEX_STRIDE, target.vertices.size());
    ASSERT_EQ(size_t(first.stripIndexCount + second.stripIndexCount), target.indices.size());
    // Both models come from one file, so only the raise tells their indices apart. If the diamond
    // had 4 strip vertices, the pirate's index 0 would be stored as 4.
    for (int k = 0; k < second.stripIndexCount; ++k)
        EXPECT_EQ(second.stripIndices[k] + second.firstVertex, target.indices[(size_t)second.firstIndex + k]) << k;
    // A static model gives its model-space strip vertices.
    ASSERT_TRUE(second.stripVertices);
    EXPECT_EQ(0, memcmp(second.stripVertices, target.vertices.data() + (size_t)second.firstVertex * MODEL_VERTEX_STRIDE,
                        (size_t)second.stripVertexCount * MODEL_VERTEX_STRIDE));

    // Lookups must give null afterwards and not an entity that has been freed.
    registry.FreeModels();
    EXPECT_EQ(nullptr, registry.Model(11));
    EXPECT_EQ(nullptr, registry.Psys(93));
}

// The sound library on the no-sound device with its call trace.
class EntitySoundTest : public EntityLoaderTest
{
protected:
    void SetUp() override
    {
        EntityLoaderTest::SetUp();
        ASSERT_TRUE(BASS_Init(BASS_DEVICE_NOSOUND, 44100, 0, nullptr));
        // On before any loading, as the test reads the load calls from the trace.
        BassTraceEnable(TRUE);
    }
    void TearDown() override
    {
        // Undone in reverse: tracing, then the library, then the base fixture.
        BassTraceEnable(FALSE);
        BASS_Free();
        EntityLoaderTest::TearDown();
    }
    std::vector<std::string> Trace()
    {
        std::vector<std::string> calls;
        char text[512];
        for (DWORD i = 0; i < BassTraceCallCount(); ++i)
            if (BassTraceGetCall(i, text, sizeof(text)) >= 0)
                calls.push_back(text);
        return calls;
    }
};

TEST_F(EntitySoundTest, SamplesLoadWithTheRegistrysFlagsAndSettings)
{
    std::vector<uint8_t> wav = basstest::MakeWav(22050, 1, 16, 2205, std::vector<int>{1000, -1000});
    std::string flat = WriteBytes("flat.wav", wav);
    std::string spatial = WriteBytes("spatial.wav", wav);
    // 64 equal bytes carry no WAV header, so the library gets the data and refuses it as a format
    // error.
    std::string junk = WriteBytes("junk.wav", std::vector<uint8_t>(64, 0x5a));
    std::string missing = folder + "none.wav";
    std::string file =
        WriteEntities("sounds.xml", "<entities>" + Entity("Sound", "bagDrop", "file=\"" + flat + "\"") +
                                        Entity("Sound", "bagBreak", "file=\"" + spatial + "\" threeD=\"1\"") +
                                        Entity("Sound", "levelLost", "file=\"" + junk + "\"") +
                                        Entity("Sound", "levelStart", "file=\"" + missing + "\"") + "</entities>");

    DeviceEntityLoader loader(device);
    EntityRegistry registry(&loader);
    ASSERT_TRUE(registry.LoadModels(file.c_str()));
    std::string log = LogText();
    EXPECT_TRUE(Contains(log, "Game::AddSound cannot load sound " + junk + " error BASS_ERROR_FORMAT")) << log;
    EXPECT_TRUE(Contains(log, "Game::AddSound cannot load sound " + missing + " error BASS_ERROR_FILEOPEN")) << log;
    EXPECT_EQ(nullptr, registry.Sound(100));
    EXPECT_EQ(nullptr, registry.Sound(101));

    // Copied before the info queries below, so it holds just the calls made by loading.
    std::vector<std::string> calls = Trace();
    std::string length = std::to_string(wav.size());
    std::vector<std::string> loads;
    // Picks the load calls by their first 15 characters and cuts each after its bracket, leaving
    // out the returned handle.
    for (const std::string& call : calls)
        if (call.compare(0, 15, "BASS_SampleLoad") == 0)
            loads.push_back(call.substr(0, call.find(')') + 1));
    // The missing file never reaches the library.
    ASSERT_EQ(3u, loads.size());
    // Loads follow the order of the document, not of the ids. The first 1 means loading from
    // memory and the 2 is the limit of simultaneous plays. Flag 0x40 is BASS_SAMPLE_VAM; threeD
    // adds BASS_SAMPLE_3D, 0x8, for 0x48. The junk file still arrives with its 64 bytes.
    EXPECT_EQ("BASS_SampleLoad(1, 0, " + length + ", 2, 0x40)", loads[0]);
    EXPECT_EQ("BASS_SampleLoad(1, 0, " + length + ", 2, 0x48)", loads[1]);
    EXPECT_EQ("BASS_SampleLoad(1, 0, 64, 2, 0x40)", loads[2]);

    // 94 is bagDrop, the flat sample, and 93 is bagBreak, the positional one.
    const int ids[] = {94, 93};
    for (int id : ids) {
        SoundEntity* sound = registry.Sound(id);
        ASSERT_NE(nullptr, sound) << id;
        EXPECT_EQ(id == 93 ? 1 : 0, sound->threeD);
        BASS_SAMPLE info;
        ASSERT_TRUE(BASS_SampleGetInfo(sound->sample, &info));
        EXPECT_EQ(0u, info.mode3d) << id;
        // The distances are set on the flat sample as well, not just on the positional one.
        EXPECT_EQ(800.0f, info.mindist) << id;
        EXPECT_EQ(3000.0f, info.maxdist) << id;
        EXPECT_EQ(0u, info.vam) << id;
        // BASS_SAMPLE_MUTEMAX was not among the load flags, so it was added afterwards on top of
        // them: 0x40 becomes 0x60 and 0x48 becomes 0x68.
        EXPECT_EQ(unsigned(BASS_SAMPLE_VAM | BASS_SAMPLE_MUTEMAX | (id == 93 ? BASS_SAMPLE_3D : 0)), info.flags) << id;
        // The limit given at loading and the file's own rate must survive the later change of
        // settings.
        EXPECT_EQ(2u, info.max);
        EXPECT_EQ(22050u, info.freq);
    }
    bool setInfo = false;
    // One call is enough here; the values read back above show that both samples got their
    // settings.
    for (const std::string& call : calls)
        setInfo = setInfo || Contains(call, "BASS_SampleSetInfo(0x");
    EXPECT_TRUE(setInfo);
}

}  // namespace
