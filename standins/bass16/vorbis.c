/* stb_vorbis (Debian's libstb-dev) built for memory decoding only. */
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>

#include "vorbis.h"

#include <string.h>

/* The decoder's set-up and working memory comes from one block of this
   size: a damaged header that declares huge tables fails inside the block
   instead of asking the heap for gigabytes (the library's clean-up after a
   failed heap request frees pointers it never set). Real files need a few
   hundred kilobytes. */
#define SETUP_BYTES (8 * 1024 * 1024)
/* Frames decoded in one call, and the output's first room in frames. */
#define STEP_FRAMES 4096
/* More comments than any real file holds. */
#define MAX_COMMENTS 65536

static unsigned ReadLe32(const unsigned char* p)
{
    return (unsigned)p[0] | (unsigned)p[1] << 8 | (unsigned)p[2] << 16 | (unsigned)p[3] << 24;
}

/* Whether the comment header's lengths fit in the file. The library takes
   them as they stand: a length near 2^31 wraps its size arithmetic and it
   writes far outside its memory, and a failed comment allocation leaves
   pointers its clean-up then frees. The header is read where it starts
   (it sits whole in one page in every encoder's output); a header that
   crosses a page there reads as too long and the file is refused. */
/* Steps *at past one length-prefixed string (the vendor text or a
   comment); 0 when the length word or the text runs past the end. */
static int SkipString(const unsigned char* data, int length, int* at)
{
    unsigned n;
    if (length - *at < 4)
        return 0;
    n = ReadLe32(data + *at);
    *at += 4;
    if (n > (unsigned)(length - *at))
        return 0;
    *at += (int)n;
    return 1;
}

static int CommentsFit(const unsigned char* data, int length)
{
    static const unsigned char tag[7] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    int at = 0, i;
    unsigned count;
    while (at + 7 <= length && memcmp(data + at, tag, 7) != 0)
        ++at;
    if (at + 7 > length)
        return 1; /* no comment header: the library refuses the file itself */
    at += 7;
    if (!SkipString(data, length, &at))
        return 0;
    if (length - at < 4)
        return 0;
    count = ReadLe32(data + at);
    at += 4;
    if (count > MAX_COMMENTS)
        return 0;
    for (i = 0; i < (int)count; ++i) {
        if (!SkipString(data, length, &at))
            return 0;
    }
    return 1;
}

int VorbisDecode(const unsigned char* data, int length, int maxFrames, int* channels, int* rate, short** output)
{
    stb_vorbis_alloc block;
    stb_vorbis* v;
    stb_vorbis_info info;
    short* out = 0;
    int room = 0, frames = 0, error = 0;
    if (!CommentsFit(data, length))
        return -1;
    block.alloc_buffer = (char*)malloc(SETUP_BYTES);
    block.alloc_buffer_length_in_bytes = SETUP_BYTES;
    if (!block.alloc_buffer)
        return -1;
    v = stb_vorbis_open_memory(data, length, &error, &block);
    if (!v) {
        free(block.alloc_buffer);
        return -1;
    }
    info = stb_vorbis_get_info(v);
    *channels = info.channels;
    *rate = (int)info.sample_rate;
    for (;;) {
        int n;
        if (frames + STEP_FRAMES > room) {
            short* grown;
            room = room ? 2 * room : 4 * STEP_FRAMES;
            grown = (short*)realloc(out, (size_t)room * (size_t)info.channels * sizeof(short));
            if (!grown) {
                frames = -1;
                break;
            }
            out = grown;
        }
        n = stb_vorbis_get_frame_short_interleaved(v, info.channels, out + (size_t)frames * (size_t)info.channels,
                                                    STEP_FRAMES * info.channels);
        if (n <= 0)
            break;
        frames += n;
        /* A damaged stream can go on producing frames: past the longest
           sample the caller takes, the rest is not decoded. */
        if (frames > maxFrames) {
            frames = -1;
            break;
        }
    }
    stb_vorbis_close(v);
    free(block.alloc_buffer);
    if (frames <= 0) {
        free(out);
        return -1;
    }
    *output = out;
    return frames;
}
