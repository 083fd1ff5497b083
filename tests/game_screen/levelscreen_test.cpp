// The level drawing on the fake device: the ground's draws with their
// base vertices, start indices and triangle counts, inside the buffers,
// and every state stack back where it was.
#include <memory>
#include <string>
#include <vector>

#include "actor.h"
#include "actordraw.h"
#include "registry.h"
#include "world.h"

#include "levelscreen.h"
#include "render_fixture.h"

namespace {

class RecordingHooks : public LevelDrawHooks
{
public:
    void SetCausticsProjection(int stage, float strength) override
    {
        order += "caustics" + std::to_string(stage) + (strength == 1.0f ? " " : "? ");
    }
    void DrawActors() override { order += "actors "; }
    void DrawDecorations() override { order += "decorations "; }
    void DrawHero() override { order += "hero "; }
    void DrawBubbles() override { order += "bubbles "; }
    std::string order;
};

// A 6 x 4 level: rock in the corner, a short corridor, earth elsewhere.
struct Fixture
{
    uint32_t cells[20 * 20] = {};
    GroundSource source;
    Fixture()
    {
        cells[0] = 128;
        cells[1] = 128;
        cells[20 + 2] = 1 | 8;  // open to the previous row... and the next column
        cells[20 + 3] = 4;
        cells[2] = 2;
        source.cells = cells;
        source.width = 6;
        source.height = 4;
        source.diffuseNonBlocking = 0xFF808080;
        source.diffuseBlocking = 0xFF404040;
        source.diffuseBackground = 0xFF102030;
    }
};

class LevelDrawTest : public FakeDeviceTest
{
protected:
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        Create();
        ASSERT_TRUE(buffers.Create(*device));
    }
    void TearDown() override
    {
        buffers.Release(*device);
        FakeDeviceTest::TearDown();
    }
    void Rebuild(const GroundSource& source)
    {
        DeviceGroundAccess access(*device, buffers);
        ground.MarkDirty();
        ASSERT_TRUE(ground.RebuildIfDirty(source, access));
    }
    std::vector<FakeIndexedDraw> DrawOnce(uint32_t background)
    {
        fake->indexedDraws.clear();
        captured.lines.clear();
        LevelDrawInputs inputs;
        inputs.diffuseBackground = background;
        DrawLevelSteps(*device, buffers, ground, inputs, hooks);
        return fake->indexedDraws;
    }
    // Every draw reads inside its vertex buffer and the index buffers.
    void ExpectInsideBuffers(const std::vector<FakeIndexedDraw>& draws)
    {
        for (const FakeIndexedDraw& d : draws) {
            ASSERT_NE(nullptr, d.stream0);
            D3DVERTEXBUFFER_DESC desc;
            d.stream0->GetDesc(&desc);
            EXPECT_LE((d.baseVertex + d.minIndex + d.vertices) * 32, desc.Size);
            int patches = d.baseVertex > 0 || d.vertices % 9 == 0 ? GROUND_WALL_PATCHES * 16 : GROUND_QUAD_PATCHES * 6;
            EXPECT_LE(d.start + d.count + 2, (UINT)patches);
        }
    }

    GroundDeviceBuffers buffers;
    Ground ground;
    RecordingHooks hooks;
};

}  // namespace

