// Writes the fuzzers' seed files into a corpus folder: WAV images of each
// layout, the test tune in each tracker format, and an Ogg page header.
#include <stdio.h>

#include <string>
#include <vector>

#include "soundmedia.h"
#include "trackermedia.h"

static void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 1;
    const std::string sample = argv[1], music = argv[2];
    using basstest::MakeWav;
    Write(sample + "/mono16.wav", MakeWav(44100, 1, 16, 64, {1000}));
    Write(sample + "/stereo16.wav", MakeWav(22050, 2, 16, 64, {1000, -1000}));
    Write(sample + "/mono8.wav", MakeWav(8000, 1, 8, 64, {0x4000}));
    // The sizes a writer that streams leaves open (sox on a pipe), and a
    // file cut short inside its data.
    std::vector<uint8_t> open = MakeWav(22050, 2, 16, 64, {1000, -1000});
    wavtest::Set32(open, 4, 0x7ffff024);
    wavtest::Set32(open, 40, 0x7ffff000);
    Write(sample + "/pipe.wav", open);
    std::vector<uint8_t> cut = MakeWav(44100, 1, 16, 64, {1000});
    cut.resize(cut.size() - 33);
    Write(sample + "/cut.wav", cut);
    std::vector<uint8_t> ogg = {'O',  'g',  'g', 'S', 0, 2, 0, 0,  0, 0,    0,   0,   0,   0,   1,   0, 0,    0, 0, 0,
                                0,    0,    0,   0,   0, 0, 1, 30, 1, 'v',  'o', 'r', 'b', 'i', 's', 0, 0,    0, 0, 2,
                                0x44, 0xAC, 0,   0,   0, 0, 0, 0,  0, 0xEE, 2,   0,   0,   0,   0,   0, 0xB8, 1};
    Write(sample + "/header.ogg", ogg);
    Write(music + "/tune.mod", basstest::MakeMod());
    Write(music + "/tune.xm", basstest::MakeXm());
    Write(music + "/tune.it", basstest::MakeIt());
    Write(music + "/tune.s3m", basstest::MakeS3m());
    Write(music + "/tune.mtm", basstest::MakeMtm());
    return 0;
}
