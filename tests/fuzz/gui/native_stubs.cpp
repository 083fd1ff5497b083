// What the native build of the object-tree fuzzer stands in for: the 2-D
// services the skin server draws through and the station's resources. The
// fuzzer binds no device, batch or text service and makes no station, so
// none of these may ever run: each one that does ends the run loudly.
#include <stdio.h>
#include <stdlib.h>

#include "quadbatch.h"
#include "text.h"
#include "wndstation.h"

namespace {

[[noreturn]] void Unreachable(const char* what)
{
    fprintf(stderr, "%s reached without a bound device\n", what);
    abort();
}

}  // namespace

void QuadBatch::AddRectUV(float, float, float, float, float, float, float, float, uint32_t)
{
    Unreachable("QuadBatch::AddRectUV");
}

FontHandle TextService::LoadFont(FontHandle*, const String&, int, int, int) { Unreachable("TextService::LoadFont"); }

int TextService::DrawTextBox(const float*, const char*, const TextBox&, int) { Unreachable("TextService::DrawTextBox"); }

int TextService::MeasureText(const char*, float*, FontHandle, const Rect*, int*, int*)
{
    Unreachable("TextService::MeasureText");
}

int TextService::MeasureTextBox(const char*, float*, float, const void*) { Unreachable("TextService::MeasureTextBox"); }

void WndStation::ReleaseResources() { Unreachable("WndStation::ReleaseResources"); }
