// Event streams into the bindings (with mode changes and rebound play keys)
// and row texts into the hiscore operations. Records of 2 bytes: an
// operation and its argument; the text after a 0xFF operation goes to the
// hiscore rows and the password check.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "hiscores.h"
#include "inputactions.h"

namespace {

// The handlers do nothing and return 0, so a run exercises the bindings alone; mode is changed
// directly between events.
struct FuzzTarget : ActionTarget
{
    int CurrentMode() const override { return mode; }
    int OnModeAction(int, int, intptr_t, intptr_t) override { return 0; }
    int OnMenuAction(int, int, intptr_t, intptr_t) override { return 0; }
    int OnMouseLook(int, int, intptr_t, intptr_t) override { return 0; }
    int mode = MODE_PLAY;
};

void RunHiscores(const std::string& text)
{
    Hiscores scores;
    size_t start = 0;
    // Start may equal the size, where substr still gives an empty string: "a\n" sets row 0 to "a"
    // and row 1 to "", then start is 3 and the loop stops.
    for (int row = 0; row < HISCORE_ROWS && start <= text.size(); ++row) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        scores.Row(row).Set(text.substr(start, end - start).c_str());
        start = end + 1;
    }
    // Runs one row past each end, so RowText must cope with an index outside the table.
    for (int row = -1; row <= HISCORE_ROWS; ++row)
        (void)scores.RowText(row);
    String name;
    int score = 0;
    ParseHiscore(text.c_str(), name, score);
    for (int value : {score, -1, 0, 99999, 100000, 2147483647}) {
        (void)scores.IsHiscore(value);
        // The row goes to SetRow unchecked, even for a value that IsHiscore turned down.
        int row = scores.Insert(value);
        scores.SetRow(name.text(), value, row);
    }
    (void)PasswordLevel(text.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzTarget target;
    InputActions actions(target);
    actions.SetDefaultBindings();
    size_t i = 0;
    for (; i + 1 < size; i += 2) {
        uint8_t op = data[i], arg = data[i + 1];
        Event e = {};
        switch (op & 0x0F) {
        case 0: target.mode = arg % MODE_COUNT; break;
        case 1:
        case 2:
            e.type = (op & 0x0F) == 1 ? EVENT_KEY_DOWN : EVENT_KEY_UP;
            // The key code sits in the top byte, so 0x41 becomes 0x41000000; the unsigned cast
            // keeps codes from 0x80 up from overflowing a signed int.
            e.p1 = (intptr_t)((uintptr_t)arg << 24);
            actions.DispatchInput(e);
            break;
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            // Relies on five consecutive event values starting at EVENT_MOUSE_MOVE.
            e.type = EVENT_MOUSE_MOVE + ((op & 0x0F) - 3);
            e.p1 = arg;
            // With op 0x53 and arg 0x21 this gives 0x5021.
            e.p2 = (intptr_t)(op >> 4) << 12 | arg;
            actions.DispatchInput(e);
            break;
        case 8:
            // One argument picks the variable and the value's low digit: op 0x28 with arg 0x07
            // sets variable 2 to "39". The defaults are then bound again with that value in place.
            actions.KeyVar(arg % 5).Set(std::to_string(op >> 4 << 4 | (arg & 0x0F)).c_str());
            actions.SetDefaultBindings();
            break;
        case 9: actions.Bind(arg % MODE_COUNT, {arg}, (op >> 4), (ActionHandler)(arg % 4)); break;
        case 10: actions.ReleaseHeld(); break;
        default:
            // The text starts at the argument byte and takes all the remaining input, so no record
            // follows it.
            if (op == 0xFF) {
                RunHiscores(std::string((const char*)data + i + 1, size - i - 1));
                return 0;
            }
            break;
        }
        for (int a = 0; a < ACTION_COUNT; ++a)
            (void)actions.GetActionState(a);
    }
    return 0;
}
