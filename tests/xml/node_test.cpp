// XmlNode / XmlDocument tree operations: navigation, linking without copies,
// ownership of nodes, attributes and the attribute readers.
#include <gtest/gtest.h>

#include <string>

#include "xmlhelpers.h"

namespace {

// Tests how wrappers, tree nodes and the document share ownership. SetUp parses a small document
// and points root at its top element; the tests then create empty wrappers and let navigation
// calls aim them at tree nodes. A wrapper owns its node while that node is outside a tree:
// CreateNode with a type and RemoveChild give it the node, a successful link hands the node to the
// tree, and the wrapper goes on pointing at it. Releasing an owning wrapper ends its node too,
// while releasing any other leaves the tree alone.
class XmlTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallXmlFactories();
        document = NewXmlDocument();
        // Root gets four children in this order: Item 1, item 2, a comment whose text is Item, and
        // Item 3 with one child. The searches by name and the expected orders below depend on it.
        MemoryStream in("<root><Item n='1'/><item n='2'/><!--Item--><Item n='3'><sub/></Item></root>");
        ASSERT_TRUE(document->Load(in));
        // Type 0 makes a wrapper without a node, which the next call aims at the root element.
        root = document->CreateNode(0, nullptr);
        ASSERT_TRUE(document->FirstChild(root, "root"));
    }
    void TearDown() override
    {
        root->Release();
        document->Release();
    }
    XmlNode* NewEmpty() { return document->CreateNode(0, nullptr); }
    std::string Saved() { return SaveText(document); }

    XmlDocument* document = nullptr;
    XmlNode* root = nullptr;
};

TEST_F(XmlTree, NamesMatchExactlyWithTheSameCase)
{
    Ref<XmlNode> node(NewEmpty());
    // Passes over Item 1, which differs only in case.
    ASSERT_TRUE(root->FirstChild(node.get(), "item"));
    EXPECT_STREQ("2", node->Attribute("n"));
    ASSERT_TRUE(root->LastChild(node.get(), "Item"));
    EXPECT_STREQ("3", node->Attribute("n"));
    // The wrapper is both the start and the target of the search. Going back from Item 3, the
    // comment comes before Item 1 and is taken, since the name is compared with a node's value
    // whatever its type.
    ASSERT_TRUE(node->PreviousSibling(node.get(), "Item"));
    EXPECT_TRUE(node->IsType(XML_COMMENT));  // a comment whose text matches
    EXPECT_FALSE(root->FirstChild(node.get(), "ITEM"));
    // A failed search empties the target wrapper instead of leaving it on its old node, so the
    // calls after it start from nothing and fail as well.
    EXPECT_TRUE(node->IsNull());
    EXPECT_FALSE(node->NextSibling(node.get()));
    EXPECT_EQ(nullptr, node->Value());
}

TEST_F(XmlTree, ParentOfTheRootIsTheDocument)
{
    Ref<XmlNode> node(NewEmpty());
    ASSERT_TRUE(root->Parent(node.get()));
    EXPECT_TRUE(node->IsType(XML_DOCUMENT));
    EXPECT_FALSE(node->Parent(node.get()));
}

TEST_F(XmlTree, CreatedNodesAreLinkedNotCopied)
{
    Ref<XmlNode> added(document->CreateNode(XML_ELEMENT, "new"));
    ASSERT_TRUE(added->OwnsNode());
    ASSERT_TRUE(root->AppendChild(added.get()));
    EXPECT_FALSE(added->OwnsNode());
    // The wrapper still points at the linked node: changes show in the tree.
    added->SetAttribute("k", "v");
    Ref<XmlNode> last(NewEmpty());
    ASSERT_TRUE(root->LastChild(last.get()));
    // Two wrappers can point at one tree node; the same address shows that linking made no copy.
    EXPECT_EQ(added->Node(), last->Node());
    EXPECT_STREQ("v", last->Attribute("k"));
}

TEST_F(XmlTree, LinkingANodeThatSitsInATreeIsRefused)
{
    Ref<XmlNode> first(NewEmpty());
    ASSERT_TRUE(root->FirstChild(first.get()));
    // This wrapper only points into the tree and owns nothing, so it has no node to hand over. The
    // element made below ends up in the same state once it has been appended.
    EXPECT_FALSE(root->AppendChild(first.get()));
    EXPECT_FALSE(document->AppendChild(first.get()));
    Ref<XmlNode> added(document->CreateNode(XML_ELEMENT, "x"));
    ASSERT_TRUE(root->AppendChild(added.get()));
    EXPECT_FALSE(root->AppendChild(added.get()));  // appended once only
    Ref<XmlNode> empty(NewEmpty());
    EXPECT_FALSE(root->AppendChild(empty.get()));
}

