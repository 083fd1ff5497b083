/*
 * Loads a bone-animated model from a tagged file, poses it and draws it. Load decodes the chunks,
 * has the device turn meshes into triangle strips, ties them to bones and then sets up bind
 * inverses and animation links. The model holds the shared data; an AnimationState holds the
 * current pose and the vertex buffers of skinned meshes. For a moving model Skin has to run before
 * Draw, since it fills the bone matrices and those buffers. A mesh that cannot be used gets bone
 * -1 and is passed over from then on.
 */
#include "animatedmodel.h"

#include <string.h>

#include "coreservices.h"
#include "frametimer.h"
#include "logfile.h"
#include "modelmath.h"
#include "samformat.h"
#include "stringkvx.h"
#include "taggedfile.h"

namespace {

// The position here is the id that indexes m_nameTable, so the order matters as much as the names.
const char* const ANIMATION_NAMES[ANIM_NAME_COUNT] = {"STAND0", "STAND1", "MOVE_HORZ", "MOVE_VERT"};

// For the blocks that BuildStripMesh hands out: they go back through coreServices and must not be
// given to delete.
void FreeDeviceBlock(void* block)
{
    if (block)
        coreServices->Free(block);
}

// Takes a mesh out of use without freeing it. FinishLoad, Skin and Draw skip a negative bone, and
// the arrays stay in place until FreeArrays.
void DisableMesh(ModelMesh* mesh)
{
    mesh->name[0] = 0;
    mesh->bone = -1;
}

// The box must start inside out (minimum 10000, maximum -10000), so that the first point sets both
// ends: x = 3 gives 3 for each.
void WidenBox(Vector3* boxMin, Vector3* boxMax, const Vector3& p)
{
    boxMin->x = p.x < boxMin->x ? p.x : boxMin->x;
    boxMin->y = p.y < boxMin->y ? p.y : boxMin->y;
    boxMin->z = p.z < boxMin->z ? p.z : boxMin->z;
    boxMax->x = p.x > boxMax->x ? p.x : boxMax->x;
    boxMax->y = p.y > boxMax->y ? p.y : boxMax->y;
    boxMax->z = p.z > boxMax->z ? p.z : boxMax->z;
}

int FindBone(const ModelBone* bones, int count, const char* name)
{
    for (int i = 0; i < count; ++i)
        if (strcmp(bones[i].name, name) == 0)
            return i;
    return -1;
}

// The strip of one mesh through the device; false leaves the mesh without one.
bool MakeStrip(RenderDevice* device, ModelMesh* mesh)
{
    void* vertices = nullptr;
    uint32_t* remap = nullptr;
    uint16_t* strip = nullptr;
    int vertexCount = 0, stripCount = 0;
    // The outputs start as null and are freed at the end on success and failure alike, so no step
    // in between may return early.
    bool ok = device &&
              device->BuildStripMesh(VF_XYZ_NORMAL_TEX1, mesh->vertices, int(mesh->vertexCount), mesh->triangles,
                                     int(mesh->triangleCount), 0, &vertices, &vertexCount, &remap, &strip, &stripCount);
    // A strip of n indices makes n - 2 triangles, so 3 is the least that draws anything. The loop
    // below then refuses an index that points past the new vertices.
    ok = ok && vertices && strip && vertexCount > 0 && stripCount >= 3;
    for (int i = 0; ok && i < stripCount; ++i)
        ok = strip[i] < vertexCount;
    // The device may reorder or split vertices, so the file's skin records no longer match by
    // position. remap[i] names the file vertex behind new vertex i: with remap[5] = 2, skin[5] is
    // a copy of fileSkin[2].
    if (ok && mesh->skinned) {
        ok = remap != nullptr;
        for (int i = 0; ok && i < vertexCount; ++i)
            ok = remap[i] < mesh->vertexCount;
        if (ok) {
            mesh->skin = new SkinRecord[vertexCount];
            for (int i = 0; i < vertexCount; ++i)
                mesh->skin[i] = mesh->fileSkin[remap[i]];
        }
    }
    // The model keeps its own copies, because the device blocks are freed below. The vertex copy
    // relies on ModelVertex having the layout of VF_XYZ_NORMAL_TEX1.
    if (ok) {
        mesh->stripVertices = new ModelVertex[vertexCount];
        memcpy(mesh->stripVertices, vertices, sizeof(ModelVertex) * size_t(vertexCount));
        mesh->stripVertexCount = vertexCount;
        mesh->stripIndices = new uint16_t[stripCount];
        memcpy(mesh->stripIndices, strip, sizeof(uint16_t) * size_t(stripCount));
        mesh->stripIndexCount = stripCount;
    }
    FreeDeviceBlock(vertices);
    FreeDeviceBlock(remap);
    FreeDeviceBlock(strip);
    return ok;
}

}  // namespace

