// The virtual file system: every resource the program reads is loaded whole
// into memory by VfsLoadFile.
//
// A name is looked for first as a loose file relative to the working
// directory, then in each registered source in order of registration: a pack
// file (entry names compared without regard to case) or a directory searched
// as prefix + name and then as the name alone. Names, and prefix + name, of
// 256 characters or more are refused, never cut. The file system only reads;
// pack files stay open while registered. Main thread only.
//
// Buffers from VfsLoadFile come from CoreServices::Alloc, hold the file's
// bytes followed by two zero bytes, and are released with VfsFreeFile. A pack
// entry whose sizes or offsets do not fit its file, or whose data does not
// inflate to exactly its stated size, loads as if it were missing; such an
// entry, and a pack file whose entry table cannot be read, write one line to
// the current log (LogLine). A missing file or pack logs nothing.
//
// Pack file (integers little-endian 32-bit unsigned, offsets from the start):
//   header, 256 bytes: at 34 the offset of the first entry record, at 38 the
//   number of entries, the rest unread;
//   entry record, 22 bytes: at 0 the offset of the entry's name (the byte
//   after the record), at 8 the offset of the next record, at 12 the unpacked
//   size, at 16 the packed size, at 4 and 20 unread;
//   then the zero-terminated name (at most 255 characters) and packed-size
//   bytes of one zlib stream. At least 14 bytes must follow every name offset.
#pragma once

#include <stdint.h>

class PackFile;

enum
{
    VFS_PACK = 1,          // the source's path is a pack file
    VFS_DIR_FALLBACK = 2,  // a pack that cannot be opened stays as a directory source
};

// Registers a source. Result: the opened PackFile for a pack source, the
// source's 1-based ordinal (cast to a pointer) for a directory source, null
// when nothing was added (null path, or a pack that cannot be opened without
// VFS_DIR_FALLBACK). A null prefix is the empty prefix. The first call builds
// the process-wide file system.
void* VfsAddSource(const char* path, const char* prefix, unsigned flags);
// The whole file, or null when no loose file or source has it (nothing is
// logged; callers log their own line).
char* VfsLoadFile(const char* name);
// The size in bytes of the file that the last successful VfsLoadFile gave.
unsigned VfsLastSize();
// Releases a buffer from VfsLoadFile; null is ignored.
void VfsFreeFile(void* buffer);
// True when a pack file of that path (compared without regard to case) is
// registered and open; entries (may be null) receives its number of entries.
// A pack that could not be opened at registration gives false.
bool VfsFindPack(const char* path, unsigned* entries);
// Removes every registered source (closing the packs). The program itself
// never calls it; tests use it to start from a clean state.
void VfsRemoveAllSources();
