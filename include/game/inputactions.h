// Key bindings and input actions.
//
// Every keyboard and mouse event becomes an impulse (a scan code 0..255, a
// mouse button, motion or wheel, or a folded modifier); the set of held
// impulses is looked up in the combination map of the current game mode and
// the resulting action's on/off state is kept here. An action may have a
// handler, called on every change of its state. Sets are tiny (the keys of
// one player): the search copies them freely. Main thread only.
#pragma once

#include "consolevar.h"
#include "event.h"

#include <set>
#include <stdint.h>
#include <vector>

class Console;

typedef std::set<int> ImpulseSet;

enum
{
    IMPULSE_MOUSE_BUTTON0 = 0x100,
    IMPULSE_MOUSE_BUTTON1 = 0x101,
    IMPULSE_MOUSE_BUTTON2 = 0x102,
    IMPULSE_MOUSE_MOVE = 0x103,
    IMPULSE_MOUSE_WHEEL = 0x104,
    IMPULSE_CTRL = 0x105,
    IMPULSE_ALT = 0x106,
    IMPULSE_SHIFT = 0x107,
};

// Left or right Shift, Ctrl or Alt (scan codes 42, 54, 29, 157, 56, 184):
// keys that reach the lookup only folded into IMPULSE_SHIFT, IMPULSE_CTRL
// or IMPULSE_ALT, so no binding of the bare scan code can ever fire.
bool IsFoldedModifierKey(int scanCode);

enum
{
    ACTION_NONE = 0,
    ACTION_PLAY = 2,
    ACTION_LEVEL_SCREEN = 3,
    ACTION_FREE_CAMERA = 4,
    ACTION_MENU = 5,
    ACTION_UP = 6,
    ACTION_DOWN = 7,
    ACTION_LEFT = 8,
    ACTION_RIGHT = 9,
    ACTION_FIRE = 10,
    ACTION_ENTER = 11,
    ACTION_MOUSE_MOVE = 12,
    ACTION_ZOOM_OUT = 14,
    ACTION_ZOOM_IN = 15,
    ACTION_COUNT = 16,
};

enum GameMode
{
    MODE_FREE_CAMERA = 0,
    MODE_PLAY = 1,
    MODE_LEVEL_SCREEN = 2,
    MODE_MAIN_MENU = 3,
    MODE_COUNT = 4,
};

// The Game operations an action can name as its handler.
enum ActionHandler
{
    HANDLER_NONE = 0,
    HANDLER_MODE_ACTION,
    HANDLER_MENU_ACTION,
    HANDLER_MOUSE_LOOK,
};

// What the Game offers the bindings: its mode word and the three handlers
// (their results are not read).
class ActionTarget
{
public:
    virtual int CurrentMode() const = 0;
    virtual int OnModeAction(int action, int state, intptr_t p1, intptr_t p2) = 0;
    virtual int OnMenuAction(int action, int state, intptr_t p1, intptr_t p2) = 0;
    virtual int OnMouseLook(int action, int state, intptr_t p1, intptr_t p2) = 0;

protected:
    ~ActionTarget() {}
};

// One mode's bindings: groups {action, sets} in order of creation.
class ComboMap
{
public:
    ComboMap() : m_largest(0) {}

    // A set bound to another action leaves that group (the group stays);
    // the set is appended to its action's group (made at the end if new).
    void Add(const ImpulseSet& set, int action);
    // Empties the groups; the largest set size ever added stays.
    void Clear();
    // With impulse >= 0 the combinations of that impulse with the others
    // held; with -1 each held impulse from the highest down. The action id
    // and matched set, or 0 and an empty set.
    int Lookup(const ImpulseSet& held, int impulse, ImpulseSet& matched);

    // The first group holding a set equal to set (remembered as the matched
    // set), or -1.
    int FindSet(const ImpulseSet& set);
    // The group of a combination of impulse with some of others, or -1.
    // The order of preference: impulse with every other held impulse, then
    // a walk that drops one held impulse at a time (lowest first) and tries
    // the sets one smaller, ending with {impulse} alone. The walk follows
    // only branches that can still reach a bound set: one path from the
    // held set down, polynomial in the held and bound sets (never one step
    // per subset), and FindSet is called once, for the set it picks (never
    // on a miss).
    int FindCombination(const ImpulseSet& others, int impulse);

