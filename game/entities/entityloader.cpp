/*
 * Loads and frees the models, particle systems and samples of the entities, using one render
 * device for graphics and GameSound for sound. A failed model or particle load releases what was
 * already made and returns null, so the caller never gets a half-loaded object. What loads
 * successfully belongs to the caller until it is handed to the matching Free method. ModelMeshes
 * exposes a model's strip data without copying it.
 */
#include "entityloader.h"

#include "animatedmodel.h"
#include "gamesound.h"
#include "particles.h"
#include "stringkvx.h"

DeviceEntityLoader::DeviceEntityLoader(RenderDevice* device) : m_device(device) {}

// The handle is set to -1 first, so a failed load leaves no stale texture in it. The texture is
// loaded only after the model succeeded.
AnimatedModel* DeviceEntityLoader::LoadModel(const char* file, const char* texture, int* textureHandle)
{
    *textureHandle = -1;
    AnimatedModel* model = new AnimatedModel;
    if (!model->Load(m_device, String(file), true)) {
        model->Release(m_device);
        delete model;
        return nullptr;
    }
    model->LoadTexture(m_device, String(texture));
    *textureHandle = model->m_texture;
    return model;
}

void DeviceEntityLoader::FreeModel(AnimatedModel* model)
{
    if (!model)
        return;
    // Release comes before delete because it needs the device, which the destructor is not given.
    model->Release(m_device);
    delete model;
}

PSystem* DeviceEntityLoader::LoadPsys(const char* file)
{
    PSystem* system = new PSystem;
    if (!system->Load(m_device, String(file))) {
        system->Release(m_device);
        delete system;
        return nullptr;
    }
    return system;
}

void DeviceEntityLoader::FreePsys(PSystem* system)
{
    if (!system)
        return;
    system->Release(m_device);
    delete system;
}

uint32_t DeviceEntityLoader::SampleLoad(const void* bytes, unsigned length, int maxPlaybacks, unsigned flags)
{
    return GameSound::SampleLoad(bytes, length, maxPlaybacks, flags);
}

bool DeviceEntityLoader::SampleGetSetup(uint32_t sample, SampleSetup& setup)
{
    return GameSound::SampleGetSetup(sample, setup);
}

bool DeviceEntityLoader::SampleSetSetup(uint32_t sample, const SampleSetup& setup)
{
    return GameSound::SampleSetSetup(sample, setup);
}

int DeviceEntityLoader::ErrorGetCode() { return GameSound::ErrorCode(); }

// Appends one entry per mesh in mesh order and does not clear out first; a null model adds
// nothing. The entries point into the model, including its firstVertex and firstIndex fields, so
// they are valid only while the model lives.
void DeviceEntityLoader::ModelMeshes(AnimatedModel* model, std::vector<ModelMeshStrips>& out)
{
    for (int i = 0; model && i < model->m_meshCount; ++i) {
        ModelMesh& mesh = model->m_meshes[i];
        ModelMeshStrips strips;
        strips.rigid = !mesh.skinned;
        // A negative count becomes 0 instead of wrapping to a huge unsigned number.
        strips.vertexCount = mesh.stripVertexCount > 0 ? (unsigned)mesh.stripVertexCount : 0;
        strips.indexCount = mesh.stripIndexCount > 0 ? (unsigned)mesh.stripIndexCount : 0;
        // A static model's rigid meshes are drawn in model space, the others
        // in the space of their bone.
        strips.vertices = model->m_static ? mesh.stripVertices : mesh.boneVertices;
        strips.indices = mesh.stripIndices;
        strips.firstVertex = &mesh.firstVertex;
        strips.firstIndex = &mesh.firstIndex;
        // A missing array gets a count of 0, so a reader that goes by the counts does not touch a
        // null pointer. Skinned meshes keep their vertex count even without vertices here.
        if (strips.rigid && !strips.vertices)
            strips.vertexCount = 0;
        if (!strips.indices)
            strips.indexCount = 0;
        out.push_back(strips);
    }
}
