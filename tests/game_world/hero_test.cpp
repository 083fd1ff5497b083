// The hero and the contact rules: digging, pickups and states, shots, bag
// contacts, meeting pirates, death and rebirth, teleports, scoring and the
// once-per-level outcome, the level's placements, the control step and the
// order of the actor pass.
#include "effectids.h"
#include "play_fixture.h"

namespace {

// A new actor waits in the world's list of added actors. The lifetime pass with 0 ms moves it into
// the main list without using up any time, so the item can be met from the next frame on. Callers
// do not delete the pointer they get.
Item* PlaceItem(PlayWorld& play, int type, int x, int y)
{
    Item* item = new Item(type, 0.0f);
    item->m_game = &play.world;
    item->SetPosition(PlayWorld::Centre(x, y), DIR_UP);
    play.world.AddActor(item);
    play.world.UpdateLifetimes(0);
    return item;
}

// Joins the world in the same way as an item. Tests that call the contact rules directly rely on
// the pirate standing still at the cell's centre until a frame is run.
Pirate* PlacePirate(PlayWorld& play, int x, int y)
{
    Pirate* pirate = new Pirate(play.world);
    pirate->SetPosition(PlayWorld::Centre(x, y), DIR_LEFT);
    play.world.AddActor(pirate);
    play.world.UpdateLifetimes(0);
    return pirate;
}

TEST(HeroLevel, PlacesHeroDiamondsBagsAndSpawnCells)
{
    PlayWorld play;
    // The last string is row 0, so the hero in the middle string stands in cell (1, 1), whose
    // centre is 1 * 100 + 50 = 150 on both axes, and the spawn cell is in row 2.
    play.Load({"S_b_", "_H_D", "####"});
    ASSERT_NE(nullptr, play.hero);
    EXPECT_FLOAT_EQ(150.0f, play.hero->m_pos.x);
    EXPECT_FLOAT_EQ(150.0f, play.hero->m_pos.z);
    EXPECT_EQ(DIR_RIGHT, play.hero->m_facing);
    EXPECT_EQ(1, play.CountType(EFFECT_DIAMOND));
    EXPECT_EQ(1, play.CountType(EFFECT_BAG_RESTING));
    ASSERT_EQ(1u, play.spawner->m_spawnCells.size());
    EXPECT_EQ((CellPos{0, 2}), play.spawner->m_spawnCells[0]);
    EXPECT_EQ(CELL_ROCK, play.world.Cell(CellPos{0, 0}));
}

TEST(HeroLevel, MenuLevelWithoutHeroOrSpawnerPlacesNoHero)
{
    PlayWorld play;
    std::vector<Rules> all(1, PlayRules());
    // Reads the level directly instead of through Load. The first picture gives the ground and the
    // second the objects.
    ReadLevelText(play.world.m_level, PictureLevel({"xxxx", "*1*x"}, {"....", "1.dx"}), all);
    play.world.m_level.Populate();
    EXPECT_EQ(nullptr, play.world.m_hero);
    EXPECT_EQ(1, play.CountType(EFFECT_DIAMOND));
    play.Frame(Request(1, 0));  // no hero, no spawner: nothing to dereference
}

TEST(Hero, DigsIntoEarthAndAnnouncesEachCell)
{
    PlayWorld play;
    play.Load({"####", "H..#"});
    // The time is ample for both earth cells, so it is the rock in column 3 and not the clock that
    // ends the walk, at 2 * 100 + 50 = 250.
    play.Run(Request(1, 0), 2000);
    EXPECT_TRUE(play.world.HasPassage(CellPos{0, 0}, CellPos{1, 0}));
    EXPECT_TRUE(play.world.HasPassage(CellPos{1, 0}, CellPos{2, 0}));
    EXPECT_EQ(2, play.sink.Count(EFFECT_CELL_EATEN));
    // Rock stops it on the last earth cell's centre.
    EXPECT_NEAR(250.0f, play.hero->m_pos.x, 0.01f);
    EXPECT_EQ(CELL_ROCK, play.world.Cell(CellPos{3, 0}));
}

TEST(Hero, PickupsScoreLivesAndStates)
{
    struct Case
    {
        int type;
        int event;
        int score;
        int lives;
        int state;
    } cases[] = {
        {EFFECT_DIAMOND, EFFECT_DIAMOND_EATEN, 25, 10, HERO_NONE},
        {EFFECT_EXTRA_LIFE, EFFECT_LIFE_EATEN, 0, 11, HERO_NONE},
        {EFFECT_SPEED_UP, EFFECT_SPEED_UP_EATEN, 0, 10, HERO_SPEED_UP},
        {EFFECT_INVULNERABILITY, EFFECT_INVULNERABILITY_EATEN, 0, 10, HERO_INVULNERABLE},
        {EFFECT_FREEZE, EFFECT_FREEZE_EATEN, 0, 10, HERO_FREEZE},
        {EFFECT_OVERWHELM, EFFECT_OVERWHELM_EATEN, 0, 10, HERO_OVERWHELM},
        {EFFECT_FAST_RELOAD, EFFECT_FAST_RELOAD_EATEN, 0, 10, HERO_FAST_RELOAD},
        {EFFECT_GOLD_PILE, EFFECT_GOLD_PILE_EATEN, 250, 10, HERO_NONE},
    };
    // Each case gets a fresh world, because score, lives, the hero's state and the recorded events
    // would otherwise carry over.
    for (const Case& c : cases) {
        PlayWorld play;
        // The corridor is already dug, so no cell is eaten on the way and the only events of
        // interest come from the pickup one cell ahead.
        play.Load({"###", "H__"});
        PlaceItem(play, c.type, 1, 0);
        play.Run(Request(1, 0), 300);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(1, play.sink.Count(c.event));
        EXPECT_EQ(c.score, play.world.m_score);
        EXPECT_EQ(c.lives, play.world.m_lives);
        EXPECT_EQ(c.state, play.hero->m_state);
        EXPECT_EQ(0, play.CountType(c.type));  // removed by the lifetime pass
        if (c.type == EFFECT_EXTRA_LIFE) {
            EXPECT_EQ(std::vector<uint32_t>{LIVES_FLASH_GAIN}, play.sink.livesFlashes);
        }
        if (c.score > 0) {
            EXPECT_EQ(1, play.sink.scoreFlashes);
            // The text shown is the amount gained, which equals the total here because the score
            // starts at 0.
            EXPECT_EQ(std::vector<std::string>{std::to_string(c.score)}, play.sink.texts);
        }
    }
}

// The speed is a time per cell, so a smaller number is faster. The state writes its 200 into the
// rules of the level itself and has to remember the value it replaced.
TEST(Hero, SpeedUpRestoresTheLevelsOwnSpeed)
{
    Rules rules = PlayRules();
    rules.delverSpeed = 450;  // as a level override would set it
    PlayWorld play;
    play.Load({"###", "H__"}, rules);
    play.hero->SetState(HERO_SPEED_UP);
    EXPECT_EQ(200, play.world.m_level.m_rules.delverSpeed);
    EXPECT_TRUE(play.hero->m_trailOn);
    // If this call saved the current value again, it would remember 200, and the hero would stay
    // fast after the state had ended.
    play.hero->SetState(HERO_SPEED_UP);  // a second pickup keeps the level's value
    // Slightly longer than the state lasts, so its end and the restoring of the 450 both fall
    // within this run.
    play.Run(Request(0, 0), 8100);
    EXPECT_EQ(HERO_NONE, play.hero->m_state);
    EXPECT_EQ(450, play.world.m_level.m_rules.delverSpeed);
    EXPECT_FALSE(play.hero->m_trailOn);
    EXPECT_EQ(450.0f, play.hero->m_cellTime);
}

TEST(Hero, FastReloadCutsTheWaitAndSpeedUpEndsIt)
{
    PlayWorld play;
    play.Load({"###", "H__"});
    // A wait already under way is shortened too, not only the waits after later shots: 800 becomes
    // 400 at once.
    play.hero->m_reload = 800;
    play.hero->SetState(HERO_FAST_RELOAD);
    EXPECT_EQ(400, play.hero->m_reload);
    EXPECT_EQ(400, play.world.m_level.m_rules.delverReloadTime);
    // The hero has one state at a time. Entering a new one first undoes the old one, so the reload
    // time goes back to the 1200 of the rules.
    play.hero->SetState(HERO_SPEED_UP);
    EXPECT_EQ(1200, play.world.m_level.m_rules.delverReloadTime);
    EXPECT_EQ(HERO_SPEED_UP, play.hero->m_state);
}

TEST(Hero, HoldingFireShootsOncePerReloadTime)
{
    PlayWorld play;
    play.Load({"################", "H_______________"});
    play.Run(Request(0, 0, true), 20);
    EXPECT_EQ(1, play.sink.Count(EFFECT_MUZZLE_FLASH));
    EXPECT_EQ(1, play.CountType(EFFECT_BULLET));
    Actor* bullet = play.FirstOfType(EFFECT_BULLET);
    EXPECT_EQ(play.hero, bullet->m_owner);
    EXPECT_EQ(DIR_RIGHT, bullet->m_facing);
    ASSERT_EQ(1u, bullet->Attachments().size());
    // The reload time is 1200 ms. After 20 + 1160 = 1180 ms the gun is still waiting; the next 40
    // ms pass the mark and allow the second shot.
    play.Run(Request(0, 0, true), 1160);
    EXPECT_EQ(1, play.sink.Count(EFFECT_MUZZLE_FLASH));
    play.Run(Request(0, 0, true), 40);
    EXPECT_EQ(2, play.sink.Count(EFFECT_MUZZLE_FLASH));
    // Releasing and pressing again does not shorten the wait.
    play.Run(Request(0, 0, false), 100);
    play.Run(Request(0, 0, true), 100);
    EXPECT_EQ(2, play.sink.Count(EFFECT_MUZZLE_FLASH));
}

// A glide (rebirth, teleport) carries the hero through the air over any
// cell, rock included: fire held on waits until it has landed.
TEST(Hero, HoldsItsFireInMidGlide)
{
    PlayWorld play;
    Rules rules = PlayRules();
    // Shorter than the glide, so that the gun is ready while the hero is still in the air and only
    // the glide can hold the shot back.
    rules.delverReloadTime = 300;
    play.Load({"################", "H_______________"}, rules);
    play.Run(Request(0, 0, true), 20);
    ASSERT_EQ(1, play.sink.Count(EFFECT_MUZZLE_FLASH));
    play.hero->SetModifier(new GlideModifier(PlayWorld::Centre(8, 0)));
    play.Run(Request(0, 0, true), 800);  // the reload runs out in mid-glide
    ASSERT_TRUE(play.hero->m_intangible);
    EXPECT_EQ(1, play.sink.Count(EFFECT_MUZZLE_FLASH));
    EXPECT_EQ(1, play.CountType(EFFECT_BULLET));
    // The limit of 100 frames lets the test fail at the assertion below instead of looping forever
    // if the hero never lands.
    for (int i = 0; i < 100 && play.hero->m_intangible; ++i)
        play.Frame(Request(0, 0, true));
    ASSERT_FALSE(play.hero->m_intangible);
    // The frame that ends the glide does not fire yet; the shot comes with the frame after it.
    EXPECT_EQ(1, play.sink.Count(EFFECT_MUZZLE_FLASH));
    play.Frame(Request(0, 0, true));  // the first frame on the ground
    EXPECT_EQ(2, play.sink.Count(EFFECT_MUZZLE_FLASH));
}

TEST(Hero, BagContacts)
{
    PlayWorld play;
    play.Load({"_H_", "_b_", "###"});
    Actor* bag = play.FirstOfType(EFFECT_BAG_RESTING);
    // Along z on the same centre line: blocked, the bag stays.
    play.Run(Request(0, -1), 400);
    EXPECT_NEAR(150.0f, bag->m_pos.x, 0.01f);
    EXPECT_NEAR(150.0f, bag->m_pos.z, 0.01f);
    EXPECT_GT(play.hero->m_pos.z, 200.0f);
    // A bag about to fall always blocks; a falling one never does.
    bag->m_type = EFFECT_BAG_ABOUT_TO_FALL;
    EXPECT_EQ(1, play.hero->Touch(bag));
    bag->m_type = EFFECT_BAG_FALLING;
    EXPECT_EQ(0, play.hero->Touch(bag));
}

TEST(Hero, PushesABagSideways)
{
    PlayWorld play;
    play.Load({"H___", "####"});
    // The bag is placed by hand in row 1. The rock beneath keeps it from falling, so any change of
    // x comes from the push.
    Actor* bag = new Bag(play.world);
    bag->SetPosition(PlayWorld::Centre(1, 1), DIR_UP);
    play.world.AddActor(bag);
    play.world.UpdateLifetimes(0);
    play.Run(Request(1, 0), 1000);
    EXPECT_GT(bag->m_pos.x, 200.0f);
    // The bag is pushed ahead and not walked into: the hero's centre stays more than 80 units
    // behind it.
    EXPECT_LT(play.hero->m_pos.x + 80.0f, bag->m_pos.x);
}

TEST(Contacts, PirateKillsHeroWhoIsRebornAndGlides)
{
    PlayWorld play;
    play.Load({"___", "H__"});
    PlacePirate(play, 1, 0);
    play.Frame(Request(1, 0));
    play.Run(Request(1, 0), 200);
    EXPECT_EQ(9, play.world.m_lives);
    EXPECT_EQ(std::vector<uint32_t>{LIVES_FLASH_LOSS}, play.sink.livesFlashes);
    EXPECT_EQ(HERO_REBORN, play.hero->m_state);
    EXPECT_TRUE(play.hero->m_intangible);
    EXPECT_TRUE(play.hero->m_modifierActive);
    // At least one hit effect is asked for and not an exact number, since only its presence
    // matters here.
    EXPECT_LE(1, play.sink.Count(EFFECT_BULLET_HIT_ACTOR));
    play.Run(Request(0, 0), 1000);
    EXPECT_FALSE(play.hero->m_intangible);
    EXPECT_EQ(nullptr, play.hero->Modifier());
    // With 9 lives left a death does not end the level.
    EXPECT_TRUE(play.outcomes.empty());
}

// The contact rule is called directly with both actors in one cell, so no movement or timing is
// involved. A protected hero keeps its 10 lives; in the overwhelm state it is the pirate that
// dies, for 100 points.
TEST(Contacts, StatesThatPiratesCannotHurt)
{
    for (int state : {HERO_REBORN, HERO_FREEZE, HERO_INVULNERABLE, HERO_OVERWHELM}) {
        PlayWorld play;
        play.Load({"###", "H__"});
        Pirate* pirate = PlacePirate(play, 0, 0);
        play.hero->SetState(state);
        HeroMeetsPirate(play.world, play.hero, pirate);
        SCOPED_TRACE(state);
        EXPECT_EQ(10, play.world.m_lives);
        // A time to live of -1 means no limit, so the pirate lives on. 0 means its time is up and
        // a later lifetime pass takes it out of the list.
        EXPECT_EQ(state == HERO_OVERWHELM ? 0 : -1, pirate->m_timeToLive);
        EXPECT_EQ(state == HERO_OVERWHELM ? 100 : 0, play.world.m_score);
    }
}

TEST(Contacts, NoMeetingThroughAnEarthWall)
{
    PlayWorld play;
    play.Load({"####", "H.__"});
    Pirate* pirate = PlacePirate(play, 1, 0);
    // The hero's centre is at 50, so the two are only 60 units apart. What keeps them from meeting
    // is that no passage joins cells (0, 0) and (1, 0).
    pirate->m_pos.x = 110.0f;  // close, but in the earth cell
    HeroMeetsPirate(play.world, play.hero, pirate);
    EXPECT_EQ(10, play.world.m_lives);
}

TEST(Contacts, TwoPiratesOnTheLastLifeGiveOneLoss)
{
    PlayWorld play;
    play.Load({"###", "H__"});
    play.world.m_lives = 1;
    Pirate* a = PlacePirate(play, 0, 0);
    Pirate* b = PlacePirate(play, 0, 0);
    HeroMeetsPirate(play.world, play.hero, a);
    // The second pirate must neither take the lives below 0 nor report the loss again.
    HeroMeetsPirate(play.world, play.hero, b);
    EXPECT_EQ(0, play.world.m_lives);
    EXPECT_EQ(std::vector<int>{LEVEL_OUTCOME_LOST}, play.outcomes);
    // The first outcome stands: a win reported after the loss is dropped until another level has
    // been loaded.
    FinishLevel(play.world, LEVEL_OUTCOME_WON);
    EXPECT_EQ(1u, play.outcomes.size());
    // A new level may end again.
    play.Load({"###", "H__"});
    FinishLevel(play.world, LEVEL_OUTCOME_WON);
    EXPECT_EQ(std::vector<int>{LEVEL_OUTCOME_WON}, play.outcomes);
}

TEST(Contacts, InvulnerableDeathCostsNoLifeButEndsInvulnerability)
{
    PlayWorld play;
    play.Load({"###", "H__"});
    play.hero->SetState(HERO_INVULNERABLE);
    // Kills the hero without a pirate, which goes around the check in the meeting rule that would
    // have spared it. The death still leads to rebirth, but no life is taken.
    KillActor(play.world, nullptr, play.hero);
    EXPECT_EQ(10, play.world.m_lives);
    EXPECT_EQ(HERO_REBORN, play.hero->m_state);
}

TEST(Contacts, TeleportIsTakenOnceAndTheHeroLandsOnAFreeCell)
{
    PlayWorld play;
    play.Load({"H____", ".....", "____."});
    PlaceItem(play, EFFECT_TELEPORT, 1, 2);
    play.Run(Request(1, 0), 300);
    EXPECT_EQ(1, play.sink.Count(EFFECT_TELEPORT_EATEN));
    EXPECT_EQ(0, play.CountType(EFFECT_TELEPORT));
    EXPECT_TRUE(play.hero->m_modifierActive);
    // Long enough for the glide to finish, since the landing cell can only be judged once the hero
    // is tangible again.
    play.Run(Request(0, 0), 1100);
    EXPECT_FALSE(play.hero->m_intangible);
    CellPos cell = play.hero->Cell();
    // The middle row is all earth, so a landing place picked without looking at the ground could
    // easily end up there.
    EXPECT_NE(CELL_EARTH, play.world.Cell(cell));
    EXPECT_NEAR(cell.x * 100.0f + 50.0f, play.hero->m_pos.x, 20.0f);
}

// The level has four cells and the hero stands in one. Three flights reserve the other three by
// their target cells, although none has landed or joined the main list, so a fourth request finds
// nothing and returns null.
TEST(Contacts, SpawnItemFliesInAndJoinsThroughTheAddedList)
{
    PlayWorld play;
    play.Load({"H_", "__"});
    Item* item = SpawnItem(play.world, 3, 5000);
    ASSERT_NE(nullptr, item);
    EXPECT_TRUE(item->m_intangible);
    EXPECT_GE(item->m_flyMode, 1);
    EXPECT_LE(item->m_flyMode, 4);
    EXPECT_EQ(5000, item->m_timeToLive);
    EXPECT_EQ(1u, play.world.m_addedActors.size());
    EXPECT_EQ(1u, item->Attachments().size());
    // Cells held by items made this frame are not handed out twice.
    Item* second = SpawnItem(play.world, 3, 5000);
    Item* third = SpawnItem(play.world, 3, 5000);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, third);
    EXPECT_NE(item->m_flyCell, second->m_flyCell);
    EXPECT_NE(second->m_flyCell, third->m_flyCell);
    EXPECT_NE(item->m_flyCell, third->m_flyCell);
    // The hero's cell and three flights fill the level.
    EXPECT_EQ(nullptr, SpawnItem(play.world, 3, 5000));
}

