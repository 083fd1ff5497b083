// The hero: its timed states, reload and shots, pickups and bag pushes, and
// the colour it is drawn with.
#include "hero.h"

#include <string.h>

#include "contacts.h"
#include "effectids.h"
#include "foes.h"
#include "world.h"

Delver::Delver(World& world) : Actor(world.m_floorHeight)
{
    m_game = &world;
    m_type = EFFECT_HERO;
    m_digs = true;
    m_alignsToCells = true;
    Attach(EFFECT_HERO);
}

// Speed-up and fast reload work by overwriting the level's shared rules, so leaving either state
// must put the saved value back. In other states only m_state changes.
void Delver::LeaveState()
{
    Rules& rules = m_game->m_level.m_rules;
    if (m_state == HERO_SPEED_UP) {
        rules.delverSpeed = m_savedSpeed;
        m_trailOn = false;
    } else if (m_state == HERO_FAST_RELOAD) {
        rules.delverReloadTime = m_savedReload;
    }
    m_state = HERO_NONE;
}

void Delver::SetState(int state)
{
    m_stateTimer = 0;
    // Must come before the new state saves anything. If delverSpeed is 300 and the boost makes it
    // 200, a second pickup would otherwise save 200 as the normal speed and never return to 300.
    LeaveState();
    Rules& rules = m_game->m_level.m_rules;
    switch (state) {
    case HERO_REBORN: m_stateTimer = rules.delverRebornFxTime; break;
    case HERO_FREEZE: m_stateTimer = rules.delverFreezeFxTime; break;
    case HERO_INVULNERABLE: m_stateTimer = rules.delverInvulnerabilityFxTime; break;
    case HERO_OVERWHELM: m_stateTimer = rules.delverOverwhelmFxTime; break;
    case HERO_SPEED_UP:
        m_stateTimer = rules.delverSpeedUpFxTime;
        m_savedSpeed = rules.delverSpeed;
        rules.delverSpeed = rules.delverSpeedUpFxSpeed;
        m_trailOn = true;
        break;
    case HERO_FAST_RELOAD:
        m_stateTimer = rules.delverFastReloadFxTime;
        m_savedReload = rules.delverReloadTime;
        rules.delverReloadTime = rules.delverFastReloadFxReload;
        // Shortens a wait already running, so the faster reload counts from the moment of pickup.
        if (m_reload > rules.delverReloadTime)
            m_reload = rules.delverReloadTime;
        break;
    // Any other value leaves the hero in HERO_NONE with the timer at 0.
    default: return;
    }
    m_state = state;
}

// Expires the state before the rules are read, so restored speed and reload values apply in the
// same call.
void Delver::Update(int dt)
{
    m_stateTimer -= dt;
    // Also true on each call without a timed state, where LeaveState has nothing to restore.
    if (m_stateTimer <= 0) {
        m_stateTimer = 0;
        LeaveState();
    }
    const Rules& rules = m_game->m_level.m_rules;
    m_reload -= dt;
    if (m_reload <= 0) {
        m_reload = 0;
        // No shot in mid-glide: the hero is up in the air over whatever
        // cell its arc crosses, rock included, and its controls are not
        // read; a fire held on still shoots once it has landed.
        if (m_fireHeld && !m_intangible) {
            Shoot();
            m_reload = rules.delverReloadTime;
        }
    }
    // Copied on every call, which is how a change of the rules by SetState or LeaveState reaches
    // the hero's movement.
    m_turnTime = rules.delverTurnSpeed;
    m_cellTime = (float)rules.delverSpeed;
}

