// Decoding of the chunks of a "SAM" model file, free of Win32 and of the
// render device so that the native fuzzer builds it too. Every field is
// read byte by byte as little-endian; every count and offset is checked
// against its chunk in 64-bit arithmetic before anything is allocated.
#pragma once

#include <stdint.h>

#include "animatedmodel.h"

static const unsigned SAM_HEADER_SIZE = 52;
static const unsigned SAM_BONE_SIZE = 72;
static const unsigned SAM_MESH_HEADER_SIZE = 48;
static const unsigned SAM_VERTEX_SIZE = 32;
static const unsigned SAM_INFLUENCE_SIZE = 6;
static const unsigned SAM_ANIMATION_HEADER_SIZE = 35;
static const unsigned SAM_OVERRIDE_SIZE = 8;
static const unsigned SAM_KEY_SIZE = 30;
static const unsigned SAM_MAX_STORED_INFLUENCES = 32;

enum : uint32_t
{
    SAM_CHUNK_HEADER = 1,
    SAM_CHUNK_BONES = 2,
    SAM_CHUNK_MESHES = 3,
    SAM_CHUNK_ANIMATIONS = 5,
};

// A chunk as the tagged file hands it out; data null when missing.
struct SamChunk
{
    const uint8_t* data;
    uint64_t size;
};

// What the file holds; arrays from new[], owned by whoever takes them.
struct SamData
{
    int boneCount;
    int rigidMeshCount;
    int skinnedMeshCount;
    int animationCount;
    char textureName[40];
    ModelBone* bones;
    int meshCount;
    ModelMesh* meshes;  // vertices, fileSkin and triangles filled; the rest empty
    ModelAnimation* animations;
};

enum
{
    SAM_OK = 0,
    SAM_NO_ANIMATIONS = -1,  // chunk 5 missing while animations are declared
    // a positive result is the number of the damaged chunk
};

// Decodes chunks 1, 2, 3 and 5 (chunks[i] is chunk i; 0 and 4 unused).
// SAM_OK with out filled, else out is left empty (everything freed).
int SamDecode(const SamChunk chunks[6], SamData* out);
void SamFree(SamData* data);
// Frees one mesh's arrays (every pointer of the record).
void SamFreeMesh(ModelMesh* mesh);
