// A recording sound library for the level music.
#pragma once

#include <string>
#include <vector>

#include "music.h"

// Stands in for the sound library behind MusicBackend, so tests can check which calls were made,
// in what order and with what values. Loading, freeing, playing, stopping and setting a channel's
// volume each append a record to one shared list, which Count and Volumes then search. The stored
// music volume is a plain field instead.
struct BassCall
{
    std::string call;
    uint32_t handle;
    int value;
};

class FakeBass : public MusicBackend
{
public:
    std::vector<BassCall> calls;
    std::vector<std::string> loadedBytes;
    uint32_t nextHandle = 0x100;
    // Starts well apart from the music handles, so a number in the shared list tells a channel
    // from a tune.
    uint32_t nextChannel = 0x900;
    int volume = 80;

    uint32_t MusicLoad(const void* bytes, uint32_t length, uint32_t flags) override
    {
        std::string data((const char*)bytes, length);
        // Recorded before the content check, so a refused load still counts.
        calls.push_back({"MusicLoad", 0, (int)flags});
        if (data.compare(0, 4, "MOD!") != 0) {
            return 0;
        }
        loadedBytes.push_back(data);
        return nextHandle++;
    }
    void MusicFree(uint32_t music) override { calls.push_back({"MusicFree", music, 0}); }
    void MusicPlay(uint32_t music) override { calls.push_back({"MusicPlay", music, 0}); }
    uint32_t SamplePlay(uint32_t sample) override
    {
        calls.push_back({"SamplePlay", sample, 0});
        return nextChannel++;
    }
    void ChannelStop(uint32_t channel) override { calls.push_back({"ChannelStop", channel, 0}); }
    void ChannelSetVolume(uint32_t channel, int v) override { calls.push_back({"SetVolume", channel, v}); }
    int MusicVolume() const override { return volume; }
    // Clamped to 0..100: 130 is kept as 100, and no call is recorded.
    void StoreMusicVolume(int v) override { volume = v < 0 ? 0 : v > 100 ? 100 : v; }

    int Count(const std::string& call) const
    {
        int n = 0;
        for (const BassCall& c : calls) {
            n += c.call == call;
        }
        return n;
    }
    // The volumes set on a handle, in order.
    std::vector<int> Volumes(uint32_t handle) const
    {
        std::vector<int> v;
        for (const BassCall& c : calls) {
            if (c.call == "SetVolume" && c.handle == handle) {
                v.push_back(c.value);
            }
        }
        return v;
    }
};
