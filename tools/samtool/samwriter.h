// Writes "SAM" animated-model files (tagged chunk files, version 1) from a
// readable text description, for the game's data and for tests.
//
// The description, one statement a line ('#' starts a comment; a bone is
// named by its index or its name, bones before their use):
//   texture NAME
//   bone NAME PARENT PX PY PZ QX QY QZ QW         (PARENT -1 or "-" = root)
//   mesh NAME rigid|skinned                        (NAME: the bone it hangs on)
//   vertex PX PY PZ NX NY NZ U V [BONE WEIGHT]...  (influences: skinned only)
//   triangle A B C                                 (vertex indices of the mesh)
//   animation NAME FRAME_MS
//   hide BONE | reparent BONE PARENT               (overrides of the animation)
//   frame                                          (starts the next keyframe)
//   key BONE PX PY PZ QX QY QZ QW
// Every frame of an animation has the same number of keys.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct SamSourceInfluence
{
    int bone;
    float weight;
};

struct SamSourceVertex
{
    float position[3], normal[3], uv[2];
    std::vector<SamSourceInfluence> influences;
};

struct SamSourceBone
{
    std::string name;
    int parent;
    float position[3];
    float rotation[4];
};

struct SamSourceMesh
{
    std::string name;
    bool skinned;
    std::vector<SamSourceVertex> vertices;
    std::vector<uint16_t> indices;
};

struct SamSourceKey
{
    int bone;
    float position[3];
    float rotation[4];
};

struct SamSourceOverride
{
    int bone;
    int kind;  // 0 re-parent, 1 hide
    int value;
};

struct SamSourceAnimation
{
    std::string name;
    int frameDuration;
    std::vector<SamSourceOverride> overrides;
    std::vector<std::vector<SamSourceKey>> frames;
};

struct SamSource
{
    std::string texture;
    std::vector<SamSourceBone> bones;
    std::vector<SamSourceMesh> meshes;
    std::vector<SamSourceAnimation> animations;
};

// The chunks of a SAM file by id (1, 2, 3, 5 filled; 0 and 4 empty).
struct SamChunkImages
{
    std::vector<uint8_t> chunk[6];
};

// False with "line N: why" in error.
bool SamParseText(const std::string& text, SamSource* out, std::string* error);
void SamEncode(const SamSource& source, SamChunkImages* out);
// Writes the chunks as a tagged file with the given format name and version
// (tests make damaged files this way); chunk 5 only when it is not empty.
bool SamWriteFile(const char* path, const SamChunkImages& chunks, const char* format = "SAM", unsigned version = 1);
