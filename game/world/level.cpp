/*
 * Turns a level document into the fields and grids of a Level and turns them back into a document.
 * Read looks up the children of the level element one at a time, gives many fields a fixed default
 * first, clamps the size, then allocates and fills the two byte grids. Build writes the same
 * element names, so a change to a name or format on one side needs the same change on the other.
 * Both grids are allocated and freed together and share m_width and m_height, and either may be
 * null after a failed allocation.
 */
#include "level.h"

#include <stdio.h>
#include <string.h>

#include "coreservices.h"
#include "effectids.h"
#include "gamelog.h"
#include "xml.h"

namespace {

// Indexed in step with m_textureNames: Read, Build and LevelTextureElement all use this order, so
// moving an entry would swap textures in existing files.
const char* const textureElements[4] = {"texPassNo", "texFins", "texBlocking0", "texBackground"};

// Releases the wrappers of one read or build at the end of its scope.
class NodeScope
{
public:
    explicit NodeScope(XmlDocument* document) : m_document(document) {}
    ~NodeScope()
    {
        // Each wrapper is released here whether or not its node was appended, so callers can
        // return early at any point.
        for (XmlNode* node : m_nodes)
            node->Release();
    }
    // A new empty wrapper, or one owning a new element; null when memory
    // runs out.
    XmlNode* Make(int type = 0, const char* value = nullptr)
    {
        XmlNode* node = m_document->CreateNode(type, value);
        // Null is never stored, which lets the destructor release every entry without a test.
        if (node)
            m_nodes.push_back(node);
        return node;
    }

private:
    XmlDocument* m_document;
    std::vector<XmlNode*> m_nodes;
};

// The row number is in hex without padding: row 10 gives "ra" and row 16 gives "r10".
String RowName(int row) { return String::format("r%x", (unsigned)row); }

void ReadColor(uint32_t& out, uint32_t fallback, XmlNode* root, XmlNode* child, const char* name)
{
    // The fallback goes in first, so it stands both when the element is missing and when its value
    // cannot be read.
    out = fallback;
    if (root->FirstChild(child, name)) {
        unsigned value = out;
        if (ReadHexAttribute(value, child, "val"))
            out = value;
    }
}

// Fills a grid from the row attributes of one element. The grid must already be zeroed, because
// missing rows and the rest of short rows are left as they are.
void ReadRows(uint8_t* grid, int width, int height, XmlNode* root, XmlNode* child, const char* name)
{
    if (!root->FirstChild(child, name))
        return;
    for (int row = 0; row < height; ++row) {
        // Rows are numbered from the far end: with height 15, grid row 0 comes from "re" and grid
        // row 14 from "r0".
        const char* text = child->Attribute(RowName(height - 1 - row).text());
        if (!text)
            continue;
        // Text longer than the row is cut at width, so the copy cannot run into the next row or
        // past the grid.
        size_t length = strnlen(text, (size_t)width);
        memcpy(grid + (size_t)row * width, text, length);
    }
}

void ReadAntItems(std::vector<AntItem>& out, XmlNode* root, XmlNode* child)
{
    out.clear();
    if (!root->FirstChild(child, "antItem"))
        return;
    // FirstChild has already placed child on the first item, so the body runs before the step to
    // the next sibling.
    do {
        // The -1 values make an item fail the test below when a coordinate is not read.
        AntItem item{-1, -1, -1};
        ReadIntAttribute(item.x, child, "x");
        ReadIntAttribute(item.y, child, "y");
        item.id = EffectIdByName(child->Attribute("git"));
        if (item.x >= 0 && item.y >= 0 && item.id >= 0)
            out.push_back(item);
    } while (child->NextSibling(child, "antItem"));
}

bool AddValue(NodeScope& nodes, XmlNode* root, const char* element, const char* value)
{
    XmlNode* node = nodes.Make(XML_ELEMENT, element);
    if (!node)
        return false;
    node->SetAttribute("val", value);
    return root->AppendChild(node);
}

bool AddHex(NodeScope& nodes, XmlNode* root, const char* element, uint32_t value)
{
    char text[16];
    // Written without a prefix: 0xff041560 becomes "ff041560". Eight digits and the terminator fit
    // the buffer.
    snprintf(text, sizeof(text), "%x", (unsigned)value);
    return AddValue(nodes, root, element, text);
}

// One attribute per row, each holding the row up to its first 0 byte, so
// that a short row reads back the same and no zero byte reaches the file.
bool AddRows(NodeScope& nodes, XmlNode* root, const char* element, const uint8_t* grid, int width, int height)
{
    XmlNode* node = nodes.Make(XML_ELEMENT, element);
    if (!node)
        return false;
    // A null grid, as left by a failed allocation, gives an element without rows, which ReadRows
    // turns into a grid of zeros.
    for (int row = 0; grid && row < height; ++row) {
        const char* start = (const char*)grid + (size_t)row * width;
        // One byte more than the longest row, for the terminator; the length below is capped to
        // match.
        char text[LEVEL_MAX_SIZE + 1];
        size_t length = strnlen(start, (size_t)(width < LEVEL_MAX_SIZE ? width : LEVEL_MAX_SIZE));
        memcpy(text, start, length);
        text[length] = 0;
        // The same reversed numbering as in ReadRows; the two must change together.
        node->SetAttribute(RowName(height - 1 - row).text(), text);
    }
    return root->AppendChild(node);
}

}  // namespace

