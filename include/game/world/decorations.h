// The level's decorations without a device: which effect ids become fish
// or still items and where they stand, the backdrop mesh under the level,
// and the swim legs of a fish drawn from its two generators.
#pragma once

#include <stdint.h>

#include "gamerandom.h"
#include "ground.h"
#include "level.h"
#include "units.h"

const uint32_t FISH_RANDOM_SEED = 74751;

enum DecorationKind
{
    DECORATION_NONE = 0,  // not made (logged by the caller)
    DECORATION_FISH = 1,
    DECORATION_STATIC = 2,
};

// The class table: kind, facing and height of an effect id.
struct DecorationClass
{
    int kind;
    int facing;
    float height;
};
DecorationClass DecorationClassOf(int id, int height);

// An antItem inside the placement grid (0 <= x <= 3W - 1, 0 <= y <=
// trunc(3W / 2)) gives true and its position.
bool PlaceDecoration(const AntItem& item, int width, float height, Vector3* position);

// The 16 backdrop vertices for a level width cells wide.
void BuildBackdropVertices(GroundVertex* out, int width);

// The fish generators: swim time and direction, both from 74751, kept for
// the run.
struct FishGenerators
{
    GameRandom swim{FISH_RANDOM_SEED};
    GameRandom direction{FISH_RANDOM_SEED};
};

// lo + (hi - lo) r / 32767 with r one draw of the direction generator.
float RandomRange(GameRandom& direction, float lo, float hi);

// One swim leg from start in a level of width x height cells.
struct FishLeg
{
    int fullTime;  // ms, 16000..30000
    Vector3 target;
    bool towardPlusX;  // facing 3 when true, else 2
    int tries;         // 1..10; the tenth try is kept when none passed
};
FishLeg PlanFishLeg(FishGenerators& generators, const Vector3& start, int width, int height);

#include <vector>

#include "actor.h"

class World;

// A swimming decoration: legs of 16..30 s between random targets inside
// the level's backdrop, turning toward each within its first second.
class Fish : public Actor
{
public:
    // Type id with its model (Actor::Attach) in world, a level width x
    // height cells; the generators are the run's (SharedFishGenerators).
    Fish(World& world, int id, int width, int height);
    void Update(int dt) override;

    int m_swimLeft = 0, m_swimTime = 0;
    int m_turnLeft = 0, m_turnTime = 0;
    Vector3 m_legStart = {0, 0, 0}, m_legTarget = {0, 0, 0};
    Quaternion m_turnStart = {0, 0, 0, 1}, m_turnTarget = {0, 0, 0, 1};

private:
    int m_width, m_height;
};

// The fish generators of the run (main thread only).
FishGenerators& SharedFishGenerators();

// Deletes every decoration of list and empties it.
void DestroyDecorations(std::vector<Actor*>& list);
// Destroys list, then makes the decorations of the world's level antItems
// in file order: unknown ids log "Antourage -- unknown git <id>", entries
// outside the grid are skipped, decorations without a model are destroyed;
// the others are inserted before the first one of the same model texture
// (at the end when there is none). Decorations are not in the world's
// actor list.
void BuildDecorations(World& world, std::vector<Actor*>& list);