TEST(Controls, HorizontalWinsAndAGlideIgnoresTheRequest)
{
    PlayWorld play;
    play.Load({"_H_", "___"});
    StepHeroControls(play.world, Request(1, 1, true));
    EXPECT_EQ(1, play.hero->m_move[0]);
    EXPECT_EQ(0, play.hero->m_move[1]);
    EXPECT_TRUE(play.hero->m_fireHeld);
    // The step first stores the previous move as the last one, so the 1 from the first request is
    // found there, and then sets the new one.
    StepHeroControls(play.world, Request(0, -1));
    EXPECT_EQ(1, play.hero->m_lastMove[0]);
    EXPECT_EQ(-1, play.hero->m_move[1]);
    // Set by hand in place of a real glide. The step then clears both the move and the fire
    // button, so nothing from the earlier request stays active.
    play.hero->m_modifierActive = true;
    StepHeroControls(play.world, Request(-1, 0));
    EXPECT_EQ(0, play.hero->m_move[0]);
    EXPECT_EQ(0, play.hero->m_move[1]);
    EXPECT_FALSE(play.hero->m_fireHeld);
}

// One log is shared by all probes and lives as long as the program, so a test has to clear it
// before the calls it wants to see.
std::vector<std::string>& CallLog()
{
    static std::vector<std::string> log;
    return log;
}

