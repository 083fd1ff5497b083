// One capture of log lines for every test folder: the lines a subsystem
// hands to its LogCallback (the render device), and the process log
// (LogLine, LogFile) pointed at a file of the test's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

class LogFile;
class String;

class LogCapture
{
public:
    // Record appends to the newest capture alive. With a file name, the
    // process log (logFilePtr) writes to that file while the capture lives;
    // the file is removed afterwards.
    explicit LogCapture(const char* processLogFile = nullptr);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A LogCallback.
    static void Record(const String& line);
    // Recorded lines that begin with prefix / equal line.
    int Count(const std::string& prefix) const;
    bool Has(const std::string& line) const;
    // The process log's lines without their time stamps, each ending in
    // "\n", without the "Log start" line.
    std::string ProcessLog() const;

    std::vector<std::string> lines;

private:
    LogCapture* m_outer;
    std::string m_fileName;
    LogFile* m_previousLog;
    std::unique_ptr<LogFile> m_log;
};
