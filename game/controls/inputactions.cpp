// Dispatch of input events into action states.
#include "inputactions.h"

#include "console.h"
#include "gamelog.h"

#include <string.h>

namespace {
const int kEscape = 1;
const int kEnter = 28;
const int kSpace = 57;
const int kUp = 200;
const int kDown = 208;
const int kLeft = 203;
const int kRight = 205;

// A console variable's name, its default scan code as decimal text, and the action its key drives.
struct KeyVarDefault
{
    const char* name;
    const char* text;
    int action;
};
// The index is shared with m_keyVars: entry i describes m_keyVars[i] in the constructor,
// RegisterKeyVars and SetDefaultBindings.
const KeyVarDefault kKeyVars[5] = {
    {"keyUp", "200", ACTION_UP},    {"keyDn", "208", ACTION_DOWN}, {"keyLt", "203", ACTION_LEFT},
    {"keyRt", "205", ACTION_RIGHT}, {"keySh", "57", ACTION_FIRE},
};

// The six keys of the menus and of the free camera, in binding order.
const int kMenuKeys[6][2] = {
    {kUp, ACTION_UP},       {kDown, ACTION_DOWN},  {kLeft, ACTION_LEFT},
    {kRight, ACTION_RIGHT}, {kSpace, ACTION_FIRE}, {kEnter, ACTION_ENTER},
};

// A key's state for its auto-repeats.
enum : unsigned char
{
    // REPEATS lets a held key's auto-repeats through, ONCE makes RepeatDropped report them for
    // dropping. UP, REPEATS and ONCE are stored as single bytes, which is why memset can reset the
    // whole table.
    KEY_STATE_UP = 0,
    KEY_STATE_REPEATS,
    KEY_STATE_ONCE,
};

// Shift, Alt, Ctrl: left and right scan codes and the folded impulse.
const int kModifierPairs[3][3] = {
    {42, 54, IMPULSE_SHIFT},
    {56, 184, IMPULSE_ALT},
    {29, 157, IMPULSE_CTRL},
};
}  // namespace

bool IsFoldedModifierKey(int scanCode)
{
    for (const auto& pair : kModifierPairs)
        if (scanCode == pair[0] || scanCode == pair[1])
            return true;
    return false;
}

// Creates the key variables but binds nothing; the maps stay empty until RegisterKeyVars or
// SetDefaultBindings runs.
InputActions::InputActions(ActionTarget& target) : m_target(target)
{
    memset(m_states, 0, sizeof(m_states));
    memset(m_sideHeld, 0, sizeof(m_sideHeld));
    memset(m_combined, 0, sizeof(m_combined));
    memset(m_keysDown, KEY_STATE_UP, sizeof(m_keysDown));
    for (int i = 0; i < 5; ++i)
        m_keyVars[i] = new ConsoleVariable(kKeyVars[i].name, kKeyVars[i].text, CVAR_INT);
    ClearBindings();
}

InputActions::~InputActions()
{
    for (ConsoleVariable* var : m_keyVars) {
        if (m_console)
            m_console->UnregisterVariable(var);
        delete var;
    }
}

// Handlers are kept per action and shared by the modes, so they are cleared together with the
// maps.
void InputActions::ClearBindings()
{
    for (ComboMap& map : m_maps)
        map.Clear();
    for (ActionHandler& handler : m_handlers)
        handler = HANDLER_NONE;
}

void InputActions::RegisterKeyVars(Console& console)
{
    m_console = &console;
    for (int i = 0; i < 5; ++i) {
        m_keyVars[i]->Set(kKeyVars[i].text);
        console.RegisterVariable(m_keyVars[i]);
    }
    // Bindings come last because they read the key variables' values.
    SetDefaultBindings();
}

// Rebuilds the bindings from nothing, so it can be called again. Key variables are read once here:
// changing one later has no effect on the play bindings until this runs again.
void InputActions::SetDefaultBindings()
{
    ClearBindings();
    Bind(MODE_FREE_CAMERA, {IMPULSE_MOUSE_MOVE}, ACTION_MOUSE_MOVE, HANDLER_MOUSE_LOOK);
    for (const auto& key : kMenuKeys)
        Bind(MODE_FREE_CAMERA, {key[0]}, key[1], HANDLER_NONE);
    Bind(MODE_FREE_CAMERA, {kEscape}, ACTION_MENU, HANDLER_MODE_ACTION);

    Bind(MODE_PLAY, {kEscape}, ACTION_MENU, HANDLER_MODE_ACTION);
    for (int i = 0; i < 5; ++i)
        Bind(MODE_PLAY, {m_keyVars[i]->GetInt()}, kKeyVars[i].action, HANDLER_NONE);

    for (int mode : {MODE_MAIN_MENU, MODE_LEVEL_SCREEN}) {
        for (const auto& key : kMenuKeys)
            Bind(mode, {key[0]}, key[1], HANDLER_MENU_ACTION);
    }
}

