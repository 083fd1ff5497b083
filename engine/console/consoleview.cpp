// The console's screen model (the text ring) and its line editor.
#include "console.h"

#include <windows.h>

#include <string.h>

#include "coreservices.h"
#include "logfile.h"

namespace {
enum
{
    KEY_BACKSPACE = 2,
    KEY_TAB = 3,
    KEY_ENTER = 4,
    KEY_INSERT = 22,
    KEY_LEFT = 25,
    KEY_UP = 27,
    KEY_DOWN = 28,
    KEY_PAGE_UP = 29,
    KEY_PAGE_DOWN = 30,
};
const int SHIFT_FLAGS = 0x1000 | 0x2000;
const int CTRL_FLAGS = 0x4000 | 0x8000;
const int MAX_LINE = Console::LINE_SIZE - 1;

// A byte that ends a word: its signed 8-bit value is at most 32.
bool IsSeparator(char c) { return (signed char)c <= 32; }
}  // namespace

// Numbers the blank rows 0 to rows - 1, so the newest is rows - 1, and sets m_column to 0 so that
// the next character opens a fresh row. The product of columns and rows must fit the ring.
void Console::ClearRing(int columns, int rows)
{
    memset(m_ring, ' ', sizeof(m_ring));
    m_columns = columns;
    m_rows = rows;
    m_newest = rows - 1;
    m_scroll = rows - 1;
    m_column = 0;
    m_carriageReturn = false;
}

// Row numbers keep growing and their remainder by m_rows picks the slot, so only the last m_rows
// numbers are still held. With 100 rows and m_newest 250, rows 151 to 250 exist and 151 lies in
// slot 51; others give null.
const char* Console::RowText(int index) const
{
    if (index < 0 || index > m_newest || index <= m_newest - m_rows)
        return nullptr;
    return m_ring + (size_t)(index % m_rows) * (size_t)m_columns;
}

void Console::Resize(int width, int height)
{
    m_width = width;
    m_height = height;
    int columns = width / CELL_WIDTH - 2;
    // A row never outgrows the ring: the widest back buffer still gets one
    // row of RING_SIZE characters rather than none.
    if (columns > RING_SIZE)
        columns = RING_SIZE;
    // The layout of the ring depends on the width alone, so a change of height leaves the text as
    // it is.
    if (columns == m_columns)
        return;
    if (columns < 1) {
        ClearRing(FALLBACK_COLUMNS, RING_SIZE / FALLBACK_COLUMNS);
        return;
    }
    int rows = RING_SIZE / columns;
    char* old = (char*)coreServices->Alloc(RING_SIZE);
    if (!old) {
        LogLine("Console::Resize out of memory, text cleared");
        ClearRing(columns, rows);
        return;
    }
    memcpy(old, m_ring, RING_SIZE);
    int oldColumns = m_columns, oldRows = m_rows, oldNewest = m_newest;
    ClearRing(columns, rows);
    int keep = oldRows < rows ? oldRows : rows;
    int keepColumns = oldColumns < columns ? oldColumns : columns;
    // The newest row goes to number rows - 1, matching m_newest after ClearRing, with the older
    // ones above it. Rows are not wrapped anew: fewer columns cut their ends, more columns leave
    // blanks.
    for (int k = 0; k < keep; ++k) {
        int source = oldNewest - k;
        if (source < 0)
            break;
        const char* from = old + (size_t)(source % oldRows) * (size_t)oldColumns;
        memcpy(m_ring + (size_t)(rows - 1 - k) * (size_t)columns, from, (size_t)keepColumns);
    }
    coreServices->Free(old);
}

void Console::NewRow()
{
    // A view standing at the newest row follows it, one scrolled elsewhere stays. The test has to
    // come before m_newest moves.
    if (m_scroll == m_newest)
        ++m_scroll;
    ++m_newest;
    memset(m_ring + (size_t)(m_newest % m_rows) * (size_t)m_columns, ' ', (size_t)m_columns);
}

