// Sound start-up: the three attempts to open the sound library's output and
// its information lines.
#include "application.h"

#include "appseams.h"
#include "enginecore.h"

namespace {

// Compared for equality in InitSound, so a newer library is refused just like an older one.
const uint32_t SOUND_VERSION = 0x60001;  // 1.6
const uint32_t SOUND_DEVICE_3D = 4;
const uint32_t SOUND_DEVICE_LEAVEVOL = 32;
const uint32_t SOUND_DEVICE_NOTHREAD = 128;
const uint32_t SOUND_DEVICE_LATENCY = 256;
// The four flags add up to 420 (4 + 32 + 128 + 256); clearing the 3-D bit leaves 416 for the
// second attempt. With NOTHREAD the library runs no update thread of its own, so its buffers
// depend on calls to Update.
const uint32_t SOUND_FLAGS_3D = SOUND_DEVICE_3D | SOUND_DEVICE_LEAVEVOL | SOUND_DEVICE_NOTHREAD | SOUND_DEVICE_LATENCY;
const uint32_t SOUND_FLAGS_2D = SOUND_FLAGS_3D & ~SOUND_DEVICE_3D;
const int SOUND_DEFAULT_DEVICE = -1;
const int SOUND_NO_SOUND_DEVICE = -2;
const uint32_t SOUND_RATE = 44100;

// Null selects the library's own table. Only the pointer is stored, so a table given to
// SetSoundApi must outlive its use.
const SoundApi* soundApi = nullptr;

}  // namespace

const SoundApi* GetSoundApi() { return soundApi ? soundApi : LibrarySoundApi(); }

void SetSoundApi(const SoundApi* api) { soundApi = api; }

// Only a version mismatch gives false; if neither real attempt opens a device, the result is still
// true. Without the DLL GetVersion returns 0, so Init is not reached.
bool Application::InitSound()
{
    const SoundApi* sound = GetSoundApi();
    Log("Initializing sound");
    if (sound->GetVersion() != SOUND_VERSION) {
        Log("BASS version 1.6 was not loaded, incorrect BASS.DLL");
        return false;
    }
    HWND__* window = engineCore.m_mainWnd;
    if (sound->Init(SOUND_DEFAULT_DEVICE, SOUND_RATE, SOUND_FLAGS_3D, window)) {
        Log("Bass was initialized");
    } else if (sound->Init(SOUND_DEFAULT_DEVICE, SOUND_RATE, SOUND_FLAGS_2D, window)) {
        Log("Bass was opened, but no 3d is available");
    } else {
        sound->Init(SOUND_NO_SOUND_DEVICE, SOUND_RATE, 0, window);
        Log("Bass could not be initialized correctly, switching to no sound");
    }
    // Zeroed first, so whatever GetInfo leaves unfilled is logged as 0.
    SoundInfo info = {};
    info.size = sizeof info;
    sound->GetInfo(&info);
    // The shift binds before the mask: flags of 0x40 log 0 here and 1 on the next line.
    Logf("DSCAPS_EMULDRIVER = %d", (int)(info.flags >> 5 & 1));
    Logf("DSCAPS_CERTIFIED  = %d", (int)(info.flags >> 6 & 1));
    Logf("hwsize = %u", info.hwsize);
    Logf("hwfree = %u", info.hwfree);
    Logf("freesam = %u", info.freesam);
    Logf("free3d = %u", info.free3d);
    Logf("min/max rate = %u/%u", info.minrate, info.maxrate);
    Logf("EAX = %d", (int)info.eax);
    Logf("dsver = %u", info.dsver);
    Logf("latency = %u", info.latency);
    sound->Start();
    return true;
}
