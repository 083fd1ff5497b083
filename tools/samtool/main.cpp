// samtool: writes a SAM animated-model file from its text description
// (the statements are listed in samwriter.h).
//
//   samtool <description.txt> <output.sam>
//
// Exit code 0 on success, 1 with one line on stderr on failure.
#include <stdio.h>

#include <string>

#include "filewriter.h"
#include "samwriter.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: samtool <description.txt> <output.sam>\n");
        return 1;
    }
    std::string text;
    if (!ReadDescription("samtool", argv[1], &text))
        return 1;
    SamSource source;
    std::string error;
    if (!SamParseText(text, &source, &error)) {
        fprintf(stderr, "samtool: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    SamChunkImages chunks;
    SamEncode(source, &chunks);
    if (!SamWriteFile(argv[2], chunks)) {
        fprintf(stderr, "samtool: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
