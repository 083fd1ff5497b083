// The file system's source search without the loose-file step in front
// (the skipPlain path of the lookup), for the file system's own tests.
#pragma once

// Searches only the registered sources, in order; a buffer for VfsFreeFile
// or null.
char* VfsLoadFromSources(const char* name);
