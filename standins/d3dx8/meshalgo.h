// The mesh algorithms of the layer on plain arrays (no device): vertex
// welding, face adjacency, strip-order face reordering, vertex compaction
// and conversion of a face list into one triangle strip.
#pragma once

#include <stdint.h>

#include <vector>

const uint32_t NO_FACE = 0xFFFFFFFFu;

// point[v] = the first vertex whose position (the first three floats)
// lies within epsilon of vertex v's on every axis.
void WeldPositions(const uint8_t* vertices, uint32_t count, uint32_t stride, float epsilon,
                   std::vector<uint32_t>* point);

// Three entries per face: the face sharing edge (0,1), (1,2), (2,0) of the
// welded points, or NO_FACE; each edge pairs with at most one other face.
// Degenerate faces get none. Indices must be below point.size().
void BuildAdjacency(const uint32_t* indices, uint32_t faces, const std::vector<uint32_t>& point,
                    std::vector<uint32_t>* adjacency);

// A face order that walks across shared edges (old face per new position).
void StripFaceOrder(uint32_t faces, const std::vector<uint32_t>& adjacency, std::vector<uint32_t>* order);

// Vertices in order of first use by the faces; unused ones follow when
// keepUnused, else are dropped. remap[new] = old vertex; newIndex[old] =
// new vertex or NO_FACE.
void VertexOrder(const uint32_t* indices, uint32_t faces, uint32_t vertices, bool keepUnused,
                 std::vector<uint32_t>* remap, std::vector<uint32_t>* newIndex);

// One strip through the faces in order, each with its winding; faces that
// do not continue the strip are joined by degenerate triangles.
void BuildSingleStrip(const uint32_t* indices, uint32_t faces, std::vector<uint32_t>* strip);
