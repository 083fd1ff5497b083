// Pirates and the spawner, bags, items in flight, diamonds and bullets on
// small levels drawn as ASCII pictures, with a test clock and a recording
// sink.
#include <math.h>

#include <algorithm>

#include "effectids.h"
#include "foes.h"
#include "hero.h"
#include "frametimer.h"
#include "play_step.h"
#include "world.h"
#include "world_fixture.h"

namespace {

class RecordingSink : public WorldSink
{
public:
    void SpawnEffect(int id, const Vector3& pos, float scale) override { events.push_back(Event{id, pos, scale}); }
    void FlashScore() override {}
    void FlashLives(uint32_t) override {}
    Effect* CreateLightEffect(const Vector3& pos, float radius, uint32_t colour, bool flare, int timeToLive) override
    {
        lights.push_back(Light{pos, radius, colour, flare, timeToLive});
        Effect* light = new Effect(EFFECT_KIND_LIGHT);
        light->m_timeToLive = timeToLive;
        light->m_pos = pos;
        return light;
    }
    struct Light
    {
        Vector3 pos;
        float radius;
        uint32_t colour;
        bool flare;
        int timeToLive;
    };
    std::vector<Light> lights;
    int Count(int id) const
    {
        return (int)std::count_if(events.begin(), events.end(), [id](const Event& e) { return e.id == id; });
    }
    struct Event
    {
        int id;
        Vector3 pos;
        float scale;
    };
    std::vector<Event> events;
};

class Foes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallGameXml();
        world.m_services.sink = &sink;
        world.m_services.timer = &timer;
        world.m_services.crt = &crt;
        world.m_services.levelEnd = &Foes::LevelEnd;
        world.m_services.levelEndContext = this;
        timer.m_last = 100000;  // well past any reborn time, as the real clock is
    }
    void Load(const std::vector<std::string>& ground)
    {
        ReadLevelText(world.m_level, PictureLevel(ground), rules);
        world.m_level.Populate();
        Rules& r = world.m_level.m_rules;
        r.goalDiamonds = -1;
        r.pirateSpeed = 500;
        r.pirateTurnSpeed = 100;
        r.pirateRebornTime = 3000;
        r.numPirates = 0;
        r.bagPushedSpeed = 400;
        r.bagAboutToFallTime = 600;
        r.bagStartFallSpeed = 400;
        r.bagFallingAccel = 10;
        r.bagHeightToBreak = 3;
        r.bulletSpeed = 200;
        r.fxTimeOut = 500;
        r.itemPirateEatenScore = 50;
        for (ItemRule& item : r.items)
            item = ItemRule();
    }
    template <class T>
    T* Add(T* actor, const CellPos& cell, int facing = DIR_UP)
    {
        actor->SetPosition(world.CellCentre(cell), facing);
        world.AddActor(actor);
        world.UpdateLifetimes(0);
        return actor;
    }
    Actor* AddHero(const CellPos& cell)
    {
        Delver* hero = new Delver(world);
        hero->m_stationary = true;
        world.m_hero = Add(hero, cell);
        return hero;
    }
    // The two-row level "*****", "*****" with up to the given number of
    // pirates, and the world's spawner at (0, 0) with the spawn cells (0, 0)
    // and (4, 1).
    void LoadSpawnerLevel(int pirates)
    {
        Load({"*****", "*****"});
        world.m_level.m_rules.numPirates = pirates;
        EnemySpawn* spawner = Add(new EnemySpawn(world), CellPos{0, 0});
        world.m_spawner = spawner;
        spawner->m_spawnCells = {CellPos{0, 0}, CellPos{4, 1}};
    }
    // One play frame of the world's own tick.
    void Frame(int dt) { StepPlayFrame(world, dt); }
    int CountType(int type) const
    {
        return (int)std::count_if(world.m_actors.begin(), world.m_actors.end(),
                                  [type](const Actor* a) { return a->m_type == type; });
    }
    static void LevelEnd(void* context, int outcome) { static_cast<Foes*>(context)->outcomes.push_back(outcome); }

    RecordingSink sink;
    FrameTimer timer;
    CrtRandom crt;
    std::vector<int> outcomes;
    std::vector<Rules> rules = SampleRules({0});
    World world{WorldServices(), 0.0f};
};

// ---- Pirates

TEST_F(Foes, PirateOrdersDirectionsTowardsTheHero)
{
    Load({"********", "********", "********", "********"});
    struct Case
    {
        CellPos hero;
        int facing;
        bool blockedByBag;
        int order[4];
    } cases[] = {
        // Three columns right, one row up, facing right: (right, left, up,
        // down) with the reverse of the facing put last.
        {{5, 2}, DIR_RIGHT, false, {DIR_RIGHT, DIR_UP, DIR_DOWN, DIR_LEFT}},
        // A tie prefers the vertical axis.
        {{3, 2}, DIR_UP, false, {DIR_UP, DIR_RIGHT, DIR_LEFT, DIR_DOWN}},
        {{1, 0}, DIR_LEFT, false, {DIR_DOWN, DIR_UP, DIR_LEFT, DIR_RIGHT}},
        {{2, 1}, DIR_UP, false, {DIR_UP, DIR_RIGHT, DIR_LEFT, DIR_DOWN}},  // the same cell is a tie
        // The reverse stands last already: nothing moves.
        {{2, 3}, DIR_RIGHT, false, {DIR_UP, DIR_DOWN, DIR_RIGHT, DIR_LEFT}},
        // Blocked by a bag: the least preferred first.
        {{5, 2}, DIR_RIGHT, true, {DIR_LEFT, DIR_UP, DIR_DOWN, DIR_RIGHT}},
    };
    for (const Case& c : cases) {
        world.FreeActors();
        AddHero(c.hero);
        Pirate* pirate = Add(new Pirate(world), CellPos{2, 1}, c.facing);
        int order[4];
        pirate->DirectionOrder(c.blockedByBag, order);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.order[i], order[i]) << c.hero.x << "," << c.hero.y << " entry " << i;
    }
}

