// The FSOUND channel API over the PCM core and one of two outputs.
#include "fsound.h"

#include "fsound_local.h"
#include "fsoundpcm.h"

#include <windows.h>
#include <mmsystem.h>
#include <stdarg.h>
#include <stdio.h>

#include <mutex>
#include <vector>

// Keeps one process-wide table of decoded WAV samples and a list of mixing channels, and plays the
// one through the other. A load decodes a file or memory image into a heap sample held in a table
// slot, and playing points a channel at that sample's PCM data. From there either the wave output
// pulls mixed frames through a callback, or the silent output moves the channels on by the clock
// whenever certain calls come in. Both sides share one state object behind one mutex. Loading and
// playing need a successful FSOUND_Init first, and FSOUND_Close stops the output before it frees
// the samples.
struct FSOUND_SAMPLE
{
    // Channels point straight at this member, so a sample must stay at its address while any
    // channel refers to it.
    fsound::PcmSound pcm;
    // Copied into the channel when a sound starts.
    bool loop = false;
};

namespace fsound {

// A line longer than 511 characters is cut, not overrun.
void Log(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    fprintf(stderr, "fmod3: %s\n", line);
    fflush(stderr);
}

namespace {

const int MAX_SAMPLES = 1024;
// 256 MiB, which also keeps the size within the DWORD that ReadFile takes.
const uint64_t MAX_FILE_BYTES = 256u << 20;

// The helpers below that take a System& expect the caller to hold `lock` already; the mutex is not
// recursive, so they must not take it again.
struct System
{
    std::mutex lock;
    bool open = false;
    // -1 means no choice made: FSOUND_Init then tries the wave output and falls back to the silent
    // one.
    int selectedOutput = -1;
    int output = FSOUND_OUTPUT_NOSOUND;
    uint32_t mixRate = 0;
    std::vector<MixChannel> channels;
    // The table owns its samples; a null entry is a free slot.
    FSOUND_SAMPLE* samples[MAX_SAMPLES] = {};
    WaveOut* waveOut = nullptr;
    DWORD lastTick = 0;
    uint64_t tickCarry = 0;  // frame-milliseconds not yet turned into frames
    int error = FMOD_ERR_NONE;
};

// Built on the first call, so it does not depend on the order in which global objects are
// constructed.
System& Sys()
{
    static System system;
    return system;
}

// Records a failure code with its one log line; returns `result`.
template <typename T>
T Fail(System& s, int code, T result, const char* format, ...) __attribute__((format(printf, 4, 5)));

// T is the caller's return type, so a failure can be recorded, logged and returned in one
// statement. Writes s.error, so the lock must be held.
template <typename T>
T Fail(System& s, int code, T result, const char* format, ...)
{
    char line[400];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    s.error = code;
    Log("%s", line);
    return result;
}

// The silent output plays by the clock: every call first moves all
// channels on by the time passed since the last call.
void AdvanceSilent(System& s)
{
    if (!s.open || s.output != FSOUND_OUTPUT_NOSOUND)
        return;
    DWORD now = timeGetTime();
    DWORD elapsed = now - s.lastTick;  // unsigned: a clock wrap still gives the span
    s.lastTick = now;
    // The remainder is carried so that short steps lose no time. At 44100 Hz, 5 ms gives 220500:
    // 220 frames with 500 carried. The next 5 ms gives 221000: 221 frames with nothing carried.
    uint64_t scaled = uint64_t(elapsed) * s.mixRate + s.tickCarry;
    uint64_t frames = scaled / 1000;
    s.tickCarry = scaled % 1000;
    if (frames == 0)
        return;
    for (MixChannel& c : s.channels)
        AdvanceChannel(&c, s.mixRate, frames);
}

// Handed to WaveOutOpen as the source of frames. It takes the lock itself, so mixing never
// overlaps a change to channels or samples made by an API call.
void FillFromMix(int16_t* out, uint32_t frames)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    MixChannels(s.channels.data(), int(s.channels.size()), s.mixRate, out, frames);
}

// After FSOUND_Close the list is empty, so every index fails here.
bool IsChannel(const System& s, int channel) { return channel >= 0 && channel < int(s.channels.size()); }

// Compares addresses only and never reads through `sample`, so callers can test a handle before
// using it. Null gives -1 instead of matching an empty slot.
int FindSample(const System& s, const FSOUND_SAMPLE* sample)
{
    for (int i = 0; sample && i < MAX_SAMPLES; ++i) {
        if (s.samples[i] == sample)
            return i;
    }
    return -1;
}

void FreeSampleAt(System& s, int index)
{
    FSOUND_SAMPLE* sample = s.samples[index];
    if (!sample)
        return;
    // Channels using this sample are reset before the delete, or they would keep a pointer into
    // freed memory.
    for (MixChannel& c : s.channels) {
        if (c.sound == &sample->pcm)
            c = MixChannel();
    }
    s.samples[index] = nullptr;
    delete sample;
}

bool ReadFileBytes(System& s, const char* name, std::vector<uint8_t>* bytes)
{
    HANDLE file =
        CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Fail(s, FMOD_ERR_FILE_NOTFOUND, false, "cannot open \"%s\" (error %lu)", name, GetLastError());
    LARGE_INTEGER size;
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    bool ok = GetFileSizeEx(file, &size) && uint64_t(size.QuadPart) <= MAX_FILE_BYTES;
    DWORD got = 0;
    if (ok) {
        bytes->resize(size_t(size.QuadPart));
        // An empty file counts as read and is left for the decoder to judge; a short read counts
        // as a failure.
        ok = bytes->empty() ||
             (ReadFile(file, bytes->data(), DWORD(bytes->size()), &got, nullptr) && got == bytes->size());
    }
    CloseHandle(file);
    if (!ok)
        return Fail(s, FMOD_ERR_FILE_BAD, false, "cannot read \"%s\"", name);
    return true;
}

// `cut` tells of a data chunk that the file ends inside.
FSOUND_SAMPLE* Decode(System& s, const char* label, const uint8_t* data, size_t size, unsigned int mode, WavCut* cut)
{
    // The caller owns the result until it is stored in the table.
    FSOUND_SAMPLE* sample = new FSOUND_SAMPLE;
    const char* why = "";
    WavResult r = DecodeWav(data, size, &sample->pcm, &why, cut);
    if (r != WavResult::Ok) {
        delete sample;
        int code = r == WavResult::Bad ? FMOD_ERR_FILE_BAD : FMOD_ERR_FILE_FORMAT;
        return Fail(s, code, (FSOUND_SAMPLE*)nullptr, "cannot load %s: %s", label, why);
    }
    // Both loop modes set the same flag, and FSOUND_LOOP_OFF wins over either.
    sample->loop = (mode & (FSOUND_LOOP_NORMAL | FSOUND_LOOP_BIDI)) && !(mode & FSOUND_LOOP_OFF);
    return sample;
}

// A valid explicit index is emptied first, which also resets the channels playing its old sample.
// FSOUND_FREE takes the lowest empty slot.
int PickSampleIndex(System& s, int index)
{
    if (index >= 0 && index < MAX_SAMPLES) {
        FreeSampleAt(s, index);
        return index;
    }
    if (index != FSOUND_FREE)
        return Fail(s, FMOD_ERR_INVALID_PARAM, -1, "FSOUND_Sample_Load: bad sample index %d", index);
    for (int i = 0; i < MAX_SAMPLES; ++i) {
        if (!s.samples[i])
            return i;
    }
    return Fail(s, FMOD_ERR_MEMORY, -1, "FSOUND_Sample_Load: all %d sample indexes in use", MAX_SAMPLES);
}

// A valid explicit channel is returned even while it plays, so its sound is replaced. FSOUND_FREE
// takes the first channel that is not playing and fails when there is none.
int PickChannel(System& s, int channel)
{
    if (IsChannel(s, channel))
        return channel;
    if (channel != FSOUND_FREE)
        return Fail(s, FMOD_ERR_INVALID_PARAM, -1, "FSOUND_PlaySound: bad channel %d", channel);
    for (size_t i = 0; i < s.channels.size(); ++i) {
        if (!s.channels[i].playing)
            return int(i);
    }
    return Fail(s, FMOD_ERR_PLAY, -1, "FSOUND_PlaySound: all %d channels busy", int(s.channels.size()));
}

// Expects `held` to be locked and returns with it locked again.
void CloseOutput(System& s, std::unique_lock<std::mutex>& held)
{
    WaveOut* waveOut = s.waveOut;
    s.waveOut = nullptr;
    s.open = false;
    held.unlock();  // the worker takes the lock to mix: join it outside
    WaveOutClose(waveOut);
    held.lock();
}

}  // namespace
}  // namespace fsound

