// Writes particle-system files ("PSYS", version 20) from a readable text
// description, for the game's data and for tests.
//
// The description, one statement a line ('#' starts a comment); anything
// not given keeps the template's default:
//   colour INDEX 0xAARRGGBB | colour INDEX none     (INDEX 0..19)
//   size INDEX VALUE
//   life MIN MAX                                     (seconds)
//   force|velocity|offset box|sphere  MIN MAX FREQ MODE  x 3 components
//   rate PARTICLES_PER_PERIOD
//   delay SECONDS | active FRACTION | period SECONDS
//   texture NAME
//   version N                                        (tests: a wrong version)
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct PsysSourceRange
{
    float minimum, maximum, frequency;
    int mode;
};

struct PsysSourceBlock
{
    int kind;  // 0 box, 1 spherical
    PsysSourceRange component[3];
};

struct PsysSource
{
    int version;
    uint32_t colourCurve[20];
    float sizeCurve[20];
    float lifeMin, lifeMax;
    PsysSourceBlock force, velocity, offset;
    float particlesPerPeriod, startDelay, activeFraction, period;
    std::string texture;
};

// The defaults of a template that no file changed (life 1 second).
void PsysSourceDefaults(PsysSource* out);
// False with "line N: why" in error.
bool PsysParseText(const std::string& text, PsysSource* out, std::string* error);
std::vector<uint8_t> PsysEncode(const PsysSource& source);
bool PsysWriteFile(const char* path, const std::vector<uint8_t>& bytes);
