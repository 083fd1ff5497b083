// libFuzzer target of the particle-system file decoder.
#include <stddef.h>
#include <stdint.h>

#include "psysformat.h"

// Decodes the bytes over default parameters and, on success, reads the whole returned name; the
// volatile sink keeps those reads from being optimised away.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PSystemParams params;
    PsysDefaults(&params);
    const uint8_t* name = nullptr;
    unsigned length = 0;
    if (PsysDecode(data, size, &params, &name, &length)) {
        volatile uint8_t sink = 0;
        for (unsigned i = 0; i < length; ++i)
            sink = sink ^ name[i];
        (void)sink;
    }
    return 0;
}
