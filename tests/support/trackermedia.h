// Tracker modules made by tests, byte by byte as each format lays them out
// (little-endian; MOD-family fields big-endian): a two-channel tune of one
// pattern whose one looped square-wave sample starts on row 0, in XM, IT,
// S3M and MTM, with the fields that hostile files change exposed, and a
// UNIC Tracker module (a MOD relative). Header only, C++ library alone, so
// the native fuzz programs use it too. Never committed as binaries.
#pragma once

#include <stdint.h>
#include <string.h>

#include <vector>

#include "soundmedia.h"

namespace basstest {

// The square wave every tune plays: 16 samples up, 16 down, as signed
// 8-bit values.
const int kSquareLength = 32;
const int kSquareLevel = 0x20;

inline int8_t SquareAt(int i) { return int8_t(i < kSquareLength / 2 ? kSquareLevel : -kSquareLevel); }

inline void PutText(std::vector<uint8_t>& b, const char* text, size_t width)
{
    const size_t n = strlen(text);
    for (size_t i = 0; i < width; ++i)
        b.push_back(i < n ? uint8_t(text[i]) : 0);
}

inline void PutZeros(std::vector<uint8_t>& b, size_t n) { b.insert(b.end(), n, 0); }

inline void Set16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b.at(at) = uint8_t(v);
    b.at(at + 1) = uint8_t(v >> 8);
}

// One cell of a pattern: an XM note (1 = C-0 .. 96, 49 = C-4) or 0, an
// instrument (1-based) or 0, an XM effect and its parameter.
struct XmCell
{
    int row, channel;
    uint8_t note, instrument, effect, param;
};

struct XmSpec
{
    int instruments = 1;  // 0: a module without any
    // The tracker name: FastTracker 2's own turns on libxmp's emulation of
    // its quirks (Lxx among them).
    const char* tracker = "FastTracker v2.00";
    std::vector<XmCell> cells = {{0, 0, 49, 1, 0, 0}, {0, 1, 49, 1, 0, 0}};
};

// An XM 1.04 module: 2 channels, one pattern of 16 rows; the instrument has
// one looped 8-bit sample and a volume envelope with a sustain point.
inline std::vector<uint8_t> MakeXm(const XmSpec& spec = XmSpec())
{
    const int channels = 2, rows = 16;
    std::vector<uint8_t> b;
    PutText(b, "Extended Module: ", 17);
    PutText(b, "test tune", 20);
    b.push_back(0x1A);
    PutText(b, spec.tracker, 20);
    Put16(b, 0x0104);
    Put32(b, 20 + 256);  // header size from here: the fields below and the orders
    Put16(b, 1);         // song length
    Put16(b, 0);         // restart
    Put16(b, channels);
    Put16(b, 1);  // patterns
    Put16(b, uint32_t(spec.instruments));
    Put16(b, 1);    // linear periods
    Put16(b, 6);    // speed
    Put16(b, 125);  // tempo
    PutZeros(b, 256);
    // The pattern, packed: a lone 0x80 is an empty cell.
    std::vector<uint8_t> data;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < channels; ++c) {
            const XmCell* cell = nullptr;
            for (const XmCell& x : spec.cells)
                if (x.row == r && x.channel == c)
                    cell = &x;
            if (!cell) {
                data.push_back(0x80);
                continue;
            }
            data.push_back(0x80 | 0x01 | 0x02 | 0x08 | 0x10);
            data.insert(data.end(), {cell->note, cell->instrument, cell->effect, cell->param});
        }
    }
    Put32(b, 9);  // pattern header size
    b.push_back(0);
    Put16(b, rows);
    Put16(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    for (int i = 0; i < spec.instruments; ++i) {
        Put32(b, 263);  // instrument header: 33 + 208 + 22 reserved
        PutText(b, "square", 22);
        b.push_back(0);
        Put16(b, 1);   // samples
        Put32(b, 40);  // sample header size
        PutZeros(b, 96);  // every note plays sample 0
        const uint32_t points[][2] = {{0, 64}, {8, 48}, {32, 0}};
        for (int p = 0; p < 12; ++p) {
            Put16(b, p < 3 ? points[p][0] : 0);
            Put16(b, p < 3 ? points[p][1] : 0);
        }
        PutZeros(b, 48);  // panning envelope
        b.insert(b.end(), {3, 0, 1, 0, 0, 0, 0, 0});  // points, sustain point 1
        b.push_back(0x01 | 0x02);                      // volume envelope on, sustain
        b.push_back(0);
        PutZeros(b, 4);  // vibrato
        Put16(b, 256);   // fade-out
        PutZeros(b, 22);
        Put32(b, kSquareLength);
        Put32(b, 0);
        Put32(b, kSquareLength);  // loop the whole sample
        b.insert(b.end(), {64, 0, 1, 128, 0, 0});  // volume, finetune, forward loop, pan
        PutText(b, "square", 22);
        int previous = 0;  // XM samples are stored as differences
        for (int s = 0; s < kSquareLength; ++s) {
            b.push_back(uint8_t(SquareAt(s) - previous));
            previous = SquareAt(s);
        }
    }
    return b;
}

