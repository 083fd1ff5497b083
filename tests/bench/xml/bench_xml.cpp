// Benchmark: loads texts of each shape the parser meets (elements at the
// attribute bound, many siblings, a long text, name and value, entities and
// character references, comments, nesting near the bound) through
// XmlDocument::Load at 1 MB and at 10 MB, beside reading the same bytes from
// the same stream in the same pieces (the raw read). Prints each shape's
// load time per MB at both sizes, its ratio to the raw read and the growth
// from 1 MB to 10 MB. Each 1 MB text is also written to a file and loaded
// as the game loads its files (ReadXmlFile: the virtual file system's read
// of the whole file, then Load), beside reading the file's bytes with one
// Win32 ReadFile (the raw file read).
//
//   bench_xml [runs=3]
//
// Each figure is the best of its runs, the runs taking turns so that a busy
// machine slows all alike. A load that grows linearly takes about 10 times
// as long at 10 MB as at 1 MB, a quadratic one about 100 times. Exit code 1
// when a shape's 10 MB load takes more than 40 times its 1 MB load, or a
// text does not load. The bound sits well below quadratic growth and well
// above what busy machines measured for linear loads: a two-core run beside
// other work measured 21.7 for a long text (idle: 11) and 18.5 for the
// nesting, the costliest shape.
#include <stdio.h>
#include <stdlib.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "coreservices.h"
#include "memorystream.h"
#include "process_end.h"
#include "stringkvx.h"
#include "tempfolder.h"
#include "xml.h"