using namespace fsound;

signed char F_API FSOUND_SetOutput(int outputtype)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.open)
        return Fail(s, FMOD_ERR_BUSY, (signed char)0, "FSOUND_SetOutput: the system is open");
    // Passing -1 restores the automatic choice.
    if (outputtype != -1 && outputtype != FSOUND_OUTPUT_NOSOUND && outputtype != FSOUND_OUTPUT_WINMM)
        return Fail(s, FMOD_ERR_INVALID_PARAM, (signed char)0, "FSOUND_SetOutput: output %d not offered", outputtype);
    s.selectedOutput = outputtype;
    s.error = FMOD_ERR_NONE;
    return 1;
}

int F_API FSOUND_GetOutput(void)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    // While open this is the output really in use, which may be the silent one after a fallback;
    // while closed it is the selection, possibly -1.
    return s.open ? s.output : s.selectedOutput;
}

signed char F_API FSOUND_Init(int mixrate, int maxsoftwarechannels, unsigned int flags)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.open)
        return Fail(s, FMOD_ERR_BUSY, (signed char)0, "FSOUND_Init: already initialised");
    if (mixrate < 8000 || mixrate > 96000 || maxsoftwarechannels < 1 || maxsoftwarechannels > 256)
        return Fail(s, FMOD_ERR_INVALID_PARAM, (signed char)0, "FSOUND_Init: bad rate %d or channel count %d", mixrate,
                    maxsoftwarechannels);
    // Rate and channels are set before the output is opened, because FillFromMix reads both.
    s.mixRate = uint32_t(mixrate);
    s.channels.assign(size_t(maxsoftwarechannels), MixChannel());
    s.output = FSOUND_OUTPUT_NOSOUND;
    // Failure to open the wave output fails the call only when that output was asked for by name;
    // with -1 it is logged and the silent output is used.
    if (s.selectedOutput != FSOUND_OUTPUT_NOSOUND) {
        const char* why = "";
        s.waveOut = WaveOutOpen(s.mixRate, FillFromMix, &why);
        if (s.waveOut)
            s.output = FSOUND_OUTPUT_WINMM;
        else if (s.selectedOutput == FSOUND_OUTPUT_WINMM)
            return Fail(s, FMOD_ERR_INIT, (signed char)0, "FSOUND_Init: %s", why);
        else
            Log("%s: using the silent output", why);
    }
    // The silent clock starts here, so time before the system opened is not played.
    s.lastTick = timeGetTime();
    s.tickCarry = 0;
    s.open = true;
    s.error = FMOD_ERR_NONE;
    return 1;
}

