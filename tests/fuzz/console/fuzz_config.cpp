// Native libFuzzer target of the console's configuration file: arbitrary
// bytes are the file data\config.cfg, loaded by Console::LoadConfig through
// the XML layer (XmlDocument::Load), with half of a table of variables
// registered before the load and half after it (their values wait in the
// console's pending pairs).
//
// Checked against an independent read of the same text through the XML
// layer:
// - the load succeeds exactly when the text parses and the document has a
//   child element "config";
// - every variable whose name is an attribute of that element holds the
//   attribute's value as ConsoleVariable::Set makes it (an empty value gives
//   the empty text), whether registered before or after the load; every
//   other variable keeps its first value.
// A loaded configuration is saved, and a second console with the same
// variables, registered the same way, loads the saved file: it must load,
// hold the same values in every variable, and save the same text again
// (attributes that no variable takes come back as they were): the writer
// marks every '&', '<' and quote it has to, so any value read from a file
// is written back as it was.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "memorystream.h"
#include "native_services.h"
#include "native_stubs.h"
#include "xml.h"
#include "xmlhelpers.h"

namespace {

const char kPath[] = "data\\config.cfg";

struct VariableSpec
{
    const char* name;
    const char* text;
    int type;
    int flags;
    bool late;  // registered after the load
};

// Names of the shipped file and short ones a mutation reaches easily.
const VariableSpec kVariables[] = {
    {"vidWidth", "640", CVAR_INT, CVAR_READONLY, false},
    {"sndVolume", "60", CVAR_INT, 0, true},
    {"gammaGamma", "1.0", CVAR_FLOAT, 0, false},
    {"vidTexLodBias", "-1.0", CVAR_FLOAT, CVAR_RESTART, true},
    {"codePageName", "windows-1251", CVAR_STRING, 0, false},
    {"hi0", "NoName|0", CVAR_STRING, 0, true},
    {"vidFullScreen", "0", CVAR_BOOL, CVAR_RESTART, false},
    {"musEnable", "1", CVAR_BOOL, 0, true},
    {"a", "1", CVAR_INT, 0, false},
    {"b", "0.5", CVAR_FLOAT, 0, true},
    {"c", "", CVAR_STRING, 0, false},
    {"d", "1", CVAR_BOOL, 0, true},
    {"x", "x", CVAR_STRING, CVAR_READONLY, true},
    {"y", "", CVAR_INT, 0, false},
};
const size_t kCount = sizeof(kVariables) / sizeof(kVariables[0]);

[[noreturn]] void Fail(const char* what, const char* name)
{
    fprintf(stderr, "invariant failed: %s (%s)\n", what, name ? name : "");
    abort();
}

// A console with the table's variables; the late ones register in Finish.
struct Setup
{
    Setup()
    {
        for (const VariableSpec& v : kVariables)
            variables.emplace_back(new ConsoleVariable(v.name, v.text, v.type, v.flags));
        for (size_t i = 0; i < kCount; ++i)
            if (!kVariables[i].late)
                console.RegisterVariable(variables[i].get());
    }
    void Finish()
    {
        for (size_t i = 0; i < kCount; ++i)
            if (kVariables[i].late)
                console.RegisterVariable(variables[i].get());
    }
    std::vector<std::unique_ptr<ConsoleVariable>> variables;
    Console console;  // destroyed before the variables it lists
};

bool SameValue(const ConsoleVariable& a, const ConsoleVariable& b)
{
    if (strcmp(a.GetString(), b.GetString()) != 0)
        return false;
    switch (a.Type()) {
    case CVAR_INT: return a.GetInt() == b.GetInt();
    case CVAR_FLOAT: {
        float fa = a.GetFloat(), fb = b.GetFloat();
        return memcmp(&fa, &fb, sizeof(fa)) == 0;
    }
    case CVAR_BOOL: return a.GetBool() == b.GetBool();
    default: return true;
    }
}

// The attributes of the document's first child element "config", read
// through the XML layer; false when the text does not parse or has none.
bool ReadPairs(const std::string& text, std::vector<std::pair<std::string, std::string>>* pairs)
{
    Ref<XmlDocument> document(NewXmlDocument());
    MemoryStream in(text);
    if (!document.get() || !document.get()->Load(in) || document.get()->ErrorText())
        return false;
    Ref<XmlNode> node(document.get()->CreateNode(0, nullptr));
    bool found = document.get()->FirstChild(node.get());
    while (found && !(node.get()->IsType(XML_ELEMENT) && strcmp(node.get()->Value(), "config") == 0))
        found = node.get()->NextSibling(node.get());
    if (!found)
        return false;
    Ref<XmlAttributeIterator> it(node.get()->CreateAttributeIterator());
    for (bool more = node.get()->FirstAttribute(it.get()); more; more = it.get()->Next(it.get()))
        pairs->emplace_back(it.get()->Name(), it.get()->Value() ? it.get()->Value() : "");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nativeServices.CreateXmlDocument = NewXmlDocument;
    ClearMemoryFiles();
    const std::string text((const char*)data, size);
    SetMemoryFile(kPath, text);

    std::vector<std::pair<std::string, std::string>> pairs;
    const bool expected = ReadPairs(text, &pairs);

    Setup first;
    const bool loaded = first.console.LoadConfig(kPath);
    if (loaded != expected)
        Fail(loaded ? "loaded a file without a config element" : "refused a file with a config element", nullptr);
    first.Finish();
    for (size_t i = 0; i < kCount; ++i) {
        const VariableSpec& v = kVariables[i];
        ConsoleVariable want(v.name, v.text, v.type, v.flags);
        for (const auto& pair : pairs) {
            if (pair.first == v.name) {
                want.Set(pair.second.c_str());
                break;
            }
        }
        if (!SameValue(*first.variables[i], want)) {
            fprintf(stderr, "%s holds \"%s\", expected \"%s\"\n", v.name, first.variables[i]->GetString(),
                    want.GetString());
            Fail("a variable's value after the load", v.name);
        }
    }
    if (!loaded)
        return 0;

    // Save, load into a second console, save again.
    ClearMemoryFiles();
    if (!first.console.SaveConfig(kPath))
        Fail("save failed", nullptr);
    std::string saved;
    if (!GetMemoryFile(kPath, &saved))
        Fail("save wrote nothing", nullptr);

    Setup second;
    if (!second.console.LoadConfig(kPath))
        Fail("the saved file does not load into a second console", nullptr);
    second.Finish();
    for (size_t i = 0; i < kCount; ++i) {
        if (!SameValue(*first.variables[i], *second.variables[i])) {
            fprintf(stderr, "%s: \"%s\" saved, \"%s\" read back\nsaved:\n%s\n", kVariables[i].name,
                    first.variables[i]->GetString(), second.variables[i]->GetString(), saved.c_str());
            Fail("a value changed through save and load", kVariables[i].name);
        }
    }
    ClearMemoryFiles();
    if (!second.console.SaveConfig(kPath))
        Fail("second save failed", nullptr);
    std::string again;
    GetMemoryFile(kPath, &again);
    if (again != saved) {
        fprintf(stderr, "first save:\n%s\nsecond save:\n%s\n", saved.c_str(), again.c_str());
        Fail("the saved file changed through load and save", nullptr);
    }
    return 0;
}
