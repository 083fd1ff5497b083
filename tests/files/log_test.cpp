/*
 * Tests LogFile and LogLine by writing a log and comparing the file's text with what is expected.
 * The fixture puts in a clock that returns a fixed time, so the prefix of a line is known in
 * advance, and teardown takes it out again. The end marker is written when the log object is
 * destroyed, so the tests keep the object in an inner block and read the file after it.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <stdio.h>

#include <string>

#include "logfile.h"
#include "stringkvx.h"
#include "testfiles.h"

namespace {

// Single-digit parts, so the expected "09:05:03" also proves the zero padding.
LogTime FixedTime() { return LogTime{9, 5, 3}; }

class LogTest : public FileTest
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        LogFile::SetClock(FixedTime);
    }
    void TearDown() override
    {
        // The clock and logFilePtr outlive the fixture; left set, they would leak into the next
        // test.
        LogFile::SetClock(nullptr);
        logFilePtr = nullptr;
        FileTest::TearDown();
    }
};

}  // namespace

TEST_F(LogTest, LinesCarryTheTimeAndStartAndEndMarkers)
{
    {
        LogFile log("log.txt");
        log.Write(String("abc"));
        log.Write(String());
    }
    // An empty String still makes a line: the prefix with its space, then the line end.
    EXPECT_EQ(ReadFile("log.txt"), "09:05:03 Log start\n09:05:03 abc\n09:05:03 \n09:05:03 Log end\n");
}

std::string Prefix(const SYSTEMTIME& t)
{
    char text[16];
    snprintf(text, sizeof text, "%02d:%02d:%02d ", t.wHour, t.wMinute, t.wSecond);
    return text;
}

// Without an injected clock the prefix is the local time of day as
// GetLocalTime reads it, hour:minute:second. The test's process runs in a
// zone far from UTC (TZ in tests/files/CMakeLists.txt), so UTC fails.
TEST_F(LogTest, WithoutAClockThePrefixIsTheLocalTimeOfDay)
{
    LogFile::SetClock(nullptr);
    SYSTEMTIME before, after, utc;
    GetLocalTime(&before);
    {
        LogFile log("log.txt");
    }
    // The second may change while the log is written, so the prefix may match the time read before
    // or after.
    GetLocalTime(&after);
    GetSystemTime(&utc);
    std::string text = ReadFile("log.txt");
    // 9 characters of prefix plus 10 of "Log start\n".
    ASSERT_GE(text.size(), 19u);
    std::string prefix = text.substr(0, 9);
    EXPECT_TRUE(prefix == Prefix(before) || prefix == Prefix(after))
        << prefix << " against " << Prefix(before) << "/" << Prefix(after);
    // Seconds are left out: they could differ between the two reads even in a UTC zone.
    EXPECT_NE(Prefix(after).substr(0, 5), Prefix(utc).substr(0, 5)) << "the test zone must differ from UTC";
    EXPECT_EQ(text.substr(9, 10), "Log start\n");
}

TEST_F(LogTest, AnOldLogIsReplaced)
{
    WriteFile("log.txt", "old content that is longer than the new log file would be, by a lot, really a lot\n");
    {
        LogFile log("log.txt");
    }
    EXPECT_EQ(ReadFile("log.txt"), "09:05:03 Log start\n09:05:03 Log end\n");
}

TEST_F(LogTest, ALogThatCannotBeCreatedStaysClosedAndSkipsWrites)
{
    LogFile* log = new LogFile("missing-folder\\log.txt");
    EXPECT_FALSE(log->IsOpen());
    log->Write(String("dropped"));
    delete log;
    LogFile unnamed("");
    EXPECT_FALSE(unnamed.IsOpen());
    unnamed.Write("dropped");
}

TEST_F(LogTest, LogLineWritesToTheCurrentLogOnly)
{
    // With logFilePtr null the line is dropped, not kept for the log opened later.
    LogLine("before any log %d", 1);
    {
        LogFile log("log.txt");
        logFilePtr = &log;
        LogLine("vfs: %s has %u entries", "data\\delver.dat", 3u);
        LogLine("%s", std::string(5000, 'L').c_str());
    }
    // The test never clears the pointer itself, so the log's destructor must have done it.
    EXPECT_EQ(logFilePtr, nullptr) << "a deleted current log is no longer current";
    LogLine("after the log");
    EXPECT_EQ(ReadFile("log.txt"), "09:05:03 Log start\n09:05:03 vfs: data\\delver.dat has 3 entries\n09:05:03 " +
                                       std::string(5000, 'L') + "\n09:05:03 Log end\n");
}

namespace {

struct Writer
{
    LogFile* log;
    char letter;
};

DWORD WINAPI WriteMany(void* param)
{
    Writer* w = (Writer*)param;
    std::string text(200, w->letter);
    for (int i = 0; i < 500; ++i)
        w->log->Write(text.c_str());
    return 0;
}

}  // namespace

TEST_F(LogTest, LinesFromTwoThreadsAreNeverTorn)
{
    {
        LogFile log("log.txt");
        Writer a{&log, 'a'}, b{&log, 'b'};
        HANDLE threads[2] = {CreateThread(nullptr, 0, WriteMany, &a, 0, nullptr),
                             CreateThread(nullptr, 0, WriteMany, &b, 0, nullptr)};
        ASSERT_NE(threads[0], nullptr);
        ASSERT_NE(threads[1], nullptr);
        // Both threads use log, a and b from this block, so they must finish before it ends.
        ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, 30000), WAIT_OBJECT_0);
        CloseHandle(threads[0]);
        CloseHandle(threads[1]);
    }
    std::string text = ReadFile("log.txt");
    size_t lines = 0, start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
        std::string line = text.substr(start, end - start);
        ++lines;
        if (line == "09:05:03 Log start" || line == "09:05:03 Log end")
            continue;
        // 9 characters of prefix and 200 letters; a torn line would have another length or mixed
        // letters.
        ASSERT_EQ(line.size(), 209u);
        EXPECT_TRUE(line.substr(9) == std::string(200, 'a') || line.substr(9) == std::string(200, 'b'));
    }
    // Two threads with 500 lines each, plus the start and end markers.
    EXPECT_EQ(lines, 1002u);
}
