// Texts that a hand or an editor can put into any file of the game: nesting
// deep enough to take the parser, the writer or the release past the stack,
// which Load refuses and links cannot build; a leading UTF-8 byte-order
// mark, which Load skips; and a read that runs out of memory, which
// ReadXmlFile reports as a failure.
#include <gtest/gtest.h>

#include <string>

#include "tempfolder.h"
#include "xmlhelpers.h"

namespace {

const char* const TOO_DEEP = "Error document nested too deeply.";

std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Element levels under the document along the first children.
int DepthAlongFirstChildren(XmlDocument* document)
{
    Ref<XmlNode> node(document->CreateNode(0, nullptr));
    int depth = 0;
    if (!document->FirstChild(node.get(), "a"))
        return 0;
    for (depth = 1; node->FirstChild(node.get(), "a"); ++depth) {
    }
    return depth;
}

TEST(XmlNesting, LoadRefusesTextsNestedDeeperThanTheBound)
{
    const struct
    {
        const char* what;
        std::string text;
        bool loads;
    } cases[] = {
        {"256 levels", Repeat("<a>", 256) + Repeat("</a>", 256), true},
        {"257 levels", Repeat("<a>", 257) + Repeat("</a>", 257), false},
        {"40000 levels never closed", Repeat("<a>", 40000), false},
        {"40000 levels with text between", Repeat("<a>x\n", 40000) + Repeat("</a>", 40000), false},
        // What looks like an end inside an attribute value, a comment, a
        // CDATA section or a declaration ends nothing.
        {"ends in attribute values", Repeat("<a v=\"/>\" w='</a>' x=y>", 300), false},
        {"ends in comments", Repeat("<a><!-- </a> -->", 300), false},
        {"ends in CDATA", Repeat("<a><![CDATA[</a>]]>", 300), false},
        {"ends in declarations", Repeat("<a><?xml version=\"></a>\" ?>", 300), false},
        // The parser reads a character reference up to the next ';' and takes
        // it when the digits before it go back to an 'x': the end tag in
        // between is never seen.
        {"end inside a character reference", Repeat("<a>&#x</a>x;", 300), false},
        {"siblings", "<r>" + Repeat("<a></a>\n", 2000) + "</r>", true},
        {"empty-element tags", "<r>" + Repeat("<a/><a x='1' />", 2000) + "</r>", true},
        {"comments and unknown nodes", "<r>" + Repeat("<!-- <a> --><!DOCTYPE <a>< a>", 500) + "</r>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<XmlDocument> document(ParseText(c.text));
        Ref<XmlNode> root(document->CreateNode(0, nullptr));
        if (c.loads) {
            EXPECT_EQ(nullptr, document->ErrorText());
            EXPECT_TRUE(document->FirstChild(root.get()));
        } else {
            ASSERT_NE(nullptr, document->ErrorText());
            EXPECT_STREQ(TOO_DEEP, document->ErrorText());
            EXPECT_FALSE(document->FirstChild(root.get())) << "a refused text leaves an empty tree";
        }
    }
}

TEST(XmlNesting, LoadGivesTheResultAndTheParsersOwnErrorsStayItsOwn)
{
    XmlDocument* document = NewXmlDocument();
    MemoryStream deep(Repeat("<a>", 257) + Repeat("</a>", 257));
    EXPECT_FALSE(document->Load(deep));
    bool saved = true;
    EXPECT_TRUE(SaveText(document, &saved).empty()) << "the refused text left a tree";
    EXPECT_FALSE(saved) << "Save reports the refused Load";
    // The next Load starts afresh; an error early in a deep text is the
    // parser's, since the parser would stop there.
    MemoryStream shallow(Repeat("<a>", 10) + Repeat("</a>", 10));
    EXPECT_TRUE(document->Load(shallow));
    EXPECT_EQ(10, DepthAlongFirstChildren(document));
    MemoryStream early("<a b>" + Repeat("<a>", 5000));
    EXPECT_FALSE(document->Load(early));
    ASSERT_NE(nullptr, document->ErrorText());
    EXPECT_STRNE(TOO_DEEP, document->ErrorText());
    document->Release();
}

TEST(XmlNesting, LinksCannotBuildATreeDeeperThanTheBound)
{
    Ref<XmlDocument> document(NewXmlDocument());
    // A chain of 256 elements.
    XmlNode* deepest = document->CreateNode(XML_ELEMENT, "a");
    ASSERT_TRUE(document->AppendChild(deepest));
    for (int level = 2; level <= 256; ++level) {
        XmlNode* next = document->CreateNode(XML_ELEMENT, "a");
        ASSERT_TRUE(deepest->AppendChild(next)) << "level " << level;
        deepest->Release();
        deepest = next;
    }
    Ref<XmlNode> parent(document->CreateNode(0, nullptr));
    ASSERT_TRUE(deepest->Parent(parent.get()));

    // Level 257: refused for any kind of node, and the wrapper keeps it.
    for (int type : {XML_ELEMENT, XML_TEXT, XML_COMMENT}) {
        SCOPED_TRACE(type);
        Ref<XmlNode> extra(document->CreateNode(type, "x"));
        EXPECT_FALSE(deepest->AppendChild(extra.get()));
        EXPECT_TRUE(extra->OwnsNode());
    }
    // Beside the deepest node: one more leaf fits, a subtree of two levels
    // does not, by whichever link.
    Ref<XmlNode> pair(document->CreateNode(XML_ELEMENT, "b"));
    Ref<XmlNode> inner(document->CreateNode(XML_ELEMENT, "c"));
    ASSERT_TRUE(pair->AppendChild(inner.get()));
    EXPECT_FALSE(parent->AppendChild(pair.get()));
    EXPECT_FALSE(parent->InsertBefore(deepest, pair.get()));
    EXPECT_FALSE(parent->InsertAfter(deepest, pair.get()));
    Ref<XmlNode> leaf(document->CreateNode(XML_ELEMENT, "b"));
    EXPECT_TRUE(parent->InsertAfter(deepest, leaf.get()));
    // A chain built bottom-up and linked last is measured as a whole.
    Ref<XmlNode> top(document->CreateNode(XML_ELEMENT, "t"));
    XmlNode* bottom = top.get();
    bottom->AddRef();
    for (int level = 2; level <= 256; ++level) {
        XmlNode* next = document->CreateNode(XML_ELEMENT, "t");
        ASSERT_TRUE(bottom->AppendChild(next)) << "level " << level;
        bottom->Release();
        bottom = next;
    }
    bottom->Release();
    Ref<XmlNode> root(document->CreateNode(0, nullptr));
    ASSERT_TRUE(document->FirstChild(root.get(), "a"));
    EXPECT_FALSE(root->AppendChild(top.get()));
    EXPECT_TRUE(top->OwnsNode());
    deepest->Release();

    // The tree saves and loads again.
    Ref<XmlDocument> again(ParseText(SaveText(document.get())));
    EXPECT_EQ(nullptr, again->ErrorText());
    EXPECT_EQ(256, DepthAlongFirstChildren(again.get()));
}

TEST(XmlByteOrderMark, ALeadingMarkIsSkippedAndNeverWritten)
{
    const std::string mark = "\xEF\xBB\xBF";
    Ref<XmlDocument> document(ParseText(mark + "<config a=\"1\">\xEF\xBB\xBF</config>\n"));
    ASSERT_EQ(nullptr, document->ErrorText());
    Ref<XmlNode> root(document->CreateNode(0, nullptr));
    ASSERT_TRUE(document->FirstChild(root.get(), "config"));
    EXPECT_STREQ("1", root->Attribute("a"));
    // Inside the text the same bytes are content like any other.
    Ref<XmlNode> text(document->CreateNode(0, nullptr));
    ASSERT_TRUE(root->FirstChild(text.get()));
    EXPECT_STREQ("\xEF\xBB\xBF", text->Value());
    const std::string saved = SaveText(document.get());
    EXPECT_EQ("<?xml ", saved.substr(0, 6)) << saved;

    // Only one mark, and only in front.
    Ref<XmlDocument> twice(ParseText(mark + mark + "<config />"));
    EXPECT_NE(nullptr, twice->ErrorText());
    Ref<XmlDocument> later(ParseText(" " + mark + "<config />"));
    EXPECT_NE(nullptr, later->ErrorText());
}

// Fails every allocation of a whole read piece and more.
void* (*realAlloc)(unsigned) = nullptr;
void* NoLargeAlloc(unsigned size) { return size >= 0xFFFF ? nullptr : realAlloc(size); }

class XmlReadFailures : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        InstallXmlFactories();
    }
};