    int LargestSize() const { return m_largest; }
    int GroupCount() const { return (int)m_groups.size(); }
    int GroupAction(int group) const { return m_groups[group].action; }
    const std::vector<ImpulseSet>& GroupSets(int group) const { return m_groups[group].sets; }
    // FindSet calls since construction (for tests of the search's cost).
    long long FindSetCalls() const { return m_findSetCalls; }

private:
    struct Group
    {
        int action;
        std::vector<ImpulseSet> sets;
    };
    // The bound sets a search may end on: each holds the impulse, its other
    // members all held.
    typedef std::vector<const ImpulseSet*> Candidates;

    const ImpulseSet* Pick(const Candidates& candidates, const ImpulseSet& node, int impulse, bool root) const;

    std::vector<Group> m_groups;
    int m_largest;
    ImpulseSet m_matched;
    long long m_findSetCalls = 0;
};

class InputActions
{
public:
    explicit InputActions(ActionTarget& target);
    ~InputActions();
    InputActions(const InputActions&) = delete;
    InputActions& operator=(const InputActions&) = delete;

    // Empties the four maps and the handler table.
    void ClearBindings();
    // Resets keyUp, keyDn, keyLt, keyRt, keySh to their defaults, registers
    // them (a stored value replaces the default), then SetDefaultBindings.
    void RegisterKeyVars(Console& console);
    // Rebuilds all four maps and the handler table from the defaults and the
    // play-key variables' current values.
    void SetDefaultBindings();
    // Binds set to action in mode; a handler replacing a different one
    // writes the bind warning.
    void Bind(int mode, const ImpulseSet& set, int action, ActionHandler handler);

    // Always 1 (the event counts as handled).
    int DispatchInput(const Event& e);
    // Folds left/right Shift, Alt, Ctrl into one impulse each; true when the
    // event is swallowed (the combined state did not change).
    bool FoldModifiers(int& impulse, bool& pressed);

    // A change stores the state and calls the action's handler.
    void SetActionState(int action, int state, intptr_t p1, intptr_t p2);
    // State 0 without the handler.
    void ClearActionState(int action);
    int GetActionState(int action) const;
    void SetRemainingActions(ImpulseSet remaining, int state);

    // Keys held while the keyboard goes elsewhere (focus lost, console
    // opened) never send their key-up here: the held set and the keys down
    // empty and the states of ACTION_UP..ACTION_ENTER clear, without handler
    // calls.
    void ReleaseHeld();

    // Auto-repeats. The input module repeats the last key held as further
    // key-downs that look just like its first one, so a key-down of a key
    // already down is a repeat. KeyDown records scanCode (0..255) as down and
    // returns true for a repeat; KeyUp lets it go; ReleaseHeld lets every
    // key go.
    bool KeyDown(int scanCode);
    void KeyUp(int scanCode);
    // At a key's first press, what took it: typed, a text entry as text;
    // captured, the key capture. Escape, Enter and Space change a page or
    // take a choice (Space unless typed), and a captured key is the
    // capture's answer: the repeats of those are dropped until the key goes
    // up, since they would act again on the page that press led to. Every
    // other key (the arrows, typed text) keeps repeating.
    void FirstPress(int scanCode, bool typed, bool captured);
    // True while scanCode is down with its repeats dropped.
    bool RepeatDropped(int scanCode) const;

    const ImpulseSet& Held() const { return m_held; }
    ComboMap& Map(int mode) { return m_maps[mode]; }
    ActionHandler Handler(int action) const { return m_handlers[action]; }
    ConsoleVariable& KeyVar(int index) { return *m_keyVars[index]; }

private:
    ComboMap& CurrentMap();
    void Call(ActionHandler handler, int action, int state, intptr_t p1, intptr_t p2);
    void Press(int impulse, intptr_t p1, intptr_t p2);
    void Release(int impulse, intptr_t p1, intptr_t p2);

    ActionTarget& m_target;
    ComboMap m_maps[MODE_COUNT];
    ActionHandler m_handlers[ACTION_COUNT];
    unsigned char m_states[ACTION_COUNT];
    ImpulseSet m_held;
    unsigned char m_sideHeld[6];
    unsigned char m_combined[3];
    // Per scan code: up, down with its repeats acting, or down with them
    // dropped.
    unsigned char m_keysDown[256];
    ConsoleVariable* m_keyVars[5];
    // Where the key variables are listed; they leave it with this object.
    Console* m_console = nullptr;
};
