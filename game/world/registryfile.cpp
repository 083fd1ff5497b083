// File access of the registry: the dispatch works on documents.
#include "registry.h"

#include "coreservices.h"
#include "filestreamQMK.h"
#include "gamelog.h"
#include "xml.h"

// Passes on LoadDocument's result, so true does not promise that each entity was loaded.
bool EntityRegistry::LoadModels(const char* file)
{
    FileStream stream;
    if (!stream.Open(file, OPEN_READ)) {
        GameLog("Game::LoadModels cannot open %s", file);
        return false;
    }
    // A factory set in coreServices takes precedence over NewXmlDocument.
    XmlDocument* document = coreServices->CreateXmlDocument ? coreServices->CreateXmlDocument() : NewXmlDocument();
    if (!document) {
        GameLog("Game::LoadModels cannot parse %s error: out of memory", file);
        return false;
    }
    document->Load(stream);
    stream.Close();
    bool loaded = false;
    // Load's outcome is judged by the error text alone; a null text means the document can be
    // dispatched.
    if (document->ErrorText())
        GameLog("Game::LoadModels cannot parse %s error: %s", file, document->ErrorText());
    else
        loaded = LoadDocument(document);
    document->Release();
    return loaded;
}
