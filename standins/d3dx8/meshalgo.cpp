// Mesh algorithms on arrays.
#include "meshalgo.h"

#include <math.h>
#include <string.h>

#include <map>
#include <utility>

// Turns plain vertex and index arrays into the tables needed to reorder a mesh, with each function
// replacing the whole of its output vector. Welding gives every vertex a representative, and the
// adjacency step compares faces by those representatives, so faces meet even where their vertex
// numbers differ. The face walk then needs only the adjacency table. Vertex compaction and strip
// building start from an index list alone. No state is kept between calls.
void WeldPositions(const uint8_t* vertices, uint32_t count, uint32_t stride, float epsilon,
                   std::vector<uint32_t>* point)
{
    point->assign(count, 0);
    std::map<std::pair<uint64_t, uint32_t>, uint32_t> exact;
    for (uint32_t v = 0; v < count; ++v) {
        float p[3];
        memcpy(p, vertices + (size_t)v * stride, sizeof(p));
        (*point)[v] = v;
        // Exact matching needs one map lookup per vertex, where the tolerance search below
        // compares with earlier vertices one by one.
        if (epsilon <= 0.0f) {
            uint32_t bits[3];
            for (int i = 0; i < 3; ++i) {
                // Minus zero equals zero but has other bits, so both are stored as plain zero and
                // get the same key.
                float f = p[i] == 0.0f ? 0.0f : p[i];
                memcpy(&bits[i], &f, 4);
            }
            auto key = std::make_pair((uint64_t)bits[0] << 32 | bits[1], bits[2]);
            auto found = exact.find(key);
            if (found != exact.end())
                (*point)[v] = found->second;
            else
                exact[key] = v;
            continue;
        }
        for (uint32_t u = 0; u < v; ++u) {
            // Only representatives are compared, so point[point[v]] is always point[v]. The result
            // depends on vertex order: with epsilon 1 and x values 0, 1 and 2, vertex 1 joins
            // vertex 0, while vertex 2 is too far from 0 and stands alone.
            if ((*point)[u] != u)
                continue;
            float q[3];
            memcpy(q, vertices + (size_t)u * stride, sizeof(q));
            if (fabsf(p[0] - q[0]) <= epsilon && fabsf(p[1] - q[1]) <= epsilon && fabsf(p[2] - q[2]) <= epsilon) {
                (*point)[v] = u;
                break;
            }
        }
    }
}

void BuildAdjacency(const uint32_t* indices, uint32_t faces, const std::vector<uint32_t>& point,
                    std::vector<uint32_t>* adjacency)
{
    adjacency->assign((size_t)faces * 3, NO_FACE);
    // Open edges by their welded end points (smaller first): face * 3 + edge.
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> open;
    for (uint32_t f = 0; f < faces; ++f) {
        uint32_t p[3] = {point[indices[3 * f]], point[indices[3 * f + 1]], point[indices[3 * f + 2]]};
        if (p[0] == p[1] || p[1] == p[2] || p[0] == p[2])
            continue;
        for (uint32_t e = 0; e < 3; ++e) {
            uint32_t a = p[e], b = p[(e + 1) % 3];
            // The smaller point goes first, so an edge matches whichever way each face runs along
            // it.
            auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
            std::vector<uint32_t>& list = open[key];
            bool paired = false;
            for (size_t i = 0; i < list.size(); ++i) {
                uint32_t other = list[i];
                if (other / 3 == f)
                    continue;
                (*adjacency)[(size_t)f * 3 + e] = other / 3;
                (*adjacency)[other] = f;
                // A matched edge leaves the list, so a third face on the same edge finds no
                // partner and stays open until a fourth one comes.
                list.erase(list.begin() + (long)i);
                paired = true;
                break;
            }
            if (!paired)
                list.push_back(f * 3 + e);
        }
    }
}

