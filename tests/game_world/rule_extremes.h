// Rule values at the ends of the int range, each given by a level's "rules"
// element as a file may give it and then played: every countdown started
// from a time ends when it should, a pearl flies on and dies at the wall,
// and the score stops at the ends of its range instead of wrapping. Run by
// the game world tests and, under the sanitizers, by the native check of
// the world (no test framework here).
#pragma once

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "contacts.h"
#include "effect_sink.h"
#include "effectids.h"
#include "foes.h"
#include "frametimer.h"
#include "hero.h"
#include "memorystream.h"
#include "world.h"
#include "xml.h"

namespace ruleextremes {

const int FRAME_MS = 100;

class CountingSink : public EffectMakingSink
{
public:
    void SpawnEffect(int id, const Vector3&, float) override { m_events.push_back(id); }
    Effect* CreateTextEffect(const char* text, const Vector3& at, int ttl, float scale, uint32_t colour) override
    {
        m_texts.push_back(text);
        return EffectMakingSink::CreateTextEffect(text, at, ttl, scale, colour);
    }
    int Count(int id) const
    {
        int n = 0;
        for (int event : m_events)
            n += event == id;
        return n;
    }

    std::vector<std::string> m_texts;

private:
    std::vector<int> m_events;
};

// A level of 7 x 3 cells: the middle row dug from edge to edge with the
// hero's start in its centre (facing right), earth above and below; with
// bag, a bag rests in the earth of the top row ("r0") over the dug row,
// whose side toward it is closed, so the bag shakes before it falls. The rules
// are ordinary ones but for the one attribute under test.
class Play
{
public:
    Play(const char* attribute, int value, bool bag = false)
    {
        WorldServices services;
        services.sink = &m_sink;
        services.timer = &m_timer;
        services.crt = &m_crt;
        m_world = new World(services, 0.0f);
        m_world->m_lives = 3;
        m_hero = new Delver(*m_world);
        m_world->m_hero = m_hero;
        m_world->AddActor(m_hero);
        std::string rules =
            "<rules><difficulty val=\"0\" goalDiamonds=\"-1\" fxTimeOut=\"500\" delverSpeed=\"300\" "
            "delverTurnSpeed=\"90\" bulletSpeed=\"120\" delverReloadTime=\"1000\" delverRebornFxTime=\"3000\" "
            "delverSpeedUpFxTime=\"3000\" delverSpeedUpFxSpeed=\"200\" delverFreezeFxTime=\"3000\" "
            "delverInvulnerabilityFxTime=\"3000\" delverOverwhelmFxTime=\"3000\" delverFastReloadFxTime=\"3000\" "
            "delverFastReloadFxReload=\"400\" pirateSpeed=\"400\" pirateTurnSpeed=\"100\" "
            "pirateRebornTime=\"5000\" bagPushedSpeed=\"500\" bagAboutToFallTime=\"700\" "
            "bagStartFallSpeed=\"400\" bagFallingAccel=\"2\" bagHeightToBreak=\"2\" itemDiamondScore=\"25\" "
            "itemGoldenPileScore=\"250\" itemPirateEatenScore=\"100\"/></rules>";
        std::string level = "<level><difficulty val=\"0\"/><sizes x=\"7\" y=\"3\"/>"
                            "<ground r0=\".......\" r1=\"*******\" r2=\".......\"/>"
                            "<items r1=\"...1...\" r0=\"" +
                            std::string(bag ? ".m....." : ".......") + "\"/><rules " + attribute + "=\"" +
                            std::to_string(value) + "\"/></level>";
        GameRandom random;
        std::vector<Rules> records;
        XmlDocument* document = Parse(rules);
        m_ok = document && Rules::LoadDocument(records, document, random) && records.size() == 1;
        if (document)
            document->Release();
        document = Parse(level);
        m_ok = m_ok && document;
        if (document) {
            m_world->m_level.Read(document, records, random);
            document->Release();
        }
        m_world->m_level.Populate();
        m_timer.m_last = 100000;
    }
    ~Play()
    {
        m_world->FreeActors();
        delete m_world;
    }
    Play(const Play&) = delete;
    Play& operator=(const Play&) = delete;