// The handler belongs to the action, not to the mode, so the last Bind of an action decides for
// every mode. With the defaults ACTION_UP is bound without a handler first and with the menu
// handler last, so it reports to OnMenuAction. A warning is logged only when a handler other than
// HANDLER_NONE is replaced by a different one.
void InputActions::Bind(int mode, const ImpulseSet& set, int action, ActionHandler handler)
{
    if (mode < 0 || mode >= MODE_COUNT || action < 0 || action >= ACTION_COUNT)
        return;
    m_maps[mode].Add(set, action);
    if (m_handlers[action] != HANDLER_NONE && m_handlers[action] != handler)
        GameLog("Bind warning: action was rebind for impulse: %d", action);
    m_handlers[action] = handler;
}

// Merges the left and right key of a modifier into one impulse; true means the event changes
// nothing and is to be dropped. Left Shift down gives IMPULSE_SHIFT pressed, right Shift down is
// dropped, left up is dropped since the right is still held, and right up gives IMPULSE_SHIFT
// released. Other impulses pass unchanged.
bool InputActions::FoldModifiers(int& impulse, bool& pressed)
{
    for (int pair = 0; pair < 3; ++pair) {
        const int* codes = kModifierPairs[pair];
        if (impulse != codes[0] && impulse != codes[1])
            continue;
        m_sideHeld[pair * 2 + (impulse == codes[1])] = pressed ? 1 : 0;
        unsigned char combined = (m_sideHeld[pair * 2] || m_sideHeld[pair * 2 + 1]) ? 1 : 0;
        if (combined == m_combined[pair])
            return true;
        m_combined[pair] = combined;
        impulse = codes[2];
        pressed = combined != 0;
        return false;
    }
    return false;
}

// The mode is asked for at each lookup, so a release is resolved in the mode current then, which
// may differ from that of the press. An unknown mode uses the main menu's map.
ComboMap& InputActions::CurrentMap()
{
    int mode = m_target.CurrentMode();
    return m_maps[(mode >= 0 && mode < MODE_COUNT) ? mode : MODE_MAIN_MENU];
}

// Turns an event into an impulse with a pressed flag, folds modifiers, then presses or releases
// it. The result is 1 on every path.
int InputActions::DispatchInput(const Event& e)
{
    int impulse;
    bool pressed = true;
    bool autoRelease = false;
    intptr_t p1 = 0, p2 = 0;
    switch (e.type) {
    case EVENT_KEY_DOWN:
    case EVENT_KEY_UP:
        // The scan code is in bits 24 to 31 of p1: 0xC8000000 gives 200, the up key.
        impulse = (int)((uintptr_t)e.p1 >> 24 & 0xFF);
        pressed = e.type == EVENT_KEY_DOWN;
        break;
    case EVENT_MOUSE_MOVE:
        impulse = IMPULSE_MOUSE_MOVE;
        p1 = e.p1;
        p2 = e.p2;
        // Movement has no event that ends it, so it is pressed and released within one call.
        // Otherwise it would stay in m_held and the next move would be ignored.
        autoRelease = true;
        break;
    case EVENT_MOUSE_BUTTON0:
    case EVENT_MOUSE_BUTTON1:
    case EVENT_MOUSE_BUTTON2:
        // Relies on the button events and the button impulses being numbered in the same order.
        impulse = IMPULSE_MOUSE_BUTTON0 + (e.type - EVENT_MOUSE_BUTTON0);
        pressed = (e.p2 & 0xFFFF) != 0;
        p1 = e.p1;
        break;
    case EVENT_MOUSE_WHEEL:
        impulse = IMPULSE_MOUSE_WHEEL;
        p1 = e.p1;
        p2 = e.p2 & 0xFFFF;
        autoRelease = true;
        break;
    default: return 1;
    }
    if (FoldModifiers(impulse, pressed))
        return 1;
    if (pressed) {
        // Repeated down events of a held impulse stop here.
        if (m_held.count(impulse))
            return 1;
        Press(impulse, p1, p2);
        if (!autoRelease)
            return 1;
    }
    Release(impulse, p1, p2);
    return 1;
}

// The new impulse may complete a combination. The other members' own actions are then switched off
// before the combined action goes on: with Ctrl bound to A and Ctrl+X to B, pressing X while Ctrl
// is held ends A and starts B.
void InputActions::Press(int impulse, intptr_t p1, intptr_t p2)
{
    m_held.insert(impulse);
    ImpulseSet matched;
    int action = CurrentMap().Lookup(m_held, impulse, matched);
    if (action == ACTION_NONE)
        return;
    matched.erase(impulse);
    SetRemainingActions(matched, 0);
    SetActionState(action, 1, p1, p2);
}

