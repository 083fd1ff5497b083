// Helpers of the file tests: the shared temporary-folder test with the file
// system's sources unregistered afterwards, and pack images.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

#include "packwriter.h"
#include "tempfolder.h"

// A TempFolderTest that also unregisters all VFS sources on TearDown.
class FileTest : public TempFolderTest
{
protected:
    void TearDown() override;
};

struct NamedBytes
{
    std::string name;
    std::string bytes;
};

// A pack image of the given entries (zlib level 6).
std::vector<uint8_t> BuildPack(const std::vector<NamedBytes>& entries, std::vector<PackLayout>* layout = nullptr);
void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