TEST_F(LevelDrawTest, GroundDrawsInOrderWithTheirRanges)
{
    Fixture level;
    Rebuild(level.source);
    ASSERT_GT(ground.m_walls, 0);
    int earth = ground.m_earthTops, rock = ground.m_rockTops, walls = ground.m_walls;
    EXPECT_EQ(2, rock);
    EXPECT_EQ(24 - 2 - 3, earth);

    device->SetCullMode(1);
    device->SetBlendMode(4);
    device->SetDepthMode(1);
    device->SetLighting(true);
    device->SetFogEnable(true);
    std::vector<FakeIndexedDraw> draws = DrawOnce(level.source.diffuseBackground);
    ASSERT_EQ(4u, draws.size());
    EXPECT_EQ((UINT)(4 * earth), draws[0].vertices);
    EXPECT_EQ((UINT)(6 * earth - 3), draws[0].count);
    EXPECT_EQ(0u, draws[0].baseVertex);
    EXPECT_EQ((UINT)(4 * rock), draws[1].vertices);
    EXPECT_EQ((UINT)(6 * rock - 3), draws[1].count);
    EXPECT_EQ((UINT)(4 * earth), draws[2].baseVertex);
    EXPECT_EQ((UINT)(9 * walls), draws[2].vertices);
    EXPECT_EQ((UINT)(16 * walls - 3), draws[2].count);
    // The floor after the rock tops.
    EXPECT_EQ((UINT)(4 * rock), draws[3].minIndex);
    EXPECT_EQ(4u, draws[3].vertices);
    EXPECT_EQ((UINT)(6 * rock), draws[3].start);
    EXPECT_EQ(2u, draws[3].count);
    EXPECT_EQ(draws[1].stream0, draws[3].stream0);
    EXPECT_NE(draws[0].stream0, draws[1].stream0);
    EXPECT_EQ(draws[0].stream0, draws[2].stream0);
    ExpectInsideBuffers(draws);
    EXPECT_EQ("caustics1 actors decorations hero bubbles ", hooks.order);

    EXPECT_EQ(1, device->GetCullMode());
    EXPECT_EQ(0, device->GetBlendMode());  // set, not pushed, by the drawing
    EXPECT_EQ(1, device->GetDepthMode());
    EXPECT_TRUE(device->GetLighting());
    EXPECT_TRUE(device->GetFogEnable());
    // No push beyond a stack or pop at depth 0 was refused.
    EXPECT_TRUE(captured.lines.empty()) << captured.lines[0];
}

TEST_F(LevelDrawTest, NoFloorForABlackBackgroundAndNothingForZeroCounts)
{
    Fixture level;
    Rebuild(level.source);
    EXPECT_EQ(3u, DrawOnce(0x7F000000).size());
    for (uint32_t& c : level.cells)
        c = 0;
    level.cells[5] = 128;
    Rebuild(level.source);
    std::vector<FakeIndexedDraw> draws = DrawOnce(0);
    // Earth tops and one rock top; walls are the raised faces of its two
    // earth neighbours.
    EXPECT_EQ(3u, draws.size());
    for (uint32_t& c : level.cells)
        c = 128;
    Rebuild(level.source);
    draws = DrawOnce(0xFF000001);
    // A level of rock only: rock tops and the floor, not the previous ground.
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ((UINT)(6 * 24 - 3), draws[0].count);
    EXPECT_EQ(2u, draws[1].count);
}

TEST_F(LevelDrawTest, StageOnePresetsFollowTheCapFlag)
{
    Fixture level;
    Rebuild(level.source);
    ASSERT_TRUE(device->GetCapFlag(0));
    fake->calls.clear();
    DrawOnce(0);
    bool multiplyAdd = false;
    for (const FakeCall& call : fake->calls)
        if (call.name == "SetTextureStageState" && call.a == 1 && call.b == D3DTSS_COLOROP &&
            call.c == D3DTOP_MULTIPLYADD)
            multiplyAdd = true;
    EXPECT_TRUE(multiplyAdd);
}

// The largest maps draw whole and inside every buffer.
TEST_F(LevelDrawTest, WorstCaseMapsDrawInsideTheBuffers)
{
    Fixture level;
    level.source.width = level.source.height = 20;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            level.cells[y * 20 + x] = ((x + y) & 1) ? 128 : 16;
    Rebuild(level.source);
    EXPECT_EQ(200 * 12 - 40, ground.m_walls);
    std::vector<FakeIndexedDraw> draws = DrawOnce(0xFF101010);
    ASSERT_EQ(3u, draws.size());
    EXPECT_EQ((UINT)(9 * ground.m_walls), draws[1].vertices);
    ExpectInsideBuffers(draws);
    EXPECT_TRUE(captured.lines.empty()) << captured.lines[0];
}

namespace {

// An actor that counts its draws.
class CountingActor : public Actor
{
public:
    explicit CountingActor(const Vector3& position) { m_pos = position; }
    void Draw() override { ++draws; }
    int draws = 0;
};

}  // namespace

