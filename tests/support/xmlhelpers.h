// Helpers of the XML tests: the factories, parsing and saving through the
// shared memory stream, and a scoped reference.
#pragma once

#include <string>

#include "coreservices.h"
#include "memorystream.h"
#include "xml.h"
#include "xmlini.h"

// The XML factories in the core table, as the engine core installs them.
inline void InstallXmlFactories()
{
    coreServices->CreateXmlDocument = NewXmlDocument;
    coreServices->CreateXmlIni = NewXmlIni;
}

// Parses text into a new document (count 1); check ErrorText() for failures.
inline XmlDocument* ParseText(const std::string& text)
{
    XmlDocument* document = NewXmlDocument();
    MemoryStream in(text);
    document->Load(in);
    return document;
}

// What Save writes for document.
inline std::string SaveText(XmlDocument* document, bool* ok = nullptr)
{
    MemoryStream out;
    bool saved = document->Save(out);
    if (ok)
        *ok = saved;
    return out.Output();
}

// Releases a RefInterface at the end of a scope.
template <class T>
struct Ref
{
    explicit Ref(T* object) : p(object) {}
    ~Ref()
    {
        if (p)
            p->Release();
    }
    T* operator->() const { return p; }
    T* get() const { return p; }
    T* p;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};