TEST_F(Foes, PirateTakesTheFirstPassageAndDecidesAgainWithinACellAndAHalf)
{
    // Row 1: a corridor from column 0 to 3; column 1 open upwards.
    Load({"....", ".*..", "****", "...."});
    world.DigPassage(CellPos{1, 1}, CellPos{1, 2});
    AddHero(CellPos{1, 3});
    Pirate* pirate = Add(new Pirate(world), CellPos{1, 1}, DIR_RIGHT);
    for (int i = 0; i < 50; ++i) {
        int wait = pirate->ChooseDirection(false);
        EXPECT_GE(wait, 500);
        EXPECT_LE(wait, 750);
    }
    EXPECT_EQ(DIR_UP, pirate->m_targetFacing);
    // With the way up closed the next preference with a passage wins.
    world.m_level.m_cells[2 * CELL_MAP_SIZE + 1] = 0;
    world.m_level.m_cells[1 * CELL_MAP_SIZE + 1] &= ~CELL_SIDE_NEXT_ROW;
    pirate->ChooseDirection(false);
    EXPECT_EQ(DIR_RIGHT, pirate->m_targetFacing);  // up, down closed; right before left (the reverse)
}

TEST_F(Foes, PirateWithoutAnyPassageKeepsTheLeastPreferredAndRetries)
{
    Load({"...", ".*.", "..."});
    AddHero(CellPos{2, 2});
    Pirate* pirate = Add(new Pirate(world), CellPos{1, 1}, DIR_UP);
    pirate->ChooseDirection(false);
    EXPECT_EQ(DIR_DOWN, pirate->m_targetFacing);
    Frame(1000);
    Frame(100);
    EXPECT_FLOAT_EQ(150.0f, pirate->m_pos.x);
    EXPECT_FLOAT_EQ(150.0f, pirate->m_pos.z);
    EXPECT_EQ(0, pirate->m_decisionTimer);  // the closed cell asks for a new choice
}

TEST_F(Foes, PirateWalksTheCorridorTowardsTheHero)
{
    Load({"......", "******"});
    AddHero(CellPos{5, 0});
    Pirate* pirate = Add(new Pirate(world), CellPos{0, 0}, DIR_RIGHT);
    for (int i = 0; i < 10; ++i)
        Frame(50);
    EXPECT_NEAR(150.0f, pirate->m_pos.x, 0.01f);  // 500 ms per cell
    EXPECT_FLOAT_EQ(500.0f, pirate->m_cellTime);
    EXPECT_EQ(100, pirate->m_turnTime);
}

TEST_F(Foes, NoHeroMeansNoTargetAndNoCrash)
{
    Load({"***", "***"});
    Pirate* pirate = Add(new Pirate(world), CellPos{1, 0}, DIR_LEFT);
    for (int i = 0; i < 20; ++i)
        Frame(40);
    EXPECT_TRUE(world.IsInside(pirate->Cell()));
}

TEST_F(Foes, PiratesFleeAHeroTheyCannotHurt)
{
    Load({"********", "********", "********", "********"});
    struct Case
    {
        int state;
        int first;
    } cases[] = {
        {HERO_NONE, DIR_RIGHT},        {HERO_REBORN, DIR_LEFT},       {HERO_SPEED_UP, DIR_RIGHT},
        {HERO_FREEZE, DIR_RIGHT},      {HERO_INVULNERABLE, DIR_LEFT}, {HERO_OVERWHELM, DIR_LEFT},
        {HERO_FAST_RELOAD, DIR_RIGHT},
    };
    for (const Case& c : cases) {
        world.FreeActors();
        Delver* hero = static_cast<Delver*>(AddHero(CellPos{6, 1}));
        hero->SetState(c.state);
        hero->m_stateTimer = 60000;  // the hero's Update counts the state down
        Pirate* pirate = Add(new Pirate(world), CellPos{2, 1}, DIR_UP);
        int order[4];
        pirate->DirectionOrder(false, order);
        EXPECT_EQ(c.first, order[0]) << c.state;
        EXPECT_EQ(c.state == HERO_FREEZE, pirate->HeroFrozen());
    }
}

TEST_F(Foes, PirateAndRestingBags)
{
    Load({"....", "****"});
    AddHero(CellPos{3, 1});
    Pirate* pirate = Add(new Pirate(world), CellPos{0, 0}, DIR_RIGHT);
    Bag* bag = Add(new Bag(world), CellPos{1, 0});
    // Sideways the pirate pushes the bag and is stopped by it.
    pirate->m_move[0] = 1;
    EXPECT_EQ(1, pirate->Touch(bag));
    EXPECT_EQ(1, bag->m_pushRequest);
    // Along z onto a bag on the centres, from the same column: blocked, no
    // push; slightly off the column the push goes away from the pirate.
    bag->m_pushRequest = 0;
    pirate->m_move[0] = 0;
    pirate->m_move[1] = 1;
    pirate->m_pos = Vector3{150, 0, 50};
    bag->m_pos = Vector3{150, 0, 150};
    EXPECT_EQ(1, pirate->Touch(bag));
    EXPECT_EQ(0, bag->m_pushRequest);
    pirate->m_pos.x = 140;
    EXPECT_EQ(1, pirate->Touch(bag));
    EXPECT_EQ(1, bag->m_pushRequest);
    bag->m_type = EFFECT_BAG_ABOUT_TO_FALL;
    EXPECT_EQ(1, pirate->Touch(bag));
    bag->m_type = EFFECT_BAG_FALLING;
    EXPECT_EQ(0, pirate->Touch(bag));
    EXPECT_FALSE(pirate->IgnoresOverlap(bag));
    bag->m_type = EFFECT_BAG_RESTING;
    EXPECT_TRUE(pirate->IgnoresOverlap(bag));
    // Stopped by a resting bag it chooses again, its least preferred way
    // first.
    pirate->m_decisionTimer = 0;
    EXPECT_FALSE(pirate->OnBlocked(bag));
    EXPECT_GE(pirate->m_decisionTimer, 500);
}

