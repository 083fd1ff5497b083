// ReadXmlFile / WriteXmlFile on real files: replacing the target through a
// temporary file, and failures that leave the old file whole and no
// temporary file behind. Folders on a full or read-only file system come from
// the environment (set by the mount script); without it those cases skip.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "logcapture.h"
#include "logfile.h"
#include "tempfolder.h"
#include "xmlhelpers.h"

namespace {

// Gives the names in the order the system lists them, sub-folders included. A folder that cannot
// be listed gives an empty result, just like one with nothing in it.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled found with the first entry, so the body runs before
    // FindNextFileA is asked for another.
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

// Builds a document with one config element whose attribute v tells one written file from another.
// The caller takes over the reference, which the tests do by wrapping it in a Ref.
XmlDocument* SmallDocument(const char* value)
{
    XmlDocument* document = NewXmlDocument();
    XmlNode* root = document->CreateNode(XML_ELEMENT, "config");
    root->SetAttribute("v", value);
    document->AppendChild(root);
    // The document holds the node once it is appended, so the reference from CreateNode is given
    // up here.
    root->Release();
    return document;
}

// Each case in a sub-folder of a fresh temporary working folder.
class XmlFiles : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because folder is a relative path and must be created inside
        // the temporary working folder.
        TempFolderTest::SetUp();
        InstallXmlFactories();
        folder = "xmlfiles";
        // A fatal failure in SetUp keeps the test body from running, so no test works without its
        // folder.
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        target = folder + "\\config.cfg";
    }
    std::string folder;
    // Just a path at this point: no file exists there until a test writes one.
    std::string target;
};

TEST_F(XmlFiles, WriteCreatesAndReplacesTheTarget)
{
    Ref<XmlDocument> first(SmallDocument("1"));
    String error;
    ASSERT_TRUE(WriteXmlFile(first.get(), target.c_str(), &error)) << error.text();
    EXPECT_EQ(SaveText(first.get()), ReadWholeFile(target));

    Ref<XmlDocument> second(SmallDocument("2"));
    ASSERT_TRUE(WriteXmlFile(second.get(), target.c_str(), &error)) << error.text();
    EXPECT_EQ(SaveText(second.get()), ReadWholeFile(target));
    // After two writes the target is the only entry, so neither write left its temporary file
    // behind.
    EXPECT_EQ(std::vector<std::string>{"config.cfg"}, FilesIn(folder));

    Ref<XmlDocument> back(ReadXmlFile(target.c_str(), &error));
    ASSERT_NE(nullptr, back.get()) << error.text();
    // A node made without a type or name serves as a cursor: FirstChild points it at the config
    // element, and the attribute is then read through it.
    Ref<XmlNode> root(back->CreateNode(0, nullptr));
    ASSERT_TRUE(back->FirstChild(root.get(), "config"));
    EXPECT_STREQ("2", root->Attribute("v"));
}

TEST_F(XmlFiles, MissingFolderFailsWithoutCreatingAnything)
{
    Ref<XmlDocument> document(SmallDocument("1"));
    String error;
    const std::string path = folder + "\\missing\\config.cfg";
    EXPECT_FALSE(WriteXmlFile(document.get(), path.c_str(), &error));
    EXPECT_STREQ("WriteXmlFile: Cannot create temp file name, cant save cfg", error.text());
    // An empty listing also shows that the missing sub-folder was not created along the way.
    EXPECT_TRUE(FilesIn(folder).empty());
}

TEST_F(XmlFiles, TargetThatCannotBeReplacedStaysWhole)
{
    // Another program holds the target open without sharing it.
    WriteWholeFile(target, "old contents");
    // The share mode 0 refuses other opens of the file while this handle lives, which is what
    // blocks the replacement.
    HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    Ref<XmlDocument> document(SmallDocument("new"));
    String error;
    // EXPECT and not ASSERT, so that a failure here still reaches CloseHandle.
    EXPECT_FALSE(WriteXmlFile(document.get(), target.c_str(), &error));
    // The handle must be closed before the target is read back below, since it shuts out readers
    // too.
    CloseHandle(held);
    // The temporary file's name varies, so the message is checked in two parts around it. The
    // prefix also shows that the temporary file lies in the target's own folder.
    const std::string prefix = "WriteXmlFile: Cannot move temp file " + folder + "\\";
    EXPECT_EQ(prefix, std::string(error.text()).substr(0, prefix.size())) << error.text();
    EXPECT_NE(std::string::npos, std::string(error.text()).find(" into " + target));
    EXPECT_EQ("old contents", ReadWholeFile(target));
    EXPECT_EQ(std::vector<std::string>{"config.cfg"}, FilesIn(folder));
}

