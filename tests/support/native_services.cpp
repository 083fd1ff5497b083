// The service table of the native fuzzers: the decoders allocate through
// coreServices, which here goes straight to the C heap.
#include <stdlib.h>

#include "coreservices.h"

static void* FuzzAlloc(unsigned size) { return malloc(size ? size : 1); }
static void FuzzFree(void* block) { free(block); }
static CoreServices services = {FuzzAlloc, FuzzFree, nullptr, nullptr, nullptr, nullptr};
CoreServices* coreServices = &services;