// Moving up a corridor halfway to the next column and a little above its
// row's centre, the pirate's lead point lies in the dug pocket diagonally
// ahead, which the corridor reaches; the cell it really walks into, beside
// it, is earth that it cannot enter.
TEST_F(Foes, PirateOffItsRowNeverWalksIntoEarthBesideADugCell)
{
    Load({"...", "...", "..."});
    uint32_t* cells = world.m_level.m_cells;
    cells[1 * CELL_MAP_SIZE + 1] = CELL_SIDE_NEXT_ROW;
    cells[2 * CELL_MAP_SIZE + 1] = CELL_SIDE_PREV_ROW;
    cells[2 * CELL_MAP_SIZE + 2] = CELL_POCKET;
    Pirate* pirate = Add(new Pirate(world), CellPos{1, 1}, DIR_UP);
    pirate->m_pos = pirate->m_prevPos = Vector3{175, 0, 158};
    pirate->m_cellTime = 500;
    pirate->m_decisionTimer = 1000000;
    for (int frame = 0; frame < 10; ++frame) {
        pirate->m_move[1] = 1;
        pirate->Move(20);
        pirate->m_prevPos = pirate->m_pos;
        ASSERT_NE(CELL_EARTH, world.Cell(pirate->Cell())) << "frame " << frame << " x " << pirate->m_pos.x;
    }
    EXPECT_EQ(0, pirate->m_decisionTimer);  // the closed cell asks for a new choice
}

// ---- The spawner

TEST_F(Foes, SpawnerFillsTheSpawnCellsThenAddsOnePiratePerRebornPeriod)
{
    LoadSpawnerLevel(3);
    Frame(10);
    EXPECT_EQ(2, CountType(EFFECT_PIRATE));
    EXPECT_EQ(2, sink.Count(EFFECT_PIRATE_SPAWN));
    // Spawned from the last cell of the list down to the first.
    EXPECT_FLOAT_EQ(450.0f, sink.events[0].pos.x);
    EXPECT_FLOAT_EQ(50.0f, sink.events[1].pos.x);
    for (const Actor* actor : world.m_actors) {
        if (actor->m_type == EFFECT_PIRATE) {
            EXPECT_EQ(DIR_LEFT, actor->m_facing);
            EXPECT_EQ(DIR_LEFT, actor->m_lastTurnDir);
        }
    }
    for (int t = 0; t < 3000; t += 100)
        Frame(100);
    EXPECT_EQ(2, CountType(EFFECT_PIRATE));  // not before the reborn time has passed
    Frame(100);
    EXPECT_EQ(3, CountType(EFFECT_PIRATE));
    // One pirate alone comes at r * (cells - 1) / 32767: the last cell only
    // with the largest draw.
    EXPECT_FLOAT_EQ(50.0f, sink.events.back().pos.x);
    for (int t = 0; t < 8000; t += 100)
        Frame(100);
    EXPECT_EQ(3, CountType(EFFECT_PIRATE));
}

// The millisecond clock wraps after 49.7 days: a reborn period that runs
// across the wrap still ends, and the next one after it as well.
TEST_F(Foes, SpawnerKeepsItsRebornPeriodAcrossTheClockWrap)
{
    LoadSpawnerLevel(4);
    timer.m_last = 0xFFFFFFFFu - 1500;  // 1.5 s before the wrap
    Frame(10);
    EXPECT_EQ(2, CountType(EFFECT_PIRATE));
    for (int t = 0; t < 3000; t += 100)
        Frame(100);
    EXPECT_EQ(2, CountType(EFFECT_PIRATE));  // 3000 ms, not yet past the period
    Frame(100);
    EXPECT_EQ(3, CountType(EFFECT_PIRATE));  // past it, 1.6 s after the wrap
    for (int t = 0; t < 3100; t += 100)
        Frame(100);
    EXPECT_EQ(4, CountType(EFFECT_PIRATE));
}

TEST_F(Foes, SpawnerWithoutSpawnCellsMakesNoPirates)
{
    Load({"***"});
    world.m_level.m_rules.numPirates = 2;
    world.m_spawner = Add(new EnemySpawn(world), CellPos{0, 0});
    Frame(10);
    EXPECT_EQ(0, CountType(EFFECT_PIRATE));
}

TEST_F(Foes, GoalDiamondsEndsTheLevelOnlyWhenNonNegative)
{
    Load({"***"});
    world.m_spawner = Add(new EnemySpawn(world), CellPos{0, 0});
    Diamond* diamond = Add(new Diamond(world), CellPos{2, 0});
    world.m_level.m_rules.goalDiamonds = -1;
    Frame(10);
    diamond->m_timeToLive = 0;
    Frame(10);
    Frame(10);
    EXPECT_TRUE(outcomes.empty());
    world.m_level.m_rules.goalDiamonds = 0;
    Add(new Diamond(world), CellPos{1, 0});
    Frame(10);
    EXPECT_TRUE(outcomes.empty());
    world.m_actors.back()->m_timeToLive = 0;
    Frame(10);
    Frame(10);
    EXPECT_FALSE(outcomes.empty());
}

