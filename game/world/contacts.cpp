// Contacts and their consequences, score and lives, the end of a level and
// the world's actor pass.
#include "contacts.h"

#include <stdio.h>

#include "effectids.h"
#include "foes.h"
#include "frametimer.h"
#include "world.h"

// The item type is the index, so the table must keep the order of the item kinds. The result is -1
// for types that cannot be eaten.
int EatenEvent(int itemType)
{
    // By item kind.
    static const int events[ITEM_RULE_COUNT] = {
        EFFECT_DIAMOND_EATEN, EFFECT_LIFE_EATEN,     EFFECT_SPEED_UP_EATEN,  EFFECT_INVULNERABILITY_EATEN,
        EFFECT_FREEZE_EATEN,  EFFECT_TELEPORT_EATEN, EFFECT_OVERWHELM_EATEN, EFFECT_FAST_RELOAD_EATEN};
    if (IsItemKind(itemType))
        return events[itemType];
    return itemType == EFFECT_GOLD_PILE ? EFFECT_GOLD_PILE_EATEN : -1;
}

// Null both when there is no hero and when the hero actor is not a Delver, so callers must test
// it.
Delver* WorldHero(const World& world) { return dynamic_cast<Delver*>(world.m_hero); }

void SpawnWorldEffect(World& world, int id, const Vector3& pos, float scale)
{
    if (world.m_services.sink)
        world.m_services.sink->SpawnEffect(id, pos, scale);
}

// dt counts only when there is no timer. Each call uses up one Rand value, so adding a call shifts
// the random numbers that follow.
ModifierFrame WorldModifierFrame(World& world, int dt)
{
    ModifierFrame frame;
    FrameTimer* timer = world.m_services.timer;
    frame.clock = timer ? timer->m_last : 0;
    frame.frameTime = timer ? timer->m_frameTime : dt;
    frame.randomValue = world.m_services.crt ? world.m_services.crt->Rand() : 0;
    return frame;
}

namespace {

bool IsItem(int type) { return IsItemKind(type) || type == EFFECT_GOLD_PILE; }

void KillHero(World& world, Actor* by, Actor* victim)
{
    // A level already over takes no further lives.
    if (LevelEnded(world))
        return;
    Delver* hero = dynamic_cast<Delver*>(victim);
    if (by && by->m_type == EFFECT_BAG_FALLING)
        SpawnWorldEffect(world, EFFECT_HERO_SMASHED, victim->m_pos, 1.0f);
    // An invulnerable hero keeps its life but is still reborn and sent to a free cell below. An
    // actor that is not a Delver has no such state and loses the life.
    if (!hero || hero->m_state != HERO_INVULNERABLE)
        LoseLife(world);
    // Tested after the loss: a hero on its last life goes from 1 to 0 and the level ends, with no
    // rebirth.
    if (world.m_lives <= 0) {
        FinishLevel(world, LEVEL_OUTCOME_LOST);
        return;
    }
    if (hero)
        hero->SetState(HERO_REBORN);
    CellPos cell = world.FindFreeCell();
    // A negative x means that no cell is free; the hero is then reborn where it stands.
    if (cell.x >= 0)
        victim->SetModifier(new GlideModifier(world.CellCentre(cell)));
}

uint32_t ClockNow(World& world)
{
    FrameTimer* timer = world.m_services.timer;
    return timer ? timer->NowValue() : 0;
}

}  // namespace

// Nothing is deleted here. Items and pirates get a zero time to live and become intangible, so
// callers can still read the victim's position afterwards. Other types than these and the hero are
// ignored.
void KillActor(World& world, Actor* by, Actor* victim)
{
    if (!victim)
        return;
    if (IsItem(victim->m_type)) {
        SpawnWorldEffect(world, EatenEvent(victim->m_type), victim->m_pos, 1.0f);
        victim->m_timeToLive = 0;
        victim->m_intangible = true;
    } else if (victim->m_type == EFFECT_HERO) {
        KillHero(world, by, victim);
    } else if (victim->m_type == EFFECT_PIRATE) {
        if (by && by->m_type == EFFECT_BAG_FALLING)
            SpawnWorldEffect(world, EFFECT_PIRATE_SMASHED, victim->m_pos, 1.0f);
        victim->m_timeToLive = 0;
        victim->m_intangible = true;
    }
}

