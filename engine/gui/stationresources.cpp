// The station's resources: its cursor, the skin schema and the string map
// (default captions and the strings of the resource file).
#include <new>

#include "coreservices.h"
#include "filestreamQMK.h"
#include "gfxserver.h"
#include "logfile.h"
#include "wndstation.h"
#include "xml.h"
#include "xmlini.h"

namespace {

const char* const CURSOR_SCRIPT = "data\\cursors\\default.cursor";
const int CURSOR_TEXTURE_FLAGS = 2;

struct Caption
{
    const char* key;
    const char* value;
};
// InitCaptions stores these under StringKey of the key, the same hash LoadStrings uses for an "id"
// attribute, so a resource string with id "ok" addresses the same entry.
const Caption DEFAULT_CAPTIONS[] = {
    {"ok", "Ok"}, {"cancel", "Cancel"}, {"yes", "Yes"}, {"no", "No"}, {"error", "Error"},
};

// The string map's key: CRC-16 from 0xFFFF over the text (empty included).
uint16_t StringKey(const String& text)
{
    // A null c_str() becomes "", so the checksum gets a valid pointer along with its length.
    return Crc16(0xFFFF, text.c_str() ? text.c_str() : "", (unsigned)text.length());
}

}  // namespace

// Returns true only when a device exists, the load succeeds and the handle is not negative. The
// size and hot spot are stored even when the face fails to load.
bool Cursor::Set(const String& file, float sx, float sy, float hx, float hy)
{
    // A second Set gives the earlier face back before it loads another.
    Release();
    RenderDevice* device = gfxServer.Device();
    bool loaded = device && device->LoadTexture(&texture, file, CURSOR_TEXTURE_FLAGS) && texture >= 0;
    sizeX = sx;
    sizeY = sy;
    hotX = hx;
    hotY = hy;
    return loaded;
}

bool Cursor::Load(const char* file)
{
    XmlIni* ini = coreServices->CreateXmlIni();
    FileStream stream;
    // Either the parser or the file can be what failed, so the parser is released only if it was
    // created.
    if (!ini || !stream.Open(file, OPEN_READ)) {
        if (ini)
            ini->Release();
        LogLine("Cannot load cursor script %s", file);
        return false;
    }
    ini->Load(stream);
    stream.Close();
    String face = ini->GetString("CURSOR", "FACE");
    float sx = ini->GetFloat("CURSOR", "SIZE_X");
    float sy = ini->GetFloat("CURSOR", "SIZE_Y");
    float hx = ini->GetFloat("CURSOR", "SPOT_X");
    float hy = ini->GetFloat("CURSOR", "SPOT_Y");
    ini->Release();
    return Set(face, sx, sy, hx, hy);
}

void Cursor::Copy(const Cursor& other)
{
    // Copying onto itself must stop here: Release would set the texture to -1 before it could be
    // read.
    if (&other == this)
        return;
    Release();
    texture = other.texture;
    sizeX = other.sizeX;
    sizeY = other.sizeY;
    hotX = other.hotX;
    hotY = other.hotY;
    // Both cursors now hold the same handle, and each will release it once, so the copy takes its
    // own reference.
    if (texture >= 0 && gfxServer.Device())
        gfxServer.Device()->AddRefTexture(&texture);
}

void Cursor::Release()
{
    if (texture >= 0 && gfxServer.Device())
        gfxServer.Device()->ReleaseTexture(&texture);
    // Reset even when there is no device, so that a second Release does nothing.
    texture = -1;
}

bool WndStation::Create(const char* resourcePath, const char* schemaPath)
{
    m_cursor.Load(CURSOR_SCRIPT);
    gfxServer.Create(schemaPath);
    // The defaults go in before the file's strings, so that a file entry with the same id is set
    // after the default.
    InitCaptions();
    LoadStrings(resourcePath);
    m_created = true;
    return true;
}

void WndStation::ReleaseResources()
{
    // Cursor::Release needs gfxServer.Device() to give the texture back, so it has to run before
    // the Bind below.
    m_cursor.Release();
    gfxServer.ReleaseTextures();
    // The device goes after the station: nothing may reach it from here on.
    gfxServer.Bind(nullptr, nullptr, nullptr, 0);
}

void WndStation::InitCaptions()
{
    for (const Caption& c : DEFAULT_CAPTIONS)
        SetText(StringKey(c.key), c.value);
}

void WndStation::LoadStrings(const char* file)
{
    // Without a path the station keeps just the default captions, and nothing is logged.
    if (!file || !*file)
        return;
    String error;
    XmlDocument* document = ReadXmlFile(file, &error);
    if (!document) {
        LogLine("WndStation::Create %s", error.text());
        return;
    }
    XmlNode* root = new (std::nothrow) XmlNode;
    XmlNode* item = new (std::nothrow) XmlNode;
    if (!root || !item || !document->FirstChild(root, "resource")) {
        LogLine("WndStation:: Create cannot find resources in %s", file);
    } else {
        // The one item node is refilled on each step, serving as both the current position and the
        // output of NextSibling.
        for (bool more = root->FirstChild(item, "string"); more; more = item->NextSibling(item, "string")) {
            // Fresh strings for each element keep a missing attribute from inheriting the previous
            // element's text.
            String id, value;
            ReadStringAttribute(id, item, "id");
            ReadStringAttribute(value, item, "value");
            SetText(StringKey(id), value);
        }
    }
    if (item)
        item->Release();
    if (root)
        root->Release();
    document->Release();
}
