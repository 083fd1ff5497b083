// What the data tools' writers (samtool, psystool) share: little-endian
// field output into a byte image, and the read of the text description a
// tool is given. No engine code; the tools and their tests link it.
#pragma once

#include <stdint.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

// The low 16 bits of value, low byte first.
void Put16(std::vector<uint8_t>& out, int value);
void Put32(std::vector<uint8_t>& out, uint32_t value);
// An IEEE single as its 32 bits.
void PutFloat(std::vector<uint8_t>& out, float value);
void PutFloats(std::vector<uint8_t>& out, const float* values, int count);
// width bytes: the text cut to width - 1 characters, zero-padded.
void PutName(std::vector<uint8_t>& out, const std::string& text, size_t width);

// The statements of a description text, line by line: the text after a
// '#' is cut, a line with no word left is skipped, any other goes to
// statement with its number (from 1), its first word and the rest. Stops
// at the first statement that returns false and returns false. *lines
// (unless null) receives the number of lines read.
bool ReadStatements(const std::string& text, int* lines,
                    const std::function<bool(int line, const std::string& word, std::istringstream& rest)>& statement);

// The whole text of the description file at path; false after one line
// "<tool>: cannot read <path>" on stderr.
bool ReadDescription(const char* tool, const char* path, std::string* text);
