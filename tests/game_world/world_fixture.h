// Helpers of the game world tests: collected log lines, documents parsed
// from texts, levels from ASCII pictures, small files in the working folder.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "coreservices.h"
#include "filestreamQMK.h"
#include "gamelog.h"
#include "level.h"
#include "rules.h"
#include "world.h"
#include "xml.h"
#include "xmlhelpers.h"
#include "xmlini.h"

// Collects the game log while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        Lines().clear();
        SetGameLogHook(&LogCapture::Collect);
    }
    ~LogCapture() { SetGameLogHook(nullptr); }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static std::string Joined()
    {
        std::string all;
        for (const std::string& line : Lines())
            all += line + "\n";
        return all;
    }

private:
    static void Collect(const char* line) { Lines().push_back(line); }
};

// The XML factories in the core table, as the Game installs them.
inline void InstallGameXml() { InstallXmlFactories(); }

// The project's data read as the game reads it: the game's XML factories,
// the world's services with the level textures of a Textures loader, and
// the game log captured.
template <class Textures>
class ProjectDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallGameXml();
        services.textures = &textures;
    }
    Textures textures;
    WorldServices services;
    LogCapture log;
};

// Releases a document or other counted object at the end of a scope.
template <class T>
using Held = Ref<T>;

inline void ReadLevelText(Level& level, const std::string& text, const std::vector<Rules>& rules)
{
    GameRandom random;
    Held<XmlDocument> document(ParseText(text));
    ASSERT_EQ(nullptr, document->ErrorText()) << text;
    level.Read(document.get(), rules, random);
}

// A level text from pictures drawn as seen from above: the first line is
// the last grid row (the file's "r0"). ground: '*' dug, 'x' rock, others
// earth; items (optional, same size): '1', 'd', 'm', 'x', '.' nothing.
inline std::string PictureLevel(const std::vector<std::string>& ground, const std::vector<std::string>& items = {},
                                int difficulty = 0)
{
    std::string text = "<level><difficulty val=\"" + std::to_string(difficulty) + "\"/>";
    text += "<sizes x=\"" + std::to_string(ground.empty() ? 0 : ground[0].size()) + "\" y=\"" +
            std::to_string(ground.size()) + "\"/><ground";
    char name[16];
    for (size_t i = 0; i < ground.size(); ++i) {
        snprintf(name, sizeof(name), "r%x", (unsigned)i);
        text += std::string(" ") + name + "=\"" + ground[i] + "\"";
    }
    text += "/><items";
    for (size_t i = 0; i < items.size(); ++i) {
        snprintf(name, sizeof(name), "r%x", (unsigned)i);
        text += std::string(" ") + name + "=\"" + items[i] + "\"";
    }
    return text + "/></level>";
}

inline void WriteTextFile(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

inline std::string ReadTextFile(const std::string& path)
{
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        text.append(buffer, n);
    fclose(f);
    return text;
}

// One record per difficulty value given, each with a few distinct numbers.
inline std::vector<Rules> SampleRules(const std::vector<int>& values)
{
    std::vector<Rules> rules;
    for (int value : values) {
        Rules record;
        record.name = ("difficulty" + std::to_string(value)).c_str();
        record.val = value;
        record.goalDiamonds = 3 + value;
        record.delverSpeed = 400 + value;
        record.items[2].prob = 9000;
        rules.push_back(record);
    }
    return rules;
}
