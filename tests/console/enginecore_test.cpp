// The engine core object as static start-up leaves it.
#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "coreservices.h"
#include "enginecore.h"
#include "xml.h"
#include "xmlini.h"

namespace {

// The variable is named by a pointer to member, so the table holds no address inside engineCore.
// The object is looked at when the test runs.
struct VariableCase
{
    ConsoleVariable EngineCore::*member;
    const char* name;
    int type;
    const char* defaultText;
    int flags;
};

// Defaults are compared as text, so "1.0" and "1" are different entries even where the number is
// equal.
const VariableCase VARIABLES[] = {
    {&EngineCore::debugMode, "debugMode", CVAR_BOOL, "1", 0},
    {&EngineCore::vidAdapter, "vidAdapter", CVAR_INT, "0", CVAR_READONLY},
    {&EngineCore::vidVSync, "vidVSync", CVAR_INT, "0", CVAR_READONLY},
    {&EngineCore::vidWidth, "vidWidth", CVAR_INT, "640", CVAR_READONLY},
    {&EngineCore::vidHeight, "vidHeight", CVAR_INT, "480", CVAR_READONLY},
    {&EngineCore::vidBkFormat, "vidBkFormat", CVAR_INT, "0", CVAR_READONLY},
    {&EngineCore::vidDsFormat, "vidDsFormat", CVAR_INT, "0", CVAR_READONLY},
    {&EngineCore::vidFullScreen, "vidFullScreen", CVAR_INT, "0", CVAR_READONLY},
    {&EngineCore::vidRefresh, "vidRefresh", CVAR_INT, "0", CVAR_READONLY},
    {&EngineCore::vidBehaviour, "vidBehaviour", CVAR_INT, "80", CVAR_READONLY},
    {&EngineCore::vidCompressedTextures, "vidCompressedTextures", CVAR_INT, "1", CVAR_READONLY},
    {&EngineCore::vidTexLodBias, "vidTexLodBias", CVAR_FLOAT, "-1.0", 0},
    {&EngineCore::vidZBias, "vidZBias", CVAR_INT, "8", 0},
    {&EngineCore::vidMaxLights, "vidMaxLights", CVAR_INT, "4", 0},
    {&EngineCore::vidMaxTexSize, "vidMaxTexSize", CVAR_INT, "2048", 0},
    {&EngineCore::vidLowDetails, "vidLowDetails", CVAR_INT, "0", 0},
    {&EngineCore::gammaGamma, "gammaGamma", CVAR_FLOAT, "1.0", 0},
    {&EngineCore::gammaBrightness, "gammaBrightness", CVAR_FLOAT, "1.0", 0},
    {&EngineCore::gammaContrast, "gammaContrast", CVAR_FLOAT, "1.0", 0},
    {&EngineCore::sndEnable, "sndEnable", CVAR_INT, "1", 0},
    {&EngineCore::sndVolume, "sndVolume", CVAR_INT, "18", 0},
    {&EngineCore::musEnable, "musEnable", CVAR_INT, "1", 0},
    {&EngineCore::musVolume, "musVolume", CVAR_INT, "1", 0},
    {&EngineCore::pathToResource, "pathToResource", CVAR_STRING, "data\\if\\uiEditStrings.xml", 0},
    {&EngineCore::pathToSchema, "pathToSchema", CVAR_STRING, "data\\if\\uiSchema2.xml", 0},
    {&EngineCore::codePageName, "codePageName", CVAR_STRING, "windows-1251", 0},
};

// engineCore is one global object shared by the tests of this program, so this holds only as long
// as other tests put back what they change.
TEST(EngineCore, VariablesStartAtTheirDefaults)
{
    // A row added to or removed from the table needs this number changed with it.
    ASSERT_EQ(26u, sizeof(VARIABLES) / sizeof(VARIABLES[0]));
    for (const VariableCase& c : VARIABLES) {
        // c.member is evaluated first, and .* then picks that variable out of the global object.
        const ConsoleVariable& v = engineCore.*c.member;
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.name, v.Name());
        EXPECT_EQ(c.type, v.Type());
        EXPECT_EQ(c.flags, v.Flags());
        EXPECT_STREQ(c.defaultText, v.DefaultText());
        EXPECT_STREQ(c.defaultText, v.GetString());
        EXPECT_EQ(nullptr, v.Listener());
        // The lookup must return the very same object, which shows that the variables were
        // registered during static start-up. Registration therefore does not need an initialised
        // console.
        EXPECT_EQ(&v, engineCore.consolePtr->FindVariable(c.name));
    }
    EXPECT_FLOAT_EQ(-1.0f, engineCore.vidTexLodBias.GetFloat());
    EXPECT_TRUE(engineCore.debugMode.GetBool());
    EXPECT_EQ(2048, engineCore.vidMaxTexSize.GetInt());
}

// The global pointer leads to the table inside engineCore, so it is usable as soon as start-up is
// over, while the timer and the main window are still null.
TEST(EngineCore, ServiceTableIsInstalled)
{
    EXPECT_EQ(&engineCore.m_services, coreServices);
    EXPECT_EQ(nullptr, coreServices->m_timer);
    EXPECT_EQ(nullptr, engineCore.m_mainWnd);
    void* block = coreServices->Alloc(100);
    EXPECT_NE(nullptr, block);
    coreServices->Free(block);
    // Freeing a null pointer is part of what callers may do.
    coreServices->Free(nullptr);
    XmlDocument* document = coreServices->CreateXmlDocument();
    ASSERT_NE(nullptr, document);
    // A new document starts with one reference that belongs to the caller; Release gives it back.
    EXPECT_EQ(1, document->RefCount());
    document->Release();
    XmlIni* ini = coreServices->CreateXmlIni();
    ASSERT_NE(nullptr, ini);
    ini->Release();
}

// Nothing in these tests calls Init on this console, and the state check depends on that.
TEST(EngineCore, ConsoleIsDisabledUntilInit)
{
    ASSERT_NE(nullptr, engineCore.consolePtr);
    EXPECT_EQ(Console::STATE_DISABLED, engineCore.consolePtr->State());
}

// The value is saved, changed and loaded, in that order, so 18 can come only from the file.
// Loading also leaves sndVolume at its default for the other tests.
TEST(EngineCore, ConfigGoesThroughTheConsole)
{
    ASSERT_TRUE(engineCore.SaveConfig(".\\enginecore_test.cfg"));
    engineCore.sndVolume.Set("3");
    ASSERT_TRUE(engineCore.LoadConfig(".\\enginecore_test.cfg"));
    EXPECT_EQ(18, engineCore.sndVolume.GetInt());
    remove(".\\enginecore_test.cfg");
    // With the file gone the load reports failure through its return value.
    EXPECT_FALSE(engineCore.LoadConfig(".\\enginecore_test.cfg"));
}

}  // namespace
