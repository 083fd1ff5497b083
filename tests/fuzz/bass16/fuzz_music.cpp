// Native fuzz target of the tracker-music loader: any input is refused or
// loads and renders a few blocks without reading outside the input.
#include <stdint.h>

#include <vector>

#include "bass_local.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* why = "";
    bass::Music* m = bass::MusicCreate(data, size, 44100, true, &why);
    if (!m)
        return 0;
    std::vector<float> mix(2 * 1024);
    for (int i = 0; i < 4; ++i)
        bass::MusicMix(m, mix.data(), 1024, 1.0f, 1.0f);
    bass::MusicDestroy(m);
    return 0;
}
