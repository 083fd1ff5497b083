// The cell map: codes from ASCII levels, passages, digging and the pick of
// a free cell.
#include "effectids.h"
#include "world.h"
#include "world_fixture.h"

namespace {

class Grid : public ::testing::Test
{
protected:
    void SetUp() override { InstallGameXml(); }
    // Pictures as seen from above: the first line is the last row.
    void Load(const std::vector<std::string>& ground)
    {
        ReadLevelText(world.m_level, PictureLevel(ground), rules);
        world.m_level.Populate();
    }
    uint32_t Code(int x, int y) { return world.Cell(CellPos{x, y}); }

    std::vector<Rules> rules = SampleRules({0});
    World world{WorldServices(), 0.0f};
};

TEST_F(Grid, CodesFromThePicture)
{
    Load({
        ".....",  // row 4
        ".*x..",  // row 3
        "..*..",  // row 2: a pocket
        "**...",  // row 1
        "*...*",  // row 0
    });
    EXPECT_EQ(CELL_POCKET, Code(2, 2));
    EXPECT_EQ(CELL_SIDE_PREV_ROW | CELL_SIDE_PREV_COL | CELL_SIDE_NEXT_COL, Code(0, 1));
    EXPECT_EQ(CELL_SIDE_PREV_COL, Code(1, 1));
    EXPECT_EQ(CELL_SIDE_PREV_ROW | CELL_SIDE_NEXT_ROW | CELL_SIDE_PREV_COL, Code(0, 0));
    EXPECT_EQ(CELL_SIDE_PREV_ROW | CELL_SIDE_NEXT_COL, Code(4, 0));
    EXPECT_EQ(CELL_POCKET, Code(1, 3));
    EXPECT_EQ(CELL_ROCK, Code(2, 3));
    EXPECT_EQ(CELL_EARTH, Code(3, 3));
    // Outside the level everything is rock, also inside the 20 x 20 map.
    EXPECT_EQ(CELL_ROCK, Code(5, 0));
    EXPECT_EQ(CELL_ROCK, Code(-1, 2));
    EXPECT_EQ(CELL_ROCK, Code(0, 25));
    EXPECT_FALSE(world.IsCellOpen(CellPos{2, 3}));
    EXPECT_TRUE(world.IsCellOpen(CellPos{3, 3}));
    EXPECT_FALSE(world.IsCellOpen(CellPos{7, 7}));
}

TEST_F(Grid, BorderRowWithoutNeighbourIsNotAPocket)
{
    Load({"...", "...", ".*."});
    EXPECT_EQ(CELL_SIDE_PREV_ROW, Code(1, 0));
}

TEST_F(Grid, Passages)
{
    Load({
        "x.....", "......",
        "...**.",  // row 3
        "......", "*.....",
        "**....",  // row 0
    });
    struct Case
    {
        CellPos a, b;
        bool passage;
    } cases[] = {
        {{3, 3}, {4, 3}, true},  {{4, 3}, {3, 3}, true},  {{0, 0}, {0, 1}, true},
        {{0, 0}, {1, 0}, true},  {{1, 0}, {0, 1}, false},  // diagonal: neither side pair is open
        {{0, 1}, {1, 0}, false}, {{0, 1}, {1, 1}, false},  // dug and earth: border bits do not count
        {{3, 3}, {3, 3}, false}, {{3, 3}, {5, 3}, false}, {{0, 0}, {-1, 0}, false},  // outside
        {{0, 5}, {0, 6}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.passage, world.HasPassage(c.a, c.b)) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
}

TEST_F(Grid, DiagonalNeighboursCountEitherPassage)
{
    Load({"...", "**.", "*.."});
    // (0, 0) opens towards the next row, (1, 1) only towards (0, 1).
    EXPECT_FALSE(world.HasPassage(CellPos{0, 0}, CellPos{1, 1}));
    world.DigPassage(CellPos{1, 1}, CellPos{1, 0});
    EXPECT_TRUE(world.HasPassage(CellPos{0, 0}, CellPos{1, 1}));
}

TEST_F(Grid, Digging)
{
    struct Case
    {
        CellPos a, b;
        bool result;
        uint32_t codeA, codeB;
    } cases[] = {
        // Into the pocket at (2, 2) from its right: the pocket is reset.
        {{3, 2}, {2, 2}, true, CELL_SIDE_PREV_COL, CELL_SIDE_NEXT_COL},
        {{2, 2}, {2, 3}, true, CELL_SIDE_NEXT_ROW, CELL_SIDE_PREV_ROW},
        {{2, 3}, {2, 2}, true, CELL_SIDE_PREV_ROW, CELL_SIDE_NEXT_ROW},
        {{2, 2}, {3, 3}, false, CELL_POCKET, CELL_EARTH},
        {{2, 2}, {4, 2}, false, CELL_POCKET, CELL_EARTH},
        {{2, 2}, {2, 2}, false, CELL_POCKET, CELL_POCKET},
        {{4, 2}, {5, 2}, false, CELL_EARTH, CELL_ROCK},
        {{0, -1}, {0, 0}, false, CELL_ROCK, CELL_EARTH},
    };
    for (const Case& c : cases) {
        Load({".....", ".....", "..*..", ".....", "....."});
        world.m_groundDirty = false;
        EXPECT_EQ(c.result, world.DigPassage(c.a, c.b)) << c.a.x << "," << c.a.y;
        EXPECT_EQ(c.codeA, Code(c.a.x, c.a.y)) << c.a.x << "," << c.a.y;
        EXPECT_EQ(c.codeB, Code(c.b.x, c.b.y)) << c.b.x << "," << c.b.y;
        EXPECT_EQ(c.result, world.m_groundDirty);
    }
}

TEST_F(Grid, DiggingAnOpenPassageAgainChangesNothing)
{
    Load({"...", "**.", "..."});
    world.m_groundDirty = true;
    EXPECT_FALSE(world.DigPassage(CellPos{0, 1}, CellPos{1, 1}));
    EXPECT_TRUE(world.m_groundDirty);  // a rebuild asked for earlier stays pending
    world.m_groundDirty = false;
    EXPECT_FALSE(world.DigPassage(CellPos{1, 1}, CellPos{0, 1}));
    EXPECT_FALSE(world.m_groundDirty);
    EXPECT_TRUE(world.DigPassage(CellPos{1, 1}, CellPos{2, 1}));
    EXPECT_EQ(CELL_SIDE_PREV_COL | CELL_SIDE_NEXT_COL, Code(1, 1));
    EXPECT_EQ(CELL_SIDE_PREV_COL, Code(2, 1));  // earth gets no border bits
}

Actor* StandingAt(int x, int y, int type = EFFECT_PIRATE)
{
    Actor* actor = new Actor(0.0f);
    actor->m_type = type;
    actor->m_pos = Vector3{(x + 0.5f) * 100.0f, 0.0f, (y + 0.5f) * 100.0f};
    return actor;
}

TEST_F(Grid, FreeCellPick)
{
    Load({"*..", "*.*", "x.*"});
    // Candidates column by column: (0,1), (0,2), (2,0), (2,1).
    GameRandom expected;
    std::vector<CellPos> candidates = {{0, 1}, {0, 2}, {2, 0}, {2, 1}};
    for (int i = 0; i < 6; ++i) {
        int r = expected.Next();
        CellPos cell = world.FindFreeCell();
        EXPECT_EQ(candidates[(size_t)RandomIndex(r, 4)], cell) << i;
    }
    // The first draw from the seed 0xfffff is 16371: index 16371 * 4 / 32767 = 1.
    World other{WorldServices(), 0.0f};
    ReadLevelText(other.m_level, PictureLevel({"*..", "*.*", "x.*"}), rules);
    other.m_level.Populate();
    EXPECT_EQ((CellPos{0, 2}), other.FindFreeCell());
}

TEST_F(Grid, ActorsAndFlyingItemsTakeTheirCells)
{
    Load({"*..", "*.*", "x.*"});
    world.AddActor(StandingAt(0, 1));
    world.AddActor(StandingAt(2, 0));
    Item* flying = new Item(EFFECT_INVULNERABILITY);
    flying->m_pos = Vector3{-800.0f, 900.0f, -800.0f};  // high above, outside
    flying->m_flyMode = 2;
    flying->m_flyCell = CellPos{0, 2};
    world.AddActor(flying);
    Item* lying = new Item(EFFECT_FREEZE);
    lying->m_pos = Vector3{-800.0f, 0.0f, -800.0f};
    lying->m_flyCell = CellPos{2, 1};  // not flying: its old target is free
    world.AddActor(lying);
    // Made this frame, they hold their cells before they join the list.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ((CellPos{2, 1}), world.FindFreeCell());
    world.UpdateLifetimes(0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ((CellPos{2, 1}), world.FindFreeCell());
    world.AddActor(StandingAt(2, 1));
    world.UpdateLifetimes(0);
    EXPECT_EQ((CellPos{-1, -1}), world.FindFreeCell());
}

TEST_F(Grid, CellOfACoordinate)
{
    struct Case
    {
        float c;
        int cell;
    } cases[] = {{50, 0}, {0, 0}, {-0.1f, -1}, {99.9f, 0}, {100, 1}, {149, 1}, {-50, -1}, {-51, -1}, {1950, 19}};
    for (const Case& c : cases)
        EXPECT_EQ(c.cell, CellOfCoordinate(c.c)) << c.c;
    CellPos out{0, 0};
    CopyIntPair(out, CellPos{4, -2});
    EXPECT_EQ((CellPos{4, -2}), out);
}

}  // namespace
