// Benchmark: loads every entry of a pack of mixed text and binary data
// through VfsLoadFile, and inflates the same packed bytes with zlib straight
// from memory; prints both throughputs and their ratio (file system / raw).
// Two more figures, measured in the same passes, say where the file
// system's time goes beyond the inflate:
// - the pack reads alone (the sources searched without the loose-file step)
//   beside the raw calls doing the same work: ReadFile of each entry's
//   packed bytes from the pack file into one scratch buffer, then zlib;
// - the loose-file look-up VfsLoadFile makes first for every name (a loose
//   file beats a pack entry of the same name): CreateFileA of each name,
//   which is not there, as a share of the VfsLoadFile time.
//
//   bench_vfs [megabytes=50] [passes=5]
//
// The pack is generated in a temporary folder and deleted afterwards. Each
// figure is the best of its passes; the first file-system pass also checks
// every entry byte for byte and warms the page cache. Exit code 1 when an
// entry does not round-trip.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "packwriter.h"
#include "process_end.h"
#include "vfs.h"
#include "vfssources.h"

namespace {

struct Entry
{
    std::string name;
    std::string bytes;
};

unsigned NextRandom(unsigned& state)
{
    state = state * 1103515245u + 12345u;
    return state >> 8;
}

// An XML-like text of about size bytes.
std::string MakeText(size_t size, unsigned seed)
{
    std::string s;
    s.reserve(size + 64);
    char line[96];
    while (s.size() < size) {
        snprintf(line, sizeof line, "\t<cell x=\"%u\" y=\"%u\" code=\"%u\" texture=\"ground%02u.dds\" />\n",
                 NextRandom(seed) % 20, NextRandom(seed) % 20, NextRandom(seed) % 129, NextRandom(seed) % 16);
        s += line;
    }
    s.resize(size);
    return s;
}

// Binary records: small integers, floats and runs, partly compressible;
// every fifth entry is close to incompressible.
std::string MakeBinary(size_t size, unsigned seed, bool noisy)
{
    std::string s(size, 0);
    for (size_t i = 0; i < size; i += 4) {
        unsigned r = NextRandom(seed);
        unsigned v = noisy ? r : (r % 7 == 0 ? r : (unsigned)(i / 64 % 251));
        for (size_t k = 0; k < 4 && i + k < size; ++k)
            s[i + k] = (char)(v >> (8 * k));
    }
    return s;
}

std::vector<Entry> MakeEntries(size_t totalBytes)
{
    std::vector<Entry> entries;
    unsigned seed = 12345;
    size_t total = 0;
    for (unsigned i = 0; total < totalBytes; ++i) {
        size_t size = 16384 + NextRandom(seed) % (1u << 20);
        char name[64];
        Entry e;
        if (i % 2 == 0) {
            snprintf(name, sizeof name, "data\\levels\\level%03u.xml", i);
            e.bytes = MakeText(size, seed + i);
        } else {
            snprintf(name, sizeof name, "data\\models\\model%03u.sam", i);
            e.bytes = MakeBinary(size, seed + i, i % 5 == 1);
        }
        e.name = name;
        total += e.bytes.size();
        entries.push_back(std::move(e));
    }
    return entries;
}

double Seconds()
{
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// One pass over every entry through the file system; false on a mismatch.
bool VfsPass(const std::vector<Entry>& entries, bool check)
{
    for (const Entry& e : entries) {
        char* buffer = VfsLoadFile(e.name.c_str());
        if (!buffer)
            return false;
        bool same = !check || (VfsLastSize() == e.bytes.size() && memcmp(buffer, e.bytes.data(), e.bytes.size()) == 0);
        VfsFreeFile(buffer);
        if (!same)
            return false;
    }
    return true;
}

// One pass over every entry through the registered sources alone.
bool SourcesPass(const std::vector<Entry>& entries)
{
    for (const Entry& e : entries) {
        char* buffer = VfsLoadFromSources(e.name.c_str());
        if (!buffer)
            return false;
        VfsFreeFile(buffer);
    }
    return true;
}

// Inflates packed bytes with zlib into out; false unless they give exactly
// size bytes.
bool Inflate(const uint8_t* packed, uint32_t packedSize, std::vector<uint8_t>& out, size_t size)
{
    uLongf got = (uLongf)out.size();
    return uncompress(out.data(), &got, packed, packedSize) == Z_OK && got == size;
}

// One pass inflating every entry's packed bytes from memory with zlib.
bool RawPass(const std::vector<uint8_t>& image, const std::vector<PackLayout>& layout,
             const std::vector<Entry>& entries, std::vector<uint8_t>& out)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (!Inflate(image.data() + layout[i].dataOffset, layout[i].packedSize, out, entries[i].bytes.size()))
            return false;
    return true;
}

// One pass reading every entry's packed bytes from the pack file into
// scratch, then inflating them with zlib.
bool RawFilePass(HANDLE pack, const std::vector<PackLayout>& layout, const std::vector<Entry>& entries,
                 std::vector<uint8_t>& scratch, std::vector<uint8_t>& out)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        LARGE_INTEGER at;
        at.QuadPart = (LONGLONG)layout[i].dataOffset;
        DWORD got = 0;
        if (!SetFilePointerEx(pack, at, nullptr, FILE_BEGIN) ||
            !ReadFile(pack, scratch.data(), layout[i].packedSize, &got, nullptr) || got != layout[i].packedSize ||
            !Inflate(scratch.data(), layout[i].packedSize, out, entries[i].bytes.size()))
            return false;
    }
    return true;
}

