// Bone-animated models read from "SAM" tagged files (version 1), and the
// animated instances that show them.
//
// A model is a tree of bones, meshes that each hang on one bone (rigid ones
// move with it, skinned ones blend up to four bones per vertex, the heaviest
// kept) and animations of keyframes per bone. An AnimationState is one
// instance: current animation, frame and time, the pose of every bone and
// its own vertex buffers for the skinned meshes. A state must not outlive
// its model.
//
// Rules:
// - Every count, offset and bone index of the file is checked against its
//   chunk; a damaged file fails the load with one log line. A parent cycle,
//   also one made by an animation's re-parent override, is damage.
// - Poses and bone matrices are computed at most once per frame-counter
//   stamp; Advance forces the pose again.
// - Static models (no skinned meshes and no animation, or one of fewer than
//   3 frames) skip skinning and bone matrices.
// - The device is the caller's; it must outlive what was made through it.
#pragma once

#include <stdint.h>

#include "renderdevice.h"
#include "units.h"

class String;

// The 32-byte vertex of VertexFormat 1.
struct ModelVertex
{
    Vector3 position;
    Vector3 normal;
    float u, v;
};
static_assert(sizeof(ModelVertex) == 32, "ModelVertex is the 32-byte position, normal, uv layout");

struct SkinInfluence
{
    int bone;
    float weight;
    Vector3 position;  // the vertex in the bind space of that bone
    Vector3 normal;
};

struct SkinRecord
{
    int count;  // 0..4
    SkinInfluence influences[4];
};

struct ModelBone
{
    char name[40];
    int parent;  // negative: a root
    Vector3 position;
    Quaternion rotation;
};

struct ModelMesh
{
    char name[40];  // "" when the mesh is never drawn
    bool skinned;
    unsigned vertexCount;
    unsigned triangleCount;
    ModelVertex* vertices;       // as read
    SkinRecord* fileSkin;        // skinned: per file vertex
    uint16_t* triangles;         // 3 per triangle, checked below vertexCount
    ModelVertex* stripVertices;  // model space
    int stripVertexCount;
    uint16_t* stripIndices;
    int stripIndexCount;
    ModelVertex* boneVertices;  // rigid: the strip vertices in the space of its bone
    SkinRecord* skin;           // skinned: one record per strip vertex
    int bone;                   // -1: never drawn
    int firstVertex;            // the game's shared buffers
    int firstIndex;
};

enum
{
    OVERRIDE_PARENT = 0,
    OVERRIDE_HIDE = 1,
};

struct AnimationOverride
{
    int bone;
    int kind;
    int value;  // OVERRIDE_PARENT: the new parent (negative: a root)
};

struct AnimationKey
{
    int bone;
    Vector3 position;
    Quaternion rotation;
};

struct ModelAnimation
{
    int trackCount;
    int frameCount;     // at least 1
    int frameDuration;  // ms
    int overrideCount;
    int next;  // this index loops, -1 stops on the last frame
    char name[26];
    AnimationOverride* overrides;
    AnimationKey* keys;  // frameCount x trackCount, frame by frame
};

// Animation name ids of SetAnimation.
enum
{
    ANIM_STAND0 = 0,
    ANIM_STAND1 = 1,
    ANIM_MOVE_HORZ = 2,
    ANIM_MOVE_VERT = 3,
    ANIM_NAME_COUNT = 4,
};

class AnimationState;

class AnimatedModel
{
public:
    AnimatedModel();
    ~AnimatedModel();

    // Reads a "SAM" tagged file through the virtual file system; meshes are
    // made into strips by device. With namedLoop only the four named
    // animations loop, the others stop on their last frame. False after one
    // log line; what was read stays until Release.
    bool Load(RenderDevice* device, const String& file, bool namedLoop);
    // Releases the model's texture and loads name (flags 2); the part after
    // the last "\" is kept, cut to 39 characters. True when it loaded.
    bool LoadTexture(RenderDevice* device, const String& name);
    // Frees every array and releases the texture; the model is empty again.
    void Release(RenderDevice* device);
    // Writes the skinned meshes of state at the frame counter's stamp into
    // the state's vertex buffers; nothing for a static model. Returns 1.
    int Skin(RenderDevice* device, AnimationState& state);
    // Draws the visible meshes under matrix: skinned ones from the state's
    // buffers, rigid ones from sharedVB. 0 for a model without meshes.
    int Draw(RenderDevice* device, const Matrix4& matrix, AnimationState& state, VertexBufferHandle* sharedVB);
    // Bone b's model-space matrix in state at stamp.
    void ComputeBoneMatrix(AnimationState& state, int b, int stamp) const;

    int m_boneCount;
    int m_rigidMeshCount;
    int m_skinnedMeshCount;
    int m_animationCount;
    char m_textureName[40];
    ModelBone* m_bones;
    Matrix4* m_inverseBind;
    int m_meshCount;
    ModelMesh* m_meshes;
    ModelAnimation* m_animations;
    int m_nameTable[ANIM_NAME_COUNT];
    Vector3 m_boxMin;
    Vector3 m_boxMax;
    TextureHandle m_texture;
    bool m_static;

private:
    AnimatedModel(const AnimatedModel&) = delete;
    AnimatedModel& operator=(const AnimatedModel&) = delete;

    void FreeArrays();
    void BuildStrips(RenderDevice* device, const String& file);
    void FinishLoad(bool namedLoop);
    bool HasSkinnedMeshes() const;
};

struct BoneState
{
    int stamp;  // of the last matrix computation, -1 none
    Matrix4 matrix;
    Quaternion rotation;
    Vector3 position;
    bool visible;
    int parent;
};

class AnimationState
{
public:
    AnimationState();
    ~AnimationState();

    // Releases what the state held, takes model (bind pose, every bone
    // hidden, no animation) and makes one vertex buffer per skinned mesh.
    void Bind(RenderDevice* device, const AnimatedModel& model);
    void SetAnimation(int nameId);
    // An index outside 0..count-1, or the current one, changes nothing.
    void SetAnimationIndex(int index);
    void Advance(int ms);
    // The bones' rotations and positions for the current frame at stamp.
    void ComputePose(int stamp);
    void Release(RenderDevice* device);

    const AnimatedModel* m_model;
    BoneState* m_bones;
    int m_animation;  // -1 none
    int m_frame;
    int m_timeLeft;   // ms left in the current frame
    int m_poseStamp;  // -1 dirty
    bool m_stopped;
    VertexBufferHandle* m_buffers;  // per mesh, -1 for rigid ones

private:
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;
};

// The local matrix of a bone (rows for row vectors).
Matrix4 BoneLocalMatrix(const Quaternion& q, const Vector3& p);
// Interpolation of two keys' rotations along the shorter arc, t in 0..1.
Quaternion SlerpShortArc(Quaternion qa, const Quaternion& qb, float t);
// Gauss-Jordan with scaled partial pivoting; the identity when singular.
Matrix4 InvertBoneMatrix(const Matrix4& m);
