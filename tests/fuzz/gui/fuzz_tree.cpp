// Native libFuzzer target of the object tree's XML form: the input is a
// layout document, optionally followed by a zero byte and a prefab file
// (reachable as "p:<prefab>"). The tree read from it, however far the read
// got, is written, read back and written again; when the second read works
// the two written texts must be the same.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "memorystream.h"
#include "native_services.h"
#include "wnd.h"
#include "xml.h"

namespace {

std::string prefabText;
bool havePrefabs = false;

XmlDocument* Parse(const std::string& text)
{
    XmlDocument* document = NewXmlDocument();
    MemoryStream in(text);
    if (!document->Load(in)) {
        document->Release();
        return nullptr;
    }
    return document;
}

// The first element of the document read into root; false when none.
bool ReadRoot(XmlDocument* document, Wnd* root, bool* ok)
{
    XmlNode* at = document->CreateNode(0, nullptr);
    bool found = document->FirstChild(at);
    while (found && !at->IsType(XML_ELEMENT))
        found = at->NextSibling(at);
    if (found)
        *ok = root->ReadFromXmlNode(document, at);
    at->Release();
    return found;
}

std::string Write(Wnd* root)
{
    XmlDocument* document = NewXmlDocument();
    XmlNode* element = document->CreateNode(XML_ELEMENT, "Layout");
    root->WriteToXmlNode(document, element);
    document->AppendChild(element);
    element->Release();
    MemoryStream out;
    document->Save(out);
    document->Release();
    return out.Output();
}

}  // namespace

// The prefab file of the input in place of the file system.
XmlDocument* ReadXmlFile(const char* path, String* error)
{
    if (!havePrefabs || strcmp(path, "p") != 0) {
        *error = "no such file";
        return nullptr;
    }
    XmlDocument* document = Parse(prefabText);
    if (!document)
        *error = "parse error";
    return document;
}

// The tree's documents come from the XML layer's factory, as in the program.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    nativeServices.CreateXmlDocument = NewXmlDocument;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string all((const char*)data, size);
    size_t zero = all.find('\0');
    havePrefabs = zero != std::string::npos;
    prefabText = havePrefabs ? all.substr(zero + 1) : std::string();
    XmlDocument* document = Parse(all.substr(0, zero));
    if (!document)
        return 0;
    Wnd root;
    bool ok = false;
    bool found = ReadRoot(document, &root, &ok);
    document->Release();
    if (!found)
        return 0;
    std::string first = Write(&root);
    XmlDocument* again = Parse(first);
    if (!again) {
        fprintf(stderr, "a written tree does not parse:\n%s\n", first.c_str());
        abort();
    }
    Wnd back;
    bool ok2 = false;
    ReadRoot(again, &back, &ok2);
    again->Release();
    if (ok2) {
        std::string second = Write(&back);
        if (second != first) {
            fprintf(stderr, "written twice differently:\n%s\n---\n%s\n", first.c_str(), second.c_str());
            abort();
        }
    }
    return 0;
}
