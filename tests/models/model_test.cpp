/*
 * Tests how models are loaded, animated, skinned and drawn, and the quaternion and matrix helpers
 * beneath. Descriptions are put together as text from BONES, MESHES and Animation, written to SAM
 * files by the fixture and loaded through its device. An AnimationState is then bound to the
 * model, given an animation, advanced or set by hand, and passed to Skin before Draw. Results are
 * read from the fields, a locked buffer, the log and the fake device's recorded calls. States and
 * models have to be released before the test ends, because the fixture counts the buffers left.
 */
#include <functional>

#include "animatedmodel.h"
#include "model_fixture.h"
#include "modelmath.h"
#include "stringkvx.h"

namespace {

// The "-" marks a bone without a parent. The arm hangs on the root, one unit along x, so root
// space and arm space differ by exactly 1 in x.
const char* const BONES = "bone root - 0 0 0  0 0 0 1\n"
                          "bone arm root 1 0 0  0 0 0 1\n";

// A mesh belongs to the bone it is named after: the rigid one to root, the skinned one to arm.
// Only the first skinned vertex is shared by two bones, which lets the tests recognise it after
// the strip has reordered the vertices.
const char* const MESHES = "mesh root rigid\n"
                           "vertex 0 0 0  0 0 1  0 0\n"
                           "vertex 1 0 0  0 0 1  1 0\n"
                           "vertex 0 1 0  0 0 1  0 1\n"
                           "triangle 0 1 2\n"
                           "mesh arm skinned\n"
                           "vertex 1 0 0  0 1 0  0 0  root 0.5 arm 0.5\n"
                           "vertex 2 0 0  0 1 0  1 0  arm 1\n"
                           "vertex 2 1 0  0 1 0  1 1  arm 1\n"
                           "triangle 0 1 2\n";

// An animation of frames keyframes: root still, arm moved 10 x frame in x
// and turned 90 degrees about z in every frame.
std::string Animation(const std::string& name, int frames, int ms, const std::string& extra = "")
{
    // The extra lines, such as "hide arm", go before the first frame and so apply to the animation
    // as a whole.
    std::string text = "animation " + name + " " + std::to_string(ms) + "\n" + extra;
    for (int f = 0; f < frames; ++f) {
        text += "frame\nkey root 0 0 0  0 0 0 1\n";
        // The arm's x is 1, 11, 21 and so on for frames 0, 1, 2. The quaternion is (0, 0, sin 45,
        // cos 45), a turn of 90 degrees.
        text += "key arm " + std::to_string(1 + 10 * f) + " 0 0  0 0 0.70710678 0.70710678\n";
    }
    return text;
}

std::string Model(const std::string& animations)
{
    return std::string("texture skins\\diver.tga\n") + BONES + MESHES + animations;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void ExpectVec(const Vector3& v, float x, float y, float z)
{
    // The tolerance absorbs the rounding of 0.70710678 and of the matrix products.
    EXPECT_NEAR(x, v.x, 1e-5f);
    EXPECT_NEAR(y, v.y, 1e-5f);
    EXPECT_NEAR(z, v.z, 1e-5f);
}

}  // namespace

TEST_F(ModelTest, LoadsWhatTheWriterWrote)
{
    AnimatedModel model;
    ASSERT_TRUE(model.Load(device, String(WriteSam("diver.sam", Model(Animation("STAND0", 5, 100))).c_str()), true));
    EXPECT_EQ(2, model.m_boneCount);
    EXPECT_EQ(1, model.m_rigidMeshCount);
    EXPECT_EQ(1, model.m_skinnedMeshCount);
    EXPECT_EQ(1, model.m_animationCount);
    EXPECT_STREQ("", model.m_textureName);  // filled by LoadTexture only
    EXPECT_EQ(-1, model.m_bones[0].parent);
    EXPECT_EQ(0, model.m_bones[1].parent);
    EXPECT_FALSE(model.m_static);
    ExpectVec(model.m_boxMin, 0, 0, 0);
    // The box spans both meshes: x = 2 comes only from the skinned one, while the corner at the
    // origin comes from the rigid one.
    ExpectVec(model.m_boxMax, 2, 1, 0);
    // The arm's bind matrix is a translation by (1, 0, 0).
    EXPECT_NEAR(-1.0f, model.m_inverseBind[1].m[3][0], 1e-6f);

    const ModelMesh& rigid = model.m_meshes[0];
    EXPECT_EQ(0, rigid.bone);
    EXPECT_EQ(3, rigid.stripVertexCount);
    EXPECT_EQ(3, rigid.stripIndexCount);
    const ModelMesh& skinned = model.m_meshes[1];
    EXPECT_EQ(1, skinned.bone);
    // Strip vertex 0 is file vertex 2 (one influence), strip vertex 2 file
    // vertex 0 (two influences, stored in the bind space of each bone).
    EXPECT_EQ(1, skinned.skin[0].count);
    ASSERT_EQ(2, skinned.skin[2].count);
    // The file's point (1, 0, 0) is stored once for each bone: unchanged for the root, and less
    // the arm's offset of (1, 0, 0), which gives the origin, for the arm.
    ExpectVec(skinned.skin[2].influences[0].position, 1, 0, 0);
    ExpectVec(skinned.skin[2].influences[1].position, 0, 0, 0);
    EXPECT_EQ(ANIM_STAND0, model.m_nameTable[ANIM_STAND0]);
    EXPECT_EQ(0, model.m_animations[0].next);
    model.Release(device);
    // Release resets the counts and pointers as well, so the same object can be loaded again.
    EXPECT_EQ(0, model.m_boneCount);
    EXPECT_EQ(nullptr, model.m_meshes);
}

TEST_F(ModelTest, WrongFormatVersionOrMissingFileFails)
{
    struct Case
    {
        const char* format;
        unsigned version;
        // Null stands for a file that is never written.
        const char* file;
        const char* message;
    } cases[] = {
        {"XYZ", 1, "a.sam", "AnimatedModel::Load -- tagged file format is wrong "},
        {"SAM", 2, "b.sam", "AnimatedModel::Load -- tagged file version is wrong "},
        {"SAM", 1, nullptr, "AnimatedModel::Load -- cannot open file "},
    };
    for (const Case& c : cases) {
        std::string path = c.file ? WriteSam(c.file, Model(""), c.format, c.version) : folder + "missing.sam";
        AnimatedModel model;
        EXPECT_FALSE(model.Load(device, String(path.c_str()), true)) << c.message;
        // The log keeps growing over the cases, so the path is part of the text looked for; an
        // earlier case cannot satisfy it.
        EXPECT_TRUE(Contains(LogText(), c.message + path)) << c.message;
    }
}

// A file that opens but is no tagged file, or a cut one, is named damaged,
// not missing.
TEST_F(ModelTest, FileThatIsNoTaggedFileIsReportedDamaged)
{
    std::string sam = WriteSam("whole.sam", Model(""));
    FILE* f = fopen(sam.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    std::vector<uint8_t> whole(4096);
    // The buffer is cut down to the bytes actually read.
    whole.resize(fread(whole.data(), 1, whole.size(), f));
    fclose(f);
    // Makes sure that the first 24 bytes taken below really are a cut file and not the whole one.
    ASSERT_GT(whole.size(), 40u);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {{"text.sam", std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'e', 'l'}},
                 {"cut.sam", std::vector<uint8_t>(whole.begin(), whole.begin() + 24)}};
    for (const Case& c : cases) {
        std::string path = WriteBytes(c.name, c.bytes);
        AnimatedModel model;
        EXPECT_FALSE(model.Load(device, String(path.c_str()), true)) << c.name;
        std::string log = LogText();
        // The file was opened, so the message for a missing file must not name it.
        EXPECT_FALSE(Contains(log, "AnimatedModel::Load -- cannot open file " + path)) << c.name;
        EXPECT_TRUE(Contains(log, "AnimatedModel::Load -- the tagged file is damaged (code ")) << c.name;
        EXPECT_TRUE(Contains(log, ") " + path)) << c.name;
    }
}

TEST_F(ModelTest, DamagedFilesFailTheLoadWithOneLine)
{
    struct Case
    {
        const char* what;
        // Bones may be given by number, which lets the text name one that is not there: "bone a 2"
        // in a file with a single bone.
        std::string description;
        // Changes the encoded chunks for damage that a description cannot express, such as a
        // missing last byte. It is null where the description is already wrong by itself.
        std::function<void(SamChunkImages&)> damage;
        const char* message;
    } cases[] = {
        {"short header", Model(""), [](SamChunkImages& c) { c.chunk[1].resize(51); }, "chunk 1 is damaged"},
        {"negative bone count", Model(""), [](SamChunkImages& c) { c.chunk[1][1] = 0xFF; }, "chunk 1 is damaged"},
        {"cut bones", Model(""), [](SamChunkImages& c) { c.chunk[2].pop_back(); }, "chunk 2 is damaged"},
        {"parent past the bones", "bone a 2 0 0 0 0 0 0 1\n", nullptr, "chunk 2 is damaged"},
        {"parent cycle", "bone a 1 0 0 0 0 0 0 1\nbone b 0 0 0 0 0 0 0 1\n", nullptr, "chunk 2 is damaged"},
        {"cut meshes", Model(""), [](SamChunkImages& c) { c.chunk[3].pop_back(); }, "chunk 3 is damaged"},
        {"influence bone",
         std::string(BONES) + "mesh arm skinned\nvertex 0 0 0 0 0 1 0 0 7 1\n"
                              "vertex 0 0 0 0 0 1 0 0\nvertex 0 0 0 0 0 1 0 0\ntriangle 0 1 2\n",
         nullptr, "chunk 3 is damaged"},
        {"triangle index", std::string(BONES) + "mesh root rigid\nvertex 0 0 0 0 0 1 0 0\ntriangle 0 0 3\n", nullptr,
         "chunk 3 is damaged"},
        {"override bone", Model(Animation("STAND0", 2, 100, "hide 5\n")), nullptr, "chunk 5 is damaged"},
        {"re-parent cycle", Model(Animation("STAND0", 2, 100, "reparent root arm\n")), nullptr, "chunk 5 is damaged"},
        {"key bone", Model("animation STAND0 100\nkey 9 0 0 0 0 0 0 1\n"), nullptr, "chunk 5 is damaged"},
        {"no frames", Model("animation STAND0 100\n"), nullptr, "chunk 5 is damaged"},
        {"cut keys", Model(Animation("STAND0", 3, 100)), [](SamChunkImages& c) { c.chunk[5].resize(100); },
         "chunk 5 is damaged"},
        {"animations missing", Model(Animation("STAND0", 3, 100)), [](SamChunkImages& c) { c.chunk[5].clear(); },
         "AnimatedModel::Load cannot find animations while there declared in headers"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SamSource source;
        std::string error;
        // The parser and the encoder have to let the bad references through, since finding them is
        // the loader's task.
        ASSERT_TRUE(SamParseText(c.description, &source, &error)) << c.what << ": " << error;
        SamChunkImages chunks;
        SamEncode(source, &chunks);
        if (c.damage)
            c.damage(chunks);
        std::string path = WriteSamChunks("damaged" + std::to_string(n++) + ".sam", chunks);
        AnimatedModel model;
        EXPECT_FALSE(model.Load(device, String(path.c_str()), true)) << c.what;
        EXPECT_TRUE(Contains(LogText(), c.message)) << c.what;
        // Release is called after a failed load too; a buffer still held by the model would show
        // up in the fixture's count.
        model.Release(device);
    }
}

TEST_F(ModelTest, SkinnedVertexKeepsItsFourHeaviestInfluences)
{
    std::string text;
    for (int b = 0; b < 6; ++b)
        text += "bone b" + std::to_string(b) + " - 0 0 0 0 0 0 1\n";
    // Six influences are given out of order, with bones 0 and 5 tied at 0.1, so both the sorting
    // and the tie are put to the test.
    text += "mesh b0 skinned\n"
            "vertex 0 0 0 0 0 1 0 0  0 0.1 1 0.3 2 0.05 3 0.2 4 0.25 5 0.1\n"
            "vertex 1 0 0 0 0 1 0 0  0 1\nvertex 0 1 0 0 0 1 0 0  0 1\ntriangle 0 1 2\n";
    AnimatedModel model;
    ASSERT_TRUE(model.Load(device, String(WriteSam("six.sam", text).c_str()), true));
    // fileSkin keeps the order of the file, so the vertex with six influences is entry 0 whatever
    // the strip does.
    const SkinRecord& skin = model.m_meshes[0].fileSkin[0];
    ASSERT_EQ(4, skin.count);
    // Heaviest first: 0.3, 0.25, 0.2, then one of the two at 0.1. Bone 0 comes before bone 5 in
    // the file and wins the tie; bone 2 with 0.05 drops out.
    const int bones[4] = {1, 4, 3, 0};
    // The weights stay as written although they now add up to 0.85; nothing scales them back to 1.
    const float weights[4] = {0.3f, 0.25f, 0.2f, 0.1f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bones[i], skin.influences[i].bone);
        EXPECT_FLOAT_EQ(weights[i], skin.influences[i].weight);
    }
    // There is no animation at all, but a skinned mesh alone keeps the model from being static.
    EXPECT_TRUE(model.m_static == false);
    model.Release(device);
}

TEST_F(ModelTest, AnimationSteppingLoopsStopsAndKeepsInRange)
{
    std::string anims = Animation("STAND0", 5, 100) + Animation("WAVE", 3, 50) + Animation("ONE", 1, 40);
    std::string path = WriteSam("steps.sam", Model(anims));
    AnimatedModel named, looping;
    ASSERT_TRUE(named.Load(device, String(path.c_str()), true));
    ASSERT_TRUE(looping.Load(device, String(path.c_str()), false));
    // The last argument of Load decides what follows WAVE: with true there is no next animation
    // and it stops, with false it is its own successor and loops.
    EXPECT_EQ(-1, named.m_animations[1].next);
    EXPECT_EQ(1, looping.m_animations[1].next);

    AnimationState state;
    state.Bind(device, named);
    state.SetAnimation(ANIM_STAND0);
    state.Advance(10);
    // A new animation behaves as if frame 0 had no time left: 10 ms move it on to frame 1 and use
    // up 10 of that frame's 100 ms.
    EXPECT_EQ(1, state.m_frame);
    EXPECT_EQ(90, state.m_timeLeft);
    // From frame 0 with 100 ms left, 400 ms visit 1, 2, 3 and come back to 0.
    state.m_frame = 0;
    state.m_timeLeft = 100;
    int frames[4];
    for (int& f : frames) {
        state.Advance(100);
        f = state.m_frame;
    }
    // Five keyframes make four steps. Frame 4 serves only as the target of frame 3, so the fourth
    // step wraps to 0.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 0}), std::vector<int>(frames, frames + 4));
    // Four whole frames have passed, so the time left is back where it began.
    EXPECT_EQ(100, state.m_timeLeft);

    // Not one of the four names: stops on its last frame and stays there.
    state.SetAnimationIndex(1);
    // WAVE has 3 frames of 50 ms, so 1000 ms run far past its end in a single call.
    state.Advance(1000);
    EXPECT_TRUE(state.m_stopped);
    EXPECT_EQ(2, state.m_frame);
    state.Advance(100000);
    EXPECT_EQ(2, state.m_frame);

    AnimationState loops;
    loops.Bind(device, looping);
    loops.SetAnimationIndex(1);
    loops.Advance(1000);
    EXPECT_FALSE(loops.m_stopped);
    // With three keyframes the loop uses frames 0 and 1 only; frame 2 is never current.
    EXPECT_LT(loops.m_frame, 2);
    // One frame: every step stays on frame 0.
    loops.SetAnimationIndex(2);
    // One keyframe leaves no step between frames, and 250 ms is several times its 40 ms, so
    // Advance has to get through the time without leaving frame 0.
    loops.Advance(250);
    EXPECT_EQ(0, loops.m_frame);
    // The file has animations 0 to 2. An index past them is ignored and the current animation
    // stays.
    loops.SetAnimationIndex(7);
    EXPECT_EQ(2, loops.m_animation);

    state.Release(device);
    loops.Release(device);
    named.Release(device);
    looping.Release(device);
}

TEST_F(ModelTest, PoseInterpolatesTowardsTheNextFrame)
{
    AnimatedModel model;
    ASSERT_TRUE(model.Load(device, String(WriteSam("pose.sam", Model(Animation("STAND0", 5, 100))).c_str()), true));
    AnimationState state;
    state.Bind(device, model);
    state.SetAnimation(ANIM_STAND0);
    state.Advance(10);  // frame 1, 90 ms left: a tenth of the way to frame 2
    state.ComputePose(1);
    // Frame 1 has x = 11 and frame 2 has x = 21; a tenth of the way is 12.
    EXPECT_NEAR(12.0f, state.m_bones[1].position.x, 1e-4f);
    // Frame 3 is interpolated towards frame 4 although 4 is never current.
    state.m_frame = 3;
    state.m_timeLeft = 50;
    // The frame and time were changed by hand, so the stamp is cleared to make sure that no
    // earlier pose is taken for the current one.
    state.m_poseStamp = -1;
    state.ComputePose(2);
    // Half way from x = 31 in frame 3 to x = 41 in frame 4.
    EXPECT_NEAR(36.0f, state.m_bones[1].position.x, 1e-4f);
    // The same stamp computes nothing again.
    state.m_bones[1].position.x = -5.0f;
    state.ComputePose(2);
    EXPECT_EQ(-5.0f, state.m_bones[1].position.x);
    state.Release(device);
    model.Release(device);
}

TEST(ModelMath, SlerpTakesTheShorterArc)
{
    const float h = 0.70710678f;
    // qb is the 90-degree turn about z with its sign flipped: a dot product
    // below 0. Half way is the 45-degree turn, not a 135-degree one.
    Quaternion mid = SlerpShortArc(Quaternion{0, 0, 0, 1}, Quaternion{0, 0, -h, -h}, 0.5f);
    Matrix4 m = BoneLocalMatrix(mid, Vec3Set(0, 0, 0));
    Vector3 x = Vec3TransformCoord(Vec3Set(1, 0, 0), m);
    // A turn of 45 degrees leaves x at +0.707; the long way round, 135 degrees, would give -0.707.
    // The sign of y depends on the turning sense, which is left open here.
    EXPECT_NEAR(h, x.x, 1e-5f);
    EXPECT_NEAR(fabsf(x.y), h, 1e-5f);
    // Nearly equal rotations blend linearly without renormalising.
    Quaternion blend = SlerpShortArc(Quaternion{0, 0, 0, 1}, Quaternion{0, 0, 0.1f, 0.995f}, 0.5f);
    EXPECT_FLOAT_EQ(0.05f, blend.z);
    // The plain mean of 1 and 0.995. Scaled back to unit length, it would be about 0.9987 and fail
    // the comparison.
    EXPECT_FLOAT_EQ(0.9975f, blend.w);
}

TEST(ModelMath, InverseUndoesABoneMatrixAndSingularGivesIdentity)
{
    // The quaternion has unit length only to about four decimals, which the 1e-4 tolerance below
    // allows for.
    Matrix4 m = BoneLocalMatrix(Quaternion{0.2f, 0.4f, 0.1f, 0.8888f}, Vec3Set(3, -2, 5));
    Matrix4 product = MatrixMultiply(m, InvertBoneMatrix(m));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(i == j ? 1.0f : 0.0f, product.m[i][j], 1e-4f);
    // A zero matrix has determinant 0 and no inverse, so the helper has to answer without dividing
    // by it.
    Matrix4 zero = {};
    Matrix4 inverse = InvertBoneMatrix(zero);
    EXPECT_EQ(1.0f, inverse.m[0][0]);
    EXPECT_EQ(0.0f, inverse.m[3][0]);
}

TEST_F(ModelTest, SkinBlendsInfluencesIntoTheStatesBuffer)
{
    AnimatedModel model;
    ASSERT_TRUE(model.Load(device, String(WriteSam("skin.sam", Model(Animation("STAND0", 3, 100))).c_str()), true));
    AnimationState state;
    state.Bind(device, model);
    // Bind makes a buffer for the skinned mesh only. The rigid mesh keeps -1, because it is drawn
    // from the shared buffer.
    ASSERT_GE(state.m_buffers[1], 0);
    EXPECT_EQ(-1, state.m_buffers[0]);
    state.SetAnimation(ANIM_STAND0);
    state.m_timeLeft = 100;  // the start of frame 0
    // Skin stamps the pose with the timer's frame count, so a number other than 0 shows that it
    // was taken from there.
    timer.m_frameCount = 7;
    EXPECT_EQ(1, model.Skin(device, state));
    EXPECT_EQ(7, state.m_bones[1].stamp);
    const ModelVertex* v =
        static_cast<const ModelVertex*>(device->LockVertexBuffer(&state.m_buffers[1], 3, 0, LOCK_READONLY));
    ASSERT_NE(nullptr, v);
    // Strip order is file order reversed. The arm is turned 90 degrees
    // about z at (1, 0, 0): (2, 0, 0) goes to (1, -1, 0).
    ExpectVec(v[1].position, 1, -1, 0);
    ExpectVec(v[1].normal, 1, 0, 0);
    // Texture coordinates pass through skinning unchanged; u = 1 also confirms that this is the
    // file's vertex 1.
    EXPECT_EQ(1.0f, v[1].u);
    // Half root, half arm: both hold (1, 0, 0); the normals average.
    ExpectVec(v[2].position, 1, 0, 0);
    // The root leaves the normal at (0, 1, 0) and the arm turns it to (1, 0, 0). Their mean is not
    // brought back to unit length.
    ExpectVec(v[2].normal, 0.5f, 0.5f, 0);
    device->UnlockVertexBuffer(&state.m_buffers[1]);
    state.Release(device);
    model.Release(device);
}

TEST_F(ModelTest, DrawShowsVisibleBonesOnlyAndHideOverridesLastOneAnimation)
{
    std::string anims = Animation("STAND0", 3, 100, "hide arm\n") + Animation("STAND1", 3, 100);
    AnimatedModel model;
    ASSERT_TRUE(model.Load(device, String(WriteSam("hide.sam", Model(anims)).c_str()), true));
    VertexBufferHandle shared = -1;
    IndexBufferHandle indices = -1;
    // Neither shared buffer is filled: the fake device records the draw calls, and the test looks
    // at those instead of pixels.
    ASSERT_TRUE(device->CreateVertexBuffer(&shared, VF_XYZ_NORMAL_TEX1, 16, 0));
    ASSERT_TRUE(device->CreateIndexBuffer(&indices, 16, false));
    device->SetIndices(&indices, 0);
    AnimationState state;
    state.Bind(device, model);
    Matrix4 world = MatrixIdentity();

    struct Step
    {
        int animation;  // -1: none selected yet
        // Before an animation is chosen no bone is visible. STAND0 hides the arm and leaves the
        // root's mesh; STAND1 has no such line, so both meshes must be back.
        size_t draws;
    } steps[] = {{-1, 0}, {ANIM_STAND0, 1}, {ANIM_STAND1, 2}};
    for (const Step& s : steps) {
        if (s.animation >= 0)
            state.SetAnimation(s.animation);
        model.Skin(device, state);
        // Cleared after Skin, so that only the calls made by Draw are counted.
        fake->ClearCalls();
        // Draw returns 1 even in the first step, where it draws nothing: the result tells that the
        // state fits the model, not that something was shown.
        EXPECT_EQ(1, model.Draw(device, world, state, &shared));
        EXPECT_EQ(s.draws, Calls("DrawIndexedPrimitive").size()) << s.animation;
    }
    // Strips of 3 indices are one triangle each.
    for (const FakeCall& c : Calls("DrawIndexedPrimitive")) {
        EXPECT_EQ(uint64_t(D3DPT_TRIANGLESTRIP), c.a);
        EXPECT_EQ(1u, c.c);
    }
    state.Release(device);
    model.Release(device);
    device->ReleaseVertexBuffer(&shared);
    device->ReleaseIndexBuffer(&indices);
}

// Draw leaves out a skinned mesh whose buffer could not be made, and draws
// nothing for a state that belongs to another model.
TEST_F(ModelTest, DrawSkipsSkinnedMeshesWithoutABufferAndStatesOfOtherModels)
{
    std::string anims = Animation("STAND0", 3, 100);
    // The second model has the same bones and animation as the first, so a state of it looks
    // plausible and only the model it is bound to tells it apart.
    std::string rigid = std::string(BONES) + "mesh arm rigid\nvertex 0 0 0 0 0 1 0 0\nvertex 1 0 0 0 0 1 0 0\n"
                                             "vertex 0 1 0 0 0 1 0 0\ntriangle 0 1 2\n";
    AnimatedModel model, other;
    ASSERT_TRUE(model.Load(device, String(WriteSam("skinned.sam", Model(anims)).c_str()), true));
    ASSERT_TRUE(other.Load(device, String(WriteSam("rigid.sam", rigid + anims).c_str()), true));
    VertexBufferHandle shared = -1;
    IndexBufferHandle indices = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&shared, VF_XYZ_NORMAL_TEX1, 16, 0));
    ASSERT_TRUE(device->CreateIndexBuffer(&indices, 16, false));
    device->SetIndices(&indices, 0);
    AnimationState good, bufferless, foreign;
    good.Bind(device, model);
    // The fake was given a pointer to setup, so the flag acts at once. It is on for this one Bind
    // only, and the states bound before and after it are not affected.
    setup.failBufferCreation = true;
    bufferless.Bind(device, model);
    setup.failBufferCreation = false;
    ASSERT_GE(good.m_buffers[1], 0);
    // A failed creation leaves the handle at -1 and the state otherwise usable.
    ASSERT_EQ(-1, bufferless.m_buffers[1]);
    foreign.Bind(device, other);
    for (AnimationState* s : {&good, &bufferless, &foreign})
        s->SetAnimation(ANIM_STAND0);
    model.Skin(device, good);
    // Skin must also get past a mesh that has no buffer to write to.
    model.Skin(device, bufferless);
    other.Skin(device, foreign);
    Matrix4 world = MatrixIdentity();

    struct Case
    {
        const char* what;
        AnimationState* state;
        int result;
        // Both meshes are drawn for good, and only the rigid one for bufferless. For foreign
        // nothing is drawn and the result is 0.
        size_t draws;
    } cases[] = {{"good", &good, 1, 2}, {"bufferless", &bufferless, 1, 1}, {"foreign", &foreign, 0, 0}};
    for (const Case& c : cases) {
        fake->ClearCalls();
        EXPECT_EQ(c.result, model.Draw(device, world, *c.state, &shared)) << c.what;
        EXPECT_EQ(c.draws, Calls("DrawIndexedPrimitive").size()) << c.what;
    }
    for (AnimationState* s : {&good, &bufferless, &foreign})
        s->Release(device);
    model.Release(device);
    other.Release(device);
    device->ReleaseVertexBuffer(&shared);
    device->ReleaseIndexBuffer(&indices);
}