TEST_F(XmlTree, InsertBeforeAndAfter)
{
    Ref<XmlNode> first(NewEmpty());
    ASSERT_TRUE(root->FirstChild(first.get()));
    Ref<XmlNode> last(NewEmpty());
    ASSERT_TRUE(root->LastChild(last.get()));
    Ref<XmlNode> a(document->CreateNode(XML_ELEMENT, "a"));
    Ref<XmlNode> b(document->CreateNode(XML_ELEMENT, "b"));
    Ref<XmlNode> c(document->CreateNode(XML_ELEMENT, "c"));
    EXPECT_TRUE(root->InsertBefore(first.get(), a.get()));
    EXPECT_TRUE(root->InsertAfter(last.get(), b.get()));
    // With c put behind the first Item, the order is a, Item 1, c, item 2, the comment, Item 3, b.
    // The comment shows up in the walk as one of the two adjacent Item values.
    EXPECT_TRUE(root->InsertAfter(first.get(), c.get()));

    const char* order[] = {"a", "Item", "c", "item", "Item", "Item", "b"};
    Ref<XmlNode> walk(NewEmpty());
    int i = 0;
    for (bool more = root->FirstChild(walk.get()); more; more = walk->NextSibling(walk.get()))
        EXPECT_STREQ(order[i++], walk->Value());
    EXPECT_EQ(7, i);
    ASSERT_TRUE(root->LastChild(walk.get()));
    EXPECT_STREQ("b", walk->Value());
}

TEST_F(XmlTree, InsertNextToANodeOfAnotherParentChangesNothing)
{
    const std::string before = Saved();
    Ref<XmlNode> sub(NewEmpty());
    ASSERT_TRUE(root->LastChild(sub.get()));
    ASSERT_TRUE(sub->FirstChild(sub.get(), "sub"));
    Ref<XmlNode> a(document->CreateNode(XML_ELEMENT, "a"));
    // The reference node is a grandchild of root, and a link call accepts only its own children as
    // the place. The refusal leaves the new element with its wrapper, so it can still be linked
    // elsewhere.
    EXPECT_FALSE(root->InsertBefore(sub.get(), a.get()));
    EXPECT_FALSE(document->InsertAfter(sub.get(), a.get()));
    EXPECT_TRUE(a->OwnsNode());
    EXPECT_EQ(before, Saved());
}

TEST_F(XmlTree, RemoveThenAppendMovesTheSubtree)
{
    Ref<XmlNode> third(NewEmpty());
    ASSERT_TRUE(root->LastChild(third.get(), "Item"));
    // Removing comes first because a node that sits in a tree cannot be linked; it makes the
    // wrapper the owner, and the append then moves the node with its children.
    ASSERT_TRUE(root->RemoveChild(third.get()));
    EXPECT_TRUE(third->OwnsNode());
    Ref<XmlNode> first(NewEmpty());
    ASSERT_TRUE(root->FirstChild(first.get(), "Item"));
    ASSERT_TRUE(first->AppendChild(third.get()));
    EXPECT_FALSE(third->OwnsNode());
    Ref<XmlNode> sub(NewEmpty());
    // Item 1 was parsed without children, so whatever is found here is the moved element.
    ASSERT_TRUE(first->FirstChild(sub.get(), "Item"));
    EXPECT_STREQ("3", sub->Attribute("n"));
    EXPECT_TRUE(sub->FirstChild(sub.get(), "sub"));
}

TEST_F(XmlTree, ARemovedNodeDiesWithItsWrapper)
{
    XmlNode* removed = NewEmpty();
    ASSERT_TRUE(root->FirstChild(removed, "item"));
    ASSERT_TRUE(root->RemoveChild(removed));
    // The last reference to the wrapper goes, and the removed element with it; the document has to
    // stay usable without that child.
    removed->Release();
    Ref<XmlNode> node(NewEmpty());
    EXPECT_FALSE(root->FirstChild(node.get(), "item"));
    EXPECT_EQ(nullptr, document->ErrorText());
}

