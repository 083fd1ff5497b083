/*
 * Makes, enters and deletes temporary folders through the ANSI Win32 calls, and reads and writes
 * whole files as raw bytes. The fixture's SetUp creates a folder and then enters it, so relative
 * paths given to WriteFile and ReadFile land inside it. TearDown calls Remove, which returns to
 * the earlier working directory before it deletes the tree.
 */
#include "tempfolder.h"

#include <windows.h>
#include <stdio.h>

// The folder must end in a backslash, because the search pattern and the child paths are made by
// plain appending.
static void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string path = folder + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path + "\\");
            } else {
                // DeleteFileA refuses read-only files, so the attributes are reset first.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Works only on an empty folder, which is why the contents go first.
    RemoveDirectoryA(folder.c_str());
}

bool TempFolder::Create(const char* tag)
{
    Remove();
    char temp[MAX_PATH];
    if (GetTempPathA(sizeof temp, temp) == 0)
        return false;
    // Wine reuses process ids, and a killed run leaves its folders behind:
    // take the first name not in use.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%s%s_%lu_%u\\", temp, tag, GetCurrentProcessId(), ++counter);
        if (CreateDirectoryA(name, nullptr)) {
            m_path = name;
            return true;
        }
    }
    return false;
}

bool TempFolder::Enter()
{
    if (m_path.empty())
        return false;
    // A repeated Enter keeps the directory saved the first time; saving again would make Leave
    // return to the temporary folder itself.
    if (!m_entered) {
        char current[MAX_PATH];
        GetCurrentDirectoryA(sizeof current, current);
        m_previous = current;
    }
    m_entered = SetCurrentDirectoryA(m_path.c_str()) != 0;
    return m_entered;
}

void TempFolder::Leave()
{
    if (m_entered)
        SetCurrentDirectoryA(m_previous.c_str());
    m_entered = false;
}

void TempFolder::Remove()
{
    // Windows does not delete a process's current directory, so step out first.
    Leave();
    if (!m_path.empty())
        RemoveTree(m_path);
    m_path.clear();
}

bool ReadWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        out.append(block, n);
    fclose(f);
    return true;
}

std::string ReadWholeFile(const std::string& path)
{
    std::string out;
    ReadWholeFile(path, out);
    return out;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    // Makes each parent in turn, skipping a leading backslash and the one after a drive colon:
    // C:\a\b.txt creates only C:\a. Results are ignored, since a folder may already exist; the
    // fopen below fails if one is still missing.
    for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
        if (at > 0 && path[at - 1] != ':')
            CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes buffered bytes, so its failure counts as a failed write.
    return fclose(f) == 0 && ok;
}

void TempFolderTest::SetUp()
{
    ASSERT_TRUE(m_temp.Create("brine_test")) << "cannot make a temporary folder";
    m_folder = m_temp.Path();
    ASSERT_TRUE(m_temp.Enter());
}

void TempFolderTest::TearDown() { m_temp.Remove(); }

void TempFolderTest::WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

void TempFolderTest::WriteFile(const std::string& path, const std::string& bytes)
{
    ASSERT_TRUE(WriteWholeFile(path, bytes)) << path;
}

std::string TempFolderTest::ReadFile(const std::string& path) { return ReadWholeFile(path); }
