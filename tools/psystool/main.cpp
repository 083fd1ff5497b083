// psystool: writes a particle-system file from its text description (the
// statements are listed in psyswriter.h).
//
//   psystool <description.txt> <output.psys>
//
// Exit code 0 on success, 1 with one line on stderr on failure.
#include <stdio.h>

#include <string>

#include "filewriter.h"
#include "psyswriter.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: psystool <description.txt> <output.psys>\n");
        return 1;
    }
    std::string text;
    if (!ReadDescription("psystool", argv[1], &text))
        return 1;
    PsysSource source;
    std::string error;
    if (!PsysParseText(text, &source, &error)) {
        fprintf(stderr, "psystool: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!PsysWriteFile(argv[2], PsysEncode(source))) {
        fprintf(stderr, "psystool: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
