// Formatted writing into any Stream.
#include "filestreamQMK.h"

#include <stdio.h>

#include "formatbuffer.h"

// Formats the whole text first, so a formatting failure writes nothing; a short write also returns
// false.
bool StreamPrintf(Stream& stream, const char* fmt, ...)
{
    FormatBuffer text;
    va_list args;
    va_start(args, fmt);
    bool formatted = text.Format(fmt, args);
    va_end(args);
    if (!formatted)
        return false;
    return stream.Write(text.Text(), text.Length()) == text.Length();
}
