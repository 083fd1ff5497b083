// Decoding of particle-system files, free of Win32 and of the render device
// so that the native fuzzer builds it too. Fields are read byte by byte as
// little-endian and every read is checked against the buffer.
#pragma once

#include <stdint.h>

#include "particles.h"

static const unsigned PSYS_FIXED_SIZE = 473;  // everything before the texture name
static const uint8_t PSYS_VERSION = 20;

// The template's defaults: a white fade-out curve, size 1, ten particles a
// second, nothing moving.
void PsysDefaults(PSystemParams* params);
// Decodes the fixed part (size bytes available, at least PSYS_FIXED_SIZE
// needed): false for a short buffer, a wrong magic or version. nameLength
// receives the texture name's length that follows.
bool PsysDecodeFixed(const uint8_t* bytes, uint64_t size, PSystemParams* out, unsigned* nameLength);
// A whole file: the fixed part and a name of nameLength bytes after it.
bool PsysDecode(const uint8_t* bytes, uint64_t size, PSystemParams* out, const uint8_t** name, unsigned* nameLength);
