// What contacts between actors lead to, and the world's actor pass: taking
// and killing actors, the hero meeting a pirate, teleports, dropped items,
// score and lives, the end of a level, and the frame steps of the actors
// (TickActors) and of the hero's controls. The game forwards its own
// operations of these names here.
//
// Rules: lives never go below 0; each level reaches the level-end callback
// at most once (GameLevel::Load starts a level afresh); a missing hero,
// spawner or sink is never dereferenced. New actors join only through
// World::AddActor.
#pragma once

#include <stdint.h>

#include "hero.h"

class World;

// The colours of the HUD's lives flash.
const uint32_t LIVES_FLASH_GAIN = 0xff00ff00;
const uint32_t LIVES_FLASH_LOSS = 0xffff0000;

// The outcome handed to the level-end callback.
enum LevelOutcome
{
    LEVEL_OUTCOME_LOST = 0,
    LEVEL_OUTCOME_WON = 1,
};

// The eaten event of an item kind or a gold pile; -1 for any other type.
int EatenEvent(int itemType);

// The hero of the world as a Delver; null when there is none.
Delver* WorldHero(const World& world);
// The sink's SpawnEffect; nothing without a sink.
void SpawnWorldEffect(World& world, int id, const Vector3& pos, float scale);
// The frame a modifier sees: the timer's last frame clock and smoothed
// frame time (dt without a timer), and a draw of the C-library source.
ModifierFrame WorldModifierFrame(World& world, int dt);

// by takes or destroys victim: an item raises its eaten event and ends; the
// hero loses a life (unless invulnerable) and is reborn gliding to a free
// cell, or the level is lost; a pirate ends. Other types: nothing.
void KillActor(World& world, Actor* by, Actor* victim);
// Only through an open passage or in one cell; by the hero's state the
// pirate dies (overwhelm), nothing happens (reborn, freeze, invulnerable)
// or the hero dies.
void HeroMeetsPirate(World& world, Actor* hero, Actor* pirate);
// actor takes the teleport item and glides to a random free cell (stays
// when there is none).
void Teleport(World& world, Actor* actor, Actor* item);
// Drops one item of kind (0..7) with timeToLive ms at a random free cell on
// a spiralling flight; null (nothing made) when no cell is free. The item
// joins through World::AddActor.
Item* SpawnItem(World& world, int kind, int timeToLive);

// score += points (points may be 0 or negative); the score stops at the
// ends of the int range rather than wrapping.
void AddScore(World& world, int points);
// lives + 1 and the green flash.
void GainLife(World& world);
// lives - 1 (not below 0) and the red flash.
void LoseLife(World& world);
// The level-end callback with outcome, once per level; later calls do
// nothing.
void FinishLevel(World& world, int outcome);
// A new level may end again (called by the level load).
void StartLevel(World& world);
// Whether the current level has ended.
bool LevelEnded(const World& world);

// The actor pass of a play frame: the spawner's Update, the others' Update,
// then their Move and Animate (pirates skipped while the hero is frozen;
// actors with no time left skipped), the hero's Update, Move and Animate;
// a score gain shown as a rising text; every modifier advanced once; every
// actor's request retired.
void TickActors(World& world, int dt);
// The hero's part of the play controls: the last request retired, the new
// one read unless a glide or hop runs (x wins over z), fire held.
// Nothing without a hero.
void StepHeroControls(World& world, const HeroRequest& request);
