/*
 * Reads a model description into a SamSource, encodes that into one byte image per chunk and
 * writes the images through TaggedFile. The model built so far is the parser's context: vertices
 * and triangles go to the latest mesh, frames, keys and overrides to the latest animation, and a
 * bone name resolves only if its bone was declared earlier. The encoders write counts ahead of the
 * records they describe, so the counts and the loops behind them must change together.
 */
#include "samwriter.h"

#include <stdlib.h>
#include <string.h>

#include <sstream>

#include "filewriter.h"
#include "taggedfile.h"

namespace {

// Borrows the model and error string from SamParseText's caller. line must be set before each
// statement, because Fail puts it in front of the message.
struct Parser
{
    SamSource* source;
    std::string* error;
    int line;

    // Returns false so that callers can record the message and leave in one expression. A later
    // call replaces an earlier message.
    bool Fail(const std::string& why)
    {
        *error = "line " + std::to_string(line) + ": " + why;
        return false;
    }
    bool Floats(std::istringstream& in, float* out, int count)
    {
        for (int i = 0; i < count; ++i)
            if (!(in >> out[i]))
                return Fail("expected a number");
        return true;
    }
    // Resolves "-" to -1, a wholly numeric token to that index, and anything else by name, where
    // the first match wins. A number takes precedence over a bone of the same name, while "12a" is
    // looked up as a name.
    bool Bone(const std::string& token, int* out)
    {
        if (token == "-") {
            *out = -1;
            return true;
        }
        char* end = nullptr;
        long value = strtol(token.c_str(), &end, 10);
        if (!token.empty() && end && *end == 0) {
            *out = int(value);
            return true;
        }
        for (size_t i = 0; i < source->bones.size(); ++i)
            if (source->bones[i].name == token) {
                *out = int(i);
                return true;
            }
        return Fail("unknown bone " + token);
    }
    // The pointer leads into the vector, so it holds only until the next mesh is added; null means
    // that no mesh has been declared. Animation works the same way.
    SamSourceMesh* Mesh() { return source->meshes.empty() ? nullptr : &source->meshes.back(); }
    SamSourceAnimation* Animation() { return source->animations.empty() ? nullptr : &source->animations.back(); }

