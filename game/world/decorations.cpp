/*
 * Sorts scenery ids into fish and still pieces, turns their grid cells into world positions,
 * builds the backdrop mesh and plans fish swims. The functions keep no state of their own. What
 * varies between calls comes from the random generators passed in, so the number and order of
 * draws decide where the fish go.
 */
#include "decorations.h"

#include <math.h>

#include "effectids.h"

// The last member is a height: fish float above the level by its row count, so height 10 gives
// 370, while still pieces and arches lie at -90. Other ids get DECORATION_NONE.
DecorationClass DecorationClassOf(int id, int height)
{
    if (id >= EFFECT_FIRST_FISH && id <= EFFECT_LAST_FISH)
        return {DECORATION_FISH, 3, 25.0f * height + 120.0f};
    if ((id >= EFFECT_FIRST_STILL && id <= EFFECT_LAST_STILL) || (id >= EFFECT_FIRST_ARCH && id <= EFFECT_LAST_ARCH))
        return {DECORATION_STATIC, 0, -90.0f};
    return {DECORATION_NONE, 0, 0.0f};
}

// The decoration grid is three level widths across, and column width lands at x = 0. For width 20,
// columns 0 to 59 and rows 0 to 30 are accepted. On false, position is left untouched.
bool PlaceDecoration(const AntItem& item, int width, float height, Vector3* position)
{
    if (item.x < 0 || item.x > 3 * width - 1 || item.y < 0 || item.y > (3 * width) / 2)
        return false;
    *position = Vec3Set(CELL_SIZE * item.x - CELL_SIZE * width, height,
                        CELL_SIZE * item.y - 1.5f * CELL_SIZE * width - HALF_CELL);
    return true;
}

// Writes 16 vertices row by row, so out must have room for them all.
void BuildBackdropVertices(GroundVertex* out, int width)
{
    const float w = (float)width;
    const float xs[4] = {-CELL_SIZE * w - 2500, -CELL_SIZE * w - 1500, 2 * CELL_SIZE * w + 1500,
                         2 * CELL_SIZE * w + 2500};
    const float ys[4] = {1500, 500, -3000, -3500};
    const float zs[4][4] = {
        {-150, -150, -150, -150}, {5000, -100, -90, 5000}, {5000, -80, -110, 5000}, {5000, 5000, 5000, 5000}};
    const float as[4] = {0.0f, 0.1f, 0.99f, 1.0f};
    const float bs[4] = {1.0f, 0.5f, 0.0f, 0.0f};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            GroundVertex& v = out[row * 4 + col];
            v.x = xs[col];
            v.y = ys[row];
            v.z = zs[row][col];
            v.colour = 0xFF808080u;
            v.u = v.x / 1500.0f;
            v.v = v.y / 1500.0f;
            v.u2 = 2.0f * (row == 3 ? 0.0f : as[col]);
            v.v2 = 2.0f * bs[row];
        }
}

float RandomRange(GameRandom& direction, float lo, float hi)
{
    return lo + (hi - lo) * (float)direction.Next() / 32767.0f;
}

namespace {

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// Makes up to ten tries at a leg that is long in x and nearly level in z. If none passes, the
// tenth target is used anyway.
FishLeg PlanFishLeg(FishGenerators& generators, const Vector3& start, int width, int height)
{
    FishLeg leg;
    // A draw of 0 gives 16000 and one of 32767 gives 30000.
    leg.fullTime = (int)(generators.swim.Next() * 0.42725915 + 16000);
    leg.target = start;
    leg.tries = 0;
    const float t = (float)leg.fullTime;
    for (int attempt = 1; attempt <= 10; ++attempt) {
        // This draw is thrown away but still advances the generator, so dropping it would change
        // each later target.
        generators.direction.Next();
        float s = generators.direction.Next() * 0.2f / 32767.0f - 0.1f;
        float u = RandomRange(generators.direction, -1.0f, 1.0f);
        leg.target = Vec3Set(start.x + u * t, start.y, start.z + s * t);
        leg.target.x = Clamp(leg.target.x, 0.0f, (3.0f * width - 1.0f) * HALF_CELL);
        leg.target.z = Clamp(leg.target.z, 25.0f * height + 200.0f, CELL_SIZE * height + 200.0f);
        leg.tries = attempt;
        // Tested after clamping, so a target pulled back to near the start is rejected too.
        if (fabsf(leg.target.z - start.z) < 500.0f && fabsf(leg.target.x - start.x) > 1000.0f)
            break;
    }
    leg.towardPlusX = leg.target.x >= start.x;
    return leg;
}