TEST_F(ModelTest, StaticModelsSkipSkinningAndModelsWithoutAnimationStayHidden)
{
    std::string rigid = std::string(BONES) + "mesh arm rigid\nvertex 0 0 0 0 0 1 0 0\nvertex 1 0 0 0 0 1 0 0\n"
                                             "vertex 0 1 0 0 0 1 0 0\ntriangle 0 1 2\n";
    AnimatedModel twoFrames, none;
    ASSERT_TRUE(
        twoFrames.Load(device, String(WriteSam("static.sam", rigid + Animation("STAND0", 2, 100)).c_str()), true));
    ASSERT_TRUE(none.Load(device, String(WriteSam("none.sam", rigid).c_str()), true));
    // Two keyframes and no skinned mesh still count as static, even though the arm's keys differ
    // between the frames.
    EXPECT_TRUE(twoFrames.m_static);
    EXPECT_TRUE(none.m_static);
    // The rigid mesh's strip also exists in the space of its bone, where the
    // arm's vertex 0 sits at (-1, 0, 0).
    ExpectVec(twoFrames.m_meshes[0].boneVertices[2].position, -1, 0, 0);

    VertexBufferHandle shared = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&shared, VF_XYZ_NORMAL_TEX1, 16, 0));
    AnimationState a, b;
    a.Bind(device, twoFrames);
    b.Bind(device, none);
    a.SetAnimation(ANIM_STAND0);
    b.SetAnimation(ANIM_STAND0);
    // The counts of locks and draws below both start from here.
    fake->ClearCalls();
    twoFrames.Skin(device, a);
    // The stamp still has its starting value, so no pose was computed; together with the missing
    // lock this shows that Skin left at once.
    EXPECT_EQ(-1, a.m_bones[1].stamp);
    EXPECT_EQ(0, fake->Count("LockVB"));
    Matrix4 world = MatrixIdentity();
    // The file has no STAND0 to select, so its bones stay hidden. Draw accepts the state all the
    // same and returns 1.
    EXPECT_EQ(1, none.Draw(device, world, b, &shared));
    EXPECT_EQ(0, fake->Count("DrawIndexedPrimitive"));
    a.Release(device);
    b.Release(device);
    twoFrames.Release(device);
    none.Release(device);
    device->ReleaseVertexBuffer(&shared);
}

