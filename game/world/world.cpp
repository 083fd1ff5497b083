/*
 * Holds a level's grid, actors and effects, and answers questions about cells and distances. A
 * cell's code tells which of its sides are open; DigPassage opens sides and HasPassage reads them.
 * New actors and effects wait in their own lists until UpdateLifetimes, which counts down
 * lifetimes, deletes what has ended and then takes in the waiting ones. The world owns the objects
 * in all four lists, while m_hero and m_spawner merely point at actors and must be cleared when
 * those are deleted.
 */
#include "world.h"

#include <math.h>

#include <algorithm>

#include "effectids.h"
#include "registry.h"

namespace {

// Tests against the map size as well as the level size, so a level declared larger than the map
// cannot lead to an index outside m_cells.
bool Inside(const Level& level, const CellPos& cell)
{
    return cell.x >= 0 && cell.y >= 0 && cell.x < level.m_width && cell.y < level.m_height && cell.x < CELL_MAP_SIZE &&
           cell.y < CELL_MAP_SIZE;
}

int Distance(int a, int b) { return a > b ? a - b : b - a; }

// Opens the side of cell with bit, resetting a pocket first.
void OpenSide(uint32_t& code, uint32_t bit)
{
    // A pocket's code is dropped whole, so the cell keeps just the side being opened.
    if (code & CELL_POCKET_MARK)
        code = 0;
    code |= bit;
}

}  // namespace

World::World(const WorldServices& services, float floorHeight)
    : m_services(services), m_floorHeight(floorHeight), m_level(*this)
{
}

World::~World()
{
    FreeActors();
    m_level.Clear();
}

bool World::IsInside(const CellPos& cell) const { return Inside(m_level, cell); }

uint32_t World::Cell(const CellPos& cell) const
{
    // Everything outside the level reads as rock, so IsCellOpen is false there without a test of
    // its own.
    if (!Inside(m_level, cell))
        return CELL_ROCK;
    return m_level.m_cells[cell.y * CELL_MAP_SIZE + cell.x];
}

bool World::IsCellOpen(const CellPos& cell) const { return (Cell(cell) & CELL_ROCK) == 0; }

// A passage needs the facing sides open in both cells. Diagonal neighbours are accepted, and for
// them an open column pair or an open row pair is enough.
bool World::HasPassage(const CellPos& a, const CellPos& b) const
{
    if (!Inside(m_level, a) || !Inside(m_level, b))
        return false;
    int dx = Distance(a.x, b.x);
    int dy = Distance(a.y, b.y);
    if (dx > 1 || dy > 1 || (dx == 0 && dy == 0))
        return false;
    uint32_t codeA = Cell(a);
    uint32_t codeB = Cell(b);
    bool horizontal = false;
    if (dx == 1) {
        // For a = (3,2) and b = (4,2), a is the left cell: it needs its next-column side open and
        // b its previous-column side.
        uint32_t left = a.x < b.x ? codeA : codeB;
        uint32_t right = a.x < b.x ? codeB : codeA;
        horizontal = (left & CELL_SIDE_NEXT_COL) && (right & CELL_SIDE_PREV_COL);
    }
    bool vertical = false;
    if (dy == 1) {
        uint32_t lower = a.y < b.y ? codeA : codeB;
        uint32_t upper = a.y < b.y ? codeB : codeA;
        vertical = (lower & CELL_SIDE_NEXT_ROW) && (upper & CELL_SIDE_PREV_ROW);
    }
    return horizontal || vertical;
}

// Returns true only if a code changed. Digging an open passage again returns false and does not
// mark the ground dirty.
bool World::DigPassage(const CellPos& a, const CellPos& b)
{
    if (!Inside(m_level, a) || !Inside(m_level, b))
        return false;
    int dx = Distance(a.x, b.x);
    int dy = Distance(a.y, b.y);
    // Digging works between straight neighbours only, unlike HasPassage, which also takes diagonal
    // ones.
    if ((dx && dy) || dx > 1 || dy > 1 || (dx == 0 && dy == 0))
        return false;
    // These are references into the map, so OpenSide changes the level itself.
    uint32_t& codeA = m_level.m_cells[a.y * CELL_MAP_SIZE + a.x];
    uint32_t& codeB = m_level.m_cells[b.y * CELL_MAP_SIZE + b.x];
    // Rock is never dug, not even from an actor that stands in it (a bag
    // placed on a rock cell).
    if ((codeA | codeB) & CELL_ROCK)
        return false;
    uint32_t oldA = codeA;
    uint32_t oldB = codeB;
    if (dx) {
        OpenSide(codeA, a.x > b.x ? CELL_SIDE_PREV_COL : CELL_SIDE_NEXT_COL);
        OpenSide(codeB, a.x > b.x ? CELL_SIDE_NEXT_COL : CELL_SIDE_PREV_COL);
    } else {
        OpenSide(codeA, a.y > b.y ? CELL_SIDE_PREV_ROW : CELL_SIDE_NEXT_ROW);
        OpenSide(codeB, a.y > b.y ? CELL_SIDE_NEXT_ROW : CELL_SIDE_PREV_ROW);
    }
    if (codeA == oldA && codeB == oldB)
        return false;
    m_groundDirty = true;
    return true;
}

