// Paths over a level's grid for the data tests: breadth-first distances
// from a start cell through the cells a predicate leaves open, and the
// shortest path back from a reached cell. The level checker walks non-rock
// cells with bags as walls; the replay walks the live world the same way.
#pragma once

#include <utility>
#include <vector>

#include "level.h"

typedef std::pair<int, int> GridCell;

// Distances (steps) from (sx, sy) over the width x height grid through
// cells for which blocked(x, y) is false; -1 where the start cannot reach.
// The start itself is always 0.
template <class Blocked>
std::vector<int> GridDistances(int width, int height, int sx, int sy, Blocked blocked)
{
    std::vector<int> dist((size_t)width * height, -1);
    if (sx < 0 || sy < 0 || sx >= width || sy >= height)
        return dist;
    std::vector<GridCell> todo = {{sx, sy}};
    dist[sy * width + sx] = 0;
    for (size_t head = 0; head < todo.size(); ++head) {
        auto [x, y] = todo[head];
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : steps) {
            int nx = x + s[0], ny = y + s[1];
            if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                continue;
            if (dist[ny * width + nx] >= 0 || blocked(nx, ny))
                continue;
            dist[ny * width + nx] = dist[y * width + x] + 1;
            todo.push_back({nx, ny});
        }
    }
    return dist;
}

// The checker's rule: every cell but rock, with the level's bags as walls.
inline std::vector<int> Distances(const Level& level, int sx, int sy)
{
    return GridDistances(level.m_width, level.m_height, sx, sy,
                         [&](int x, int y) { return level.Ground(x, y) == 'x' || level.Items(x, y) == 'm'; });
}

// The cells from the start (distance 0) to (tx, ty), both included, along
// falling distances; empty when the target was not reached.
inline std::vector<GridCell> PathTo(const std::vector<int>& dist, int width, int height, int tx, int ty)
{
    std::vector<GridCell> path;
    if (tx < 0 || ty < 0 || tx >= width || ty >= height || dist[ty * width + tx] < 0)
        return path;
    int x = tx, y = ty;
    path.push_back({x, y});
    while (dist[y * width + x] > 0) {
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : steps) {
            int nx = x + s[0], ny = y + s[1];
            if (nx >= 0 && ny >= 0 && nx < width && ny < height && dist[ny * width + nx] == dist[y * width + x] - 1) {
                x = nx;
                y = ny;
                break;
            }
        }
        path.push_back({x, y});
    }
    return std::vector<GridCell>(path.rbegin(), path.rend());
}
