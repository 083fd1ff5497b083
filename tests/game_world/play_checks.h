// What a world in play must hold after every frame, checked by the soak
// test and the play fuzzer alike (no test framework here):
// - cell codes are 0, 128 or 1..31; lives never below 0; the score never
//   falls; at most one outcome per level;
// - every actor stands at a finite position inside the level and out of
//   rock, except a flying item (high above) and a gliding actor (its arc
//   crosses any cell); nobody is intangible without a glide or a flight;
// - a falling bag lands or keeps moving down: it reaches a new lowest point
//   within three of its cell times and one longest frame (100 ms) of play
//   (the side step onto a column centre at the start of a fall, and the
//   pull back onto a cell centre every cell, each take less than one).
#pragma once

#include <math.h>

#include <string>
#include <vector>

#include "actor.h"
#include "effectids.h"
#include "world.h"

class PlayChecks
{
public:
    // A new level: the falls seen so far are forgotten.
    void Reset() { m_falls.clear(); }

    // After a frame of dt ms; ticked: the actors moved in it (the level had
    // not ended before it). "" when everything holds, else what failed.
    std::string Check(const World& world, int lastScore, int outcomes, int dt, bool ticked)
    {
        std::string failure = CheckCells(world);
        if (failure.empty())
            failure = CheckCounts(world, lastScore, outcomes);
        for (const Actor* actor : world.m_actors) {
            if (failure.empty())
                failure = CheckActor(world, *actor);
        }
        if (failure.empty())
            failure = CheckFalls(world, dt, ticked);
        return failure;
    }

private:
    struct Fall
    {
        const Actor* bag;
        float lowest;
        int sinceLower;  // ms of ticked frames since it last went lower
    };

    static std::string CheckCells(const World& world)
    {
        for (int y = 0; y < world.m_level.m_height; ++y) {
            for (int x = 0; x < world.m_level.m_width; ++x) {
                uint32_t code = world.Cell(CellPos{x, y});
                if (!(code == 0 || code == 128 || (code >= 1 && code <= 31)))
                    return "bad cell code " + std::to_string(code);
            }
        }
        return "";
    }

    static std::string CheckCounts(const World& world, int lastScore, int outcomes)
    {
        if (world.m_lives < 0)
            return "lives below 0";
        if (world.m_score < lastScore)
            return "score fell";
        if (outcomes > 1)
            return "two outcomes";
        return "";
    }

    static std::string CheckActor(const World& world, const Actor& actor)
    {
        std::string what = "actor of type " + std::to_string(actor.m_type);
        const Vector3& p = actor.m_pos;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return what + " at NaN";
        bool flying = IsItemKind(actor.m_type) && static_cast<const Item&>(actor).m_flyMode != 0;
        bool gliding = dynamic_cast<const GlideModifier*>(actor.Modifier()) != nullptr;
        if (actor.m_intangible && !flying && !gliding)
            return what + " intangible without a glide or flight";
        if (flying)
            return "";
        float w = (float)world.m_level.m_width * 100.0f;
        float h = (float)world.m_level.m_height * 100.0f;
        if (p.x < -1.0f || p.z < -1.0f || p.x > w + 1.0f || p.z > h + 1.0f)
            return what + " outside the level";
        if (!gliding && !world.IsCellOpen(actor.Cell()))
            return what + " in rock at " + std::to_string(p.x) + ", " + std::to_string(p.z);
        return "";
    }

    std::string CheckFalls(const World& world, int dt, bool ticked)
    {
        std::vector<Fall> falls;
        for (const Actor* actor : world.m_actors) {
            if (actor->m_type != EFFECT_BAG_FALLING)
                continue;
            float limit = 3.0f * (actor->m_cellTime > 50.0f ? actor->m_cellTime : 50.0f) + 100.0f;
            Fall fall{actor, actor->m_pos.z, 0};
            for (const Fall& seen : m_falls) {
                if (seen.bag == actor)
                    fall = seen;
            }
            if (actor->m_pos.z < fall.lowest) {
                fall.lowest = actor->m_pos.z;
                fall.sinceLower = 0;
            } else if (ticked) {
                fall.sinceLower += dt;
            }
            if ((float)fall.sinceLower > limit)
                return "a falling bag hangs at " + std::to_string(actor->m_pos.x) + ", " +
                       std::to_string(actor->m_pos.z);
            falls.push_back(fall);
        }
        m_falls = falls;
        return "";
    }

    std::vector<Fall> m_falls;
};
