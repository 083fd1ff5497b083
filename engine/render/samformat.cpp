/*
 * Turns the chunks of a model file into bone, mesh and animation arrays and refuses data whose
 * counts, bone numbers or vertex indices do not fit. SamDecode runs the decoders in a fixed order,
 * because the header supplies the counts and the bone count bounds the bone numbers in meshes and
 * animations. Each decoder reads through a ChunkReader and tests the bytes a count needs before
 * allocating for it. A decoder that fails just returns false and leaves its arrays in SamData,
 * where SamDecode releases them through SamFree. The parent links are checked for cycles last,
 * when bones and overrides are complete.
 */
#include "samformat.h"

#include <string.h>

#include "bytereader.h"

namespace {

// The chunk's reads with the model's compound fields.
struct ChunkReader : ByteReader
{
    Vector3 Vec3()
    {
        Vector3 v;
        v.x = F32();
        v.y = F32();
        v.z = F32();
        return v;
    }
    Quaternion Quat()
    {
        Quaternion q;
        q.x = F32();
        q.y = F32();
        q.z = F32();
        q.w = F32();
        return q;
    }
    // A zero-terminated field of width bytes into out[outSize], always
    // terminated, cut when the field has no terminator.
    void Name(char* out, unsigned outSize, unsigned width)
    {
        // Clearing the whole field first leaves an empty, terminated name when the bytes are not
        // there, and the loop never writes the last byte of out.
        memset(out, 0, outSize);
        if (!Need(width))
            return;
        for (unsigned i = 0; i < width && i + 1 < outSize && bytes[pos + i]; ++i)
            out[i] = char(bytes[pos + i]);
        // Moves on by the full field width, not by the text length, so the next field is read from
        // its own place.
        pos += width;
    }
};

// A missing chunk becomes a reader of size 0, so the size tests refuse it without touching the
// null pointer.
ChunkReader ReaderOf(const SamChunk& chunk) { return ChunkReader{{chunk.data, chunk.data ? chunk.size : 0, 0, true}}; }

bool DecodeHeader(const SamChunk& chunk, SamData* out)
{
    ChunkReader r = ReaderOf(chunk);
    // The 52 bytes are 2 for the bone count, 4 skipped, three counts of 2 and the 40-byte name.
    if (!r.Has(SAM_HEADER_SIZE))
        return false;
    out->boneCount = r.S16();
    r.Skip(4);
    out->rigidMeshCount = r.U16();
    out->skinnedMeshCount = r.U16();
    out->animationCount = r.U16();
    r.Name(out->textureName, sizeof(out->textureName), 40);
    // The bone count is signed in the file; a negative one is refused here because the later
    // decoders use it as an array size.
    return r.ok && out->boneCount >= 0;
}

bool DecodeBones(const SamChunk& chunk, SamData* out)
{
    // A model without bones needs no bone chunk; bones stays null.
    if (out->boneCount == 0)
        return true;
    ChunkReader r = ReaderOf(chunk);
    // 72 bytes per bone: name 40, skipped 2, parent 2, position 12, rotation 16.
    if (!r.Has(uint64_t(out->boneCount) * SAM_BONE_SIZE))
        return false;
    out->bones = new ModelBone[out->boneCount];
    for (int i = 0; i < out->boneCount; ++i) {
        ModelBone& b = out->bones[i];
        r.Name(b.name, sizeof(b.name), 40);
        r.Skip(2);
        b.parent = r.S16();
        b.position = r.Vec3();
        b.rotation = r.Quat();
        // A parent may come later in the list than its child, so only the range is checked here;
        // FindParentCycle looks at the links. Any negative parent becomes -1, the single mark of a
        // root.
        if (b.parent >= out->boneCount)
            return false;
        if (b.parent < 0)
            b.parent = -1;
    }
    return r.ok;
}

// Heaviest first; the order of equal weights is kept.
void SortInfluences(SkinInfluence* list, int count)
{
    for (int i = 1; i < count; ++i) {
        SkinInfluence item = list[i];
        int j = i;
        // The strict comparison stops at an equal weight: 0.2, 0.5a, 0.5b becomes 0.5a, 0.5b, 0.2.
        while (j > 0 && list[j - 1].weight < item.weight) {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = item;
    }
}

// Reads one vertex's influences and keeps the four heaviest of the first 32. With a count of 40,
// 32 are read and sorted, 8 * 6 = 48 bytes are skipped and 4 are stored. Weights are copied as
// they stand, not rescaled to a sum of 1.
bool DecodeSkin(ChunkReader& r, int boneCount, SkinRecord* out)
{
    unsigned count = r.U16();
    if (!r.Has(uint64_t(count) * SAM_INFLUENCE_SIZE))
        return false;
    SkinInfluence stored[SAM_MAX_STORED_INFLUENCES];
    unsigned kept = count < SAM_MAX_STORED_INFLUENCES ? count : SAM_MAX_STORED_INFLUENCES;
    for (unsigned i = 0; i < kept; ++i) {
        memset(&stored[i], 0, sizeof(stored[i]));
        stored[i].bone = r.S16();
        stored[i].weight = r.F32();
        if (stored[i].bone < 0 || stored[i].bone >= boneCount)
            return false;
    }
    // The surplus must be stepped over, or the next vertex would be read from the middle of this
    // list.
    r.Skip(uint64_t(count - kept) * SAM_INFLUENCE_SIZE);
    SortInfluences(stored, int(kept));
    out->count = kept < 4 ? int(kept) : 4;
    for (int i = 0; i < out->count; ++i)
        out->influences[i] = stored[i];
    return r.ok;
}

bool DecodeMeshData(ChunkReader& r, int boneCount, ModelMesh* mesh)
{
    // This is a lower bound for a skinned mesh: 32 bytes per vertex plus the 2-byte influence
    // count, so 100 vertices need at least 3400 bytes. DecodeSkin tests the influences themselves,
    // whose number varies.
    uint64_t vertexBytes = uint64_t(mesh->vertexCount) * SAM_VERTEX_SIZE;
    if (mesh->skinned)
        vertexBytes += uint64_t(mesh->vertexCount) * 2;
    if (!r.Has(vertexBytes))
        return false;
    mesh->vertices = new ModelVertex[mesh->vertexCount];
    if (mesh->skinned) {
        mesh->fileSkin = new SkinRecord[mesh->vertexCount];
        memset(mesh->fileSkin, 0, sizeof(SkinRecord) * mesh->vertexCount);
    }
    for (unsigned i = 0; i < mesh->vertexCount; ++i) {
        ModelVertex& v = mesh->vertices[i];
        v.position = r.Vec3();
        v.normal = r.Vec3();
        v.u = r.F32();
        v.v = r.F32();
        if (mesh->skinned && !DecodeSkin(r, boneCount, &mesh->fileSkin[i]))
            return false;
    }
    uint64_t indexCount = uint64_t(mesh->triangleCount) * 3;
    // Tested only now, since the indices start where the variable-length vertex data ends. 10
    // triangles give 30 indices, or 60 bytes.
    if (!r.Has(indexCount * 2))
        return false;
    mesh->triangles = new uint16_t[indexCount];
    for (uint64_t i = 0; i < indexCount; ++i) {
        mesh->triangles[i] = r.U16();
        if (mesh->triangles[i] >= mesh->vertexCount)
            return false;
    }
    return r.ok;
}

bool DecodeMeshes(const SamChunk& chunk, SamData* out)
{
    // Set before the array exists; SamDecode puts it back to 0 if the allocation is not reached.
    out->meshCount = out->rigidMeshCount + out->skinnedMeshCount;
    if (out->meshCount == 0)
        return true;
    ChunkReader r = ReaderOf(chunk);
    if (!r.Has(uint64_t(out->meshCount) * SAM_MESH_HEADER_SIZE))
        return false;
    out->meshes = new ModelMesh[out->meshCount];
    // All records are cleared before the first is decoded, so after a failure halfway SamFree
    // finds null pointers in the untouched ones.
    memset(out->meshes, 0, sizeof(ModelMesh) * out->meshCount);
    for (int i = 0; i < out->meshCount; ++i)
        out->meshes[i].bone = -1;
    for (int i = 0; i < out->meshCount; ++i) {
        ModelMesh* mesh = &out->meshes[i];
        r.Name(mesh->name, sizeof(mesh->name), 40);
        mesh->vertexCount = r.U16();
        mesh->triangleCount = r.U16();
        r.Skip(2);
        mesh->skinned = r.U16() != 0;
        if (!r.ok)
            return false;
        // A mesh with either count zero has no data behind its header: the next header follows at
        // once and the arrays stay null.
        if (mesh->vertexCount == 0 || mesh->triangleCount == 0)
            continue;
        if (!DecodeMeshData(r, out->boneCount, mesh))
            return false;
    }
    return r.ok;
}

bool DecodeAnimation(ChunkReader& r, int boneCount, ModelAnimation* a)
{
    a->trackCount = r.U16();
    a->frameCount = r.U16();
    a->frameDuration = r.U16();
    a->overrideCount = r.U16();
    r.Skip(2);
    r.Name(a->name, sizeof(a->name), 25);
    a->next = -1;
    // An animation needs at least one frame, but it may have no tracks and no overrides.
    if (!r.ok || a->frameCount == 0)
        return false;
    if (!r.Has(uint64_t(a->overrideCount) * SAM_OVERRIDE_SIZE))
        return false;
    a->overrides = new AnimationOverride[a->overrideCount ? a->overrideCount : 1];
    for (int i = 0; i < a->overrideCount; ++i) {
        AnimationOverride& o = a->overrides[i];
        o.bone = r.S16();
        o.kind = int32_t(r.U32());
        o.value = r.S16();
        // The value is held to the bone range whatever the kind; negative values all become -1,
        // which for a parent override makes the bone a root.
        if (o.bone < 0 || o.bone >= boneCount || o.value >= boneCount)
            return false;
        if (o.value < 0)
            o.value = -1;
    }
    // Widened before multiplying: 65535 frames of 65535 tracks at 30 bytes a key come to
    // 128845086750 bytes, far beyond 32 bits.
    uint64_t keyCount = uint64_t(a->frameCount) * uint64_t(a->trackCount);
    if (!r.Has(keyCount * SAM_KEY_SIZE))
        return false;
    a->keys = new AnimationKey[keyCount ? keyCount : 1];
    for (uint64_t i = 0; i < keyCount; ++i) {
        AnimationKey& k = a->keys[i];
        k.bone = r.S16();
        k.position = r.Vec3();
        k.rotation = r.Quat();
        if (k.bone < 0 || k.bone >= boneCount)
            return false;
    }
    return r.ok;
}

bool DecodeAnimations(const SamChunk& chunk, SamData* out)
{
    if (out->animationCount == 0)
        return true;
    ChunkReader r = ReaderOf(chunk);
    if (!r.Has(uint64_t(out->animationCount) * SAM_ANIMATION_HEADER_SIZE))
        return false;
    out->animations = new ModelAnimation[out->animationCount];
    // Null pointers in the records not reached yet let SamFree walk the full count after a
    // failure.
    memset(out->animations, 0, sizeof(ModelAnimation) * out->animationCount);
    for (int i = 0; i < out->animationCount; ++i)
        if (!DecodeAnimation(r, out->boneCount, &out->animations[i]))
            return false;
    return true;
}

// True when following parents from every bone reaches a root. marks holds
// boneCount bytes of scratch.
bool ParentsAreATree(const int* parents, int boneCount, uint8_t* marks)
{
    if (boneCount <= 0)
        return true;
    memset(marks, 0, size_t(boneCount));
    // Marks: 0 not visited, 1 on the walk from this start, 2 known to reach a root. Meeting a 1
    // means the walk has run into itself: parents 1, 2, 0 lead from bone 0 back to bone 0.
    for (int start = 0; start < boneCount; ++start) {
        int b = start;
        while (b >= 0 && marks[b] == 0) {
            marks[b] = 1;
            b = parents[b];
        }
        if (b >= 0 && marks[b] == 1)
            return false;
        // Walks the same path again to turn its 1s into 2s. Without this, parents -1, 0 would
        // fail: the walk from bone 1 would meet the 1 left on bone 0.
        for (b = start; b >= 0 && marks[b] == 1; b = parents[b])
            marks[b] = 2;
    }
    return true;
}

// The tree of the bind parents (animation -1) or of one animation's
// re-parent overrides applied to them.
bool HierarchyIsATree(const SamData* data, int animation, int* parents, uint8_t* marks)
{
    int n = data->boneCount;
    for (int b = 0; b < n; ++b)
        parents[b] = data->bones[b].parent;
    // An animation that overrides no parent has the bind tree, which FindParentCycle has already
    // tested, so it is not walked again.
    bool changed = animation < 0;
    if (animation >= 0)
        for (int i = 0; i < data->animations[animation].overrideCount; ++i) {
            const AnimationOverride& o = data->animations[animation].overrides[i];
            if (o.kind == OVERRIDE_PARENT) {
                // The overrides are applied together before the test, and the last one for a bone
                // wins.
                parents[o.bone] = o.value;
                changed = true;
            }
        }
    return !changed || ParentsAreATree(parents, n, marks);
}

// 0 when every hierarchy is a tree, else the chunk that makes a cycle.
int FindParentCycle(const SamData* data)
{
    int n = data->boneCount;
    if (n == 0)
        return SAM_OK;
    int* parents = new int[n];
    uint8_t* marks = new uint8_t[n];
    int result = HierarchyIsATree(data, -1, parents, marks) ? SAM_OK : int(SAM_CHUNK_BONES);
    for (int a = 0; result == SAM_OK && a < data->animationCount; ++a)
        if (!HierarchyIsATree(data, a, parents, marks))
            result = SAM_CHUNK_ANIMATIONS;
    delete[] parents;
    delete[] marks;
    return result;
}

}  // namespace

// The pointers are nulled after the delete, so freeing the same record twice does no harm.
void SamFreeMesh(ModelMesh* mesh)
{
    delete[] mesh->vertices;
    delete[] mesh->fileSkin;
    delete[] mesh->triangles;
    delete[] mesh->boneVertices;
    delete[] mesh->skin;
    mesh->vertices = nullptr;
    mesh->fileSkin = nullptr;
    mesh->triangles = nullptr;
    mesh->boneVertices = nullptr;
    mesh->skin = nullptr;
}

void SamFree(SamData* data)
{
    delete[] data->bones;
    for (int i = 0; data->meshes && i < data->meshCount; ++i)
        SamFreeMesh(&data->meshes[i]);
    delete[] data->meshes;
    for (int i = 0; data->animations && i < data->animationCount; ++i) {
        delete[] data->animations[i].overrides;
        delete[] data->animations[i].keys;
    }
    delete[] data->animations;
    // Leaves an empty record, on which a further SamFree does nothing.
    memset(data, 0, sizeof(*data));
}

int SamDecode(const SamChunk chunks[6], SamData* out)
{
    // Must come first: the decoders leave arrays they do not need untouched, and the cleanup below
    // tells by null what was never allocated.
    memset(out, 0, sizeof(*out));
    int result = SAM_OK;
    if (!DecodeHeader(chunks[SAM_CHUNK_HEADER], out))
        result = SAM_CHUNK_HEADER;
    else if (!DecodeBones(chunks[SAM_CHUNK_BONES], out))
        result = SAM_CHUNK_BONES;
    else if (!DecodeMeshes(chunks[SAM_CHUNK_MESHES], out))
        result = SAM_CHUNK_MESHES;
    else if (out->animationCount != 0 && !chunks[SAM_CHUNK_ANIMATIONS].data)
        result = SAM_NO_ANIMATIONS;
    else if (!DecodeAnimations(chunks[SAM_CHUNK_ANIMATIONS], out))
        result = SAM_CHUNK_ANIMATIONS;
    else
        result = FindParentCycle(out);
    if (result != SAM_OK) {
        // Counts of arrays not yet made must not be walked by SamFree.
        if (!out->meshes)
            out->meshCount = 0;
        if (!out->animations)
            out->animationCount = 0;
        SamFree(out);
    }
    return result;
}
