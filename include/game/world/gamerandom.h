// The game's random numbers: small generators, one per user, that live for
// the whole run, and the C-library-style source some users draw from.
//
// A GameRandom draw is state = ((state * 214013 + 2531011) mod 2^32 >> 16)
// AND 0x7FFF; the 15-bit result is the new state. The arithmetic is unsigned
// 32-bit (a signed product would overflow). Every product of a draw with a
// count or a time is taken in 64 bits, so large rule values do not wrap.
#pragma once

#include <stdint.h>

const int GAME_RANDOM_MAX = 32767;
const uint32_t GAME_RANDOM_SEED = 0xfffff;

class GameRandom
{
public:
    explicit GameRandom(uint32_t seed = GAME_RANDOM_SEED) : m_state(seed) {}

    // The next 15-bit value 0..32767.
    int Next();
    uint32_t State() const { return m_state; }
    void Seed(uint32_t seed) { m_state = seed; }

private:
    uint32_t m_state;
};

// The index r * count / 32767 (64-bit product) lowered to count - 1 when it
// equals count; 0 for a count of 0 or less.
int RandomIndex(int r, int count);
// value * r / 32767 in 64 bits, truncated towards zero.
int64_t RandomScale(int64_t value, int r);
// value limited to the range of an int, for a sum or a product of rule
// values taken in 64 bits.
int ClampToInt(int64_t value);

// The C run-time generator as the game uses it (rand 0..32767, srand).
class RandomSource
{
public:
    virtual ~RandomSource() {}
    virtual int Rand() = 0;
    virtual void Srand(unsigned seed) = 0;
};

// The Microsoft C run-time formula, computed here so that native builds
// draw the same sequence: holdrand = holdrand * 214013 + 2531011,
// result (holdrand >> 16) AND 0x7FFF. Starts as after srand(1).
class CrtRandom : public RandomSource
{
public:
    int Rand() override;
    void Srand(unsigned seed) override { m_hold = seed; }

private:
    uint32_t m_hold = 1;
};