TEST_F(Foes, ItemCountdownsSkipTtlZeroAndPowerUpsIgnoreMax)
{
    Load({"***"});
    world.m_spawner = Add(new EnemySpawn(world), CellPos{0, 0});
    Rules& r = world.m_level.m_rules;
    r.items[0] = ItemRule{1000, 1000, 1, 5000};  // diamonds: one alive is the maximum
    r.items[3] = ItemRule{1000, 1000, 1, 0};     // ttl 0: never dropped
    r.items[4] = ItemRule{1000, 1000, 1, 5000};  // a power-up: its kind is not counted
    Add(new Diamond(world), CellPos{2, 0});
    Add(new Item(EFFECT_FREEZE, world.m_floorHeight), CellPos{1, 0});
    Frame(400);
    EXPECT_EQ(1000, r.items[0].effective);
    EXPECT_EQ(1000, r.items[3].effective);
    EXPECT_EQ(600, r.items[4].effective);
    Frame(600);
    EXPECT_GE(r.items[4].effective, 1000);  // dropped: a fresh period of prob .. 4/3 prob
    EXPECT_LE(r.items[4].effective, 1333);
}

// A rules file may give any int: the waits drawn from it stay in range
// (no wrap into a negative period or a never-ending wait).
TEST_F(Foes, HugeItemPeriodsAndPirateSpeedsDoNotWrap)
{
    Load({"***"});
    world.m_spawner = Add(new EnemySpawn(world), CellPos{0, 0});
    Rules& r = world.m_level.m_rules;
    r.items[4] = ItemRule{1, INT32_MAX - 100, 5, 5000};
    for (int i = 0; i < 3; ++i) {
        r.items[4].effective = 1;
        Frame(10);  // due: one drop and a fresh period
        EXPECT_GE(r.items[4].effective, INT32_MAX - 100) << i;
    }
    r.items[4] = ItemRule{INT32_MIN, INT32_MIN, 5, 5000};
    Frame(10);  // long overdue, and due again at once
    EXPECT_LE(r.items[4].effective, 0);

    Pirate* pirate = Add(new Pirate(world), CellPos{1, 0});
    r.pirateSpeed = INT32_MAX - 100;
    for (int i = 0; i < 20; ++i)
        EXPECT_GE(pirate->ChooseDirection(false), INT32_MAX - 100) << i;
    r.pirateSpeed = INT32_MIN;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(0, pirate->ChooseDirection(false)) << i;  // choose again at the next Update
}

// ---- Bags

TEST_F(Foes, BagInTheBottomRowOrOverEarthStaysAtRest)
{
    Load({"*..", "*.."});
    Bag* bottom = Add(new Bag(world), CellPos{0, 0});
    Bag* overEarth = Add(new Bag(world), CellPos{1, 1});
    for (int i = 0; i < 5; ++i)
        Frame(50);
    EXPECT_EQ(EFFECT_BAG_RESTING, bottom->m_type);
    EXPECT_EQ(EFFECT_BAG_RESTING, overEarth->m_type);
}

TEST_F(Foes, BagShakesOverAClosedCellAndDropsAtOnceOverAnOpenOne)
{
    // Column 0: the cell below is dug but not joined upwards (shakes);
    // column 2: joined (drops on the next Update); column 4: a closed
    // pocket (drops too).
    Load({"..*.*", "*.*.*", "....."});
    world.m_level.m_cells[1 * CELL_MAP_SIZE + 0] = CELL_SIDE_NEXT_COL;  // dug, closed above
    world.m_level.m_cells[1 * CELL_MAP_SIZE + 4] = CELL_POCKET;
    Bag* shaking = Add(new Bag(world), CellPos{0, 2});
    Bag* open = Add(new Bag(world), CellPos{2, 2});
    Bag* pocket = Add(new Bag(world), CellPos{4, 2});
    Frame(10);
    EXPECT_EQ(EFFECT_BAG_ABOUT_TO_FALL, shaking->m_type);
    EXPECT_NE(nullptr, dynamic_cast<JitterModifier*>(shaking->Modifier()));
    EXPECT_EQ(EFFECT_BAG_ABOUT_TO_FALL, open->m_type);
    EXPECT_EQ(nullptr, open->Modifier());
    EXPECT_EQ(EFFECT_BAG_ABOUT_TO_FALL, pocket->m_type);
    Frame(10);
    EXPECT_EQ(EFFECT_BAG_FALLING, open->m_type);
    EXPECT_EQ(EFFECT_BAG_FALLING, pocket->m_type);
    EXPECT_EQ(EFFECT_BAG_ABOUT_TO_FALL, shaking->m_type);
    for (int t = 10; t < 600; t += 100)
        Frame(100);
    EXPECT_EQ(EFFECT_BAG_FALLING, shaking->m_type);
    EXPECT_EQ(nullptr, shaking->Modifier());
}

TEST_F(Foes, StackedBagsWaitForTheLowerOne)
{
    Load({"*", "*", "*", "*"});
    Bag* lower = Add(new Bag(world), CellPos{0, 2});
    Bag* upper = Add(new Bag(world), CellPos{0, 3});
    lower->m_type = EFFECT_BAG_RESTING;
    Frame(10);
    EXPECT_EQ(EFFECT_BAG_ABOUT_TO_FALL, lower->m_type);
    EXPECT_EQ(EFFECT_BAG_RESTING, upper->m_type);  // the lower bag is near the cell below
}

TEST_F(Foes, FallingBagSpeedsUpEveryFrameDownTo50)
{
    Load({"*", "*", "*", "*", "*", "*", "*", "*", "*", "*"});
    Bag* bag = Add(new Bag(world), CellPos{0, 9});
    Frame(1);
    Frame(1);
    ASSERT_EQ(EFFECT_BAG_FALLING, bag->m_type);
    EXPECT_FLOAT_EQ(400.0f, bag->m_cellTime);
    Frame(1);
    EXPECT_FLOAT_EQ(390.0f, bag->m_cellTime);
    Frame(1);
    EXPECT_FLOAT_EQ(380.0f, bag->m_cellTime);
    for (int i = 0; i < 40; ++i)
        Frame(1);
    EXPECT_FLOAT_EQ(50.0f, bag->m_cellTime);
}