void F_API FSOUND_Close(void)
{
    System& s = Sys();
    // A unique_lock, not a lock_guard, because CloseOutput has to release it for a while.
    std::unique_lock<std::mutex> held(s.lock);
    if (!s.open)
        return;
    // Must come before the samples and channels go, since the output's worker mixes from them.
    CloseOutput(s, held);
    for (int i = 0; i < MAX_SAMPLES; ++i)
        FreeSampleAt(s, i);
    s.channels.clear();
    s.error = FMOD_ERR_NONE;
}

int F_API FSOUND_GetError(void)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    // Reading the code does not clear it; it stays until a later call sets it.
    return s.error;
}

int F_API FSOUND_GetMixer_Rate(void)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.open ? int(s.mixRate) : 0;
}

int F_API FSOUND_GetMaxChannels(void)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    return int(s.channels.size());
}

FSOUND_SAMPLE* F_API FSOUND_Sample_Load(int index, const char* name_or_data, unsigned int mode, int memlength)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    FSOUND_SAMPLE* none = nullptr;
    if (!s.open)
        return Fail(s, FMOD_ERR_UNINITIALIZED, none, "FSOUND_Sample_Load: not initialised");
    // memlength matters only for a memory image; for a file it is ignored.
    if (!name_or_data || ((mode & FSOUND_LOADMEMORY) && memlength <= 0))
        return Fail(s, FMOD_ERR_INVALID_PARAM, none, "FSOUND_Sample_Load: no file name or data");
    AdvanceSilent(s);
    std::vector<uint8_t> bytes;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(name_or_data);
    // For a file this value means nothing and is replaced below by the number of bytes read.
    size_t size = size_t(memlength);
    char label[300];
    snprintf(label, sizeof(label), "memory image");
    if (!(mode & FSOUND_LOADMEMORY)) {
        if (!ReadFileBytes(s, name_or_data, &bytes))
            return none;
        data = bytes.data();
        size = bytes.size();
        snprintf(label, sizeof(label), "\"%s\"", name_or_data);
    }
    WavCut cut;
    FSOUND_SAMPLE* sample = Decode(s, label, data, size, mode, &cut);
    if (!sample)
        return none;
    // The slot is picked only after decoding has succeeded, because picking frees the sample
    // already at that index. A failed load thus leaves the old sample in place and playing.
    int slot = PickSampleIndex(s, index);
    if (slot < 0) {
        // Not in the table yet, so nothing else would free it.
        delete sample;
        return none;
    }
    s.samples[slot] = sample;
    s.error = FMOD_ERR_NONE;
    // A file cut short inside its data plays what it holds, with one line.
    if (cut.declared)
        Log("FSOUND_Sample_Load: WAV data chunk cut short: %lu of its %lu bytes kept", (unsigned long)cut.kept,
            (unsigned long)cut.declared);
    return sample;
}

