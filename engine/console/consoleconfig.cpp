// The configuration file: every listed console variable as one attribute of
// the root element "config".
#include "console.h"

#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "consolelists.h"

#include "coreservices.h"
#include "logfile.h"
#include "xml.h"

namespace {
// Releases a reference-counted XML object at the end of a scope.
template <class T>
struct Held
{
    T* object;
    explicit Held(T* o) : object(o) {}
    ~Held()
    {
        if (object)
            object->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};
}  // namespace

bool Console::LoadConfig(const String& path)
{
    String error;
    Held<XmlDocument> document(ReadXmlFile(path.text(), &error));
    if (!document.object) {
        LogLine("Console:: cannot load %s err: %s", path.text(), error.text());
        return false;
    }
    // The element: a comment of the same text in front of it is not it.
    Held<XmlNode> config(document.object->CreateNode(0, nullptr));
    bool found = config.object && document.object->FirstChild(config.object, "config");
    while (found && !config.object->IsType(XML_ELEMENT))
        found = config.object->NextSibling(config.object, "config");
    if (!found) {
        LogLine("Config:: cannot find 'config' node");
        return false;
    }
    Held<XmlAttributeIterator> attribute(config.object->CreateAttributeIterator());
    if (!attribute.object) {
        LogLine("Console:: cannot load %s err: out of memory", path.text());
        return false;
    }
    for (bool more = config.object->FirstAttribute(attribute.object); more;
         more = attribute.object->Next(attribute.object)) {
        const char* name = attribute.object->Name();
        const char* value = attribute.object->Value();
        if (!value)
            value = "";
        AddPending(name, value);
        if (ConsoleVariable* variable = FindVariable(name))
            variable->Set(value);
    }
    return true;
}

bool Console::SaveConfig(const String& path)
{
    Held<XmlDocument> document(coreServices->CreateXmlDocument ? coreServices->CreateXmlDocument() : NewXmlDocument());
    Held<XmlNode> config(document.object ? document.object->CreateNode(XML_ELEMENT, "config") : nullptr);
    if (!config.object) {
        LogLine("Console:: cannot save %s err: cannot create the document", path.text());
        return false;
    }
    // Pairs that no variable holds now (not registered yet, or no longer)
    // are the player's settings too: they go back as they were, in byte
    // order among the variables.
    std::vector<std::pair<const char*, String>> pairs;
    for (VariableEntry* v = m_variables; v; v = v->next)
        pairs.emplace_back(v->variable->Name(), v->variable->GetString());
    for (PendingPair* p = m_pending; p; p = p->next) {
        if (!FindVariable(p->name.text()))
            pairs.emplace_back(p->name.text(), p->value);
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const std::pair<const char*, String>& a,
                                                   const std::pair<const char*, String>& b) {
        return strcmp(a.first, b.first) < 0;
    });
    for (const auto& pair : pairs) {
        if (!config.object->SetAttribute(pair.first, pair.second.text())) {
            LogLine("Console:: cannot save %s err: cannot set %s", path.text(), pair.first);
            return false;
        }
    }
    if (!document.object->AppendChild(config.object)) {
        LogLine("Console:: cannot save %s err: cannot build the document", path.text());
        return false;
    }
    String error;
    if (!WriteXmlFile(document.object, path.text(), &error)) {
        LogLine("Console:: cannot save %s err: %s", path.text(), error.text());
        return false;
    }
    return true;
}