// An IT envelope as the file holds it: flags (1 on, 2 loop, 4 sustain
// loop), the point count, loop and sustain loop indices.
struct ItEnvelope
{
    uint8_t flags = 0;
    uint8_t points = 0;
    uint8_t loopStart = 0, loopEnd = 0, sustainStart = 0, sustainEnd = 0;
};

// A sustained volume envelope: 64, 32, 64 and 0 at ticks 0, 4, 8 and 12,
// looping between points 0 and 2 while the key is held.
inline ItEnvelope SustainedEnvelope()
{
    ItEnvelope e;
    e.flags = 0x01 | 0x04;
    e.points = 4;
    e.sustainStart = 0;
    e.sustainEnd = 2;
    return e;
}

inline void PutItEnvelope(std::vector<uint8_t>& b, const ItEnvelope& e)
{
    b.insert(b.end(), {e.flags, e.points, e.loopStart, e.loopEnd, e.sustainStart, e.sustainEnd});
    const uint8_t levels[] = {64, 32, 64, 0};
    for (int p = 0; p < 25; ++p) {
        b.push_back(p < 4 ? levels[p] : 0);
        Put16(b, p < 4 ? uint32_t(4 * p) : 0);
    }
    b.push_back(0);
}

// The IT sample's fields that hostile files change: its flags (1 data, 8
// compressed, 16 loop, 32 sustain loop, 64 ping-pong loop, 128 ping-pong
// sustain loop), loop and sustain loop points, rate, and whether its data
// is left out, the pointer to it then at the end of the file.
struct ItSample
{
    uint8_t flags = 0x01 | 0x10;
    uint32_t loopStart = 0, loopEnd = kSquareLength;
    uint32_t sustainStart = 0, sustainEnd = 0;
    std::vector<uint8_t> data;  // the file's sample bytes; empty: the square wave
    uint32_t rate = 8363;
    bool dataAtEnd = false;
};

// Row 0 of MakeIt's pattern by default: channels 1 and 2 play C-5 with
// instrument 1 (each cell a channel byte with bit 7 set, the mask of what
// follows: 1 note, 2 instrument, 4 volume, 8 effect and parameter).
inline std::vector<uint8_t> ItNotesOnBothChannels() { return {0x81, 0x03, 60, 1, 0x82, 0x03, 60, 1}; }

