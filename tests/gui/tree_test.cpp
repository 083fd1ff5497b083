// The object tree, the class registry and the tree's XML form, read from
// files the tests write.
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "xml.h"

namespace {

// Reads the root element of a file into root; false when the read failed.
bool ReadTree(const std::string& path, Wnd* root)
{
    // Receives the reason when the file cannot be read, and is printed with the failed
    // expectation.
    String error;
    XmlDocument* document = ReadXmlFile(path.c_str(), &error);
    // Reports the failure without leaving the function. The check that follows returns before the
    // null document is used.
    EXPECT_NE(nullptr, document) << error.text();
    if (!document)
        return false;
    // Made without a type or name, as an empty node for FirstChild to point at the root element,
    // which has to be called Layout.
    XmlNode* element = document->CreateNode(0, nullptr);
    EXPECT_TRUE(document->FirstChild(element, "Layout"));
    bool ok = root->ReadFromXmlNode(document, element);
    // The result is already saved, so the element can be released, and the document after it.
    element->Release();
    document->Release();
    return ok;
}

// The counterpart of ReadTree: writes the tree under one Layout element and saves it. False means
// that either the tree or the file could not be written.
bool WriteTree(const std::string& path, Wnd* root)
{
    XmlDocument* document = NewXmlDocument();
    XmlNode* element = document->CreateNode(XML_ELEMENT, "Layout");
    bool ok = root->WriteToXmlNode(document, element);
    document->AppendChild(element);
    // Gives up only this function's own reference. The element was appended first, so the document
    // still has it when the file is written.
    element->Release();
    String error;
    // When the tree itself failed to write, the file is not touched, because the second operand is
    // then not evaluated.
    ok = ok && WriteXmlFile(document, path.c_str(), &error);
    document->Release();
    return ok;
}

// Lists the child names in list order, which for a tree read from a file is the order of its
// elements.
std::vector<std::string> Names(const Object* parent)
{
    std::vector<std::string> names;
    for (const Object* c = parent->GetFirstChild(); c; c = c->GetNextSibling())
        names.push_back(c->GetName().text());
    return names;
}

// Gives null both when there is no such child and when the child is not a Wnd. Tests that go on to
// use the result rely on the name being there.
Wnd* Child(const Object* parent, const char* name) { return dynamic_cast<Wnd*>(parent->FindChild(name)); }

}  // namespace

TEST(RectTest, BuiltFromTwoCornersWithoutOrdering)
{
    // The arguments are two corners, and they are not swapped when reversed: the width is 4 - 10 =
    // -6 and the height 30 - 20 = 10.
    Rect r(10, 20, 4, 30);
    EXPECT_FLOAT_EQ(10, r.x);
    EXPECT_FLOAT_EQ(20, r.y);
    EXPECT_FLOAT_EQ(-6, r.width);
    EXPECT_FLOAT_EQ(10, r.height);
}

TEST(RegistryTest, NamesIdsAndDefaultNames)
{
    EXPECT_EQ(1, ClassByName("ModalWnd"));
    // Class names are matched with their case. 10 is the answer for an unknown name, and
    // CreateClass refuses it, so a failed lookup can be passed straight on.
    EXPECT_EQ(10, ClassByName("modalwnd"));
    EXPECT_STREQ("SliderWnd", NameByClass(6));
    EXPECT_EQ(nullptr, NameByClass(7));
    // Id 2 is a known class, the window station, but objects of it are not made through the
    // registry.
    EXPECT_EQ(nullptr, CreateClass(2));
    EXPECT_EQ(nullptr, CreateClass(10));
    Object* a = CreateClass(0);
    Object* b = CreateClass(1);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0, a->GetClassId());
    EXPECT_EQ(1, b->GetClassId());
    // Skips the six letters of "Object" to reach the number. The counter is shared by all classes,
    // so the next object gets n + 1 although its class is another one.
    int n = atoi(a->GetName().text() + 6);
    EXPECT_EQ("Object" + std::to_string(n), a->GetName().text());
    EXPECT_EQ("Object" + std::to_string(n + 1), b->GetName().text());
    delete a;
    delete b;
    // The counter is global, so it is put back afterwards to keep the numbering of later objects
    // as it was. A negative value starts again at 0.
    int saved = objectCounter;
    objectCounter = -5;
    Object c;
    EXPECT_STREQ("Object0", c.GetName().text());
    objectCounter = saved;
}