// The upper limit is applied last, so max wins if min is ever greater than max.
int ClampInt(int value, int min, int max)
{
    if (value < min)
        value = min;
    if (value > max)
        value = max;
    return value;
}

// An index out of range gives an empty string, not null, so the result can be used as text
// directly.
const char* LevelTextureElement(int index) { return index >= 0 && index < 4 ? textureElements[index] : ""; }

// New begins by freeing both grid pointers, so they must already be null when this body runs.
Level::Level() { New(); }

Level::~Level() { Level::Clear(); }

// Frees the grids only; m_width, m_height and the other fields keep their values. The null
// pointers make Ground and Items answer 0, and a repeated Clear then passes only null to Free.
void Level::Clear()
{
    coreServices->Free(m_ground);
    coreServices->Free(m_items);
    m_ground = nullptr;
    m_items = nullptr;
}

// Replaces both grids with zeroed ones. The old grids are gone even on failure, and the new size
// is stored either way, so code must test the pointers and not the size.
bool Level::AllocateGrids(int width, int height)
{
    Level::Clear();
    // One byte per cell: 15 x 15 needs 225. The product is taken in int, so callers pass small
    // positive sizes.
    unsigned size = (unsigned)(width * height);
    m_ground = (uint8_t*)coreServices->Alloc(size);
    m_items = (uint8_t*)coreServices->Alloc(size);
    m_width = width;
    m_height = height;
    if (!m_ground || !m_items) {
        // One of the two blocks may have been allocated; this frees it, so both pointers end up
        // null.
        Level::Clear();
        GameLog("Level: out of memory for a %d x %d grid", width, height);
        return false;
    }
    memset(m_ground, 0, size);
    memset(m_items, 0, size);
    return true;
}

void Level::New()
{
    Clear();
    if (AllocateGrids(15, 15)) {
        // A new level is filled with '_', while cells that a file leaves out stay 0.
        memset(m_ground, '_', 15 * 15);
        memset(m_items, '_', 15 * 15);
    }
    m_textureNames[0] = "data\\textures\\tolmek\\fon1.dds";
    m_textureNames[1] = "data\\textures\\FinsTex.dds";
    m_textureNames[2] = "data\\textures\\tolmek\\fon2.dds";
    m_textureNames[3] = "data\\textures\\tolmek\\fon2.dds";
    m_ambient = 0xffc0c0c0;
    m_diffuseNonBlocking = 0xff808080;
    m_diffuseBlocking = 0xffa0a0a0;
    m_diffuseBackground = 0xff404040;
    m_fogEnable = 1;
    m_fogColor = 0xff041560;
    m_fogStart = 800;
    m_fogEnd = 3000;
    m_music = "data\\music\\testt.mo3";
    m_name = "New level";
    m_message = "";
    m_difficulty = 0;
    m_theme = THEME_UNDERWATER;
}