TEST_F(XmlTree, NavigatingAnOwningWrapperDropsItsNodeNotTheTree)
{
    XmlNode* owner = document->CreateNode(XML_ELEMENT, "free");
    // The wrapper owns the unlinked element until this call aims it at Item 1. It then gives up
    // the old node and is no owner of the new one.
    ASSERT_TRUE(root->FirstChild(owner));
    EXPECT_FALSE(owner->OwnsNode());
    EXPECT_STREQ("Item", owner->Value());
    owner->Release();  // must not delete the tree node it points at
    Ref<XmlNode> node(NewEmpty());
    ASSERT_TRUE(root->FirstChild(node.get()));
    EXPECT_STREQ("1", node->Attribute("n"));
}

TEST_F(XmlTree, AWrapperCannotNavigateIntoTheSubtreeItOwns)
{
    Ref<XmlDocument> other(ParseText("<p><c/></p>"));
    Ref<XmlNode> p(other->CreateNode(0, nullptr));
    ASSERT_TRUE(other->FirstChild(p.get()));
    ASSERT_TRUE(other->RemoveChild(p.get()));
    TiXmlNode* held = p->Node();
    // Moving this wrapper to the child would drop the node it owns, and the child lives inside
    // that node. The call is refused and leaves the wrapper as it was, unlike a search that finds
    // nothing.
    EXPECT_FALSE(p->FirstChild(p.get()));
    EXPECT_EQ(held, p->Node());
    EXPECT_TRUE(p->OwnsNode());
    // Nor can it be linked below its own child.
    Ref<XmlNode> c(other->CreateNode(0, nullptr));
    // A second wrapper may enter the subtree, since aiming it there does not make p give up its
    // node.
    ASSERT_TRUE(p->FirstChild(c.get()));
    // Linking p here would make it its own descendant, a loop that no walk down the tree would get
    // out of.
    EXPECT_FALSE(c->AppendChild(p.get()));
    EXPECT_FALSE(p->AppendChild(p.get()));
}

TEST_F(XmlTree, CreateNodeKinds)
{
    const struct
    {
        int type;
        bool made;
    } cases[] = {
        {0, true},           {XML_DOCUMENT, false}, {XML_ELEMENT, true},      {XML_COMMENT, true},
        {XML_UNKNOWN, true}, {XML_TEXT, true},      {XML_DECLARATION, false}, {99, false},
    };
    for (const auto& c : cases) {
        XmlNode* node = document->CreateNode(c.type, "v");
        // Documents, declarations and unknown type numbers give no wrapper at all, while type 0
        // gives an empty one that still has to be released.
        EXPECT_EQ(c.made, node != nullptr) << c.type;
        if (!node)
            continue;
        EXPECT_EQ(c.type == 0, node->IsNull());
        if (c.type) {
            EXPECT_TRUE(node->IsType(c.type));
            EXPECT_STREQ("v", node->Value());
        }
        node->Release();
    }
    Ref<XmlNode> unnamed(document->CreateNode(XML_TEXT, nullptr));
    EXPECT_STREQ("", unnamed->Value());
    unnamed->SetValue("x");
    // A null value is stored as an empty string, both here and at creation.
    unnamed->SetValue(nullptr);
    EXPECT_STREQ("", unnamed->Value());
}

