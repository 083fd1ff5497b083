// Animated-texture files: a text file whose first 19 bytes are the marker
// "<!-- KVX_SHADER -->", then an XML-ini document whose section MAPS holds
// FPS (frames per second, 0 = no animation), FRAME (the frame file-name
// pattern) and LOOPED (0 once, 1 repeat, 2 repeat forth and back).
#pragma once

#include <stddef.h>

#include <string>

const char ANIMATED_TEXTURE_MARKER[] = "<!-- KVX_SHADER -->";
const size_t ANIMATED_TEXTURE_MARKER_SIZE = 19;

// True when data starts with the marker.
bool IsAnimatedTextureFile(const void* data, size_t size);

// The FRAME pattern split at its first run of '%': digits = the run's
// length (at most 3; further '%' stay in the suffix), 0 without a run.
struct FramePattern
{
    std::string prefix;
    int digits;
    std::string suffix;
};
FramePattern SplitFramePattern(const char* pattern);

// The highest frame number the pattern can write (10^digits - 1; 0 when
// there are no digits).
int LastFrameNumber(const FramePattern& pattern);

// prefix + number zero-padded to digits + suffix. The pattern is never used
// as a printf format.
std::string FrameName(const FramePattern& pattern, int number);

// Whether a file name read from data may be opened: names starting with a
// backslash (or slash) or holding a drive colon are refused, so data cannot
// reach network shares or other drives.
bool DataFileNameAllowed(const char* name);