TEST_F(Foes, BagLandsOrBreaksByTheHeightOfItsFall)
{
    struct Case
    {
        int rows;  // dug cells below the bag
        int breakAt;
        int type;
        int dropEvents, breakEvents;
    } cases[] = {
        {1, 3, EFFECT_BAG_RESTING, 1, 0},  // one cell: rests again, with the drop event
        {2, 3, EFFECT_BAG_RESTING, 1, 0},  // two cells
        {3, 3, EFFECT_GOLD_PILE, 0, 1},    // three cells break it
        {2, 2, EFFECT_GOLD_PILE, 0, 1},
    };
    for (const Case& c : cases) {
        sink.events.clear();
        world.FreeActors();
        std::vector<std::string> picture;
        picture.push_back("*");
        for (int i = 0; i < c.rows; ++i)
            picture.push_back("*");
        picture.push_back(".");
        Load(picture);  // rows: 0 earth, 1 .. rows dug, the bag on top
        world.m_level.m_rules.bagHeightToBreak = c.breakAt;
        Bag* bag = Add(new Bag(world), CellPos{0, c.rows + 1});
        for (int i = 0;
             i < 200 && (bag->m_type == EFFECT_BAG_FALLING || bag->m_type == EFFECT_BAG_ABOUT_TO_FALL || i < 3); ++i)
            Frame(20);
        EXPECT_EQ(c.type, bag->m_type) << c.rows;
        EXPECT_FLOAT_EQ(150.0f, bag->m_pos.z) << c.rows;  // on the lowest dug cell's centre
        EXPECT_FLOAT_EQ(50.0f, bag->m_pos.x);
        EXPECT_EQ(c.dropEvents, sink.Count(EFFECT_BAG_DROP)) << c.rows;
        EXPECT_EQ(c.breakEvents, sink.Count(EFFECT_BAG_BREAK)) << c.rows;
        EXPECT_EQ(1, sink.Count(EFFECT_BUBBLES)) << c.rows;
        if (c.type == EFFECT_GOLD_PILE) {
            EXPECT_TRUE(bag->m_stationary);
            EXPECT_NE(nullptr, dynamic_cast<SpinModifier*>(bag->Modifier()));
        }
    }
}

TEST_F(Foes, AFallOf250UnitsCountsThreeCells)
{
    Load({"*"});
    Bag* bag = Add(new Bag(world), CellPos{0, 0});
    bag->m_type = EFFECT_BAG_FALLING;
    bag->m_fallStart = Vector3{50, 0, 300};
    bag->m_pos = Vector3{50, 0, 50};
    bag->Land();
    EXPECT_EQ(EFFECT_GOLD_PILE, bag->m_type);
}

TEST_F(Foes, FallingBagLandsWhereverItsStepIsRefused)
{
    // Column 0, rows 0..3: earth, dug, dug, the bag's row.
    Load({"*", "*", "*", "."});
    struct Case
    {
        float fallen;
        uint32_t code;  // of the cell entered
        bool outsideOrRock;
        bool enters;
        int type;  // afterwards
    } cases[] = {
        {0, CELL_ROCK, true, false, EFFECT_BAG_RESTING},  // rock or the edge: however short the fall
        {49, CELL_ROCK, true, false, EFFECT_BAG_RESTING},   {60, CELL_ROCK, true, false, EFFECT_BAG_RESTING},
        {0, CELL_EARTH, false, true, EFFECT_BAG_FALLING},  // earth only after 50 units
        {60, CELL_EARTH, false, false, EFFECT_BAG_RESTING}, {60, CELL_POCKET, false, true, EFFECT_BAG_FALLING},
    };
    for (const Case& c : cases) {
        world.FreeActors();
        Bag* bag = Add(new Bag(world), CellPos{0, 3});
        bag->m_type = EFFECT_BAG_FALLING;
        bag->m_fallStart = bag->m_pos;
        bag->m_pos.z -= c.fallen;
        world.m_level.m_cells[2 * CELL_MAP_SIZE] = c.code;
        EXPECT_EQ(c.enters, bag->CanEnterCell(CellPos{0, 3}, CellPos{0, 2}, c.outsideOrRock)) << c.fallen;
        EXPECT_EQ(c.type, bag->m_type) << c.fallen << " " << c.code;
    }
}

// "Push a bag part way, dig the cell under it": pushed 30 units towards
// column 2, the bag slides onto that column as its fall starts, and rock
// lies below it there. It lands and rests instead of hanging in mid-water.
TEST_F(Foes, PushedBagSlidingOverRockRestsThere)
{
    Load({"...", "...", ".*x"});
    Bag* bag = Add(new Bag(world), CellPos{1, 1});
    bag->SetPosition(Vector3{180, 0, 150}, 0);
    int frames = 0;
    for (; frames < 200 && bag->m_type != EFFECT_BAG_FALLING; ++frames)
        Frame(20);
    ASSERT_EQ(EFFECT_BAG_FALLING, bag->m_type);
    for (; frames < 200 && bag->m_type == EFFECT_BAG_FALLING; ++frames)
        Frame(20);
    EXPECT_EQ(EFFECT_BAG_RESTING, bag->m_type);
    EXPECT_FLOAT_EQ(250.0f, bag->m_pos.x);
    EXPECT_FLOAT_EQ(150.0f, bag->m_pos.z);
    // At rest it asks for no more ground rebuilds and stays.
    world.m_groundDirty = false;
    for (int i = 0; i < 20; ++i)
        Frame(20);
    EXPECT_FALSE(world.m_groundDirty);
    EXPECT_EQ(EFFECT_BAG_RESTING, bag->m_type);
    EXPECT_FLOAT_EQ(150.0f, bag->m_pos.z);
}

