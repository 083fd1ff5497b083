// JPEG decoding through libjpeg-turbo for the D3DX layer (see jpeg.h). Its
// error handler jumps back to JpegDecode's guard; what the library warns
// about (corrupt data it would patch over, a file that ends early) is
// refused the same way.
#include "jpeg.h"

#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <jerror.h>
#include <jpeglib.h>

_Static_assert(JPEG_REASON_BYTES >= JMSG_LENGTH_MAX, "libjpeg's messages fit the cause");

// A progressive or multi-scan file is held as coefficients (two bytes a
// sample) until its last scan: 512 MiB holds an 8192 x 8192 colour picture
// at full chroma resolution. Past it the file is refused before the library
// asks for the memory (libjpeg's own limit stays as a second bound).
#define JPEG_MEMORY_LIMIT (512L << 20)
// A scan can cover the whole picture in a few bytes, so their number bounds
// the time a file may cost; libjpeg-turbo's TurboJPEG layer draws the line at
// 500, far past what encoders write (about 10).
#define JPEG_SCAN_LIMIT 500
// Rows asked of the sink at a time.
#define JPEG_BAND_ROWS 16

typedef struct Decoder
{
    struct jpeg_decompress_struct info;  // first: the library's callbacks get its address
    struct jpeg_error_mgr error;
    struct jpeg_progress_mgr progress;
    jmp_buf jump;
    char* reason;
} Decoder;

static int Fail(char* reason, const char* format, ...) __attribute__((format(printf, 2, 3)));
static int Fail(char* reason, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(reason, JPEG_REASON_BYTES, format, args);
    va_end(args);
    return 0;
}

static void Refuse(j_common_ptr info)
{
    Decoder* d = (Decoder*)info;
    (*info->err->format_message)(info, d->reason);
    longjmp(d->jump, 1);
}

// Level -1 is a warning about the data; higher levels are trace lines.
static void OnMessage(j_common_ptr info, int level)
{
    if (level < 0)
        Refuse(info);
}

static void CountScans(j_common_ptr info)
{
    Decoder* d = (Decoder*)info;
    if (d->info.input_scan_number > JPEG_SCAN_LIMIT) {
        Fail(d->reason, "more than %d scans", JPEG_SCAN_LIMIT);
        longjmp(d->jump, 1);
    }
}

// Bit of a Huffman table in the set a walk has seen defined.
static uint32_t TableBit(int ac, int id) { return 1u << (ac * 16 + (id & 15)); }

// The Huffman tables of one DHT segment, added to *defined; 0 when the
// segment does not parse, which libjpeg then refuses with its own cause.
static int AddTables(const uint8_t* s, size_t length, uint32_t* defined)
{
    size_t at = 0;
    while (at < length) {
        size_t count = 0;
        for (int i = 1; i <= 16 && at + 17 <= length; ++i)
            count += s[at + i];
        if (at + 17 > length || count > 256 || count > length - at - 17)
            return 0;
        *defined |= TableBit(s[at] >> 4 & 1, s[at] & 15);
        at += 17 + count;
    }
    return 1;
}

// 1 when the scan (its SOS segment's body) uses only tables in defined.
static int ScanTablesDefined(const uint8_t* s, size_t length, int progressive, uint32_t defined, int scan,
                             char* reason)
{
    size_t components = length ? s[0] : 0;
    if (length < 1 + 2 * components + 3)
        return 1;
    uint8_t ss = s[1 + 2 * components], ah = s[3 + 2 * components] >> 4;
    int dc = !progressive || (ss == 0 && ah == 0), ac = !progressive || ss != 0;
    for (size_t i = 0; i < components; ++i) {
        uint8_t tables = s[2 + 2 * i];
        if (dc && !(defined & TableBit(0, tables >> 4)))
            return Fail(reason, "scan %d uses DC Huffman table %d, which no DHT segment defined", scan, tables >> 4);
        if (ac && !(defined & TableBit(1, tables & 15)))
            return Fail(reason, "scan %d uses AC Huffman table %d, which no DHT segment defined", scan, tables & 15);
    }
    return 1;
}

// The end of a scan's entropy-coded data: the next marker that is neither a
// stuffed zero nor a restart marker.
static size_t SkipEntropyData(const uint8_t* p, size_t size, size_t at)
{
    for (; at + 1 < size; ++at)
        if (p[at] == 0xFF && p[at + 1] != 0 && p[at + 1] != 0xFF && (p[at + 1] < 0xD0 || p[at + 1] > 0xD7))
            return at;
    return size;
}

// libjpeg gives a scan that names a table no DHT segment defined one of the
// standard tables (for Motion JPEG frames, which leave them out), and so
// decodes such a file as good. A walk over the segments refuses it first.
// Whatever else is wrong with the file's structure is left to libjpeg: the
// walk stops where it finds it.
static int HuffmanTablesDefined(const uint8_t* p, size_t size, char* reason)
{
    uint32_t defined = 0;
    int progressive = 0, huffman = 1, scan = 0;
    size_t at = 2;
    while (at + 4 <= size && p[at] == 0xFF) {
        uint8_t marker = p[at + 1];
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == 0xD9)
            break;
        size_t length = (size_t)p[at + 2] << 8 | p[at + 3];
        if (length < 2 || length > size - at - 2)
            break;
        const uint8_t* body = p + at + 4;
        at += 2 + length;
        if (marker == 0xC4) {
            if (!AddTables(body, length - 2, &defined))
                break;
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC8 && marker != 0xCC) {
            progressive = (marker & 3) == 2;
            huffman = marker < 0xC8;
        } else if (marker == 0xDA) {
            if (huffman && !ScanTablesDefined(body, length - 2, progressive, defined, ++scan, reason))
                return 0;
            at = SkipEntropyData(p, size, at);
        }
    }
    return 1;
}