    // Frames of FRAME_MS as the game runs them.
    void Run(int frames, const HeroRequest& request = HeroRequest())
    {
        for (int i = 0; i < frames; ++i) {
            m_timer.m_last += FRAME_MS;
            m_timer.m_frameTime = FRAME_MS;
            StepHeroControls(*m_world, request);
            if (!LevelEnded(*m_world))
                TickActors(*m_world, FRAME_MS);
            m_world->UpdateLifetimes(FRAME_MS);
        }
    }
    int CountType(int type) const
    {
        int n = 0;
        for (const Actor* actor : m_world->m_actors)
            n += actor->m_type == type;
        return n;
    }
    Item* AddItem(int type)
    {
        Item* item = new Item(type, 0.0f);
        item->m_game = m_world;
        item->SetPosition(m_hero->m_pos, DIR_UP);
        m_world->AddActor(item);
        m_world->UpdateLifetimes(0);
        return item;
    }

    bool m_ok = false;
    CountingSink m_sink;
    FrameTimer m_timer;
    CrtRandom m_crt;
    World* m_world = nullptr;
    Delver* m_hero = nullptr;

private:
    static XmlDocument* Parse(const std::string& text)
    {
        XmlDocument* document = NewXmlDocument();
        MemoryStream in(text);
        document->Load(in);
        if (document->ErrorText()) {
            document->Release();
            return nullptr;
        }
        return document;
    }
};

const int VALUES[4] = {INT_MIN, -1, 0, INT_MAX};

inline void Expect(std::vector<std::string>& failures, const char* attribute, int value, const char* what,
                   long long expected, long long got)
{
    if (expected == got)
        return;
    char line[256];
    snprintf(line, sizeof(line), "%s=\"%d\": %s: expected %lld, got %lld", attribute, value, what, expected, got);
    failures.push_back(line);
}

// Each state's time, entered and then one frame played: a time of 0 or
// less ends the state at once, INT_MAX keeps it.
inline void StateTimes(std::vector<std::string>& failures)
{
    struct State
    {
        const char* attribute;
        int state;
    } states[] = {
        {"delverRebornFxTime", HERO_REBORN},       {"delverSpeedUpFxTime", HERO_SPEED_UP},
        {"delverFreezeFxTime", HERO_FREEZE},       {"delverInvulnerabilityFxTime", HERO_INVULNERABLE},
        {"delverOverwhelmFxTime", HERO_OVERWHELM}, {"delverFastReloadFxTime", HERO_FAST_RELOAD},
    };
    for (const State& s : states) {
        for (int i = 0; i < 4; ++i) {
            Play play(s.attribute, VALUES[i]);
            Expect(failures, s.attribute, VALUES[i], "level read", 1, play.m_ok);
            play.m_hero->SetState(s.state);
            play.Run(1);
            Expect(failures, s.attribute, VALUES[i], "state after one frame", i < 3 ? HERO_NONE : s.state,
                   play.m_hero->m_state);
        }
    }
}

// Fire held for five frames: a reload time of 0 or less shoots on every
// frame, INT_MAX once.
inline void ReloadTimes(std::vector<std::string>& failures)
{
    const int shots[4] = {5, 5, 5, 1};
    HeroRequest fire;
    fire.fire = true;
    for (int i = 0; i < 4; ++i) {
        Play play("delverReloadTime", VALUES[i]);
        play.Run(5, fire);
        Expect(failures, "delverReloadTime", VALUES[i], "shots in five frames", shots[i],
               play.m_sink.Count(EFFECT_MUZZLE_FLASH));
    }
}

// A turn from right to up: done in the first frame for a turn time of 0 or
// less, still under way with INT_MAX.
inline void TurnTimes(std::vector<std::string>& failures)
{
    HeroRequest up;
    up.z = 1;
    for (int i = 0; i < 4; ++i) {
        Play play("delverTurnSpeed", VALUES[i]);
        play.Run(1, up);
        Expect(failures, "delverTurnSpeed", VALUES[i], "facing after one frame", i < 3 ? DIR_UP : DIR_RIGHT,
               play.m_hero->m_facing);
    }
}

// The bag shakes in the first frame and, with a wait of 0 or less, falls
// in the second; with INT_MAX it still shakes.
inline void FallWaits(std::vector<std::string>& failures)
{
    for (int i = 0; i < 4; ++i) {
        Play play("bagAboutToFallTime", VALUES[i], true);
        play.Run(1);
        Expect(failures, "bagAboutToFallTime", VALUES[i], "shaking bags after one frame", 1,
               play.CountType(EFFECT_BAG_ABOUT_TO_FALL));
        play.Run(1);
        Expect(failures, "bagAboutToFallTime", VALUES[i], "falling bags after two frames", i < 3 ? 1 : 0,
               play.CountType(EFFECT_BAG_FALLING));
    }
}

// One pearl shot, then 20 frames: at a cell time of 1 ms (the least) it
// reaches the wall 3.5 cells away and dies there; at INT_MAX it is still
// under way.
inline void BulletSpeeds(std::vector<std::string>& failures)
{
    HeroRequest fire;
    fire.fire = true;
    for (int i = 0; i < 4; ++i) {
        Play play("bulletSpeed", VALUES[i]);
        play.Run(1, fire);
        play.Run(20);
        Expect(failures, "bulletSpeed", VALUES[i], "pearls left", i < 3 ? 0 : 1, play.CountType(EFFECT_BULLET));
        Expect(failures, "bulletSpeed", VALUES[i], "pearls at the wall", i < 3 ? 1 : 0,
               play.m_sink.Count(EFFECT_BULLET_HIT_WALL));
    }
}

// From a score of 1000 the hero takes two items of the kind: the score
// stops at INT_MIN or INT_MAX.
inline void Scores(std::vector<std::string>& failures)
{
    struct Kind
    {
        const char* attribute;
        int type;
    } kinds[] = {{"itemDiamondScore", EFFECT_DIAMOND}, {"itemGoldenPileScore", EFFECT_GOLD_PILE}};
    const long long scores[4] = {INT_MIN, 998, 1000, INT_MAX};
    for (const Kind& k : kinds) {
        for (int i = 0; i < 4; ++i) {
            Play play(k.attribute, VALUES[i]);
            play.m_world->m_score = 1000;
            play.m_hero->Touch(play.AddItem(k.type));
            play.m_hero->Touch(play.AddItem(k.type));
            Expect(failures, k.attribute, VALUES[i], "score after two items", scores[i], play.m_world->m_score);
        }
    }
    // Within one frame the hero, setting off to the right, takes two items
    // lying where it stands, from the lowest score to next to the highest:
    // the gain, 2^32 - 2, is shown as INT_MAX.
    Play play("itemDiamondScore", INT_MAX);
    play.m_world->m_score = INT_MIN;
    play.AddItem(EFFECT_DIAMOND);
    play.AddItem(EFFECT_DIAMOND);
    HeroRequest right;
    right.x = 1;
    play.Run(1, right);
    Expect(failures, "itemDiamondScore", INT_MAX, "score after two items in a frame", INT_MAX - 1,
           play.m_world->m_score);
    const std::vector<std::string>& texts = play.m_sink.m_texts;
    Expect(failures, "itemDiamondScore", INT_MAX, "gain shown in that frame", INT_MAX,
           texts.size() == 1 ? atoll(texts[0].c_str()) : -(long long)texts.size());
}

// Every case; empty when all hold, else one line per failure.
inline std::vector<std::string> Failures()
{
    std::vector<std::string> failures;
    StateTimes(failures);
    ReloadTimes(failures);
    TurnTimes(failures);
    FallWaits(failures);
    BulletSpeeds(failures);
    Scores(failures);
    return failures;
}

}  // namespace ruleextremes
