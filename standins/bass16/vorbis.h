// Private: Ogg Vorbis through Debian's libvorbisfile, compiled apart in
// vorbis.c so the library's headers stay out of the C++ files.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VorbisStream VorbisStream;

// Opens an Ogg Vorbis file held in memory (the bytes stay the caller's and
// must outlive the stream); null with `why` naming the cause when the data
// is not Vorbis or its headers are damaged. `channels` and `rate` are the
// first logical stream's.
VorbisStream* VorbisOpen(const unsigned char* data, size_t length, int* channels, long* rate, const char** why);

// Decodes up to `frames` interleaved 16-bit frames into `out`: the frames
// written, 0 at the end of the data (or where a chained stream changes its
// channels or rate), or -1 with `why` when the audio data is damaged. A
// lost page is skipped, as the reference decoder's own player does.
int VorbisRead(VorbisStream* stream, short* out, int frames, const char** why);

// Frees the decoder; null is allowed.
void VorbisClose(VorbisStream* stream);

#ifdef __cplusplus
}
#endif