TEST(RegistryTest, ChildListOperations)
{
    Object p, q, c1, c2;
    p.AddChild(&c1);
    p.AddChild(&c2);
    // The refused removal must leave both of the child's links, parent and next sibling, as they
    // were.
    EXPECT_FALSE(q.RemoveChild(&c1));  // not a child of q: nothing touched
    EXPECT_EQ(&p, c1.GetParent());
    EXPECT_EQ(&c2, c1.GetNextSibling());
    // Adding a child that already has a parent takes it out of the old list first, so it is never
    // in two lists at once.
    q.AddChild(&c1);  // moves c1 from p to q
    EXPECT_EQ(std::vector<std::string>{c2.GetName().text()}, Names(&p));
    EXPECT_EQ(&q, c1.GetParent());
    EXPECT_TRUE(q.RemoveChild(&c1));
    EXPECT_TRUE(p.RemoveChild(&c2));
    EXPECT_EQ(nullptr, p.GetFirstChild());
}

class TreeTest : public GuiTest
{
};

TEST_F(TreeTest, WrittenTreeReadsBackWithNamesCaptionsAndFields)
{
    Wnd root;
    root.SetName("root");
    Wnd* a = MakeWnd(&root, "a", Rect(1.5f, 2, 30, 40), WND_TAB_STOP | WND_DIALOG);
    // Called a second time on the same window to set the caption and the id, which MakeWnd has no
    // arguments for.
    a->Create("OK", WND_TAB_STOP | WND_DIALOG, Rect(1.5f, 2, 30, 40), 7);
    a->SetTabOrder(2);
    Wnd* b = MakeWnd(&root, "b", Rect(0, 0, 5, 5));
    // Two windows with equal captions must each get theirs back, so the text has to be written for
    // both.
    b->Create("OK", 0, Rect(0, 0, 5, 5), 0);  // a caption equal to a's
    Wnd* c = MakeWnd(&root, "c", Rect(0, 0, 5, 5));
    // An empty caption has to come back empty. It must not be mistaken for a missing one, for
    // which the reader uses the name.
    c->Create("", 0, Rect(0, 0, 5, 5), 0);  // empty caption
    Wnd* hidden = MakeWnd(&root, "hidden", Rect(0, 0, 1, 1));
    MakeWnd(hidden, "below", Rect(0, 0, 1, 1));
    // An unsaved window is left out together with everything below it, so neither hidden nor below
    // is in the file.
    hidden->SetSaved(false);
    MakeWnd(a, "inner", Rect(3, 4, 5, 6));
    Wnd* nameless = MakeWnd(b, "", Rect(0, 0, 1, 1));
    nameless->SetName("");

    ASSERT_TRUE(WriteTree(Path("tree.xml"), &root));
    // Writing gives the nameless window a name starting with "Node" in the live tree as well, so
    // the file and the tree agree on it afterwards.
    EXPECT_EQ(0, nameless->GetName().find("Node"));  // keeps its default name
    EXPECT_EQ(std::vector<std::string>{"Warning: node have no name, added default"}, LogLines());

    Wnd back;
    ASSERT_TRUE(ReadTree(Path("tree.xml"), &back));
    EXPECT_STREQ("root", back.GetName().text());
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Names(&back));
    Wnd* a2 = Child(&back, "a");
    EXPECT_STREQ("OK", a2->GetCaption().text());
    EXPECT_EQ(WND_TAB_STOP | WND_DIALOG | WND_VISIBLE, a2->GetStyle());
    EXPECT_EQ(2, a2->GetTabOrder());
    EXPECT_EQ(7, a2->GetId());
    EXPECT_FLOAT_EQ(1.5f, a2->GetRect().x);
    // The placement was given as two corners, so the height is 40 - 2 = 38.
    EXPECT_FLOAT_EQ(38, a2->GetRect().height);
    EXPECT_STREQ("OK", Child(&back, "b")->GetCaption().text());
    EXPECT_STREQ("", Child(&back, "c")->GetCaption().text());
    EXPECT_EQ(WND_VISIBLE, Child(&back, "c")->GetStyle());
    EXPECT_EQ(std::vector<std::string>{"inner"}, Names(a2));
    EXPECT_EQ(std::vector<std::string>{nameless->GetName().text()}, Names(Child(&back, "b")));
}

