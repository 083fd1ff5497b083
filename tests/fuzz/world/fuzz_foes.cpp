// Foes fuzz target: a level from fuzzed bytes (size, cells), pirates, bags,
// diamonds, flying items, bullets and a spawner placed by the bytes, then
// frames of fuzzed times (4..100 ms) and hero states. Checked each frame:
// positions in the level and finite, cell codes 0, 128 or 1..31, lives
// never below 0, score never falls, nobody intangible without a glide or a
// flight.
#include <math.h>

#include "foes.h"
#include "frametimer.h"
#include "fuzz_common.h"
#include "hero.h"
#include "world.h"

namespace {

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

struct Bytes
{
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    int Next() { return pos < size ? data[pos++] : 0; }
    bool Left() const { return pos < size; }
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
        snprintf(name, sizeof(name), "r%x", (unsigned)row);
        text += std::string(" ") + name + "=\"" + line + "\"";
    }
    return text + "/></level>";
}

void Place(World& world, Bytes& in, int width, int height)
{
    int count = in.Next() % 12;
    for (int i = 0; i < count; ++i) {
        int kind = in.Next() % 6;
        CellPos cell{in.Next() % width, in.Next() % height};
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
            item->m_flyStart =
                Vector3{(float)(in.Next() * width * 100 / 255), 2000.0f, (float)(in.Next() * height * 100 / 255)};
            item->m_timeToLive = 100 * in.Next();
            actor = item;
            break;
        }
        case 4:
            actor = new Bullet(world);
            actor->m_owner = world.m_hero;
            break;
        default: {
            EnemySpawn* spawner = new EnemySpawn(world);
            spawner->m_spawnCells.push_back(cell);
            spawner->m_spawnCells.push_back(CellPos{in.Next() % width, in.Next() % height});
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
        if (kind == 3) {
            Item* item = static_cast<Item*>(actor);
            item->SetPosition(item->m_flyStart, 0);
            item->Move(1);
        }
        world.AddActor(actor);
    }
}

void Check(const World& world, int width, int height, int score)
{
    for (uint32_t code : world.m_level.m_cells) {
        if (!(code == 0 || code == 128 || (code >= 1 && code <= 31)))
            fprintf(stderr, "cell code %u\n", code);
        Require(code == 0 || code == 128 || (code >= 1 && code <= 31), "cell code");
    }
    Require(world.m_lives >= 0, "lives");
    Require(world.m_score >= score, "score");
    for (const Actor* actor : world.m_actors) {
        const Vector3& p = actor->m_pos;
        Require(isfinite(p.x) && isfinite(p.y) && isfinite(p.z), "finite position");
        bool flying = IsItemKind(actor->m_type) && static_cast<const Item*>(actor)->m_flyMode != 0;
        if (!flying) {
            Require(p.x >= -1.0f && p.x <= width * 100.0f + 1.0f, "x in the level");
            Require(p.z >= -1.0f && p.z <= height * 100.0f + 1.0f, "z in the level");
        }
        if (actor->m_intangible)
            Require(flying || actor->Modifier() != nullptr, "intangible without a glide or flight");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetGameLogHook(SilentLog);
    Bytes in{data, size};
    int width = 2 + in.Next() % 19;
    int height = 2 + in.Next() % 19;
    std::string text = LevelText(in, width, height);
    XmlDocument* document = NewXmlDocument();
    BytesStream stream((const uint8_t*)text.data(), text.size());
    document->Load(stream);
    Require(document->ErrorText() == nullptr, "level text");

    NullSink sink;
    FrameTimer timer;
    CrtRandom crt;
    WorldServices services;
    services.sink = &sink;
    services.timer = &timer;
    services.crt = &crt;
    World world(services, 0.0f);
    std::vector<Rules> rules(1);
    Rules& r = rules[0];
    r.goalDiamonds = -1;
    r.numPirates = 3;
    r.pirateSpeed = 200 + in.Next() * 4;
    r.pirateTurnSpeed = 100;
    r.pirateRebornTime = 1000;
    r.bagPushedSpeed = 400;
    r.bagAboutToFallTime = in.Next() * 4;
    r.bagStartFallSpeed = 300;
    r.bagFallingAccel = in.Next() % 40;
    r.bagHeightToBreak = 1 + in.Next() % 4;
    r.bulletSpeed = 100 + in.Next();
    r.fxTimeOut = 500;
    r.itemPirateEatenScore = 50;
    for (ItemRule& item : r.items)
        item = ItemRule{in.Next() * 20, in.Next() * 20, in.Next() % 3, in.Next() * 20};
    GameRandom random;
    world.m_level.Read(document, rules, random);
    document->Release();
    world.m_level.Populate();
    width = world.m_level.m_width;
    height = world.m_level.m_height;

    Delver* hero = new Delver(world);
    hero->m_stationary = true;
    hero->SetPosition(world.CellCentre(CellPos{in.Next() % width, in.Next() % height}), 0);
    world.AddActor(hero);
    world.m_hero = hero;
    Place(world, in, width, height);
    world.UpdateLifetimes(0);
    timer.m_last = 100000;
    int score = world.m_score;
    for (int frame = 0; frame < 400 && in.Left(); ++frame) {
        int dt = 4 + in.Next() % 97;
        if (world.m_hero && (in.Next() & 7) == 0)
            static_cast<Delver*>(world.m_hero)->m_state = in.Next() % 7;
        timer.m_last += dt;
        std::vector<Actor*> actors = world.m_actors;
        for (Actor* actor : actors)
            actor->Update(dt);
        for (Actor* actor : actors) {
            if (!actor->m_stationary && actor->m_timeToLive != 0)
                actor->Move(dt);
            actor->AdvanceModifier(ModifierFrame{timer.m_last, dt, 0});
        }
        for (Actor* actor : world.m_actors) {
            actor->m_prevPos = actor->m_pos;
            actor->m_move[0] = actor->m_move[1] = 0;
        }
        world.UpdateLifetimes(dt);
        Check(world, width, height, score);
        score = world.m_score;
    }
    return 0;
}
