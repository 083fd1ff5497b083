// The engine core object and the engine's static objects, in their start-up
// order. All of them live in this one translation unit so that the order of
// construction is the order of definition below, and process exit destroys
// them in reverse. The init_priority puts them ahead of the other
// translation units' static objects.
#include "enginecore.h"

#include <new>

#include "console.h"
#include "kvxassert.h"
#include "vfs.h"
#include "xml.h"
#include "xmlini.h"

namespace {
// The 26 engine console variables in registration order, as member pointers.
ConsoleVariable EngineCore::*const REGISTRATION_ORDER[] = {
    &EngineCore::debugMode,     &EngineCore::vidHeight,
    &EngineCore::vidWidth,      &EngineCore::vidAdapter,
    &EngineCore::vidVSync,      &EngineCore::vidBkFormat,
    &EngineCore::vidDsFormat,   &EngineCore::vidFullScreen,
    &EngineCore::vidRefresh,    &EngineCore::vidCompressedTextures,
    &EngineCore::vidBehaviour,  &EngineCore::vidTexLodBias,
    &EngineCore::vidZBias,      &EngineCore::vidMaxLights,
    &EngineCore::vidMaxTexSize, &EngineCore::vidLowDetails,
    &EngineCore::gammaGamma,    &EngineCore::gammaBrightness,
    &EngineCore::gammaContrast, &EngineCore::sndEnable,
    &EngineCore::sndVolume,     &EngineCore::musEnable,
    &EngineCore::musVolume,     &EngineCore::pathToResource,
    &EngineCore::pathToSchema,  &EngineCore::codePageName,
};
static_assert(sizeof(REGISTRATION_ORDER) / sizeof(REGISTRATION_ORDER[0]) == 26, "26 engine variables");

// Allocates the console through the service table; null when memory runs out.
Console* NewConsole()
{
    void* block = coreServices->Alloc(sizeof(Console));
    return block ? new (block) Console : nullptr;
}

// The allocator behind CoreServices: it keeps no state, so Alloc and Free
// work before its construction and after its destruction.
struct CoreAllocator
{
    CoreAllocator() {}
    ~CoreAllocator() {}
};
}  // namespace

// Members are constructed in declaration order (the order of the header);
// the default texts are those of the engine's variable table.
EngineCore::EngineCore()
    : m_services{CoreAlloc, CoreFree, CoreDefaultAssert, NewXmlIni, NewXmlDocument, nullptr}, consolePtr(nullptr),
      m_mainWnd(nullptr), vidAdapter("vidAdapter", "0", CVAR_INT, CVAR_READONLY),
      vidHeight("vidHeight", "480", CVAR_INT, CVAR_READONLY), vidWidth("vidWidth", "640", CVAR_INT, CVAR_READONLY),
      vidRefresh("vidRefresh", "0", CVAR_INT, CVAR_READONLY), vidBkFormat("vidBkFormat", "0", CVAR_INT, CVAR_READONLY),
      vidDsFormat("vidDsFormat", "0", CVAR_INT, CVAR_READONLY),
      vidBehaviour("vidBehaviour", "80", CVAR_INT, CVAR_READONLY), vidVSync("vidVSync", "0", CVAR_INT, CVAR_READONLY),
      vidFullScreen("vidFullScreen", "0", CVAR_INT, CVAR_READONLY),
      vidCompressedTextures("vidCompressedTextures", "1", CVAR_INT, CVAR_READONLY),
      vidTexLodBias("vidTexLodBias", "-1.0", CVAR_FLOAT), debugMode("debugMode", "1", CVAR_BOOL),
      vidZBias("vidZBias", "8", CVAR_INT), vidMaxLights("vidMaxLights", "4", CVAR_INT),
      vidMaxTexSize("vidMaxTexSize", "2048", CVAR_INT), vidLowDetails("vidLowDetails", "0", CVAR_INT),
      gammaGamma("gammaGamma", "1.0", CVAR_FLOAT), gammaBrightness("gammaBrightness", "1.0", CVAR_FLOAT),
      gammaContrast("gammaContrast", "1.0", CVAR_FLOAT), sndEnable("sndEnable", "1", CVAR_INT),
      sndVolume("sndVolume", "18", CVAR_INT), musEnable("musEnable", "1", CVAR_INT),
      musVolume("musVolume", "1", CVAR_INT),
      pathToResource("pathToResource", "data\\if\\uiEditStrings.xml", CVAR_STRING),
      pathToSchema("pathToSchema", "data\\if\\uiSchema2.xml", CVAR_STRING),
      codePageName("codePageName", "windows-1251", CVAR_STRING)
{
    coreServices = &m_services;
    consolePtr = NewConsole();
    KVX_ASSERT(consolePtr);
    for (ConsoleVariable EngineCore::*variable : REGISTRATION_ORDER)
        consolePtr->RegisterVariable(&(this->*variable));
    VfsAddSource("data\\delver.dat", "", VFS_PACK | VFS_DIR_FALLBACK);
}

EngineCore::~EngineCore()
{
    if (consolePtr) {
        consolePtr->~Console();
        coreServices->Free(consolePtr);
        consolePtr = nullptr;
    }
    // The file system and the variables' texts are freed after this object:
    // they go back to the stateless default table.
    if (coreServices == &m_services)
        coreServices = DefaultCoreServices();
}

bool EngineCore::LoadConfig(const String& path) { return consolePtr && consolePtr->LoadConfig(path); }

bool EngineCore::SaveConfig(const String& path) { return consolePtr && consolePtr->SaveConfig(path); }

EngineCore engineCore __attribute__((init_priority(200)));
static CoreAllocator coreAllocator __attribute__((init_priority(200)));
