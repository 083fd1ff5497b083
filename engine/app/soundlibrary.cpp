// The sound library's table as the program uses it: the calls of bass.dll,
// bound when first needed from the DLL beside the program. Without the DLL
// (or without one of its calls) every call fails: the version check then
// refuses the library at start-up and the program runs silent, its log line
// saying why.
#include "appseams.h"

#include <windows.h>

#include "bass.h"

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

template <typename F>
bool Bind(HMODULE dll, const char* name, F* out)
{
    *out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
    return *out != nullptr;
}

const Library* Load()
{
    static Library library;
    static bool tried = false;
    static bool bound = false;
    if (tried)
        return bound ? &library : nullptr;
    tried = true;
    HMODULE dll = LoadLibraryA("bass.dll");
    if (!dll)
        return nullptr;
    bound = Bind(dll, "BASS_GetVersion", &library.getVersion) && Bind(dll, "BASS_Init", &library.init) &&
            Bind(dll, "BASS_GetInfo", &library.getInfo) && Bind(dll, "BASS_Start", &library.start) &&
            Bind(dll, "BASS_Stop", &library.stop) && Bind(dll, "BASS_Free", &library.free) &&
            Bind(dll, "BASS_Update", &library.update);
    return bound ? &library : nullptr;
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
