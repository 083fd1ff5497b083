// The decorations as actors: fish legs and the decoration list of a level.
#include "decorations.h"

#include <math.h>

#include "gamelog.h"
#include "registry.h"
#include "world.h"

// One set of generators, made on the first call, serves all fish and lives on across levels.
FishGenerators& SharedFishGenerators()
{
    static FishGenerators generators;
    return generators;
}

Fish::Fish(World& world, int id, int width, int height) : Actor(world.m_floorHeight), m_width(width), m_height(height)
{
    m_game = &world;
    m_type = id;
    // Attach reaches the model through m_game, so this must come after the assignment above.
    Attach(id);
}

void Fish::Update(int dt)
{
    m_swimLeft -= dt;
    m_turnLeft -= dt;
    // A new leg starts where the fish was last placed, so it may fall a little short of the old
    // target but never jumps.
    if (m_swimLeft <= 0) {
        m_legStart = m_pos;
        m_turnStart = m_orientation;
        FishLeg leg = PlanFishLeg(SharedFishGenerators(), m_legStart, m_width, m_height);
        m_swimTime = m_swimLeft = leg.fullTime;
        m_turnTime = m_turnLeft = 1000;
        m_legTarget = leg.target;
        m_turnTarget = FacingRotationOf(leg.towardPlusX ? 3 : 2);
    }
    // With a swim time of 4000 and 1000 left, the fish is 0.75 of the way. On the frame that plans
    // a leg this is 0.
    float done = 1.0f - (float)m_swimLeft / (float)m_swimTime;
    m_pos = Vec3Add(m_legStart, Vec3Scale(Vec3Subtract(m_legTarget, m_legStart), done));
    // The turn takes the first 1000 of a leg, while the swim goes on; afterwards the orientation
    // is left alone.
    if (m_turnLeft > 0) {
        m_orientation = QuaternionSlerp(m_turnStart, m_turnTarget, 1.0f - (float)m_turnLeft / 1000.0f);
        m_transformDirty = true;
    }
}

void DestroyDecorations(std::vector<Actor*>& list)
{
    for (Actor* actor : list)
        delete actor;
    list.clear();
}

namespace {

// Returns null for an unknown id or when no place is found; otherwise the caller owns the actor.
Actor* MakeDecoration(World& world, const AntItem& item, int width, int height)
{
    DecorationClass kind = DecorationClassOf(item.id, height);
    if (kind.kind == DECORATION_NONE) {
        GameLog("Antourage -- unknown git %d", item.id);
        return nullptr;
    }
    Vector3 position;
    if (!PlaceDecoration(item, width, kind.height, &position))
        return nullptr;
    Actor* actor;
    if (kind.kind == DECORATION_FISH)
        actor = new Fish(world, item.id, width, height);
    else {
        Item* still = new Item(item.id, world.m_floorHeight);
        still->m_game = &world;
        still->Attach(item.id);
        actor = still;
    }
    actor->SetPosition(position, kind.facing);
    return actor;
}

}  // namespace

void BuildDecorations(World& world, std::vector<Actor*>& list)
{
    DestroyDecorations(list);
    const Level& level = world.m_level;
    for (const AntItem& item : level.m_antItems) {
        Actor* actor = MakeDecoration(world, item, level.m_width, level.m_height);
        if (!actor)
            continue;
        // The search below reads the model of each entry, so an actor without one must never enter
        // the list.
        if (!actor->m_model) {
            delete actor;
            continue;
        }
        // Keeps equal textures side by side: with A, B in the list, another A goes in front of the
        // first A, and a new texture goes to the end.
        auto at = list.begin();
        while (at != list.end() && (*at)->m_model->texture != actor->m_model->texture)
            ++at;
        list.insert(at, actor);
    }
}
