// tonelink through its host: scripts of method calls on WAV files that the
// tests write, with the host's settable clock for exact fades.
#include "tempfolder.h"
#include "wavwriter.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <math.h>
#include <stdlib.h>

#include <fstream>

using namespace wavtest;

namespace {

// Tests the tonelink module from outside: a script of calls goes to a file, tonehost.exe runs it,
// and the printed lines are compared with the expected ones. Expect splits its pairs into script
// and expectations, and Run does the file and process work in the folder that the suite sets up. A
// script gets a fresh process, so the sample bank, channels and clock start anew while the files
// in the folder carry over. The last test needs no host and reads the export table of the DLL.
const DWORD kHostTimeoutMs = 60000;

// Keeps the trailing separator, so a file name can be appended directly; tonehost.exe and
// tonelink.dll are expected beside the test program.
std::string ExeFolder()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

// The reported form of a stored volume n: n x (1/255 as a float).
std::string Volume(int n) { return "~" + std::to_string(double(float(n) * 0.003921569f)); }

// The members are static because the folder and its WAV files are made once for the suite, and
// gtest calls the suite set-up without a test object.
class HostTest : public ::testing::Test
{
protected:
    static std::string folder;
    static TempFolder* temp;

    static void TearDownTestSuite()
    {
        delete temp;
        temp = nullptr;
    }