void HeroMeetsPirate(World& world, Actor* hero, Actor* pirate)
{
    if (!hero || !pirate)
        return;
    CellPos a = hero->Cell();
    CellPos b = pirate->Cell();
    // Actors in neighbouring cells can be close enough to touch through a wall; without a passage
    // between the cells, the meeting does not count.
    if (a != b && !world.HasPassage(a, b))
        return;
    Delver* delver = dynamic_cast<Delver*>(hero);
    int state = delver ? delver->m_state : HERO_NONE;
    // In these states neither side is harmed. Only HERO_OVERWHELM turns the outcome round, so that
    // the pirate dies and scores.
    if (state == HERO_REBORN || state == HERO_FREEZE || state == HERO_INVULNERABLE)
        return;
    if (state == HERO_OVERWHELM) {
        KillActor(world, hero, pirate);
        SpawnWorldEffect(world, EFFECT_BULLET_HIT_ACTOR, pirate->m_pos, 1.0f);
        AddScore(world, world.m_level.m_rules.itemPirateEatenScore);
    } else {
        KillActor(world, pirate, hero);
        SpawnWorldEffect(world, EFFECT_BULLET_HIT_ACTOR, hero->m_pos, 1.0f);
    }
}

void Teleport(World& world, Actor* actor, Actor* item)
{
    if (!actor)
        return;
    // The item is spent first, so it is gone even when there is no free cell to glide to.
    KillActor(world, actor, item);
    CellPos cell = world.FindFreeCell();
    if (cell.x < 0)
        return;
    actor->m_cellTime = 800.0f;
    actor->SetModifier(new GlideModifier(world.CellCentre(cell)));
}

Item* SpawnItem(World& world, int kind, int timeToLive)
{
    // Checked before anything is made, so a full level returns null with nothing to undo.
    CellPos cell = world.FindFreeCell();
    if (cell.x < 0)
        return nullptr;
    RandomSource* crt = world.m_services.crt;
    // Seeding from the clock restarts the shared sequence. The draws then come in a fixed order:
    // fly mode, start x, start z. Changing that order changes what a given seed yields.
    if (crt)
        crt->Srand(ClockNow(world));
    Item* item = new Item(kind, world.m_floorHeight);
    item->m_game = &world;
    item->Attach(kind);
    item->m_intangible = true;
    int r = crt ? crt->Rand() : 0;
    item->m_flyMode = (int)RandomScale(3, r) + 1;
    item->m_flyCell = cell;
    item->m_turnLeft = 0;
    item->m_turnTotal = 0;
    item->m_flyTimer = 1500;
    item->m_cellTime = 1500.0f;
    int rx = crt ? crt->Rand() : 0;
    int rz = crt ? crt->Rand() : 0;
    // The item starts high above a random spot, with the draws scaled to the level's width and
    // height in world units, and m_flyCell holds the cell it is bound for.
    item->m_flyStart = Vector3{(float)RandomScale((int64_t)world.m_level.m_width * (int64_t)CELL_SIZE, rx), 2000.0f,
                               (float)RandomScale((int64_t)world.m_level.m_height * (int64_t)CELL_SIZE, rz)};
    item->m_timeToLive = timeToLive;
    item->Move(1);
    if (world.m_services.sink) {
        Effect* flyby = world.m_services.sink->CreateParticleEffect(EFFECT_ITEM_FLYBY, item->m_flyStart, 100000);
        if (flyby) {
            world.AddEffect(flyby);
            // While the link lasts, destroying the item cuts the flyby's remaining time to 500.
            item->AttachEffect(flyby);
        }
    }
    world.AddActor(item);
    return item;
}

// The sum is made in 64 bits, since 2147483000 + 1000 would overflow an int; the clamp holds it at
// 2147483647.
void AddScore(World& world, int points) { world.m_score = ClampToInt((int64_t)world.m_score + points); }

void GainLife(World& world)
{
    ++world.m_lives;
    if (world.m_services.sink)
        world.m_services.sink->FlashLives(LIVES_FLASH_GAIN);
}

// The count stops at zero, but the loss still flashes.
void LoseLife(World& world)
{
    if (world.m_lives > 0)
        --world.m_lives;
    if (world.m_services.sink)
        world.m_services.sink->FlashLives(LIVES_FLASH_LOSS);
}

void FinishLevel(World& world, int outcome)
{
    if (world.m_levelEnded)
        return;
    // Set before the callback, so that a callback which ends the level again returns at once. The
    // first outcome stands until StartLevel clears the flag.
    world.m_levelEnded = true;
    if (world.m_services.levelEnd)
        world.m_services.levelEnd(world.m_services.levelEndContext, outcome);
}