namespace {

const size_t MB = 1u << 20;
const size_t SMALL = 1 * MB;
const size_t LARGE = 10 * MB;
const double MOST_GROWTH = 40.0;
// The 1 MB loads are short: more of them give a steadier best figure.
const int SMALL_LOADS_A_RUN = 5;

double Seconds()
{
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

std::string Repeat(const std::string& piece, unsigned times)
{
    std::string out;
    for (unsigned i = 0; i < times; ++i)
        out += piece;
    return out;
}

// open, then unit as often as fits, then close: at least bytes long.
std::string Fill(const std::string& open, const std::string& unit, const std::string& close, size_t bytes)
{
    std::string text = open;
    text.reserve(bytes + unit.size() + close.size());
    while (text.size() + close.size() < bytes)
        text += unit;
    return text + close;
}

std::string WideElement()
{
    std::string unit = "<e";
    char attribute[32];
    for (unsigned i = 0; i < XML_MAX_ATTRIBUTES; ++i) {
        snprintf(attribute, sizeof attribute, " a%u=\"\"", i);
        unit += attribute;
    }
    return unit + "/>\n";
}

struct Shape
{
    const char* name;
    std::string open, unit, close;
};

std::vector<Shape> Shapes()
{
    const unsigned below = XML_MAX_NESTING - 1;  // under the root
    return {
        {"wide elements", "<r>\n", WideElement(), "</r>"},
        {"siblings", "<r>\n", "<e a=\"1\"/>\n", "</r>"},
        {"a long text", "<r>", "some text ", "</r>"},
        {"a long name", "<r", "nnnnnnnn", "/>"},
        {"a long value", "<r a=\"", "vvvvvvvv", "\"/>"},
        {"entities", "<r>", "&amp;&#65;&#x42;&lt;x", "</r>"},
        {"comments", "<r>\n", "<!-- a comment -->\n", "</r>"},
        {"nesting", "<r>\n", Repeat("<a>", below) + "x" + Repeat("</a>", below) + "\n", "</r>"},
    };
}

// Seconds to load text; false in loaded when it does not load.
double TimeLoad(const std::string& text, bool& loaded)
{
    XmlDocument* document = NewXmlDocument();
    MemoryStream in(text);
    double start = Seconds();
    loaded = document && document->Load(in);
    double seconds = Seconds() - start;
    if (document)
        document->Release();
    return seconds;
}

// Seconds to read text from a stream in the pieces Load reads.
double TimeRead(const std::string& text)
{
    const unsigned piece = 0xFFFF;
    std::vector<char> buffer(text.size() + piece + 1);
    MemoryStream in(text);
    double start = Seconds();
    size_t at = 0;
    for (unsigned n = piece; n == piece; at += n)
        n = in.Read(buffer.data() + at, piece);
    double seconds = Seconds() - start;
    if (at != text.size())
        fprintf(stderr, "the raw read gave %zu of %zu bytes\n", at, text.size());
    return seconds;
}

// Seconds for ReadXmlFile to load path; false in loaded, and its error
// printed, when it does not.
double TimeFileLoad(const std::string& path, bool& loaded)
{
    String error;
    double start = Seconds();
    XmlDocument* document = ReadXmlFile(path.c_str(), &error);
    double seconds = Seconds() - start;
    loaded = document != nullptr;
    if (document)
        document->Release();
    else
        printf("%s\n", error.text());
    return seconds;
}

// Seconds to open path, read its bytes in one ReadFile and close it.
double TimeFileRead(const std::string& path, size_t bytes)
{
    std::vector<char> buffer(bytes + 1);
    double start = Seconds();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD got = 0;
    if (file != INVALID_HANDLE_VALUE) {
        ReadFile(file, buffer.data(), (DWORD)buffer.size(), &got, nullptr);
        CloseHandle(file);
    }
    double seconds = Seconds() - start;
    if (got != bytes)
        fprintf(stderr, "the raw file read gave %lu of %zu bytes of %s\n", (unsigned long)got, bytes, path.c_str());
    return seconds;
}

struct Best
{
    double small = 1e30, large = 1e30, read = 1e30, fileLoad = 1e30, fileRead = 1e30;
};

void Keep(double& best, double seconds)
{
    if (seconds < best)
        best = seconds;
}

// text written to path, then loaded from it and read raw, as often as the
// 1 MB loads from memory; loaded false when a load fails.
void TimeFile(const std::string& path, const std::string& text, Best& best, bool& loaded)
{
    if (!WriteWholeFile(path, text)) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        loaded = false;
        return;
    }
    for (int k = 0; k < SMALL_LOADS_A_RUN && loaded; ++k) {
        Keep(best.fileLoad, TimeFileLoad(path, loaded));
        Keep(best.fileRead, TimeFileRead(path, text.size()));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    int runs = argc > 1 ? atoi(argv[1]) : 3;
    if (runs < 1)
        runs = 1;
    const std::vector<Shape> shapes = Shapes();
    std::vector<Best> best(shapes.size());
    bool failed = false;
    // ReadXmlFile makes its document as the Application does.
    coreServices->CreateXmlDocument = NewXmlDocument;
    TempFolder folder;
    if (!folder.Create("bench_xml")) {
        printf("no temporary folder for the files\n");
        EndTestProcess(1);
    }
    for (int run = 0; run < runs; ++run) {
        for (size_t s = 0; s < shapes.size(); ++s) {
            const Shape& shape = shapes[s];
            for (size_t size : {SMALL, LARGE}) {
                const std::string text = Fill(shape.open, shape.unit, shape.close, size);
                bool loaded = false;
                for (int k = 0; k < (size == SMALL ? SMALL_LOADS_A_RUN : 1); ++k)
                    Keep(size == SMALL ? best[s].small : best[s].large, TimeLoad(text, loaded));
                if (size == SMALL) {
                    Keep(best[s].read, TimeRead(text));
                    TimeFile(folder.Path() + "shape.xml", text, best[s], loaded);
                }
                if (!loaded) {
                    printf("%s: the %zu MB text does not load\n", shape.name, size / MB);
                    failed = true;
                }
            }
        }
    }
    printf("XML load per MB (best of %d at 10 MB, of %d at 1 MB), beside the raw read of the same bytes:\n", runs,
           runs * SMALL_LOADS_A_RUN);
    for (size_t s = 0; s < shapes.size(); ++s) {
        const Best& b = best[s];
        double perSmall = b.small / (SMALL / MB) * 1000.0;
        double perLarge = b.large / (LARGE / MB) * 1000.0;
        double growth = b.large / b.small;
        printf("  %-14s 1 MB %9.2f ms/MB, 10 MB %9.2f ms/MB, raw read %7.3f ms/MB, load / raw %9.1f, "
               "10 MB / 1 MB %5.1f\n",
               shapes[s].name, perSmall, perLarge, b.read * 1000.0, b.small / b.read, growth);
        printf("  %-14s 1 MB file: ReadXmlFile %9.2f ms/MB, raw file read %7.3f ms/MB, ReadXmlFile / raw %9.1f, "
               "file / memory load %5.2f\n",
               "", b.fileLoad * 1000.0, b.fileRead * 1000.0, b.fileLoad / b.fileRead, b.fileLoad / b.small);
        if (growth > MOST_GROWTH) {
            printf("%s: the 10 MB load takes %.1f times the 1 MB load (at most %.0f)\n", shapes[s].name, growth,
                   MOST_GROWTH);
            failed = true;
        }
    }
    EndTestProcess(failed ? 1 : 0);
}
