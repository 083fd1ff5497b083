// The sound library's table as the program uses it. Until the library is
// part of the build every call fails: the version check refuses it at
// start-up, so the program runs silent with its log line saying why.
#include "appseams.h"

namespace {

uint32_t NoVersion() { return 0; }
int NoInit(int, uint32_t, uint32_t, HWND__*) { return 0; }
int NoInfo(SoundInfo*) { return 0; }
int NoCall() { return 0; }
void NoFree() {}

const SoundApi NO_LIBRARY = {NoVersion, NoInit, NoInfo, NoCall, NoCall, NoFree, NoCall};

} // namespace

const SoundApi* LibrarySoundApi()
{
    return &NO_LIBRARY;
}
