/*
 * Fills four tables of entity records, indexed by effect id, from an XML list, and packs the
 * loaded models' meshes into shared vertex and index buffers. LoadDocument sends an entity by its
 * class to an Add method, which claims a free slot, gets an asset from the loader where one is
 * needed and stores a record. BuildModelBuffers walks the model table, so it has to run after
 * loading. FreeModels hands models and PSystem objects back to the loader, also from the
 * destructor, so the loader must outlive those records.
 */
#include "registry.h"

#include <string.h>

#include "gamelog.h"
#include "vfs.h"
#include "xml.h"

namespace {

// AddModel reads name i into angles[i], so the order here decides which angle an attribute sets.
const char* const angleNames[MODEL_ANGLE_COUNT] = {
    "rotXR", "rotYR", "rotZR", "rotXL", "rotYL", "rotZL", "rotXU", "rotYU", "rotZU", "rotXD", "rotYD", "rotZD",
};

// Angles stand in the XML in degrees and in the records in radians: 90 becomes about 1.5708.
const float DEGREES_TO_RADIANS = 3.14159265358979f / 180.0f;

// The id of entity when it is known and its table slot is free; otherwise
// -1 after one log line, "unknown effect id" or "already loaded" (what,
// "model" or "sound", names the table in the second).
template <class T>
int FreeSlot(XmlNode* entity, T* const* table, const char* op, const char* what)
{
    const char* idText = entity->Attribute("id");
    int id = EffectIdByName(idText ? idText : nullptr);
    if (id < 0) {
        // A missing attribute is logged as an empty string, because a null pointer must not reach
        // %s.
        GameLog("Game::%s unknown effect id = %s", op, idText ? idText : "");
        return -1;
    }
    // The first entity with an id keeps the slot. A duplicate is refused before its asset is
    // loaded, so there is nothing to give back.
    if (table[id]) {
        GameLog("Game::%s %s %s already loaded", op, what, idText ? idText : "");
        return -1;
    }
    return id;
}

// Turns a missing attribute into an empty string, so callers can pass text() on without a null
// test.
String AttributeText(XmlNode* entity, const char* name)
{
    const char* text = entity->Attribute(name);
    return String(text ? text : "");
}

}  // namespace

// A code that is not listed gives an empty string rather than null, so AddSound can print the
// result directly.
const char* BassErrorName(int code)
{
    switch (code) {
    case 1: return "BASS_ERROR_MEM";
    case 2: return "BASS_ERROR_FILEOPEN";
    case 6: return "BASS_ERROR_FORMAT";
    case 8: return "BASS_ERROR_INIT";
    case 20: return "BASS_ERROR_ILLPARAM";
    case 21: return "BASS_ERROR_NO3D";
    case -1: return "BASS_ERROR_UNKNOWN";
    default: return "";
    }
}

EntityRegistry::EntityRegistry(EntityLoader* loader) : m_loader(loader)
{
    // Null marks a free slot for FreeSlot and an empty one for FreeModels, so the tables must be
    // cleared before either runs.
    memset(m_models, 0, sizeof(m_models));
    memset(m_psys, 0, sizeof(m_psys));
    memset(m_lights, 0, sizeof(m_lights));
    memset(m_sounds, 0, sizeof(m_sounds));
}

EntityRegistry::~EntityRegistry() { FreeModels(); }

// True means that the "entities" section was found; an entity that fails to load is logged by its
// Add method and does not change the result.
bool EntityRegistry::LoadDocument(XmlDocument* document)
{
    // Two empty nodes serve as cursors: root is moved to the section, entity from sibling to
    // sibling. Either may be null, so both are tested again before the release.
    XmlNode* root = document->CreateNode(0, nullptr);
    XmlNode* entity = document->CreateNode(0, nullptr);
    bool found = root && entity && document->FirstChild(root, "entities");
    if (!found)
        GameLog("Game::LoadModels cannot find entities");
    if (found && root->FirstChild(entity, "entity")) {
        do {
            const char* type = entity->Attribute("class");
            // An entity without a class gets an empty kind and ends in the "cannot dispatch"
            // branch.
            String kind(type ? type : "");
            if (kind == "Model")
                AddModel(entity);
            else if (kind == "PSystem")
                AddPsys(entity);
            else if (kind == "Sound")
                AddSound(entity);
            else if (kind == "Light")
                AddLight(entity);
            else
                GameLog("Game::LoadModels cannot dispatch class %s", kind.text());
        } while (entity->NextSibling(entity, "entity"));
    }
    if (entity)
        entity->Release();
    if (root)
        root->Release();
    return found;
}

