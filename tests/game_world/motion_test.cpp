// Grid motion: steps and their limits, blocking by cells, the level's edge
// and other actors, the pull onto centre lines, corner turns, turning about,
// digging ahead and the modifiers advanced without drawing.
#include <math.h>

#include "effectids.h"
#include "world.h"
#include "world_fixture.h"

namespace {

class RecordingSink : public WorldSink
{
public:
    struct Spawn
    {
        int id;
        Vector3 pos;
    };
    void SpawnEffect(int id, const Vector3& pos, float scale) override { spawns.push_back(Spawn{id, pos}); }
    void FlashScore() override {}
    void FlashLives(uint32_t) override {}
    std::vector<Spawn> spawns;
};

// An actor whose slots the test sets.
class Mover : public Actor
{
public:
    explicit Mover(World& world) : Actor(0.0f) { m_game = &world; }
    bool CanEnterCell(const CellPos&, const CellPos&, bool) override
    {
        ++enterCalls;
        return enters;
    }
    int Touch(Actor*) override { return touchResult; }
    bool IgnoresOverlap(Actor*) override { return ignoresOverlap; }
    bool OnBlocked(Actor*) override { return snapOnBlock; }

    bool enters = false;
    int enterCalls = 0;
    int touchResult = 0;
    bool ignoresOverlap = false;
    bool snapOnBlock = false;
};

class Motion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallGameXml();
        world.m_services.sink = &sink;
    }
    void Load(const std::vector<std::string>& ground)
    {
        ReadLevelText(world.m_level, PictureLevel(ground), rules);
        world.m_level.Populate();
    }
    Mover* Place(float x, float z, int moveX, int moveZ)
    {
        Mover* mover = new Mover(world);
        mover->SetPosition(Vector3{x, 0.0f, z}, moveX > 0   ? DIR_RIGHT
                                                : moveX < 0 ? DIR_LEFT
                                                : moveZ < 0 ? DIR_DOWN
                                                            : DIR_UP);
        mover->m_move[0] = moveX;
        mover->m_move[1] = moveZ;
        world.AddActor(mover);
        world.UpdateLifetimes(0);
        return mover;
    }
    // One frame as the world runs it: Move, then the previous position.
    void Frame(Actor* actor, int dt)
    {
        actor->Move(dt);
        actor->m_prevPos = actor->m_pos;
    }

    RecordingSink sink;
    std::vector<Rules> rules = SampleRules({0});
    World world{WorldServices(), 0.0f};
};

TEST_F(Motion, StepsAlongACorridorAndStopsAtTheEdge)
{
    Load({"....", "****", "...."});
    struct Case
    {
        float x;
        int moveX, dt;
        float cellTime, expectedX;
    } cases[] = {
        {150, +1, 100, 1000, 160},                             // 100 * dt / cellTime
        {150, -1, 100, 1000, 140}, {150, +1, 1000, 100, 200},  // 1000 units cut to 50
        {50, -1, 100, 1000, 50},                               // the lead point leaves the level: back to the centre
        {350, +1, 100, 1000, 350}, {340, +1, 100, 1000, 350},  // blocked steps end on the cell centre
        {150, +1, 100, 0, 150},                                // no cell time, no step
    };
    for (const Case& c : cases) {
        world.FreeActors();
        world.m_level.Populate();
        Mover* mover = Place(c.x, 150, c.moveX, 0);
        mover->m_cellTime = c.cellTime;
        mover->Move(c.dt);
        EXPECT_FLOAT_EQ(c.expectedX, mover->m_pos.x) << c.x << " " << c.moveX;
        EXPECT_FLOAT_EQ(150.0f, mover->m_pos.z);
    }
}

