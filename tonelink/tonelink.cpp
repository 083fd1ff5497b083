// tonelink: the sound extension module for a Python 2.1 host.
//
// A bank of 255 loaded samples addressed by slot index and a table of 128
// voice records over FSOUND; volumes cross the method table as floats 0..1
// and are stored as trunc(v x 255). Fades advance only when the host calls
// "process". All state is module-global: nothing is allocated, no thread is
// started and no lock is taken; the host calls from one thread.
//
// Bad input gives -1 results rather than exceptions: slot indexes outside
// the bank, a full bank, file names of 256 bytes or more. Only argument
// tuples that do not parse raise (the parser's TypeError).
#include "Python.h"

#include "fsound.h"

#include <windows.h>
#include <mmsystem.h>
#include <math.h>
#include <string.h>

namespace {

const int SLOT_COUNT = 255;
const int VOICE_COUNT = 128;
const size_t NAME_SIZE = 256;
const float VOLUME_UNIT = 0.003921569f;                                                    // 1/255
const unsigned int LOAD_MODE = FSOUND_2D | FSOUND_MONO | FSOUND_16BITS | FSOUND_LOOP_OFF;  // 0x2031

enum FadeState
{
    FADE_NONE = 0,
    FADE_OUT = 1
};

struct SampleSlot
{
    FSOUND_SAMPLE* sample;  // NULL = empty
    char name[NAME_SIZE];   // the file name it was loaded from
    int volume;             // 0..255
};

struct VoiceRecord
{
    int channel;  // -1 = unused
    int slot;
    int volume;  // 0..255
    int fadeState;
    DWORD fadeStart;    // timeGetTime at the start of the fade
    long fadeDuration;  // ms, > 0
    int startVolume;
};

SampleSlot sample_bank[SLOT_COUNT];
int sample_count;
VoiceRecord voice_table[VOICE_COUNT];
int voice_count;
bool sound_running;  // FSOUND is open now

// trunc(v x 255) of a volume clamped to 0..1 (NaN counts as 0).
int StoredVolume(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return int(v * 255.0f);
}

bool IsSlot(long slot) { return slot >= 0 && slot < sample_count; }

void reset_tables()
{
    for (SampleSlot& s : sample_bank) {
        s.sample = nullptr;
        s.name[0] = '\0';
        s.volume = 0;
    }
    for (VoiceRecord& v : voice_table) {
        v.channel = -1;
        v.slot = 0;
        v.volume = 0;
        v.fadeState = FADE_NONE;
    }
    sample_count = 0;
    voice_count = 0;
}

// 1 when the sound system runs after the call (opening it when closed).
int sound_init()
{
    if (sound_running)
        return 1;
    if (!FSOUND_Init(44100, 32, FSOUND_INIT_GLOBALFOCUS))
        return 0;
    reset_tables();
    sound_running = true;
    return 1;
}

// Closing frees every FSOUND sample, so the bank and the voices go too.
void sound_close()
{
    FSOUND_Close();
    sound_running = false;
    reset_tables();
}

int bank_add_slot(FSOUND_SAMPLE* sample, const char* name, int volume)
{
    SampleSlot& s = sample_bank[sample_count];
    s.sample = sample;
    memcpy(s.name, name, strlen(name) + 1);
    s.volume = volume;
    return sample_count++;
}

int bank_find_name(const char* name)
{
    for (int i = 0; i < sample_count; ++i) {
        if (strcmp(sample_bank[i].name, name) == 0)
            return i;
    }
    return -1;
}

// The slot of `name` (loading it when new), or -1.
int bank_load(const char* name, float volume)
{
    if (strlen(name) >= NAME_SIZE)
        return -1;
    int known = bank_find_name(name);
    if (known >= 0)
        return known;
    if (sample_count >= SLOT_COUNT)
        return -1;
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(FSOUND_FREE, name, LOAD_MODE, 0);
    if (!sample)
        return -1;
    return bank_add_slot(sample, name, StoredVolume(volume));
}

int voice_find_channel(int channel)
{
    for (int i = 0; i < voice_count; ++i) {
        if (voice_table[i].channel == channel)
            return i;
    }
    return -1;
}

int voice_add(int channel, int slot)
{
    if (voice_count >= VOICE_COUNT)
        return -1;
    VoiceRecord& v = voice_table[voice_count];
    v.channel = channel;
    v.slot = slot;
    v.volume = sample_bank[slot].volume;
    v.fadeState = FADE_NONE;
    return voice_count++;
}

// The voice index, or -1 (bad slot, no channel, or a full table while
// the sound plays all the same).
int voice_play(long slot)
{
    if (!IsSlot(slot))
        return -1;
    int channel = FSOUND_PlaySound(FSOUND_FREE, sample_bank[slot].sample);
    if (channel == -1)
        return -1;
    FSOUND_SetVolume(channel, sample_bank[slot].volume);
    int voice = voice_find_channel(channel);
    if (voice < 0)
        return voice_add(channel, int(slot));
    // FSOUND hands out channel numbers again: the record starts afresh.
    VoiceRecord& v = voice_table[voice];
    v.slot = int(slot);
    v.volume = sample_bank[slot].volume;
    v.fadeState = FADE_NONE;
    return voice;
}

void voice_set_volume(int voice, int volume)
{
    voice_table[voice].volume = volume;
    FSOUND_SetVolume(voice_table[voice].channel, volume);
}

void voice_stop(int voice) { FSOUND_StopSound(voice_table[voice].channel); }

float bank_get_volume(long slot) { return IsSlot(slot) ? float(sample_bank[slot].volume) * VOLUME_UNIT : 0.0f; }

int bank_set_volume(long slot, float v)
{
    if (!IsSlot(slot))
        return -1;
    sample_bank[slot].volume = StoredVolume(v);
    for (int i = 0; i < voice_count; ++i) {
        if (voice_table[i].slot == slot)
            voice_set_volume(i, sample_bank[slot].volume);
    }
    return 1;
}

void voice_fade_start(int voice, long ms)
{
    VoiceRecord& v = voice_table[voice];
    v.fadeState = FADE_OUT;
    v.fadeStart = timeGetTime();
    v.fadeDuration = ms;
    v.startVolume = v.volume;
}

// Kind 1 fades every voice of the slot out over `ms`; a duration of 0 or
// less stops them at once.
int voice_effect(long slot, int kind, long ms)
{
    if (!IsSlot(slot))
        return -1;
    for (int i = 0; kind == FADE_OUT && i < voice_count; ++i) {
        if (voice_table[i].slot != slot)
            continue;
        if (ms > 0) {
            voice_fade_start(i, ms);
        } else {
            voice_table[i].fadeState = FADE_NONE;
            voice_stop(i);
        }
    }
    return 1;
}

// Linear fades: v = start - trunc(elapsed / duration x start). A stopped
// voice keeps its fade state, so later calls stop its channel again until a
// new sound reuses the record.
void voice_process_fades()
{
    DWORD now = timeGetTime();
    for (int i = 0; i < voice_count; ++i) {
        VoiceRecord& v = voice_table[i];
        if (v.fadeState != FADE_OUT)
            continue;
        DWORD elapsed = now - v.fadeStart;  // unsigned: right across a timer wrap
        double faded = trunc(double(elapsed) / double(v.fadeDuration) * double(v.startVolume));
        double volume = double(v.startVolume) - faded;
        if (volume > 0.0)
            voice_set_volume(i, int(volume));
        else
            voice_stop(i);
    }
}

PyObject* tl_init(PyObject*, PyObject* args)
{
    if (!PyArg_ParseTuple(args, ""))
        return nullptr;
    return Py_BuildValue("l", long(sound_init()));
}

PyObject* tl_load(PyObject*, PyObject* args)
{
    const char* name = nullptr;
    float volume = 0.0f;
    if (!PyArg_ParseTuple(args, "sf", &name, &volume))
        return nullptr;
    return Py_BuildValue("l", long(bank_load(name, volume)));
}

PyObject* tl_play(PyObject*, PyObject* args)
{
    long slot = 0;
    if (!PyArg_ParseTuple(args, "l", &slot))
        return nullptr;
    return Py_BuildValue("l", long(voice_play(slot)));
}

PyObject* tl_process(PyObject*, PyObject*)
{
    voice_process_fades();
    return Py_BuildValue("l", 1L);
}

PyObject* tl_get_volume(PyObject*, PyObject* args)
{
    long slot = 0;
    if (!PyArg_ParseTuple(args, "l", &slot))
        return nullptr;
    return Py_BuildValue("f", double(bank_get_volume(slot)));
}

PyObject* tl_set_volume(PyObject*, PyObject* args)
{
    long slot = 0;
    float volume = 0.0f;
    if (!PyArg_ParseTuple(args, "lf", &slot, &volume))
        return nullptr;
    return Py_BuildValue("l", long(bank_set_volume(slot, volume)));
}

// The kind argument is read and not used: every call starts a fade-out.
PyObject* tl_effect(PyObject*, PyObject* args)
{
    long slot = 0, kind = 0, ms = 0;
    if (!PyArg_ParseTuple(args, "lll", &slot, &kind, &ms))
        return nullptr;
    return Py_BuildValue("l", long(voice_effect(slot, FADE_OUT, ms)));
}

PyObject* tl_shutdown(PyObject*, PyObject* args)
{
    if (!PyArg_ParseTuple(args, ""))
        return nullptr;
    sound_close();
    return Py_BuildValue("l", 1L);
}

char kDoc[] = "...";

PyMethodDef tonelink_methods[] = {
    {"init", tl_init, METH_VARARGS, kDoc},
    {"load", tl_load, METH_VARARGS, kDoc},
    {"play", tl_play, METH_VARARGS, kDoc},
    {"process", tl_process, METH_VARARGS, kDoc},
    {"get_volume", tl_get_volume, METH_VARARGS, kDoc},
    {"set_volume", tl_set_volume, METH_VARARGS, kDoc},
    {"effect", tl_effect, METH_VARARGS, kDoc},
    {"shutdown", tl_shutdown, METH_VARARGS, kDoc},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Called by the host's import machinery; the module's only export.
extern "C" __declspec(dllexport) void inittonelink(void)
{
    PyObject* module = Py_InitModule4("tonelink", tonelink_methods, nullptr, nullptr, PYTHON_API_VERSION);
    if (module)
        PyModule_GetDict(module);
}
