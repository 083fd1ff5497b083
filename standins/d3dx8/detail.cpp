// The cause of the layer's last failure.
#include "d3dxlocal.h"

#include <stdarg.h>
#include <stdio.h>

// One buffer serves the layer: each failure overwrites the text, even through a pointer handed out
// earlier.
static char detail[256];

HRESULT FailDetail(HRESULT hr, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 255 characters.
    vsnprintf(detail, sizeof(detail), format, args);
    va_end(args);
    return hr;
}

void ClearDetail() { detail[0] = 0; }

const char* D3DXGetLastErrorDetail() { return detail; }
