// The hero's opponents and the things that lie in the level: pirates that
// hunt the hero through the dug passages, the invisible spawner that keeps
// their number up and drops items, bags of gold that can be pushed, fall and
// break, diamonds that sparkle, and the pearls (bullets) the hero shoots.
//
// Every class here is an Actor of the World it is made for: the constructor
// sets m_game, the type and the defaults; the World's lists own the objects
// (AddActor). Contacts go through the contact rules (contacts.h); events and
// lights go to the world's sink. Random draws come from the World's
// generators of their users (pirates, spawner, diamonds), which live for the
// whole run.
#pragma once

#include <stdint.h>

#include <vector>

#include "actor.h"
#include "effectids.h"
#include "rules.h"

class World;

// The start states of the pirates' and the diamonds' generators.
const uint32_t PIRATE_RANDOM_SEED = 74751;
const uint32_t DIAMOND_RANDOM_SEED = 0xfffff;

// The move vector (x, z) of a direction code; (0, 0) outside 0..3.
void DirectionMove(int direction, int move[2]);
// The opposite of a direction code (0/1, 2/3).
inline int OppositeDirection(int direction) { return direction ^ 1; }

// The contact of a mover (the hero or a pirate) with a resting bag, by the
// mover's own move request: sideways the bag is pushed that way; moving
// along z onto a bag sitting on a centre while the mover is on the same
// column's centre line (each within 5 units) it blocks; otherwise the push
// goes away from the mover's x. 1 when the bag blocks or refuses the push
// (a push is always refused: the mover stops while the bag moves off).
int BagContact(Actor* mover, Actor* bag);

// The current rules of the world's level.
const Rules& CurrentRules(const World& world);
// The frame clock in ms (the timer's last frame; 0 without a timer).
uint32_t WorldClock(const World& world);

class Pirate : public Actor
{
public:
    explicit Pirate(World& world);

    // Blue while the hero is frozen; otherwise, while the game is in play
    // mode, rolled about the model's own axis as it walks.
    void Draw() override;
    void Update(int dt) override;
    // A new choice on the next Update; never enters a closed cell.
    bool CanEnterCell(const CellPos& from, const CellPos& to, bool outsideOrRock) override;
    // A resting bag in the way: choose again, least preferred first.
    bool OnBlocked(Actor* other) override;
    // A resting bag already overlapped does not block.
    bool IgnoresOverlap(Actor* other) override;
    int Touch(Actor* other) override;

    // Sets m_targetFacing to the first preferred direction that has a
    // passage (the last one when none has) and returns the time to the
    // next decision: pirateSpeed .. 1.5 pirateSpeed, limited to 0 ..
    // INT32_MAX for any pirateSpeed.
    int ChooseDirection(bool blockedByBag);
    // The order of preference towards (or, while the hero cannot be hurt,
    // away from) the hero; without a hero the pirate's own cell is the goal.
    void DirectionOrder(bool blockedByBag, int order[4]) const;
    // The hero is in its freeze state: pirates stand still and blue.
    bool HeroFrozen() const;

    int m_decisionTimer = 0;
    Quaternion m_roll = {0, 0, 0, 1};
};

// Invisible: ends the level when enough diamonds are gone, keeps the
// pirates up to numPirates and drops items by the item rules.
class EnemySpawn : public Actor
{
public:
    explicit EnemySpawn(World& world);

    void Draw() override {}
    void Update(int dt) override;

    // Filled by the level load ('x' in the items grid), in grid order.
    std::vector<CellPos> m_spawnCells;
    uint32_t m_lastSpawnCheck = 0;
    int m_pirateCount = 0;
    int m_itemCounts[ITEM_RULE_COUNT] = {};

private:
    void CountActors();
    void SpawnPirates();
    void SpawnPirateAt(const CellPos& cell);
    void DropItems(int dt);
};

class Bag : public Actor
{
public:
    explicit Bag(World& world);

    // Only a resting bag takes a push; always false (the pusher stops).
    bool Push(Actor* by, int direction) override;
    void Update(int dt) override;
    bool CanEnterCell(const CellPos& from, const CellPos& to, bool outsideOrRock) override;
    bool OnBlocked(Actor* other) override;
    int Touch(Actor* other) override;

    // A resting bag over a dug cell starts to shake, or drops at once when
    // the cell below is open towards it.
    void CheckFall();
    // The end of a fall: rests again, or breaks into a gold pile after a
    // fall of bagHeightToBreak cells or more.
    void Land();

    Vector3 m_fallStart = {0, 0, 0};
    int m_fallTimer = 0;
    int m_pushRequest = 0;
    int m_framesSincePush = 0;

private:
    void Crush(Actor* victim);
};

// A diamond: lies still and sparkles now and then with a short light.
class Diamond : public Item
{
public:
    explicit Diamond(World& world);

    void Update(int dt) override;

    int m_sparkleTimer = 0;
    int m_tint = 0;
};

// The palette of the diamonds' sparkles (ARGB).
const uint32_t DIAMOND_PALETTE[] = {0xffffffff};
const int DIAMOND_PALETTE_SIZE = 1;

// A pearl shot by the hero: flies straight on in its facing until it hits a
// wall, a pirate or the hero (never its owner).
class Bullet : public Actor
{
public:
    explicit Bullet(World& world);

    void Draw() override;
    void Update(int dt) override;
    // Dies at the first closed, rock or outside cell.
    bool CanEnterCell(const CellPos& from, const CellPos& to, bool outsideOrRock) override;
    int Touch(Actor* other) override;

    // The attached particle effect whose offset the bullet follows; null
    // when it has none (the link is the attachment list itself, so an
    // effect gone first is never touched).
    Effect* FollowedEffect() const;
};
