// packtool: writes a pack file that the virtual file system reads.
//
//   packtool <output.dat> <file or folder>...
//
// A file is stored under its path as given, a folder's files (recursively,
// in name order) under the folder's path + "\" + their path inside it; "/"
// becomes "\". Entry names are what the program later asks VfsLoadFile for,
// so run the tool from the game's working directory (for instance
// "packtool data\delver.dat data"). The output file itself is never packed.
// Exit code 0 on success, 1 with one line on stderr on failure.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <zlib.h>

#include "packwriter.h"

namespace {

struct Collected
{
    std::string name;
    std::vector<uint8_t> bytes;
};

std::string Normalise(const char* path)
{
    std::string s(path);
    std::replace(s.begin(), s.end(), '/', '\\');
    while (s.size() > 1 && s.back() == '\\')
        s.pop_back();
    return s;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    uint8_t block[65536];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        out.insert(out.end(), block, block + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool Collect(const std::string& path, const std::string& skip, std::vector<Collected>& out);

bool CollectFolder(const std::string& folder, const std::string& skip, std::vector<Collected>& out)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    std::vector<std::string> names;
    do {
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0)
            names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        if (!Collect(folder + "\\" + name, skip, out))
            return false;
    return true;
}

bool Collect(const std::string& path, const std::string& skip, std::vector<Collected>& out)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        fprintf(stderr, "packtool: cannot find %s\n", path.c_str());
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return CollectFolder(path, skip, out);
    if (_stricmp(path.c_str(), skip.c_str()) == 0)
        return true;
    Collected item;
    item.name = path;
    if (!ReadWhole(path, item.bytes)) {
        fprintf(stderr, "packtool: cannot read %s\n", path.c_str());
        return false;
    }
    out.push_back(std::move(item));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: packtool <output.dat> <file or folder>...\n");
        return 1;
    }
    std::string output = Normalise(argv[1]);
    std::vector<Collected> files;
    for (int i = 2; i < argc; ++i)
        if (!Collect(Normalise(argv[i]), output, files))
            return 1;
    std::vector<PackInput> inputs;
    for (const Collected& c : files)
        inputs.push_back(PackInput{c.name.c_str(), c.bytes.data(), c.bytes.size()});
    std::vector<uint8_t> image;
    if (!PackBuildImage(inputs.data(), inputs.size(), Z_BEST_COMPRESSION, &image)) {
        fprintf(stderr, "packtool: an entry is out of range (name of 256 characters or more, or too large)\n");
        return 1;
    }
    if (!PackWriteFile(output.c_str(), image)) {
        fprintf(stderr, "packtool: cannot write %s\n", output.c_str());
        return 1;
    }
    printf("packtool: %u entries, %u bytes\n", (unsigned)inputs.size(), (unsigned)image.size());
    return 0;
}