TEST_F(ModelTest, StripFailureOrUnknownBoneKeepsTheLoad)
{
    // Makes the test's strip builder fail for the meshes of the first load.
    device->failStrips = true;
    AnimatedModel model;
    std::string path = WriteSam("nostrip.sam", Model(""));
    ASSERT_TRUE(model.Load(device, String(path.c_str()), true));
    // A mesh without a strip stays in the array but loses its bone and name. Code that walks the
    // meshes must therefore check for bone -1, as FillShared does in display_test.cpp.
    EXPECT_EQ(-1, model.m_meshes[0].bone);
    EXPECT_STREQ("", model.m_meshes[0].name);
    EXPECT_TRUE(Contains(LogText(), "ERROR: SAM model " + path + " cannot optimize root mesh will not be displayed"));
    model.Release(device);

    device->failStrips = false;
    std::string text = std::string(BONES) + "mesh fin rigid\nvertex 0 0 0 0 0 1 0 0\nvertex 1 0 0 0 0 1 0 0\n"
                                            "vertex 0 1 0 0 0 1 0 0\ntriangle 0 1 2\nmesh empty rigid\n";
    // The same object is loaded a second time, which relies on the Release above.
    ASSERT_TRUE(model.Load(device, String(WriteSam("fin.sam", text).c_str()), true));
    // No bone is called fin, so the mesh falls back to bone 0, the root, and is still shown.
    EXPECT_EQ(0, model.m_meshes[0].bone);
    // The empty mesh has no triangles and so no strip, and ends up like one whose strip failed.
    EXPECT_EQ(-1, model.m_meshes[1].bone);
    EXPECT_TRUE(Contains(LogText(), "AnimatedModel::Load could not find any node connected to mesh fin"));
    model.Release(device);
}

