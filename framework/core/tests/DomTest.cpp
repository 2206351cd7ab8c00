#include "framework/core/ArchiveXml.h"
#include "framework/core/Dom.h"
#include "framework/core/XmlReader.h"
#include "framework/core/tests/XmlTestDump.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using testing::dump;

RCPtr<Dom> parsed(const wchar_t* text) {
    RCPtr<Dom> dom(new Dom);
    EXPECT_TRUE(Dom::parse(*dom, String(text)).ok) << text;
    return dom;
}

TEST(DomTest, FindElementFollowsPathsAndSkipsEmptyParts) {
    auto dom = parsed(L"<notes><other/><main id='1'/></notes>");
    DomNode* start = &dom->documentNode();
    DomElement* main = findElement(start, String(L"notes/main"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->attribute(String(L"id")), String(L"1"));
    EXPECT_EQ(findElement(start, String(L"notes//main")), main);
    EXPECT_EQ(findElement(start, String(L"/notes/main/")), main);
    EXPECT_EQ(findElement(start, String(L"notes/missing")), nullptr);
    EXPECT_EQ(findElement(start, String(L"main")), nullptr);
    // No parts: the start itself when it is an element.
    EXPECT_EQ(findElement(main, String(L"")), main);
    EXPECT_EQ(findElement(start, String(L"/")), nullptr);
}

TEST(DomTest, FindOrCreateElementCreatesMissingPartsOnce) {
    RCPtr<Dom> dom(new Dom);
    DomElement* inner = findOrCreateElement(&dom->documentNode(), String(L"settings/window"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->name(), String(L"window"));
    EXPECT_EQ(findOrCreateElement(&dom->documentNode(), String(L"settings/window")), inner);
    EXPECT_EQ(dump(*dom), L"[settings[window]]");
}

TEST(DomTest, SetAttributeReplacesInPlaceAndAppendsNewNames) {
    DomElement e(String(L"e"));
    e.setAttribute(String(L"a"), String(L"1"));
    e.setAttribute(String(L"b"), String(L"2"));
    e.setAttribute(String(L"a"), String(L"3"));
    EXPECT_EQ(dump(e), L"e{a=3,b=2}");
    EXPECT_TRUE(e.hasAttribute(String(L"b")));
    EXPECT_FALSE(e.hasAttribute(String(L"B")));
}

TEST(DomTest, EnterWalksSameNamedChildrenInOrderAndNamesAdvanceIndependently) {
    auto dom = parsed(L"<r><n i='1'/><x i='a'/><n i='2'/><x i='b'/><n i='3'/></r>");
    DomCursor cursor = dom->cursor();
    ASSERT_TRUE(cursor.enter(String(L"r")));
    auto id = [&cursor] { return cursor.currentNode()->attribute(String(L"i")); };

    ASSERT_TRUE(cursor.enter(String(L"n")));
    EXPECT_EQ(id(), String(L"1"));
    cursor.leave();
    ASSERT_TRUE(cursor.enter(String(L"x")));
    EXPECT_EQ(id(), String(L"a"));
    cursor.leave();
    ASSERT_TRUE(cursor.enter(String(L"n")));
    EXPECT_EQ(id(), String(L"2"));
    cursor.leave();
    ASSERT_TRUE(cursor.enter(String(L"n")));
    EXPECT_EQ(id(), String(L"3"));
    cursor.leave();
    EXPECT_FALSE(cursor.enter(String(L"n")));
    EXPECT_FALSE(cursor.isValid());
    cursor.leave();
    ASSERT_TRUE(cursor.enterFirst(String(L"n")));
    EXPECT_EQ(id(), String(L"1"));
}

TEST(DomTest, CursorOnLeafDescendsToAnEndNotIntoTheLeaf) {
    auto dom = parsed(L"<r>text<n/></r>");
    DomCursor cursor = dom->cursor();
    ASSERT_TRUE(cursor.enter(String(L"r")));
    cursor.descendFirst();
    ASSERT_NE(cursor.currentNode()->asText(), nullptr);
    EXPECT_FALSE(cursor.enter(String(L"n")));
    EXPECT_EQ(cursor.currentNode(), nullptr);
    EXPECT_FALSE(cursor.appendElement(String(L"m")));
    EXPECT_EQ(dump(*dom), L"[r[\"text\" n]]");
}

TEST(DomTest, NextVisitsEveryChildKindInOrder) {
    auto dom = parsed(L"<r>t<!--c--><![CDATA[d]]><e/></r>");
    DomCursor cursor = dom->cursor();
    ASSERT_TRUE(cursor.enter(String(L"r")));
    std::wstring seen;
    cursor.next();
    while (cursor.currentNode()) {
        seen += dump(*cursor.currentNode()) + L";";
        cursor.leave();
        cursor.next();
    }
    EXPECT_EQ(seen, L"\"t\";comment(c);cdata(d);e;");
}

TEST(DomTest, CloneCopiesAttributesAndSubtreeWithoutParent) {
    auto dom = parsed(L"<a z='1' y='2'><b>t</b><![CDATA[c]]></a>");
    DomElement* a = dom->documentElement();
    std::unique_ptr<DomNode> copy(a->clone());
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(dump(*copy), dump(*a));
    a->setAttribute(String(L"z"), String(L"changed"));
    EXPECT_NE(dump(*copy), dump(*a));
}

TEST(DomTest, ClearRemovesChildrenAndKeepsAttributes) {
    auto dom = parsed(L"<a k='v'><b/>text</a>");
    dom->documentElement()->clear();
    EXPECT_EQ(dump(*dom), L"[a{k=v}]");
}

TEST(DomTest, AttributeOfNonElementIsSharedEmptyAndNotFound) {
    DomText text(String(L"x"));
    bool found = true;
    EXPECT_EQ(&text.attribute(String(L"a"), &found), &sharedEmptyString());
    EXPECT_FALSE(found);
    EXPECT_TRUE(text.attribute(String(L"a")).empty());
}

TEST(DomTest, ReadAttributeConvertsOrLeavesValueAlone) {
    auto dom = parsed(L"<a n='42' d='2.5' bad='x4'/>");
    DomCursor cursor = dom->cursor();
    ASSERT_TRUE(cursor.enter(String(L"a")));
    int n = 0;
    double d = 0;
    int bad = 7;
    EXPECT_TRUE(cursor.readAttribute(String(L"n"), n));
    EXPECT_EQ(n, 42);
    EXPECT_TRUE(cursor.readAttribute(String(L"d"), d));
    EXPECT_DOUBLE_EQ(d, 2.5);
    EXPECT_FALSE(cursor.readAttribute(String(L"bad"), bad));
    EXPECT_FALSE(cursor.readAttribute(String(L"missing"), bad));
    EXPECT_EQ(bad, 7);
    EXPECT_TRUE(cursor.writeAttribute(String(L"w"), "v"));
    EXPECT_EQ(dump(*dom), L"[a{n=42,d=2.5,bad=x4,w=v}]");
}

TEST(DomTest, SwapChildrenReparentsBothSides) {
    auto one = parsed(L"<a/>");
    auto two = parsed(L"<b/>");
    one->documentNode().swapChildren(two->documentNode());
    EXPECT_EQ(one->documentElement()->name(), String(L"b"));
    EXPECT_EQ(one->documentElement()->parent(), &one->documentNode());
    EXPECT_EQ(two->documentElement()->parent(), &two->documentNode());
}

TEST(DomTest, VeryDeepTreeIsDestroyedWithoutExhaustingTheStack) {
    RCPtr<Dom> dom(new Dom);
    DomComposite* node = &dom->documentNode();
    for (int i = 0; i < 300000; ++i) node = static_cast<DomComposite*>(node->append(new DomElement(String(L"e"))));
    dom->reset();
    EXPECT_FALSE(dom->documentNode().hasChildren());
}

TEST(DomTest, AcceptReplaysTheTreeIntoAnArchive) {
    auto dom = parsed(L"<a k='v &amp; w'><b>x y</b><![CDATA[c]]><!--note--></a>");
    ArchiveXml target(Archive::Save);
    dom->documentNode().accept(target);
    RCPtr<Dom> copy(new Dom);
    target.swapDocument(*copy);
    EXPECT_EQ(dump(*copy), L"[a{k=v & w}[b[\"x y\"] cdata(c) comment(note)]]");
}

}  // namespace
}  // namespace vorn