TEST_F(XmlReadFailures, EachFailedReadIsAFailureWithItsOwnText)
{
    ASSERT_TRUE(WriteWholeFile("deep.xml", Repeat("<a>", 40000)));
    ASSERT_TRUE(WriteWholeFile("small.xml", "<config a=\"1\" />"));
    String error;
    EXPECT_EQ(nullptr, ReadXmlFile("deep.xml", &error));
    EXPECT_STREQ("ReadXmlFile: Cannot parse file deep.xml", error.text());

    realAlloc = coreServices->Alloc;
    coreServices->Alloc = NoLargeAlloc;
    XmlDocument* document = ReadXmlFile("small.xml", &error);
    coreServices->Alloc = realAlloc;
    EXPECT_EQ(nullptr, document) << "a read without memory for the text gave a document";
    if (document)
        document->Release();
    EXPECT_STREQ("ReadXmlFile: Cannot read file small.xml", error.text());
}

TEST_F(XmlReadFailures, AFileSavedWithAMarkReadsAndIsWrittenBackWithout)
{
    ASSERT_TRUE(WriteWholeFile("data\\config.cfg", "\xEF\xBB\xBF<config\n\tvidWidth=\"800\" />\n"));
    String error;
    XmlDocument* document = ReadXmlFile("data\\config.cfg", &error);
    ASSERT_NE(nullptr, document) << error.text();
    Ref<XmlNode> root(document->CreateNode(0, nullptr));
    ASSERT_TRUE(document->FirstChild(root.get(), "config"));
    EXPECT_STREQ("800", root->Attribute("vidWidth"));
    ASSERT_TRUE(WriteXmlFile(document, "data\\config.cfg", &error)) << error.text();
    document->Release();
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<config\n\tvidWidth=\"800\" />\n",
              ReadWholeFile("data\\config.cfg"));
}

}  // namespace