// An IT 2.14 module in instrument mode: one instrument (its volume envelope
// as given) on one looped signed 8-bit sample, one pattern of 16 rows whose
// first row holds the cells given.
inline std::vector<uint8_t> MakeIt(const ItEnvelope& volume = SustainedEnvelope(), const ItSample& sample = ItSample(),
                                   const std::vector<uint8_t>& firstRow = ItNotesOnBothChannels())
{
    const uint32_t rows = 16;
    const uint32_t instrumentAt = 192 + 2 + 12, sampleAt = instrumentAt + 554, patternAt = sampleAt + 80;
    std::vector<uint8_t> b;
    PutText(b, "IMPM", 4);
    PutText(b, "test tune", 26);
    PutZeros(b, 2);
    Put16(b, 2);  // orders
    Put16(b, 1);  // instruments
    Put16(b, 1);  // samples
    Put16(b, 1);  // patterns
    Put16(b, 0x0214);
    Put16(b, 0x0214);
    Put16(b, 0x01 | 0x04 | 0x08);  // stereo, instruments, linear slides
    Put16(b, 0);
    b.insert(b.end(), {128, 48, 6, 125, 128, 0});  // volumes, speed, tempo, separation
    Put16(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    b.insert(b.end(), 64, 32);  // channel pans: centre
    b.insert(b.end(), 64, 64);  // channel volumes
    b.insert(b.end(), {0, 255});
    Put32(b, instrumentAt);
    Put32(b, sampleAt);
    Put32(b, patternAt);
    PutText(b, "IMPI", 4);
    PutZeros(b, 12 + 1);
    b.insert(b.end(), {0, 0, 0});  // new note action and duplicate checks
    Put16(b, 256);                 // fade-out
    b.insert(b.end(), {0, 60, 128, 0x80, 0, 0});
    Put16(b, 0x0214);
    b.insert(b.end(), {1, 0});
    PutText(b, "square", 26);
    b.insert(b.end(), {0, 0, 0, 0});
    Put16(b, 0);
    for (int k = 0; k < 120; ++k)
        b.insert(b.end(), {uint8_t(k), 1});  // every key plays sample 1
    PutItEnvelope(b, volume);
    PutItEnvelope(b, ItEnvelope());  // panning
    PutItEnvelope(b, ItEnvelope());  // pitch
    PutZeros(b, 4);
    PutText(b, "IMPS", 4);
    PutZeros(b, 12 + 1);
    b.insert(b.end(), {64, sample.flags, 64});  // global volume, flags, volume
    PutText(b, "square", 26);
    b.insert(b.end(), {0x01, 32});  // signed, pan
    Put32(b, kSquareLength);
    Put32(b, sample.loopStart);
    Put32(b, sample.loopEnd);
    Put32(b, sample.rate);
    Put32(b, sample.sustainStart);
    Put32(b, sample.sustainEnd);
    const size_t samplePointer = b.size();
    Put32(b, 0);
    PutZeros(b, 4);
    std::vector<uint8_t> data = firstRow;
    data.push_back(0);  // end of row 0
    Put16(b, uint32_t(data.size() + rows - 1));
    Put16(b, rows);
    PutZeros(b, 4);
    b.insert(b.end(), data.begin(), data.end());
    PutZeros(b, rows - 1);
    wavtest::Set32(b, samplePointer, uint32_t(b.size()));
    if (!sample.data.empty())
        b.insert(b.end(), sample.data.begin(), sample.data.end());
    for (int s = 0; s < kSquareLength && !sample.dataAtEnd && sample.data.empty(); ++s)
        b.push_back(uint8_t(SquareAt(s)));
    return b;
}

// An S3M module: two channels (left and right) play C-4 with the one looped
// unsigned 8-bit sample on row 0 of the one 64-row pattern.
inline std::vector<uint8_t> MakeS3m()
{
    const uint32_t instrumentAt = 112, patternAt = 192;
    std::vector<uint8_t> b;
    PutText(b, "test tune", 28);
    b.insert(b.end(), {0x1A, 0x10, 0, 0});
    Put16(b, 2);  // orders
    Put16(b, 1);  // instruments
    Put16(b, 1);  // patterns
    Put16(b, 0);
    Put16(b, 0x1320);
    Put16(b, 2);  // unsigned samples
    PutText(b, "SCRM", 4);
    b.insert(b.end(), {64, 6, 125, 0x80 | 48, 0, 0});  // volume, speed, tempo, stereo
    PutZeros(b, 10);
    b.push_back(0);  // channel 1: left
    b.push_back(8);  // channel 2: right
    b.insert(b.end(), 30, 0xFF);
    b.insert(b.end(), {0, 255});
    Put16(b, instrumentAt / 16);
    Put16(b, patternAt / 16);
    PutZeros(b, instrumentAt - b.size());
    b.push_back(1);  // a sample
    PutZeros(b, 12 + 1);
    const size_t memseg = b.size();
    Put16(b, 0);
    Put32(b, kSquareLength);
    Put32(b, 0);
    Put32(b, kSquareLength);
    b.insert(b.end(), {64, 0, 0, 1});  // volume, packing, looped
    Put32(b, 8363);
    PutZeros(b, 12);
    PutText(b, "square", 28);
    PutText(b, "SCRS", 4);
    PutZeros(b, patternAt - b.size());
    const std::vector<uint8_t> data = {0x20, 0x40, 1, 0x21, 0x40, 1, 0};
    Put16(b, uint32_t(2 + data.size() + 63));
    b.insert(b.end(), data.begin(), data.end());
    PutZeros(b, 63);
    PutZeros(b, (16 - b.size() % 16) % 16);
    Set16(b, memseg, uint32_t(b.size() / 16));
    for (int s = 0; s < kSquareLength; ++s)
        b.push_back(uint8_t(SquareAt(s) + 128));
    return b;
}

// A MultiTracker module: two channels play one saved track (the note with
// the one looped unsigned 8-bit sample on row 0).
inline std::vector<uint8_t> MakeMtm()
{
    std::vector<uint8_t> b;
    PutText(b, "MTM", 3);
    b.push_back(0x10);
    PutText(b, "test tune", 20);
    Put16(b, 1);  // saved tracks
    b.push_back(0);  // last pattern
    b.push_back(0);  // last order
    Put16(b, 0);     // comment length
    b.insert(b.end(), {1, 0, 64, 2});  // samples, flags, rows per track, channels
    b.push_back(0);
    b.push_back(15);
    PutZeros(b, 30);
    PutText(b, "square", 22);
    Put32(b, kSquareLength);
    Put32(b, 0);
    Put32(b, kSquareLength);
    b.insert(b.end(), {0, 64, 0});  // finetune, volume, 8-bit
    PutZeros(b, 128);               // orders
    std::vector<uint8_t> track(64 * 3, 0);
    track[0] = 12 << 2;  // the note; instrument 1 in the next byte's top half
    track[1] = 0x10;
    b.insert(b.end(), track.begin(), track.end());
    for (int c = 0; c < 32; ++c)
        Put16(b, c < 2 ? 1 : 0);  // channels 1 and 2 play track 1
    for (int s = 0; s < kSquareLength; ++s)
        b.push_back(uint8_t(SquareAt(s) + 128));
    return b;
}

// A UNIC Tracker module as its tracker saved it: the MOD layout with "M.K."
// at 1080, but three-byte pattern cells, so the file is exactly as long as
// a UNIC module of its patterns and samples. libxmp's MOD loader refuses it
// for that; libxmp's ProWizard converter knows it.
inline std::vector<uint8_t> MakeUnic()
{
    std::vector<uint8_t> b;
    PutText(b, "test tune", 20);
    for (int s = 0; s < 31; ++s) {
        PutText(b, s == 0 ? "square" : "", 20);
        Put16(b, 0);  // finetune
        PutBig16(b, s == 0 ? kSquareLength / 2 : 0);
        b.push_back(0);
        b.push_back(s == 0 ? 64 : 0);
        PutBig16(b, 0);
        PutBig16(b, s == 0 ? kSquareLength / 2 : 1);
    }
    b.push_back(1);  // song length
    b.push_back(0x7F);
    PutZeros(b, 128);
    PutTag(b, "M.K.");
    std::vector<uint8_t> pattern(64 * 4 * 3, 0);
    pattern[0] = 13;  // a note of the MOD period table, instrument 1
    pattern[1] = 0x10;
    b.insert(b.end(), pattern.begin(), pattern.end());
    for (int s = 0; s < kSquareLength; ++s)
        b.push_back(uint8_t(SquareAt(s)));
    return b;
}

struct ModuleCase
{
    const char* what;
    std::vector<uint8_t> bytes;
};

// The plain tune of each format the BASS layer plays; each sounds.
inline std::vector<ModuleCase> PlainModules()
{
    return {{"MOD", MakeMod()},   {"Startrekker MOD (FLT4)", MakeMod("FLT4")}, {"XM", MakeXm()},
            {"IT", MakeIt()},     {"S3M", MakeS3m()},                         {"MTM", MakeMtm()}};
}

// Modules of the shapes that made libxmp 4.5.0 read outside its arrays;
// each loads and plays.
inline std::vector<ModuleCase> HostileModules()
{
    std::vector<ModuleCase> cases;
    // Lxx (set envelope position) on a channel that has played no
    // instrument: in a module without instruments (instrument -1 of none),
    // and beside a channel that plays one.
    XmSpec bare;
    bare.instruments = 0;
    bare.cells = {{0, 0, 0, 0, 0x15, 0x10}};
    cases.push_back({"XM Lxx, no instruments", MakeXm(bare)});
    XmSpec beside;
    beside.cells = {{0, 0, 49, 1, 0, 0}, {0, 1, 0, 0, 0x15, 0x10}, {4, 1, 0, 0, 0x15, 0x02}};
    cases.push_back({"XM Lxx, channel without instrument", MakeXm(beside)});
    // IT volume envelopes with indices past their four points: the sustain
    // loop's end (its point lies 16 bytes past the instrument array), its
    // start, the loop's end, and every index at its largest.
    ItEnvelope sustainEnd = SustainedEnvelope();
    sustainEnd.sustainEnd = 180;
    cases.push_back({"IT sustain loop end past the points", MakeIt(sustainEnd)});
    ItEnvelope sustainStart = SustainedEnvelope();
    sustainStart.sustainStart = 200;
    cases.push_back({"IT sustain loop start past the points", MakeIt(sustainStart)});
    ItEnvelope loop = SustainedEnvelope();
    loop.flags |= 0x02;
    loop.loopStart = 1;
    loop.loopEnd = 250;
    cases.push_back({"IT loop end past the points", MakeIt(loop)});
    ItEnvelope all = SustainedEnvelope();
    all.flags |= 0x02;
    all.points = 255;
    all.loopStart = all.loopEnd = all.sustainStart = all.sustainEnd = 255;
    cases.push_back({"IT every index 255, 255 points", MakeIt(all)});
    // A sample rate past 2^31, which libxmp takes as a negative int (the
    // logarithm of it is NaN, converted to int).
    ItSample fast;
    fast.rate = 0x80000000u;
    cases.push_back({"IT sample rate past 2^31", MakeIt(SustainedEnvelope(), fast)});
    // A sample whose data would start at the end of the file, so libxmp
    // skips it, with a ping-pong loop from 2^31 to 2^32 - 256 (ints of
    // libxmp's that then overflow in the mixer).
    ItSample skipped;
    skipped.flags = 0x01 | 0x10 | 0x40;
    skipped.loopStart = 0x80000000u;
    skipped.loopEnd = 0xFFFFFF00u;
    skipped.dataAtEnd = true;
    cases.push_back({"IT skipped sample with a wild loop", MakeIt(SustainedEnvelope(), skipped)});
    // The same as a compressed sample, which the IT loader gives up before
    // libxmp's sample loader sees it.
    ItSample packed = skipped;
    packed.flags |= 0x08;
    cases.push_back({"IT compressed sample past the end with a wild loop", MakeIt(SustainedEnvelope(), packed)});
    // A plain loop and a ping-pong sustain loop over the whole sample: in
    // the sustain loop the mixer follows the loop of libxmp's copy of the
    // sample, unrolled behind its end, and read the plain sample's data
    // there, past its end.
    ItSample sustained;
    sustained.flags = 0x01 | 0x10 | 0x20 | 0x80;
    sustained.sustainEnd = kSquareLength;
    cases.push_back({"IT ping-pong sustain loop beside a plain loop", MakeIt(SustainedEnvelope(), sustained)});
    // Compressed samples whose first value, in the 9 bits the decompressor
    // starts with (least significant first), sets the next value's width
    // to 255 and to 0 bits: libxmp shifted by 32 minus the width.
    ItSample wide;
    wide.flags = 0x01 | 0x08 | 0x10;
    wide.data = {0x40, 0x00, 0xFE, 0x01};  // block size, then 510: width 255
    wide.data.resize(wide.data.size() + 64, 0);
    cases.push_back({"IT compressed sample with a 255-bit value", MakeIt(SustainedEnvelope(), wide)});
    ItSample none = wide;
    none.data[2] = 0xFF;  // 511: width 0
    cases.push_back({"IT compressed sample with a 0-bit value", MakeIt(SustainedEnvelope(), none)});
    // A tone portamento with volume slide (Lxx) and an instrument but no
    // note on a channel that has played none, so its key is still -1:
    // libxmp took the instrument's note map at that index.
    std::vector<uint8_t> portaRow = ItNotesOnBothChannels();
    portaRow.insert(portaRow.end(), {0x83, 0x0A, 1, 0x0C, 0x01});
    cases.push_back({"IT tone portamento on a channel without a note", MakeIt(SustainedEnvelope(), ItSample(), portaRow)});
    // An S3M with every channel off whose first position names a pattern
    // the file does not have: the song's scan notes no tempo there (0), and
    // the player divided by it.
    std::vector<uint8_t> s3m = MakeS3m();
    s3m[64] = s3m[65] = 0xFF;  // channels 1 and 2 off
    s3m[96] = 1;               // orders: pattern 1, pattern 0
    s3m[97] = 0;
    cases.push_back({"S3M first position without a tempo", s3m});
    return cases;
}

}  // namespace basstest
