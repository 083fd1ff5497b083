// Crash and assertion reports, from child processes that fail after a good
// start: each leaves its report in its log and ends without a dialog.
#include "app_fixture.h"

#include <algorithm>
#include <regex>

namespace {

struct ChildRun
{
    DWORD exitCode = 0;
    bool ended = false;
    std::vector<std::string> lines;
    std::vector<std::string> all;  // with the device's and the input module's lines
    std::string errors;            // the child's standard error
};

std::string ChildPath()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p(path);
    return p.substr(0, p.rfind('\\') + 1) + "app_crash_child.exe";
}

// Runs the child in a fresh folder with a configuration; waits 60 s at most.
// window "own": the child makes its own window and with it the input module.
ChildRun RunChild(const std::string& mode, const std::string& window = "host")
{
    ChildRun run;
    std::string folder = "runs\\crash_" + mode + "_" + window;
    CreateDirectoryA("runs", nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\data").c_str(), nullptr);
    WriteWhole((folder + "\\data\\config.cfg").c_str(), "<config vidWidth=\"400\" vidHeight=\"300\" />");
    DeleteFileA((folder + "\\log.txt").c_str());
    std::string command = "\"" + ChildPath() + "\" " + mode + " " + window;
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
    run.ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
    if (!run.ended)
        TerminateProcess(pi.hProcess, 9);
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    run.all = ReadLog((folder + "\\log.txt").c_str());
    for (const std::string& line : ReadLog(errors.c_str()))
        run.errors += line + "\n";
    run.lines = AppLines(run.all);
    return run;
}

// The report after the start-up lines: from the first line naming it on.
// The report waits a bounded time for the input thread; on a busy machine a
// thread that started just before the fault may not be done by then, and
// the report says so on a line of its own, which is left out here.
std::vector<std::string> From(const std::vector<std::string>& lines, const std::string& first)
{
    std::vector<std::string> report;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == first) {
            for (size_t j = i; j < lines.size(); ++j)
                if (lines[j] != "Di thread did not finished in given time")
                    report.push_back(lines[j]);
            break;
        }
    return report;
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
      for (const char* window : {"host", "own"}) {
        SCOPED_TRACE(window);
        ChildRun run = RunChild(c.mode, window);
        ASSERT_TRUE(run.ended) << c.mode;
        EXPECT_NE(1u, run.exitCode) << c.mode << ": the program went on after the fault";
        std::vector<std::string> report = From(run.lines, "exception occured, releasing critical stuff...");
        // Input, sound and the device are released on the main thread only:
        // a crash on another thread leaves them to the main thread, which
        // may be using them that moment, and to the process's end.
        bool onMain = std::string(c.mode) != "thread";
        ASSERT_EQ(onMain ? 5u : 4u, report.size()) << c.mode;
        size_t at = 1;
        if (onMain) {
            EXPECT_EQ("Sound stopped", report[at++]);
        }
        EXPECT_EQ("exception dump", report[at++]);
        EXPECT_EQ(std::string("Exception code: ") + c.name, report[at++]);
        // The whole 64-bit address in lower-case hexadecimal: the program's
        // code lies above 4 GiB on x64.
        std::smatch m;
        ASSERT_TRUE(std::regex_match(report[at], m, std::regex("Exception address: 0x([0-9a-f]+)"))) << report[at];
        if (std::string(c.name) == "ACCESS_VIOLATION") {
            EXPECT_GT(std::stoull(m[1].str(), nullptr, 16), 0xFFFFFFFFull) << report[at];
        }
      }
    }
}

// The wake-up message may come from any process: with no report waiting it
// does nothing, whatever its parameters.
TEST(CrashReport, AWakeUpWithoutAWaitingReportIsIgnored)
{
    ChildRun run = RunChild("wake", "own");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(0u, run.exitCode);
    for (const std::string& line : run.lines)
        EXPECT_EQ(std::string::npos, line.find("Assertion failed")) << line;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ("Log end", run.lines.back());
}

// A failed assertion is logged on two lines and ends the process. One on
// another thread while the input module runs ("handover") waits for the
// main window's message and is reported on the main thread, which also
// releases the input module: its worker says so before the report.
TEST(CrashReport, FailedAssertionIsLoggedOnTwoLinesAndEndsTheProcess)
{
    struct Case
    {
        const char* mode;
        const char* window;
        const char* at;
        const char* expression;
    } cases[] = {{"assert", "host", "engine\\sample.cpp", "count > 0"},
                 {"handover", "own", "engine\\worker.cpp", "worker lost its device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ChildRun run = RunChild(c.mode, c.window);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(3u, run.exitCode);
        std::vector<std::string> report = From(run.lines, "Sound stopped");
        ASSERT_EQ(3u, report.size());
        EXPECT_EQ(std::string("Assertion failed at ") + c.at, report[1]);
        EXPECT_EQ(std::string("expression ") + c.expression, report[2]);
        if (std::string(c.window) == "own") {
            // The worker may still be acquiring at start-up: any of its
            // "leaving by command" lines says that it was stopped.
            auto left = std::find_if(run.all.begin(), run.all.end(), [](const std::string& line) {
                return line.rfind("input: Di thread", 0) == 0 && line.find("leaving by command") != std::string::npos;
            });
            ASSERT_NE(run.all.end(), left) << "the input module was not released";
            EXPECT_NE(run.all.end(), std::find(left, run.all.end(), report[1]));
        }
    }
}

// A report on another thread that cannot be handed over (the window is the
// host's) shows its box on that thread. While the box is open the main
// thread still logs and shuts down, and the Application outlasts the
// report: the report's own end of the process (exit code 3) comes after
// the shutdown's "Log end", not a return from the delete.
TEST(CrashReport, AnOpenReportOnAnotherThreadLeavesTheLogToTheMainThread)
{
    ChildRun run = RunChild("heldreport", "host");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(3u, run.exitCode) << run.errors;
    std::vector<std::string> report = From(run.lines, "Assertion failed at engine\\worker.cpp");
    ASSERT_LE(3u, report.size()) << run.errors;
    EXPECT_EQ("expression worker lost its device", report[1]);
    EXPECT_EQ("the main thread logs while the report is shown", report[2]);
    EXPECT_EQ("Log end", report.back());
    EXPECT_EQ(std::string::npos, run.errors.find("crash_child:")) << run.errors;
}

// A quit while the input module's set-up still runs: the window goes first,
// and the set-up step that was running fails on it while the main thread is
// in the Game's shutdown. That failure is part of leaving: no report, nothing
// released behind the main thread's back, the quit's exit status 1 and the
// log closed with "Log end".
TEST(CrashReport, ASetUpStepThatFailsDuringTheQuitIsNoReport)
{
    for (const char* mode : {"quitsetup", "closesetup"}) {
        SCOPED_TRACE(mode);
        ChildRun run = RunChild(mode, "own");
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(1u, run.exitCode);
        ASSERT_FALSE(run.all.empty());
        EXPECT_EQ("Log end", run.all.back());
        for (const std::string& line : run.all)
            EXPECT_EQ(std::string::npos, line.find("Assertion failed")) << line;
        EXPECT_NE(run.all.end(), std::find(run.all.begin(), run.all.end(), "input: Di thread leaving by command"));
        // Sound stops once, in the shutdown's own order.
        EXPECT_EQ(1, std::count(run.all.begin(), run.all.end(), "Sound stopped"));
    }
}
