// The spawner: the level's end by diamonds, new pirates at the spawn cells
// and the item drops by the item rules.
#include "foeslocal.h"

EnemySpawn::EnemySpawn(World& world) : Actor(world.m_floorHeight)
{
    m_game = &world;
    m_type = EFFECT_SPAWNER;
}

void EnemySpawn::CountActors()
{
    m_pirateCount = 0;
    for (int& count : m_itemCounts)
        count = 0;
    for (const Actor* actor : m_game->m_actors) {
        if (actor->m_type == EFFECT_PIRATE)
            ++m_pirateCount;
        else if (actor->m_type == EFFECT_DIAMOND || actor->m_type == EFFECT_EXTRA_LIFE)
            ++m_itemCounts[actor->m_type];
    }
}

void EnemySpawn::SpawnPirateAt(const CellPos& cell)
{
    Pirate* pirate = new Pirate(*m_game);
    pirate->SetPosition(m_game->CellCentre(cell), DIR_LEFT);
    m_game->AddActor(pirate);
    SpawnWorldEffect(*m_game, EFFECT_PIRATE_SPAWN, pirate->m_pos, 1.0f);
}

void EnemySpawn::SpawnPirates()
{
    int wanted = CurrentRules(*m_game).numPirates;
    int missing = wanted - m_pirateCount;
    if (missing <= 0)
        return;
    int cells = (int)m_spawnCells.size();
    if (missing < wanted) {
        if (m_game->m_services.crt)
            m_game->m_services.crt->Srand(WorldClock(*m_game));
        // The last cell of the list comes only with the largest draw.
        int index = (int)RandomScale(cells - 1, m_game->m_spawnerRandom.Next());
        SpawnPirateAt(m_spawnCells[index]);
        return;
    }
    int k = missing < cells ? missing : cells;
    for (int i = k - 1; i >= 0; --i)
        SpawnPirateAt(m_spawnCells[i]);
}

void EnemySpawn::DropItems(int dt)
{
    Rules& rules = m_game->m_level.m_rules;
    for (int i = 0; i < ITEM_RULE_COUNT; ++i) {
        ItemRule& rule = rules.items[i];
        if (rule.ttl == 0 || m_itemCounts[i] >= rule.max)
            continue;
        rule.effective = ClampToInt((int64_t)rule.effective - dt);
        if (rule.effective > 0)
            continue;
        rule.effective = ItemRule::DrawEffective(rule.prob, m_game->m_spawnerRandom.Next());
        SpawnItem(*m_game, i, rule.ttl);
    }
}

void EnemySpawn::Update(int dt)
{
    CountActors();
    const Rules& rules = CurrentRules(*m_game);
    if (rules.goalDiamonds >= 0 && m_itemCounts[EFFECT_DIAMOND] <= rules.goalDiamonds) {
        FinishLevel(*m_game, LEVEL_OUTCOME_WON);
        return;
    }
    uint32_t clock = WorldClock(*m_game);
    // The span is taken on the clock's own 32 bits, so it stays right across
    // the wrap of the millisecond clock (every 49.7 days).
    uint32_t sinceCheck = clock - m_lastSpawnCheck;
    if ((int64_t)sinceCheck > (int64_t)rules.pirateRebornTime && !m_spawnCells.empty()) {
        SpawnPirates();
        m_lastSpawnCheck = clock;
    }
    if (m_game->m_services.crt)
        m_game->m_services.crt->Srand(clock);
    DropItems(dt);
}
