// The sound library's table as the program uses it: the calls of bass.dll,
// bound when first needed from the DLL beside the program. Without the DLL
// (or without one of its calls) every call fails: the version check then
// refuses the library at start-up and the program runs silent, its log line
// saying why.
#include "appseams.h"

#include <windows.h>

#include "bass.h"
#include "bassbind.h"

namespace {

struct Library
{
    decltype(&BASS_GetVersion) getVersion;
    decltype(&BASS_Init) init;
    decltype(&BASS_GetInfo) getInfo;
    decltype(&BASS_Start) start;
    decltype(&BASS_Stop) stop;
    decltype(&BASS_Free) free;
    decltype(&BASS_Update) update;
};

static_assert(sizeof(BASS_INFO) == sizeof(SoundInfo), "one information record layout");

const Library* Load()
{
    return BindBassTable<Library>([](Library& l) {
        return BindBassCall("BASS_GetVersion", &l.getVersion) && BindBassCall("BASS_Init", &l.init) &&
               BindBassCall("BASS_GetInfo", &l.getInfo) && BindBassCall("BASS_Start", &l.start) &&
               BindBassCall("BASS_Stop", &l.stop) && BindBassCall("BASS_Free", &l.free) &&
               BindBassCall("BASS_Update", &l.update);
    });
}

uint32_t GetVersion()
{
    const Library* l = Load();
    return l ? l->getVersion() : 0;
}

int Init(int device, uint32_t frequency, uint32_t flags, HWND__* window)
{
    const Library* l = Load();
    return l ? l->init(device, frequency, flags, window) : 0;
}

int GetInfo(SoundInfo* info)
{
    const Library* l = Load();
    return l ? l->getInfo(reinterpret_cast<BASS_INFO*>(info)) : 0;
}

int Start()
{
    const Library* l = Load();
    return l ? l->start() : 0;
}

int Stop()
{
    const Library* l = Load();
    return l ? l->stop() : 0;
}

void Free()
{
    if (const Library* l = Load())
        l->free();
}

int Update()
{
    const Library* l = Load();
    return l ? l->update() : 0;
}

const SoundApi LIBRARY = {GetVersion, Init, GetInfo, Start, Stop, Free, Update};

}  // namespace

const SoundApi* LibrarySoundApi() { return &LIBRARY; }
