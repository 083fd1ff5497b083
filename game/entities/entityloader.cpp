#include "entityloader.h"

#include <windows.h>

#include "animatedmodel.h"
#include "bass.h"
#include "bassbind.h"
#include "particles.h"
#include "stringkvx.h"

namespace {

// The calls of bass.dll the registry needs, bound once when first needed.
struct SampleLibrary
{
    decltype(&BASS_SampleLoad) sampleLoad;
    decltype(&BASS_SampleGetInfo) sampleGetInfo;
    decltype(&BASS_SampleSetInfo) sampleSetInfo;
    decltype(&BASS_ErrorGetCode) errorGetCode;
};

const SampleLibrary* Library()
{
    return BindBassTable<SampleLibrary>([](SampleLibrary& l) {
        return BindBassCall("BASS_SampleLoad", &l.sampleLoad) && BindBassCall("BASS_SampleGetInfo", &l.sampleGetInfo) &&
               BindBassCall("BASS_SampleSetInfo", &l.sampleSetInfo) &&
               BindBassCall("BASS_ErrorGetCode", &l.errorGetCode);
    });
}

static_assert(SAMPLE_FLAG_3D == BASS_SAMPLE_3D && SAMPLE_FLAG_MUTEMAX == BASS_SAMPLE_MUTEMAX &&
                  SAMPLE_FLAG_VAM == BASS_SAMPLE_VAM,
              "the registry's sample flags are the library's");

}  // namespace

DeviceEntityLoader::DeviceEntityLoader(RenderDevice* device) : m_device(device) {}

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
    const SampleLibrary* library = Library();
    return library ? library->sampleLoad(TRUE, bytes, 0, length, (DWORD)maxPlaybacks, flags) : 0;
}

bool DeviceEntityLoader::SampleGetSetup(uint32_t sample, SampleSetup& setup)
{
    const SampleLibrary* library = Library();
    BASS_SAMPLE info;
    if (!library || !library->sampleGetInfo(sample, &info))
        return false;
    setup.flags = info.flags;
    setup.mode3d = (int)info.mode3d;
    setup.minDist = info.mindist;
    setup.maxDist = info.maxdist;
    setup.vam = (int)info.vam;
    return true;
}

bool DeviceEntityLoader::SampleSetSetup(uint32_t sample, const SampleSetup& setup)
{
    // The rest of the sample's information stays as the library has it.
    const SampleLibrary* library = Library();
    BASS_SAMPLE info;
    if (!library || !library->sampleGetInfo(sample, &info))
        return false;
    info.flags = setup.flags;
    info.mode3d = (DWORD)setup.mode3d;
    info.mindist = setup.minDist;
    info.maxdist = setup.maxDist;
    info.vam = (DWORD)setup.vam;
    return library->sampleSetInfo(sample, &info) != FALSE;
}

int DeviceEntityLoader::ErrorGetCode()
{
    const SampleLibrary* library = Library();
    return library ? library->errorGetCode() : BASS_ERROR_UNKNOWN;
}

void DeviceEntityLoader::ModelMeshes(AnimatedModel* model, std::vector<ModelMeshStrips>& out)
{
    for (int i = 0; model && i < model->m_meshCount; ++i) {
        ModelMesh& mesh = model->m_meshes[i];
        ModelMeshStrips strips;
        strips.rigid = !mesh.skinned;
        strips.vertexCount = mesh.stripVertexCount > 0 ? (unsigned)mesh.stripVertexCount : 0;
        strips.indexCount = mesh.stripIndexCount > 0 ? (unsigned)mesh.stripIndexCount : 0;
        // A static model's rigid meshes are drawn in model space, the others
        // in the space of their bone.
        strips.vertices = model->m_static ? mesh.stripVertices : mesh.boneVertices;
        strips.indices = mesh.stripIndices;
        strips.firstVertex = &mesh.firstVertex;
        strips.firstIndex = &mesh.firstIndex;
        if (strips.rigid && !strips.vertices)
            strips.vertexCount = 0;
        if (!strips.indices)
            strips.indexCount = 0;
        out.push_back(strips);
    }
}