    static void SetUpTestSuite()
    {
        temp = new TempFolder();
        ASSERT_TRUE(temp->Create("tonelink_host"));
        folder = temp->Path();
        // Two seconds outlast the 1000 ms fades, so a channel found idle in a fade test was
        // stopped by the fade and not by the end of its sound.
        WriteFileBytes(folder + "long.wav", SilentWav(2000));
        WriteFileBytes(folder + "long1.wav", SilentWav(2000));
        WriteFileBytes(folder + "other.wav", SilentWav(2000));
        WriteFileBytes(folder + "short.wav", SilentWav(100));
        WriteFileBytes(folder + "text.wav", {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd', '!', '\n'});
    }

    // Runs the script in the test folder; the host's standard output lines.
    static std::vector<std::string> Run(const std::string& script)
    {
        std::string scriptPath = folder + "script.txt";
        std::string outPath = folder + "out.txt";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the host starts.
        std::ofstream(scriptPath) << script;
        // The handles must be inheritable, and CreateProcessA is told to pass them on, or the host
        // could not write to them.
        SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
        HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        HANDLE null = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
        STARTUPINFOA start = {};
        start.cb = sizeof(start);
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdOutput = out;
        start.hStdError = null;
        // The quotes keep a folder name with spaces in one piece. The script needs no path because
        // the host starts in the test folder.
        std::string command = "\"" + ExeFolder() + "tonehost.exe\" script.txt";
        PROCESS_INFORMATION process = {};
        BOOL started =
            CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &start, &process);
        CloseHandle(out);
        CloseHandle(null);
        EXPECT_TRUE(started) << "cannot start tonehost.exe";
        if (!started)
            return {};
        if (WaitForSingleObject(process.hProcess, kHostTimeoutMs) != WAIT_OBJECT_0) {
            // The failure recorded here is not fatal, so the handles are still closed and the
            // lines printed so far returned.
            TerminateProcess(process.hProcess, 9);
            ADD_FAILURE() << "tonehost.exe did not finish";
        }
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        std::vector<std::string> lines;
        std::ifstream in(outPath);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    // Runs `calls` (one call a line) and compares each printed line with
    // its expectation: exact text, "~x" for a number within 1e-6 of x, or
    // a prefix ending in "*".
    static void Expect(const std::vector<std::pair<std::string, std::string>>& calls)
    {
        std::string script;
        std::vector<std::pair<std::string, std::string>> printing;
        for (const auto& c : calls) {
            script += c.first + "\n";
            // Calls with an empty expectation, such as "clock 0", must print nothing: they go into
            // the script but not into this list, and a line printed by one would upset the count
            // below.
            if (!c.second.empty())
                printing.push_back(c);
        }
        std::vector<std::string> lines = Run(script);
        ASSERT_EQ(lines.size(), printing.size()) << script;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Not empty, by the filter above, so want[0] and want.back() are valid.
            const std::string& want = printing[i].second;
            const std::string& call = printing[i].first;
            if (want[0] == '~')
                EXPECT_NEAR(strtod(lines[i].c_str(), nullptr), strtod(want.c_str() + 1, nullptr), 1e-6)
                    << call << " printed " << lines[i];
            else if (want.back() == '*')
                EXPECT_EQ(lines[i].substr(0, want.size() - 1), want.substr(0, want.size() - 1)) << call;
            else
                EXPECT_EQ(lines[i], want) << call;
        }
    }
};

std::string HostTest::folder;
TempFolder* HostTest::temp = nullptr;

}  // namespace

// Loading a known name returns its old slot and leaves its volume alone. Volumes are kept in whole
// steps of 255 with the fraction dropped: 0.7844 gives 200 (200.02), 0.5 gives 127 (127.5) and
// 0.25 gives 63 (63.75). The two failed loads use up no slot, so short.wav gets 2.
TEST_F(HostTest, LoadKeepsTheFirstVolumeOfAName)
{
    Expect({
        {"init", "1"},
        {"init", "1"},
        {"load \"long.wav\" 0.7844", "0"},
        {"load \"long.wav\" 0.1", "0"},
        {"get_volume 0", Volume(200)},
        {"load \"other.wav\" 0.5", "1"},
        {"get_volume 1", Volume(127)},
        {"set_volume 1 0.25", "1"},
        {"get_volume 1", Volume(63)},
        {"set_volume 1 0.5", "1"},
        {"get_volume 1", "~0.498039"},
        {"load \"missing.wav\" 1.0", "-1"},
        {"load \"text.wav\" 1.0", "-1"},
        {"load \"short.wav\" 1", "2"},
        {"process", "1"},
        {"shutdown", "1"},
    });
}

TEST_F(HostTest, ArgumentsThatDoNotParseRaiseTheParsersError)
{
    Expect({
        {"init", "1"},
        {"load \"long.wav\" 1", "0"},
        {"init 1", "TypeError: *"},
        {"load \"long.wav\"", "TypeError: *"},
        {"load 5 0.5", "TypeError: *"},
        {"load \"long.wav\" \"loud\"", "TypeError: *"},
        {"play", "TypeError: *"},
        {"play \"0\"", "TypeError: *"},
        {"play 0 1", "TypeError: *"},
        {"set_volume 0", "TypeError: *"},
        {"set_volume 0 \"x\"", "TypeError: *"},
        {"effect 0 1", "TypeError: *"},
        {"shutdown 1", "TypeError: *"},
        {"process 1 2 \"any\"", "1"},
        {"set_volume 0 1", "1"},  // an integer is a number for a float argument
        {"get_volume 0", Volume(255)},
        // A float for an integer argument is truncated, as the runtime's
        // parser does: slot 0.5 is slot 0.
        {"get_volume 0.5", Volume(255)},
        {"effect 0 1 2.5", "1"},
    });
}

// With one sample loaded, slot 1 is the first invalid one. The refused calls must leave no trace:
// slot 0 keeps 127, and its sound gets channel 0.
TEST_F(HostTest, SlotsOutsideTheBankTouchNothing)
{
    Expect({
        {"init", "1"},
        {"load \"long.wav\" 0.5", "0"},
        {"play 1", "-1"},
        {"play -1", "-1"},
        {"play 255", "-1"},
        {"get_volume 1", "0.0"},
        {"get_volume -3", "0.0"},
        {"get_volume 100000", "0.0"},
        {"set_volume 1 0.9", "-1"},
        {"set_volume -1 0.9", "-1"},
        {"effect 1 1 100", "-1"},
        {"effect -2 1 100", "-1"},
        {"get_volume 0", Volume(127)},
        {"play 0", "0"},
        {"channel 1", "idle"},
    });
}

TEST_F(HostTest, VolumesAreClampedToZeroToOne)
{
    Expect({
        {"clock 0", ""},  // a stalled machine cannot end the sounds early
        {"init", "1"},
        {"load \"long.wav\" 1.5", "0"},
        {"get_volume 0", Volume(255)},
        {"load \"other.wav\" -0.5", "1"},
        {"get_volume 1", "0.0"},
        {"set_volume 0 -2", "1"},
        {"get_volume 0", "0.0"},
        {"set_volume 0 7", "1"},
        {"get_volume 0", Volume(255)},
        {"play 0", "0"},
        {"channel 0", "playing volume 255"},
    });
}

// Slots run from 0 to 254, and the 256th new name is refused. A full bank still answers for a name
// it holds, so bank007.wav gives 7 again.
TEST_F(HostTest, TheBankHolds255Samples)
{
    std::vector<std::pair<std::string, std::string>> calls = {{"init", "1"}};
    for (int i = 0; i < 256; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "bank%03d.wav", i);
        WriteFileBytes(folder + name, SilentWav(5));
        calls.push_back({std::string("load \"") + name + "\" 0.5", i < 255 ? std::to_string(i) : "-1"});
    }
    calls.push_back({"load \"bank007.wav\" 0.5", "7"});
    calls.push_back({"get_volume 254", Volume(127)});
    calls.push_back({"play 254", "0"});
    Expect(calls);
}

