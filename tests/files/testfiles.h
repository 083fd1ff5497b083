// Helpers of the file tests: a fresh temporary folder that is the working
// directory while a test runs, and small file writers.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <string>
#include <vector>

#include "packwriter.h"

// Makes a new folder under the temp path, enters it, and on TearDown leaves
// it, removes every file the test made and unregisters all VFS sources.
class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes bytes to a path relative to the folder (creating sub-folders).
    void WriteFile(const std::string& path, const std::string& bytes);
    void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
    std::string ReadFile(const std::string& path);

    std::string m_folder;   // absolute, ending in '\'
    std::string m_previous;
};

struct NamedBytes
{
    std::string name;
    std::string bytes;
};

// A pack image of the given entries (zlib level 6).
std::vector<uint8_t> BuildPack(const std::vector<NamedBytes>& entries, std::vector<PackLayout>* layout = nullptr);
void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
