// The headless game world: the level with its cell map, the rules of every
// difficulty, the actor and effect lists, score and lives, the hero and the
// spawner, and the random generators of their users. No device, sound or
// window: what the world asks of them goes through the interfaces handed in
// (a sink for effects and flashes, a level texture loader, the registry).
//
// Cell map: 20 x 20 codes, cell (x, y) at y * 20 + x. 0 earth, 128 rock; a
// dug cell has the sides open towards dug neighbours (1 previous row, 2 next
// row, 4 previous column, 8 next column; a side on the level's border counts
// as open), 31 a closed dug pocket (bit 16 marks it). Outside the level
// every cell reads as rock.
//
// Lists: actors and effects made during a frame wait in added-lists until
// UpdateLifetimes, so no list changes while it is walked.
#pragma once

#include <stdint.h>

#include <vector>

#include "actor.h"
#include "gamerandom.h"
#include "level.h"
#include "rules.h"

class ActorRenderer;
class EntityRegistry;
class FrameTimer;

const int CELL_MAP_SIZE = 20;
const uint32_t CELL_EARTH = 0;
const uint32_t CELL_ROCK = 128;
const uint32_t CELL_POCKET = 31;
const uint32_t CELL_SIDE_PREV_ROW = 1;
const uint32_t CELL_SIDE_NEXT_ROW = 2;
const uint32_t CELL_SIDE_PREV_COL = 4;
const uint32_t CELL_SIDE_NEXT_COL = 8;
const uint32_t CELL_POCKET_MARK = 16;

// The codes of level's ground grid ('*' dug, 'x' rock, others earth) into
// cells (CELL_MAP_SIZE squared entries; cells outside the level become 0).
void BuildCellCodes(const Level& level, uint32_t* cells);

// What the world shows and announces; the game supplies the real one.
class WorldSink
{
public:
    virtual ~WorldSink() {}
    // A game event (effect id) at a position with a strength.
    virtual void SpawnEffect(int id, const Vector3& pos, float scale) = 0;
    virtual void FlashScore() = 0;
    // The HUD's lives flash turns colour (ARGB: green for a gain, red for
    // a loss).
    virtual void FlashLives(uint32_t colour) = 0;
    // Whether the game is in play mode (the hero under the player's
    // control); pirates roll as they walk only then. False unless the game
    // says so.
    virtual bool InPlayMode() const { return false; }
    // New effects for the world to add (World::AddEffect) and attach: null
    // when none can be made. A particle effect of the id's particle system;
    // a light (radius, ARGB colour, flare); a rising text (ARGB colour).
    // Times to live in ms, -1 for ever.
    virtual Effect* CreateParticleEffect(int id, const Vector3& pos, int timeToLive) { return nullptr; }
    virtual Effect* CreateLightEffect(const Vector3& pos, float radius, uint32_t colour, bool flare, int timeToLive)
    {
        return nullptr;
    }
    virtual Effect* CreateTextEffect(const char* text, const Vector3& pos, int timeToLive, float scale, uint32_t colour)
    {
        return nullptr;
    }
};

// The level's ground textures: Load gives a handle with wrap addressing in
// U and V, or -1.
class LevelTextureLoader
{
public:
    virtual ~LevelTextureLoader() {}
    virtual int LoadTexture(const char* name) = 0;
    virtual void ReleaseTexture(int handle) = 0;
};

// outcome: a lost or a completed level, at most once per level.
typedef void (*LevelEndCallback)(void* context, int outcome);

class World;

class GameLevel : public Level
{
public:
    explicit GameLevel(World& world);
    ~GameLevel() override;

    // Level::Load, then the cell codes, the level's actors and the four
    // textures. A failed load changes nothing.
    bool Load(const char* file, const std::vector<Rules>& rules, GameRandom& random) override;
    // Level::Clear, the cell map zeroed, the textures released.
    void Clear() override;
    // The codes and actors of the level as loaded (the part of Load after
    // the file was read).
    void Populate();

