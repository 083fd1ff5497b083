// The entity registry: for every effect id at most one model, one particle
// system, one light and one sound, declared in entity files ("entities" root
// of "entity" elements with "class" and "id") and loaded once at start-up.
//
// What the renderer and the sound library must do for it goes through an
// EntityLoader handed in, so the registry itself stays headless: models and
// particle systems are opaque pointers owned by the registry and freed
// through the loader. Every failure is one log line and a skipped entity.
#pragma once

#include <stdint.h>

#include <vector>

#include "effectids.h"
#include "stringkvx.h"

class AnimatedModel;
class PSystem;
class XmlDocument;
class XmlNode;

// The facing angle triples of a model, in radians: right, left, up, down.
enum ModelAngle
{
    ROT_XR,
    ROT_YR,
    ROT_ZR,
    ROT_XL,
    ROT_YL,
    ROT_ZL,
    ROT_XU,
    ROT_YU,
    ROT_ZU,
    ROT_XD,
    ROT_YD,
    ROT_ZD,
    MODEL_ANGLE_COUNT
};

struct ModelEntity
{
    AnimatedModel* model = nullptr;
    String name;
    float scale = 1.0f;
    float angles[MODEL_ANGLE_COUNT] = {};
    int envMode = 0;
    float envOnDist = 0.0f;
    int autoRotate = 0;
    int texture = -1;  // the model's texture handle (-1: none), for the draw order
};

struct PsysEntity
{
    PSystem* system = nullptr;
    String name;
};

struct LightEntity
{
    float radius = 500.0f;
    uint32_t color = 0xffffffff;
    int timeToLive = 0;
    String name;
    int flare = 0;
};

struct SoundEntity
{
    int threeD = 0;
    uint32_t sample = 0;
    String name;
};

// Sample load flags and the 3-D setup values the registry uses.
const unsigned SAMPLE_FLAG_3D = 8;
const unsigned SAMPLE_FLAG_MUTEMAX = 32;
const unsigned SAMPLE_FLAG_VAM = 64;
const int SAMPLE_MAX_PLAYBACKS = 2;

// The part of a sample's information the registry changes.
struct SampleSetup
{
    unsigned flags;
    int mode3d;  // 0 normal
    float minDist;
    float maxDist;
    int vam;
};

// One mesh of a model as the shared model buffers see it. A rigid mesh
// puts its strip vertices (32 bytes each, vertex format 1) and its strip
// indices raised by its first vertex into the shared buffers; a skinned one
// only its indices, unchanged. firstVertex / firstIndex receive where the
// mesh starts (-1 when its model was left out).
struct ModelMeshStrips
{
    bool rigid;
    unsigned vertexCount;
    unsigned indexCount;
    const void* vertices;
    const uint16_t* indices;
    int* firstVertex;
    int* firstIndex;
};

const unsigned MODEL_VERTEX_STRIDE = 32;

// The render device's side of the shared model buffers: one vertex buffer
// of vertex format 1 and one 16-bit index buffer, created with flags 0.
class ModelBufferTarget
{
public:
    virtual ~ModelBufferTarget() {}
    virtual bool Create(unsigned vertices, unsigned indices) = 0;
    // Null on failure.
    virtual void* LockVertices() = 0;
    virtual uint16_t* LockIndices() = 0;
    // Unlocks what is locked.
    virtual void Unlock() = 0;
    // Releases both buffers.
    virtual void Release() = 0;
};

class EntityLoader
{
public:
    virtual ~EntityLoader() {}
    // A loaded model with its texture (texture may be ""), or null;
    // *textureHandle = its texture handle or -1.
    virtual AnimatedModel* LoadModel(const char* file, const char* texture, int* textureHandle) = 0;
    virtual void FreeModel(AnimatedModel* model) = 0;
    virtual PSystem* LoadPsys(const char* file) = 0;
    virtual void FreePsys(PSystem* system) = 0;
    // A sample handle (0 on failure) from bytes in memory.
    virtual uint32_t SampleLoad(const void* bytes, unsigned length, int maxPlaybacks, unsigned flags) = 0;
    virtual bool SampleGetSetup(uint32_t sample, SampleSetup& setup) = 0;
    virtual bool SampleSetSetup(uint32_t sample, const SampleSetup& setup) = 0;
    // The sound library's code of its last failure.
    virtual int ErrorGetCode() = 0;
    // The meshes of a loaded model, in their order.
    virtual void ModelMeshes(AnimatedModel* model, std::vector<ModelMeshStrips>& out) = 0;
};

// The text of a sound library error code: 1 "BASS_ERROR_MEM", 2
// "BASS_ERROR_FILEOPEN", 6 "BASS_ERROR_FORMAT", 8 "BASS_ERROR_INIT", 20
// "BASS_ERROR_ILLPARAM", 21 "BASS_ERROR_NO3D", -1 "BASS_ERROR_UNKNOWN", any
// other code "".
const char* BassErrorName(int code);

const int BASS_ERROR_CODE_FILEOPEN = 2;

class EntityRegistry
{
public:
    // loader may be null: then every model, particle system and sound fails
    // to load (lights still enter).
    explicit EntityRegistry(EntityLoader* loader);
    ~EntityRegistry();
    EntityRegistry(const EntityRegistry&) = delete;
    EntityRegistry& operator=(const EntityRegistry&) = delete;

    // Loads one entity file through the virtual file system. False with one
    // log line when it cannot be read or parsed or has no "entities" root; a
    // failing entity does not stop the file.
    bool LoadModels(const char* file);
    // The dispatch on a parsed document (no file access).
    bool LoadDocument(XmlDocument* document);
    bool AddModel(XmlNode* entity);
    bool AddPsys(XmlNode* entity);
    bool AddLight(XmlNode* entity);
    bool AddSound(XmlNode* entity);
    // Fills the shared model buffers from every model, in id order: false
    // with one log line when they cannot be created or locked (then nothing
    // is written). No buffers when there are no vertices or no indices; a
    // model whose vertices would pass index 65535 is left out with one line.
    bool BuildModelBuffers(ModelBufferTarget& target);
    // Frees every entry of the four tables; samples stay with the sound
    // library.
    void FreeModels();

    // Lookups by id; null outside 0..103 or without an entry.
    ModelEntity* Model(int id) const;
    PsysEntity* Psys(int id) const;
    LightEntity* Light(int id) const;
    SoundEntity* Sound(int id) const;

private:
    EntityLoader* m_loader;
    ModelEntity* m_models[EFFECT_COUNT];
    PsysEntity* m_psys[EFFECT_COUNT];
    LightEntity* m_lights[EFFECT_COUNT];
    SoundEntity* m_sounds[EFFECT_COUNT];
};