void StripFaceOrder(uint32_t faces, const std::vector<uint32_t>& adjacency, std::vector<uint32_t>* order)
{
    order->clear();
    order->reserve(faces);
    std::vector<uint8_t> used(faces, 0);
    auto freeNeighbours = [&](uint32_t f) {
        int n = 0;
        for (int e = 0; e < 3; ++e) {
            uint32_t g = adjacency[(size_t)f * 3 + e];
            n += g != NO_FACE && !used[g];
        }
        return n;
    };
    // Each walk starts at the lowest face not yet used, so isolated faces and separate pieces are
    // placed too, and each face is placed once.
    for (uint32_t start = 0; start < faces; ++start) {
        if (used[start])
            continue;
        uint32_t f = start;
        while (f != NO_FACE) {
            used[f] = 1;
            order->push_back(f);
            // Continue to the free neighbour with the fewest free neighbours
            // of its own, so that strips do not cut the mesh into islands.
            uint32_t next = NO_FACE;
            // A face has at most 3 free neighbours, so 4 lets the first candidate win. On a tie
            // the earlier edge is kept.
            int best = 4;
            for (int e = 0; e < 3; ++e) {
                uint32_t g = adjacency[(size_t)f * 3 + e];
                if (g == NO_FACE || used[g])
                    continue;
                int n = freeNeighbours(g);
                if (n < best) {
                    best = n;
                    next = g;
                }
            }
            f = next;
        }
    }
}

void VertexOrder(const uint32_t* indices, uint32_t faces, uint32_t vertices, bool keepUnused,
                 std::vector<uint32_t>* remap, std::vector<uint32_t>* newIndex)
{
    remap->clear();
    newIndex->assign(vertices, NO_FACE);
    for (size_t i = 0; i < (size_t)faces * 3; ++i) {
        uint32_t v = indices[i];
        // Indices outside the vertex range are skipped. For indices 5, 2, 5, 0 the remap is 5, 2,
        // 0, and newIndex[5] is 0.
        if (v < vertices && (*newIndex)[v] == NO_FACE) {
            (*newIndex)[v] = (uint32_t)remap->size();
            remap->push_back(v);
        }
    }
    if (keepUnused)
        for (uint32_t v = 0; v < vertices; ++v)
            if ((*newIndex)[v] == NO_FACE) {
                (*newIndex)[v] = (uint32_t)remap->size();
                remap->push_back(v);
            }
}

// Whether (a, b, c) is the face (t0, t1, t2) turned (same winding).
static bool SameWinding(uint32_t a, uint32_t b, uint32_t c, const uint32_t* t)
{
    for (int r = 0; r < 3; ++r)
        if (a == t[r] && b == t[(r + 1) % 3] && c == t[(r + 2) % 3])
            return true;
    return false;
}

void BuildSingleStrip(const uint32_t* indices, uint32_t faces, std::vector<uint32_t>* strip)
{
    strip->clear();
    for (uint32_t f = 0; f < faces; ++f) {
        const uint32_t* t = indices + 3 * (size_t)f;
        std::vector<uint32_t>& s = *strip;
        size_t n = s.size();
        if (n == 0) {
            s.insert(s.end(), t, t + 3);
            continue;
        }
        // The triangle a new index c would make starts at n - 2: (p, q, c)
        // at an even start, (q, p, c) at an odd one.
        uint32_t p = s[n - 2], q = s[n - 1];
        // With strip 0 1 2 the next triangle starts at 1, which is odd, so it reads (2, 1, c).
        // Face 2 1 3 then continues the strip with c = 3.
        bool even = (n - 2) % 2 == 0;
        bool extended = false;
        for (int i = 0; i < 3 && !extended; ++i) {
            uint32_t c = t[i];
            if (even ? SameWinding(p, q, c, t) : SameWinding(q, p, c, t)) {
                s.push_back(c);
                extended = true;
            }
        }
        if (extended)
            continue;
        // Degenerate join: repeat q and t0 so that t0 t1 t2 starts at an
        // even position; every triangle in between has a repeated index.
        s.push_back(q);
        // An odd length needs one more index to keep the start even: strip 0 1 2 and face 7 8 9
        // give 0 1 2 2 2 7 7 8 9, with the face at position 6.
        if (n % 2 == 1)
            s.push_back(q);
        s.push_back(t[0]);
        s.insert(s.end(), t, t + 3);
    }
}