void StartLevel(World& world) { world.m_levelEnded = false; }

bool LevelEnded(const World& world) { return world.m_levelEnded; }

namespace {

void RetireRequest(Actor* actor)
{
    // Only a real move is remembered, so m_lastMove keeps the last direction through ticks without
    // a request.
    if (actor->m_move[0] != 0 || actor->m_move[1] != 0) {
        actor->m_lastMove[0] = actor->m_move[0];
        actor->m_lastMove[1] = actor->m_move[1];
    }
    actor->m_move[0] = 0;
    actor->m_move[1] = 0;
    actor->m_prevPos = actor->m_pos;
}

void ShowScoreGain(World& world, int gain)
{
    WorldSink* sink = world.m_services.sink;
    if (!sink)
        return;
    if (world.m_hero) {
        // Sixteen characters are enough: the largest gain, 2147483647, takes ten digits and the
        // terminator.
        char text[16];
        snprintf(text, sizeof(text), "%d", gain);
        Effect* effect =
            sink->CreateTextEffect(text, world.m_hero->m_pos, world.m_level.m_rules.fxTimeOut, 1.0f, 0xffffffff);
        if (effect)
            world.AddEffect(effect);
    }
    sink->FlashScore();
}

}  // namespace

// Runs one tick in fixed phases: the spawner, then the updates of the other actors, then their
// moves, and the hero last, against the positions they have reached. Score gains, requests and
// modifiers are settled once all have moved.
void TickActors(World& world, int dt)
{
    int before = world.m_score;
    Actor* hero = world.m_hero;
    Delver* delver = WorldHero(world);
    // Read once, so a freeze that starts or ends during this pass takes hold on the next tick.
    bool frozen = delver && delver->m_state == HERO_FREEZE;
    if (world.m_spawner)
        world.m_spawner->Update(dt);
    // Nothing joins or leaves the list during the pass (AddActor waits).
    std::vector<Actor*>& actors = world.m_actors;
    // The spawner has already run and the hero has its own turn below. Frozen pirates neither
    // update nor move, but their requests are still cleared and their modifiers still advance.
    auto skipped = [&](const Actor* actor) {
        return actor == hero || actor == world.m_spawner || (frozen && actor->m_type == EFFECT_PIRATE);
    };
    for (size_t i = 0; i < actors.size(); ++i) {
        if (!skipped(actors[i]))
            actors[i]->Update(dt);
    }
    for (size_t i = 0; i < actors.size(); ++i) {
        Actor* actor = actors[i];
        // An actor killed earlier in this same tick has zero here and no longer moves. Negative
        // values pass the test.
        if (skipped(actor) || actor->m_timeToLive == 0)
            continue;
        if (!actor->m_stationary)
            actor->Move(dt);
        actor->Animate(dt);
    }
    if (hero) {
        hero->Update(dt);
        hero->Move(dt);
        hero->Animate(dt);
    }
    // Both ends saturate, so the difference of two scores may not fit.
    int gain = ClampToInt((int64_t)world.m_score - before);
    // All points of the tick are shown as one number; a falling score shows nothing.
    if (gain >= 1)
        ShowScoreGain(world, gain);
    // Requests last for one tick. They are cleared only now, because the moves above, and contacts
    // such as a bag pushing its neighbour, still read them.
    for (Actor* actor : actors)
        RetireRequest(actor);
    // Modifiers run once per update for every actor, drawn or not.
    ModifierFrame frame = WorldModifierFrame(world, dt);
    // All actors share one frame, and so the same random value.
    for (Actor* actor : actors)
        actor->AdvanceModifier(frame);
}

void StepHeroControls(World& world, const HeroRequest& request)
{
    Delver* hero = WorldHero(world);
    if (!hero)
        return;
    RetireRequest(hero);
    // While a modifier moves the hero, the request stays cleared and the fire state keeps its last
    // value.
    if (!hero->m_modifierActive) {
        hero->m_move[1] = request.z < 0 ? -1 : (request.z > 0 ? 1 : 0);
        hero->m_move[0] = request.x < 0 ? -1 : (request.x > 0 ? 1 : 0);
        hero->m_fireHeld = request.fire;
    }
    // The grid takes one axis at a time, and sideways wins: a request of x 5 and z -3 becomes the
    // move 1, 0.
    if (hero->m_move[0] != 0)
        hero->m_move[1] = 0;
}
