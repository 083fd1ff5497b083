// The layer's JPEG decoder over libjpeg-turbo, in C: libjpeg leaves by
// longjmp on an error, and that jump must cross no C++ object that needs its
// destructor, so every call into the library happens in jpeg.c, whose
// functions hold only plain data. Pixels go into memory that the caller
// owns, handed out band by band, so a file that fails half-way costs only
// the rows it reached.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// What the frame header says, read before any picture memory is asked for.
typedef struct JpegHeader
{
    uint32_t width;
    uint32_t height;
    int grey;  // one component; otherwise three (YCbCr or RGB)
} JpegHeader;

// Where rows [first, first + count) of the picture go, header.width ARGB
// words each, rows top first; valid until the next call. Null when there is
// no memory for them: the decoding then fails. Must not throw.
typedef uint32_t* (*JpegRowSink)(void* context, uint32_t first, uint32_t count);

// Longest cause a failure writes (libjpeg's own messages are shorter).
#define JPEG_REASON_BYTES 200

// Reads the JPEG file's header and, with a sink, decodes the picture into
// it. 1 on success; 0 with a one-line cause in reason (libjpeg's message
// text where the library found the fault) when the file is damaged, uses a
// Huffman table that it never defined, says something libjpeg warns about
// (corrupt data is refused, not patched over), is wider or higher than
// maxDimension, has more scans than a decoder should follow, or would need
// more decoder memory than the layer allows.
int JpegDecode(const uint8_t* data, size_t size, uint32_t maxDimension, JpegHeader* header, JpegRowSink sink,
               void* context, char reason[JPEG_REASON_BYTES]);

#ifdef __cplusplus
}
#endif
