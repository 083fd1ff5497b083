// A Stream over bytes in memory for tests: reads a given text, collects
// what is written, and can be told to fail writes after a number of bytes
// (a full disk). Header only; it needs nothing but the Stream interface.
#pragma once

#include <string.h>

#include <string>

#include "filestreamQMK.h"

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
