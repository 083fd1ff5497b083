/*
 * Provides two generators with the same multiplier and increment, plus helpers that scale draws in
 * 64 bits. GameRandom feeds its 15-bit result back as its whole state, while CrtRandom keeps the
 * wider value.
 */
#include "gamerandom.h"

int GameRandom::Next()
{
    m_state = ((m_state * 214013u + 2531011u) >> 16) & 0x7fffu;
    return (int)m_state;
}

int RandomIndex(int r, int count)
{
    if (count <= 0)
        return 0;
    int64_t index = (int64_t)r * count / GAME_RANDOM_MAX;
    // A draw equal to GAME_RANDOM_MAX gives count itself, one past the last index.
    if (index >= count)
        index = count - 1;
    return (int)index;
}

int64_t RandomScale(int64_t value, int r) { return value * r / GAME_RANDOM_MAX; }

int ClampToInt(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return (int)value;
}

int CrtRandom::Rand()
{
    m_hold = m_hold * 214013u + 2531011u;
    return (int)((m_hold >> 16) & 0x7fffu);
}