TEST_F(Motion, EarthBlocksANonDiggerAndRockBlocksEveryone)
{
    Load({"....", "**.x", "...."});
    Mover* mover = Place(150, 150, +1, 0);
    Frame(mover, 100);
    EXPECT_FLOAT_EQ(150.0f, mover->m_pos.x);  // lead point 205 is in earth cell 2
    EXPECT_EQ(1, mover->enterCalls);
    EXPECT_TRUE(mover->m_moving);
    mover->enters = true;
    mover->m_digs = true;
    for (int i = 0; i < 10; ++i)
        Frame(mover, 100);
    EXPECT_FLOAT_EQ(250.0f, mover->m_pos.x);  // dug its way into cell 2
    ASSERT_EQ(1u, sink.spawns.size());
    EXPECT_EQ(79, sink.spawns[0].id);
    EXPECT_FLOAT_EQ(250.0f, sink.spawns[0].pos.x);
    EXPECT_FLOAT_EQ(150.0f, sink.spawns[0].pos.z);
    EXPECT_TRUE(world.HasPassage(CellPos{1, 1}, CellPos{2, 1}));
    for (int i = 0; i < 10; ++i)
        Frame(mover, 100);
    EXPECT_FLOAT_EQ(250.0f, mover->m_pos.x);  // rock at cell 3 blocks even a digger
    EXPECT_EQ(1u, sink.spawns.size());
    EXPECT_EQ(CELL_ROCK, world.Cell(CellPos{3, 1}));
}

TEST_F(Motion, ZeroStepComponentLeadsOnThePositiveSide)
{
    Load({"....", "**..", "**..", "...."});  // rows 3, 2, 1, 0: cells 0 and 1 of rows 1, 2 dug
    world.DigPassage(CellPos{1, 1}, CellPos{1, 2});
    Mover* left = Place(140, 150, 0, +1);
    Frame(left, 100);
    EXPECT_FLOAT_EQ(160.0f, left->m_pos.z);
    world.FreeActors();
    Mover* right = Place(160, 150, 0, +1);  // lead x 205 lies in earth column 2
    Frame(right, 100);
    EXPECT_FLOAT_EQ(150.0f, right->m_pos.z);
    EXPECT_FLOAT_EQ(150.0f, right->m_pos.x);
}

// Off the row's centre line, the lead point of a sideways step lies in the
// next row: when that diagonal cell has a passage, the cell beside the
// actor, where it really goes, must still take it. Rock takes nobody, earth
// only an actor that may enter it (a digger).
TEST_F(Motion, OffCentreStepEntersOnlyCellsTheActorMayEnter)
{
    struct Case
    {
        uint32_t beside;
        bool enters;  // the actor's answer for closed cells
        int column;   // where it ends
    } cases[] = {
        {CELL_ROCK, true, 1},
        {CELL_EARTH, false, 1},
        {CELL_EARTH, true, 0},
    };
    for (const Case& c : cases) {
        world.FreeActors();
        Load({"...", "...", "..."});
        uint32_t* cells = world.m_level.m_cells;
        cells[1 * CELL_MAP_SIZE + 0] = c.beside;
        cells[1 * CELL_MAP_SIZE + 1] = CELL_SIDE_PREV_COL | CELL_SIDE_NEXT_COL;
        cells[2 * CELL_MAP_SIZE + 0] = CELL_SIDE_PREV_COL | CELL_SIDE_NEXT_COL;
        Mover* mover = Place(150, 160, -1, 0);
        mover->enters = c.enters;
        for (int frame = 0; frame < 20; ++frame) {
            Frame(mover, 100);
            if (c.column == 1) {
                ASSERT_EQ(1, CellOfCoordinate(mover->m_pos.x)) << c.beside << " frame " << frame;
            }
        }
        EXPECT_EQ(c.column, CellOfCoordinate(mover->m_pos.x)) << c.beside << " " << c.enters;
    }
}

TEST_F(Motion, AlignmentPull)
{
    Load({"....", "****", "...."});
    struct Case
    {
        float z, expectedZ;
    } cases[] = {
        {160, 157.5f},  // 10 off: a quarter of it
        {152, 150},     // below half a tolerance: onto the line
        {148, 150},
        {130, 131},  // 20 off: no pull; a corner move along z (sign of m_cornerDir.z)
    };
    for (const Case& c : cases) {
        world.FreeActors();
        Mover* mover = Place(150, c.z, +1, 0);
        mover->m_alignsToCells = true;
        mover->Move(10);
        EXPECT_FLOAT_EQ(c.expectedZ, mover->m_pos.z) << c.z;
    }
}