// One pass of the loose-file look-up of every name; false when one opens.
bool LookUpPass(const std::vector<Entry>& entries)
{
    for (const Entry& e : entries) {
        HANDLE file = CreateFileA(e.name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return false;
        }
    }
    return true;
}

// The best time of each kind of pass.
enum PassKind
{
    PASS_VFS,
    PASS_RAW,
    PASS_SOURCES,
    PASS_RAW_FILE,
    PASS_LOOK_UP,
    PASS_KINDS
};

}  // namespace

int main(int argc, char** argv)
{
    size_t megabytes = argc > 1 ? (size_t)atoi(argv[1]) : 50;
    int passes = argc > 2 ? atoi(argv[2]) : 5;
    if (megabytes < 1 || passes < 1)
        return 1;
    std::vector<Entry> entries = MakeEntries(megabytes << 20);
    std::vector<PackInput> inputs;
    size_t total = 0, largest = 0;
    for (const Entry& e : entries) {
        inputs.push_back(PackInput{e.name.c_str(), e.bytes.data(), e.bytes.size()});
        total += e.bytes.size();
        largest = e.bytes.size() > largest ? e.bytes.size() : largest;
    }
    std::vector<uint8_t> image;
    std::vector<PackLayout> layout;
    char temp[MAX_PATH], pack[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    snprintf(pack, sizeof pack, "%sbench_vfs_%lu.dat", temp, GetCurrentProcessId());
    if (!PackBuildImage(inputs.data(), inputs.size(), 6, &image, &layout) || !PackWriteFile(pack, image) ||
        !VfsAddSource(pack, "", VFS_PACK)) {
        fprintf(stderr, "bench_vfs: cannot make the pack %s\n", pack);
        return 1;
    }
    bool ok = VfsPass(entries, true);
    uint32_t largestPacked = 0;
    for (const PackLayout& l : layout)
        largestPacked = l.packedSize > largestPacked ? l.packedSize : largestPacked;
    std::vector<uint8_t> out(largest), scratch(largestPacked);
    HANDLE packFile =
        CreateFileA(pack, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ok = ok && packFile != INVALID_HANDLE_VALUE;
    double best[PASS_KINDS];
    for (double& b : best)
        b = 1e30;
    for (int p = 0; ok && p < passes; ++p) {
        double t[PASS_KINDS + 1];
        t[PASS_VFS] = Seconds();
        ok = VfsPass(entries, false);
        t[PASS_RAW] = Seconds();
        ok = ok && RawPass(image, layout, entries, out);
        t[PASS_SOURCES] = Seconds();
        ok = ok && SourcesPass(entries);
        t[PASS_RAW_FILE] = Seconds();
        ok = ok && RawFilePass(packFile, layout, entries, scratch, out);
        t[PASS_LOOK_UP] = Seconds();
        ok = ok && LookUpPass(entries);
        t[PASS_KINDS] = Seconds();
        for (int k = 0; k < PASS_KINDS; ++k)
            best[k] = t[k + 1] - t[k] < best[k] ? t[k + 1] - t[k] : best[k];
    }
    if (packFile != INVALID_HANDLE_VALUE)
        CloseHandle(packFile);
    VfsRemoveAllSources();
    DeleteFileA(pack);
    if (!ok) {
        fprintf(stderr, "bench_vfs: an entry did not load or round-trip\n");
        return 1;
    }
    double mb = (double)total / (1024.0 * 1024.0);
    printf("pack: %u entries, %.1f MB unpacked, %.1f MB packed\n", (unsigned)entries.size(), mb,
           (double)image.size() / (1024.0 * 1024.0));
    printf("VfsLoadFile: %.1f MB/s\n", mb / best[PASS_VFS]);
    printf("zlib from memory: %.1f MB/s\n", mb / best[PASS_RAW]);
    printf("ratio: %.3f\n", best[PASS_RAW] / best[PASS_VFS]);
    printf("pack reads alone: %.1f MB/s, ReadFile + zlib: %.1f MB/s, ratio: %.3f\n", mb / best[PASS_SOURCES],
           mb / best[PASS_RAW_FILE], best[PASS_RAW_FILE] / best[PASS_SOURCES]);
    printf("loose-file look-up: %.1f us per name, %.1f%% of the VfsLoadFile time\n",
           best[PASS_LOOK_UP] * 1e6 / (double)entries.size(), 100.0 * best[PASS_LOOK_UP] / best[PASS_VFS]);
    EndTestProcess(0);
}
