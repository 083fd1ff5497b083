// The engine's XML writer through XmlDocument::Save and ::Load: exact layout,
// escaping that the parser reads back unchanged, declarations, and how Load
// reads its stream.
#include <gtest/gtest.h>

#include <string>

#include "xmlhelpers.h"

namespace {

// Used for documents that carry no declaration of their own. It ends without a line end because a
// root element brings its own "\n" in front, while a leading comment follows "?>" directly.
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>";

class XmlWriter : public ::testing::Test
{
protected:
    // Runs before each test body, so the factories are installed before a test creates its first
    // document.
    void SetUp() override { InstallXmlFactories(); }
};

// An element named name, linked under parent (the document when null).
XmlNode* AddElement(XmlDocument* document, XmlNode* parent, const char* name)
{
    // The raw pointer goes back to the caller, and the tests hold it in a Ref. The links are
    // checked with EXPECT because gtest's ASSERT macros need a void function; a failed link is
    // recorded and the node is still returned.
    XmlNode* node = document->CreateNode(XML_ELEMENT, name);
    if (parent)
        EXPECT_TRUE(parent->AppendChild(node));
    else
        EXPECT_TRUE(document->AppendChild(node));
    return node;
}

TEST_F(XmlWriter, WritesAttributesOnTheirOwnLines)
{
    Ref<XmlDocument> document(NewXmlDocument());
    Ref<XmlNode> config(AddElement(document.get(), nullptr, "config"));
    config->SetAttribute("a", "1");
    config->SetAttribute("b", "x");
    bool ok = false;
    // Attributes sit one tab deeper than their element, so the root's get a single tab, and " />"
    // stays on the last attribute's line.
    EXPECT_EQ(std::string(kDeclaration) + "\n<config\n\ta=\"1\"\n\tb=\"x\" />\n", SaveText(document.get(), &ok));
    EXPECT_TRUE(ok);
}

TEST_F(XmlWriter, ClosingTagStartsItsLineWithoutIndent)
{
    Ref<XmlDocument> document(NewXmlDocument());
    Ref<XmlNode> level(AddElement(document.get(), nullptr, "level"));
    Ref<XmlNode> ground(AddElement(document.get(), level.get(), "ground"));
    Ref<XmlNode> items(AddElement(document.get(), level.get(), "items"));
    // Each child element brings a line end before and after itself, so two siblings meet at a
    // blank line. The closing tag adds none and relies on the one after the last child.
    EXPECT_EQ(std::string(kDeclaration) + "\n<level>\n\t<ground />\n\n\t<items />\n</level>\n",
              SaveText(document.get()));
}

TEST_F(XmlWriter, NestedLayoutAndNodeKinds)
{
    Ref<XmlDocument> document(ParseText("<!--c--><a><b k='v'>t<?pi x?></b></a>"));
    ASSERT_EQ(nullptr, document->ErrorText());
    // Text and the processing instruction stay inline, since added blanks would become part of the
    // content. The attribute of b is two tabs deep, and its single quotes come back as double
    // ones.
    EXPECT_EQ(std::string(kDeclaration) + "<!--c-->\n<a>\n\t<b\n\t\tk=\"v\">t<?pi x?></b>\n</a>\n",
              SaveText(document.get()));
}

struct EscapeCase
{
    const char* value;
    const char* attribute;  // as written inside the element
    const char* text;       // as written as text content
};

TEST_F(XmlWriter, EscapesWhatTheParserWouldChange)
{
    // Every "&" and "<" is escaped, while ">" stays. Quotes matter in attributes only: a value
    // with just double quotes is wrapped in single ones, and one with both kinds keeps double
    // quotes and uses &quot; inside.
    const EscapeCase cases[] = {
        {"plain", "\"plain\"", "plain"},
        {"a & b &#x41; c", "\"a &amp; b &amp;#x41; c\"", "a &amp; b &amp;#x41; c"},
        {"&&#x", "\"&amp;&amp;#x\"", "&amp;&amp;#x"},
        {"1<2>0", "\"1&lt;2>0\"", "1&lt;2>0"},
        {"say \"hi\"", "'say \"hi\"'", "say \"hi\""},
        {"it's", "\"it's\"", "it's"},
        {"it's \"x\"", "\"it's &quot;x&quot;\"", "it's \"x\""},
    };
    for (const EscapeCase& c : cases) {
        Ref<XmlDocument> document(NewXmlDocument());
        Ref<XmlNode> root(AddElement(document.get(), nullptr, "r"));
        root->SetAttribute("v", c.value);
        Ref<XmlNode> text(document->CreateNode(XML_TEXT, c.value));
        ASSERT_TRUE(root->AppendChild(text.get()));
        EXPECT_EQ(std::string(kDeclaration) + "\n<r\n\tv=" + c.attribute + ">" + c.text + "</r>\n",
                  SaveText(document.get()))
            << c.value;
    }
}

TEST_F(XmlWriter, EmptyAttributeIsTwoDoubleQuotesAndReadsAsMissing)
{
    Ref<XmlDocument> document(NewXmlDocument());
    Ref<XmlNode> root(AddElement(document.get(), nullptr, "r"));
    root->SetAttribute("e", "");
    std::string saved = SaveText(document.get());
    EXPECT_EQ(std::string(kDeclaration) + "\n<r\n\te=\"\" />\n", saved);

    Ref<XmlDocument> back(ParseText(saved));
    // This node serves as a cursor: FirstChild and NextSibling point it at the node they find.
    Ref<XmlNode> node(back->CreateNode(0, nullptr));
    ASSERT_TRUE(back->FirstChild(node.get(), "r"));
    // The 7 is a marker: it must still be there after the failed read, which shows that a caller's
    // default survives.
    int value = 7;
    EXPECT_FALSE(ReadIntAttribute(value, node.get(), "e"));
    EXPECT_EQ(7, value);
}

// Values the parser must read back exactly as they were set.
std::string RoundTripValues(const std::string& value, std::string* attribute, std::string* text)
{
    Ref<XmlDocument> document(NewXmlDocument());
    Ref<XmlNode> root(AddElement(document.get(), nullptr, "r"));
    root->SetAttribute("v", value.c_str());
    Ref<XmlNode> child(document->CreateNode(XML_TEXT, value.c_str()));
    root->AppendChild(child.get());
    std::string saved = SaveText(document.get());

    Ref<XmlDocument> back(ParseText(saved));
    // A failure is returned as a message with the saved text, so the caller's ASSERT_EQ can show
    // it. Both outputs are left unset in that case.
    if (back->ErrorText())
        return std::string("parse error: ") + back->ErrorText() + " in " + saved;
    Ref<XmlNode> node(back->CreateNode(0, nullptr));
    if (!back->FirstChild(node.get(), "r"))
        return "no root in " + saved;
    // The attribute is copied before the next lines, because FirstChild moves the same cursor from
    // the root to its text. A null result is mapped first, as std::string cannot be built from
    // null.
    const char* a = node->Attribute("v");
    *attribute = a ? a : "";
    *text = node->FirstChild(node.get()) && node->IsType(XML_TEXT) ? node->Value() : "";
    return "";
}

TEST_F(XmlWriter, EveryByteFrom32To255SurvivesTheRoundTrip)
{
    // The counter is an int so that the loop can pass 255 and end; an unsigned char would wrap to
    // 0.
    for (int b = 32; b <= 255; ++b) {
        const char c = (char)b;
        // The byte is tried between letters, at both ends, and behind "&#x" with both quote kinds.
        // For byte 65 the last pattern is &#xA;'"A, which starts like a line feed reference and
        // must still return as plain characters.
        const std::string patterns[] = {
            std::string("x") + c + "y",
            std::string(1, c) + "z" + c + c,
            std::string("&#x") + c + ";'\"" + c,
        };
        for (const std::string& value : patterns) {
            std::string attribute, text;
            ASSERT_EQ("", RoundTripValues(value, &attribute, &text)) << "byte " << b;
            EXPECT_EQ(value, attribute) << "byte " << b;
            EXPECT_EQ(value, text) << "byte " << b;
        }
    }
}

TEST_F(XmlWriter, ReferencesAndMarkupInValuesSurvive)
{
    // These values look like references or markup, valid and broken. Written unescaped,
    // "&lt;x&gt;" would read back as "<x>".
    const char* values[] = {"&#x41;", "&#65;", "&amp;", "&lt;x&gt;", "&#xZZ;", "'\"'\"", "]]>", "<!--no-->", "&"};
    for (const char* value : values) {
        std::string attribute, text;
        ASSERT_EQ("", RoundTripValues(value, &attribute, &text)) << value;
        EXPECT_EQ(value, attribute);
        EXPECT_EQ(value, text);
    }
}

TEST_F(XmlWriter, CommentsAreWrittenAsTheParserReadsThem)
{
    // The parser leaves references in comments alone, so the writer must not escape there;
    // otherwise "&" would grow to "&amp;" with a save and load.
    const std::string input = "<!--a & b &#x41; <c>--><r/>";
    Ref<XmlDocument> document(ParseText(input));
    std::string saved = SaveText(document.get());
    EXPECT_EQ(std::string(kDeclaration) + "<!--a & b &#x41; <c>-->\n<r />\n", saved);
    Ref<XmlDocument> back(ParseText(saved));
    Ref<XmlNode> node(back->CreateNode(0, nullptr));
    ASSERT_TRUE(back->FirstChild(node.get()));
    // The declaration is itself the document's first child, so the comment is reached one sibling
    // later.
    ASSERT_TRUE(node->NextSibling(node.get()));
    EXPECT_TRUE(node->IsType(XML_COMMENT));
    EXPECT_STREQ("a & b &#x41; <c>", node->Value());
}

TEST_F(XmlWriter, ExistingDeclarationIsWrittenUnchanged)
{
    Ref<XmlDocument> document(ParseText("<?xml version=\"1.1\" standalone='no'?>\n<r/>"));
    // A declaration from the input replaces the default as a whole: the absent encoding is not
    // filled in, and only quotes and spacing are normalised.
    EXPECT_EQ("<?xml version=\"1.1\" standalone=\"no\" ?>\n<r />\n", SaveText(document.get()));
}

TEST_F(XmlWriter, EmptyDocumentWritesNothing)
{
    Ref<XmlDocument> document(NewXmlDocument());
    bool ok = false;
    // Without a root not even the declaration is written, and that still counts as success.
    EXPECT_EQ("", SaveText(document.get(), &ok));
    EXPECT_TRUE(ok);
}

TEST_F(XmlWriter, NodesAfterTheRootAreNotWritten)
{
    Ref<XmlDocument> document(ParseText("<!--a--><r/><!--b--><s/>"));
    ASSERT_EQ(nullptr, document->ErrorText());
    // Writing stops after the first root element, although the parser accepts the later comment
    // and second element without an error.
    EXPECT_EQ(std::string(kDeclaration) + "<!--a-->\n<r />\n", SaveText(document.get()));
}

TEST_F(XmlWriter, TextOutsideTheRootIsNotWritten)
{
    // The parser takes a CDATA section outside the root as a text node;
    // written as plain text it would hide the root from the next parse.
    Ref<XmlDocument> document(ParseText("<![CDATA[<&>]]><r/>"));
    ASSERT_EQ(nullptr, document->ErrorText());
    std::string saved = SaveText(document.get());
    EXPECT_EQ(std::string(kDeclaration) + "\n<r />\n", saved);
    Ref<XmlDocument> back(ParseText(saved));
    EXPECT_EQ(nullptr, back->ErrorText());
}

TEST_F(XmlWriter, SaveReportsShortWrites)
{
    Ref<XmlDocument> document(NewXmlDocument());
    Ref<XmlNode> root(AddElement(document.get(), nullptr, "r"));
    // The long value pushes the output past the 4096 and 9000 byte limits below, so writing is cut
    // off early, midway and late.
    root->SetAttribute("big", std::string(10000, 'x').c_str());
    const size_t full = SaveText(document.get()).size();
    // The limit full - 1 loses just the final byte and must still fail; together with the passing
    // save at full it pins the exact boundary.
    for (size_t limit : {size_t(0), size_t(10), size_t(4096), size_t(9000), full - 1}) {
        MemoryStream out;
        out.LimitWrites(limit);
        EXPECT_FALSE(document->Save(out)) << limit;
    }
    MemoryStream out;
    out.LimitWrites(full);
    EXPECT_TRUE(document->Save(out));
}

TEST_F(XmlWriter, DocumentWhoseLoadFailedDoesNotSaveAsSuccess)
{
    Ref<XmlDocument> document(ParseText("<a><b/>"));
    ASSERT_NE(nullptr, document->ErrorText());
    // Starts as true so that only SaveText can turn it false.
    bool ok = true;
    SaveText(document.get(), &ok);
    EXPECT_FALSE(ok);
}

TEST_F(XmlWriter, DeclarationTextsCanBeReadAndSet)
{
    Ref<XmlDocument> document(ParseText("<r/>"));
    char* version = nullptr;
    char* encoding = nullptr;
    char* standalone = nullptr;
    document->GetDeclaration(&version, &encoding, &standalone);
    EXPECT_STREQ("1.0", version);
    EXPECT_STREQ("windows-1251", encoding);
    EXPECT_STREQ("yes", standalone);
    // The returned strings belong to the caller and are released through coreServices.
    coreServices->Free(version);
    coreServices->Free(encoding);
    coreServices->Free(standalone);

    // A null argument keeps its part, so the encoding stays windows-1251 while standalone drops
    // out.
    document->SetDeclaration("1.1", nullptr, "");
    EXPECT_EQ("<?xml version=\"1.1\" encoding=\"windows-1251\" ?>\n<r />\n", SaveText(document.get()));
    // Null pointers skip unwanted parts. The variable still holds the freed pointer from above, so
    // the check also proves that an absent part is stored as null.
    document->GetDeclaration(nullptr, nullptr, &standalone);
    EXPECT_EQ(nullptr, standalone);
}

TEST_F(XmlWriter, ParseErrorsGiveTheParserDescription)
{
    Ref<XmlDocument> empty(ParseText(""));
    EXPECT_STREQ("Error document empty.", empty->ErrorText());
    Ref<XmlDocument> broken(ParseText("<a><b></a>"));
    EXPECT_NE(nullptr, broken->ErrorText());
    Ref<XmlDocument> fine(ParseText("<a/>"));
    EXPECT_EQ(nullptr, fine->ErrorText());
}

TEST_F(XmlWriter, TextKeepsBlanksAndLineEnds)
{
    const std::string content = "  two  blanks\n\tand a line end \n";
    Ref<XmlDocument> document(ParseText("<r>" + content + "</r>"));
    Ref<XmlNode> node(document->CreateNode(0, nullptr));
    ASSERT_TRUE(document->FirstChild(node.get()));
    ASSERT_TRUE(node->FirstChild(node.get()));
    EXPECT_EQ(content, node->Value());
}

TEST_F(XmlWriter, ZeroByteEndsTheTextOfItsPiece)
{
    // The first 0xFFFF-byte piece holds "<r>abc", a zero and markup that is
    // dropped; reading goes on with the next piece.
    std::string input = "<r>abc";
    input += '\0';
    // The text and the zero take 7 bytes, so 65528 fillers complete the 65535-byte piece and "def"
    // opens the next one.
    input += std::string(0xFFFF - input.size(), '<');
    input += "def</r>";
    Ref<XmlDocument> document(ParseText(input));
    ASSERT_EQ(nullptr, document->ErrorText());
    Ref<XmlNode> node(document->CreateNode(0, nullptr));
    ASSERT_TRUE(document->FirstChild(node.get()));
    ASSERT_TRUE(node->FirstChild(node.get()));
    EXPECT_STREQ("abcdef", node->Value());
}

TEST_F(XmlWriter, LoadsDocumentsLargerThanOnePiece)
{
    std::string input = "<r>";
    for (int i = 0; i < 20000; ++i)
        input += "<i/>";
    input += "</r>";
    MemoryStream in(input);
    Ref<XmlDocument> document(NewXmlDocument());
    ASSERT_TRUE(document->Load(in));
    // The input is 3 + 20000 x 4 + 4 = 80007 bytes: one full piece of 65535 and a short one of
    // 14472, after which no third read is made.
    EXPECT_EQ(2, in.Reads());
    Ref<XmlNode> node(document->CreateNode(0, nullptr));
    ASSERT_TRUE(document->FirstChild(node.get()));
    int count = 0;
    for (bool more = node->FirstChild(node.get()); more; more = node->NextSibling(node.get()))
        ++count;
    EXPECT_EQ(20000, count);
}

TEST_F(XmlWriter, LoadReplacesThePreviousTree)
{
    Ref<XmlDocument> document(ParseText("<a/>"));
    MemoryStream in("<b/>");
    // Loading into a document that already has a tree must leave only the new root, as the two
    // lookups below check.
    ASSERT_TRUE(document->Load(in));
    Ref<XmlNode> node(document->CreateNode(0, nullptr));
    EXPECT_FALSE(document->FirstChild(node.get(), "a"));
    EXPECT_TRUE(document->FirstChild(node.get(), "b"));
}

}  // namespace
