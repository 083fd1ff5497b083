// Native check of the tracker-music loader and libxmp under AddressSanitizer
// and UndefinedBehaviorSanitizer (any finding ends the program): the plain
// tune of each format sounds, modules of the shapes that made libxmp read
// outside its arrays load and play two seconds, and a module libxmp's
// converter would take (UNIC Tracker, with a MOD tag) is refused. Prints
// one line per case; exits 1 when a case ends otherwise.
//   music_check [TEXT]   only the cases whose name holds TEXT
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "bass_local.h"
#include "trackermedia.h"

namespace {

using namespace basstest;

// Mean absolute level of two seconds of output, or -1 when refused.
double Play(const std::vector<uint8_t>& bytes)
{
    const char* why = "";
    bass::Music* m = bass::MusicCreate(bytes.data(), bytes.size(), 44100, true, &why);
    if (!m)
        return -1;
    const uint32_t block = 1024, frames = 2 * 44100;
    std::vector<float> mix(2 * block);
    double sum = 0;
    for (uint32_t done = 0; done < frames; done += block) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        bass::MusicMix(m, mix.data(), block, 1.0f, 1.0f);
        for (float v : mix)
            sum += fabs(double(v));
    }
    bass::MusicDestroy(m);
    return sum / (2.0 * frames);
}

const char* g_only = "";

// Plays each case; `ok` judges its level. Returns the number that failed.
template <class Judge>
int Check(const std::vector<ModuleCase>& cases, const char* expected, Judge ok)
{
    int failed = 0;
    for (const ModuleCase& c : cases) {
        if (!strstr(c.what, g_only))
            continue;
        const double level = Play(c.bytes);
        const bool good = ok(level);
        printf("%s: %s (level %.0f)%s\n", c.what, level < 0 ? "refused" : "played", level,
               good ? "" : " -- FAILED");
        if (!good) {
            printf("  expected: %s\n", expected);
            ++failed;
        }
    }
    return failed;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_only = argv[1];
    int failed = Check(PlainModules(), "plays, not silent", [](double level) { return level > 100; });
    failed += Check(HostileModules(), "plays", [](double level) { return level >= 0; });
    failed += Check({{"UNIC Tracker", MakeUnic()}}, "refused", [](double level) { return level < 0; });
    printf("%s\n", failed ? "music check FAILED" : "music check passed");
    return failed ? 1 : 0;
}