bool EntityRegistry::AddModel(XmlNode* entity)
{
    int id = FreeSlot(entity, m_models, "AddModel", "model");
    if (id < 0)
        return false;
    String file = AttributeText(entity, "file");
    String texture = AttributeText(entity, "tex");
    int textureHandle = -1;
    // Without a loader the model counts as not loadable, and the slot stays free.
    AnimatedModel* model = m_loader ? m_loader->LoadModel(file.text(), texture.text(), &textureHandle) : nullptr;
    if (!model) {
        GameLog("Game::AddModel cannot load model %s", file.text());
        return false;
    }
    // The record is made after the load has succeeded, so the failure paths above own nothing.
    ModelEntity* record = new ModelEntity;
    record->model = model;
    record->texture = textureHandle;
    record->name = EffectName(id);
    ReadIntAttribute(record->envMode, entity, "envMode");
    ReadFloatAttribute(record->envOnDist, entity, "envOnDist");
    ReadIntAttribute(record->autoRotate, entity, "autoRotate");
    ReadFloatAttribute(record->scale, entity, "scale");
    for (int i = 0; i < MODEL_ANGLE_COUNT; ++i) {
        ReadFloatAttribute(record->angles[i], entity, angleNames[i]);
        // The factor is applied whether or not the attribute was present, so a default angle in
        // ModelEntity is taken as degrees too.
        record->angles[i] *= DEGREES_TO_RADIANS;
    }
    m_models[id] = record;
    return true;
}

bool EntityRegistry::AddPsys(XmlNode* entity)
{
    int id = FreeSlot(entity, m_psys, "AddPsys", "model");
    if (id < 0)
        return false;
    String file = AttributeText(entity, "file");
    PSystem* system = m_loader ? m_loader->LoadPsys(file.text()) : nullptr;
    if (!system) {
        GameLog("Game::AddPsys cannot load model %s", file.text());
        return false;
    }
    PsysEntity* record = new PsysEntity;
    record->system = system;
    record->name = EffectName(id);
    m_psys[id] = record;
    return true;
}

// A light has no asset, so it needs no loader and fails only when FreeSlot refuses the id.
bool EntityRegistry::AddLight(XmlNode* entity)
{
    int id = FreeSlot(entity, m_lights, "AddLight", "model");
    if (id < 0)
        return false;
    LightEntity* record = new LightEntity;
    record->name = EffectName(id);
    ReadFloatAttribute(record->radius, entity, "radius");
    ReadIntAttribute(record->timeToLive, entity, "ttl");
    // The colour is read into a local and stored only when ReadHexAttribute reports success;
    // otherwise the record keeps its default.
    unsigned color = record->color;
    if (ReadHexAttribute(color, entity, "color"))
        record->color = color;
    ReadIntAttribute(record->flare, entity, "flare");
    m_lights[id] = record;
    return true;
}

bool EntityRegistry::AddSound(XmlNode* entity)
{
    int id = FreeSlot(entity, m_sounds, "AddSound", "sound");
    if (id < 0)
        return false;
    String file = AttributeText(entity, "file");
    int threeD = 0;
    ReadIntAttribute(threeD, entity, "threeD");
    // A missing file never reaches the sample loader.
    char* bytes = VfsLoadFile(file.text());
    uint32_t sample = 0;
    // This start value is what gets logged when the file cannot be read, since the block below is
    // then skipped.
    int error = BASS_ERROR_CODE_FILEOPEN;
    if (bytes) {
        unsigned flags = SAMPLE_FLAG_VAM | (threeD ? SAMPLE_FLAG_3D : 0);
        unsigned length = VfsLastSize();
        sample = m_loader ? m_loader->SampleLoad(bytes, length, SAMPLE_MAX_PLAYBACKS, flags) : 0;
        // The loader is asked for its error only after a failed load. With no loader the code is
        // -1, logged as BASS_ERROR_UNKNOWN.
        error = sample || !m_loader ? -1 : m_loader->ErrorGetCode();
        // The bytes are freed whether or not a sample was made, so SampleLoad must not keep a
        // pointer into them.
        VfsFreeFile(bytes);
    }
    if (!sample) {
        GameLog("Game::AddSound cannot load sound %s error %s", file.text(), BassErrorName(error));
        return false;
    }
    SampleSetup setup{};
    // A nonzero sample can only have come from the loader, so m_loader needs no test here. If the
    // setup cannot be read, the sample keeps the settings it was loaded with and is registered all
    // the same.
    if (m_loader->SampleGetSetup(sample, setup)) {
        setup.mode3d = 0;
        setup.minDist = 800.0f;
        setup.maxDist = 3000.0f;
        setup.flags |= SAMPLE_FLAG_MUTEMAX;
        setup.vam = 0;
        m_loader->SampleSetSetup(sample, setup);
    }
    SoundEntity* record = new SoundEntity;
    record->threeD = threeD;
    record->sample = sample;
    record->name = EffectName(id);
    m_sounds[id] = record;
    return true;
}

namespace {

// A mesh with its position in the shared buffers, counted in elements, not bytes. Positions are
// settled before the buffers exist, because Create needs the totals.
struct MeshPlace
{
    ModelMeshStrips mesh;
    int firstVertex;
    int firstIndex;
};

}  // namespace

