// Shared by the native fuzz targets of the game world: the memory stream,
// the fuzzed bytes, parsing, the silent log, the world of a play or foes run
// and the foes' rules.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "filestreamQMK.h"
#include "frametimer.h"
#include "gamelog.h"
#include "gamerandom.h"
#include "memorystream.h"
#include "rules.h"
#include "world.h"
#include "xml.h"

// The fuzzed bytes read one at a time; 0 once they run out.
struct Bytes
{
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    int Next() { return pos < size ? data[pos++] : 0; }
    bool Left() const { return pos < size; }
};

inline void SilentLog(const char*) {}

inline void Require(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "fuzz check failed: %s\n", what);
        abort();
    }
}

// A document of a level text the fuzzer made itself (it must parse); the
// caller releases it.
inline XmlDocument* ParseLevelText(const std::string& text)
{
    XmlDocument* document = NewXmlDocument();
    MemoryStream stream(text);
    document->Load(stream);
    Require(document->ErrorText() == nullptr, "level text");
    return document;
}

// The level document of a play or foes run: its width and height (2..20)
// from the next two bytes, then its text as levelText makes it of the bytes
// (it must parse). The caller releases it.
inline XmlDocument* ReadFuzzLevel(Bytes& in, std::string (*levelText)(Bytes& in, int width, int height))
{
    int width = 2 + in.Next() % 19;
    int height = 2 + in.Next() % 19;
    return ParseLevelText(levelText(in, width, height));
}

// A play or foes run: the game's log silenced, the fuzzed bytes, the level
// document made of them first (ReadFuzzLevel), and a world over the sink
// given with its own frame timer and C-library random source, no registry,
// textures or renderer, and one set of rules for the caller to fill before
// ReadLevel.
struct FuzzWorld
{
    Bytes in;
    XmlDocument* document;
    FrameTimer timer;
    CrtRandom crt;
    World world;
    std::vector<Rules> rules;

    FuzzWorld(Bytes bytes, std::string (*levelText)(Bytes& in, int width, int height), WorldSink* sink,
              LevelEndCallback levelEnd)
        : in(bytes), document(ReadFuzzLevel(in, levelText)), world(Services(sink, levelEnd), 0.0f), rules(1)
    {
        SetGameLogHook(SilentLog);
    }
    ~FuzzWorld()
    {
        if (document)
            document->Release();
    }
    FuzzWorld(const FuzzWorld&) = delete;
    FuzzWorld& operator=(const FuzzWorld&) = delete;

    // Reads the level from the document with the rules, releases the
    // document and populates the level.
    void ReadLevel()
    {
        GameRandom random;
        world.m_level.Read(document, rules, random);
        document->Release();
        document = nullptr;
        world.m_level.Populate();
    }

private:
    WorldServices Services(WorldSink* sink, LevelEndCallback levelEnd)
    {
        WorldServices services;
        services.sink = sink;
        services.timer = &timer;
        services.crt = &crt;
        services.levelEnd = levelEnd;
        return services;
    }
};

// The pirates' speed (200..1220) from the next byte; their turning speed
// and time to be reborn fixed.
inline void ReadPirateRules(Bytes& in, Rules& r)
{
    r.pirateSpeed = 200 + in.Next() * 4;
    r.pirateTurnSpeed = 100;
    r.pirateRebornTime = 1000;
}

// The rules of bags, bullets and items, from the bytes in this order (the
// play and foes fuzzers read them alike).
inline void ReadFoeRules(Bytes& in, Rules& r)
{
    r.bagPushedSpeed = 400;
    r.bagAboutToFallTime = in.Next() * 4;
    r.bagStartFallSpeed = 300;
    r.bagFallingAccel = in.Next() % 40;
    r.bagHeightToBreak = 1 + in.Next() % 4;
    r.bulletSpeed = 100 + in.Next();
    r.fxTimeOut = 500;
    r.itemPirateEatenScore = 50;
    for (ItemRule& item : r.items)
        item = ItemRule{in.Next() * 20, in.Next() * 20, in.Next() % 3, in.Next() * 20};
}
