// What the native build of the console fuzzers stands in for: the Win32
// calls of the console's view (never reached: each one ends the run
// loudly) and the XML layer's two file helpers, over files in memory.
//
// ReadXmlFile and WriteXmlFile do what the XML layer's file helpers do
// (engine/xml/xmlfile.cpp) with a map of names to texts in place of the
// disk: reading parses the whole text with XmlDocument::Load, and a load
// that fails or leaves an error text is a failure with the helper's error
// text; writing saves the document with XmlDocument::Save and replaces the
// named text only when the save succeeded.
#include "native_stubs.h"

#include <stdio.h>
#include <stdlib.h>

#include <map>

#include "coreservices.h"
#include "memorystream.h"
#include "windows.h"
#include "xml.h"

namespace {

[[noreturn]] void Unreachable(const char* what)
{
    fprintf(stderr, "%s reached in the native console build\n", what);
    abort();
}

std::map<std::string, std::string>& Files()
{
    static std::map<std::string, std::string> files;
    return files;
}

}  // namespace

void SetMemoryFile(const std::string& name, const std::string& text) { Files()[name] = text; }

bool GetMemoryFile(const std::string& name, std::string* text)
{
    auto it = Files().find(name);
    if (it == Files().end())
        return false;
    *text = it->second;
    return true;
}

void ClearMemoryFiles() { Files().clear(); }

XmlDocument* ReadXmlFile(const char* path, String* error)
{
    auto it = path ? Files().find(path) : Files().end();
    if (it == Files().end()) {
        if (error)
            *error = String("ReadXmlFile: Cannot open file ") + (path ? path : "");
        return nullptr;
    }
    XmlDocument* document = coreServices->CreateXmlDocument ? coreServices->CreateXmlDocument() : nullptr;
    if (!document) {
        if (error)
            *error = String("ReadXmlFile: Cannot create a document for ") + path;
        return nullptr;
    }
    MemoryStream stream(it->second);
    bool loaded = document->Load(stream);
    if (!loaded || document->ErrorText()) {
        document->Release();
        if (error)
            *error = String("ReadXmlFile: Cannot parse file ") + path;
        return nullptr;
    }
    return document;
}

bool WriteXmlFile(XmlDocument* document, const char* path, String* error)
{
    if (!document || !path) {
        if (error)
            *error = "WriteXmlFile: no document or path";
        return false;
    }
    MemoryStream stream;
    if (!document->Save(stream)) {
        if (error)
            *error = String("WriteXmlFile: Error occured while saving config in ") + path;
        return false;
    }
    Files()[path] = stream.Output();
    return true;
}

BOOL OpenClipboard(HANDLE) { Unreachable("OpenClipboard"); }
HANDLE GetClipboardData(unsigned) { Unreachable("GetClipboardData"); }
BOOL CloseClipboard() { Unreachable("CloseClipboard"); }
void* GlobalLock(HANDLE) { Unreachable("GlobalLock"); }
BOOL GlobalUnlock(HANDLE) { Unreachable("GlobalUnlock"); }
DWORD GetLastError() { Unreachable("GetLastError"); }
HANDLE CreateFileA(const char*, DWORD, DWORD, void*, DWORD, DWORD, HANDLE) { Unreachable("CreateFileA"); }
BOOL WriteFile(HANDLE, const void*, DWORD, DWORD*, void*) { Unreachable("WriteFile"); }
BOOL CloseHandle(HANDLE) { Unreachable("CloseHandle"); }
