// The effect ids: one integer vocabulary for item kinds, actors,
// decorations and game events. The id equals the position in a table of 104
// names; names match exactly (case-sensitive).
#pragma once

const int EFFECT_COUNT = 104;

// The ids the code names. An actor's type is its effect id: the model and
// light of the id are the actor's, so where an id is both a shown thing and
// an actor type the two meanings share the number on purpose (noted below).
// Level files name the decorations; only the bounds of their ranges are
// named here.
enum EffectId
{
    // Item kinds 0..7: the index of the rules' item records, the effect id
    // of the item and the type of the item actor, all three the same.
    EFFECT_DIAMOND = 0,
    EFFECT_EXTRA_LIFE = 1,  // "addLife"
    EFFECT_SPEED_UP = 2,
    EFFECT_INVULNERABILITY = 3,
    EFFECT_FREEZE = 4,
    EFFECT_TELEPORT = 5,
    EFFECT_OVERWHELM = 6,
    EFFECT_FAST_RELOAD = 7,  // the last item kind
    EFFECT_EMPTY = 8,        // the empty name
    EFFECT_HERO = 9,         // "delver": the hero's model and its actor type
    EFFECT_SPAWNER = 10,     // "enemySpawn": the invisible spawner's type
    EFFECT_PIRATE = 11,
    // Decorations: fish1..fish9 swim; korall1 .. anchor and arch0..arch3
    // stand still; "dime" (67) between them is no decoration.
    EFFECT_FIRST_FISH = 12,
    EFFECT_LAST_FISH = 20,
    EFFECT_FIRST_STILL = 21,
    EFFECT_LAST_STILL = 66,
    EFFECT_DIME = 67,
    EFFECT_FIRST_ARCH = 68,
    EFFECT_LAST_ARCH = 71,
    // The phases of a bag are its types, so contacts see them.
    EFFECT_BAG_RESTING = 72,        // "chest": the bag's model and a resting bag
    EFFECT_BAG_ABOUT_TO_FALL = 73,  // no name: a bag shaking or about to drop
    EFFECT_BAG_FALLING = 74,        // no name
    EFFECT_GOLD_PILE = 75,          // "goldenPile": a broken bag, taken like an item
    EFFECT_BULLET = 76,
    // Game events.
    EFFECT_BUBBLES = 77,
    EFFECT_BUBBLE_COLUMN = 78,  // "bubbles0": one of the columns of "bubbles"
    EFFECT_CELL_EATEN = 79,
    EFFECT_DIAMOND_EATEN = 80,
    EFFECT_LIFE_EATEN = 81,
    EFFECT_GOLD_PILE_EATEN = 82,
    EFFECT_FREEZE_EATEN = 83,
    EFFECT_SPEED_UP_EATEN = 84,
    EFFECT_INVULNERABILITY_EATEN = 85,
    EFFECT_TELEPORT_EATEN = 86,
    EFFECT_OVERWHELM_EATEN = 87,
    EFFECT_FAST_RELOAD_EATEN = 88,
    EFFECT_ITEM_FLYBY = 89,
    EFFECT_PIRATE_SPAWN = 90,
    EFFECT_HERO_SMASHED = 91,  // "delverSmashed"
    EFFECT_PIRATE_SMASHED = 92,
    EFFECT_BAG_BREAK = 93,
    EFFECT_BAG_DROP = 94,
    EFFECT_MUZZLE_FLASH = 95,
    EFFECT_BULLET_FLYBY = 96,
    EFFECT_BULLET_HIT_WALL = 97,
    EFFECT_BULLET_HIT_ACTOR = 98,
    EFFECT_LEVEL_COMPLETE = 99,
    EFFECT_LEVEL_LOST = 100,
    EFFECT_LEVEL_START = 101,
    EFFECT_SHAKE_MINOR = 102,
    EFFECT_SHAKE_MAJOR = 103,
};

// Whether id is one of the item kinds 0..7 (the gold pile is not a kind).
inline bool IsItemKind(int id) { return id >= EFFECT_DIAMOND && id <= EFFECT_FAST_RELOAD; }

// The first id whose name equals name; -1 for null or an unknown name. The
// empty text gives 8, the first empty entry.
int EffectIdByName(const char* name);
// The name of id; "" outside 0..103 (never null).
const char* EffectName(int id);
