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

// A set tried before missed then (a hit ends the search), and no bound set
// is larger than m_largest: both are skipped without a lookup.
int ComboMap::Try(Search& search, const ImpulseSet& set)
{
    if ((int)set.size() > m_largest || !search.tried.insert(set).second)
        return -1;
    return FindSet(set);
}

// A node visited before made only tries that missed, so it is skipped too:
// the search walks each subset of the held keys once instead of once per
// order of removal.
int ComboMap::Combine(Search& search, const ImpulseSet& others, int impulse)
{
    if (!search.visited.insert(others).second)
        return -1;
    if ((int)others.size() <= m_largest) {
        if (others.size() <= 1) {
            ImpulseSet with(others);
            with.insert(impulse);
            int group = Try(search, with);
            return group >= 0 ? group : Try(search, ImpulseSet{impulse});
        }
        for (int s : others) {
            ImpulseSet with(others);
            with.erase(s);
            with.insert(impulse);
            int group = Try(search, with);
            if (group >= 0)
                return group;
        }
    }
    for (int s : others) {
        ImpulseSet without(others);
        without.erase(s);
        int group = Combine(search, without, impulse);
        if (group >= 0)
            return group;
    }
    return -1;
}

// With single-impulse bindings only ({e} is the one set small enough to
// try, and every walk reaches a node of at most one member) the walk over
// the held keys' subsets is skipped: it would try {e} and nothing else.
int ComboMap::FindCombination(const ImpulseSet& others, int impulse)
{
    if (m_largest <= 0)
        return -1;
    if (m_largest == 1)
        return FindSet(ImpulseSet{impulse});
    Search search;
    return Combine(search, others, impulse);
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