TEST_F(Foes, FallingBagCrushesOnlyWhatStandsUnderIt)
{
    Load({"***", "***", "***"});
    struct Case
    {
        float x, z;  // the hero; the bag falls at (150, 150)
        bool crushed;
    } cases[] = {
        {150, 80, true},   // under it
        {170, 70, true},   // under it, a little off its column
        {235, 150, false}, // beside it, in the next column
        {210, 100, false}, // lower, but beside it
        {150, 200, false}, // above it
    };
    for (const Case& c : cases) {
        world.FreeActors();
        world.m_lives = 3;
        Actor* hero = AddHero(CellPos{0, 0});
        hero->m_pos = Vector3{c.x, 0, c.z};
        Bag* bag = Add(new Bag(world), CellPos{1, 1});
        bag->m_type = EFFECT_BAG_FALLING;
        bag->m_fallStart = bag->m_pos;
        EXPECT_EQ(0, bag->Touch(hero));
        EXPECT_EQ(c.crushed ? 2 : 3, world.m_lives) << c.x << "," << c.z;
        EXPECT_EQ(c.crushed, hero->Modifier() != nullptr) << c.x << "," << c.z;
    }
}

// The bag's first falling step leaves the level; before, refused and put
// back on its cell centre, it still fell and reached the hero beside it.
TEST_F(Foes, BagRefusedOnItsFirstStepSparesTheHeroBesideIt)
{
    Load({"***", "..*"});
    world.m_lives = 3;
    Actor* hero = AddHero(CellPos{1, 1});
    hero->m_pos.x = 165;
    Bag* bag = Add(new Bag(world), CellPos{2, 1});
    bag->SetPosition(Vector3{280, 0, 150}, 0);
    for (int i = 0; i < 100; ++i)
        Frame(20);
    EXPECT_EQ(3, world.m_lives);
    EXPECT_EQ(nullptr, hero->Modifier());
    EXPECT_FLOAT_EQ(250.0f, bag->m_pos.x);
    EXPECT_FLOAT_EQ(50.0f, bag->m_pos.z);  // then it fell down its own column
}

TEST_F(Foes, PushedBagStopsAtTheNextBagAndPushesItOn)
{
    Load({"....", "****"});
    Bag* first = Add(new Bag(world), CellPos{1, 0});
    Bag* second = Add(new Bag(world), CellPos{2, 0});
    EXPECT_FALSE(first->Push(nullptr, +1));  // a push is always refused to the pusher
    EXPECT_EQ(1, first->m_pushRequest);
    EXPECT_FLOAT_EQ(400.0f, first->m_cellTime);
    Frame(50);
    EXPECT_FLOAT_EQ(150.0f, first->m_pos.x);  // stopped by the second bag
    EXPECT_EQ(1, second->m_pushRequest);      // which it pushed
    Frame(50);
    EXPECT_FLOAT_EQ(150.0f, first->m_pos.x);
    EXPECT_FLOAT_EQ(262.5f, second->m_pos.x);  // one step of 50 ms at 400 ms per cell
    Frame(50);
    EXPECT_FLOAT_EQ(262.5f, second->m_pos.x);  // a bag moves only while pushed
}

TEST_F(Foes, PushedBagTurnsBackEightUpdatesAfterTheLastPush)
{
    Load({"....", "****"});
    Bag* bag = Add(new Bag(world), CellPos{1, 0});
    bag->Push(nullptr, -1);
    Frame(50);
    EXPECT_LT(bag->m_pos.x, 150.0f);
    EXPECT_EQ(DIR_LEFT, bag->m_targetFacing);
    for (int i = 0; i < 7; ++i)
        Frame(50);
    EXPECT_EQ(DIR_LEFT, bag->m_targetFacing);
    Frame(50);
    EXPECT_EQ(0, bag->m_targetFacing);
    EXPECT_EQ(0, bag->m_lastTurnDir);
    EXPECT_EQ(350, bag->m_turnLeft);  // restarted at 400, then one Move of 50 ms
}

TEST_F(Foes, OnlyARestingBagTakesAPush)
{
    Load({"*"});
    Bag* bag = Add(new Bag(world), CellPos{0, 0});
    bag->m_type = EFFECT_BAG_ABOUT_TO_FALL;
    bag->Push(nullptr, 1);
    EXPECT_EQ(0, bag->m_pushRequest);
}

TEST_F(Foes, FallingBagCrushesAPirateAndScores)
{
    Load({"*", "*", "*", "."});
    Bag* bag = Add(new Bag(world), CellPos{0, 3});
    bag->m_type = EFFECT_BAG_FALLING;
    bag->m_fallStart = bag->m_pos;
    bag->m_cellTime = 200;
    Pirate* pirate = Add(new Pirate(world), CellPos{0, 1});
    pirate->m_stationary = true;
    for (int i = 0; i < 30 && !pirate->m_intangible; ++i)
        Frame(20);
    EXPECT_TRUE(pirate->m_intangible);
    EXPECT_EQ(50, world.m_score);
    EXPECT_GE(sink.Count(EFFECT_PIRATE_SMASHED), 1);
    EXPECT_GE(sink.Count(EFFECT_BUBBLES), 1);
}

