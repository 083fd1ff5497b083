// Tracker music through libxmp (Debian's source, built static by the
// build): one player context per music, rendered at the mixing rate.
#include "bass_local.h"

#define BUILDING_STATIC
#include <xmp.h>

#include <limits>

namespace bass {

struct Music {
    xmp_context context = nullptr;
    uint32_t rate = 44100;
    bool loop = false;
    bool ended = false;
    std::vector<int16_t> buffer;
};

namespace {

const char* LoadError(int code)
{
    switch (code) {
    case -XMP_ERROR_FORMAT:
        return "libxmp does not know the module format";
    case -XMP_ERROR_LOAD:
        return "libxmp found the module damaged";
    case -XMP_ERROR_SYSTEM:
        return "libxmp ran out of memory";
    default:
        return "libxmp refused the module";
    }
}

}  // namespace

Music* MusicCreate(const uint8_t* bytes, size_t size, uint32_t rate, bool loop, const char** why)
{
    if (size > size_t(std::numeric_limits<long>::max())) {
        *why = "module too large";
        return nullptr;
    }
    Music* m = new Music;
    m->rate = rate;
    m->loop = loop;
    m->context = xmp_create_context();
    if (!m->context) {
        *why = "libxmp could not create a player";
        delete m;
        return nullptr;
    }
    int r = xmp_load_module_from_memory(m->context, bytes, long(size));
    if (r < 0) {
        *why = LoadError(r);
        xmp_free_context(m->context);
        delete m;
        return nullptr;
    }
    if (xmp_start_player(m->context, int(rate), 0) < 0) {
        *why = "libxmp cannot play at this mixing rate";
        xmp_release_module(m->context);
        xmp_free_context(m->context);
        delete m;
        return nullptr;
    }
    return m;
}

void MusicDestroy(Music* m)
{
    if (!m)
        return;
    xmp_end_player(m->context);
    xmp_release_module(m->context);
    xmp_free_context(m->context);
    delete m;
}

void MusicRewind(Music* m)
{
    xmp_end_player(m->context);
    xmp_start_player(m->context, int(m->rate), 0);
    xmp_play_buffer(m->context, nullptr, 0, 0);
    m->ended = false;
}

bool MusicMix(Music* m, float* mix, uint32_t frames, float gainLeft, float gainRight)
{
    if (m->ended)
        return false;
    m->buffer.resize(size_t(frames) * 2);
    // loop 0 plays on forever; 1 ends after the first pass.
    int r = xmp_play_buffer(m->context, m->buffer.data(), int(frames * 4), m->loop ? 0 : 1);
    if (r < 0) {
        m->ended = true;
        return false;
    }
    for (uint32_t i = 0; i < frames; ++i) {
        mix[2 * i] += float(m->buffer[2 * i]) * gainLeft;
        mix[2 * i + 1] += float(m->buffer[2 * i + 1]) * gainRight;
    }
    return true;
}

}  // namespace bass
