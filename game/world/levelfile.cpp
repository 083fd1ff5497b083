// File access of the level: the reader and writer work on documents.
#include "level.h"

#include "coreservices.h"
#include "gamelog.h"
#include "xml.h"

// A file that cannot be read leaves the level as it was. True means only that a document was read:
// absent elements are not reported here.
bool Level::Load(const char* file, const std::vector<Rules>& rules, GameRandom& random)
{
    String error;
    XmlDocument* document = ReadXmlFile(file, &error);
    if (!document) {
        GameLog("Level::Load %s", error.text());
        return false;
    }
    Read(document, rules, random);
    document->Release();
    return true;
}

bool Level::Save(const char* file)
{
    // The service may leave this function null; the built-in document is used then.
    XmlDocument* document = coreServices->CreateXmlDocument ? coreServices->CreateXmlDocument() : NewXmlDocument();
    if (!document) {
        GameLog("Level::Save cannot create a document for %s", file);
        return false;
    }
    // Building comes before writing, so a failed build never reaches the file.
    bool saved = Build(document);
    if (!saved) {
        GameLog("Level::Save cannot build the document for %s", file);
    } else {
        String error;
        saved = WriteXmlFile(document, file, &error);
        if (!saved)
            GameLog("%s", error.text());
    }
    document->Release();
    return saved;
}
