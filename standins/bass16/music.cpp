// Tracker music through libxmp (Debian's source, built static by the
// build): one player context per music, rendered at the mixing rate.
#include "bass_local.h"

#define BUILDING_STATIC
#include <xmp.h>

#include <string.h>

#include <limits>

namespace bass {

struct Music
{
    xmp_context context = nullptr;
    uint32_t rate = 44100;
    bool loop = false;
    bool ended = false;
    // The frame libxmp rendered last and how much of it was mixed.
    std::vector<int16_t> frame;
    size_t frameAt = 0;
    xmp_frame_info info;
};

namespace {

const char* LoadError(int code)
{
    switch (code) {
    case -XMP_ERROR_FORMAT: return "libxmp does not know the module format";
    case -XMP_ERROR_LOAD: return "libxmp found the module damaged";
    case -XMP_ERROR_SYSTEM: return "libxmp ran out of memory";
    default: return "libxmp refused the module";
    }
}

bool TagAt(const uint8_t* bytes, size_t size, size_t at, const char* tag)
{
    const size_t n = strlen(tag);
    return size >= at + n && memcmp(bytes + at, tag, n) == 0;
}

// The module formats of the library: 31-instrument MOD (its tag at byte
// 1080), MTM, S3M, XM and IT. libxmp knows many more; they are refused.
bool KnownFormat(const uint8_t* b, size_t size)
{
    if (TagAt(b, size, 0, "Extended Module: ") || TagAt(b, size, 0, "IMPM") || TagAt(b, size, 0, "MTM") ||
        TagAt(b, size, 44, "SCRM"))
        return true;
    if (size < 1084)
        return false;
    const uint8_t* t = b + 1080;
    static const char* const tags[] = {"M.K.", "M!K!", "FLT4", "FLT8", "4CHN", "6CHN", "8CHN"};
    for (const char* tag : tags) {
        if (memcmp(t, tag, 4) == 0)
            return true;
    }
    // "xxCH": 10 to 32 channels.
    return t[0] >= '0' && t[0] <= '9' && t[1] >= '0' && t[1] <= '9' && t[2] == 'C' && t[3] == 'H';
}

}  // namespace

Music* MusicCreate(const uint8_t* bytes, size_t size, uint32_t rate, bool loop, const char** why)
{
    if (size > size_t(std::numeric_limits<long>::max())) {
        *why = "module too large";
        return nullptr;
    }
    if (!KnownFormat(bytes, size)) {
        *why = "not a MOD, MTM, S3M, XM or IT module";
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
    m->frame.clear();
    m->frameAt = 0;
    m->ended = false;
}

namespace {

// Renders the next frame into the music's buffer. Frame sizes come from the
// module's tempo: one outside libxmp's own bound (a damaged module's
// timing) ends the music rather than be trusted.
bool NextFrame(Music* m)
{
    if (xmp_play_frame(m->context) < 0)
        return false;
    xmp_get_frame_info(m->context, &m->info);
    if (!m->loop && m->info.loop_count > 0)
        return false;
    const int bytes = m->info.buffer_size;
    if (bytes <= 0 || bytes > XMP_MAX_FRAMESIZE || bytes % 4 != 0 || !m->info.buffer)
        return false;
    const int16_t* data = static_cast<const int16_t*>(m->info.buffer);
    m->frame.assign(data, data + bytes / 2);
    m->frameAt = 0;
    return true;
}

}  // namespace

bool MusicMix(Music* m, float* mix, uint32_t frames, float gainLeft, float gainRight)
{
    uint32_t done = 0;
    while (done < frames && !m->ended) {
        if (m->frameAt >= m->frame.size()) {
            if (!NextFrame(m)) {
                m->ended = true;
                break;
            }
        }
        const size_t left = (m->frame.size() - m->frameAt) / 2;
        const uint32_t n = left < frames - done ? uint32_t(left) : frames - done;
        const int16_t* f = m->frame.data() + m->frameAt;
        for (uint32_t i = 0; i < n; ++i) {
            mix[2 * (done + i)] += float(f[2 * i]) * gainLeft;
            mix[2 * (done + i) + 1] += float(f[2 * i + 1]) * gainRight;
        }
        m->frameAt += size_t(n) * 2;
        done += n;
    }
    return !m->ended || done > 0;
}

}  // namespace bass