TEST_F(XmlTree, AttributesSetReplaceRemoveAndIterate)
{
    Ref<XmlNode> e(document->CreateNode(XML_ELEMENT, "e"));
    EXPECT_TRUE(e->SetAttribute("b", "1"));
    EXPECT_TRUE(e->SetAttribute("a", "2"));
    EXPECT_TRUE(e->SetAttribute("b", "3"));
    EXPECT_TRUE(e->SetAttribute("c", nullptr));
    // Null from Attribute does not prove that the attribute is missing: c was set without a value,
    // and the iterator below still finds it by name.
    EXPECT_EQ(nullptr, e->Attribute("c"));
    EXPECT_TRUE(e->RemoveAttribute("a"));
    EXPECT_TRUE(e->RemoveAttribute("missing"));

    Ref<XmlAttributeIterator> it(e->CreateAttributeIterator());
    EXPECT_TRUE(it->IsNull());
    ASSERT_TRUE(e->FirstAttribute(it.get()));
    // Setting b again replaced its value and kept its place, so it comes first; a is gone, and c
    // follows.
    EXPECT_STREQ("b", it->Name());
    EXPECT_STREQ("3", it->Value());
    ASSERT_TRUE(it->Next(it.get()));
    EXPECT_STREQ("c", it->Name());
    EXPECT_EQ(nullptr, it->Value());
    EXPECT_FALSE(it->Next(it.get()));
    // Stepping past the last attribute empties the iterator, just as a failed search empties a
    // wrapper.
    EXPECT_TRUE(it->IsNull());
    EXPECT_EQ(nullptr, it->Name());

    Ref<XmlNode> text(document->CreateNode(XML_TEXT, "t"));
    // Only elements carry attributes; on a text node the calls fail, whereas removing a missing
    // attribute from an element succeeds.
    EXPECT_FALSE(text->SetAttribute("a", "1"));
    EXPECT_FALSE(text->RemoveAttribute("a"));
    EXPECT_FALSE(text->FirstAttribute(it.get()));
    EXPECT_EQ(nullptr, text->Attribute("a"));
}

TEST_F(XmlTree, CopyAttributeGivesAHeapCopy)
{
    Ref<XmlNode> e(document->CreateNode(XML_ELEMENT, "e"));
    e->SetAttribute("name", "value");
    char* buffer = nullptr;
    int length = -1;
    e->CopyAttribute("name", &buffer, &length);
    ASSERT_NE(nullptr, buffer);
    EXPECT_STREQ("value", buffer);
    EXPECT_EQ(5, length);
    // The caller owns the buffer and gives it back through the core table. That holds for a
    // missing attribute too, which yields an allocated empty string and length 0 instead of null.
    coreServices->Free(buffer);
    e->CopyAttribute("missing", &buffer, &length);
    ASSERT_NE(nullptr, buffer);
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(0, length);
    coreServices->Free(buffer);
}

TEST_F(XmlTree, AttributeReaders)
{
    Ref<XmlDocument> doc(ParseText("<e i='-12x' f='2.5' s='text' h='ff00FF' bad='zz' empty=''/>"));
    Ref<XmlNode> e(doc->CreateNode(0, nullptr));
    ASSERT_TRUE(doc->FirstChild(e.get()));

    int i = 5;
    EXPECT_TRUE(ReadIntAttribute(i, e.get(), "i"));
    // Reading stops at the first character that is no digit, so -12x counts as -12 and not as
    // unreadable.
    EXPECT_EQ(-12, i);
    float f = 0;
    EXPECT_TRUE(ReadFloatAttribute(f, e.get(), "f"));
    EXPECT_FLOAT_EQ(2.5f, f);
    String s;
    EXPECT_TRUE(ReadStringAttribute(s, e.get(), "s"));
    EXPECT_STREQ("text", s.text());
    unsigned h = 1;
    EXPECT_TRUE(ReadHexAttribute(h, e.get(), "h"));
    EXPECT_EQ(0xFF00FFu, h);

    // Missing, empty or unreadable: false, output unchanged.
    for (const char* name : {"missing", "empty"}) {
        int io = 7;
        float fo = 7;
        String so("keep");
        unsigned ho = 7;
        EXPECT_FALSE(ReadIntAttribute(io, e.get(), name));
        EXPECT_FALSE(ReadFloatAttribute(fo, e.get(), name));
        EXPECT_FALSE(ReadStringAttribute(so, e.get(), name));
        EXPECT_FALSE(ReadHexAttribute(ho, e.get(), name));
        EXPECT_EQ(7, io);
        EXPECT_EQ(7.0f, fo);
        EXPECT_STREQ("keep", so.text());
        EXPECT_EQ(7u, ho);
    }
    unsigned ho = 7;
    // Unlike -12x above, zz has no leading digit to read, so the call fails and the 7 stays.
    EXPECT_FALSE(ReadHexAttribute(ho, e.get(), "bad"));
    EXPECT_EQ(7u, ho);
    Ref<XmlNode> empty(doc->CreateNode(0, nullptr));
    int io = 7;
    EXPECT_FALSE(ReadIntAttribute(io, empty.get(), "i"));
    // An empty wrapper and a null pointer are both accepted as a node without attributes.
    EXPECT_FALSE(ReadIntAttribute(io, nullptr, "i"));
    EXPECT_EQ(7, io);
}

}  // namespace