TEST_F(Motion, CornerTurnsFollowTheCornerSignAndReverseWhenBlocked)
{
    Load({"....", "....", "****", "...."});
    world.DigPassage(CellPos{2, 1}, CellPos{2, 2});
    Mover* mover = Place(190, 150, 0, +1);
    mover->m_cornerDir[0] = +1;
    for (int i = 0; i < 5; ++i) {
        Frame(mover, 100);
        EXPECT_FLOAT_EQ(150.0f, mover->m_pos.z) << i;
    }
    EXPECT_FLOAT_EQ(240.0f, mover->m_pos.x);  // 10 off column 2: now it goes up
    Frame(mover, 100);
    EXPECT_FLOAT_EQ(240.0f, mover->m_pos.x);
    EXPECT_FLOAT_EQ(160.0f, mover->m_pos.z);

    // A long corner step lands on the centre line.
    world.FreeActors();
    Mover* fast = Place(220, 150, 0, +1);
    fast->m_cornerDir[0] = +1;
    fast->m_cellTime = 100;
    Frame(fast, 50);
    EXPECT_NEAR(250.0f, fast->m_pos.x, 0.5f);
    EXPECT_FLOAT_EQ(150.0f, fast->m_pos.z);

    // Blocked while cornering: the next attempt goes the other way.
    world.FreeActors();
    Mover* blocked = Place(390, 150, 0, +1);  // towards x 400+: the level's edge
    blocked->m_cornerDir[0] = +1;
    Frame(blocked, 100);
    EXPECT_FLOAT_EQ(350.0f, blocked->m_pos.x);
    EXPECT_EQ(-1, blocked->m_cornerDir[0]);
}

TEST_F(Motion, TurningAboutPausesHeroesAndPirates)
{
    Load({"....", "****", "...."});
    for (int type : {EFFECT_HERO, EFFECT_PIRATE, EFFECT_BAG_RESTING}) {
        world.FreeActors();
        Mover* mover = Place(150, 150, -1, 0);
        mover->SetPosition(Vector3{150, 0, 150}, DIR_RIGHT);
        mover->m_type = type;
        Frame(mover, 50);
        EXPECT_EQ(DIR_LEFT, mover->m_targetFacing);
        EXPECT_EQ(50, mover->m_turnLeft);
        EXPECT_FLOAT_EQ(type == EFFECT_BAG_RESTING ? 145.0f : 150.0f, mover->m_pos.x) << type;
        Frame(mover, 50);  // the same request starts no new turn
        EXPECT_EQ(0, mover->m_turnLeft);
        EXPECT_EQ(DIR_LEFT, mover->m_facing);
        EXPECT_FLOAT_EQ(type == EFFECT_BAG_RESTING ? 140.0f : 145.0f, mover->m_pos.x) << type;
    }
    // A quarter turn moves while it turns.
    world.FreeActors();
    world.DigPassage(CellPos{1, 1}, CellPos{1, 2});
    Mover* mover = Place(150, 150, 0, +1);
    mover->SetPosition(Vector3{150, 0, 150}, DIR_RIGHT);
    mover->m_type = EFFECT_HERO;
    Frame(mover, 50);
    EXPECT_EQ(50, mover->m_turnLeft);
    EXPECT_FLOAT_EQ(155.0f, mover->m_pos.z);
}

TEST_F(Motion, ContactsBlockUnlessTheyAlreadyOverlapped)
{
    Load({"....", "****", "...."});
    struct Case
    {
        int touch;
        bool ignores, snap, intangible, otherIntangible;
        float startX, expectedX;
    } cases[] = {
        {1, false, false, false, false, 140, 140},  // blocked: back to the old position
        {0, false, false, false, false, 140, 150},  // touched, not blocked
        {1, true, false, false, false, 140, 150},   // overlapped before and ignored
        {1, true, false, false, false, 125, 125},   // ignored, but no overlap before
        {1, false, true, false, false, 140, 150},   // blocked and snapped to the centre
        {1, false, false, true, false, 140, 150},   // an intangible mover makes no contact
        {1, false, false, false, true, 140, 150},   // nor meets an intangible actor
    };
    for (const Case& c : cases) {
        world.FreeActors();
        Mover* other = Place(220, 150, 0, 0);
        other->m_intangible = c.otherIntangible;
        Mover* mover = Place(c.startX, 150, +1, 0);
        mover->touchResult = c.touch;
        mover->ignoresOverlap = c.ignores;
        mover->snapOnBlock = c.snap;
        mover->m_intangible = c.intangible;
        mover->Move(100);
        EXPECT_FLOAT_EQ(c.expectedX, mover->m_pos.x) << c.touch << c.ignores << c.snap << " " << c.startX;
        EXPECT_EQ(0, other->m_overlapMark);
    }
}

