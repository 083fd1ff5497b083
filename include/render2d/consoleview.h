// The console's view: the open console over the upper half of the back
// buffer (background, text rows, the cyan input line with a blinking cursor,
// the '^' marker row while scrolled back) and, while closed, the debug
// overlay of the newest rows. Characters sit in fixed 10 x 14 pixel cells
// in the font "Tahoma" 11 bold, so the proportional font looks monospaced.
#pragma once

#include <stdint.h>

#include "console.h"
#include "renderdevice.h"

class QuadBatch;
class TextService;

class ConsoleView : public ConsoleDrawer
{
public:
    enum
    {
        BACKGROUND = 0x808080FF,
        TEXT_COLOUR = 0xFFFFFFFF,
        INPUT_COLOUR = 0xFF00FFFF,
        SHADOW_COLOUR = 0xFF000000,
    };
    typedef uint32_t (*Clock)();

    ConsoleView();
    // clock (null: timeGetTime) blinks the cursor: '_' while its bit 8 is set.
    void Init(RenderDevice* device, QuadBatch* batch, TextService* text, Clock clock = nullptr);
    // Nothing while disabled or without Init.
    void DrawConsole(const Console& console) override;

private:
    void DrawOverlay(const Console& console);
    void DrawOpen(const Console& console);
    void DrawRow(const Console& console, float x, int y, const char* text, int count, uint32_t colour);

    RenderDevice* m_device;
    QuadBatch* m_batch;
    TextService* m_text;
    Clock m_clock;
};