TEST_F(XmlFiles, WithoutAnErrorStringTheFailureIsLogged)
{
    // The capture must be in place before the two failing calls, as their messages go to the log
    // when the error pointer is null.
    LogCapture log("log.txt");
    Ref<XmlDocument> document(SmallDocument("1"));
    EXPECT_FALSE(WriteXmlFile(document.get(), (folder + "\\missing\\x.cfg").c_str(), nullptr));
    EXPECT_EQ(nullptr, ReadXmlFile((folder + "\\missing.xml").c_str(), nullptr));
    const std::string text = log.ProcessLog();
    EXPECT_NE(std::string::npos, text.find("WriteXmlFile: Cannot create temp file name, cant save cfg\n")) << text;
    EXPECT_NE(std::string::npos, text.find("ReadXmlFile: Cannot open file " + folder + "\\missing.xml\n")) << text;
}

TEST_F(XmlFiles, ReadErrors)
{
    String error;
    const std::string missing = folder + "\\none.xml";
    EXPECT_EQ(nullptr, ReadXmlFile(missing.c_str(), &error));
    EXPECT_EQ("ReadXmlFile: Cannot open file " + missing, error.text());

    // The open element is never closed, so the file can be read but does not parse.
    WriteWholeFile(target, "<config><open></config>");
    EXPECT_EQ(nullptr, ReadXmlFile(target.c_str(), &error));
    EXPECT_EQ("ReadXmlFile: Cannot parse file " + target, error.text());

    // An empty file opens without trouble and has no root element, so it is reported as a parse
    // error and not as a file that cannot be opened.
    WriteWholeFile(target, "");
    EXPECT_EQ(nullptr, ReadXmlFile(target.c_str(), &error));
    EXPECT_EQ("ReadXmlFile: Cannot parse file " + target, error.text());
}

// Without a backslash the whole text comes back, so "plain.xml" is returned as it is and not as
// "". A backslash in first place leaves nothing before it, hence "" for "\rooted".
TEST(XmlDirectoryOf, TextBeforeTheLastBackslash)
{
    const struct
    {
        const char* path;
        const char* folder;
    } cases[] = {
        {"data\\config.cfg", "data"}, {"a\\b\\c.xml", "a\\b"},
        {"plain.xml", "plain.xml"},   {"\\rooted", ""},
        {"trailing\\", "trailing"},   {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.folder, DirectoryOf(c.path).text()) << c.path;
}

// A folder given by the environment in Windows form, or "" when unset.
std::string FolderFromEnvironment(const char* name)
{
    const char* value = getenv(name);
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    // Unset and empty therefore look the same to the callers, which skip in both cases.
    return value ? value : "";
}

TEST_F(XmlFiles, FullFileSystemLeavesTheOldFileAndNoTemporary)
{
    const std::string full = FolderFromEnvironment("BRINE_XML_FULL_DIR");
    if (full.empty())
        GTEST_SKIP() << "BRINE_XML_FULL_DIR not set (the mount script sets it)";
    const std::string path = full + "\\config.cfg";
    const std::string old = ReadWholeFile(path);
    // The old file has to be there with contents beforehand; otherwise the comparison after the
    // failed write would prove nothing.
    ASSERT_FALSE(old.empty());
    // The listing is compared with itself after the write, so the folder may hold other files
    // besides config.cfg.
    const std::vector<std::string> before = FilesIn(full);

    // The value of 200,000 characters makes the file large, so that space runs out while the
    // temporary file is being written, as the expected message says.
    Ref<XmlDocument> document(SmallDocument(std::string(200000, 'x').c_str()));
    String error;
    EXPECT_FALSE(WriteXmlFile(document.get(), path.c_str(), &error));
    EXPECT_NE(std::string::npos, std::string(error.text()).find("WriteXmlFile: Error occured while saving config in "))
        << error.text();
    EXPECT_EQ(old, ReadWholeFile(path));
    EXPECT_EQ(before, FilesIn(full));
}

TEST_F(XmlFiles, ReadOnlyFileSystemLeavesTheOldFile)
{
    const std::string readOnly = FolderFromEnvironment("BRINE_XML_READONLY_DIR");
    if (readOnly.empty())
        GTEST_SKIP() << "BRINE_XML_READONLY_DIR not set (the mount script sets it)";
    const std::string path = readOnly + "\\config.cfg";
    const std::string old = ReadWholeFile(path);
    ASSERT_FALSE(old.empty());
    Ref<XmlDocument> document(SmallDocument("new"));
    String error;
    EXPECT_FALSE(WriteXmlFile(document.get(), path.c_str(), &error));
    // Wine hands out the name even when it cannot create the file; then the
    // open of the temporary file is what fails.
    const std::string text = error.text();
    // rfind with position 0 tests whether the text starts with the prefix; the name of the
    // temporary file that follows varies.
    EXPECT_TRUE(text == "WriteXmlFile: Cannot create temp file name, cant save cfg" ||
                text.rfind("WriteXmlFile: Cannot save config because cannot open temp file " + readOnly + "\\", 0) == 0)
        << text;
    EXPECT_EQ(old, ReadWholeFile(path));
    // Unlike the full folder, this one must hold config.cfg and nothing else from the start.
    EXPECT_EQ(std::vector<std::string>{"config.cfg"}, FilesIn(readOnly));
}

}  // namespace
