// One level in memory: its ground and items grids, ground textures and
// colours, fog, texts, difficulty with the rules it plays by, and its
// decoration placements; read from and written to level XML files.
//
// Grid row i, column j is at i * width + j; row 0 is the row nearest the
// world origin on z and is stored in the file under "r%x" of height - 1 - i.
// The grids belong to the level (CoreServices memory) and exist between a
// successful load (or New) and the next Clear. A failed load changes
// nothing.
#pragma once

#include <stdint.h>

#include <vector>

#include "rules.h"
#include "stringkvx.h"

class XmlDocument;

const int LEVEL_MIN_SIZE = 2;
const int LEVEL_MAX_SIZE = 20;

// Decoration placement: effect id, cell column, cell row.
struct AntItem
{
    int id;
    int x;
    int y;
    bool operator==(const AntItem& o) const { return id == o.id && x == o.x && y == o.y; }
};

enum LevelTheme
{
    THEME_UNDERWATER = 0,
    THEME_SPACE = 1,
};

// value raised to min and lowered to max.
int ClampInt(int value, int min, int max);

class Level
{
public:
    // Empty grids, then New.
    Level();
    virtual ~Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // Reads file (loose or from the pack). False with one log line
    // "Level::Load ReadXmlFile: ..." when it cannot be opened or parsed;
    // true otherwise, also when single settings are missing. Item rules of
    // the overrides draw from random.
    virtual bool Load(const char* file, const std::vector<Rules>& rules, GameRandom& random);
    // Writes the level through a temporary file that replaces file; false
    // with one log line on failure, the old file then stays whole.
    virtual bool Save(const char* file);
    // Frees both grids; nothing else changes.
    virtual void Clear();
    // Clear, then an empty 15 x 15 level of '_' with the defaults.
    virtual void New();

    // The reader and writer on a parsed document (no file access). Read
    // always succeeds; a document without a "level" root reads as a level
    // with every setting missing. False from Build when memory runs out.
    void Read(XmlDocument* document, const std::vector<Rules>& rules, GameRandom& random);
    bool Build(XmlDocument* document) const;

    // Cell of the ground / items grid; 0 outside the grid or without one.
    uint8_t Ground(int x, int y) const;
    uint8_t Items(int x, int y) const;

    uint8_t* m_ground = nullptr;
    uint8_t* m_items = nullptr;
    std::vector<AntItem> m_antItems;
    String m_name;
    String m_message;
    String m_music;
    int m_theme = THEME_UNDERWATER;
    // texPassNo, texFins, texBlocking0, texBackground.
    String m_textureNames[4];
    uint32_t m_ambient = 0;
    uint32_t m_diffuseNonBlocking = 0;
    uint32_t m_diffuseBlocking = 0;
    uint32_t m_diffuseBackground = 0;
    int m_fogEnable = 0;
    uint32_t m_fogColor = 0;
    float m_fogStart = 0;
    float m_fogEnd = 0;
    int m_difficulty = 0;
    Rules m_rules;      // current: the difficulty's record with the overrides
    Rules m_baseRules;  // the difficulty's record as read
    int m_width = 0;
    int m_height = 0;

private:
    bool AllocateGrids(int width, int height);
};

// The texture element names in member order.
const char* LevelTextureElement(int index);
