// Shared by the native fuzz targets of the game world: the memory stream,
// the fuzzed bytes, parsing, the silent log, the world's services and the
// foes' rules.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "filestreamQMK.h"
#include "gamelog.h"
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

// The world's services of a fuzz run: the sink, the timer and the C-library
// random source given; no registry, textures or renderer.
inline WorldServices FuzzServices(WorldSink* sink, FrameTimer* timer, RandomSource* crt)
{
    WorldServices services;
    services.sink = sink;
    services.timer = timer;
    services.crt = crt;
    return services;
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
