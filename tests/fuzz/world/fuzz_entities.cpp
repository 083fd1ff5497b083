// Entity dispatch fuzz target, without loaders: only lights can enter, and
// every table entry carries its id's name.
#include "fuzz_common.h"
#include "registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetGameLogHook(SilentLog);
    XmlDocument* document = NewXmlDocument();
    MemoryStream in(std::string((const char*)data, size));
    document->Load(in);
    if (!document->ErrorText()) {
        EntityRegistry registry(nullptr);
        registry.LoadDocument(document);
        for (int id = 0; id < EFFECT_COUNT; ++id) {
            Require(!registry.Model(id) && !registry.Psys(id) && !registry.Sound(id), "loaded without loader");
            if (registry.Light(id))
                Require(registry.Light(id)->name == EffectName(id), "light name");
        }
    }
    document->Release();
    return 0;
}
