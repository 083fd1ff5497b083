/* stb_vorbis (Debian's libstb-dev) built for memory decoding only. */
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>

#include "vorbis.h"

int VorbisDecode(const unsigned char* data, int length, int* channels, int* rate, short** output)
{
    return stb_vorbis_decode_memory(data, length, channels, rate, output);
}