TEST_F(TreeTest, LayoutsWrittenWithCaptionsAsNamesStillRead)
{
    // These elements have no caption of their own, only a name.
    Write("old.xml", "<Layout name=\"Main\" class=\"Wnd\" org=\"0 0 100 50\" style=\"0\">"
                     "<Node name=\"Title\" class=\"ModalWnd\" org=\"1 2 3 4\" style=\"8192\" order=\"1\" id=\"5\"/>"
                     "</Layout>");
    Wnd root;
    ASSERT_TRUE(ReadTree(Path("old.xml"), &root));
    Wnd* title = Child(&root, "Title");
    ASSERT_NE(nullptr, title);
    EXPECT_EQ(1, title->GetClassId());
    // With no caption to read, the name is used for it as well.
    EXPECT_STREQ("Title", title->GetCaption().text());
    // 8192 is 0x2000. Reading adds WND_VISIBLE to the style in the file.
    EXPECT_EQ(0x2000u | WND_VISIBLE, title->GetStyle());
    EXPECT_EQ(5, title->GetId());
    // A style of 0 in the file comes back as the default style.
    EXPECT_EQ(WND_DEFAULT_STYLE, root.GetStyle());
    EXPECT_FLOAT_EQ(100, root.GetRect().width);
}

// One failing layout and all it should leave behind: the exact log lines it adds, and the children
// the root still has.
struct ReadFailure
{
    const char* title;
    const char* prefabs;                // the text of p.xml, or null for none
    const char* nodes;                  // the children of the layout ("@" is the folder)
    std::vector<std::string> lines;     // the log lines, "*" ending a prefix
    std::vector<std::string> children;  // what the root keeps
};

TEST_F(TreeTest, FailedReadsLogAtTheCauseAndKeepEarlierChildren)
{
    // Lines are expected from the cause outwards: the class lookup, the creation, then each node
    // that failed to load because of it. The station class has no lookup line, since its name is
    // known. In the last case the prefab part of e loads well, but its own child fails, so e is
    // dropped as a whole.
    const ReadFailure cases[] = {
        {"unknown class",
         nullptr,
         "<Node name=\"k\" class=\"Wnd\"/><Node name=\"x\" class=\"Frame\"/>",
         {"ClassByName: cannot find class = Frame", "CreateClass: cannot find clazz 10",
          "ChildNodeFromXmlNode: Cannot load node: name = x"},
         {"k"}},
        {"station class",
         nullptr,
         "<Node name=\"s\" class=\"WndStation\"/>",
         {"CreateClass: cannot find clazz 2", "ChildNodeFromXmlNode: Cannot load node: name = s"},
         {}},
        {"duplicate sibling",
         nullptr,
         "<Node name=\"d\" class=\"Wnd\"/><Node name=\"d\" class=\"Wnd\"/>",
         {"ChildNodeFromXmlNode: node w/ same name already exists as a child! d"},
         {"d"}},
        {"extern without colon",
         nullptr,
         "<Node name=\"e\" extern=\"nofile\"/>",
         {"ChildNodeFromXmlFile: invalid 'extern' format :nofile"},
         {}},
        {"missing prefab file",
         nullptr,
         "<Node name=\"e\" extern=\"@missing.xml:x\"/>",
         {"ChildNodeFromXmlFile: *"},
         {}},
        {"prefab not in file",
         "<Prefabs><Node name=\"one\" class=\"Wnd\"/></Prefabs>",
         "<Node name=\"e\" extern=\"@p.xml:two\"/>",
         {"ChildNodeFromXmlFile: cannot find two in @p.xml"},
         {}},
        {"prefab file without Prefabs root",
         "<Other/>",
         "<Node name=\"e\" extern=\"@p.xml:two\"/>",
         {"ChildNodeFromXmlFile: Prefabs node should be root node in @p.xml"},
         {}},
        {"second read of an extern node fails",
         "<Prefabs><Node name=\"one\" class=\"Wnd\"/></Prefabs>",
         "<Node name=\"e\" extern=\"@p.xml:one\"><Node name=\"bad\" class=\"Nope\"/></Node>",
         {"ClassByName: cannot find class = Nope", "CreateClass: cannot find clazz 10",
          "ChildNodeFromXmlNode: Cannot load node: name = bad", "ChildNodeFromXmlNode: Cannot load node: name = e"},
         {}},
    };
    // Stands in for "@" in the table, because the folder is known only at run time.
    std::string folderPrefix = folder + "\\";
    for (const ReadFailure& c : cases) {
        SCOPED_TRACE(c.title);
        // Replaces every "@" and starts the search from the front each time, so the folder name
        // must not contain one itself.
        auto expand = [&](std::string text) {
            for (size_t at; (at = text.find('@')) != std::string::npos;)
                text.replace(at, 1, folderPrefix);
            return text;
        };
        // Written only for cases that have prefab text. The file is deleted at the end of each
        // round, so no case finds the prefabs of the one before.
        if (c.prefabs)
            Write("p.xml", c.prefabs);
        Write("layout.xml", expand(std::string("<Layout name=\"root\" class=\"Wnd\">") + c.nodes + "</Layout>"));
        // The log keeps growing over all cases, so the lines already there are counted and cut off
        // before the comparison.
        size_t before = LogLines().size();
        Wnd root;
        EXPECT_FALSE(ReadTree(Path("layout.xml"), &root));
        std::vector<std::string> lines = LogLines();
        lines.erase(lines.begin(), lines.begin() + before);
        // Has to stop the test on a mismatch, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(c.lines.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string want = expand(c.lines[i]);
            // Compares only the text before the star, which must be found at position 0. It serves
            // the missing file, where the rest of the line is not fixed.
            if (!want.empty() && want.back() == '*')
                EXPECT_EQ(0u, lines[i].find(want.substr(0, want.size() - 1))) << lines[i];
            else
                EXPECT_EQ(want, lines[i]);
        }
        // A failure does not undo earlier siblings: in the first case k was read before x failed,
        // and it stays.
        EXPECT_EQ(c.children, Names(&root));
        DeleteFileA(Path("p.xml").c_str());
    }
}