TEST_F(Foes, FallingBagCrushesTheHeroAndLiftsItAbove)
{
    struct Case
    {
        int state;
        int livesLost;
    } cases[] = {{HERO_NONE, 1}, {HERO_REBORN, 0}};
    for (const Case& c : cases) {
        sink.events.clear();
        world.FreeActors();
        Load({"*", "*", "*", "*"});
        world.m_lives = 3;
        Delver* hero = static_cast<Delver*>(AddHero(CellPos{0, 1}));
        hero->SetState(c.state);
        hero->m_stateTimer = 60000;  // the hero's Update counts the state down
        Bag* bag = Add(new Bag(world), CellPos{0, 3});
        bag->m_type = EFFECT_BAG_FALLING;
        bag->m_fallStart = bag->m_pos;
        bag->m_cellTime = 200;
        bag->m_stationary = false;
        for (int i = 0; i < 40 && !hero->Modifier(); ++i)
            Frame(20);
        ASSERT_NE(nullptr, dynamic_cast<HopModifier*>(hero->Modifier())) << c.state;
        EXPECT_EQ(3 - c.livesLost, world.m_lives) << c.state;
        EXPECT_EQ(c.livesLost, sink.Count(EFFECT_HERO_SMASHED) > 0 ? 1 : 0) << c.state;
        // Put at the centre of the cell 70 units above the bag.
        EXPECT_FLOAT_EQ(50.0f, hero->m_pos.x);
        EXPECT_EQ(CellOfCoordinate(bag->m_pos.z + 70.0f), CellOfCoordinate(hero->m_pos.z)) << c.state;
        EXPECT_EQ(1, sink.Count(EFFECT_BUBBLES)) << c.state;
    }
}

TEST_F(Foes, RestingBagsBlockHeroesPiratesAndShakingBags)
{
    Load({"****", "****"});
    Bag* bag = Add(new Bag(world), CellPos{1, 0});
    Actor* hero = AddHero(CellPos{3, 1});
    Pirate* pirate = Add(new Pirate(world), CellPos{0, 1});
    Bag* other = Add(new Bag(world), CellPos{2, 0});
    EXPECT_EQ(1, bag->Touch(hero));
    EXPECT_EQ(1, bag->Touch(pirate));
    EXPECT_EQ(0, bag->Touch(other));  // not pushed: no contact
    other->m_type = EFFECT_BAG_ABOUT_TO_FALL;
    EXPECT_EQ(1, bag->Touch(other));
    other->m_type = EFFECT_GOLD_PILE;
    EXPECT_EQ(0, bag->Touch(other));
    bag->m_type = EFFECT_BAG_FALLING;
    EXPECT_EQ(0, bag->Touch(other));
    other->m_type = EFFECT_BAG_RESTING;
    EXPECT_EQ(1, bag->Touch(other));
}

TEST_F(Foes, BrokenBagLeavesGoldForTheHero)
{
    Load({"**", "**"});
    world.m_level.m_rules.itemGoldenPileScore = 300;
    Bag* bag = Add(new Bag(world), CellPos{0, 0});
    bag->m_type = EFFECT_BAG_FALLING;
    bag->m_fallStart = Vector3{50, 0, 350};
    bag->Land();
    ASSERT_EQ(EFFECT_GOLD_PILE, bag->m_type);
    Actor* hero = AddHero(CellPos{1, 0});
    EXPECT_EQ(0, hero->Touch(bag));
    EXPECT_EQ(300, world.m_score);
    EXPECT_EQ(0, bag->m_timeToLive);
    EXPECT_EQ(1, sink.Count(EFFECT_GOLD_PILE_EATEN));  // goldenPileEaten
    world.UpdateLifetimes(0);
    EXPECT_EQ(0, CountType(EFFECT_GOLD_PILE));
}

TEST_F(Foes, PirateTakesATeleportAndGlidesAway)
{
    Load({"****", "****"});
    Pirate* pirate = Add(new Pirate(world), CellPos{0, 0});
    Item* teleport = Add(new Item(EFFECT_TELEPORT, world.m_floorHeight), CellPos{1, 0});
    teleport->m_game = &world;
    EXPECT_EQ(0, pirate->Touch(teleport));
    EXPECT_EQ(0, teleport->m_timeToLive);
    EXPECT_NE(nullptr, dynamic_cast<GlideModifier*>(pirate->Modifier()));
    EXPECT_FLOAT_EQ(800.0f, pirate->m_cellTime);
}

// ---- Items and bullets

TEST_F(Foes, FlightPointSpiralsOntoTheTarget)
{
    Vector3 s{1000, 2000, 500};
    Vector3 t{250, 0, 350};
    Vector3 end = Item::FlightPoint(s, t, 100, 2.5f, 1.0f);
    EXPECT_NEAR(t.x, end.x, 1e-3f);
    EXPECT_NEAR(t.y, end.y, 1e-3f);
    EXPECT_NEAR(t.z, end.z, 1e-3f);
    Vector3 begin = Item::FlightPoint(s, t, 100, 2.5f, 0.0f);
    Vector3 off = Vec3Subtract(begin, s);
    EXPECT_NEAR(100.0f, sqrtf(Vec3Dot(off, off)), 1e-2f);        // the spiral radius at the start
    EXPECT_NEAR(0.0f, Vec3Dot(off, Vec3Subtract(t, s)), 1e-1f);  // around the line
    Vector3 same = Item::FlightPoint(t, t, 100, 2.5f, 0.5f);     // no line: no spiral, no NaN
    EXPECT_FLOAT_EQ(t.x, same.x);
    EXPECT_FALSE(std::isnan(same.y));
}

