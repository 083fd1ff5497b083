// The configuration file: load, save, pending pairs, the pack, failures.
#include "console_fixture.h"

#include <windows.h>

#include <vector>

#include "packwriter.h"
#include "tempfolder.h"
#include "vfs.h"

namespace {

void WriteWhole(const char* path, const std::string& text)
{
    FILE* f = fopen(path, "wb");
    ASSERT_NE(nullptr, f);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// Files are named with a folder (".\\"): a save puts its temporary file in
// the folder of the path.
class ConsoleConfig : public ConsoleTest
{
protected:
    void TearDown() override
    {
        for (const char* name : {".\\cfg_a.cfg", ".\\cfg_b.cfg", ".\\cfg_round.cfg", ".\\cfg_order.cfg"})
            remove(name);
    }
};

TEST_F(ConsoleConfig, RoundTripKeepsEveryValue)
{
    const char* tricky = "say \"hi\" & 'bye' <now> &#x41;";
    ConsoleVariable i("vidWidth", "640", CVAR_INT, CVAR_READONLY), f("vidTexLodBias", "-1.0", CVAR_FLOAT),
        b("debugMode", "1", CVAR_BOOL), s("hi0", "NoName|0", CVAR_STRING), e("empty", "x", CVAR_STRING);
    for (ConsoleVariable* v : {&i, &f, &b, &s, &e})
        console->RegisterVariable(v);
    i.Set("800");
    f.Set("0.25");
    b.Set("0");
    s.Set(tricky);
    e.Set("");
    ASSERT_TRUE(console->SaveConfig(".\\cfg_round.cfg"));

    std::unique_ptr<Console> other(new Console);
    other->Init(640, 480);
    ConsoleVariable i2("vidWidth", "640", CVAR_INT, CVAR_READONLY), f2("vidTexLodBias", "-1.0", CVAR_FLOAT),
        b2("debugMode", "1", CVAR_BOOL), s2("hi0", "NoName|0", CVAR_STRING), e2("empty", "x", CVAR_STRING);
    for (ConsoleVariable* v : {&i2, &f2, &b2, &s2, &e2})
        other->RegisterVariable(v);
    ASSERT_TRUE(other->LoadConfig(".\\cfg_round.cfg"));
    EXPECT_EQ(800, i2.GetInt());
    EXPECT_STREQ("0.25", f2.GetString());
    EXPECT_FALSE(b2.GetBool());
    EXPECT_STREQ(tricky, s2.GetString());
    EXPECT_STREQ("", e2.GetString());

    // Saving the loaded values gives the same file.
    ASSERT_TRUE(other->SaveConfig(".\\cfg_a.cfg"));
    EXPECT_EQ(ReadWholeFile(".\\cfg_round.cfg"), ReadWholeFile(".\\cfg_a.cfg"));
}

TEST_F(ConsoleConfig, SavedInByteOrderOfNames)
{
    ConsoleVariable v1("vidWidth", "1", CVAR_INT), v2("Zed", "2", CVAR_INT), v3("alpha", "3", CVAR_INT),
        v4("Alpha", "4", CVAR_INT);
    for (ConsoleVariable* v : {&v1, &v2, &v3, &v4})
        console->RegisterVariable(v);
    console->RegisterVariable(&v1);  // registered twice, saved once
    ASSERT_TRUE(console->SaveConfig(".\\cfg_order.cfg"));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n"
              "<config\n\tAlpha=\"4\"\n\tZed=\"2\"\n\talpha=\"3\"\n\tvidWidth=\"1\" />\n",
              ReadWholeFile(".\\cfg_order.cfg"));
}

TEST_F(ConsoleConfig, LateRegistrationPicksUpItsPendingPair)
{
    WriteWhole(".\\cfg_a.cfg", "<config keyUp=\"17\" vidWidth=\"1024\" />");
    WriteWhole(".\\cfg_b.cfg", "<config keyUp=\"30\" vidWidth=\"800\" />");
    ConsoleVariable width("vidWidth", "640", CVAR_INT, CVAR_READONLY);
    console->RegisterVariable(&width);

    ASSERT_TRUE(console->LoadConfig(".\\cfg_a.cfg"));
    EXPECT_EQ(1024, width.GetInt());  // read-only does not stop the file
    ASSERT_TRUE(console->LoadConfig(".\\cfg_b.cfg"));
    EXPECT_EQ(800, width.GetInt());  // a listed variable takes the newer value

    // The pending value is the first one read; it is applied on registration.
    ConsoleVariable keyUp("keyUp", "200", CVAR_INT);
    console->RegisterVariable(&keyUp);
    EXPECT_EQ(17, keyUp.GetInt());
    EXPECT_STREQ("200", keyUp.DefaultText());
    // The second registration of the game's variables applies it again.
    keyUp.Set("5");
    console->RegisterVariable(&keyUp);
    EXPECT_EQ(17, keyUp.GetInt());
}

// A save in the middle of start-up (the launcher's settings dialog) or
// after a variable's owner went (the game at shutdown) writes back every
// setting the file held, in byte order of the names among the variables.
TEST_F(ConsoleConfig, SaveKeepsThePairsOfVariablesThatAreNotRegistered)
{
    WriteWhole(".\\cfg_a.cfg", "<config camSpeed=\"2.5\" vidWidth=\"1024\" hi0=\"Ann|300\" />");
    ConsoleVariable width("vidWidth", "640", CVAR_INT);
    console->RegisterVariable(&width);
    ASSERT_TRUE(console->LoadConfig(".\\cfg_a.cfg"));
    width.Set("800");
    ASSERT_TRUE(console->SaveConfig(".\\cfg_b.cfg"));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n"
              "<config\n\tcamSpeed=\"2.5\"\n\thi0=\"Ann|300\"\n\tvidWidth=\"800\" />\n",
              ReadWholeFile(".\\cfg_b.cfg"));

