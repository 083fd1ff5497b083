// Crash and assertion reports, from child processes that fail after a good
// start: each leaves its report in its log and ends without a dialog.
#include "app_fixture.h"

#include <regex>

namespace {

struct ChildRun
{
    DWORD exitCode = 0;
    bool ended = false;
    std::vector<std::string> lines;
};

std::string ChildPath()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p(path);
    return p.substr(0, p.rfind('\\') + 1) + "app_crash_child.exe";
}

// Runs the child in a fresh folder with a configuration; waits 30 s at most.
ChildRun RunChild(const std::string& mode)
{
    ChildRun run;
    std::string folder = "runs\\crash_" + mode;
    CreateDirectoryA("runs", nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\data").c_str(), nullptr);
    WriteWhole((folder + "\\data\\config.cfg").c_str(), "<config vidWidth=\"400\" vidHeight=\"300\" />");
    DeleteFileA((folder + "\\log.txt").c_str());
    std::string command = "\"" + ChildPath() + "\" " + mode;
    std::string errors = folder + "\\stderr.txt";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE err = CreateFileA(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdError = err;
    si.hStdOutput = err;
    PROCESS_INFORMATION pi = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &si, &pi)) {
        CloseHandle(err);
        return run;
    }
    CloseHandle(err);
    run.ended = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
    if (!run.ended)
        TerminateProcess(pi.hProcess, 9);
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    run.lines = AppLines(ReadLog((folder + "\\log.txt").c_str()));
    return run;
}

// The report after the start-up lines: from the first line naming it on.
std::vector<std::string> From(const std::vector<std::string>& lines, const std::string& first)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == first)
            return std::vector<std::string>(lines.begin() + (long)i, lines.end());
    return {};
}

}  // namespace

TEST(CrashReport, CrashesOnTheMainAndOnAnotherThreadAreReported)
{
    struct Case
    {
        const char* mode;
        const char* name;
    } cases[] = {{"main", "ACCESS_VIOLATION"}, {"thread", "ACCESS_VIOLATION"}, {"breakpoint", "UNKNOWN"}};
    for (const Case& c : cases) {
        ChildRun run = RunChild(c.mode);
        ASSERT_TRUE(run.ended) << c.mode;
        EXPECT_NE(1u, run.exitCode) << c.mode << ": the program went on after the fault";
        std::vector<std::string> report = From(run.lines, "exception occured, releasing critical stuff...");
        ASSERT_EQ(5u, report.size()) << c.mode;
        EXPECT_EQ("Sound stopped", report[1]);
        EXPECT_EQ("exception dump", report[2]);
        EXPECT_EQ(std::string("Exception code: ") + c.name, report[3]);
        // The whole 64-bit address in lower-case hexadecimal: the program's
        // code lies above 4 GiB on x64.
        std::smatch m;
        ASSERT_TRUE(std::regex_match(report[4], m, std::regex("Exception address: 0x([0-9a-f]+)"))) << report[4];
        if (std::string(c.name) == "ACCESS_VIOLATION") {
            EXPECT_GT(std::stoull(m[1].str(), nullptr, 16), 0xFFFFFFFFull) << report[4];
        }
    }
}

TEST(CrashReport, FailedAssertionIsLoggedOnTwoLinesAndEndsTheProcess)
{
    ChildRun run = RunChild("assert");
    ASSERT_TRUE(run.ended);
    EXPECT_NE(1u, run.exitCode);
    std::vector<std::string> report = From(run.lines, "Sound stopped");
    ASSERT_EQ(3u, report.size());
    EXPECT_EQ("Assertion failed at engine\\sample.cpp", report[1]);
    EXPECT_EQ("expression count > 0", report[2]);
}