// Mirrors Press in reverse order: the combined action goes off, then the members still held get
// their own actions back. In the Ctrl+X example, releasing X ends B and starts A again. An impulse
// not in m_held is ignored, as when its key comes up after ReleaseHeld.
void InputActions::Release(int impulse, intptr_t p1, intptr_t p2)
{
    if (!m_held.count(impulse))
        return;
    ImpulseSet matched;
    int action = CurrentMap().Lookup(m_held, impulse, matched);
    if (action != ACTION_NONE) {
        SetActionState(action, 0, p1, p2);
        matched.erase(impulse);
        SetRemainingActions(matched, 1);
    }
    m_held.erase(impulse);
}

// Splits the set into bound combinations and gives each one's action the state. Every round
// removes the matched impulses; the loop ends when the set is empty, nothing matches or the set no
// longer shrinks. The set is passed by value because it is used up here.
void InputActions::SetRemainingActions(ImpulseSet remaining, int state)
{
    while (!remaining.empty()) {
        ImpulseSet matched;
        int action = CurrentMap().Lookup(remaining, -1, matched);
        size_t before = remaining.size();
        for (int impulse : matched)
            remaining.erase(impulse);
        if (action == ACTION_NONE || remaining.size() == before)
            return;
        SetActionState(action, state, 0, 0);
    }
}

void InputActions::Call(ActionHandler handler, int action, int state, intptr_t p1, intptr_t p2)
{
    switch (handler) {
    case HANDLER_MODE_ACTION: m_target.OnModeAction(action, state, p1, p2); break;
    case HANDLER_MENU_ACTION: m_target.OnMenuAction(action, state, p1, p2); break;
    case HANDLER_MOUSE_LOOK: m_target.OnMouseLook(action, state, p1, p2); break;
    case HANDLER_NONE: break;
    }
}

// Handlers run on changes only; setting a state it already has does nothing. The state is stored
// before the call, so a handler that asks GetActionState sees the new value.
void InputActions::SetActionState(int action, int state, intptr_t p1, intptr_t p2)
{
    if (action < 0 || action >= ACTION_COUNT)
        return;
    unsigned char value = state ? 1 : 0;
    if (m_states[action] == value)
        return;
    m_states[action] = value;
    Call(m_handlers[action], action, value, p1, p2);
}

// Resets the state without calling the handler, unlike SetActionState. A later set to 1 counts as
// a change again.
void InputActions::ClearActionState(int action)
{
    if (action >= 0 && action < ACTION_COUNT)
        m_states[action] = 0;
}

int InputActions::GetActionState(int action) const
{
    return (action >= 0 && action < ACTION_COUNT) ? m_states[action] : 0;
}

// Returns whether the key was already down, which marks this event as an auto-repeat. A first
// press is recorded as repeating until FirstPress decides otherwise.
bool InputActions::KeyDown(int scanCode)
{
    unsigned char& key = m_keysDown[scanCode & 0xFF];
    if (key != KEY_STATE_UP)
        return true;
    key = KEY_STATE_REPEATS;
    return false;
}

void InputActions::KeyUp(int scanCode) { m_keysDown[scanCode & 0xFF] = KEY_STATE_UP; }

// Settles how the repeats of a key just pressed are treated. Escape, Enter and a captured key act
// once; Space acts once too unless it is typed as text.
void InputActions::FirstPress(int scanCode, bool typed, bool captured)
{
    scanCode &= 0xFF;
    // A key that has come up meanwhile must not be marked as down again.
    if (m_keysDown[scanCode] == KEY_STATE_UP)
        return;
    bool pageKey = scanCode == kEscape || scanCode == kEnter || (scanCode == kSpace && !typed);
    m_keysDown[scanCode] = pageKey || captured ? KEY_STATE_ONCE : KEY_STATE_REPEATS;
}

bool InputActions::RepeatDropped(int scanCode) const { return m_keysDown[scanCode & 0xFF] == KEY_STATE_ONCE; }

// Forgets held impulses and keys without calling handlers. Only the states from ACTION_UP to
// ACTION_ENTER are cleared, so the range depends on the order of the action values.
void InputActions::ReleaseHeld()
{
    m_held.clear();
    memset(m_keysDown, KEY_STATE_UP, sizeof(m_keysDown));
    for (int action = ACTION_UP; action <= ACTION_ENTER; ++action)
        m_states[action] = 0;
}
