// Foes fuzz target: a level from fuzzed bytes (size, cells), pirates, bags,
// diamonds, flying items, bullets and a spawner placed by the bytes on open
// cells, then frames of fuzzed times (4..100 ms) and hero states, stepped by
// the world's own tick. After every frame the world must hold what
// tests/game_world/play_checks.h lists, as in the play fuzzer and the soak
// test.
#include <math.h>

#include "../../game_world/play_checks.h"
#include "../../game_world/play_step.h"
#include "foes.h"
#include "frametimer.h"
#include "fuzz_common.h"
#include "hero.h"
#include "world.h"

namespace {

// Builds a level from the input, puts a hero and other actors on open cells, then steps the world
// and checks it after each frame. The level text, the rules, the placement and the frames all draw
// from one cursor, run.in, so the order of reads is the input format: one more read shifts the
// meaning of what follows. The rules must be filled before the level is read, and the hero must
// exist before Place runs. The sink only requires that effect positions are finite.
class NullSink : public WorldSink
{
public:
    void SpawnEffect(int, const Vector3& pos, float) override
    {
        Require(isfinite(pos.x) && isfinite(pos.y) && isfinite(pos.z), "event position");
    }
    void FlashScore() override {}
    void FlashLives(uint32_t) override {}
};

std::string LevelText(Bytes& in, int width, int height)
{
    static const char kinds[4] = {'.', '*', 'x', '*'};
    std::string text =
        "<level><sizes x=\"" + std::to_string(width) + "\" y=\"" + std::to_string(height) + "\"/><ground";
    char name[16];
    for (int row = 0; row < height; ++row) {
        std::string line;
        for (int col = 0; col < width; ++col)
            line += kinds[in.Next() & 3];
        // Row names count in hexadecimal: row 10 is "ra", and row 19, the last at the greatest
        // height, is "r13".
        snprintf(name, sizeof(name), "r%x", (unsigned)row);
        text += std::string(" ") + name + "=\"" + line + "\"";
    }
    return text + "/></level>";
}

// The first open cell from the one the bytes name, row by row; false when
// the level has none. Actors stand out of rock, as a level's own do.
bool OpenCell(const World& world, Bytes& in, int width, int height, CellPos* cell)
{
    int start = in.Next() % width + width * (in.Next() % height);
    for (int i = 0; i < width * height; ++i) {
        // The search wraps past the last cell, so each cell is tried once. In a 5 by 4 level a
        // start of 18 tries (3,3), (4,3), then (0,0).
        int at = (start + i) % (width * height);
        *cell = CellPos{at % width, at / width};
        if (world.IsCellOpen(*cell))
            return true;
    }
    return false;
}

void Place(World& world, Bytes& in, int width, int height)
{
    int count = in.Next() % 12;
    for (int i = 0; i < count; ++i) {
        int kind = in.Next() % 6;
        CellPos cell;
        // No actor has been allocated yet at this point, so returning drops nothing.
        if (!OpenCell(world, in, width, height, &cell))
            return;
        int facing = in.Next() & 3;
        Actor* actor = nullptr;
        switch (kind) {
        case 0: actor = new Pirate(world); break;
        case 1: actor = new Bag(world); break;
        case 2: actor = new Diamond(world); break;
        case 3: {
            Item* item = new Item(in.Next() & 7, world.m_floorHeight);
            item->m_game = &world;
            item->m_flyMode = 1 + in.Next() % 4;
            item->m_flyCell = cell;
            item->m_flyTimer = 1500;
            item->m_cellTime = 1500;
            item->m_intangible = true;
            // A byte of 0..255 is scaled to 0..width * 100: with width 5, byte 51 gives 100 and
            // byte 255 gives 500.
            item->m_flyStart =
                Vector3{(float)(in.Next() * width * 100 / 255), 2000.0f, (float)(in.Next() * height * 100 / 255)};
            item->m_timeToLive = 100 * in.Next();
            actor = item;
            break;
        }
        case 4:
            actor = new Bullet(world);
            // Needs world.m_hero, so the hero has to be set before Place is called.
            actor->m_owner = world.m_hero;
            break;
        default: {
            EnemySpawn* spawner = new EnemySpawn(world);
            CellPos second = cell;
            OpenCell(world, in, width, height, &second);
            spawner->m_spawnCells.push_back(cell);
            spawner->m_spawnCells.push_back(second);
            // The world has one spawner slot. A later spawner is deleted and actor stays null,
            // which skips the steps below, but its bytes have been consumed.
            if (!world.m_spawner) {
                world.m_spawner = spawner;
                actor = spawner;
            } else {
                delete spawner;
            }
            break;
        }
        }
        if (!actor)
            continue;
        actor->SetPosition(world.CellCentre(cell), facing);
        // A flying item starts at m_flyStart, so this replaces the cell position set just above;
        // the cell itself stays in m_flyCell.
        if (kind == 3) {
            Item* item = static_cast<Item*>(actor);
            item->SetPosition(item->m_flyStart, 0);
            item->Move(1);
        }
        world.AddActor(actor);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared before run so that it outlives the world, which is given a pointer to it.
    NullSink sink;
    FuzzWorld run(Bytes{data, size}, LevelText, &sink, nullptr);
    Bytes& in = run.in;
    World& world = run.world;
    Rules& r = run.rules[0];
    r.goalDiamonds = -1;
    r.numPirates = 3;
    ReadPirateRules(in, r);
    ReadFoeRules(in, r);
    run.ReadLevel();
    int width = world.m_level.m_width;
    int height = world.m_level.m_height;

    CellPos start;
    if (!OpenCell(world, in, width, height, &start))
        return 0;
    Delver* hero = new Delver(world);
    hero->m_stationary = true;
    hero->SetPosition(world.CellCentre(start), 0);
    world.AddActor(hero);
    world.m_hero = hero;
    Place(world, in, width, height);
    world.UpdateLifetimes(0);
    run.timer.m_last = 100000;
    int score = world.m_score;
    PlayChecks checks;
    for (int frame = 0; frame < 400 && in.Left(); ++frame) {
        // The remainder 0..96 gives 4..100 ms; byte 97 wraps back to 4.
        int dt = 4 + in.Next() % 97;
        // A byte is read here only while there is a hero, and one value in eight takes a second
        // byte for a state of 0..6.
        if (world.m_hero && (in.Next() & 7) == 0)
            static_cast<Delver*>(world.m_hero)->m_state = in.Next() % 7;
        bool ticked = StepPlayFrame(world, dt);
        // score still holds the value from before this frame. The outcome count is 0 because this
        // run passes no level-end callback.
        std::string failure = checks.Check(world, score, 0, dt, ticked);
        Require(failure.empty(), failure.c_str());
        score = world.m_score;
    }
    return 0;
}