// An m_column of 0 means that no row is open. The next character makes the row, so a final line
// feed leaves no empty row behind.
void Console::PrintText(const char* text)
{
    if (!text)
        return;
    for (const char* p = text; *p; ++p) {
        // Word wrap is decided where a word begins, so that a word longer
        // than a row is split at the row's end.
        if (p == text || IsSeparator(p[-1])) {
            int word = 0;
            while (word < m_columns && !IsSeparator(p[word]))
                ++word;
            // With 80 columns and m_column 75, a word of 6 gives 81 and moves to a new row, while
            // a word of 5 gives 80 and stays.
            if (word < m_columns && m_column + word > m_columns)
                m_column = 0;
        }
        // A carriage return takes effect at the next character: m_newest steps back and, m_column
        // being 0, NewRow blanks the same row for rewriting. Until then the old text stays
        // visible.
        if (m_carriageReturn) {
            --m_newest;
            m_carriageReturn = false;
        }
        if (m_column == 0)
            NewRow();
        if (*p == '\n') {
            m_column = 0;
        } else if (*p == '\r') {
            m_carriageReturn = true;
            m_column = 0;
        } else {
            m_ring[(size_t)(m_newest % m_rows) * (size_t)m_columns + (size_t)m_column] = *p;
            if (++m_column >= m_columns)
                m_column = 0;
        }
    }
}

// Keeps the rule that m_cursor is the length of the current line, at most MAX_LINE. Longer text is
// cut; when text is the current line itself, nothing is copied.
void Console::SetLine(const char* text)
{
    char* line = m_lines[m_currentLine];
    if (line != text) {
        size_t n = strnlen(text, MAX_LINE);
        memmove(line, text, n);
        m_cursor = (int)n;
    } else {
        m_cursor = (int)strnlen(line, MAX_LINE);
    }
    line[m_cursor] = 0;
}

// Walks back over empty slots and copies the one found into the current line, replacing what was
// typed. With 8 slots and current slot 3, the order is 2, 1, 0, 7, 6, 5, 4; on reaching 3 again it
// settles on 4, even if that slot is empty.
void Console::HistoryUp()
{
    int slot = m_browseLine;
    for (;;) {
        slot = (slot + HISTORY_LINES - 1) % HISTORY_LINES;
        if (slot == m_currentLine) {
            slot = (m_currentLine + 1) % HISTORY_LINES;
            break;
        }
        if (m_lines[slot][0])
            break;
    }
    m_browseLine = slot;
    SetLine(m_lines[slot]);
}

// Coming back to the current slot leaves an empty line. When no history line is being browsed, the
// typed text is kept.
void Console::HistoryDown()
{
    if (m_browseLine == m_currentLine)
        return;
    int slot = m_browseLine;
    for (;;) {
        slot = (slot + 1) % HISTORY_LINES;
        if (slot == m_currentLine) {
            m_browseLine = slot;
            SetLine("");
            return;
        }
        if (m_lines[slot][0])
            break;
    }
    m_browseLine = slot;
    SetLine(m_lines[slot]);
}

// Appends the first line of the clipboard's text, within the line's limit.
void Console::Paste()
{
    if (!OpenClipboard(nullptr)) {
        LogLine("Console::Paste OpenClipboard failed, error %lu", GetLastError());
        return;
    }
    HANDLE data = GetClipboardData(CF_TEXT);
    const char* text = data ? (const char*)GlobalLock(data) : nullptr;
    if (text) {
        size_t room = (size_t)(MAX_LINE - m_cursor);
        size_t n = strcspn(text, "\n\r\b");
        if (n > room)
            n = room;
        char* line = m_lines[m_currentLine];
        memcpy(line + m_cursor, text, n);
        m_cursor += (int)n;
        line[m_cursor] = 0;
        GlobalUnlock(data);
    }
    CloseClipboard();
}

// The echo comes before Execute so that it stands above the command's own output. A line without a
// leading slash or backslash is printed and kept in the history, but not executed.
void Console::EnterLine()
{
    const char* line = InputLine();
    Print(String(line) + "\n");
    if (line[0] == '/' || line[0] == '\\')
        Execute(line);
    // The entered line stays in its slot as history, and the next slot, the oldest one, is emptied
    // for typing.
    m_currentLine = (m_currentLine + 1) % HISTORY_LINES;
    m_browseLine = m_currentLine;
    m_cursor = 0;
    m_lines[m_currentLine][0] = 0;
}