AnimatedModel::AnimatedModel()
    : m_boneCount(0), m_rigidMeshCount(0), m_skinnedMeshCount(0), m_animationCount(0), m_bones(nullptr),
      m_inverseBind(nullptr), m_meshCount(0), m_meshes(nullptr), m_animations(nullptr), m_texture(-1), m_static(false)
{
    memset(m_textureName, 0, sizeof(m_textureName));
    for (int& entry : m_nameTable)
        entry = 0;
    m_boxMin = Vec3Set(10000.0f, 10000.0f, 10000.0f);
    m_boxMax = Vec3Set(-10000.0f, -10000.0f, -10000.0f);
}

// Frees only the arrays. A texture needs the device, so Release has to be called first to give it
// back.
AnimatedModel::~AnimatedModel() { FreeArrays(); }

void AnimatedModel::FreeArrays()
{
    SamData data;
    memset(&data, 0, sizeof(data));
    data.bones = m_bones;
    data.meshCount = m_meshCount;
    data.meshes = m_meshes;
    data.animationCount = m_animationCount;
    data.animations = m_animations;
    // The strip arrays were made by MakeStrip and are deleted while the mesh records that point to
    // them still exist.
    for (int i = 0; m_meshes && i < m_meshCount; ++i) {
        delete[] m_meshes[i].stripVertices;
        delete[] m_meshes[i].stripIndices;
    }
    SamFree(&data);
    delete[] m_inverseBind;
    m_bones = nullptr;
    m_meshes = nullptr;
    m_animations = nullptr;
    m_inverseBind = nullptr;
    // With null pointers and zero counts a further call finds nothing to free, as when the
    // destructor runs after Release.
    m_boneCount = m_rigidMeshCount = m_skinnedMeshCount = m_animationCount = m_meshCount = 0;
    m_static = false;
}

void AnimatedModel::Release(RenderDevice* device)
{
    FreeArrays();
    if (device && m_texture >= 0)
        device->ReleaseTexture(&m_texture);
    m_texture = -1;
    memset(m_textureName, 0, sizeof(m_textureName));
    m_boxMin = Vec3Set(10000.0f, 10000.0f, 10000.0f);
    m_boxMax = Vec3Set(-10000.0f, -10000.0f, -10000.0f);
}

// Any failure returns false with the model left empty, because the old arrays are freed first and
// the members are set only after a good decode.
bool AnimatedModel::Load(RenderDevice* device, const String& file, bool namedLoop)
{
    // A second load replaces the arrays; the texture stays the model's.
    FreeArrays();
    m_boxMin = Vec3Set(10000.0f, 10000.0f, 10000.0f);
    m_boxMax = Vec3Set(-10000.0f, -10000.0f, -10000.0f);
    TaggedFile tagged;
    int opened = tagged.Open(file.text(), TAGGED_READ);
    if (opened == TAGGED_CANNOT_LOAD) {
        LogLine("AnimatedModel::Load -- cannot open file %s", file.text());
        return false;
    }
    if (opened != TAGGED_OK) {
        LogLine("AnimatedModel::Load -- the tagged file is damaged (code %d) %s", opened, file.text());
        return false;
    }
    String format;
    unsigned version = 0;
    tagged.GetFormatName(format);
    tagged.GetVersion(version);
    if (strcmp(format.text(), "SAM") != 0) {
        LogLine("AnimatedModel::Load -- tagged file format is wrong %s", file.text());
        return false;
    }
    if (version != 1) {
        LogLine("AnimatedModel::Load -- tagged file version is wrong %s", file.text());
        return false;
    }
    SamChunk chunks[6];
    // An absent chunk is passed on as null with size 0, and SamDecode decides whether the model
    // can do without it.
    for (uint32_t id = 0; id < 6; ++id) {
        const void* data = nullptr;
        unsigned size = 0;
        chunks[id].data = tagged.GetChunk(id, &data, &size) == TAGGED_OK ? static_cast<const uint8_t*>(data) : nullptr;
        chunks[id].size = chunks[id].data ? size : 0;
    }
    SamData data;
    int result = SamDecode(chunks, &data);
    if (result == SAM_NO_ANIMATIONS) {
        LogLine("AnimatedModel::Load cannot find animations while there declared in headers");
        return false;
    }
    if (result != SAM_OK) {
        LogLine("AnimatedModel::Load -- chunk %d is damaged in %s", result, file.text());
        return false;
    }
    // From here the model owns the decoded arrays, and FreeArrays gives them back.
    m_boneCount = data.boneCount;
    m_rigidMeshCount = data.rigidMeshCount;
    m_skinnedMeshCount = data.skinnedMeshCount;
    m_animationCount = data.animationCount;
    // The header's texture name is left to LoadTexture, which fills the field.
    m_bones = data.bones;
    m_meshCount = data.meshCount;
    m_meshes = data.meshes;
    m_animations = data.animations;
    // BuildStrips must come first: it sets the bone of each mesh, which FinishLoad needs to move
    // the mesh into bone space.
    BuildStrips(device, file);
    FinishLoad(namedLoop);
    return true;
}