TEST_F(FakeDeviceTest, ActorsAreDrawnWhenTheFrustumAcceptsTheirSphere)
{
    Create();
    ASSERT_TRUE(device->SetMode(nullptr, 1024, 768, false, 0));
    // The default camera: eye at the origin looking along +z, far 5000.
    Frustum frustum;
    frustum.Build(device, 5000.0f, 1.0f, 5.0f, 0.7853982f);
    struct Case
    {
        Vector3 position;
        bool drawn;
    } cases[] = {
        {{0, 0, 1000}, true},      {{0, 0, -50}, true},       // behind the eye, its sphere still reaches the near plane
        {{0, 0, -200}, false},                                // wholly behind
        {{0, 0, 5090}, true},                                 // past the far plane by less than the radius
        {{0, 0, 5200}, false},     {{3000, 0, 1000}, false},  // far to the right
        {{0, -3000, 1000}, false},                            // far below
        {{-400, 0, 1000}, true},                              // inside the left edge (horizontal half angle 30 degrees)
        {{-620, 0, 1000}, true},                              // centre just outside it, the sphere reaches in
        {{-1000, 0, 1000}, false},
    };
    std::vector<std::unique_ptr<CountingActor>> owned;
    std::vector<Actor*> actors;
    int expected = 0;
    for (const Case& c : cases) {
        owned.emplace_back(new CountingActor(c.position));
        actors.push_back(owned.back().get());
        expected += c.drawn ? 1 : 0;
    }
    // The hero is never drawn here, even in view.
    owned.emplace_back(new CountingActor(Vec3Set(0, 0, 500)));
    actors.push_back(owned.back().get());
    EXPECT_EQ(expected, DrawVisibleActors(actors, actors.back(), frustum));
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(cases[i].drawn ? 1 : 0, owned[i]->draws) << i;
    EXPECT_EQ(0, owned.back()->draws);
    // Without planes every actor but the hero is drawn.
    Frustum none;
    EXPECT_EQ((int)actors.size() - 1, DrawVisibleActors(actors, actors.back(), none));
}

namespace {

// Writes every call of the decorations' passes into one order.
class OrderRenderer : public ActorRenderer
{
public:
    explicit OrderRenderer(std::string& order) : m_order(order) {}
    AnimationState* BindAnimation(const ModelEntity&) override { return nullptr; }
    void AnimateModel(const ModelEntity&, AnimationState*, int dt) override
    {
        m_order += "animate" + std::to_string(dt) + " ";
    }
    void ReleaseAnimation(AnimationState*) override {}
    void DrawModel(const ModelEntity&, AnimationState*, const Matrix4&, const ActorMaterial&) override {}
    void PushDepthMode(int) override {}
    void PopDepthMode() override {}

private:
    std::string& m_order;
};

class OrderActor : public Actor
{
public:
    OrderActor(std::string& order, const char* name) : m_order(order), m_name(name) {}
    void Update(int dt) override { m_order += m_name + ".update" + std::to_string(dt) + " "; }
    void Draw() override { m_order += m_name + ".draw "; }

private:
    std::string& m_order;
    std::string m_name;
};

}  // namespace

// Fish, corals and weeds move their animation on by the frame delta
// between their update and their draw.
TEST(DecorationListTest, EachDecorationUpdatesAnimatesAndDraws)
{
    std::string order;
    OrderRenderer renderer(order);
    WorldServices services;
    services.renderer = &renderer;
    World world(services, 50.0f);
    ModelEntity model;
    AnimationState* state = reinterpret_cast<AnimationState*>(&model);
    std::vector<std::unique_ptr<OrderActor>> owned;
    std::vector<Actor*> list;
    for (const char* name : {"fish", "coral"}) {
        owned.emplace_back(new OrderActor(order, name));
        owned.back()->m_game = &world;
        owned.back()->m_model = &model;
        owned.back()->m_animation = state;
        list.push_back(owned.back().get());
    }
    UpdateAndDrawList(list, 40);
    EXPECT_EQ("fish.update40 animate40 fish.draw coral.update40 animate40 coral.draw ", order);
    for (auto& actor : owned)
        actor->m_animation = nullptr;
}