void F_API FSOUND_Sample_Free(FSOUND_SAMPLE* sptr)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    // A null or unknown pointer is ignored, and the error code stays as it was.
    int index = FindSample(s, sptr);
    if (index >= 0)
        FreeSampleAt(s, index);
}

unsigned int F_API FSOUND_Sample_GetLength(FSOUND_SAMPLE* sptr)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    // The lookup comes first, so sptr is read only when it is in the table; otherwise the answer
    // is 0.
    return FindSample(s, sptr) >= 0 ? sptr->pcm.frames : 0;
}

int F_API FSOUND_Sample_GetDefaultFrequency(FSOUND_SAMPLE* sptr)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    return FindSample(s, sptr) >= 0 ? int(sptr->pcm.rate) : 0;
}

int F_API FSOUND_PlaySound(int channel, FSOUND_SAMPLE* sptr)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.open)
        return Fail(s, FMOD_ERR_UNINITIALIZED, -1, "FSOUND_PlaySound: not initialised");
    if (FindSample(s, sptr) < 0)
        return Fail(s, FMOD_ERR_INVALID_PARAM, -1, "FSOUND_PlaySound: unknown sample %p", (void*)sptr);
    // Brings the silent channels up to date before a free one is looked for.
    AdvanceSilent(s);
    int picked = PickChannel(s, channel);
    if (picked < 0)
        return -1;
    MixChannel& c = s.channels[size_t(picked)];
    // Starts from a fresh channel, so nothing of the previous sound carries over.
    c = MixChannel();
    c.sound = &sptr->pcm;
    c.loop = sptr->loop;
    // Each play starts at full volume, so FSOUND_SetVolume has to follow FSOUND_PlaySound to have
    // an effect on the new sound.
    c.volume = 255;
    c.playing = true;
    s.error = FMOD_ERR_NONE;
    return picked;
}

signed char F_API FSOUND_StopSound(int channel)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.open)
        return Fail(s, FMOD_ERR_UNINITIALIZED, (signed char)0, "FSOUND_StopSound: not initialised");
    if (channel != FSOUND_ALL && !IsChannel(s, channel))
        return Fail(s, FMOD_ERR_INVALID_PARAM, (signed char)0, "FSOUND_StopSound: bad channel %d", channel);
    for (size_t i = 0; i < s.channels.size(); ++i) {
        // Only the flag is cleared; the channel keeps its sound and volume, and can be picked
        // again as free.
        if (channel == FSOUND_ALL || int(i) == channel)
            s.channels[i].playing = false;
    }
    s.error = FMOD_ERR_NONE;
    return 1;
}

signed char F_API FSOUND_SetVolume(int channel, int vol)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.open)
        return Fail(s, FMOD_ERR_UNINITIALIZED, (signed char)0, "FSOUND_SetVolume: not initialised");
    if (channel != FSOUND_ALL && !IsChannel(s, channel))
        return Fail(s, FMOD_ERR_INVALID_PARAM, (signed char)0, "FSOUND_SetVolume: bad channel %d", channel);
    AdvanceSilent(s);
    // Out-of-range volumes are clamped, not refused: 300 becomes 255 and -5 becomes 0.
    int v = vol < 0 ? 0 : vol > 255 ? 255 : vol;
    for (size_t i = 0; i < s.channels.size(); ++i) {
        if (channel == FSOUND_ALL || int(i) == channel)
            s.channels[i].volume = v;
    }
    s.error = FMOD_ERR_NONE;
    return 1;
}

int F_API FSOUND_GetVolume(int channel)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    // A bad channel gives 0, the same as a muted one, and sets no error.
    return IsChannel(s, channel) ? s.channels[size_t(channel)].volume : 0;
}

signed char F_API FSOUND_IsPlaying(int channel)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    // Without this the silent output would answer as of the last call that advanced it, not as of
    // now.
    AdvanceSilent(s);
    return IsChannel(s, channel) && s.channels[size_t(channel)].playing;
}

int F_API FSOUND_GetChannelsPlaying(void)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    AdvanceSilent(s);
    int count = 0;
    for (const MixChannel& c : s.channels)
        count += c.playing ? 1 : 0;
    return count;
}

unsigned int F_API FSOUND_GetCurrentPosition(int channel)
{
    System& s = Sys();
    std::lock_guard<std::mutex> guard(s.lock);
    AdvanceSilent(s);
    // Also guards the division below: before the first FSOUND_Init the rate is 0, but there are no
    // channels either, so the call returns here.
    if (!IsChannel(s, channel) || !s.channels[size_t(channel)].playing)
        return 0;
    // The stored position is scaled by the mix rate, and the division drops the fraction: at 44100
    // Hz a stored 110250 gives 2.
    return unsigned(s.channels[size_t(channel)].position / s.mixRate);
}