void AnimatedModel::BuildStrips(RenderDevice* device, const String& file)
{
    for (int i = 0; i < m_meshCount; ++i) {
        ModelMesh* mesh = &m_meshes[i];
        if (!mesh->vertices || !mesh->triangles) {
            DisableMesh(mesh);
            continue;
        }
        // Uses the file's vertices before they are moved to bone space, so the box is in model
        // space. It also takes in a mesh whose strip then fails.
        for (unsigned v = 0; v < mesh->vertexCount; ++v)
            WidenBox(&m_boxMin, &m_boxMax, mesh->vertices[v].position);
        if (!MakeStrip(device, mesh)) {
            // Logged before DisableMesh, which clears the name.
            LogLine("ERROR: SAM model %s cannot optimize %s mesh will not be displayed", file.text(), mesh->name);
            DisableMesh(mesh);
            continue;
        }
        int bone = FindBone(m_bones, m_boneCount, mesh->name);
        if (bone < 0) {
            LogLine("AnimatedModel::Load could not find any node connected to mesh %s", mesh->name);
            bone = 0;
        }
        // Without bones there is nothing to hang the mesh on.
        mesh->bone = m_boneCount > 0 ? bone : -1;
    }
}

void AnimatedModel::FinishLoad(bool namedLoop)
{
    m_inverseBind = new Matrix4[m_boneCount ? m_boneCount : 1];
    ComputeBindInverses(m_bones, m_boneCount, m_inverseBind);
    for (int i = 0; i < m_meshCount; ++i)
        if (m_meshes[i].bone >= 0)
            MoveToBoneSpace(&m_meshes[i], m_inverseBind);
    // A name the file lacks keeps entry 0, so asking for it gives the first animation.
    for (int id = 0; id < ANIM_NAME_COUNT; ++id) {
        m_nameTable[id] = 0;
        for (int a = 0; a < m_animationCount; ++a)
            if (strcmp(m_animations[a].name, ANIMATION_NAMES[id]) == 0) {
                m_nameTable[id] = a;
                break;
            }
    }
    // Without namedLoop each animation follows itself. With it only those found in m_nameTable do,
    // and the rest get -1. Entry 0 counts as named when some name is missing: for WALK, STAND0 the
    // table is 1, 0, 0, 0, so both loop.
    for (int a = 0; a < m_animationCount; ++a) {
        bool named = false;
        for (int id = 0; id < ANIM_NAME_COUNT; ++id)
            named = named || m_nameTable[id] == a;
        m_animations[a].next = !namedLoop || named ? a : -1;
    }
    // A static model is neither posed by Skin nor given bone matrices in Draw. A disabled mesh
    // still counts if it is skinned.
    m_static =
        !HasSkinnedMeshes() && (m_animationCount == 0 || (m_animationCount == 1 && m_animations[0].frameCount < 3));
}

bool AnimatedModel::HasSkinnedMeshes() const
{
    for (int i = 0; i < m_meshCount; ++i)
        if (m_meshes[i].skinned)
            return true;
    return false;
}

bool AnimatedModel::LoadTexture(RenderDevice* device, const String& name)
{
    if (m_texture >= 0)
        device->ReleaseTexture(&m_texture);
    m_texture = -1;
    device->LoadTexture(&m_texture, name, 2);
    const char* text = name.text();
    // Only the part after the last backslash is kept, so units\tank.tga becomes tank.tga. The
    // clearing and the copy of one byte less than the field keep it terminated.
    const char* slash = strrchr(text, '\\');
    const char* base = slash ? slash + 1 : text;
    memset(m_textureName, 0, sizeof(m_textureName));
    strncpy(m_textureName, base, sizeof(m_textureName) - 1);
    return m_texture >= 0;
}

