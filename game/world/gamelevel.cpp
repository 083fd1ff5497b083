/*
 * Turns a loaded level into a playable one. Load reads the file through the base class, then
 * Populate derives the cell codes that describe the ground and places actors from the item map,
 * and LoadTextures fetches the level's textures. The cell codes and texture handles belong to the
 * level and are reset by Clear, while the actors are handed to the world.
 */
#include "world.h"

#include <string.h>

#include "contacts.h"
#include "foes.h"

// Rows are CELL_MAP_SIZE apart whatever the level's width, and larger levels are cut to the map. A
// '*' cell records which neighbours are also '*', an 'x' cell becomes rock, and other ground stays
// 0.
void BuildCellCodes(const Level& level, uint32_t* cells)
{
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
                // The map edge counts as an open side, so a lone '*' in a corner of a larger map
                // gets two side bits and does not become a pocket.
                if (y == 0)
                    code |= CELL_SIDE_PREV_ROW;
                if (y == height - 1)
                    code |= CELL_SIDE_NEXT_ROW;
                if (x == 0)
                    code |= CELL_SIDE_PREV_COL;
                if (x == width - 1)
                    code |= CELL_SIDE_NEXT_COL;
                // Without this an isolated open cell would have code 0, the same as solid ground.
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

// Resetting each handle to -1 makes a repeated call harmless, as when Clear is followed by the
// destructor.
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
    ReleaseTextures();
    if (!m_world.m_services.textures)
        return;
    for (int i = 0; i < 4; ++i)
        m_textures[i] = m_world.m_services.textures->LoadTexture(m_textureNames[i].text());
}

// The cell codes are built before the items are placed, and StartLevel runs last, when the actors
// have been added.
void GameLevel::Populate()
{
    BuildCellCodes(*this, m_cells);
    int width = m_width < CELL_MAP_SIZE ? m_width : CELL_MAP_SIZE;
    int height = m_height < CELL_MAP_SIZE ? m_height : CELL_MAP_SIZE;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            PlaceItem(Items(x, y), CellPos{x, y});
    }
    m_world.UpdateLifetimes(0);
    StartLevel(m_world);
}

void GameLevel::PlaceItem(uint8_t code, const CellPos& cell)
{
    Vector3 centre = m_world.CellCentre(cell);
    switch (code) {
    case '1':
        // The hero already exists and is only moved here. With several '1' cells, the last one
        // scanned decides its place.
        if (m_world.m_hero) {
            m_world.m_hero->SetPosition(centre, DIR_RIGHT);
            m_world.m_hero->Move(10);
        }
        break;
    case 'd': {
        Diamond* diamond = new Diamond(m_world);
        diamond->SetPosition(centre, DIR_UP);
        diamond->Move(10);
        m_world.AddActor(diamond);
        break;
    }
    case 'm': {
        Bag* bag = new Bag(m_world);
        bag->SetPosition(centre, DIR_UP);
        bag->Move(10);
        m_world.AddActor(bag);
        break;
    }
    case 'x': {
        // Spawn cells are recorded only if the world's spawner really is an EnemySpawn.
        EnemySpawn* spawner = dynamic_cast<EnemySpawn*>(m_world.m_spawner);
        if (spawner)
            spawner->m_spawnCells.push_back(cell);
        break;
    }
    default: break;
    }
}

bool GameLevel::Load(const char* file, const std::vector<Rules>& rules, GameRandom& random)
{
    if (!Level::Load(file, rules, random))
        return false;
    // Reached only after a successful read, since Populate needs the new size and item map.
    // Missing textures do not make Load fail.
    Populate();
    LoadTextures();
    return true;
}
