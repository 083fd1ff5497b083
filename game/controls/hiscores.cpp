// The hiscore rows and the level passwords.
#include "hiscores.h"

#include "console.h"

#include <limits.h>
#include <string.h>

namespace {
// A row is the name, a bar and the decimal score; ParseHiscore splits it at the first bar.
const char* const kDefaultRow = "NoName|0";

// Each stored byte is the password byte (zero-padded to 8) xor kMask.
const unsigned char kMask = 0x5A;
// Row order carries meaning: PasswordLevel computes the level from the row index, so moving a row
// changes the level it opens.
const unsigned char kPasswords[PASSWORD_COUNT][PASSWORD_LENGTH] = {
    {0x31, 0x3F, 0x36, 0x2A, 0x5A, 0x5A, 0x5A, 0x5A}, {0x3B, 0x34, 0x39, 0x32, 0x35, 0x28, 0x5A, 0x5A},
    {0x38, 0x3B, 0x28, 0x34, 0x3B, 0x39, 0x36, 0x3F}, {0x28, 0x33, 0x2A, 0x2E, 0x33, 0x3E, 0x3F, 0x5A},
    {0x39, 0x35, 0x28, 0x3B, 0x36, 0x5A, 0x5A, 0x5A}, {0x2F, 0x34, 0x3E, 0x3F, 0x28, 0x2E, 0x35, 0x2D},
    {0x36, 0x3B, 0x34, 0x2E, 0x3F, 0x28, 0x34, 0x5A}, {0x2E, 0x28, 0x3F, 0x34, 0x39, 0x32, 0x5A, 0x5A},
    {0x3B, 0x38, 0x23, 0x29, 0x29, 0x3B, 0x36, 0x5A},
};

int ClampScore(int score) { return score < 0 ? 0 : (score > HISCORE_LIMIT ? HISCORE_LIMIT : score); }

// "%d" without its overflow: blanks, a sign, digits; the value saturates at
// the int range. false when no digit follows.
bool ReadDecimal(const char* text, int& out)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    if (*text < '0' || *text > '9')
        return false;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Once the value passes INT_MAX + 1 the further digits are read but not added. The largest
        // value reached is 21474836489, which fits long long, so no digit count can overflow it.
        if (value <= (long long)INT_MAX + 1)
            value = value * 10 + (*text - '0');
    }
    if (negative)
        value = -value;
    out = value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : (int)value);
    return true;
}
}  // namespace

// Fails only for a null row or one without a bar, and then leaves both outputs as they were. A bar
// with no number after it still succeeds with score unchanged, so callers set score to 0 first.
bool ParseHiscore(const char* row, String& name, int& score)
{
    const char* bar = row ? strchr(row, '|') : nullptr;
    if (!bar)
        return false;
    String copy(row);
    char* text = const_cast<char*>(copy.text());
    // The bar has the same offset in the copy as in row, so the zero ends the copied name there
    // and row itself stays whole.
    text[bar - row] = 0;
    name = text;
    ReadDecimal(bar + 1, score);
    return true;
}

// Letters A to Z match in either case, and characters past PASSWORD_LENGTH are ignored. Shorter
// input must match the padding too, so a mere prefix of a password fails. Row 0 gives level 4, row
// 1 gives 9; no match gives -1.
int PasswordLevel(const char* text)
{
    unsigned char typed[PASSWORD_LENGTH] = {};
    for (int i = 0; i < PASSWORD_LENGTH && text && text[i]; ++i) {
        unsigned char c = (unsigned char)text[i];
        typed[i] = (c >= 'A' && c <= 'Z') ? (unsigned char)(c - 'A' + 'a') : c;
    }
    for (int entry = 0; entry < PASSWORD_COUNT; ++entry) {
        int i = 0;
        while (i < PASSWORD_LENGTH && (unsigned char)(typed[i] ^ kMask) == kPasswords[entry][i])
            ++i;
        if (i == PASSWORD_LENGTH)
            return entry * 5 + 4;
    }
    return -1;
}

Hiscores::Hiscores() : m_console(nullptr)
{
    for (int i = 0; i < HISCORE_ROWS; ++i)
        m_rows[i] = new ConsoleVariable(String::format("hi%d", i).text(), kDefaultRow, CVAR_STRING);
}

Hiscores::~Hiscores()
{
    // Each row leaves the console before it is deleted, so the console holds no pointer to a freed
    // variable. m_console is null if Register never ran.
    for (ConsoleVariable* row : m_rows) {
        if (m_console)
            m_console->UnregisterVariable(row);
        delete row;
    }
}

// Puts the rows back to the default before registering them, and keeps the path for the saves in
// SetRow.
void Hiscores::Register(Console& console, const String& configPath)
{
    m_console = &console;
    m_configPath = configPath;
    for (ConsoleVariable* row : m_rows) {
        row->Set(kDefaultRow);
        console.RegisterVariable(row);
    }
}

// The row index is not checked here. A row that does not parse ranks as 0.
int Hiscores::RankScore(int row) const
{
    String name;
    int score = 0;
    ParseHiscore(m_rows[row]->GetString(), name, score);
    return score;
}

// Fills the gap between name and score with dashes up to HISCORE_NAME_WIDTH; a longer name is not
// cut. A bad index or row shows as all dashes and a 0.
String Hiscores::RowText(int row) const
{
    String name;
    int score = 0;
    if (row < 0 || row >= HISCORE_ROWS || !ParseHiscore(m_rows[row]->GetString(), name, score)) {
        name = "";
        score = 0;
    }
    String text(name);
    int length = name.length();
    if (length < HISCORE_NAME_WIDTH)
        text += String('-', HISCORE_NAME_WIDTH - length);
    text += String(score);
    return text;
}

bool Hiscores::IsHiscore(int score) const
{
    int c = ClampScore(score);
    for (int row = 0; row < HISCORE_ROWS; ++row) {
        // A tie does not qualify, the same rule by which Insert finds a place.
        if (RankScore(row) < c)
            return true;
    }
    return false;
}

int Hiscores::Insert(int score)
{
    int c = ClampScore(score);
    int r = 0;
    // Equal scores stay above the new one: with rows 500, 300, 100 a score of 300 goes to row 2.
    while (r < HISCORE_ROWS && RankScore(r) >= c)
        ++r;
    if (r == HISCORE_ROWS)
        return -1;
    // Moves rows down from the bottom up, so each is copied before it is overwritten; the last one
    // drops out.
    for (int row = HISCORE_ROWS - 1; row > r; --row)
        m_rows[row]->Set(m_rows[row - 1]->GetString());
    // The name stays empty until SetRow writes it, and nothing is saved to the configuration here.
    m_rows[r]->Set(String::format("|%d", score).text());
    return r;
}

// Writes the whole row, then saves the configuration. Without a console the row changes in memory
// only and the call still succeeds; false means a bad index or a failed save.
bool Hiscores::SetRow(const char* name, int score, int row)
{
    if (row < 0 || row >= HISCORE_ROWS)
        return false;
    m_rows[row]->Set(String::format("%s|%d", name ? name : "", score).text());
    return !m_console || m_console->SaveConfig(m_configPath);
}
