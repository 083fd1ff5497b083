/*
 * Translates between effect ids and their text names through one table in which the position of a
 * name is its id. EffectIdByName searches the table from the front and EffectName indexes it
 * directly, so both depend on the table staying in step with the id constants.
 */
#include "effectids.h"

#include <string.h>

namespace {

// Insert or remove a name only together with its id, or the later names shift. A table shorter
// than EFFECT_COUNT still compiles but ends in null pointers, which strcmp must not be given.
const char* const effectNames[EFFECT_COUNT] = {
    "diamond",
    "addLife",
    "speedUp",
    "invulnerability",
    "freeze",
    "teleport",
    "overwhelm",
    "fastReload",
    "",
    "delver",
    "enemySpawn",
    "pirate",
    "fish1",
    "fish2",
    "fish3",
    "fish4",
    "fish5",
    "fish6",
    "fish7",
    "fish8",
    "fish9",
    "korall1",
    "korall2",
    "korall3",
    "korall4",
    "korall5",
    "korall6",
    "korall7",
    "korall8",
    "korall9",
    "korallBig1",
    "korallBig2",
    "laminaria1",
    "laminaria2",
    "laminaria3",
    "laminaria4",
    "laminaria5",
    "laminaria6",
    "laminaria7",
    "laminaria8",
    "laminaria9",
    "lamFloat1",
    "lamFloat2",
    "lamFloat3",
    "lamFloat4",
    "lamFloat5",
    "lamFloat6",
    "lamFloat7",
    "lamFloat8",
    "lamFloat9",
    "stone1",
    "stone2",
    "stone3",
    "stone4",
    "stone5",
    "stone6",
    "stone7",
    "stone8",
    "stone9",
    "stoneA",
    "stoneB",
    "stoneC",
    "stoneD",
    "stoneE",
    "stoneF",
    "star0",
    "anchor",
    "dime",
    "arch0",
    "arch1",
    "arch2",
    "arch3",
    "chest",
    "",
    "",
    "goldenPile",
    "bullet",
    "bubbles",
    "bubbles0",
    "cellEaten",
    "diamondEaten",
    "lifeEaten",
    "goldenPileEaten",
    "freezeEaten",
    "speedupEaten",
    "invulnerabilityEaten",
    "teleportEaten",
    "overwhelmEaten",
    "fastreloadEaten",
    "itemFlyby",
    "pirateSpawn",
    "delverSmashed",
    "pirateSmashed",
    "bagBreak",
    "bagDrop",
    "muzzleFlash",
    "bulletFlyby",
    "bulletHitWall",
    "bulletHitActor",
    "levelComplete",
    "levelLost",
    "levelStart",
    "shakeMinor",
    "shakeMajor",
};

}

// The match is exact and case-sensitive. Null and unknown names give -1, which EffectName in turn
// maps to an empty string.
int EffectIdByName(const char* name)
{
    if (!name)
        return -1;
    for (int id = 0; id < EFFECT_COUNT; ++id) {
        if (strcmp(effectNames[id], name) == 0)
            return id;
    }
    return -1;
}

const char* EffectName(int id)
{
    if (id < 0 || id >= EFFECT_COUNT)
        return "";
    return effectNames[id];
}
