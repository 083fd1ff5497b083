// Native fuzz target of the sample decoders (WAV and Ogg Vorbis): any
// input either decodes into whole frames or is refused with the format
// code; nothing reads outside the input.
#include <stdint.h>
#include <stdlib.h>

#include "bass_local.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bass::Pcm pcm;
    const char* why = "";
    bass::ShortData cut;
    int r = bass::DecodeSample(data, size, &pcm, &why, &cut);
    if (r != 0 && r != bass::kErrorFormat)
        abort();
    // A file cut short keeps less than its data chunk declares: the bytes
    // of its samples, one or two each.
    if (r == 0 && cut.declared != 0 &&
        (cut.kept >= cut.declared || cut.kept > size ||
         (cut.kept != pcm.data.size() && cut.kept != 2 * pcm.data.size())))
        abort();
    if (r == 0 &&
        (pcm.channels < 1 || pcm.channels > 2 || pcm.data.empty() || pcm.data.size() % size_t(pcm.channels) != 0))
        abort();
    if (r == 0)
        bass::MixDownToMono(&pcm);
    return 0;
}
