// libFuzzer target: the input is a whole tagged chunk file, checked both with
// and without the required chunks. Every chunk of an accepted file is read
// to its last byte, so the sanitizer sees any chunk outside the input.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "taggedformat.h"

static volatile uint32_t sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int requireNamed = 0; requireNamed < 2; ++requireNamed) {
        TaggedInfo info;
        if (TaggedParse(data, size, requireNamed != 0, &info) != 0)
            continue;
        if (strlen(info.name) > TAGGED_NAME_MAX)
            __builtin_trap();
        uint32_t sum = 0;
        for (uint32_t i = 0; i < info.count; ++i) {
            TaggedRecord r = TaggedDecodeRecord(data, i);
            for (uint32_t b = 0; b < r.size; ++b)
                sum += data[r.offset + b];
        }
        sink = sum;
    }
    return 0;
}