TEST_F(TreeTest, DuplicateSiblingIsRefusedBeforeAnyObjectIsMade)
{
    Write("layout.xml",
          "<Layout name=\"root\"><Node name=\"d\" class=\"Wnd\"/><Node name=\"d\" class=\"Wnd\"/></Layout>");
    Wnd root;
    // Read after root is built, so root's own number is already counted.
    int before = objectCounter;
    EXPECT_FALSE(ReadTree(Path("layout.xml"), &root));
    // Each new object takes one number. Only the first d was made; had the second been created and
    // then thrown away, the counter would have risen by 2.
    EXPECT_EQ(before + 1, objectCounter);
}

TEST_F(TreeTest, CyclicPrefabFailsWithoutOverflowing)
{
    std::string self = folder + "\\p.xml:loop";
    // The prefab's only node refers to itself, so each level of reading opens another one until
    // the depth limit ends it.
    Write("p.xml", "<Prefabs><Node name=\"loop\" extern=\"" + self + "\"/></Prefabs>");
    Write("layout.xml", "<Layout name=\"root\"><Node name=\"x\" extern=\"" + self + "\"/></Layout>");
    Wnd root;
    EXPECT_FALSE(ReadTree(Path("layout.xml"), &root));
    // The failure goes up through every level, and nothing half built stays under the root.
    EXPECT_EQ(nullptr, root.GetFirstChild());
    int depthLines = 0;
    // Adds 1 for each line with the text. Only the innermost level may report the limit; the
    // levels above it fail without repeating it.
    for (const std::string& line : LogLines())
        depthLines += line.find("prefabs nest deeper than") != std::string::npos;
    EXPECT_EQ(1, depthLines);
}

TEST_F(TreeTest, ExternNodeTakesThePrefabThenTheReferenceAndWritesOnlyItsReference)
{
    // A reference is the path of the file, a colon, and the name of a node under Prefabs.
    std::string ref = folder + "\\p.xml:panel";
    Write("p.xml", "<Prefabs><Node name=\"panel\" class=\"ModalWnd\" org=\"5 6 70 80\" id=\"9\">"
                   "<Node name=\"inside\" class=\"Wnd\"/></Node></Prefabs>");
    Write("layout.xml", "<Layout name=\"root\"><Node name=\"mine\" extern=\"" + ref +
                            "\" order=\"4\">"
                            "<Node name=\"extra\" class=\"Wnd\"/></Node></Layout>");
    Wnd root;
    ASSERT_TRUE(ReadTree(Path("layout.xml"), &root));
    Wnd* mine = Child(&root, "mine");
    ASSERT_NE(nullptr, mine);
    // The class comes from the prefab, as the referencing element gives none, while the name is
    // the reference's own and not panel.
    EXPECT_EQ(1, mine->GetClassId());
    EXPECT_TRUE(mine->IsExtern());
    EXPECT_STREQ(ref.c_str(), mine->GetExternRef().text());
    // The referencing element is read on top of the prefab: what it leaves
    // out (here the placement and the id) reads as 0.
    EXPECT_FLOAT_EQ(0, mine->GetRect().width);
    EXPECT_EQ(0, mine->GetId());
    EXPECT_EQ(4, mine->GetTabOrder());
    // The prefab's children come first, then those added by the reference, in the order the two
    // are read.
    EXPECT_EQ((std::vector<std::string>{"inside", "extra"}), Names(mine));

    ASSERT_TRUE(WriteTree(Path("out.xml"), &root));
    Wnd again;
    ASSERT_TRUE(ReadTree(Path("out.xml"), &again));
    Wnd* mine2 = Child(&again, "mine");
    ASSERT_NE(nullptr, mine2);
    // The written element still holds the reference, so the second read fetches the prefab again,
    // and inside comes from there.
    EXPECT_TRUE(mine2->IsExtern());
    EXPECT_EQ(std::vector<std::string>{"inside"}, Names(mine2));  // the extra child is not written
}

