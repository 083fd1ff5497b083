// The few Win32 names the console's view uses (the clipboard for Paste, a
// file for DumpToFile), for the native build of the console fuzzers. The
// fuzzers neither paste nor dump: native_stubs.cpp ends the run loudly if
// any of these is called.
#pragma once

#include <stdint.h>

typedef int BOOL;
typedef unsigned long DWORD;
typedef void* HANDLE;

#define CF_TEXT 1
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 1
#define CREATE_ALWAYS 2
#define FILE_ATTRIBUTE_NORMAL 0x80
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

BOOL OpenClipboard(HANDLE owner);
HANDLE GetClipboardData(unsigned format);
BOOL CloseClipboard();
void* GlobalLock(HANDLE memory);
BOOL GlobalUnlock(HANDLE memory);
DWORD GetLastError();
HANDLE CreateFileA(const char* name, DWORD access, DWORD share, void* security, DWORD creation, DWORD flags,
                   HANDLE tmpl);
BOOL WriteFile(HANDLE file, const void* data, DWORD count, DWORD* written, void* overlapped);
BOOL CloseHandle(HANDLE object);
