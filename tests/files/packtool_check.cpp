// Checks a pack made by packtool: every name given loads through
// VfsLoadFile from the pack alone and equals the file expected\<name> byte
// for byte, with two zero bytes after it.
//
//   packtool_check <pack> <name>...     exit code 0 when all match
#include <stdio.h>
#include <string.h>

#include <string>

#include "tempfolder.h"
#include "vfs.h"

int main(int argc, char** argv)
{
    if (argc < 3 || !VfsAddSource(argv[1], "", VFS_PACK)) {
        fprintf(stderr, "packtool_check: cannot open the pack\n");
        return 1;
    }
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        std::string expected;
        char* buffer = VfsLoadFile(argv[i]);
        bool same = buffer && ReadWholeFile(std::string("expected\\") + argv[i], expected) &&
                    VfsLastSize() == expected.size() && memcmp(buffer, expected.data(), expected.size()) == 0 &&
                    buffer[expected.size()] == 0 && buffer[expected.size() + 1] == 0;
        printf("%s %s (%u bytes)\n", same ? "ok  " : "FAIL", argv[i], buffer ? VfsLastSize() : 0u);
        failures += same ? 0 : 1;
        VfsFreeFile(buffer);
    }
    return failures ? 1 : 0;
}
