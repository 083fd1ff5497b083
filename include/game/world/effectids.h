// The effect ids: one integer vocabulary for item kinds, actors,
// decorations and game events. The id equals the position in a table of 104
// names; names match exactly (case-sensitive).
#pragma once

const int EFFECT_COUNT = 104;

enum EffectId
{
    EFFECT_DIAMOND = 0,
    EFFECT_ADD_LIFE = 1,
    EFFECT_FAST_RELOAD = 7,
    EFFECT_EMPTY = 8,
    EFFECT_DELVER = 9,
    EFFECT_ENEMY_SPAWN = 10,
    EFFECT_PIRATE = 11,
    EFFECT_CHEST = 72,
    EFFECT_BAG_PUSHED = 73,
    EFFECT_BAG_FALLING = 74,
    EFFECT_GOLDEN_PILE = 75,
    EFFECT_BULLET = 76,
    EFFECT_CELL_EATEN = 79,
    EFFECT_SHAKE_MINOR = 102,
    EFFECT_SHAKE_MAJOR = 103,
};

// The first id whose name equals name; -1 for null or an unknown name. The
// empty text gives 8, the first empty entry.
int EffectIdByName(const char* name);
// The name of id; "" outside 0..103 (never null).
const char* EffectName(int id);
