// Texts that a hand or an editor can put into any file of the game: nesting
// deep enough to take the parser, the writer or the release past the stack,
// and elements with enough attributes to hold the parser for minutes, which
// Load refuses (unless the parser's own error comes first) and links cannot
// build, while whatever Load takes can be taken apart and linked again; a
// leading UTF-8 byte-order mark, which Load skips; and a read that runs out
// of memory, which ReadXmlFile reports as a failure.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "tempfolder.h"
#include "xmlhelpers.h"

namespace {

const char* const TOO_DEEP = "Error document nested too deeply.";
const char* const TOO_WIDE = "Error element has too many attributes.";
// The parser's own text for a repeated attribute.
const char* const PARSING_ELEMENT = "Error parsing Element.";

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

    // Level 257: refused for an element, and the wrapper keeps it; a text or
    // a comment fits as the last node, as Load takes one there, but nothing
    // fits under it.
    const struct
    {
        int type;
        bool links;
    } extras[] = {{XML_ELEMENT, false}, {XML_TEXT, true}, {XML_COMMENT, true}};
    for (const auto& e : extras) {
        SCOPED_TRACE(e.type);
        Ref<XmlNode> extra(document->CreateNode(e.type, "x"));
        const bool linked = deepest->AppendChild(extra.get());
        EXPECT_EQ(e.links, linked);
        EXPECT_EQ(!linked, extra->OwnsNode());
        if (!linked)
            continue;
        Ref<XmlNode> under(document->CreateNode(XML_TEXT, "y"));
        EXPECT_FALSE(extra->AppendChild(under.get()));
        EXPECT_TRUE(deepest->RemoveChild(extra.get()));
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

// <name a0="" a1="" ... > with count attributes, attribute i written as
// pattern with %d for i.
std::string WideTag(const char* name, int count, const char* pattern = " a%d=\"\"")
{
    std::string tag = std::string("<") + name;
    char attribute[64];
    for (int i = 0; i < count; ++i) {
        snprintf(attribute, sizeof attribute, pattern, i);
        tag += attribute;
    }
    return tag + ">";
}

int AttributeCount(XmlNode* element)
{
    Ref<XmlAttributeIterator> it(element->CreateAttributeIterator());
    int count = 0;
    for (bool more = element->FirstAttribute(it.get()); more; more = it->Next(it.get()))
        ++count;
    return count;
}

TEST(XmlAttributes, LoadRefusesAnElementWithMoreAttributesThanTheBound)
{
    const std::string end1024 = "</r>";
    const struct
    {
        const char* what;
        std::string text;
        int rootAttributes;  // -1: refused as too wide
    } cases[] = {
        {"1024 attributes", WideTag("r", 1024) + "</r>", 1024},
        {"1025 attributes", WideTag("r", 1025) + "</r>", -1},
        {"100000 attributes, never closed", WideTag("r", 100000), -1},
        {"1025 on an empty-element tag", WideTag("r", 1025).insert(WideTag("r", 1025).size() - 1, "/"), -1},
        {"1025 on an element three levels down", "<r><s><t>" + WideTag("w", 1025) + "</w></t></s></r>", -1},
        {"1024 on each of 40 siblings", "<r>" + Repeat(WideTag("w", 1024) + "</w>\n", 40) + "</r>", 0},
        // Values that look like more attributes are one attribute each.
        {"quoted values holding '='", WideTag("r", 1024, " a%d=\"b=c d='e' f=g\"") + "</r>", 1024},
        {"unquoted values", WideTag("r", 1024, " a%d=v") + "</r>", 1024},
        {"unquoted values, one past", WideTag("r", 1025, "\n\ta%d=v") + "</r>", -1},
        // The bound comes before the repeated attribute past it.
        {"repeated attribute past the bound", WideTag("r", 1024).insert(WideTag("r", 1024).size() - 1, " a0=\"\"") + "</r>",
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<XmlDocument> document(ParseText(c.text));
        Ref<XmlNode> root(document->CreateNode(0, nullptr));
        if (c.rootAttributes >= 0) {
            EXPECT_EQ(nullptr, document->ErrorText());
            ASSERT_TRUE(document->FirstChild(root.get(), "r"));
            EXPECT_EQ(c.rootAttributes, AttributeCount(root.get()));
        } else {
            ASSERT_NE(nullptr, document->ErrorText());
            EXPECT_STREQ(TOO_WIDE, document->ErrorText());
            EXPECT_FALSE(document->FirstChild(root.get())) << "a refused text leaves an empty tree";
        }
    }
}

// Whichever stops the parse first is reported: the parser's own error, a
// nesting too deep or an element too wide.
TEST(XmlBounds, TheFirstErrorInTheTextIsReported)
{
    const std::string repeated = "<b x=\"1\" x=\"2\">";
    const struct
    {
        const char* what;
        std::string text;
        const char* error;
        bool tree;  // the parser's tree up to its error stays
    } cases[] = {
        {"repeated attribute, then too deep", Repeat("<a>", 10) + repeated + Repeat("<a>", 300), PARSING_ELEMENT, true},
        {"too deep, then a repeated attribute", Repeat("<a>", 300) + repeated, TOO_DEEP, false},
        {"repeated attribute on the 256th level", Repeat("<a>", 255) + repeated + Repeat("<a>", 300), PARSING_ELEMENT,
         true},
        {"repeated attribute among the first 1024, then too wide",
         WideTag("r", 10) .insert(2, " a5=\"\"") + WideTag("s", 1100), PARSING_ELEMENT, true},
        {"repeated attribute, then too wide", "<r>" + repeated + WideTag("s", 1100), PARSING_ELEMENT, true},
        {"too wide, then too deep", Repeat("<a>", 100) + WideTag("w", 1025) + Repeat("<a>", 300), TOO_WIDE, false},
        {"too deep, then too wide", Repeat("<a>", 300) + WideTag("w", 1025), TOO_DEEP, false},
        {"a broken end tag, then too deep", "<a></b>" + Repeat("<a>", 300), "Error reading end tag.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<XmlDocument> document(ParseText(c.text));
        ASSERT_NE(nullptr, document->ErrorText());
        EXPECT_STREQ(c.error, document->ErrorText());
        Ref<XmlNode> root(document->CreateNode(0, nullptr));
        EXPECT_EQ(c.tree, document->FirstChild(root.get()));
    }
}

// Each element on the path down the first children, outermost first.
std::vector<XmlNode*> PathDown(XmlDocument* document)
{
    std::vector<XmlNode*> path;
    XmlNode* node = document->CreateNode(0, nullptr);
    for (bool found = document->FirstChild(node, "a"); found;) {
        path.push_back(node);
        XmlNode* next = document->CreateNode(0, nullptr);
        found = node->FirstChild(next, "a");
        if (!found)
            next->Release();
        node = next;
    }
    return path;
}

// Texts that Load takes at the nesting bound: each of their elements can be
// removed and linked back at its place, and a link refused on the way
// changes nothing.
TEST(XmlNesting, WhatLoadTakesCanBeRemovedAndLinkedBackAtItsPlace)
{
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"a text in the deepest element", Repeat("<a>", 256) + "x" + Repeat("</a>", 256)},
        {"a comment in the deepest element", Repeat("<a>", 256) + "<!--c-->" + Repeat("</a>", 256)},
        {"a text and a comment after each element", Repeat("<a>", 256) + "x" + Repeat("</a>y<!--c-->", 255) + "</a>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<XmlDocument> document(ParseText(c.text));
        ASSERT_EQ(nullptr, document->ErrorText());
        const std::string saved = SaveText(document.get());
        std::vector<XmlNode*> path = PathDown(document.get());
        ASSERT_EQ(256u, path.size());
        Ref<XmlNode> parent(document->CreateNode(0, nullptr));
        Ref<XmlNode> next(document->CreateNode(0, nullptr));
        Ref<XmlNode> child(document->CreateNode(0, nullptr));
        for (size_t level = 0; level < path.size(); ++level) {
            SCOPED_TRACE(level + 1);
            XmlNode* node = path[level];
            const bool top = level == 0;
            const bool last = !node->NextSibling(next.get());
            if (!top) {
                ASSERT_TRUE(node->Parent(parent.get()));
            }
            auto append = [&](XmlNode* n) { return top ? document->AppendChild(n) : parent->AppendChild(n); };
            auto remove = [&](XmlNode* n) { return top ? document->RemoveChild(n) : parent->RemoveChild(n); };
            ASSERT_TRUE(remove(node));
            // One level lower, under a new element at its place, it would be
            // too deep: refused, and nothing changes.
            Ref<XmlNode> lower(document->CreateNode(XML_ELEMENT, "e"));
            ASSERT_TRUE(append(lower.get()));
            EXPECT_FALSE(lower->AppendChild(node));
            EXPECT_TRUE(node->OwnsNode());
            EXPECT_FALSE(lower->FirstChild(child.get()));
            ASSERT_TRUE(remove(lower.get()));
            const bool linked = top || last ? append(node) : parent->InsertBefore(next.get(), node);
            ASSERT_TRUE(linked) << "a removed element cannot be linked back";
            ASSERT_EQ(saved, SaveText(document.get()));
        }
        // Nothing fits under the deepest element but a last node that is no
        // element; a refused link leaves the document as it was.
        Ref<XmlNode> element(document->CreateNode(XML_ELEMENT, "e"));
        EXPECT_FALSE(path.back()->AppendChild(element.get()));
        ASSERT_TRUE(path.back()->FirstChild(child.get()));
        Ref<XmlNode> under(document->CreateNode(XML_TEXT, "z"));
        EXPECT_FALSE(child->AppendChild(under.get()));
        EXPECT_EQ(saved, SaveText(document.get()));
        for (XmlNode* node : path)
            node->Release();
    }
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