void Console::OtherKey(int key)
{
    // Shifted characters lose their flags and count as plain codes, while a key with only a Ctrl
    // flag stays above 127 and is merely logged.
    if (key & SHIFT_FLAGS)
        key &= 0xFF;
    if (key == 0)
        return;
    if (key == KEY_PAGE_UP) {
        // The view may move past the oldest row, but not further than one
        // ring below the newest.
        if (m_state != STATE_DISABLED && m_scroll - 2 > m_newest - 2 * m_rows)
            m_scroll -= 2;
    } else if (key == KEY_PAGE_DOWN) {
        m_scroll = (m_scroll + 2 < m_newest) ? m_scroll + 2 : m_newest;
    } else if (key >= 32 && key <= 127) {
        if (m_cursor < MAX_LINE) {
            m_lines[m_currentLine][m_cursor++] = (char)key;
            m_lines[m_currentLine][m_cursor] = 0;
        }
    } else {
        LogLine("console input: %x", (unsigned)key);
    }
}

void Console::OnKey(int key)
{
    if (key == KEY_UP) {
        HistoryUp();
        return;
    }
    if (key == KEY_DOWN) {
        HistoryDown();
        return;
    }
    int low = key & 0xFF;
    // Pasting does not end the handling: the key still reaches OtherKey, where Shift with Insert
    // becomes 22 and is logged.
    if (((key & CTRL_FLAGS) && low == 'v') || ((key & SHIFT_FLAGS) && low == KEY_INSERT))
        Paste();
    if (key == KEY_BACKSPACE || key == KEY_LEFT) {
        if (m_cursor > 0)
            m_lines[m_currentLine][--m_cursor] = 0;
    } else if (key == KEY_TAB) {
        Complete();
    } else if (key == KEY_ENTER) {
        EnterLine();
    } else {
        OtherKey(key);
    }
}

void Console::InputLineView(char cursorChar, char* out, int size) const
{
    if (!out || size <= 0)
        return;
    // Shows the tail of a long line so that the cursor fits: with 80 columns and m_cursor 100,
    // start is 21, and 79 characters plus the cursor fill the row.
    int start = (m_cursor >= m_columns) ? m_cursor - m_columns + 1 : 0;
    int n = 0;
    for (int i = start; i < m_cursor && n < size - 1; ++i)
        out[n++] = m_lines[m_currentLine][i];
    if (n < size - 1)
        out[n++] = cursorChar;
    out[n] = 0;
}

String Console::GetText() const
{
    String text;
    size_t size = (size_t)m_rows * (size_t)(m_columns + 1) + 1;
    char* buffer = (char*)coreServices->Alloc((unsigned)size);
    if (!buffer) {
        LogLine("Console::GetText out of memory");
        return text;
    }
    size_t n = 0;
    bool started = false;
    for (int index = m_newest - m_rows + 1; index <= m_newest; ++index) {
        const char* row = RowText(index);
        if (!row)
            continue;
        int length = m_columns;
        while (length > 0 && row[length - 1] == ' ')
            --length;
        // Blank rows are skipped only before the first text; later ones remain as empty lines.
        if (!length && !started)
            continue;
        started = true;
        for (int i = 0; i < length; ++i)
            buffer[n++] = (char)(row[i] & 0x7F);
        buffer[n++] = '\n';
    }
    buffer[n] = 0;
    text = buffer;
    coreServices->Free(buffer);
    return text;
}

bool Console::DumpToFile(const String& name)
{
    if (m_state == STATE_DISABLED)
        return false;
    String text = GetText();
    HANDLE file = CreateFileA(name.text(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        LogLine("Console::DumpToFile cannot create %s, error %lu", name.text(), GetLastError());
        return false;
    }
    DWORD length = (DWORD)text.length();
    DWORD written = 0;
    BOOL ok = length == 0 || WriteFile(file, text.c_str(), length, &written, nullptr);
    // Read before CloseHandle, which can replace the thread's last error.
    DWORD error = ok ? 0 : GetLastError();
    BOOL closed = CloseHandle(file);
    if (!ok || written != length || !closed) {
        LogLine("Console::DumpToFile cannot write %s, error %lu", name.text(), error ? error : GetLastError());
        return false;
    }
    return true;
}
