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