// The repeated ".\" steps lengthen the name without changing the file it leads to, so the 256-byte
// name is refused for its length and not for a missing file. The 255-byte name gives slot 0 twice,
// so it is recognised when it comes back.
TEST_F(HostTest, NamesOf256BytesOrMoreAreRefused)
{
    std::string pad;
    for (int i = 0; i < 123; ++i)
        pad += ".\\";
    std::string name255 = pad + "long1.wav";    // 246 + 9 bytes
    std::string name256 = pad + ".\\long.wav";  // 248 + 8 bytes, the same file as "long.wav"
    ASSERT_EQ(name255.size(), 255u);
    ASSERT_EQ(name256.size(), 256u);
    Expect({
        {"init", "1"},
        {"load \"" + name256 + "\" 0.5", "-1"},
        {"load \"" + name256 + "xxxxxxxx\" 0.5", "-1"},
        {"load \"" + name255 + "\" 0.5", "0"},
        {"load \"" + name255 + "\" 0.5", "0"},
    });
}

// The volume falls from 200 in proportion to the time: 150 after 250 of 1000 ms, 100 after 500. At
// 999 ms just 0.2 would be left, yet 1 is expected; the channel stops when the full duration has
// passed.
TEST_F(HostTest, AFadeIsLinearInTheStepsOfProcess)
{
    // The host's clock passes the 32-bit wrap at 600 ms, inside the fade.
    Expect({
        {"clock 0", ""},
        {"init", "1"},
        {"load \"long.wav\" 0.7844", "0"},
        {"play 0", "0"},
        {"channel 0", "playing volume 200"},
        {"process", "1"},
        {"channel 0", "playing volume 200"},
        {"effect 0 1 1000", "1"},
        {"clock 250", ""},
        {"channel 0", "playing volume 200"},  // fades move only in "process"
        {"process", "1"},
        {"channel 0", "playing volume 150"},
        {"clock 500", ""},
        {"process", "1"},
        {"channel 0", "playing volume 100"},
        {"clock 999", ""},
        {"process", "1"},
        {"channel 0", "playing volume 1"},
        {"clock 1000", ""},
        {"process", "1"},
        {"channel 0", "idle"},
        {"process", "1"},
    });
}

// One effect call fades both channels that play slot 0. The new volume of 127 applies at once, but
// at 500 ms the fade counts from the 200 it started with and gives 100, where 127 would have given
// about 63.
TEST_F(HostTest, SetVolumeDuringAFadeKeepsItsStartVolume)
{
    Expect({
        {"clock 0", ""},
        {"init", "1"},
        {"load \"long.wav\" 0.7844", "0"},
        {"play 0", "0"},
        {"play 0", "1"},
        {"effect 0 7 1000", "1"},  // the kind is not used: every effect fades
        {"clock 100", ""},
        {"set_volume 0 0.5", "1"},
        {"channel 0", "playing volume 127"},
        {"channel 1", "playing volume 127"},
        {"clock 500", ""},
        {"process", "1"},
        {"channel 0", "playing volume 100"},
        {"channel 1", "playing volume 100"},
    });
}

// If the voice record kept the finished fade, the next "process" would stop the new sound.
// other.wav starts at 200 ms and lasts 2000, so it must still play at 1000.
TEST_F(HostTest, AReusedChannelResetsAFinishedFade)
{
    Expect({
        {"clock 0", ""},
        {"init", "1"},
        {"load \"long.wav\" 0.7844", "0"},
        {"load \"other.wav\" 0.5", "1"},
        {"play 0", "0"},
        {"effect 0 1 100", "1"},
        {"clock 200", ""},
        {"process", "1"},
        {"channel 0", "idle"},
        {"play 1", "0"},  // channel 0 again, so voice record 0 again
        {"process", "1"},
        {"channel 0", "playing volume 127"},
        {"clock 1000", ""},
        {"process", "1"},
        {"channel 0", "playing volume 127"},
    });
}

