// An input module whose state a test sets by hand: scripted key events, the
// mouse, the game controller's two main axes and its buttons. Update counts
// its calls and SetActive records every call. Header only; tests only.
#pragma once

#include <stdint.h>

#include <deque>
#include <vector>

#include "inputmodule.h"

struct ScriptedKey
{
    KeyChar key;
    uint8_t scan;
    uint8_t pressed;
    float time;
};

class FakeInput : public InputModule
{
public:
    void Release() override {}
    int Init(EngineCore*, LogCallback) override { return 1; }
    void Update() override { ++updates; }
    void SetKeyRepeat(int) override {}
    void ClearKeyEvents() override { keys.clear(); }
    bool GetKeyEvent(KeyChar* out, uint8_t* scan, uint8_t* pressed, float* time, bool remove) override
    {
        if (keys.empty())
            return false;
        *out = keys.front().key;
        *scan = keys.front().scan;
        *pressed = keys.front().pressed;
        *time = keys.front().time;
        if (remove)
            keys.pop_front();
        return true;
    }
    int GetMouseDX() override { return dx; }
    int GetMouseDY() override { return dy; }
    int GetMouseWheel() override { return wheel; }
    int GetMouseButton(int i) override { return (buttons >> i) & 1; }
    int GetJoyX() override { return joyX; }
    int GetJoyY() override { return joyY; }
    int GetJoyZ() override { return 0; }
    int GetJoyRx() override { return 0; }
    int GetJoyRy() override { return 0; }
    int GetJoyRz() override { return 0; }
    // Button i is bit i of joyButtons (0..31; others are never pressed).
    int GetJoyButton(int i) override { return i >= 0 && i < 32 ? (int)((joyButtons >> i) & 1u) : 0; }
    int GetJoySlider(int) override { return 0; }
    int GetJoyPov(int) override { return 0; }
    int SetActive(int a) override
    {
        active.push_back(a);
        return 1;
    }
    void KeyName(char* out, int) override { out[0] = 0; }
    void Quit() override { ++quits; }

    std::deque<ScriptedKey> keys;
    int dx = 0, dy = 0, wheel = 0, buttons = 0, updates = 0, quits = 0;
    int joyX = 0, joyY = 0;
    uint32_t joyButtons = 0;
    std::vector<int> active;
};