// Picks a random cell that is neither rock nor plain earth and that no actor holds, or returns
// (-1,-1) if there is none.
CellPos World::FindFreeCell()
{
    bool taken[CELL_MAP_SIZE][CELL_MAP_SIZE] = {};
    // Actors made this frame hold their cells too (they join the list only
    // at the next lifetime pass).
    std::vector<const Actor*> all(m_actors.begin(), m_actors.end());
    all.insert(all.end(), m_addedActors.begin(), m_addedActors.end());
    for (const Actor* actor : all) {
        CellPos cell = actor->Cell();
        if (Inside(m_level, cell))
            taken[cell.x][cell.y] = true;
        if (IsItemKind(actor->m_type)) {
            const Item* item = static_cast<const Item*>(actor);
            // An item in flight holds its target cell as well as the one it is over, so nothing
            // else is placed where it will land.
            if (item->m_flyMode != 0 && Inside(m_level, item->m_flyCell))
                taken[item->m_flyCell.x][item->m_flyCell.y] = true;
        }
    }
    std::vector<CellPos> candidates;
    for (int x = 0; x < m_level.m_width && x < CELL_MAP_SIZE; ++x) {
        for (int y = 0; y < m_level.m_height && y < CELL_MAP_SIZE; ++y) {
            uint32_t code = Cell(CellPos{x, y});
            if (code != CELL_EARTH && !(code & CELL_ROCK) && !taken[x][y])
                candidates.push_back(CellPos{x, y});
        }
    }
    if (candidates.empty())
        return CellPos{-1, -1};
    int index = RandomIndex(m_freeCellRandom.Next(), (int)candidates.size());
    return candidates[index];
}

// The world takes ownership here. Queueing leaves m_actors unchanged, so an actor's Update can add
// others while the list is being walked.
void World::AddActor(Actor* actor)
{
    if (actor)
        m_addedActors.push_back(actor);
}

void World::AddEffect(Effect* effect)
{
    if (effect)
        m_addedEffects.push_back(effect);
}

// Actors with a model come first, ordered by texture. Two without a model compare as equal, which
// the sort needs for a consistent order.
bool ActorModelOrder(const Actor* a, const Actor* b)
{
    if (!a->m_model || !b->m_model)
        return a->m_model && !b->m_model;
    return a->m_model->texture < b->m_model->texture;
}

void World::UpdateLifetimes(int dt)
{
    bool changed = false;
    size_t kept = 0;
    for (size_t i = 0; i < m_actors.size(); ++i) {
        Actor* actor = m_actors[i];
        // A negative lifetime means no limit. With 16 left and a dt of 20 the value stops at 0,
        // and the actor is deleted in this same pass.
        if (actor->m_timeToLive >= 0)
            actor->m_timeToLive = std::max(0, actor->m_timeToLive - dt);
        if (actor->m_timeToLive == 0) {
            // Cleared before the delete, so neither pointer is left aimed at a freed actor.
            if (actor == m_hero)
                m_hero = nullptr;
            if (actor == m_spawner)
                m_spawner = nullptr;
            delete actor;
            changed = true;
        } else {
            m_actors[kept++] = actor;
        }
    }
    m_actors.resize(kept);
    UpdateEffectLifetimes(dt);
    if (!m_addedActors.empty())
        changed = true;
    // Joining after the countdown means that new actors do not lose this frame's dt.
    m_actors.insert(m_actors.end(), m_addedActors.begin(), m_addedActors.end());
    m_addedActors.clear();
    // The stable sort keeps actors with the same texture in their earlier order.
    if (changed && m_actors.size() >= 2)
        std::stable_sort(m_actors.begin(), m_actors.end(), ActorModelOrder);
}

void World::UpdateEffectLifetimes(int dt)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_effects.size(); ++i) {
        Effect* effect = m_effects[i];
        if (effect->m_timeToLive >= 0)
            effect->m_timeToLive = std::max(0, effect->m_timeToLive - dt);
        if (effect->m_timeToLive == 0)
            delete effect;
        else
            m_effects[kept++] = effect;
    }
    m_effects.resize(kept);
    m_effects.insert(m_effects.end(), m_addedEffects.begin(), m_addedEffects.end());
    m_addedEffects.clear();
}

template <typename T>
static void DeleteAll(std::vector<T*>& objects)
{
    for (T* object : objects)
        delete object;
    objects.clear();
}

void World::FreeActors()
{
    // The waiting lists are emptied too, since their objects are already owned by the world.
    DeleteAll(m_actors);
    DeleteAll(m_addedActors);
    DeleteAll(m_effects);
    DeleteAll(m_addedEffects);
    m_hero = nullptr;
    m_spawner = nullptr;
}

void World::CollectActorsNear(std::vector<Actor*>& out, const Vector3& point, const Actor* self, float factor) const
{
    float selfRadius = self ? self->m_radius : 0.0f;
    for (Actor* actor : m_actors) {
        if (actor == self)
            continue;
        float dx = actor->m_pos.x - point.x;
        float dz = actor->m_pos.z - point.z;
        if (sqrtf(dx * dx + dz * dz) <= (actor->m_radius + selfRadius) * CELL_SIZE * factor)
            out.push_back(actor);
    }
}

// Here height does count, and an actor exactly at the summed radii is not near. An empty types
// list gives false.
bool World::IsActorNearCell(const CellPos& cell, const std::vector<int>& types, const Actor* self) const
{
    Vector3 centre = CellCentre(cell);
    float selfRadius = self ? self->m_radius : 0.0f;
    for (const Actor* actor : m_actors) {
        if (actor == self || std::find(types.begin(), types.end(), actor->m_type) == types.end())
            continue;
        Vector3 d = Vec3Subtract(actor->m_pos, centre);
        if (sqrtf(Vec3Dot(d, d)) / CELL_SIZE < actor->m_radius + selfRadius)
            return true;
    }
    return false;
}

// The cell's y runs along world z: cell (2,0) has its centre 2.5 cell sizes along x and 0.5 along
// z.
Vector3 World::CellCentre(const CellPos& cell) const
{
    return Vector3{(cell.x + 0.5f) * CELL_SIZE, m_floorHeight, (cell.y + 0.5f) * CELL_SIZE};
}
