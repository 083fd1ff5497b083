/*
 * Turns numbers, floats and names into bytes appended to a growing vector, and splits a
 * description text into statements for a caller's handler. The multi-byte writers shift the value
 * and emit the low byte first, so integer output does not depend on the host's byte order.
 */
#include "filewriter.h"

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>

void Put16(std::vector<uint8_t>& out, int value)
{
    // 0x1234 goes out as 34 12 and -1 as FF FF.
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t((value >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void PutFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    // Copies the bit pattern without converting the value: 1.0f becomes 0x3F800000, written as 00
    // 00 80 3F.
    memcpy(&bits, &value, 4);
    Put32(out, bits);
}

void PutFloats(std::vector<uint8_t>& out, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        PutFloat(out, values[i]);
}

void PutName(std::vector<uint8_t>& out, const std::string& text, size_t width)
{
    // The i + 1 < width test keeps the last byte zero: "abcdef" in width 4 gives a, b, c, 0.
    for (size_t i = 0; i < width; ++i)
        out.push_back(i + 1 < width && i < text.size() ? uint8_t(text[i]) : 0);
}

bool ReadStatements(const std::string& text, int* lines,
                    const std::function<bool(int line, const std::string& word, std::istringstream& rest)>& statement)
{
    std::istringstream all(text);
    std::string line;
    int number = 0;
    bool ok = true;
    while (ok && std::getline(all, line)) {
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::string word;
        if (in >> word)
            ok = statement(number, word, in);
    }
    if (lines)
        *lines = number;
    return ok;
}

bool ReadDescription(const char* tool, const char* path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "%s: cannot read %s\n", tool, path);
        return false;
    }
    std::stringstream whole;
    whole << in.rdbuf();
    *text = whole.str();
    return true;
}
