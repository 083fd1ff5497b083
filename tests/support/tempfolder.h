// Temporary folders for tests: a fresh folder under the temp path, removed
// with everything in it (read-only files included) when the test is done.
// No engine code: the stand-in tests use it too.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <string>
#include <vector>

class TempFolder
{
public:
    TempFolder() {}
    ~TempFolder() { Remove(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Makes a new folder "<temp><tag>_<process>_<n>\"; false when none can
    // be made. A folder made before is removed first.
    bool Create(const char* tag);
    // Makes the folder the working directory; Leave goes back.
    bool Enter();
    void Leave();
    // Leaves it when entered and removes it with its contents.
    void Remove();
    // Absolute, ending in '\'; "" when none was made.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::string m_previous;
    bool m_entered = false;
};

// Reads a whole file ("" when it cannot be opened) and writes one, making
// the sub-folders of a relative or absolute path.
std::string ReadWholeFile(const std::string& path);
bool ReadWholeFile(const std::string& path, std::string& out);  // false: cannot open
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// A test that runs in a fresh temporary folder as its working directory.
class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Paths relative to the folder.
    void WriteFile(const std::string& path, const std::string& bytes);
    void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
    std::string ReadFile(const std::string& path);

    TempFolder m_temp;
    std::string m_folder;  // m_temp.Path()
};
