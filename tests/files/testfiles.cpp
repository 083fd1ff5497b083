#include "testfiles.h"

#include <windows.h>
#include <stdio.h>

#include "vfs.h"

static void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + name + "\\");
            else
                DeleteFileA((folder + name).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

void TempFolderTest::SetUp()
{
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    m_previous = current;
    // Wine reuses process ids, and a killed run leaves its folders behind:
    // take the first name not in use.
    static unsigned counter = 0;
    bool created = false;
    for (int attempt = 0; attempt < 1000 && !created; ++attempt) {
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%sbrine_files_%lu_%u\\", temp, GetCurrentProcessId(), ++counter);
        m_folder = name;
        created = CreateDirectoryA(m_folder.c_str(), nullptr) != 0;
    }
    if (!created)
        m_folder.clear();
    ASSERT_TRUE(created) << "cannot make a temporary folder";
    ASSERT_TRUE(SetCurrentDirectoryA(m_folder.c_str()));
}

void TempFolderTest::TearDown()
{
    VfsRemoveAllSources();
    SetCurrentDirectoryA(m_previous.c_str());
    if (!m_folder.empty())
        RemoveTree(m_folder);
}

void TempFolderTest::WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    fclose(f);
}

void TempFolderTest::WriteFile(const std::string& path, const std::string& bytes)
{
    WriteFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::string TempFolderTest::ReadFile(const std::string& path)
{
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        out.append(block, n);
    fclose(f);
    return out;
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
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = (uint8_t)(value >> (8 * i));
}