// Stands in for a real actor and only writes down when it is called. With neither movement nor
// behaviour of its own, the log shows purely the order chosen by the actor pass.
class Probe : public Actor
{
public:
    Probe(World& world, const char* name, int type) : Actor(0.0f), m_name(name)
    {
        m_game = &world;
        m_type = type;
        m_intangible = true;
    }
    void Update(int) override { CallLog().push_back(m_name + ".update"); }
    void Move(int) override { CallLog().push_back(m_name + ".move"); }
    std::string m_name;
};

TEST(TickActors, OrderFreezeStationaryAndTimeLeft)
{
    PlayWorld play;
    play.Load({"###", "H__"});
    play.world.AddActor(new Probe(play.world, "a", 50));
    Probe* pirate = new Probe(play.world, "p", 11);
    play.world.AddActor(pirate);
    Probe* still = new Probe(play.world, "s", 51);
    still->m_stationary = true;
    play.world.AddActor(still);
    Probe* gone = new Probe(play.world, "g", 52);
    gone->m_timeToLive = 0;
    play.world.AddActor(gone);
    // Needed before the tick, as the probes are still in the list of added actors and would not be
    // visited.
    play.world.UpdateLifetimes(1);
    std::vector<std::string> names;
    for (Actor* a : play.world.m_actors)
        if (Probe* p = dynamic_cast<Probe*>(a))
            names.push_back(p->m_name);
    // g's time ran out: it still stands in the list until the next pass.
    ASSERT_EQ((std::vector<std::string>{"a", "p", "s", "g"}), names);
    CallLog().clear();
    TickActors(play.world, 20);
    // All updates come before the first move, so no actor has moved yet when another one updates.
    // The stationary probe and the one whose time is up are updated but not moved.
    EXPECT_EQ((std::vector<std::string>{"a.update", "p.update", "s.update", "g.update", "a.move", "p.move"}),
              CallLog());
    play.hero->SetState(HERO_FREEZE);
    CallLog().clear();
    TickActors(play.world, 20);
    // While the hero has the freeze state, the probe with type 11 is left out of both rounds; the
    // other types go on as before.
    EXPECT_EQ((std::vector<std::string>{"a.update", "s.update", "g.update", "a.move"}), CallLog());
}

TEST(TickActors, RetiresEveryRequest)
{
    PlayWorld play;
    play.Load({"###", "H__"});
    StepHeroControls(play.world, Request(1, 0));
    TickActors(play.world, 20);
    // A request lasts for one tick: it is moved to the last move and cleared, so the controls must
    // be stepped before every tick for the hero to keep walking.
    EXPECT_EQ(0, play.hero->m_move[0]);
    EXPECT_EQ(1, play.hero->m_lastMove[0]);
    // The previous position is brought up to date at the end of the pass, after the moves, so both
    // are equal between ticks.
    EXPECT_FLOAT_EQ(play.hero->m_pos.x, play.hero->m_prevPos.x);
}

}  // namespace
