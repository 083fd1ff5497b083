// Animated-texture file helpers.
#include "animtex.h"

#include <string.h>

bool IsAnimatedTextureFile(const void* data, size_t size)
{
    // The size is tested first, so memcmp never reads past a short file.
    return data && size >= ANIMATED_TEXTURE_MARKER_SIZE &&
           memcmp(data, ANIMATED_TEXTURE_MARKER, ANIMATED_TEXTURE_MARKER_SIZE) == 0;
}

FramePattern SplitFramePattern(const char* pattern)
{
    FramePattern out;
    out.digits = 0;
    const char* p = pattern ? pattern : "";
    const char* run = strchr(p, '%');
    if (!run) {
        out.prefix = p;
        return out;
    }
    out.prefix.assign(p, (size_t)(run - p));
    // "fire%%.tga" gives prefix "fire", digits 2 and suffix ".tga"; of four '%' the last one
    // starts the suffix.
    int n = 0;
    while (run[n] == '%' && n < 3)
        ++n;
    out.digits = n;
    out.suffix = run + n;
    return out;
}

int LastFrameNumber(const FramePattern& pattern)
{
    // Two digits go 0, 9, 99.
    int last = 0;
    for (int i = 0; i < pattern.digits; ++i)
        last = last * 10 + 9;
    return last;
}

std::string FrameName(const FramePattern& pattern, int number)
{
    std::string digits;
    if (pattern.digits > 0) {
        // With 3 digits, 7 becomes "007"; a number with more digits, such as 1000, is written in
        // full.
        digits = std::to_string(number < 0 ? 0 : number);
        if ((int)digits.size() < pattern.digits)
            digits.insert(0, (size_t)pattern.digits - digits.size(), '0');
    }
    return pattern.prefix + digits + pattern.suffix;
}

bool DataFileNameAllowed(const char* name)
{
    if (!name || !name[0])
        return false;
    if (name[0] == '\\' || name[0] == '/')
        return false;
    // A colon is refused anywhere in the name, not just after a drive letter.
    return strchr(name, ':') == nullptr;
}
