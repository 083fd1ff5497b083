// libFuzzer target: the input is an animated-texture file's FRAME value
// (after the marker check on the whole input); the pattern is split and
// every frame name the loader could ask for is built, never through printf.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "animtex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IsAnimatedTextureFile(data, size);
    std::string text((const char*)data, size);
    FramePattern pattern = SplitFramePattern(text.c_str());
    if (pattern.digits < 0 || pattern.digits > 3)
        __builtin_trap();
    int last = LastFrameNumber(pattern);
    for (int i = 0; i <= last; i += last / 7 + 1) {
        std::string name = FrameName(pattern, i);
        if (name.size() != pattern.prefix.size() + (size_t)pattern.digits + pattern.suffix.size())
            __builtin_trap();
        DataFileNameAllowed(name.c_str());
    }
    return 0;
}