// Brings bone b and its ancestors up to date, once per stamp. With 2 under 1 under 0, a call for 2
// collects 2, 1, 0 and computes them in reverse; later calls for 0 and 1 return at once.
void AnimatedModel::ComputeBoneMatrix(AnimationState& state, int b, int stamp) const
{
    if (b < 0 || b >= m_boneCount || state.m_bones[b].stamp == stamp)
        return;
    // The chain from b up to the first bone already done (or a root); the
    // load refused cycles, and the bound keeps a damaged state finite.
    int chain[64];
    int length = 0;
    int* longChain = nullptr;
    int* path = chain;
    int at = b;
    while (at >= 0 && state.m_bones[at].stamp != stamp && length < m_boneCount) {
        // The 65th bone of a chain moves the path to the heap. m_boneCount is then at least 65, so
        // the 64 copied entries fit, and the loop's bound keeps the rest inside.
        if (length == 64 && !longChain) {
            longChain = new int[m_boneCount];
            memcpy(longChain, chain, sizeof(chain));
            path = longChain;
        }
        path[length++] = at;
        at = state.m_bones[at].parent;
    }
    for (int i = length - 1; i >= 0; --i) {
        BoneState& bone = state.m_bones[path[i]];
        bone.matrix = BoneLocalMatrix(bone.rotation, bone.position);
        // The parent's matrix is already in model space, as the path is worked from the root end.
        // The local matrix stands on the left, so it applies first.
        if (bone.parent >= 0 && bone.parent < m_boneCount)
            bone.matrix = MultiplyAffine(bone.matrix, state.m_bones[bone.parent].matrix);
        bone.stamp = stamp;
    }
    delete[] longChain;
}

int AnimatedModel::Skin(RenderDevice* device, AnimationState& state)
{
    if (m_static || state.m_model != this || !state.m_bones)
        return 1;
    // The frame number serves as the stamp, so a second call in the same frame reuses the bone
    // matrices.
    int stamp = coreServices->m_timer ? int(coreServices->m_timer->m_frameCount) : 0;
    state.ComputePose(stamp);
    for (int b = 0; b < m_boneCount; ++b)
        ComputeBoneMatrix(state, b, stamp);
    for (int i = 0; i < m_meshCount; ++i) {
        const ModelMesh& mesh = m_meshes[i];
        if (!mesh.skinned || mesh.bone < 0 || state.m_buffers[i] < 0)
            continue;
        void* locked = device->LockVertexBuffer(&state.m_buffers[i], mesh.stripVertexCount, 0, 0);
        if (!locked)
            continue;
        SkinVertices(mesh, state.m_bones, static_cast<ModelVertex*>(locked));
        device->UnlockVertexBuffer(&state.m_buffers[i]);
    }
    return 1;
}

int AnimatedModel::Draw(RenderDevice* device, const Matrix4& matrix, AnimationState& state,
                        VertexBufferHandle* sharedVB)
{
    // A state made for another model has bones and buffers of that model.
    if (m_meshCount == 0 || state.m_model != this)
        return 0;
    device->PushMultMatrix(&matrix);
    for (int i = 0; state.m_bones && i < m_meshCount; ++i) {
        ModelMesh& mesh = m_meshes[i];
        // A skinned mesh whose buffer could not be made is not drawn: it
        // would draw from whatever buffer was bound last.
        if (!mesh.skinned || mesh.bone < 0 || !state.m_bones[mesh.bone].visible || !state.m_buffers ||
            state.m_buffers[i] < 0)
            continue;
        // Skin has already posed these vertices, so no bone matrix is pushed. The buffer belongs
        // to this mesh alone, hence first vertex 0.
        device->SetVertexBuffer(&state.m_buffers[i]);
        device->DrawIndexedPrimitive(PRIM_TRIANGLESTRIP, 0, mesh.stripVertexCount, mesh.firstIndex,
                                     mesh.stripIndexCount - 2);
    }
    bool boundShared = false;
    for (int i = 0; state.m_bones && i < m_meshCount; ++i) {
        ModelMesh& mesh = m_meshes[i];
        if (mesh.skinned || mesh.bone < 0 || !state.m_bones[mesh.bone].visible)
            continue;
        // Bound at the first visible rigid mesh, after the skinned loop has changed the current
        // buffer, and not at all if there is none. firstVertex finds the mesh inside the shared
        // buffer.
        if (!boundShared)
            device->SetVertexBuffer(sharedVB);
        boundShared = true;
        // The push and the pop below depend on the same flag and must stay paired, or the matrix
        // stack is left unbalanced for later drawing.
        if (!m_static)
            device->PushMultMatrix(&state.m_bones[mesh.bone].matrix);
        device->DrawIndexedPrimitive(PRIM_TRIANGLESTRIP, mesh.firstVertex, mesh.stripVertexCount, mesh.firstIndex,
                                     mesh.stripIndexCount - 2);
        if (!m_static)
            device->PopMatrix(true);
    }
    device->PopMatrix(true);
    return 1;
}