TEST_F(ModelTest, LoadTextureKeepsTheBaseNameCutToFit)
{
    AnimatedModel model;
    std::string longName = "data\\models\\" + std::string(50, 'k') + ".tga";
    model.LoadTexture(device, String(longName.c_str()));
    // The folder is removed first and the rest cut to 39 characters, which here takes the
    // extension and 11 of the letters.
    EXPECT_EQ(std::string(39, 'k'), model.m_textureName);
    model.LoadTexture(device, String("data\\models\\shell.tga"));
    // The shorter name must replace the long one completely, with none of the old letters left
    // behind it.
    EXPECT_STREQ("shell.tga", model.m_textureName);
    model.Release(device);
}

TEST_F(ModelTest, DevicesOwnStripsKeepSkinRecordsWithTheirVertices)
{
    device->realStrips = true;
    AnimatedModel model;
    ASSERT_TRUE(model.Load(device, String(WriteSam("real.sam", Model(Animation("STAND0", 3, 100))).c_str()), true));
    for (int m = 0; m < 2; ++m) {
        const ModelMesh& mesh = model.m_meshes[m];
        // Mesh 0 belongs to bone 0 and mesh 1 to bone 1, so the mesh number is also the expected
        // bone; -1 would mean that no strip was made.
        ASSERT_EQ(m, mesh.bone) << "mesh " << m << " has a strip";
        EXPECT_EQ(3, mesh.stripVertexCount);
        // A strip may repeat indices to join triangles, so only the lower limit is fixed.
        EXPECT_GE(mesh.stripIndexCount, 3);
        for (int i = 0; i < mesh.stripIndexCount; ++i)
            EXPECT_LT(mesh.stripIndices[i], mesh.stripVertexCount);
    }
    // Whatever order the builder chose, the vertex at (1, 0, 0) is the one
    // with two influences.
    const ModelMesh& skinned = model.m_meshes[1];
    // The other two vertices have x = 2 and one influence. Skin records have to be reordered
    // together with the vertices, or weights would act on the wrong points. Comparing with 1.0f
    // exactly works because strip positions are the file's values, not computed ones.
    for (int i = 0; i < skinned.stripVertexCount; ++i)
        EXPECT_EQ(skinned.stripVertices[i].position.x == 1.0f ? 2 : 1, skinned.skin[i].count) << i;
    model.Release(device);
}
