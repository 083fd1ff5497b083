/*
 * Turns a loaded level into what the game draws: a square map of cell codes that tell how each '*'
 * cell joins its neighbours, and four textures held by handle. Load runs the base loader first,
 * then builds the codes from the ground it read, and loads the textures last. Clear and the
 * destructor undo this and give the handles back through the world's texture service.
 */
#include "world.h"

#include <string.h>

void BuildCellCodes(const Level& level, uint32_t* cells)
{
    // The whole map is zeroed first, so the cells beyond a smaller level keep code 0. A level
    // larger than the map is cut at its edge.
    memset(cells, 0, sizeof(uint32_t) * CELL_MAP_SIZE * CELL_MAP_SIZE);
    int width = level.m_width < CELL_MAP_SIZE ? level.m_width : CELL_MAP_SIZE;
    int height = level.m_height < CELL_MAP_SIZE ? level.m_height : CELL_MAP_SIZE;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t ground = level.Ground(x, y);
            uint32_t code = 0;
            if (ground == '*') {
                if (y > 0 && level.Ground(x, y - 1) == '*')
                    code |= CELL_SIDE_PREV_ROW;
                if (y < height - 1 && level.Ground(x, y + 1) == '*')
                    code |= CELL_SIDE_NEXT_ROW;
                if (x > 0 && level.Ground(x - 1, y) == '*')
                    code |= CELL_SIDE_PREV_COL;
                if (x < width - 1 && level.Ground(x + 1, y) == '*')
                    code |= CELL_SIDE_NEXT_COL;
                // The level's border counts as a joined side. A lone '*' at (0, 0) gets the
                // previous row and previous column bits, so it is no pocket.
                if (y == 0)
                    code |= CELL_SIDE_PREV_ROW;
                if (y == height - 1)
                    code |= CELL_SIDE_NEXT_ROW;
                if (x == 0)
                    code |= CELL_SIDE_PREV_COL;
                if (x == width - 1)
                    code |= CELL_SIDE_NEXT_COL;
                if (code == 0)
                    code = CELL_POCKET;
            } else if (ground == 'x') {
                code = CELL_ROCK;
            }
            cells[y * CELL_MAP_SIZE + x] = code;
        }
    }
}

GameLevel::GameLevel(World& world) : m_world(world)
{
    memset(m_cells, 0, sizeof(m_cells));
    // -1 marks an empty slot, because 0 counts as a valid handle in ReleaseTextures.
    for (int& handle : m_textures)
        handle = -1;
}

GameLevel::~GameLevel() { GameLevel::Clear(); }

void GameLevel::Clear()
{
    Level::Clear();
    memset(m_cells, 0, sizeof(m_cells));
    ReleaseTextures();
}

void GameLevel::ReleaseTextures()
{
    for (int& handle : m_textures) {
        if (handle >= 0 && m_world.m_services.textures)
            m_world.m_services.textures->ReleaseTexture(handle);
        handle = -1;
    }
}

void GameLevel::LoadTextures()
{
    // The old handles go back first, or a second load would overwrite and lose them.
    ReleaseTextures();
    if (!m_world.m_services.textures)
        return;
    for (int i = 0; i < 4; ++i)
        m_textures[i] = m_world.m_services.textures->LoadTexture(m_textureNames[i].text());
}

void GameLevel::Populate()
{
    BuildCellCodes(*this, m_cells);
    m_world.UpdateLifetimes(0);
}

bool GameLevel::Load(const char* file, const std::vector<Rules>& rules, GameRandom& random)
{
    if (!Level::Load(file, rules, random))
        return false;
    Populate();
    LoadTextures();
    return true;
}
