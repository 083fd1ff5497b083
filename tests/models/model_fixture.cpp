/*
 * Builds the surroundings of a model test and takes them down again. SetUp installs the fake
 * Direct3D before the device is created on it; TearDown releases the device, removes the fake and
 * then counts the buffers left. The writers put files into the test's folder and return full
 * paths, while LogText and Calls read back what the tested code reported and drew.
 */
#include "model_fixture.h"

#include <windows.h>

#include <fstream>
#include <sstream>

#include "coreservices.h"
#include "enginecore.h"
#include "logfile.h"

namespace {

void IgnoreDeviceLog(const String&) {}

}  // namespace

void ModelTest::SetUp()
{
    InstallFakeD3D8(&setup);
    device = new TestStripDevice();
    ASSERT_TRUE(device->Init(IgnoreDeviceLog, &engineCore));
    ASSERT_TRUE(device->CreateDevice());
    // Read after CreateDevice, so that it is the fake device behind this test's render device.
    fake = LastFakeD3D8()->lastDevice;
    coreServices->m_timer = &timer;
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    // Process id and test name together give each running test a folder of its own.
    folder = std::string(temp) + "brine_models_" + std::to_string(GetCurrentProcessId()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    logPath = folder + "log.txt";
    logFilePtr = new LogFile(logPath.c_str());
}

void ModelTest::TearDown()
{
    coreServices->m_timer = nullptr;
    delete logFilePtr;
    logFilePtr = nullptr;
    if (device)
        device->Release();
    device = nullptr;
    InstallFakeD3D8(nullptr);
    // A test that forgets to release a model, state or buffer can fail here, after its own checks
    // passed.
    EXPECT_EQ(0, fakeLiveBuffers);
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        // The search also returns "." and "..", on which DeleteFileA merely fails.
        do
            DeleteFileA((folder + found.cFileName).c_str());
        while (FindNextFileA(h, &found));
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}

std::string ModelTest::WriteSam(const std::string& name, const std::string& description, const char* format,
                                unsigned version)
{
    SamSource source;
    std::string error;
    // EXPECT is used because googletest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(SamParseText(description, &source, &error)) << error;
    SamChunkImages chunks;
    SamEncode(source, &chunks);
    std::string path = folder + name;
    EXPECT_TRUE(SamWriteFile(path.c_str(), chunks, format, version));
    return path;
}

std::string ModelTest::WriteSamChunks(const std::string& name, const SamChunkImages& chunks)
{
    std::string path = folder + name;
    EXPECT_TRUE(SamWriteFile(path.c_str(), chunks));
    return path;
}

std::string ModelTest::WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::string path = folder + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

std::string ModelTest::LogText()
{
    std::ifstream in(logPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<FakeCall> ModelTest::Calls(const char* name) const
{
    std::vector<FakeCall> out;
    for (const FakeCall& c : fake->calls)
        if (c.name == name)
            out.push_back(c);
    return out;
}