    // A variable that was registered, changed and dropped again is saved
    // with the value it had when it went.
    ConsoleVariable camSpeed("camSpeed", "1", CVAR_FLOAT);
    console->RegisterVariable(&camSpeed);
    EXPECT_STREQ("2.5", camSpeed.GetString());
    camSpeed.Set("4");
    console->UnregisterVariable(&camSpeed);
    ASSERT_TRUE(console->SaveConfig(".\\cfg_b.cfg"));
    std::unique_ptr<Console> other(new Console);
    ASSERT_TRUE(other->LoadConfig(".\\cfg_b.cfg"));
    ConsoleVariable again("camSpeed", "1", CVAR_FLOAT), hi("hi0", "NoName|0", CVAR_STRING);
    other->RegisterVariable(&again);
    other->RegisterVariable(&hi);
    EXPECT_STREQ("4", again.GetString());
    EXPECT_STREQ("Ann|300", hi.GetString());
}

TEST_F(ConsoleConfig, EmptyAttributeGivesTheEmptyText)
{
    WriteWhole(".\\cfg_a.cfg", "<config name=\"\" count=\"\" />");
    ConsoleVariable name("name", "player", CVAR_STRING), count("count", "3", CVAR_INT);
    console->RegisterVariable(&name);
    console->RegisterVariable(&count);
    ASSERT_TRUE(console->LoadConfig(".\\cfg_a.cfg"));
    EXPECT_STREQ("", name.GetString());
    EXPECT_STREQ("", count.GetString());
    EXPECT_EQ(0, count.GetInt());
}

// Only an element named config holds the variables: a comment of that
// text in front of it is not the element.
TEST_F(ConsoleConfig, ConfigElementIsFoundPastNodesOfTheSameText)
{
    const char* const files[] = {
        "<!--config--><config a=\"5\" />",
        "<?xml version=\"1.0\" ?>\n<!--config-->\n<!--config-->\n<config\n\ta=\"5\" />\n",
    };
    for (const char* text : files) {
        WriteWhole(".\\cfg_a.cfg", text);
        std::unique_ptr<Console> fresh(new Console);
        ConsoleVariable a("a", "1", CVAR_INT);
        fresh->RegisterVariable(&a);
        EXPECT_TRUE(fresh->LoadConfig(".\\cfg_a.cfg")) << text;
        EXPECT_EQ(5, a.GetInt()) << text;
        EXPECT_STREQ("5", a.GetString()) << text;
    }
}

struct FailureCase
{
    const char* content;  // null: no file
    const char* logLine;
};

TEST_F(ConsoleConfig, LoadFailuresAreLoggedOnce)
{
    const FailureCase cases[] = {
        {nullptr, "Console:: cannot load .\\cfg_b.cfg err: ReadXmlFile: Cannot open file .\\cfg_b.cfg\n"},
        {"<config a=\"1\"", "Console:: cannot load .\\cfg_b.cfg err: ReadXmlFile: Cannot parse file .\\cfg_b.cfg\n"},
        {"<settings a=\"1\" />", "Config:: cannot find 'config' node\n"},
        {"<!--config--><settings a=\"1\" />", "Config:: cannot find 'config' node\n"},
    };
    for (const FailureCase& c : cases) {
        remove(".\\cfg_b.cfg");
        if (c.content)
            WriteWhole(".\\cfg_b.cfg", c.content);
        LogCapture log("console_cfg.log");
        EXPECT_FALSE(console->LoadConfig(".\\cfg_b.cfg"));
        EXPECT_EQ(c.logLine, log.ProcessLog());
    }
}

TEST_F(ConsoleConfig, SaveFailureIsReportedAndLogged)
{
    LogCapture log("console_save.log");
    EXPECT_FALSE(console->SaveConfig("no_such_folder\\config.cfg"));
    std::string lines = log.ProcessLog();
    EXPECT_EQ(0u, lines.find("Console:: cannot save no_such_folder\\config.cfg err: WriteXmlFile: ")) << lines;
    EXPECT_EQ(1, (int)std::count(lines.begin(), lines.end(), '\n'));
}

TEST_F(ConsoleConfig, ConfigOnlyInsideThePackLoads)
{
    const char* pack = "console_cfg_test.dat";
    const char* inPack = "<config sndVolume=\"42\" />";
    PackInput input = {"Data\\Config.cfg", inPack, strlen(inPack)};
    std::vector<uint8_t> image;
    ASSERT_TRUE(PackBuildImage(&input, 1, 9, &image));
    ASSERT_TRUE(PackWriteFile(pack, image));
    VfsRemoveAllSources();
    ASSERT_NE(nullptr, VfsAddSource(pack, "", VFS_PACK));

    ConsoleVariable volume("sndVolume", "18", CVAR_INT);
    console->RegisterVariable(&volume);
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("data\\config.cfg"));
    EXPECT_TRUE(console->LoadConfig("data\\config.cfg"));
    EXPECT_EQ(42, volume.GetInt());

    // Saving writes the loose file, which then wins over the pack.
    CreateDirectoryA("data", nullptr);
    volume.Set("7");
    EXPECT_TRUE(console->SaveConfig("data\\config.cfg"));
    volume.Set("1");
    EXPECT_TRUE(console->LoadConfig("data\\config.cfg"));
    EXPECT_EQ(7, volume.GetInt());

    remove("data\\config.cfg");
    RemoveDirectoryA("data");
    VfsRemoveAllSources();
    remove(pack);
}

}  // namespace
