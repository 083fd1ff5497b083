/*
 * Parses particle-system statements into a PsysSource and serialises one into a byte image.
 * PsysParseText loads the defaults first and lets each statement overwrite its own fields, so a
 * later statement wins over an earlier one for the same field. PsysEncode then appends the fields
 * in one fixed sequence without tags, so a change of order or width moves everything behind it.
 * Only the texture name at the end varies in length: the image is 473 bytes plus the name.
 */
#include "psyswriter.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>

#include "filewriter.h"

namespace {

void PutRange(std::vector<uint8_t>& out, const PsysSourceRange& r)
{
    PutFloat(out, r.minimum);
    PutFloat(out, r.maximum);
    PutFloat(out, r.frequency);
    Put32(out, uint32_t(r.mode));
}

// Needs the shape word and twelve numbers, four for each component. A failure part-way leaves the
// components read so far changed.
bool ParseBlock(std::istringstream& in, PsysSourceBlock* block)
{
    std::string kind;
    if (!(in >> kind) || (kind != "box" && kind != "sphere"))
        return false;
    block->kind = kind == "box" ? 0 : 1;
    for (PsysSourceRange& r : block->component)
        if (!(in >> r.minimum >> r.maximum >> r.frequency >> r.mode))
            return false;
    return true;
}

bool ParseIndex(std::istringstream& in, int* index)
{
    // The read is tested first, so the range check, and the callers' use of index as a subscript,
    // happen only after a number was read.
    return static_cast<bool>(in >> *index) && *index >= 0 && *index < 20;
}

bool Statement(const std::string& word, std::istringstream& in, PsysSource* s)
{
    int index;
    if (word == "colour") {
        std::string value;
        if (!ParseIndex(in, &index) || !(in >> value))
            return false;
        // Base 0 accepts both 0x-prefixed and decimal values. "none" shares its stored value with
        // 0xFFFFFFFF, so the two cannot be told apart later.
        s->colourCurve[index] = value == "none" ? 0xFFFFFFFFu : uint32_t(strtoul(value.c_str(), nullptr, 0));
        return true;
    }
    if (word == "size")
        return ParseIndex(in, &index) && static_cast<bool>(in >> s->sizeCurve[index]);
    if (word == "life")
        return static_cast<bool>(in >> s->lifeMin >> s->lifeMax);
    if (word == "force")
        return ParseBlock(in, &s->force);
    if (word == "velocity")
        return ParseBlock(in, &s->velocity);
    if (word == "offset")
        return ParseBlock(in, &s->offset);
    if (word == "rate")
        return static_cast<bool>(in >> s->particlesPerPeriod);
    if (word == "delay")
        return static_cast<bool>(in >> s->startDelay);
    if (word == "active")
        return static_cast<bool>(in >> s->activeFraction);
    if (word == "period")
        return static_cast<bool>(in >> s->period);
    // Reads a single word, so a texture name given in a description cannot contain spaces.
    if (word == "texture")
        return static_cast<bool>(in >> s->texture);
    if (word == "version")
        return static_cast<bool>(in >> s->version);
    return false;
}

}  // namespace

void PsysSourceDefaults(PsysSource* s)
{
    *s = PsysSource();
    s->version = 20;
    for (int i = 0; i < 20; ++i) {
        s->colourCurve[i] = 0xFFFFFFFFu;
        s->sizeCurve[i] = 1.0f;
    }
    // Only the two ends of the curve get a colour; entries 1 to 18 keep the value that "none"
    // stores.
    s->colourCurve[0] = 0x00FFFFFFu;
    s->colourCurve[19] = 0;
    s->lifeMin = s->lifeMax = 1.0f;
    // Value-initialised blocks are boxes with all ranges zero.
    s->force = s->velocity = s->offset = PsysSourceBlock();
    s->particlesPerPeriod = 10.0f;
    s->startDelay = 0.0f;
    s->activeFraction = 1.0f;
    s->period = 1.0f;
}

bool PsysParseText(const std::string& text, PsysSource* out, std::string* error)
{
    PsysSourceDefaults(out);
    auto statement = [out, error](int line, const std::string& word, std::istringstream& in) {
        if (Statement(word, in, out))
            return true;
        *error = "line " + std::to_string(line) + ": cannot read " + word;
        // Returning false stops ReadStatements, so error keeps the first failure.
        return false;
    };
    return ReadStatements(text, nullptr, statement);
}

std::vector<uint8_t> PsysEncode(const PsysSource& s)
{
    std::vector<uint8_t> out = {'P', 'S', 'Y', 'S', uint8_t(s.version)};
    for (uint32_t c : s.colourCurve)
        Put32(out, c);
    for (float f : s.sizeCurve)
        PutFloat(out, f);
    for (int i = 0; i < 20; ++i)
        Put32(out, 0);
    PutFloat(out, s.lifeMin);
    PutFloat(out, s.lifeMax);
    Put32(out, uint32_t(s.force.kind));
    Put32(out, uint32_t(s.velocity.kind));
    Put32(out, uint32_t(s.offset.kind));
    // Interleaved by component: force, velocity and offset for component 0, then the same three
    // for 1 and 2, nine ranges of 16 bytes each.
    for (int c = 0; c < 3; ++c) {
        PutRange(out, s.force.component[c]);
        PutRange(out, s.velocity.component[c]);
        PutRange(out, s.offset.component[c]);
    }
    PutFloat(out, 0.0f);
    PutFloat(out, s.particlesPerPeriod);
    PutFloat(out, s.startDelay);
    PutFloat(out, s.activeFraction);
    PutFloat(out, s.period);
    out.push_back(0);
    out.push_back(0);
    for (int i = 0; i < 10; ++i)
        PutFloat(out, 0.0f);
    // The length field has two bytes, so a longer name is cut to 65535. A 300-byte name is
    // preceded by 2C 01, and no terminator follows it.
    size_t n = s.texture.size() < 65535 ? s.texture.size() : 65535;
    out.push_back(uint8_t(n & 0xFF));
    out.push_back(uint8_t(n >> 8));
    out.insert(out.end(), s.texture.begin(), s.texture.begin() + long(n));
    return out;
}

bool PsysWriteFile(const char* path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path, "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that the file is closed even when the write fell
    // short.
    return fclose(f) == 0 && ok;
}
