// One animated menu line: the size eases toward the selection, the line
// sways, and a text change collapses the characters that differ.
#include "menu.h"

#include <math.h>
#include <string.h>

MenuItem::MenuItem()
    : m_selected(0), m_selectTimer(0), m_selectTime(0), m_animating(0), m_amount(0.0f), m_changeTimer(0),
      m_changeTime(0), m_changing(0), m_remaining(0.0f), m_baseX(0.0f), m_baseY(0.0f), m_baseScale(0.0f),
      m_drawnX(0.0f), m_drawnY(0.0f), m_drawnScale(0.0f), m_colour(0), m_selectedCopy(0)
{
}

// Restarts the ease from its full length, even when a previous one is still running. Nothing
// visible changes until Update works out the new size.
void MenuItem::SetSelected(bool selected, int timeMs)
{
    m_selected = selected ? 1 : 0;
    m_selectTimer = m_selectTime = timeMs;
    m_animating = 1;
    m_selectedCopy = m_selected;
}

void MenuItem::SetText(const String& current, const String& text, int timeMs)
{
    String old = current;  // current may be one of our own texts
    m_oldText = old;
    m_newText = text;
    m_changing = 1;
    m_changeTimer = m_changeTime = timeMs;
    m_remaining = 1.0f;
}

void MenuItem::SetTextNow(const String& text)
{
    String copy = text;
    m_oldText = copy;
    m_newText = copy;
}

void MenuItem::SetBase(float x, float y, float scale)
{
    m_baseX = x;
    m_baseY = y;
    m_baseScale = scale;
    m_drawnX = x;
    m_drawnY = y;
    m_drawnScale = scale;
}

void MenuItem::Update(int dt, unsigned nowMs)
{
    if (m_changeTimer > 0) {
        m_changeTimer = m_changeTimer > dt ? m_changeTimer - dt : 0;
        // With a change time of 400 ms and 300 ms left, the share remaining is 0.75.
        m_remaining = m_changeTime > 0 ? (float)m_changeTimer / (float)m_changeTime : 0.0f;
    }
    if (m_selectTimer > 0) {
        m_selectTimer = m_selectTimer > dt ? m_selectTimer - dt : 0;
    }
    // A time of 0 counts as finished.
    m_amount = m_selectTime > 0 ? (float)m_selectTimer / (float)m_selectTime : 0.0f;
    // The timer runs down, so a selected line takes the inverse. With 50 of 200 ms left, the
    // amount is 0.75 when selected and 0.25 when not.
    if (m_selected) {
        m_amount = 1.0f - m_amount;
    }
    m_drawnX = m_baseX;
    m_drawnY = m_baseY;
    if (m_animating) {
        m_drawnScale = m_amount * 0.5f + 1.0f;
        // A selected line keeps this flag and so holds its size of 1.5. A deselected one drops it
        // at the end, and from the next Update takes its size from m_baseScale.
        if (m_selectTimer == 0 && !m_selected) {
            m_animating = 0;
        }
    } else {
        m_drawnScale = m_baseScale;
    }
    float a = (float)nowMs * MENU_SWAY_RATE;
    m_drawnX += 4.0f * sinf(a);
    m_drawnY += 4.0f * cosf(a);
    m_drawnScale += fabsf(sinf(a)) * 0.1f;
    // Draw prints m_oldText, so the new text first appears here, once the collapse is over.
    if (m_changeTimer == 0) {
        m_changing = 0;
        m_oldText = m_newText;
    }
}

std::vector<float> MenuItem::HeightFactors() const
{
    std::vector<float> heights;
    if (!m_changing) {
        return heights;
    }
    float p = 1.0f - m_remaining;
    const char* oldText = m_oldText.text();
    const char* newText = m_newText.text();
    size_t oldLength = strlen(oldText);
    size_t newLength = strlen(newText);
    // One factor per character of the old text, since that is the text drawn. Going from "Easy" to
    // "Hard", the shared "a" stays at 1 while the other three shrink. Characters past the end of a
    // shorter new text also stay at 1.
    heights.resize(oldLength, 1.0f);
    for (size_t i = 0; i < oldLength && i < newLength; ++i) {
        if (oldText[i] != newText[i]) {
            heights[i] = 1.0f - p;
        }
    }
    return heights;
}

void MenuItem::Draw(MenuPainter& painter) const
{
    // An empty list means no change is running, and the painter then gets a null pointer.
    std::vector<float> heights = HeightFactors();
    painter.DrawItemText(m_drawnX, m_drawnY, m_colour, m_oldText.text(), m_drawnScale,
                         heights.empty() ? nullptr : heights.data());
}
