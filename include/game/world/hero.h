// The hero (Delver): the player's actor. It digs as it moves, keeps to the
// cell centre lines, shoots pearls, picks up items, diamonds and gold piles,
// pushes resting bags sideways and meets pirates. It carries one timed state
// at a time (the effect of the last item taken, or the rebirth after a
// death) and a reload countdown.
//
// The state changes of speed-up and fast reload write the level's current
// rules; leaving them restores the value the level was loaded with (its
// overrides included), never the bare difficulty record.
#pragma once

#include "actor.h"

class World;

enum HeroState
{
    HERO_NONE = 0,
    HERO_REBORN = 1,
    HERO_SPEED_UP = 2,
    HERO_FREEZE = 3,
    HERO_INVULNERABLE = 4,
    HERO_OVERWHELM = 5,
    HERO_FAST_RELOAD = 6,
};

// What the play controls ask of the hero in one frame: the move request
// (each -1, 0 or +1; x wins over z) and whether fire is held.
struct HeroRequest
{
    int x = 0;
    int z = 0;
    bool fire = false;
};

class Delver : public Actor
{
public:
    // Type 9, digging and aligning to cells, with the model of its id when
    // the world's registry has one.
    explicit Delver(World& world);

    void Draw() override;
    // The state's timer, the reload and a shot while fire is held (never in
    // mid-glide), then the speed and turn time of the current rules.
    void Update(int dt) override;
    // The hero may enter closed earth: digging opens it.
    bool CanEnterCell(const CellPos& from, const CellPos& to, bool outsideOrRock) override { return true; }
    // A resting bag (EFFECT_BAG_RESTING) it already overlapped does not block it.
    bool IgnoresOverlap(Actor* other) override;
    // Pickups, pirates and bag pushes; 1 when other blocks the step.
    int Touch(Actor* other) override;

    // Leaves the current state (restoring what it changed), then enters
    // state; a value outside 1..6 leaves the hero in state 0.
    void SetState(int state);
    // Fires one pearl in the facing direction; always true.
    bool Shoot();

    bool m_fireHeld = false;
    int m_reload = 0;
    int m_state = HERO_NONE;
    int m_stateTimer = 0;

private:
    void LeaveState();

    // The rule values speed-up and fast reload replaced, as the level had
    // them when the state began.
    int m_savedSpeed = 0;
    int m_savedReload = 0;
};

// The diffuse (and ambient) colour the hero is drawn with. keep is set when
// the material stays as it was (a rebirth outside its blink window).
void HeroStateColour(int state, int stateTimer, int blinkTimeOut, int blinkFreq, float colour[4], bool* keep);
