// The attribute readers and the file helpers ReadXmlFile / WriteXmlFile.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "coreservices.h"
#include "filestreamQMK.h"
#include "logfile.h"
#include "xml.h"

// Reads typed values from node attributes and carries whole documents between disk and memory. The
// attribute readers write out only when they return true, so a caller can preset a default and
// ignore the result. ReadXmlFile opens, loads and closes the file, then hands the caller a
// document to release. WriteXmlFile saves into a temporary file beside the target and moves it
// over the target last, so a failed save leaves the old file in place. Both report failures
// through Fail.
bool ReadIntAttribute(int& out, XmlNode* node, const char* name)
{
    const char* text = node ? node->Attribute(name) : nullptr;
    if (!text)
        return false;
    // Text that does not start with a number still counts as read: "12px" gives 12 and "abc" gives
    // 0.
    out = atoi(text);
    return true;
}

bool ReadFloatAttribute(float& out, XmlNode* node, const char* name)
{
    const char* text = node ? node->Attribute(name) : nullptr;
    if (!text)
        return false;
    out = (float)atof(text);
    return true;
}

bool ReadStringAttribute(String& out, XmlNode* node, const char* name)
{
    const char* text = node ? node->Attribute(name) : nullptr;
    if (!text)
        return false;
    out = text;
    return true;
}

bool ReadHexAttribute(unsigned& out, XmlNode* node, const char* name)
{
    const char* text = node ? node->Attribute(name) : nullptr;
    unsigned value = 0;
    // Unlike the decimal readers this one refuses text without digits: "1F" and "0x1F" give 31,
    // "zz" returns false and leaves out alone.
    if (!text || !*text || sscanf(text, "%x", &value) != 1)
        return false;
    out = value;
    return true;
}

String DirectoryOf(const char* path)
{
    String whole(path);
    int slash = whole.rfind('\\');
    // "data\cfg\a.xml" gives "data\cfg"; a path without a backslash comes back whole, not empty.
    return slash < 0 ? whole : whole.substr(0, slash);
}

// Stores text in *error, or logs it when the caller gave no error String.
static void Fail(String* error, const String& text)
{
    if (error)
        *error = text;
    else
        LogLine("%s", text.text());
}

XmlDocument* ReadXmlFile(const char* path, String* error)
{
    FileStream stream;
    if (!path || !stream.Open(path, OPEN_READ)) {
        Fail(error, String("ReadXmlFile: Cannot open file ") + (path ? path : ""));
        return nullptr;
    }
    XmlDocument* document = coreServices->CreateXmlDocument ? coreServices->CreateXmlDocument() : nullptr;
    if (!document) {
        Fail(error, String("ReadXmlFile: Cannot create a document for ") + path);
        return nullptr;
    }
    bool loaded = document->Load(stream);
    stream.Close();
    if (!loaded) {
        // A Load that fails without a parse error ran out of memory.
        bool parsed = document->ErrorText() != nullptr;
        // ErrorText reads the document, so parsed has to be taken before this release.
        document->Release();
        Fail(error, String(parsed ? "ReadXmlFile: Cannot parse file " : "ReadXmlFile: Cannot read file ") + path);
        return nullptr;
    }
    return document;
}

// Writes, flushes and closes the temporary file; false on any failure (the
// stream is closed either way).
static bool WriteTemporary(XmlDocument* document, FileStream& stream)
{
    bool saved = document->Save(stream);
    // A failed save skips the flush, but the close below runs in either case.
    bool flushed = saved && stream.Flush();
    bool closed = stream.Close();
    return saved && flushed && closed;
}

bool WriteXmlFile(XmlDocument* document, const char* path, String* error)
{
    if (!document || !path) {
        Fail(error, "WriteXmlFile: no document or path");
        return false;
    }
    // A file the user made read-only is kept as it is (on Windows the
    // replacing move would refuse it; some systems let it through).
    DWORD attributes = GetFileAttributesA(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, the read-only bit too, so a target that does not
    // exist yet must be ruled out first.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        Fail(error, String("WriteXmlFile: Cannot replace read-only file ") + path);
        return false;
    }
    String folder = DirectoryOf(path) + "\\";
    char temporary[MAX_PATH + 1] = {0};
    // GetTempFileNameA takes a folder of at most MAX_PATH - 14 characters (246). With 0 as its
    // number it picks an unused name and creates the file, which is why the failure paths below
    // delete it.
    if (folder.length() > MAX_PATH - 14 || GetTempFileNameA(folder.text(), "temp", 0, temporary) == 0) {
        Fail(error, "WriteXmlFile: Cannot create temp file name, cant save cfg");
        return false;
    }
    FileStream stream;
    if (!stream.Open(temporary, OPEN_WRITE)) {
        DeleteFileA(temporary);
        Fail(error, String("WriteXmlFile: Cannot save config because cannot open temp file ") + temporary);
        return false;
    }
    if (!WriteTemporary(document, stream)) {
        DeleteFileA(temporary);
        Fail(error, String("WriteXmlFile: Error occured while saving config in ") + temporary);
        return false;
    }
    // Source and target share a folder, so this is a rename within one volume. Until it succeeds
    // the target still has its old content.
    if (!MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temporary);
        Fail(error, String("WriteXmlFile: Cannot move temp file ") + temporary + " into " + path);
        return false;
    }
    return true;
}