    uint32_t m_cells[CELL_MAP_SIZE * CELL_MAP_SIZE];
    // texPassNo, texFins, texBlocking0, texBackground; -1 when not loaded.
    int m_textures[4];

private:
    // '1' places the hero (when there is one), 'd' a diamond, 'm' a bag, 'x'
    // adds a spawn cell to the spawner (when there is one).
    void PlaceItem(uint8_t code, const CellPos& cell);
    void LoadTextures();
    void ReleaseTextures();

    World& m_world;
};

struct WorldServices
{
    FrameTimer* timer = nullptr;
    RandomSource* crt = nullptr;
    WorldSink* sink = nullptr;
    EntityRegistry* registry = nullptr;
    LevelTextureLoader* textures = nullptr;
    ActorRenderer* renderer = nullptr;  // null: actors draw nothing
    LevelEndCallback levelEnd = nullptr;
    void* levelEndContext = nullptr;
};

class World
{
public:
    // floorHeight is wallsScale * 100.
    World(const WorldServices& services, float floorHeight);
    // Frees every actor and effect.
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The cell lies inside the level (and the cell map).
    bool IsInside(const CellPos& cell) const;
    // The code of a cell; rock outside the level.
    uint32_t Cell(const CellPos& cell) const;
    // No rock bit (earth can be dug into); false outside the level.
    bool IsCellOpen(const CellPos& cell) const;
    // Two cells at most one column and one row apart joined by a passage
    // (both facing sides open); false outside the level, for a cell and
    // itself and for cells farther apart.
    bool HasPassage(const CellPos& a, const CellPos& b) const;
    // Opens the facing sides of two side neighbours inside the level (a
    // pocket is reset first; rock never opens); sets the ground-dirty flag
    // and gives true when a code changed.
    bool DigPassage(const CellPos& a, const CellPos& b);
    // A random dug cell no actor stands on and no flying item is headed
    // for; (-1, -1) when there is none.
    CellPos FindFreeCell();

    // Joins at the next UpdateLifetimes.
    void AddActor(Actor* actor);
    void AddEffect(Effect* effect);
    // Counts down lives (dt ms), removes what ran out, appends the added
    // ones in order and sorts the actors by model texture when the list
    // changed.
    void UpdateLifetimes(int dt);
    // The effects' part of UpdateLifetimes alone (the actors' lives stand
    // still, their added-list waits).
    void UpdateEffectLifetimes(int dt);
    // Frees every actor and effect (both lists and added-lists); the hero
    // and spawner pointers become null.
    void FreeActors();

    // Appends, in list order, every actor other than self whose horizontal
    // distance to point is at most (its radius + self's radius) * 100 *
    // factor; intangible actors too (callers skip them).
    void CollectActorsNear(std::vector<Actor*>& out, const Vector3& point, const Actor* self, float factor) const;
    // Some actor other than self whose type is one of types lies closer to
    // the cell's centre (3-D distance / 100) than its radius + self's.
    bool IsActorNearCell(const CellPos& cell, const std::vector<int>& types, const Actor* self) const;

    // The world's center of a cell at floor height.
    Vector3 CellCentre(const CellPos& cell) const;

    WorldServices m_services;
    float m_floorHeight;
    GameLevel m_level;
    std::vector<Rules> m_rules;
    std::vector<Actor*> m_actors;
    std::vector<Actor*> m_addedActors;
    std::vector<Effect*> m_effects;
    std::vector<Effect*> m_addedEffects;
    int m_score = 0;
    int m_lives = 10;
    Actor* m_hero = nullptr;
    Actor* m_spawner = nullptr;
    bool m_groundDirty = false;
    bool m_levelEnded = false;  // the level-end callback ran for this level
    // One generator per user, for the whole run.
    GameRandom m_freeCellRandom;
    GameRandom m_itemRuleRandom;
    GameRandom m_pirateRandom{74751};  // the pirates start from their own seed
    GameRandom m_spawnerRandom;
    GameRandom m_diamondRandom;
    GameRandom m_fishRandom;
};

// The draw order of the actor list: by model texture handle, actors
// without a model after those with one.
bool ActorModelOrder(const Actor* a, const Actor* b);