    bool Statement(const std::string& word, std::istringstream& in);
    bool MeshStatement(const std::string& word, std::istringstream& in);
    bool AnimationStatement(const std::string& word, std::istringstream& in);
};

// Treats any word other than "vertex" as a triangle, so Statement must route only those two words
// here.
bool Parser::MeshStatement(const std::string& word, std::istringstream& in)
{
    SamSourceMesh* mesh = Mesh();
    if (!mesh)
        return Fail(word + " outside a mesh");
    if (word == "vertex") {
        SamSourceVertex v;
        if (!Floats(in, v.position, 3) || !Floats(in, v.normal, 3) || !Floats(in, v.uv, 2))
            return false;
        std::string bone;
        // Bone and weight pairs run to the end of the line; a vertex without any is accepted.
        while (in >> bone) {
            SamSourceInfluence inf;
            if (!Bone(bone, &inf.bone) || !(in >> inf.weight))
                return Fail("expected bone and weight");
            v.influences.push_back(inf);
        }
        mesh->vertices.push_back(v);
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        int index;
        if (!(in >> index))
            return Fail("expected three vertex indices");
        mesh->indices.push_back(uint16_t(index));
    }
    return true;
}

bool Parser::AnimationStatement(const std::string& word, std::istringstream& in)
{
    SamSourceAnimation* a = Animation();
    if (!a)
        return Fail(word + " outside an animation");
    std::string bone;
    if (word == "frame") {
        // Opens an empty key list, which the following key statements fill.
        a->frames.emplace_back();
        return true;
    }
    if (!(in >> bone))
        return Fail("expected a bone");
    if (word == "hide" || word == "reparent") {
        // Kind 1 hides the bone and kind 0 gives it a new parent; value stays 0 for a hide.
        SamSourceOverride o = {0, word == "hide" ? 1 : 0, 0};
        std::string parent;
        if (!Bone(bone, &o.bone))
            return false;
        // Only reparent reads a second bone, and "-" there stores -1 as the new parent.
        if (o.kind == 0 && (!(in >> parent) || !Bone(parent, &o.value)))
            return Fail("expected the new parent");
        a->overrides.push_back(o);
        return true;
    }
    SamSourceKey key;
    if (!Bone(bone, &key.bone) || !Floats(in, key.position, 3) || !Floats(in, key.rotation, 4))
        return false;
    // A key before any frame statement opens the first frame itself, so a one-frame animation
    // needs no frame line.
    if (a->frames.empty())
        a->frames.emplace_back();
    a->frames.back().push_back(key);
    return true;
}

bool Parser::Statement(const std::string& word, std::istringstream& in)
{
    if (word == "texture")
        return static_cast<bool>(in >> source->texture) || Fail("expected a name");
    if (word == "bone") {
        SamSourceBone b;
        std::string parent;
        // The parent is resolved before this bone is added, so a parent given by name must stand
        // earlier in the text and gets a lower index. A root uses "-".
        if (!(in >> b.name >> parent) || !Bone(parent, &b.parent))
            return Fail("expected name and parent");
        if (!Floats(in, b.position, 3) || !Floats(in, b.rotation, 4))
            return false;
        source->bones.push_back(b);
        return true;
    }
    if (word == "mesh") {
        SamSourceMesh m;
        std::string kind;
        if (!(in >> m.name >> kind) || (kind != "rigid" && kind != "skinned"))
            return Fail("expected name and rigid or skinned");
        m.skinned = kind == "skinned";
        source->meshes.push_back(m);
        return true;
    }
    if (word == "vertex" || word == "triangle")
        return MeshStatement(word, in);
    if (word == "animation") {
        SamSourceAnimation a;
        if (!(in >> a.name >> a.frameDuration))
            return Fail("expected name and frame duration");
        source->animations.push_back(a);
        return true;
    }
    if (word == "frame" || word == "key" || word == "hide" || word == "reparent")
        return AnimationStatement(word, in);
    return Fail("unknown statement " + word);
}

void EncodeMesh(const SamSourceMesh& m, std::vector<uint8_t>& out)
{
    PutName(out, m.name, 40);
    Put16(out, int(m.vertices.size()));
    Put16(out, int(m.indices.size() / 3));
    Put16(out, 0);
    Put16(out, m.skinned ? 1 : 0);
    // Without vertices or a full triangle the mesh is just its 48-byte header, even if the vertex
    // count in it is not zero.
    if (m.vertices.empty() || m.indices.size() < 3)
        return;
    for (const SamSourceVertex& v : m.vertices) {
        PutFloats(out, v.position, 3);
        PutFloats(out, v.normal, 3);
        PutFloats(out, v.uv, 2);
        // A rigid vertex takes 32 bytes. A skinned one adds a 2-byte count and 6 bytes per
        // influence, so two influences make 46.
        if (!m.skinned)
            continue;
        Put16(out, int(v.influences.size()));
        for (const SamSourceInfluence& inf : v.influences) {
            Put16(out, inf.bone);
            PutFloat(out, inf.weight);
        }
    }
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        for (int k = 0; k < 3; ++k)
            Put16(out, m.indices[i + k]);
}

void EncodeAnimation(const SamSourceAnimation& a, std::vector<uint8_t>& out)
{
    // The first frame fixes the number of keys written for every frame.
    size_t tracks = a.frames.empty() ? 0 : a.frames[0].size();
    Put16(out, int(tracks));
    Put16(out, int(a.frames.size()));
    Put16(out, a.frameDuration);
    Put16(out, int(a.overrides.size()));
    Put16(out, 0);
    // Ends a 35-byte header. Overrides take 8 bytes each and keys 30, so one override and ten
    // frames of two keys make 35 + 8 + 600 = 643 bytes.
    PutName(out, a.name, 25);
    for (const SamSourceOverride& o : a.overrides) {
        Put16(out, o.bone);
        Put32(out, uint32_t(o.kind));
        Put16(out, o.value);
    }
    for (const std::vector<SamSourceKey>& frame : a.frames)
        for (size_t k = 0; k < tracks; ++k) {
            // A shorter frame is filled up with keys for bone 0 at the origin with rotation 0, 0,
            // 0, 1, and keys beyond the track count are dropped. SamParseText rejects uneven
            // frames, so this matters for models built in other ways.
            SamSourceKey key = k < frame.size() ? frame[k] : SamSourceKey{0, {0, 0, 0}, {0, 0, 0, 1}};
            Put16(out, key.bone);
            PutFloats(out, key.position, 3);
            PutFloats(out, key.rotation, 4);
        }
}

}  // namespace