// The bullet starts with the hero's position and facing in all its related fields, so it has no
// turn to finish first. The flyby effect is optional, and the bullet is fired without it if there
// is no sink or creation fails.
bool Delver::Shoot()
{
    World& world = *m_game;
    SpawnWorldEffect(world, EFFECT_MUZZLE_FLASH, m_pos, 1.0f);
    Bullet* bullet = new Bullet(world);
    bullet->m_facing = m_facing;
    bullet->m_targetFacing = m_facing;
    bullet->m_lastTurnDir = m_facing;
    bullet->m_orientation = bullet->FacingRotationOf(m_facing);
    bullet->m_pos = m_pos;
    bullet->m_prevPos = m_pos;
    bullet->m_anchor = m_pos;
    bullet->m_timeToLive = -1;
    bullet->m_transformDirty = true;
    if (world.m_services.sink) {
        Effect* flyby = world.m_services.sink->CreateParticleEffect(EFFECT_BULLET_FLYBY, m_pos, -1);
        if (flyby) {
            world.AddEffect(flyby);
            bullet->AttachEffect(flyby);
        }
    }
    // Bullet::Touch uses the owner to spare the shooter and to decide who scores.
    bullet->m_owner = this;
    world.AddActor(bullet);
    return true;
}

bool Delver::IgnoresOverlap(Actor* other) { return other && other->m_type == EFFECT_BAG_RESTING; }

// Cases that break go on to KillActor, which removes the touched item. Cases that return have
// dealt with the other actor themselves or leave it in place. A result of 1 means that a bag did
// not give way.
int Delver::Touch(Actor* other)
{
    World& world = *m_game;
    const Rules& rules = world.m_level.m_rules;
    switch (other->m_type) {
    case EFFECT_DIAMOND: AddScore(world, rules.itemDiamondScore); break;
    case EFFECT_EXTRA_LIFE: GainLife(world); break;
    case EFFECT_SPEED_UP: SetState(HERO_SPEED_UP); break;
    case EFFECT_INVULNERABILITY: SetState(HERO_INVULNERABLE); break;
    case EFFECT_FREEZE: SetState(HERO_FREEZE); break;
    case EFFECT_TELEPORT:
        // Teleport takes the item itself.
        Teleport(world, this, other);
        return 0;
    case EFFECT_OVERWHELM: SetState(HERO_OVERWHELM); break;
    case EFFECT_FAST_RELOAD: SetState(HERO_FAST_RELOAD); break;
    case EFFECT_GOLD_PILE: AddScore(world, rules.itemGoldenPileScore); break;
    case EFFECT_PIRATE: HeroMeetsPirate(world, this, other); return 0;
    case EFFECT_BAG_RESTING: return BagContact(this, other);
    case EFFECT_BAG_ABOUT_TO_FALL: return 1;
    default: return 0;
    }
    KillActor(world, this, other);
    return 0;
}

// Sets keep when the caller should leave its material as it is. For a reborn hero with
// blinkTimeOut 2000, a timer of 3000 keeps the material, while 1500 blinks between alpha 1 and
// 0.3. Overwhelm halves green and blue, giving a red tint.
void HeroStateColour(int state, int stateTimer, int blinkTimeOut, int blinkFreq, float colour[4], bool* keep)
{
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
    *keep = false;
    if (state == HERO_REBORN) {
        if (!(stateTimer > 0 && stateTimer < blinkTimeOut))
            *keep = true;
        else if (BlinkHidden(stateTimer, blinkTimeOut, blinkFreq))
            colour[3] = 0.3f;
    } else if (state == HERO_OVERWHELM) {
        colour[1] = 0.5f;
        colour[2] = 0.5f;
    }
}

void Delver::Draw()
{
    const Rules& rules = m_game->m_level.m_rules;
    float colour[4];
    bool keep;
    HeroStateColour(m_state, m_stateTimer, rules.itemBlinkTimeOut, rules.itemBlinkFreq, colour, &keep);
    if (!keep) {
        // Clears the rest of the material too, so only diffuse and ambient carry the colour.
        memset(&m_material, 0, sizeof(m_material));
        for (int i = 0; i < 4; ++i) {
            m_material.diffuse[i] = colour[i];
            m_material.ambient[i] = colour[i];
        }
    }
    Actor::Draw();
}
