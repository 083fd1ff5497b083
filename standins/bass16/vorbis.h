// Private: the one entry into stb_vorbis, compiled apart in vorbis.c.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Decodes a whole Ogg Vorbis file into interleaved 16-bit frames (free the
// result with free()); the number of frames, or -1 when the data is not
// Vorbis, is damaged, or runs past maxFrames frames.
int VorbisDecode(const unsigned char* data, int length, int maxFrames, int* channels, int* rate, short** output);

#ifdef __cplusplus
}
#endif