bool SamParseText(const std::string& text, SamSource* out, std::string* error)
{
    *out = SamSource();
    Parser parser{out, error, 0};
    auto statement = [&parser](int line, const std::string& word, std::istringstream& in) {
        parser.line = line;
        return parser.Statement(word, in);
    };
    // On success parser.line ends as the total number of lines, so a key count error below names
    // the end of the text rather than a frame's own line.
    if (!ReadStatements(text, &parser.line, statement))
        return false;
    for (const SamSourceAnimation& a : out->animations)
        for (const std::vector<SamSourceKey>& frame : a.frames)
            if (frame.size() != a.frames[0].size())
                return parser.Fail("animation " + a.name + ": frames with different key counts");
    return true;
}

void SamEncode(const SamSource& source, SamChunkImages* out)
{
    // Everything below appends, so a reused output must be emptied first.
    for (std::vector<uint8_t>& c : out->chunk)
        c.clear();
    // Rigid and skinned meshes are counted in advance because the header holds both totals, while
    // the meshes themselves keep their source order.
    int rigid = 0, skinned = 0;
    for (const SamSourceMesh& m : source.meshes)
        (m.skinned ? skinned : rigid)++;
    std::vector<uint8_t>& header = out->chunk[1];
    Put16(header, int(source.bones.size()));
    Put32(header, 0);
    Put16(header, rigid);
    Put16(header, skinned);
    Put16(header, int(source.animations.size()));
    // Completes a header of 52 bytes: 12 of counts and zeros, then the 40-byte name.
    PutName(header, source.texture, 40);
    // Each bone takes 72 bytes, in declaration order, since parents, influences and keys refer to
    // bones by index.
    for (const SamSourceBone& b : source.bones) {
        PutName(out->chunk[2], b.name, 40);
        Put16(out->chunk[2], 0);
        Put16(out->chunk[2], b.parent);
        PutFloats(out->chunk[2], b.position, 3);
        PutFloats(out->chunk[2], b.rotation, 4);
    }
    for (const SamSourceMesh& m : source.meshes)
        EncodeMesh(m, out->chunk[3]);
    for (const SamSourceAnimation& a : source.animations)
        EncodeAnimation(a, out->chunk[5]);
}

bool SamWriteFile(const char* path, const SamChunkImages& chunks, const char* format, unsigned version)
{
    TaggedFile file;
    if (file.Open(path, TAGGED_WRITE) != TAGGED_OK)
        return false;
    file.SetFormatName(format);
    file.SetVersion(version);
    static const uint32_t ids[] = {1, 2, 3, 5};
    for (uint32_t id : ids) {
        // The animation chunk is left out when there are no animations; chunks 1, 2 and 3 are
        // added even when empty.
        if (id == 5 && chunks.chunk[5].empty())
            continue;
        file.AddChunk(id);
        if (!chunks.chunk[id].empty())
            file.AppendChunk(id, unsigned(chunks.chunk[id].size()), chunks.chunk[id].data());
    }
    // Success depends on the close as well, so a file that cannot be finished is reported as a
    // failure.
    return file.Close() == TAGGED_OK;
}
