// The hiscore table and the level passwords.
//
// Ten text console variables hi0..hi9 (row 0 the best) carry the table in
// the configuration file. A row's text is name + "|" + score ("%d"); the
// name holds no "|". Scores are ranked after clamping to 0..HISCORE_LIMIT,
// the text keeps the unclamped score. A row without "|" ranks as score 0.
// The nine level passwords are kept masked; entry i starts level i * 5 + 4.
// Main thread only.
#pragma once

#include "consolevar.h"
#include "stringkvx.h"

class Console;

enum
{
    HISCORE_ROWS = 10,
    HISCORE_LIMIT = 99999,
    HISCORE_NAME_WIDTH = 20,
    PASSWORD_LENGTH = 8,
    PASSWORD_COUNT = 9,
};

// The text up to the first "|" into name, the "%d" after it into score
// (clamped to the int range instead of overflowing). A text without "|"
// leaves both as given; false then.
bool ParseHiscore(const char* row, String& name, int& score);

// The level a password starts (4, 9, .. 44), or -1 when the text (first 8
// characters, lower-cased, zero-padded) is none of the nine.
int PasswordLevel(const char* text);

class Hiscores
{
public:
    Hiscores();
    ~Hiscores();
    Hiscores(const Hiscores&) = delete;
    Hiscores& operator=(const Hiscores&) = delete;

    // Resets every row to "NoName|0" and registers it (a stored value from
    // the configuration file replaces the default). SetRow saves the console's
    // configuration to configPath from then on.
    void Register(Console& console, const String& configPath);

    // Name, '-' up to 20 characters, score; "" and 0 for a row without "|".
    String RowText(int row) const;
    bool IsHiscore(int score) const;
    // The new row (its text "|" + score), rows below it moved down one, the
    // old row 9 dropped; -1 and no change when no row scores lower.
    int Insert(int score);
    // Row's text = name + "|" + score, then the configuration is saved
    // (failure: one log line from the console, the old file stays). false
    // for a row outside 0..9 (nothing changes) or a failed save.
    bool SetRow(const char* name, int score, int row);

    const ConsoleVariable& Row(int row) const { return *m_rows[row]; }
    ConsoleVariable& Row(int row) { return *m_rows[row]; }

private:
    int RankScore(int row) const;

    ConsoleVariable* m_rows[HISCORE_ROWS];
    Console* m_console;
    String m_configPath;
};
