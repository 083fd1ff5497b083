// Native AddressSanitizer / LeakSanitizer run of the wrappers' ownership
// rules: every scenario must end with no leaked node, no double delete and
// no use of a freed node. The engine's heap and log are those of
// tests/support/native_services.cpp.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "filestreamQMK.h"
#include "memorystream.h"
#include "xml.h"

namespace {

// Shared by all scenarios and never reset, so one failed check anywhere makes main return 1.
int failures = 0;

// A failed check is reported and counted but does not stop the scenario, so the Release calls
// after it still run.
void Check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

// The caller owns the returned document and must Release it. The stream is gone when this returns,
// so the tree has to stand without it.
XmlDocument* Parse(const char* text)
{
    XmlDocument* document = NewXmlDocument();
    MemoryStream in(text);
    Check(document->Load(in), "parse");
    return document;
}

void NavigatingAnOwningWrapper()
{
    XmlDocument* document = Parse("<r><a/><b/></r>");
    XmlNode* owner = document->CreateNode(XML_ELEMENT, "free");
    XmlNode* child = document->CreateNode(XML_TEXT, "inside");
    Check(owner->AppendChild(child), "link into a free node");
    // owner now stands on r. The element it held, with the text linked under it, is left without a
    // wrapper at its top, so this is the step where a leak could arise.
    Check(document->FirstChild(owner), "navigate the owner into the tree");
    // The same wrapper is both receiver and result: it walks r, a, b, and the next step finds no
    // sibling.
    Check(owner->FirstChild(owner), "walk on");
    Check(owner->NextSibling(owner), "walk on");
    Check(!owner->NextSibling(owner), "end");
    child->Release();
    owner->Release();
    document->Release();
}

void RemovedNodesBelongToTheirWrapper()
{
    XmlDocument* document = Parse("<r><a><deep/></a><b/></r>");
    // Type 0 and a null name give a wrapper without a new node; a navigation call below aims it at
    // one in the tree.
    XmlNode* root = document->CreateNode(0, nullptr);
    XmlNode* a = document->CreateNode(0, nullptr);
    Check(document->FirstChild(root), "root");
    Check(root->FirstChild(a, "a"), "a");
    Check(root->RemoveChild(a), "remove a");
    XmlNode* b = document->CreateNode(0, nullptr);
    Check(root->FirstChild(b, "b"), "b");
    Check(b->AppendChild(a), "move a under b");
    Check(b->RemoveChild(a), "remove a again");
    a->Release();  // deletes a and deep
    b->Release();
    root->Release();
    document->Release();
}

void RefusedLinksChangeNothing()
{
    XmlDocument* document = Parse("<r><a/></r>");
    XmlNode* root = document->CreateNode(0, nullptr);
    Check(document->FirstChild(root), "root");
    XmlNode* a = document->CreateNode(0, nullptr);
    Check(root->FirstChild(a), "a");
    // A linked node has to be removed before it can be linked again, as the scenario above does
    // with a.
    Check(!root->AppendChild(a), "a sits in the tree");
    Check(!document->AppendChild(root), "root sits in the tree");
    XmlNode* fresh = document->CreateNode(XML_ELEMENT, "fresh");
    XmlNode* inner = document->CreateNode(XML_ELEMENT, "inner");
    Check(fresh->AppendChild(inner), "inner under fresh");
    // Accepting this would close a cycle, with fresh and inner each below the other.
    Check(!inner->AppendChild(fresh), "fresh under its own child");
    Check(!fresh->FirstChild(fresh), "owner into its own subtree");
    Check(!root->InsertBefore(inner, fresh), "next to a node of another parent");
    inner->Release();
    fresh->Release();  // deletes fresh and inner
    a->Release();
    root->Release();
    document->Release();
}

void ReleaseOrderDoesNotMatter()
{
    XmlDocument* document = Parse("<r><a/></r>");
    XmlNode* node = document->CreateNode(0, nullptr);
    Check(document->FirstChild(node), "root");
    XmlNode* added = document->CreateNode(XML_COMMENT, "c");
    Check(node->AppendChild(added), "append");
    XmlAttributeIterator* it = node->CreateAttributeIterator();
    node->SetAttribute("k", "v");
    Check(node->FirstAttribute(it), "attribute");
    // The document goes first on purpose, while three wrappers are still out.
    document->Release();
    // Wrappers into the tree only point; releasing them deletes nothing.
    it->Release();
    added->Release();
    node->Release();
}

}  // namespace

int main()
{
    NavigatingAnOwningWrapper();
    RemovedNodesBelongToTheirWrapper();
    RefusedLinksChangeNothing();
    ReleaseOrderDoesNotMatter();
    // The tally is all or nothing: a single failed check prints 0 passed, 1 failed. The 4 is the
    // number of scenarios called above and has to follow them.
    printf("%d passed, %d failed\n", failures ? 0 : 4, failures ? 1 : 0);
    return failures ? 1 : 0;
}
