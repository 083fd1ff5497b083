// tonehost: loads the tonelink module the way a Python 2.1 host imports an
// extension (LoadLibrary, then inittonelink) and runs a script of method
// calls, one a line, printing each result or the raised exception.
//
//   tonehost.exe [script]        (no script, or "-": standard input)
//
// A call line is a method name and its arguments: integers (12, -1),
// floats (0.5, 1e-3) and strings in double quotes without escapes
// ("data\hit.wav"). Lines that are empty or start with '#' are skipped.
// Host lines, which print nothing unless named here:
//   clock N        from now on the module's millisecond clock (and the sound
//                  layer's) stands at N ms past a start 600 ms before the
//                  32-bit wrap, so that N = 600 reads 0; use it before
//                  "init" (real time no longer moves them)
//   sleep N        waits N real milliseconds (at most 10000)
//   channel N      prints "playing volume V" or "idle" for sound channel N
//   fail-init on   the sound system refuses to start (off: normal again)
#include "Python.h"

#include "fsound.h"
#include "importpatch.h"

#include <windows.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* MODULE_DLL = "tonelink.dll";
const char* SOUND_DLL = "fmod3.dll";
const long LONGEST_SLEEP_MS = 10000;
const DWORD CLOCK_START = 0xFFFFFFFFu - 599;  // settable clock time 0: wraps at 600 ms

std::atomic<DWORD> fakeNow{0};

DWORD WINAPI FakeTimeGetTime() { return fakeNow.load(); }

signed char F_API RefusingInit(int, int, unsigned int) { return 0; }

struct Host
{
    HMODULE module = nullptr;
    PyObject* dict = nullptr;
    bool clockInstalled = false;
    void* realInit = nullptr;
};

// One parsed argument: a new reference, or NULL after printing why.
PyObject* ReadArgument(const std::string& line, size_t* at)
{
    size_t i = *at;
    if (line[i] == '"') {
        size_t close = line.find('"', i + 1);
        if (close == std::string::npos) {
            printf("tonehost: unterminated string\n");
            return nullptr;
        }
        *at = close + 1;
        return PyString_FromStringAndSize(line.data() + i + 1, close - i - 1);
    }
    size_t end = line.find_first_of(" \t", i);
    std::string token = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
    *at = end == std::string::npos ? line.size() : end;
    char* stop = nullptr;
    errno = 0;
    long integer = strtol(token.c_str(), &stop, 10);
    if (*stop == '\0' && errno == 0)
        return PyInt_FromLong(integer);
    double real = strtod(token.c_str(), &stop);
    if (*stop == '\0')
        return PyFloat_FromDouble(real);
    printf("tonehost: cannot read argument '%s'\n", token.c_str());
    return nullptr;
}

// Splits a line into its name and argument tuple (new); false after
// printing why.
bool ParseCall(const std::string& line, std::string* name, PyObject** args)
{
    size_t end = line.find_first_of(" \t");
    *name = line.substr(0, end);
    std::vector<PyObject*> items;
    size_t at = end == std::string::npos ? line.size() : end;
    bool ok = true;
    while (ok) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos)
            break;
        PyObject* item = ReadArgument(line, &at);
        ok = item != nullptr;
        if (ok)
            items.push_back(item);
    }
    if (!ok) {
        for (PyObject* item : items)
            Py_DECREF(item);
        return false;
    }
    *args = PyTuple_New(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        PyTuple_SetItem(*args, i, items[i]);
    return true;
}

void PrintError()
{
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    printf("%s: %s\n", type ? PyString_AsString(type) : "Error", value ? PyString_AsString(value) : "");
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
}

void RunCall(Host& host, const std::string& line)
{
    std::string name;
    PyObject* args = nullptr;
    if (!ParseCall(line, &name, &args))
        return;
    PyObject* function = PyDict_GetItemString(host.dict, name.c_str());
    if (!function || !PyCFunction_Check(function)) {
        printf("AttributeError: 'module' object has no attribute '%s'\n", name.c_str());
        Py_DECREF(args);
        return;
    }
    PyObject* result = PyObject_CallObject(function, args);
    Py_DECREF(args);
    if (!result) {
        PrintError();
        return;
    }
    PyObject* text = PyObject_Str(result);
    printf("%s\n", PyString_AsString(text));
    Py_DECREF(text);
    Py_DECREF(result);
}

