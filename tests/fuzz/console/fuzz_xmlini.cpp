// Native libFuzzer target of XmlIni: the input up to its first zero byte
// is an ini file, loaded with XmlIni::Load; the bytes after it are a script
// of SetString, SetInt and SetFloat calls on the sections and keys the file
// names (and a few fixed ones).
//
// Checked on every section and key pair of those names:
// - GetInt, GetHex and GetFloat read what GetString gives (atoi, "%x" and
//   "%f", 0 when unreadable);
// - a set makes GetString give the value set ("%d" and "%.3f" for numbers),
//   also when the value is the document's own text of a key, and changes no
//   other pair;
// - after Save and Load into a new object, every pair reads as before, up
//   to the blanks at the ends of its text (the writer's layout puts line
//   ends and tabs next to elements), with neighbouring texts read as one
//   (the writer joins them) and blank texts gone (the parser drops them,
//   so the key's next text takes the place of an empty one); when the
//   document's first element is not the "Ini" root, nothing of it is
//   written and every pair reads as empty.
// A file that does not parse still takes the sets, but its Save fails.
// The writer marks every '&', '<' and quote it has to, so any text, also
// one set by the script, is written back as it was.
#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "memorystream.h"
#include "native_services.h"
#include "xml.h"
#include "xmlhelpers.h"
#include "xmlini.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& section, const std::string& key)
{
    fprintf(stderr, "invariant failed: %s (section \"%s\", key \"%s\")\n", what, section.c_str(), key.c_str());
    abort();
}

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && isspace((unsigned char)s[b]))
        ++b;
    while (e > b && isspace((unsigned char)s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

void AddName(std::vector<std::string>& names, const char* name, size_t limit)
{
    std::string n = name ? name : "";
    for (const std::string& have : names)
        if (have == n)
            return;
    if (names.size() < limit)
        names.push_back(n);
}

// The names of the sections and keys under the first "Ini" element.
void CollectNames(XmlIni* ini, std::vector<std::string>& sections, std::vector<std::string>& keys)
{
    XmlDocument* document = ini->Document();
    Ref<XmlNode> root(document->CreateNode(0, nullptr));
    bool found = document->FirstChild(root.get(), "Ini");
    while (found && !root.get()->IsType(XML_ELEMENT))
        found = root.get()->NextSibling(root.get(), "Ini");
    if (!found)
        return;
    Ref<XmlNode> section(document->CreateNode(0, nullptr));
    for (bool s = root.get()->FirstChild(section.get(), "Section"); s;
         s = section.get()->NextSibling(section.get(), "Section")) {
        AddName(sections, section.get()->Attribute("name"), 5);
        Ref<XmlNode> key(document->CreateNode(0, nullptr));
        for (bool k = section.get()->FirstChild(key.get(), "Key"); k; k = key.get()->NextSibling(key.get(), "Key"))
            AddName(keys, key.get()->Attribute("name"), 5);
    }
}

// The first element among the document's children is the "Ini" root.
bool RootIsFirst(XmlDocument* document)
{
    Ref<XmlNode> node(document->CreateNode(0, nullptr));
    for (bool more = document->FirstChild(node.get()); more; more = node.get()->NextSibling(node.get()))
        if (node.get()->IsType(XML_ELEMENT))
            return strcmp(node.get()->Value(), "Ini") == 0;
    return false;
}

// The key's value as a file written and read back holds it: from its first
// text child on, the first run of neighbouring texts (the writer joins
// them) that is not blank (the parser drops blank texts, so a later text
// of the key takes the place of an empty or blank first one), without the
// blanks at its ends.
std::string TextRun(XmlIni* ini, const String& section, const String& key)
{
    Ref<XmlNode> node(ini->Document()->CreateNode(0, nullptr));
    std::string run;
    if (!ini->FindKey(node.get(), section, key))
        return run;
    do {
        if (node.get()->IsType(XML_TEXT)) {
            run += node.get()->Value() ? node.get()->Value() : "";
        } else {
            if (!Trim(run).empty())
                break;
            run.clear();
        }
    } while (node.get()->NextSibling(node.get()));
    return Trim(run);
}

void CheckReaders(XmlIni* ini, const String& s, const String& k, const std::string& sn, const std::string& kn)
{
    std::string text = ini->GetString(s, k);
    if (ini->GetInt(s, k) != atoi(text.c_str()))
        Fail("GetInt", sn, kn);
    unsigned hex = 0;
    if (sscanf(text.c_str(), "%x", &hex) != 1)
        hex = 0;
    if (ini->GetHex(s, k) != hex)
        Fail("GetHex", sn, kn);
    float f = 0.0f;
    if (sscanf(text.c_str(), "%f", &f) != 1)
        f = 0.0f;
    float got = ini->GetFloat(s, k);
    if (memcmp(&got, &f, sizeof(f)) != 0)
        Fail("GetFloat", sn, kn);
}

struct Script
{
    const uint8_t* p;
    const uint8_t* end;
    bool More() const { return p < end; }
    uint8_t Byte() { return p < end ? *p++ : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nativeServices.CreateXmlDocument = NewXmlDocument;
    const uint8_t* zero = (const uint8_t*)memchr(data, 0, size);
    const size_t textSize = zero ? size_t(zero - data) : size;
    Script script{zero ? zero + 1 : data + size, data + size};

    Ref<XmlIni> ini(NewXmlIni());
    MemoryStream in(std::string((const char*)data, textSize));
    const bool loaded = ini.get()->Load(in);
    if (loaded != (ini.get()->ErrorText() == nullptr))
        Fail("Load's result and ErrorText disagree", "", "");

    std::vector<std::string> sectionNames, keyNames;
    if (loaded)
        CollectNames(ini.get(), sectionNames, keyNames);
    for (const char* n : {"S", "CURSOR"})
        AddName(sectionNames, n, 8);
    for (const char* n : {"k", "FACE"})
        AddName(keyNames, n, 8);
    std::vector<String> sections, keys;
    for (const std::string& n : sectionNames)
        sections.emplace_back(n.c_str());
    for (const std::string& n : keyNames)
        keys.emplace_back(n.c_str());
    const size_t ns = sections.size(), nk = keys.size();

    std::vector<std::string> values(ns * nk);
    for (size_t s = 0; s < ns; ++s)
        for (size_t k = 0; k < nk; ++k) {
            values[s * nk + k] = ini.get()->GetString(sections[s], keys[k]);
            CheckReaders(ini.get(), sections[s], keys[k], sectionNames[s], keyNames[k]);
        }

    for (int op = 0; op < 32 && script.More(); ++op) {
        const uint8_t code = script.Byte();
        const size_t s = script.Byte() % ns, k = script.Byte() % nk;
        std::string value;
        switch (code % 4) {
        case 0: {
            size_t n = script.Byte() % 24;
            while (n-- && script.More()) {
                char c = char(script.Byte());
                if (!c)
                    break;
                value += c;
            }
            ini.get()->SetString(sections[s], keys[k], value.c_str());
            break;
        }
        case 1: {
            uint32_t u = 0;
            for (int i = 0; i < 4; ++i)
                u = u << 8 | script.Byte();
            char text[16];
            snprintf(text, sizeof(text), "%d", int32_t(u));
            value = text;
            ini.get()->SetInt(sections[s], keys[k], int32_t(u));
            break;
        }
        case 2: {
            uint32_t u = 0;
            for (int i = 0; i < 4; ++i)
                u = u << 8 | script.Byte();
            float f;
            memcpy(&f, &u, sizeof(f));
            char text[64];
            snprintf(text, sizeof(text), "%.3f", f);
            value = text;
            ini.get()->SetFloat(sections[s], keys[k], f);
            break;
        }
        default: {
            // The value of a pair, passed as the document's own text.
            const size_t from = script.Byte() % (ns * nk);
            const char* own = ini.get()->GetString(sections[from / nk], keys[from % nk]);
            value = own;
            ini.get()->SetString(sections[s], keys[k], own);
            break;
        }
        }
        values[s * nk + k] = value;
        for (size_t i = 0; i < ns; ++i)
            for (size_t j = 0; j < nk; ++j) {
                if (values[i * nk + j] != ini.get()->GetString(sections[i], keys[j])) {
                    fprintf(stderr, "reads \"%s\", expected \"%s\" after setting [%s] %s\n",
                            ini.get()->GetString(sections[i], keys[j]), values[i * nk + j].c_str(),
                            sectionNames[s].c_str(), keyNames[k].c_str());
                    Fail(i == s && j == k ? "a set value does not read back" : "a set changed another pair",
                         sectionNames[i], keyNames[j]);
                }
                CheckReaders(ini.get(), sections[i], keys[j], sectionNames[i], keyNames[j]);
            }
    }

    MemoryStream out;
    // A document whose parse failed keeps its error, and Save reports it.
    if (ini.get()->Save(out) != loaded)
        Fail(loaded ? "Save failed" : "Save of a document that did not parse succeeded", "", "");
    if (!loaded)
        return 0;
    const bool written = RootIsFirst(ini.get()->Document());
    Ref<XmlIni> again(NewXmlIni());
    MemoryStream back(out.Output());
    if (!again.get()->Load(back)) {
        fprintf(stderr, "written:\n%s\nerror: %s\n", out.Output().c_str(), again.get()->ErrorText());
        Fail("the saved file does not load", "", "");
    }
    for (size_t s = 0; s < ns; ++s)
        for (size_t k = 0; k < nk; ++k) {
            std::string want = written ? TextRun(ini.get(), sections[s], keys[k]) : "";
            std::string got = TextRun(again.get(), sections[s], keys[k]);
            if (want != got) {
                fprintf(stderr, "read back \"%s\", expected \"%s\"\nwritten:\n%s\n", got.c_str(), want.c_str(),
                        out.Output().c_str());
                Fail("a value changed through save and load", sectionNames[s], keyNames[k]);
            }
        }
    return 0;
}