TEST_F(Motion, AttachmentsFollow)
{
    Load({"....", "****", "...."});
    Mover* mover = Place(150, 150, +1, 0);
    Effect* light = new Effect(EFFECT_KIND_LIGHT);
    world.AddEffect(light);
    mover->AttachEffect(light);
    Frame(mover, 100);
    EXPECT_FLOAT_EQ(160.0f, light->m_pos.x);
}

TEST(Modifiers, AnUndrawnGlideLands)
{
    Actor actor(0.0f);
    actor.m_pos = Vector3{150, 0, 150};
    actor.SetModifier(new GlideModifier(Vector3{750, 0, 350}));
    ModifierFrame frame;
    frame.frameTime = 100;
    actor.AdvanceModifier(frame);
    EXPECT_TRUE(actor.m_intangible);
    EXPECT_TRUE(actor.m_modifierActive);
    EXPECT_FLOAT_EQ(750.0f - 600.0f * 0.9f, actor.m_pos.x);
    EXPECT_NEAR(700.0f * sinf(3.14159265f * 0.9f), actor.m_pos.y, 1e-3);
    Vector3 drawn;
    Quaternion drawnOrientation;
    EXPECT_TRUE(actor.DrawnPose(drawn, drawnOrientation, frame));
    EXPECT_FLOAT_EQ(actor.m_pos.x, drawn.x);
    for (int i = 0; i < 9; ++i)
        actor.AdvanceModifier(frame);
    EXPECT_EQ(nullptr, actor.Modifier());
    EXPECT_FALSE(actor.m_intangible);
    EXPECT_FALSE(actor.m_modifierActive);
    EXPECT_FLOAT_EQ(750.0f, actor.m_pos.x);
    EXPECT_FLOAT_EQ(350.0f, actor.m_pos.z);
}

TEST(Modifiers, HopSpinJitterAndFollowChangeOnlyTheDrawnCopy)
{
    Actor actor(0.0f);
    actor.m_pos = Vector3{150, 0, 150};
    ModifierFrame frame;
    frame.frameTime = 350;
    frame.clock = 1000;
    frame.randomValue = 40;
    Vector3 p;
    Quaternion q;

    actor.SetModifier(new HopModifier(700));
    actor.AdvanceModifier(frame);
    EXPECT_TRUE(actor.m_modifierActive);
    EXPECT_TRUE(actor.DrawnPose(p, q, frame));
    EXPECT_NEAR(800.0f, p.y, 1e-2);  // sin(pi / 2)
    EXPECT_FLOAT_EQ(0.0f, actor.m_pos.y);
    actor.AdvanceModifier(frame);
    EXPECT_FALSE(actor.m_modifierActive);
    EXPECT_EQ(nullptr, actor.Modifier());

    actor.SetModifier(new SpinModifier);
    EXPECT_TRUE(actor.DrawnPose(p, q, frame));  // half a turn after one second
    EXPECT_NEAR(1.0f, fabsf(q.z), 1e-5);
    actor.SetModifier(new JitterModifier);
    EXPECT_FALSE(actor.DrawnPose(p, q, frame));
    EXPECT_FLOAT_EQ(157.0f, p.x);
    Vector3 offset{1, 2, 3};
    actor.SetModifier(new FollowModifier(&offset));
    EXPECT_FALSE(actor.DrawnPose(p, q, frame));
    EXPECT_FLOAT_EQ(152.0f, p.y + p.x - 0.0f - 1.0f);
    EXPECT_FLOAT_EQ(150.0f, actor.m_pos.x);
}

}  // namespace
