// The entity registry's loader on the render device and the sound library:
// models and their textures through AnimatedModel, particle-system
// templates through PSystem, samples through bass.dll, bound at run time
// from the program's folder as the application binds it. Without the DLL
// (or one of its calls) every sample fails to load.
#pragma once

#include "registry.h"

class RenderDevice;

class DeviceEntityLoader : public EntityLoader
{
public:
    explicit DeviceEntityLoader(RenderDevice* device);

    AnimatedModel* LoadModel(const char* file, const char* texture, int* textureHandle) override;
    void FreeModel(AnimatedModel* model) override;
    PSystem* LoadPsys(const char* file) override;
    void FreePsys(PSystem* system) override;
    uint32_t SampleLoad(const void* bytes, unsigned length, int maxPlaybacks, unsigned flags) override;
    bool SampleGetSetup(uint32_t sample, SampleSetup& setup) override;
    bool SampleSetSetup(uint32_t sample, const SampleSetup& setup) override;
    int ErrorGetCode() override;
    void ModelMeshes(AnimatedModel* model, std::vector<ModelMeshStrips>& out) override;

private:
    RenderDevice* m_device;
};
