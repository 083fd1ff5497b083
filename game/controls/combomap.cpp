// The combination search of one mode's bindings.
#include "inputactions.h"

void ComboMap::Add(const ImpulseSet& set, int action)
{
    int found = FindSet(set);
    if (found >= 0 && m_groups[found].action != action) {
        std::vector<ImpulseSet>& sets = m_groups[found].sets;
        for (size_t i = 0; i < sets.size(); ++i) {
            if (sets[i] == set) {
                sets.erase(sets.begin() + (long)i);
                break;
            }
        }
    }
    Group* group = nullptr;
    for (Group& g : m_groups) {
        if (g.action == action) {
            group = &g;
            break;
        }
    }
    if (!group) {
        m_groups.push_back(Group{action, {}});
        group = &m_groups.back();
    }
    group->sets.push_back(set);
    if ((int)set.size() > m_largest)
        m_largest = (int)set.size();
}

void ComboMap::Clear()
{
    m_groups.clear();
    m_matched.clear();
}

int ComboMap::FindSet(const ImpulseSet& set)
{
    ++m_findSetCalls;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        for (const ImpulseSet& candidate : m_groups[g].sets) {
            if (candidate == set) {
                m_matched = candidate;
                return (int)g;
            }
        }
    }
    return -1;
}

namespace {

// The members of set other than impulse, all in node: the set is a
// combination of impulse with some of node.
bool Within(const ImpulseSet& set, int impulse, const ImpulseSet& node)
{
    for (int member : set)
        if (member != impulse && !node.count(member))
            return false;
    return true;
}

}  // namespace

// The walk over the held impulses tries, at a node S of the other held
// impulses: S with impulse added (the root only), each S less one member
// with impulse added (when no larger than the largest bound set), then
// walks each S less one member in ascending order; a node of at most one
// member tries itself with impulse, then {impulse}, and ends its branch. A
// branch below a node S of two or more tries exactly the combinations of
// impulse with the proper subsets of S, so a branch holding no candidate
// misses and is skipped, and the first branch holding one ends on a hit:
// the walk is one path from the root, never a search over every subset.
const ImpulseSet* ComboMap::Pick(const Candidates& candidates, const ImpulseSet& node, int impulse, bool root) const
{
    auto bound = [&](const ImpulseSet& set) -> const ImpulseSet* {
        for (const ImpulseSet* candidate : candidates)
            if (*candidate == set)
                return candidate;
        return nullptr;
    };
    ImpulseSet with(node);
    with.insert(impulse);
    if (node.size() <= 1) {
        const ImpulseSet* found = bound(with);
        return found ? found : bound(ImpulseSet{impulse});
    }
    if (root && (int)with.size() <= m_largest)
        if (const ImpulseSet* found = bound(with))
            return found;
    if ((int)node.size() <= m_largest) {
        for (int s : node) {
            ImpulseSet smaller(with);
            smaller.erase(s);
            if (const ImpulseSet* found = bound(smaller))
                return found;
        }
    }
    for (int s : node) {
        ImpulseSet child(node);
        child.erase(s);
        for (const ImpulseSet* candidate : candidates) {
            // Below a node of two or more only proper subsets are reached.
            bool reached = child.size() <= 1
                               ? Within(*candidate, impulse, child)
                               : candidate->size() - 1 < child.size() && Within(*candidate, impulse, child);
            if (reached)
                return Pick(candidates, child, impulse, false);
        }
    }
    return nullptr;
}

int ComboMap::FindCombination(const ImpulseSet& others, int impulse)
{
    Candidates candidates;
    for (const Group& group : m_groups)
        for (const ImpulseSet& set : group.sets)
            if (set.count(impulse) && Within(set, impulse, others))
                candidates.push_back(&set);
    if (candidates.empty())
        return -1;
    const ImpulseSet* picked = Pick(candidates, others, impulse, true);
    return picked ? FindSet(*picked) : -1;
}

int ComboMap::Lookup(const ImpulseSet& held, int impulse, ImpulseSet& matched)
{
    matched.clear();
    m_matched.clear();
    int group = -1;
    if (impulse >= 0) {
        ImpulseSet others(held);
        others.erase(impulse);
        group = FindCombination(others, impulse);
    } else {
        for (auto it = held.rbegin(); it != held.rend() && group < 0; ++it) {
            ImpulseSet others(held);
            others.erase(*it);
            group = FindCombination(others, *it);
        }
    }
    if (group < 0)
        return 0;
    matched = m_matched;
    return m_groups[group].action;
}
