// What the data tests share to load the committed levels headless: their
// number, the Wine path of a file under data/ and a texture loader that
// loads nothing.
#pragma once

#include <algorithm>
#include <string>

#include "world.h"

const int LEVEL_COUNT = 50;

inline std::string DataPath(const std::string& name)
{
    std::string path = std::string("Z:") + BRINE_DATA_DIR + "/" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

class NoTextures : public LevelTextureLoader
{
public:
    int LoadTexture(const char*) override { return -1; }
    void ReleaseTexture(int) override {}
};