TEST_F(TreeTest, MissingOrMalformedPlacementOrderAndIdReadAsZero)
{
    // Covers attributes that are absent, too short or empty, and not numeric. A placement with two
    // of its four numbers is dropped as a whole, so x reads as 0 and not as 1.
    struct Case
    {
        const char* attributes;
    } cases[] = {{""}, {" org=\"1 2\" order=\"\" id=\"\""}, {" org=\"wide\" order=\"x\" id=\"y\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Write("layout.xml", std::string("<Layout name=\"root\" class=\"Wnd\" style=\"1\"") + c.attributes + "/>");
        Wnd root;
        // Every field starts with a value other than 0, so a 0 afterwards shows that the read
        // wrote it and did not just leave it alone.
        root.Create(String("before"), WND_VISIBLE, Rect(1, 2, 30, 40), 7);
        root.SetTabOrder(5);
        ASSERT_TRUE(ReadTree(Path("layout.xml"), &root));
        EXPECT_FLOAT_EQ(0, root.GetRect().x);
        EXPECT_FLOAT_EQ(0, root.GetRect().y);
        EXPECT_FLOAT_EQ(0, root.GetRect().width);
        EXPECT_FLOAT_EQ(0, root.GetRect().height);
        EXPECT_EQ(0, root.GetTabOrder());
        EXPECT_EQ(0, root.GetId());
    }
}

// Each prefab level holds four references to the next: eight levels make
// 21845 windows from a file of about 1 KB, which the layout bound refuses.
TEST_F(TreeTest, APrefabThatFansOutIsStoppedByTheNodeBound)
{
    std::string prefabs = "<Prefabs>";
    // Level n stands for 4 to the power n windows, and 1 + 4 + 16 and so on up to 16384 add up to
    // 21845.
    for (int level = 0; level < 8; ++level) {
        prefabs += "<Node name=\"P" + std::to_string(level) + "\" class=\"Wnd\">";
        // The last level, P7, gets no references, so the chain ends there and it is the count of
        // nodes that stops the read, not the depth.
        for (int i = 0; level < 7 && i < 4; ++i)
            prefabs += "<Node name=\"a" + std::to_string(i) + "\" extern=\"" + folder + "\\p.xml:P" +
                       std::to_string(level + 1) + "\"/>";
        prefabs += "</Node>";
    }
    prefabs += "</Prefabs>";
    // Keeps the point of the test true: the input stays small however many windows it stands for.
    ASSERT_LT(prefabs.size(), 2048u);
    Write("p.xml", prefabs);
    Write("layout.xml", "<Layout name=\"root\"><Node name=\"x\" extern=\"" + folder + "\\p.xml:P0\"/></Layout>");
    Wnd root;
    EXPECT_FALSE(ReadTree(Path("layout.xml"), &root));
    // The windows made before the bound was reached are dropped along with x, and none of them
    // stays under the root.
    EXPECT_EQ(nullptr, root.GetFirstChild());
    // Counts only lines that match in full, and expects one: the refusal is logged where it
    // happens and not again at each level above.
    int boundLines = 0;
    for (const std::string& line : LogLines())
        boundLines += line == "ChildNodeFromXmlNode: the layout makes more than 4096 nodes";
    EXPECT_EQ(1, boundLines);

    // A second read starts its count afresh.
    Write("small.xml", "<Layout name=\"root\"><Node name=\"y\" extern=\"" + folder + "\\p.xml:P6\"/></Layout>");
    // P6 with its four P7 children makes only five windows, so this read fails only if the count
    // of the first one is carried over.
    Wnd other;
    EXPECT_TRUE(ReadTree(Path("small.xml"), &other));
}
