// Samples and their channels, and tracker musics: loading, playing,
// stopping, attributes.
#include "bass_state.h"

#include <stdio.h>

#include <limits>

// Implements the exported sample, channel and music calls on the one shared State. Each export
// takes the lock, resets the error code to BASS_OK, works through the helpers in the unnamed
// namespace, and traces the call with its result. Samples, channels and musics sit in maps under
// handles from NewHandle. A channel's voice points into its sample's Pcm, so the channels of a
// sample must end before the sample is deleted. Playing a sample only adds a channel with its
// gains computed; MixFrames later advances it and frees it when it ends.
static_assert(sizeof(BASS_SAMPLE) == 56, "BASS_SAMPLE is fourteen 32-bit fields");
// LoadSample passes DecodeSample's result on to Fail unchanged, so the two values must agree.
static_assert(bass::kErrorFormat == BASS_ERROR_FORMAT, "the decoders' format error is BASS's");

namespace bass {

namespace {

const DWORD kOverMask = 0x30000;
// A load flag outside this set makes the load fail instead of being ignored.
const DWORD kLoadFlags = BASS_SAMPLE_MONO | BASS_SAMPLE_LOOP | BASS_SAMPLE_3D | BASS_SAMPLE_SOFTWARE |
                         BASS_SAMPLE_MUTEMAX | BASS_SAMPLE_VAM | kOverMask;
// What BASS_SampleSetInfo may change; the data layout bits stay as loaded.
const DWORD kSettableFlags = BASS_SAMPLE_LOOP | BASS_SAMPLE_MUTEMAX | BASS_SAMPLE_VAM | kOverMask;
const DWORD kMaxPlaybacks = 65535;
const int kMinFreq = 100;
const int kMaxFreq = 100000;
const int kDefault = -1;
// -1 is a valid pan, so "use the sample's pan" needs a value outside -100..100. Frequency, volume
// and loop can use -1 for it.
const int kDefaultPan = -101;

// The bytes of a load call: memory as given (bytes points into the
// caller's block), or the file read whole into owned.
struct Source
{
    // For a file, bytes points into this vector, so a copied Source would still point at the
    // original's buffer.
    std::vector<uint8_t> owned;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

// Returns 0 or a BASS error code with *why set. For a file, length 0 means "to the end" and a
// longer length is cut to what is there: in a 1000-byte file with offset 200, length 0 gives 800
// bytes, 500 gives 500 and 900 gives 800.
int ReadSource(BOOL mem, const void* file, DWORD offset, DWORD length, Source* src, const char** why)
{
    if (!file) {
        *why = "no data";
        return BASS_ERROR_ILLPARAM;
    }
    if (mem) {
        // A bare pointer has no end to measure, so here length 0 cannot mean "the rest" as it does
        // for a file.
        if (length == 0) {
            *why = "memory length 0";
            return BASS_ERROR_ILLPARAM;
        }
        src->bytes = static_cast<const uint8_t*>(file) + offset;
        src->size = length;
        return 0;
    }
    FILE* f = fopen(static_cast<const char*>(file), "rb");
    if (!f) {
        *why = "cannot open the file";
        return BASS_ERROR_FILEOPEN;
    }
    int result = 0;
    // Stays -1 when the seek to the end fails, so the one test below covers a failed seek, a
    // failed tell and an offset past the end. An offset exactly at the end passes that test and is
    // refused at the read, with count 0.
    long long end = -1;
    if (_fseeki64(f, 0, SEEK_END) == 0)
        end = _ftelli64(f);
    if (end < 0 || uint64_t(offset) > uint64_t(end) || _fseeki64(f, offset, SEEK_SET) != 0) {
        *why = "cannot seek to the offset";
        result = BASS_ERROR_FILEOPEN;
    } else {
        uint64_t count = uint64_t(end) - offset;
        if (length != 0 && length < count)
            count = length;
        src->owned.resize(size_t(count));
        if (count == 0 || fread(src->owned.data(), 1, size_t(count), f) != count) {
            *why = "cannot read the file";
            result = BASS_ERROR_FILEOPEN;
        }
    }
    fclose(f);
    // Taken only after the last resize, which may move the vector's storage.
    src->bytes = src->owned.data();
    src->size = src->owned.size();
    return result;
}

void DefaultInfo(const Pcm& pcm, DWORD max, DWORD flags, BASS_SAMPLE* info)
{
    *info = BASS_SAMPLE{};
    info->freq = pcm.rate;
    info->volume = 100;
    info->flags = flags;
    // Length in bytes of the decoded 16-bit data, not of the source file: 1000 stereo frames are
    // 2000 values, so 4000 bytes. Play checks its start offset against this.
    info->length = DWORD(pcm.data.size() * 2);
    info->max = max;
    info->mode3d = BASS_3DMODE_NORMAL;
    info->mindist = 1.0f;
    info->maxdist = 1e9f;
    info->iangle = 360;
    info->oangle = 360;
    info->outvol = 100;
}

// Returns the new handle, or 0, which is what Fail's false becomes. The arguments are checked
// before any data is read, and a handle is drawn only once everything has succeeded.
HSAMPLE LoadSample(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD max, DWORD flags)
{
    State& s = GetState();
    const char* call = "BASS_SampleLoad";
    if (!s.initialised)
        return Fail(BASS_ERROR_INIT, call, "not initialised");
    if (max < 1 || max > kMaxPlaybacks)
        return Fail(BASS_ERROR_ILLPARAM, call, "max playbacks %lu not in 1..%lu", max, kMaxPlaybacks);
    if (flags & ~kLoadFlags)
        return Fail(BASS_ERROR_ILLPARAM, call, "flags 0x%lx not supported", flags & ~kLoadFlags);
    if ((flags & BASS_SAMPLE_3D) && !s.has3d)
        return Fail(BASS_ERROR_NO3D, call, "a 3-D sample on a device opened without 3-D");
    Source src;
    const char* why = "";
    int code = ReadSource(mem, file, offset, length, &src, &why);
    // Stays null when the source could not be read, so the single failure branch below serves both
    // cases; deleting null does nothing.
    Sample* sample = code ? nullptr : new Sample;
    ShortData cut;
    if (sample)
        code = DecodeSample(src.bytes, src.size, &sample->pcm, &why, &cut);
    if (code) {
        delete sample;
        return Fail(code, call, "%s", why);
    }
    // A shortened chunk is no failure: the sample loads with the frames kept, and Log, unlike
    // Fail, leaves the error code at BASS_OK.
    if (cut.declared)
        Log("%s: WAV data chunk cut short: %lu of its %lu bytes kept", call, (unsigned long)cut.kept,
            (unsigned long)cut.declared);
    // Must run before DefaultInfo, which takes the length from the data: 1000 stereo frames (4000
    // bytes) become 1000 mono frames (2000 bytes).
    if (flags & (BASS_SAMPLE_MONO | BASS_SAMPLE_3D))
        MixDownToMono(&sample->pcm);
    DefaultInfo(sample->pcm, max, flags, &sample->info);
    const DWORD handle = NewHandle(kSampleKind);
    s.samples[handle] = sample;
    return handle;
}

// The entry for handle in one of the state's handle maps, or null after
// one failure line (not initialised, or not a handle of that kind).
template <typename Map>
typename Map::mapped_type* FindItem(Map& items, DWORD handle, const char* call, const char* kind)
{
    // Returns a pointer into the map's own node. It survives inserting or erasing other entries
    // and ends when this entry is erased.
    if (!GetState().initialised) {
        Fail(BASS_ERROR_INIT, call, "not initialised");
        return nullptr;
    }
    auto it = items.find(handle);
    if (it == items.end()) {
        Fail(BASS_ERROR_HANDLE, call, "0x%lx is not a %s", handle, kind);
        return nullptr;
    }
    return &it->second;
}

// Frees the entry for handle: `release` lets go of what it holds, then it
// leaves its map. False after one failure line, as FindItem.
template <typename Map, typename Release>
bool FreeItem(Map& items, DWORD handle, const char* call, const char* kind, Release release)
{
    typename Map::mapped_type* item = FindItem(items, handle, call, kind);
    if (!item)
        return false;
    // Runs before the erase because it needs the entry. The callback must not erase from items
    // itself, or the reference it was given would dangle; the sample callback erases only from the
    // channel map.
    release(*item);
    items.erase(handle);
    return true;
}

// The map holds pointers to heap samples, so a Sample keeps its address for as long as it lives,
// which the voices' pcm pointers rely on.
Sample* FindSample(DWORD handle, const char* call)
{
    Sample** sample = FindItem(GetState().samples, handle, call, "sample");
    return sample ? *sample : nullptr;
}

bool ValidInfo(const BASS_SAMPLE& i)
{
    // Flags and length are not tested, because SetInfo merges the one and replaces the other. A
    // NaN distance is refused too, since its comparisons are false.
    return i.freq >= DWORD(kMinFreq) && i.freq <= DWORD(kMaxFreq) && i.volume <= 100 && i.pan >= -100 && i.pan <= 100 &&
           i.max >= 1 && i.max <= kMaxPlaybacks && i.mode3d <= BASS_3DMODE_OFF && i.mindist > 0 &&
           i.maxdist >= i.mindist && i.iangle <= 360 && i.oangle <= 360 && i.outvol <= 100;
}

// The 3-D part of a voice from its sample's settings.
void Apply3DSettings(const Sample& sample, Voice* v, bool play3d)
{
    // A voice is 3-D only when it was played that way and the sample's mode is not off, so a 3-D
    // sample started with a plain play stays a volume-and-pan voice.
    v->is3d = play3d && sample.info.mode3d != BASS_3DMODE_OFF;
    v->relative = sample.info.mode3d == BASS_3DMODE_RELATIVE;
    v->muteMax = (sample.info.flags & BASS_SAMPLE_MUTEMAX) != 0;
    v->minDist = sample.info.mindist;
    v->maxDist = sample.info.maxdist;
}

bool SetInfo(DWORD handle, const BASS_SAMPLE* info)
{
    const char* call = "BASS_SampleSetInfo";
    Sample* sample = FindSample(handle, call);
    if (!sample)
        return false;
    if (!info || !ValidInfo(*info))
        return Fail(BASS_ERROR_ILLPARAM, call, "a value of the record is out of range");
    BASS_SAMPLE next = *info;
    // Settable bits come from the caller and the rest from the load. A sample loaded with
    // BASS_SAMPLE_3D and given a record with only BASS_SAMPLE_LOOP ends up with both.
    next.flags = (sample->info.flags & ~kSettableFlags) | (info->flags & kSettableFlags);
    next.length = sample->info.length;
    sample->info = next;
    // Channels already playing take over the 3-D settings only; their frequency, volume, pan and
    // loop stay as they were started. Passing the voice's own is3d keeps a channel that was not
    // played in 3-D out of it.
    for (auto& entry : GetState().channels) {
        if (entry.second.sample == handle)
            Apply3DSettings(*sample, &entry.second.voice, entry.second.voice.is3d);
    }
    return true;
}

// The square is enough, since the results are only compared with each other. A voice that is not
// 3-D gives 0 and so counts as nearest. A relative voice's position is already an offset from the
// listener.
float DistanceSquared(const Voice& v, const Listener& l)
{
    if (!v.is3d)
        return 0;
    Vec3 d = v.relative ? v.at : Vec3{v.at.x - l.pos.x, v.at.y - l.pos.y, v.at.z - l.pos.z};
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// At max playbacks: the channel to replace, by the sample's override rule
// (oldest by default). The map is ordered by handle, so oldest first.
void StealChannel(DWORD handle, const Sample& sample)
{
    State& s = GetState();
    auto victim = s.channels.end();
    DWORD count = 0;
    const DWORD rule = sample.info.flags & kOverMask;
    // The first match is the oldest channel and stays the victim unless the rule finds a better
    // one. The comparisons are strict, so a tie keeps the older: with the volume rule and volumes
    // 80, 30, 30 the second channel goes.
    for (auto it = s.channels.begin(); it != s.channels.end(); ++it) {
        if (it->second.sample != handle)
            continue;
        ++count;
        if (victim == s.channels.end())
            victim = it;
        else if (rule == BASS_SAMPLE_OVER_VOL && it->second.voice.volume < victim->second.voice.volume)
            victim = it;
        else if (rule == BASS_SAMPLE_OVER_DIST &&
                 DistanceSquared(it->second.voice, s.listener) > DistanceSquared(victim->second.voice, s.listener))
            victim = it;
    }
    // Below the limit nothing is removed; at the limit the victim makes room for the channel that
    // Play adds next.
    if (count >= sample.info.max && victim != s.channels.end())
        s.channels.erase(victim);
}

struct PlayRequest
{
    DWORD start = 0;
    // These defaults, all outside the accepted ranges except loop's, take each setting from the
    // sample, so BASS_SamplePlay can pass an untouched request.
    int freq = kDefault, volume = kDefault, pan = kDefaultPan, loop = kDefault;
    bool play3d = false;
    Vec3 at;
};

// The request of the Ex calls: their start, frequency, volume and loop.
PlayRequest Request(DWORD start, int freq, int volume, int loop)
{
    PlayRequest r;
    r.start = start;
    r.freq = freq;
    r.volume = volume;
    r.loop = loop;
    return r;
}

// Returns the new channel's handle, or 0 after one failure line. Values left at their default skip
// the range checks, because the sample's own value is used instead.
HCHANNEL Play(const char* call, DWORD handle, const PlayRequest& r)
{
    State& s = GetState();
    Sample* sample = FindSample(handle, call);
    if (!sample)
        return 0;
    if (!s.started)
        return Fail(BASS_ERROR_START, call, "the output is not started");
    if (r.play3d && !(sample->info.flags & BASS_SAMPLE_3D))
        return Fail(BASS_ERROR_NO3D, call, "0x%lx is not a 3-D sample", handle);
    // Start is a byte offset into the decoded data. A sample with no data is refused even at start
    // 0.
    if (r.start >= sample->info.length)
        return Fail(BASS_ERROR_POSITION, call, "start %lu beyond the length %lu", r.start, sample->info.length);
    if (r.freq != kDefault && (r.freq < kMinFreq || r.freq > kMaxFreq))
        return Fail(BASS_ERROR_ILLPARAM, call, "frequency %d", r.freq);
    if (r.volume != kDefault && (r.volume < 0 || r.volume > 100))
        return Fail(BASS_ERROR_ILLPARAM, call, "volume %d", r.volume);
    if (r.pan != kDefaultPan && (r.pan < -100 || r.pan > 100))
        return Fail(BASS_ERROR_ILLPARAM, call, "pan %d", r.pan);
    // Comes after every check, so a refused request never costs a playing channel.
    StealChannel(handle, *sample);
    Channel c;
    c.sample = handle;
    Voice& v = c.voice;
    v.pcm = &sample->pcm;
    // Bytes become whole frames, then 32.32 fixed point. For stereo, start 4002 is divided by 4 to
    // give frame 1000, dropping the odd 2 bytes. The widening must come before the shift, or the
    // frame number would be lost from a 32-bit value.
    v.pos = uint64_t(r.start / DWORD(2 * sample->pcm.channels)) << 32;
    v.freq = r.freq == kDefault ? sample->info.freq : DWORD(r.freq);
    v.volume = r.volume == kDefault ? int(sample->info.volume) : r.volume;
    v.pan = r.pan == kDefaultPan ? sample->info.pan : r.pan;
    v.loop = r.loop == kDefault ? (sample->info.flags & BASS_SAMPLE_LOOP) != 0 : r.loop != 0;
    v.at = r.at;
    Apply3DSettings(*sample, &v, r.play3d);
    // Must follow all the settings above, since the gains come from the volume and pan or, in 3-D,
    // from the position and distances.
    ComputeGains(&v, s.listener);
    const DWORD channel = NewHandle(kChannelKind);
    // Stores a copy of c. Its pcm pointer stays good because it points at the heap sample, not
    // into c.
    s.channels[channel] = c;
    return channel;
}

bool SetAttributes(DWORD handle, int freq, int volume, int pan)
{
    State& s = GetState();
    const char* call = "BASS_ChannelSetAttributes";
    if (!s.initialised)
        return Fail(BASS_ERROR_INIT, call, "not initialised");
    // Both -1 and -101 leave the pan alone here, whereas Play takes -1 as a real pan.
    const bool leavePan = pan == kDefaultPan || pan == -1;
    if ((volume != kDefault && (volume < 0 || volume > 100)) || (!leavePan && (pan < -100 || pan > 100)))
        return Fail(BASS_ERROR_ILLPARAM, call, "volume %d, pan %d", volume, pan);
    // Handle kinds differ in their top bits, so a handle can match only one of the two maps. For a
    // music only volume and pan apply; freq is neither checked nor used.
    auto m = s.musics.find(handle);
    if (m != s.musics.end()) {
        if (volume != kDefault)
            m->second.volume = volume;
        if (!leavePan)
            m->second.pan = pan;
        return true;
    }
    // A channel that has ended is no longer in the map, so changing it fails as an unknown handle.
    auto c = s.channels.find(handle);
    if (c == s.channels.end())
        return Fail(BASS_ERROR_HANDLE, call, "0x%lx is not a playing channel", handle);
    // Checked before the first store, so a refused call leaves the voice unchanged.
    if (freq != kDefault && (freq < kMinFreq || freq > kMaxFreq))
        return Fail(BASS_ERROR_ILLPARAM, call, "frequency %d", freq);
    Voice& v = c->second.voice;
    if (freq != kDefault)
        v.freq = DWORD(freq);
    if (volume != kDefault)
        v.volume = volume;
    if (!leavePan)
        v.pan = pan;
    // The voice carries ready-made gains, so a new volume or pan must be worked into them.
    ComputeGains(&v, s.listener);
    return true;
}

// Stopping a music keeps it loaded, rewound to its start, and its handle can be played again.
// Stopping a sample channel removes it, so its handle is gone and a second stop fails.
bool StopChannel(DWORD handle)
{
    State& s = GetState();
    const char* call = "BASS_ChannelStop";
    if (!s.initialised)
        return Fail(BASS_ERROR_INIT, call, "not initialised");
    auto m = s.musics.find(handle);
    if (m != s.musics.end()) {
        if (m->second.playing)
            MusicRewind(m->second.music);
        m->second.playing = false;
        return true;
    }
    if (s.channels.erase(handle) == 0)
        return Fail(BASS_ERROR_HANDLE, call, "0x%lx is not a playing channel", handle);
    return true;
}

HMUSIC LoadMusic(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags)
{
    State& s = GetState();
    const char* call = "BASS_MusicLoad";
    if (!s.initialised)
        return Fail(BASS_ERROR_INIT, call, "not initialised");
    if (flags & ~DWORD(BASS_MUSIC_LOOP))
        return Fail(BASS_ERROR_ILLPARAM, call, "flags 0x%lx not supported", flags & ~DWORD(BASS_MUSIC_LOOP));
    Source src;
    const char* why = "";
    int code = ReadSource(mem, file, offset, length, &src, &why);
    if (code)
        return Fail(code, call, "%s", why);
    // The output rate is handed over here, at load time, together with the loop choice.
    Music* music = MusicCreate(src.bytes, src.size, s.rate, (flags & BASS_MUSIC_LOOP) != 0, &why);
    if (!music)
        return Fail(BASS_ERROR_FORMAT, call, "%s", why);
    const DWORD handle = NewHandle(kMusicKind);
    // Indexing creates the entry with its defaults: not playing, volume 100, pan 0.
    s.musics[handle].music = music;
    return handle;
}

MusicItem* FindMusic(DWORD handle, const char* call) { return FindItem(GetState().musics, handle, call, "music"); }

}  // namespace

}  // namespace bass

using namespace bass;

extern "C" {

HSAMPLE BASS_CALL BASS_SampleLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD max, DWORD flags)
{
    // Held until the function returns, so the trace line, which goes into the shared State, is
    // recorded under the same lock as the work.
    Lock lock;
    SetError(BASS_OK);
    HSAMPLE h = LoadSample(mem, file, offset, length, max, flags);
    Trace("BASS_SampleLoad(%d, %lu, %lu, %lu, 0x%lx) = 0x%lx", mem, offset, length, max, flags, h);
    return h;
}

BOOL BASS_CALL BASS_SampleGetInfo(HSAMPLE handle, BASS_SAMPLE* info)
{
    Lock lock;
    SetError(BASS_OK);
    Sample* sample = FindSample(handle, "BASS_SampleGetInfo");
    BOOL ok = sample != nullptr;
    // A valid handle with a null record still fails: Fail's false turns ok into 0.
    if (sample && !info)
        ok = Fail(BASS_ERROR_ILLPARAM, "BASS_SampleGetInfo", "no record");
    else if (sample)
        *info = sample->info;
    Trace("BASS_SampleGetInfo(0x%lx) = %d", handle, ok);
    return ok;
}

BOOL BASS_CALL BASS_SampleSetInfo(HSAMPLE handle, const BASS_SAMPLE* info)
{
    Lock lock;
    SetError(BASS_OK);
    BOOL ok = SetInfo(handle, info);
    // The line shows the caller's values, not the merged ones, and is written for refused calls
    // too. It reads the record, so a null one needs its own line.
    if (info)
        Trace("BASS_SampleSetInfo(0x%lx, freq %lu, volume %lu, pan %d, flags 0x%lx, max %lu, mode3d %lu, "
              "mindist %g, maxdist %g, vam %lu) = %d",
              handle, info->freq, info->volume, info->pan, info->flags, info->max, info->mode3d, info->mindist,
              info->maxdist, info->vam, ok);
    else
        Trace("BASS_SampleSetInfo(0x%lx, NULL) = %d", handle, ok);
    return ok;
}

BOOL BASS_CALL BASS_SampleFree(HSAMPLE handle)
{
    Lock lock;
    SetError(BASS_OK);
    BOOL ok = FreeItem(GetState().samples, handle, "BASS_SampleFree", "sample", [handle](Sample* sample) {
        // The channels go first because their voices read the sample's Pcm, which the delete
        // destroys.
        StopChannels(handle);
        delete sample;
    });
    Trace("BASS_SampleFree(0x%lx) = %d", handle, ok);
    return ok;
}

HCHANNEL BASS_CALL BASS_SamplePlay(HSAMPLE handle)
{
    Lock lock;
    SetError(BASS_OK);
    HCHANNEL c = Play("BASS_SamplePlay", handle, PlayRequest());
    Trace("BASS_SamplePlay(0x%lx) = 0x%lx", handle, c);
    return c;
}

HCHANNEL BASS_CALL BASS_SamplePlayEx(HSAMPLE handle, DWORD start, int freq, int volume, int pan, int loop)
{
    Lock lock;
    SetError(BASS_OK);
    PlayRequest r = Request(start, freq, volume, loop);
    r.pan = pan;
    HCHANNEL c = Play("BASS_SamplePlayEx", handle, r);
    Trace("BASS_SamplePlayEx(0x%lx, %lu, %d, %d, %d, %d) = 0x%lx", handle, start, freq, volume, pan, loop, c);
    return c;
}

HCHANNEL BASS_CALL BASS_SamplePlay3DEx(HSAMPLE handle, const BASS_3DVECTOR* pos, const BASS_3DVECTOR* orient,
                                       const BASS_3DVECTOR* vel, DWORD start, int freq, int volume, int loop)
{
    Lock lock;
    SetError(BASS_OK);
    PlayRequest r = Request(start, freq, volume, loop);
    r.play3d = true;
    // Without a position the voice sits at the origin, (0, 0, 0).
    if (pos)
        r.at = Vec3{pos->x, pos->y, pos->z};
    HCHANNEL c = Play("BASS_SamplePlay3DEx", handle, r);
    // One buffer for each vector, since all three texts are in use at once in the same Trace call.
    char a[64], b[64], d[64];
    Trace("BASS_SamplePlay3DEx(0x%lx, %s, %s, %s, %lu, %d, %d, %d) = 0x%lx", handle, FormatVector(pos, a, sizeof(a)),
          FormatVector(orient, b, sizeof(b)), FormatVector(vel, d, sizeof(d)), start, freq, volume, loop, c);
    return c;
}

BOOL BASS_CALL BASS_SampleStop(HSAMPLE handle)
{
    Lock lock;
    SetError(BASS_OK);
    Sample* sample = FindSample(handle, "BASS_SampleStop");
    // Ends every channel of the sample but keeps the sample loaded. The result is true even when
    // none was playing.
    if (sample)
        StopChannels(handle);
    Trace("BASS_SampleStop(0x%lx) = %d", handle, sample != nullptr);
    return sample != nullptr;
}

BOOL BASS_CALL BASS_ChannelStop(DWORD handle)
{
    Lock lock;
    SetError(BASS_OK);
    BOOL ok = StopChannel(handle);
    Trace("BASS_ChannelStop(0x%lx) = %d", handle, ok);
    return ok;
}

BOOL BASS_CALL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan)
{
    Lock lock;
    SetError(BASS_OK);
    BOOL ok = SetAttributes(handle, freq, volume, pan);
    Trace("BASS_ChannelSetAttributes(0x%lx, %d, %d, %d) = %d", handle, freq, volume, pan, ok);
    return ok;
}

HMUSIC BASS_CALL BASS_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags)
{
    Lock lock;
    SetError(BASS_OK);
    HMUSIC h = LoadMusic(mem, file, offset, length, flags);
    Trace("BASS_MusicLoad(%d, %lu, %lu, 0x%lx) = 0x%lx", mem, offset, length, flags, h);
    return h;
}

BOOL BASS_CALL BASS_MusicPlay(HMUSIC handle)
{
    Lock lock;
    SetError(BASS_OK);
    MusicItem* m = FindMusic(handle, "BASS_MusicPlay");
    BOOL ok = m != nullptr;
    // Playing only sets a flag and does not rewind, so a music that is already playing carries on
    // from where it is.
    if (m && !GetState().started)
        ok = Fail(BASS_ERROR_START, "BASS_MusicPlay", "the output is not started");
    else if (m)
        m->playing = true;
    Trace("BASS_MusicPlay(0x%lx) = %d", handle, ok);
    return ok;
}

BOOL BASS_CALL BASS_MusicFree(HMUSIC handle)
{
    Lock lock;
    SetError(BASS_OK);
    // A playing music needs no stop first, since its playing flag leaves the map with the entry.
    BOOL ok = FreeItem(GetState().musics, handle, "BASS_MusicFree", "music",
                       [](MusicItem& m) { MusicDestroy(m.music); });
    Trace("BASS_MusicFree(0x%lx) = %d", handle, ok);
    return ok;
}

}  // extern "C"