TEST_F(Foes, FlyingItemIsIntangibleUntilItLands)
{
    Load({"***", "***"});
    Item* item = new Item(EFFECT_INVULNERABILITY, world.m_floorHeight);
    item->m_game = &world;
    item->m_intangible = true;
    item->m_flyMode = 2;
    item->m_flyCell = CellPos{2, 1};
    item->m_flyTimer = 1500;
    item->m_cellTime = 1500;
    item->m_flyStart = Vector3{100, 2000, 100};
    item->m_timeToLive = 10000;
    Effect* trail = new Effect(EFFECT_KIND_PARTICLES);
    trail->m_timeToLive = 100000;
    world.AddEffect(trail);
    item->AttachEffect(trail);
    item->Move(1);
    world.AddActor(item);
    world.UpdateLifetimes(0);
    for (int t = 0; t < 1400; t += 100) {
        Frame(100);
        EXPECT_TRUE(item->m_intangible);
        EXPECT_EQ(item->m_pos.x, trail->m_pos.x);
    }
    Frame(100);
    EXPECT_FALSE(item->m_intangible);
    EXPECT_EQ(0, item->m_flyMode);
    EXPECT_TRUE(item->m_stationary);
    EXPECT_FLOAT_EQ(250.0f, item->m_pos.x);
    EXPECT_FLOAT_EQ(150.0f, item->m_pos.z);
    EXPECT_EQ(nullptr, trail->Owner());
    EXPECT_TRUE(item->Attachments().empty());
    EXPECT_EQ(400, trail->m_timeToLive);  // fxTimeOut, then one lifetime pass of 100 ms
    ASSERT_EQ(1, sink.Count(EFFECT_SHAKE_MINOR));
    EXPECT_FLOAT_EQ(50.0f, sink.events.back().pos.x);  // at cell (0, 0)
}

TEST_F(Foes, DiamondSparklesWithinTenSecondsThenEveryTenToTwenty)
{
    Load({"*"});
    for (int n = 0; n < 20; ++n) {
        Diamond* diamond = new Diamond(world);
        EXPECT_GE(diamond->m_sparkleTimer, 0);
        EXPECT_LE(diamond->m_sparkleTimer, 10000);
        EXPECT_TRUE(diamond->m_stationary);
        EXPECT_FLOAT_EQ(0.4f, diamond->m_radius);
        diamond->Update(diamond->m_sparkleTimer);
        EXPECT_GE(diamond->m_sparkleTimer, 10000);
        EXPECT_LE(diamond->m_sparkleTimer, 20000);
        delete diamond;
    }
}

TEST_F(Foes, DiamondSparkleIsAShortWhiteLightInTheWorld)
{
    Load({"**", "**"});
    Diamond* diamond = Add(new Diamond(world), CellPos{1, 0});
    EXPECT_FLOAT_EQ(1.0f, diamond->m_material.diffuse[0]);
    EXPECT_FLOAT_EQ(1.0f, diamond->m_material.ambient[3]);
    int first = diamond->m_sparkleTimer;
    diamond->Update(first - 1);
    EXPECT_TRUE(sink.lights.empty());
    diamond->Update(1);
    ASSERT_EQ(1u, sink.lights.size());
    EXPECT_EQ(750, sink.lights[0].timeToLive);
    EXPECT_FLOAT_EQ(100.0f, sink.lights[0].radius);
    EXPECT_EQ(0xffffffffu, sink.lights[0].colour);
    EXPECT_FALSE(sink.lights[0].flare);
    EXPECT_FLOAT_EQ(150.0f, sink.lights[0].pos.x);
    world.UpdateLifetimes(0);
    ASSERT_EQ(1u, world.m_effects.size());  // joined through the world's list
    world.UpdateLifetimes(750);
    EXPECT_TRUE(world.m_effects.empty());
}

TEST_F(Foes, BulletDiesAtTheFirstWall)
{
    Load({"**.", "**."});
    Bullet* bullet = Add(new Bullet(world), CellPos{1, 0}, DIR_RIGHT);
    // Fired next to the wall: the lead point of the first step enters it.
    bullet->Update(50);
    bullet->Move(50);
    EXPECT_EQ(0, bullet->m_timeToLive);
    EXPECT_EQ(1, sink.Count(EFFECT_BULLET_HIT_WALL));
    world.UpdateLifetimes(50);
    EXPECT_EQ(0, CountType(EFFECT_BULLET));
}

TEST_F(Foes, BulletHitsAPirateButNeverItsOwner)
{
    Load({"......", "******"});
    Actor* hero = AddHero(CellPos{0, 0});
    Pirate* pirate = Add(new Pirate(world), CellPos{4, 0});
    pirate->m_stationary = true;
    pirate->m_decisionTimer = 1000000;
    Bullet* bullet = Add(new Bullet(world), CellPos{0, 0}, DIR_RIGHT);
    bullet->m_owner = hero;
    Frame(20);
    EXPECT_EQ(1, CountType(EFFECT_BULLET));  // flew through its owner
    for (int i = 0; i < 40 && CountType(EFFECT_BULLET); ++i)
        Frame(20);
    EXPECT_EQ(0, CountType(EFFECT_BULLET));
    EXPECT_EQ(0, CountType(EFFECT_PIRATE));
    EXPECT_EQ(50, world.m_score);
    EXPECT_EQ(1, sink.Count(EFFECT_BULLET_HIT_ACTOR));
    EXPECT_EQ(0, sink.Count(EFFECT_BULLET_HIT_WALL));
}

TEST_F(Foes, BulletFollowsItsTrailOnlyWhileItIsAttached)
{
    Load({"...", "***"});
    Bullet* bullet = Add(new Bullet(world), CellPos{0, 0}, DIR_RIGHT);
    EXPECT_EQ(nullptr, bullet->FollowedEffect());
    Effect* light = new Effect(EFFECT_KIND_LIGHT);
    Effect* trail = new Effect(EFFECT_KIND_PARTICLES);
    world.AddEffect(light);
    world.AddEffect(trail);
    bullet->AttachEffect(light);
    bullet->AttachEffect(trail);
    EXPECT_EQ(trail, bullet->FollowedEffect());
    world.UpdateLifetimes(0);
    trail->m_timeToLive = 0;
    world.UpdateLifetimes(0);  // the trail dies first and leaves the bullet
    EXPECT_EQ(nullptr, bullet->FollowedEffect());
    bullet->Draw();
}

}  // namespace