// Bytes of the coefficient buffer that a multi-scan file needs: every
// component's blocks, padded to whole MCUs.
static uint64_t CoefficientBytes(j_decompress_ptr info)
{
    uint64_t bytes = 0;
    for (int i = 0; i < info->num_components; ++i) {
        const jpeg_component_info* c = &info->comp_info[i];
        uint64_t across = ((uint64_t)c->width_in_blocks + c->h_samp_factor - 1) / c->h_samp_factor * c->h_samp_factor;
        uint64_t down = ((uint64_t)c->height_in_blocks + c->v_samp_factor - 1) / c->v_samp_factor * c->v_samp_factor;
        bytes += across * down * DCTSIZE2 * sizeof(JCOEF);
    }
    return bytes;
}

static int ReadHeader(Decoder* d, const uint8_t* data, size_t size, uint32_t maxDimension, JpegHeader* header)
{
    j_decompress_ptr info = &d->info;
    info->mem->max_memory_to_use = JPEG_MEMORY_LIMIT;
    info->progress = &d->progress;
    jpeg_mem_src(info, data, (unsigned long)size);
    jpeg_read_header(info, TRUE);
    if (info->image_width > maxDimension || info->image_height > maxDimension)
        return Fail(d->reason, "bad size %u x %u", info->image_width, info->image_height);
    if (info->jpeg_color_space != JCS_GRAYSCALE && info->jpeg_color_space != JCS_YCbCr &&
        info->jpeg_color_space != JCS_RGB)
        return Fail(d->reason, "colour space %d is not read (grey, YCbCr and RGB are)", (int)info->jpeg_color_space);
    if (jpeg_has_multiple_scans(info) && CoefficientBytes(info) > (uint64_t)JPEG_MEMORY_LIMIT)
        return Fail(d->reason, "a %u x %u picture of several scans needs more than %ld MiB", info->image_width,
                    info->image_height, JPEG_MEMORY_LIMIT >> 20);
    header->width = info->image_width;
    header->height = info->image_height;
    header->grey = info->jpeg_color_space == JCS_GRAYSCALE;
    return 1;
}

// Blue, green, red, alpha bytes are the little-endian ARGB word.
static int ReadPicture(Decoder* d, const JpegHeader* header, JpegRowSink sink, void* context)
{
    j_decompress_ptr info = &d->info;
    info->out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(info);
    if (info->output_width != header->width || info->output_height != header->height || info->output_components != 4)
        return Fail(d->reason, "output of %u x %u, %d components", info->output_width, info->output_height,
                    info->output_components);
    while (info->output_scanline < info->output_height) {
        uint32_t first = info->output_scanline, count = info->output_height - first;
        count = count < JPEG_BAND_ROWS ? count : JPEG_BAND_ROWS;
        uint32_t* band = sink(context, first, count);
        if (!band)
            return Fail(d->reason, "no memory for rows %u to %u", first, first + count - 1);
        JSAMPROW rows[JPEG_BAND_ROWS];
        for (uint32_t i = 0; i < count; ++i)
            rows[i] = (JSAMPROW)(band + (size_t)i * header->width);
        for (uint32_t done = 0; done < count;) {
            JDIMENSION n = jpeg_read_scanlines(info, rows + done, count - done);
            if (n == 0)
                return Fail(d->reason, "no rows after row %u", first + done);
            done += n;
        }
    }
    jpeg_finish_decompress(info);
    return 1;
}

// The only function with the jump's target: an error inside the library
// returns 0 here, with the cause already in d->reason.
static int Guarded(Decoder* d, const uint8_t* data, size_t size, uint32_t maxDimension, JpegHeader* header,
                   JpegRowSink sink, void* context)
{
    if (setjmp(d->jump))
        return 0;
    jpeg_create_decompress(&d->info);
    if (!ReadHeader(d, data, size, maxDimension, header))
        return 0;
    return !sink || ReadPicture(d, header, sink, context);
}

int JpegDecode(const uint8_t* data, size_t size, uint32_t maxDimension, JpegHeader* header, JpegRowSink sink,
               void* context, char reason[JPEG_REASON_BYTES])
{
    memset(header, 0, sizeof(*header));
    reason[0] = 0;
    if (!HuffmanTablesDefined(data, size, reason))
        return 0;
    Decoder d;
    memset(&d, 0, sizeof(d));
    d.reason = reason;
    d.info.err = jpeg_std_error(&d.error);
    d.error.error_exit = Refuse;
    d.error.emit_message = OnMessage;
    d.progress.progress_monitor = CountScans;
    int ok = Guarded(&d, data, size, maxDimension, header, sink, context);
    jpeg_destroy_decompress(&d.info);
    if (!ok && !reason[0])
        Fail(reason, "refused");
    return ok;
}