// Gives 0 outside the level or without a grid. An unfilled cell also holds 0, so callers cannot
// tell these cases apart.
uint8_t Level::Ground(int x, int y) const
{
    if (!m_ground || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    // Rows lie one after another: in a level 15 wide, x 3 and y 2 give index 33.
    return m_ground[(size_t)y * m_width + x];
}

uint8_t Level::Items(int x, int y) const
{
    if (!m_items || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_items[(size_t)y * m_width + x];
}

// Overwrites this level from a document. If the two wrappers cannot be made, it returns with the
// level unchanged. The child wrapper is reused by each lookup, so its content holds only until the
// next one.
void Level::Read(XmlDocument* document, const std::vector<Rules>& rules, GameRandom& random)
{
    NodeScope nodes(document);
    XmlNode* root = nodes.Make();
    XmlNode* child = nodes.Make();
    if (!root || !child)
        return;
    // A missing root leaves the wrapper empty: every lookup below misses.
    document->FirstChild(root, "level");
    // A texture without an element keeps its current name, as do name, message and music below;
    // colours, fog, theme, difficulty and size fall back to fixed values instead.
    for (int i = 0; i < 4; ++i) {
        if (root->FirstChild(child, textureElements[i]))
            ReadStringAttribute(m_textureNames[i], child, "val");
    }
    ReadColor(m_ambient, 0xffa0a0a0, root, child, "ambient");
    ReadColor(m_diffuseNonBlocking, 0xffd050ff, root, child, "diffuseNonBlocking");
    ReadColor(m_diffuseBlocking, 0xffff50ff, root, child, "diffuseBlocking");
    ReadColor(m_diffuseBackground, 0xff010101, root, child, "diffuseBackground");
    m_fogEnable = 0;
    m_fogStart = 1000;
    m_fogEnd = 3000;
    m_fogColor = 0;
    if (root->FirstChild(child, "fogging")) {
        ReadIntAttribute(m_fogEnable, child, "enable");
        // With fog off, the distances and colour in the file are ignored and the defaults above
        // stay.
        if (m_fogEnable) {
            ReadFloatAttribute(m_fogStart, child, "start");
            ReadFloatAttribute(m_fogEnd, child, "end");
            unsigned color = m_fogColor;
            if (ReadHexAttribute(color, child, "color"))
                m_fogColor = color;
        }
    }
    if (root->FirstChild(child, "name"))
        ReadStringAttribute(m_name, child, "val");
    if (root->FirstChild(child, "message"))
        ReadStringAttribute(m_message, child, "val");
    m_theme = THEME_UNDERWATER;
    if (root->FirstChild(child, "theme")) {
        const char* theme = child->Attribute("val");
        m_theme = theme && strcmp(theme, "space") == 0 ? THEME_SPACE : THEME_UNDERWATER;
    }
    if (root->FirstChild(child, "music"))
        ReadStringAttribute(m_music, child, "val");
    // Marks the difficulty as not found. The level is still read, after a log entry, and -1 goes
    // on to the rules lookup.
    m_difficulty = -1;
    if (root->FirstChild(child, "difficulty"))
        ReadIntAttribute(m_difficulty, child, "val");
    if (m_difficulty == -1)
        GameLog("Level::Load cannot find difficulty for level");
    Rules::FindByDifficulty(rules, m_baseRules, m_difficulty);
    // The level's own rules start as a copy of the base, and the file's rules element is applied
    // on top. m_baseRules stays apart because Build hands both to Rules::Write.
    m_rules = m_baseRules;
    if (root->FirstChild(child, "rules"))
        Rules::Read(m_rules, document, child, random);
    int width = 15;
    int height = 15;
    if (root->FirstChild(child, "sizes")) {
        ReadIntAttribute(width, child, "x");
        ReadIntAttribute(height, child, "y");
    }
    // Clamping comes before the allocation, so a file cannot ask for a grid outside the limits
    // that the row buffer of AddRows relies on.
    width = ClampInt(width, LEVEL_MIN_SIZE, LEVEL_MAX_SIZE);
    height = ClampInt(height, LEVEL_MIN_SIZE, LEVEL_MAX_SIZE);
    if (AllocateGrids(width, height)) {
        ReadRows(m_ground, width, height, root, child, "ground");
        ReadRows(m_items, width, height, root, child, "items");
    }
    ReadAntItems(m_antItems, root, child);
}

// Builds the whole tree under root. Once ok turns false, the remaining steps are skipped by short
// circuit and the result is false.
bool Level::Build(XmlDocument* document) const
{
    NodeScope nodes(document);
    XmlNode* root = nodes.Make(XML_ELEMENT, "level");
    if (!root)
        return false;
    bool ok = true;
    for (int i = 0; i < 4; ++i)
        ok = ok && AddValue(nodes, root, textureElements[i], m_textureNames[i].text());
    ok = ok && AddHex(nodes, root, "ambient", m_ambient);
    ok = ok && AddHex(nodes, root, "diffuseNonBlocking", m_diffuseNonBlocking);
    ok = ok && AddHex(nodes, root, "diffuseBlocking", m_diffuseBlocking);
    ok = ok && AddHex(nodes, root, "diffuseBackground", m_diffuseBackground);
    XmlNode* fog = nodes.Make(XML_ELEMENT, "fogging");
    ok = ok && fog;
    if (ok) {
        fog->SetAttribute("enable", String::format("%d", m_fogEnable).text());
        fog->SetAttribute("start", String::format("%.3f", m_fogStart).text());
        fog->SetAttribute("end", String::format("%.3f", m_fogEnd).text());
        fog->SetAttribute("color", String::format("%x", (unsigned)m_fogColor).text());
        ok = root->AppendChild(fog);
    }
    ok = ok && AddValue(nodes, root, "name", m_name.text());
    ok = ok && AddValue(nodes, root, "message", m_message.text());
    ok = ok && AddValue(nodes, root, "theme", m_theme == THEME_SPACE ? "space" : "underwater");
    ok = ok && AddValue(nodes, root, "music", m_music.text());
    ok = ok && AddValue(nodes, root, "difficulty", String::format("%d", m_difficulty).text());
    XmlNode* rules = nodes.Make(XML_ELEMENT, "rules");
    // The rules element is filled before it is appended, so a failed write leaves it out of root.
    ok = ok && rules && Rules::Write(m_rules, document, rules, m_baseRules) && root->AppendChild(rules);
    XmlNode* sizes = nodes.Make(XML_ELEMENT, "sizes");
    ok = ok && sizes;
    if (ok) {
        sizes->SetAttribute("x", String::format("%d", m_width).text());
        sizes->SetAttribute("y", String::format("%d", m_height).text());
        ok = root->AppendChild(sizes);
    }
    ok = ok && AddRows(nodes, root, "ground", m_ground, m_width, m_height);
    ok = ok && AddRows(nodes, root, "items", m_items, m_width, m_height);
    for (size_t i = 0; ok && i < m_antItems.size(); ++i) {
        XmlNode* item = nodes.Make(XML_ELEMENT, "antItem");
        ok = item != nullptr;
        if (ok) {
            item->SetAttribute("x", String::format("%d", m_antItems[i].x).text());
            item->SetAttribute("y", String::format("%d", m_antItems[i].y).text());
            item->SetAttribute("git", EffectName(m_antItems[i].id));
            ok = root->AppendChild(item);
        }
    }
    // The root is attached last, so a failed build does not leave a partial level in the document.
    return ok && document->AppendChild(root);
}
