/*
 * Builds pack images in memory and patches 32-bit fields in them, and clears the registered
 * sources after each file test.
 */
#include "testfiles.h"

#include "vfs.h"

void FileTest::TearDown()
{
    VfsRemoveAllSources();
    TempFolderTest::TearDown();
}

std::vector<uint8_t> BuildPack(const std::vector<NamedBytes>& entries, std::vector<PackLayout>* layout)
{
    std::vector<PackInput> inputs;
    for (const NamedBytes& e : entries)
        inputs.push_back(PackInput{e.name.c_str(), e.bytes.data(), e.bytes.size()});
    std::vector<uint8_t> image;
    EXPECT_TRUE(PackBuildImage(inputs.data(), inputs.size(), 6, &image, layout));
    return image;
}

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    // Lowest byte first; the four bytes must already exist, since nothing here grows the vector.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = (uint8_t)(value >> (8 * i));
}