// The script has no "process" call: the end of a sound frees its channel without one. At 150 ms
// both 100 ms sounds are over.
TEST_F(HostTest, ASoundThatEndedGivesItsChannelBack)
{
    Expect({
        {"clock 0", ""},
        {"init", "1"},
        {"load \"short.wav\" 1", "0"},
        {"play 0", "0"},
        {"play 0", "1"},
        {"clock 50", ""},
        {"channel 0", "playing volume 255"},
        {"clock 150", ""},
        {"channel 0", "idle"},
        {"channel 1", "idle"},
        {"play 0", "0"},
    });
}

// A duration of zero or less stops the channel inside the effect call, so it is idle before
// "process" runs.
TEST_F(HostTest, AFadeOfNoDurationStopsAtOnce)
{
    Expect({
        {"init", "1"},
        {"load \"long.wav\" 1", "0"},
        {"play 0", "0"},
        {"effect 0 1 0", "1"},
        {"channel 0", "idle"},
        {"play 0", "0"},
        {"effect 0 1 -5", "1"},
        {"channel 0", "idle"},
        {"process", "1"},
    });
}

// A failed init can be tried again and may succeed later; until then load and play return -1 while
// process still returns 1. After shutdown the slots count from 0 again.
TEST_F(HostTest, InitReportsWhetherSoundRuns)
{
    Expect({
        {"clock 0", ""},  // a stalled machine cannot end the sounds early
        {"fail-init on", ""},
        {"init", "0"},
        {"init", "0"},
        {"load \"long.wav\" 1", "-1"},
        {"play 0", "-1"},
        {"process", "1"},
        {"fail-init off", ""},
        {"init", "1"},
        {"load \"long.wav\" 1", "0"},
        {"play 0", "0"},
        {"shutdown", "1"},
        {"play 0", "-1"},  // closing freed the samples: the bank is empty
        {"get_volume 0", "0.0"},
        {"shutdown", "1"},
        {"init", "1"},
        {"load \"other.wav\" 0.5", "0"},
        {"play 0", "0"},
        {"channel 0", "playing volume 127"},
    });
}

TEST_F(HostTest, AFadeRunsInRealTime)
{
    // Wide bounds: a loaded machine only lengthens the sleeps, which can
    // only lower the volume.
    std::vector<std::string> lines =
        Run("init\nload \"long.wav\" 0.7844\nplay 0\neffect 0 1 1000\nsleep 500\nprocess\nchannel 0\n"
            "sleep 600\nprocess\nchannel 0\n");
    // The sleeps print nothing, so eight of the ten calls give a line: index 5 is the first
    // "channel 0" and index 7 the second.
    ASSERT_EQ(lines.size(), 8u);
    // On a very slow machine the fade may be over already, which is accepted.
    if (lines[5] != "idle") {
        int volume = 999;
        ASSERT_EQ(sscanf(lines[5].c_str(), "playing volume %d", &volume), 1) << lines[5];
        EXPECT_LE(volume, 100);
        EXPECT_GE(volume, 1);
    }
    EXPECT_EQ(lines[7], "idle");
}

TEST(ModuleDll, ExportsOnlyItsInitFunction)
{
    HMODULE module = LoadLibraryA((ExeFolder() + "tonelink.dll").c_str());
    ASSERT_NE(module, nullptr);
    // The module handle is the address the image is mapped at, so the offsets in its headers are
    // added to it.
    BYTE* base = reinterpret_cast<BYTE*>(module);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    auto* exports = reinterpret_cast<IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    // NumberOfFunctions includes exports by ordinal alone, so checking it besides the names shows
    // that nothing is exported without a name.
    EXPECT_EQ(exports->NumberOfFunctions, 1u);
    ASSERT_EQ(exports->NumberOfNames, 1u);
    const DWORD* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    EXPECT_STREQ(reinterpret_cast<const char*>(base + names[0]), "inittonelink");
    FreeLibrary(module);
}
