// Drawing the console's screen model with the quad batch and the console font.
#include "consoleview.h"

#include <windows.h>
#include <mmsystem.h>

#include <vector>

#include "quadbatch.h"
#include "text.h"

namespace {
// Draws a Console on screen from what the console holds at that moment. A closed console with its
// debug overlay on gets a few rows of text; an open one gets a background, an input line and as
// much history as fits. Both paths first load the font, which makes it the current one, then send
// rows of characters through DrawRow. Nothing is drawn until Init has supplied a device, batch and
// text service.
const int CELL_W = Console::CELL_WIDTH;
const int CELL_H = Console::CELL_HEIGHT;
const int FONT_SIZE = 11;
const int FONT_BOLD = 1;
const int ALPHA_REF = 32;
const int STAGE_PRESET = 3;

uint32_t SystemClock() { return timeGetTime(); }
}  // namespace

ConsoleView::ConsoleView() : m_device(nullptr), m_batch(nullptr), m_text(nullptr), m_clock(SystemClock) {}

void ConsoleView::Init(RenderDevice* device, QuadBatch* batch, TextService* text, Clock clock)
{
    m_device = device;
    m_batch = batch;
    m_text = text;
    m_clock = clock ? clock : SystemClock;
}

void ConsoleView::DrawConsole(const Console& console)
{
    if (!m_device || !m_batch || !m_text)
        return;
    if (console.State() == Console::STATE_CLOSED && console.DebugOverlay())
        DrawOverlay(console);
    else if (console.State() == Console::STATE_OPEN)
        DrawOpen(console);
}

// Glyphs centred in fixed cells from x; the font is looked up on every draw.
void ConsoleView::DrawRow(const Console& console, float x, int y, const char* text, int count, uint32_t colour)
{
    m_text->PrintCellsPixels(x, (float)y, (float)CELL_W, text, count, colour, SHADOW_COLOUR);
}

void ConsoleView::DrawOverlay(const Console& console)
{
    int height = (int)((float)console.Height() * 0.5f);
    if (height > Console::DEBUG_ROWS * CELL_H)
        height = Console::DEBUG_ROWS * CELL_H;
    m_device->PushSetDepthMode(0);
    FontHandle font = -1;
    m_text->LoadFont(&font, "Tahoma", FONT_SIZE, FONT_BOLD, 0);
    int y = height;
    // Rows climb from the bottom: k = 0 is the row at Scroll(), and each step shows the next lower
    // index one cell higher. A null row or a negative y ends the climb early.
    for (int k = 0; k < console.DebugRows(); ++k, y -= CELL_H) {
        const char* row = console.RowText(console.Scroll() - k);
        if (!row || y < 0)
            break;
        DrawRow(console, 3.0f, y, row, console.Columns(), TEXT_COLOUR);
    }
    m_device->PopDepthMode();
}

void ConsoleView::DrawOpen(const Console& console)
{
    int viewHeight = (int)((float)console.Height() * 0.5f);
    if (viewHeight > console.Height())
        viewHeight = console.Height();
    // Leaves before the first push, so the depth mode stack stays balanced.
    if (viewHeight <= 0)
        return;
    m_device->PushSetDepthMode(0);
    m_device->SetTextureStageOp(0, 1, STAGE_PRESET);
    m_device->SetTextureStageOp(0, 0, STAGE_PRESET);
    m_device->SetAlphaTest(ALPHA_REF);
    FontHandle font = -1;
    m_text->LoadFont(&font, "Tahoma", FONT_SIZE, FONT_BOLD, 0);

    m_device->PushSetBlendMode(0);
    TextureHandle none = -1;
    m_device->SetTexture(0, &none, -1.0f);
    m_batch->AddRect(0.0f, 0.0f, (float)console.Width(), (float)viewHeight, BACKGROUND);
    m_device->PopBlendMode();

    int columns = console.Columns();
    std::vector<char> line((size_t)columns + 1, ' ');
    // Bit 8 of a millisecond clock flips every 256 ms, so the underscore shows for 256 ms and is
    // blank for the next 256.
    char cursor = (m_clock() & 0x100) ? '_' : ' ';
    console.InputLineView(cursor, line.data(), columns + 1);
    DrawRow(console, (float)CELL_W, viewHeight - 2 * CELL_H, line.data(), columns, INPUT_COLOUR);

    int y = viewHeight - 3 * CELL_H;
    // The two lowest cells belong to the input line and the gap under it. A view 10 cells high
    // gives 8 rows, from y = 7 cells up to 0; the marker, when shown, takes the lowest and leaves
    // 7.
    int rows = viewHeight / CELL_H - 2;
    if (console.ScrolledBack()) {
        std::vector<char> marker((size_t)columns + 1, ' ');
        for (int c = 0; c < columns; c += 4)
            marker[c] = '^';
        marker[columns] = 0;
        DrawRow(console, (float)CELL_W, y + 4, marker.data(), columns, TEXT_COLOUR);
        y -= CELL_H;
        --rows;
    }
    for (int k = 0; k < rows; ++k, y -= CELL_H) {
        const char* row = console.RowText(console.Scroll() - k);
        if (!row)
            break;
        DrawRow(console, (float)CELL_W, y, row, columns, TEXT_COLOUR);
    }
    m_device->SetAlphaTest(0);
    m_device->PopDepthMode();
}