// Works in two passes: the first gives the meshes their places and adds up the sizes, the second
// copies the data. A placed mesh gets its first vertex and first index only after its data is
// copied, so a failed Create or lock leaves those fields as they were.
bool EntityRegistry::BuildModelBuffers(ModelBufferTarget& target)
{
    std::vector<MeshPlace> places;
    uint64_t vertices = 0;
    uint64_t indices = 0;
    for (int id = 0; id < EFFECT_COUNT; ++id) {
        if (!m_models[id] || !m_loader)
            continue;
        std::vector<ModelMeshStrips> meshes;
        m_loader->ModelMeshes(m_models[id]->model, meshes);
        // Only rigid meshes put vertices into the shared buffer. With 60000 vertices placed, a
        // model of 5536 still fits, its last index being 65535; one of 5537 does not.
        uint64_t modelVertices = 0;
        for (const ModelMeshStrips& mesh : meshes)
            modelVertices += mesh.rigid ? mesh.vertexCount : 0;
        // Rigid indices are raised by the first vertex: every vertex of the
        // shared buffer must stay reachable by a 16-bit index.
        if (vertices + modelVertices > 65536) {
            GameLog("Game::BuildModelBuffers model %s left out: its vertices pass index 65535",
                    m_models[id]->name.text());
            // The model is left out as a whole, with -1 marking its meshes as having no place. The
            // totals are unchanged, so a smaller model later in the table may still fit.
            for (const ModelMeshStrips& mesh : meshes) {
                *mesh.firstVertex = -1;
                *mesh.firstIndex = -1;
            }
            continue;
        }
        for (const ModelMeshStrips& mesh : meshes) {
            places.push_back(MeshPlace{mesh, (int)vertices, (int)indices});
            vertices += mesh.rigid ? mesh.vertexCount : 0;
            indices += mesh.indexCount;
        }
    }
    // Nothing to share counts as success: no buffer is created and the placed meshes' fields are
    // not written.
    if (vertices == 0 || indices == 0)
        return true;
    // MeshPlace holds index positions as int, so a larger total is refused before a position is
    // used.
    if (indices > 0x7fffffff || !target.Create((unsigned)vertices, (unsigned)indices)) {
        GameLog("Game::BuildModelBuffers cannot create buffers of %u vertices and %u indices", (unsigned)vertices,
                (unsigned)indices);
        return false;
    }
    uint8_t* vertexData = (uint8_t*)target.LockVertices();
    uint16_t* indexData = vertexData ? target.LockIndices() : nullptr;
    if (!vertexData || !indexData) {
        GameLog("Game::BuildModelBuffers cannot lock the model buffers");
        // Unlock is called even if just one lock, or neither, succeeded, so the target has to
        // accept that.
        target.Unlock();
        target.Release();
        return false;
    }
    for (const MeshPlace& place : places) {
        const ModelMeshStrips& mesh = place.mesh;
        // A rigid mesh placed at vertex 1000 has its index 5 stored as 1005. Other meshes keep
        // indices relative to their own vertices.
        uint16_t raise = mesh.rigid ? (uint16_t)place.firstVertex : 0;
        for (unsigned k = 0; k < mesh.indexCount; ++k)
            indexData[(size_t)place.firstIndex + k] = (uint16_t)(mesh.indices[k] + raise);
        if (mesh.rigid && mesh.vertexCount)
            memcpy(vertexData + (size_t)place.firstVertex * MODEL_VERTEX_STRIDE, mesh.vertices,
                   (size_t)mesh.vertexCount * MODEL_VERTEX_STRIDE);
        *mesh.firstVertex = place.firstVertex;
        *mesh.firstIndex = place.firstIndex;
    }
    target.Unlock();
    return true;
}

// The loader frees the asset before the record that points to it is deleted. Slots are set to null
// afterwards, so a second call does nothing and the tables can be filled again.
void EntityRegistry::FreeModels()
{
    for (int id = 0; id < EFFECT_COUNT; ++id) {
        if (m_models[id] && m_loader)
            m_loader->FreeModel(m_models[id]->model);
        if (m_psys[id] && m_loader)
            m_loader->FreePsys(m_psys[id]->system);
        delete m_models[id];
        delete m_psys[id];
        delete m_lights[id];
        delete m_sounds[id];
        m_models[id] = nullptr;
        m_psys[id] = nullptr;
        m_lights[id] = nullptr;
        m_sounds[id] = nullptr;
    }
}

// This lookup and the three below accept any int: an id out of range gives null, just like an
// empty slot.
ModelEntity* EntityRegistry::Model(int id) const { return id >= 0 && id < EFFECT_COUNT ? m_models[id] : nullptr; }

PsysEntity* EntityRegistry::Psys(int id) const { return id >= 0 && id < EFFECT_COUNT ? m_psys[id] : nullptr; }

LightEntity* EntityRegistry::Light(int id) const { return id >= 0 && id < EFFECT_COUNT ? m_lights[id] : nullptr; }

SoundEntity* EntityRegistry::Sound(int id) const { return id >= 0 && id < EFFECT_COUNT ? m_sounds[id] : nullptr; }
