// A Stream over bytes in memory for the XML tests: reads a given text,
// collects what is written, and can be told to fail writes after a number
// of bytes (a full disk).
#pragma once

#include <string.h>

#include <string>

#include "coreservices.h"
#include "filestreamQMK.h"
#include "xml.h"
#include "xmlini.h"

class MemoryStream : public Stream
{
public:
    MemoryStream() {}
    explicit MemoryStream(const std::string& input) : m_input(input) {}

    Stream* Clone() override { return nullptr; }
    unsigned Read(void* dst, unsigned count) override
    {
        size_t left = m_input.size() - m_readPos;
        unsigned n = left < count ? (unsigned)left : count;
        memcpy(dst, m_input.data() + m_readPos, n);
        m_readPos += n;
        ++m_reads;
        return n;
    }
    unsigned Peek(void* dst, unsigned count) override
    {
        size_t pos = m_readPos;
        unsigned n = Read(dst, count);
        m_readPos = pos;
        return n;
    }
    unsigned Write(const void* src, unsigned count) override
    {
        ++m_writes;
        unsigned n = count;
        if (m_output.size() + count > m_writeLimit)
            n = (unsigned)(m_writeLimit - m_output.size());
        m_output.append((const char*)src, n);
        return n;
    }
    bool IsEOF() override { return m_readPos == m_input.size(); }
    bool IsError() override { return false; }
    bool Flush() override { return true; }

    const std::string& Output() const { return m_output; }
    void LimitWrites(size_t bytes) { m_writeLimit = bytes; }
    int Reads() const { return m_reads; }

private:
    std::string m_input;
    size_t m_readPos = 0;
    std::string m_output;
    size_t m_writeLimit = (size_t)-1;
    int m_reads = 0;
    int m_writes = 0;
};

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
