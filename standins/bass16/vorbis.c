/* Ogg Vorbis decoding through Debian's libogg and libvorbisfile, reading
   the file from memory through the library's callbacks. The file is read
   as a stream, from its start to its end, without seeking: the library's
   search for the links of a seekable file loses memory when it meets a
   damaged one, and a sample is decoded whole anyway. */
#include "vorbis.h"

#include <stdlib.h>
#include <string.h>

#include <vorbis/vorbisfile.h>

/* The file in memory and the read position the callbacks move. */
typedef struct
{
    const unsigned char* data;
    size_t length;
    size_t at;
} MemoryFile;

struct VorbisStream
{
    MemoryFile file;
    OggVorbis_File vf;
    int channels;
    long rate;
    int ended; /* a later link changed the layout */
};

static size_t MemoryRead(void* ptr, size_t size, size_t count, void* source)
{
    MemoryFile* f = (MemoryFile*)source;
    size_t items, rest = f->length - f->at;
    if (size == 0)
        return 0;
    items = rest / size < count ? rest / size : count;
    memcpy(ptr, f->data + f->at, items * size);
    f->at += items * size;
    return items;
}

/* The cause of a refused open, by the library's error code. */
static const char* OpenCause(int code)
{
    switch (code) {
    case OV_ENOTVORBIS:
        return "Ogg data is not Vorbis";
    case OV_EVERSION:
        return "Ogg Vorbis version not supported";
    case OV_EBADHEADER:
        return "Ogg Vorbis headers damaged";
    case OV_EREAD:
    case OV_EFAULT:
        return "Ogg Vorbis headers could not be read";
    default:
        return "Ogg Vorbis file could not be opened";
    }
}

VorbisStream* VorbisOpen(const unsigned char* data, size_t length, int* channels, long* rate, const char** why)
{
    static const ov_callbacks callbacks = {MemoryRead, NULL, NULL, NULL};
    vorbis_info* info;
    int code;
    VorbisStream* s = (VorbisStream*)calloc(1, sizeof(*s));
    if (!s) {
        *why = "out of memory for the Ogg Vorbis decoder";
        return NULL;
    }
    s->file.data = data;
    s->file.length = length;
    code = ov_open_callbacks(&s->file, &s->vf, NULL, 0, callbacks);
    if (code < 0) {
        /* The library has cleared its state itself on a failed open. */
        free(s);
        *why = OpenCause(code);
        return NULL;
    }
    info = ov_info(&s->vf, -1);
    s->channels = info->channels;
    s->rate = info->rate;
    *channels = s->channels;
    *rate = s->rate;
    return s;
}

int VorbisRead(VorbisStream* stream, short* out, int frames, const char** why)
{
    const int frameBytes = 2 * stream->channels;
    int done = 0;
    while (done < frames && !stream->ended) {
        int link = 0;
        long n = ov_read(&stream->vf, (char*)(out + (size_t)done * (size_t)stream->channels),
                         (frames - done) * frameBytes, 0, 2, 1, &link);
        if (n == OV_HOLE)
            continue;
        if (n < 0) {
            *why = "Ogg Vorbis audio data damaged";
            return -1;
        }
        if (n == 0)
            break;
        /* A chained stream ends where a link changes its layout: the frames
           already written are in the first link's. */
        if (link != 0) {
            const vorbis_info* info = ov_info(&stream->vf, link);
            if (!info || info->channels != stream->channels || info->rate != stream->rate) {
                stream->ended = 1;
                break;
            }
        }
        done += (int)(n / frameBytes);
    }
    return done;
}

void VorbisClose(VorbisStream* stream)
{
    if (!stream)
        return;
    ov_clear(&stream->vf);
    free(stream);
}