bool SetClock(Host& host, long ms)
{
    if (!host.clockInstalled) {
        fakeNow = CLOCK_START;
        void* fake = reinterpret_cast<void*>(&FakeTimeGetTime);
        if (!PatchImport(host.module, "winmm.dll", "timeGetTime", fake) ||
            !PatchImport(GetModuleHandleA(SOUND_DLL), "winmm.dll", "timeGetTime", fake))
            return false;
        host.clockInstalled = true;
    }
    fakeNow = CLOCK_START + DWORD(ms);  // unsigned: wraps like timeGetTime
    return true;
}

void PrintChannel(long channel)
{
    HMODULE sound = GetModuleHandleA(SOUND_DLL);
    auto isPlaying = reinterpret_cast<decltype(&FSOUND_IsPlaying)>(
        reinterpret_cast<void*>(GetProcAddress(sound, "FSOUND_IsPlaying")));
    auto getVolume = reinterpret_cast<decltype(&FSOUND_GetVolume)>(
        reinterpret_cast<void*>(GetProcAddress(sound, "FSOUND_GetVolume")));
    if (!isPlaying || !getVolume) {
        printf("tonehost: %s offers no channel queries\n", SOUND_DLL);
        return;
    }
    if (isPlaying(int(channel)))
        printf("playing volume %d\n", getVolume(int(channel)));
    else
        printf("idle\n");
}

void FailInit(Host& host, bool refuse)
{
    void* target = refuse ? reinterpret_cast<void*>(&RefusingInit) : host.realInit;
    if (!target)
        return;
    void* previous = PatchImport(host.module, SOUND_DLL, "FSOUND_Init", target);
    if (refuse && !host.realInit)
        host.realInit = previous;
}

// Host lines; false when the line is a method call.
bool RunHostLine(Host& host, const std::string& line)
{
    char word[16] = {};
    char option[8] = {};
    long value = 0;
    if (sscanf(line.c_str(), "%15s", word) != 1)
        return false;
    std::string command = word;
    if (command == "fail-init" && sscanf(line.c_str(), "%*s %7s", option) == 1) {
        FailInit(host, strcmp(option, "on") == 0);
        return true;
    }
    if (command != "clock" && command != "sleep" && command != "channel")
        return false;
    if (sscanf(line.c_str(), "%*s %ld", &value) != 1 || value < 0) {
        printf("tonehost: %s needs a number of 0 or more\n", word);
        return true;
    }
    if (command == "clock" && !SetClock(host, value))
        printf("tonehost: cannot set the clock\n");
    else if (command == "sleep")
        Sleep(DWORD(value < LONGEST_SLEEP_MS ? value : LONGEST_SLEEP_MS));
    else if (command == "channel")
        PrintChannel(value);
    return true;
}

bool Import(Host& host)
{
    host.module = LoadLibraryA(MODULE_DLL);
    if (!host.module) {
        fprintf(stderr, "tonehost: cannot load %s (error %lu)\n", MODULE_DLL, GetLastError());
        return false;
    }
    auto init = reinterpret_cast<void (*)(void)>(reinterpret_cast<void*>(GetProcAddress(host.module, "inittonelink")));
    if (!init) {
        fprintf(stderr, "tonehost: %s has no inittonelink\n", MODULE_DLL);
        return false;
    }
    init();
    if (PyErr_Occurred()) {
        PrintError();
        return false;
    }
    host.dict = PyModule_GetDict(PyImport_AddModule("tonelink"));
    return host.dict != nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    setvbuf(stdout, nullptr, _IONBF, 0);
    std::ifstream file;
    bool fromFile = argc > 1 && strcmp(argv[1], "-") != 0;
    if (fromFile) {
        file.open(argv[1]);
        if (!file) {
            fprintf(stderr, "tonehost: cannot open script %s\n", argv[1]);
            return 2;
        }
    }
    std::istream& in = fromFile ? static_cast<std::istream&>(file) : std::cin;
    Host host;
    if (!Import(host))
        return 2;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        line.erase(0, start);
        if (!RunHostLine(host, line))
            RunCall(host, line);
    }
    return 0;
}
