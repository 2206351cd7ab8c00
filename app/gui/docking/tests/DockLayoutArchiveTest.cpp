// Docking trees written into small XML layouts and read back: the shared
// keys and when they are written, the state a component comes back in,
// unknown classes, and components whose reading fails while their siblings
// are still read.
#include "app/gui/docking/DockLayoutArchive.h"
#include "app/gui/docking/DockSizer.h"
#include "app/gui/docking/tests/DockTestSupport.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Exception.h"
#include "framework/core/PropertyModel.h"
#include "framework/testsupport/ConsoleApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using docking_test::Leaf;
using docking_test::TestArea;

// A leaf that starts with fractions of its own, so that reading shows
// whether missing ones were reset.
class ArchivedLeaf : public Leaf {
public:
    // Both axes get 0.25 and 0.75, which match neither the 0.1 and 0.9 that the layouts below
    // carry nor the 0 expected for missing ones. A value left over from construction therefore
    // shows up in the checks.
    ArchivedLeaf() {
        layout().horz.frac1 = layout().vert.frac1 = 0.25;
        layout().horz.frac2 = layout().vert.frac2 = 0.75;
    }
};

// Fails its own keys after the shared ones, as a component whose reader
// meets data it cannot take.
class ThrowingLeaf : public Leaf {
public:
    // The shared keys are taken before the throw, so the failure comes from a component that is
    // already partly filled. It throws only while loading, and its text ends up after the class
    // name in the warning the tests compare.
    void serialize(Archive& ar) override {
        serializeCommon(ar);
        if (ar.isLoading()) throw Exception(String("bad split"));
    }
};

// The name given here is what the class attribute carries, and the lambda makes the object when
// that name is read. Plain Leaf gets no registration here, and the tests rely on it having none
// when they check what is left out of the written text.
CALVIX_REGISTER(registerDockClass(typeid(ArchivedLeaf), "ArchivedLeaf", [] { return new ArchivedLeaf; }))
CALVIX_REGISTER(registerDockClass(typeid(ThrowingLeaf), "ThrowingLeaf", [] { return new ThrowingLeaf; }))

String writeArea(DockArea& area) {
    ArchiveXml writer(Archive::Save);
    {
        // The inner block destroys the root element before the text is taken, so toString sees a
        // finished document.
        ArchiveElement root(writer, L"layout");
        area.serialize(writer);
    }
    String text;
    writer.toString(text, false);
    return text;
}

// Keeps the area alive after readArea returns, because the tests go on to inspect the components
// that hang from it.
struct ReadResult {
    std::unique_ptr<TestArea> area = std::make_unique<TestArea>();
    std::vector<String> warnings;
};

// Reads into whatever area the result already holds, so a test can put content there first and see
// what reading does to it.
void readArea(const String& xml, ReadResult& result) {
    ArchiveXml reader(Archive::Load);
    // Connected before the text is parsed, so that nothing reported from then on is missed. The
    // lambda holds result by reference, which is fine because the reader dies at the end of this
    // function.
    reader.warnings().connect([&result](const String& text) { result.warnings.push_back(text); });
    reader.fromString(xml);
    ArchiveElement root(reader, L"layout");
    result.area->serialize(reader);
}

// The fractions are a separate argument so that a case can pass an empty text and leave both
// attributes out, while the other attributes stay the same.
String axis(const char* name, const char* fractions = " frac1=\"0.1\" frac2=\"0.9\"") {
    return String("<") + name + " position=\"1\" size=\"50\" min=\"0\" max=\"900\" autohide=\"-1\" best=\"-1\"" +
           fractions + " priority=\"0\"/>";
}

// The attributes are glued straight onto the closing quote of the class, so a non-empty text has
// to begin with a space. The inner text follows the size element, as the style element does in one
// case.
String component(const char* cls, const String& attributes = String(), const String& inner = String()) {
    return String("<component class=\"") + cls + "\"" + attributes + "><size priority=\"0\">" + axis("horz") +
           axis("vert") + "</size>" + inner + "</component>";
}

String inRow(const String& children) {
    return "<layout><component class=\"DockHBoxSizer\" title=\"\"><components>" + children +
           "</components></component></layout>";
}

TEST(DockLayoutArchive, ReadingTakesStatesFractionsClassesAndFailuresAsTheLayoutSays) {
    using S = DockState;
    // What one child must look like after reading. The defaults describe a docked leaf with frac1
    // of 0.1 that recorded no state change, so a case names only what differs.
    struct Expect {
        const char* cls;  // null: an empty entry
        // The state right after reading, then the state it would return to, then the state once
        // setVisible(true) has run. For a hidden leaf with unhidden="Floating" these are Hidden,
        // Floating, Floating.
        S state = S::Docked, unhidden = S::Docked, shownAgain = S::Docked;
        double horzFrac1 = 0.1;
        // The changes the leaf recorded, the new state first and the old one second. A new leaf is
        // docked, so reading Hidden gives one entry, Hidden from Docked, and a leaf read as docked
        // gives none.
        std::vector<Leaf::Change> changes = {};
    };
    struct Case {
        const char* name;
        String xml;
        std::vector<Expect> children;
        std::vector<String> warnings;
    };
    // In the failing case three components are written and two expected, since the throwing one in
    // the middle is dropped. In the style case the first leaf is dropped and the second remains.
    // That case lists no warnings because its message is checked by its beginning further down.
    const Case cases[] = {
        {"hidden with a state to return to comes back floating",
         inRow(component("ArchivedLeaf", " state=\"Hidden\" unhidden=\"Floating\"")),
         {{"ArchivedLeaf", S::Hidden, S::Floating, S::Floating, 0.1, {{S::Hidden, S::Docked}}}}, {}},
        {"hidden without one comes back docked", inRow(component("ArchivedLeaf", " state=\"Hidden\"")),
         {{"ArchivedLeaf", S::Hidden, S::Docked, S::Docked, 0.1, {{S::Hidden, S::Docked}}}}, {}},
        {"an auto-hidden component hears its state while it is read",
         inRow(component("ArchivedLeaf", " state=\"AutoHide\"")),
         {{"ArchivedLeaf", S::AutoHide, S::Docked, S::AutoHide, 0.1, {{S::AutoHide, S::Docked}}}}, {}},
        {"axes without fractions read them as 0",
         inRow("<component class=\"ArchivedLeaf\"><size priority=\"0\">" + axis("horz", "") + axis("vert", "") +
               "</size></component>"),
         {{"ArchivedLeaf", S::Docked, S::Docked, S::Docked, 0.0}}, {}},
        {"an unregistered class is an empty entry without a word",
         inRow(component("DockArea") + component("ArchivedLeaf")), {{nullptr}, {"ArchivedLeaf"}}, {}},
        {"a failing component is reported once and its siblings are read",
         inRow(component("ArchivedLeaf") + component("ThrowingLeaf") + component("ArchivedLeaf")),
         {{"ArchivedLeaf"}, {"ArchivedLeaf"}},
         {"Failed to read component 'ThrowingLeaf': bad split"}},
        {"a style the reader cannot parse is reported like any failure",
         inRow(component("ArchivedLeaf", String(), "<style>{best_width:</style>") + component("ArchivedLeaf")),
         {{"ArchivedLeaf"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult result;
        readArea(c.xml, result);
        // The cast checks the class of the root as well as its presence. A failed ASSERT leaves
        // the whole test, so the cases after it do not run.
        auto* row = dynamic_cast<DockHBoxSizer*>(result.area->content());
        ASSERT_NE(row, nullptr);
        // A sizer keeps no empty entries: they are dropped as it takes them.
        std::vector<const Expect*> live;
        // Collects the expectations that should have a child, so that index i means the same in
        // live and in the row. For the unregistered class, two entries shrink to one.
        for (const Expect& e : c.children)
            if (e.cls) live.push_back(&e);
        ASSERT_EQ(row->childCount(), int(live.size()));
        for (int i = 0; i < row->childCount(); ++i) {
            auto* leaf = dynamic_cast<Leaf*>(row->childAt(i));
            ASSERT_NE(leaf, nullptr);
            const Expect& e = *live[size_t(i)];
            EXPECT_EQ(dockClassName(*leaf), e.cls);
            EXPECT_EQ(leaf->parent(), row);
            EXPECT_EQ(leaf->area(), result.area.get());
            EXPECT_EQ(leaf->state(), e.state);
            EXPECT_EQ(leaf->unhiddenState(), e.unhidden);
            EXPECT_DOUBLE_EQ(leaf->layout().horz.frac1, e.horzFrac1);
            // Has to be an ASSERT, because the loop below indexes both lists by the expected size.
            ASSERT_EQ(leaf->changes.size(), e.changes.size());
            for (size_t k = 0; k < e.changes.size(); ++k) {
                EXPECT_EQ(leaf->changes[k].now, e.changes[k].now);
                EXPECT_EQ(leaf->changes[k].before, e.changes[k].before);
            }
            // Only Hidden counts as invisible; an auto-hidden leaf is still reported as visible.
            EXPECT_EQ(leaf->isVisible(), e.state != S::Hidden);
            // Comes after the checks above because it changes the state of a hidden leaf. An
            // auto-hidden one is visible already, so it stays AutoHide instead of going back to
            // Docked.
            leaf->setVisible(true);
            EXPECT_EQ(leaf->state(), e.shownAgain);
        }
        // The branch is picked by the word "style" in the case name, so renaming that case, or
        // using the word in another, changes which check runs. Only the start of the message is
        // compared, as the rest is the parser's own wording.
        if (std::string(c.name).find("style") != std::string::npos) {
            ASSERT_EQ(result.warnings.size(), 1u);
            EXPECT_TRUE(result.warnings[0].StartsWith("Failed to read component 'ArchivedLeaf': "))
                << result.warnings[0];
        } else {
            EXPECT_EQ(result.warnings, c.warnings);
        }
    }
}

TEST(DockLayoutArchive, ListsKeepEmptyEntriesForUnknownClassesAndDropFailedOnes) {
    ArchiveXml reader(Archive::Load);
    std::vector<String> warnings;
    reader.warnings().connect([&warnings](const String& text) { warnings.push_back(text); });
    // Four entries go in and three slots come out: the unknown class and the element without a
    // class each leave an empty slot, while the throwing one leaves none.
    reader.fromString("<list>" + component("DockArea") + component("ThrowingLeaf") + "<component/>" +
                      component("ArchivedLeaf") + "</list>");
    ArchiveElement root(reader, L"list");
    TestArea area;
    // The list starts with a leaf in it, so the size of three below also proves that reading
    // replaces the old entries instead of adding to them.
    std::vector<RefCountedGuardedPtr<DockComponent>> list{RefCountedGuardedPtr<DockComponent>(new Leaf)};
    serializeComponentList(reader, list, &area, &area);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FALSE(list[0]);
    EXPECT_FALSE(list[1]);  // no class at all: an empty entry too
    ASSERT_TRUE(list[2]);
    EXPECT_EQ(dockClassName(*list[2]), "ArchivedLeaf");
    // One warning for four entries: the two empty slots are made silently.
    EXPECT_EQ(warnings, std::vector<String>{"Failed to read component 'ThrowingLeaf': bad split"});
}

TEST(DockLayoutArchive, AnAreaWhoseRootFailsKeepsItsRootAndOneWhoseRootIsUnknownEndsEmpty) {
    ReadResult failing;
    // This handle keeps the first root alive on its own account, so the pointer compared after
    // reading is valid whether or not the area kept it.
    RefCountedGuardedPtr<Leaf> root(new Leaf);
    failing.area->setContent(root);
    readArea("<layout>" + component("ThrowingLeaf") + "</layout>", failing);
    EXPECT_EQ(failing.area->content(), root.get());
    EXPECT_EQ(failing.warnings.size(), 1u);

    ReadResult unknown;
    // The area starts with a root, so the null content below is the work of reading and not simply
    // how the area began.
    unknown.area->setContent(RefCountedGuardedPtr<Leaf>(new Leaf));
    readArea("<layout>" + component("DockArea") + "</layout>", unknown);
    EXPECT_EQ(unknown.area->content(), nullptr);
    EXPECT_TRUE(unknown.warnings.empty());
}

TEST(DockLayoutArchive, ADockedComponentWithDefaultsWritesOnlyItsClassAndSize) {
    TestArea area;
    RefCountedGuardedPtr<ArchivedLeaf> leaf(new ArchivedLeaf);
    area.setContent(leaf);
    const String text = writeArea(area);
    const String start = "<layout><size priority=\"0\">";
    ASSERT_TRUE(text.Contains(start)) << text;
    // Cuts the text after its second '>'. When the text opens with the start above, that removes
    // the layout tag and the area's own size tag, leaving the component's part to search. The
    // pattern below stops at size= because the number itself is not fixed by this test.
    const String body = text.AfterFirst('>').AfterFirst('>');
    EXPECT_TRUE(body.Contains("<component class=\"ArchivedLeaf\"><size priority=\"0\"><horz position=\"0\" size="))
        << text;
    // A docked component writes no state, which fits the reading side, where a missing state comes
    // back as Docked.
    EXPECT_FALSE(text.Contains("state=")) << text;
    EXPECT_FALSE(text.Contains("unhidden=")) << text;
    EXPECT_FALSE(text.Contains("<style")) << text;
    EXPECT_FALSE(text.Contains("fill_parent")) << text;
    // The floating element is written even though the area has no floating component.
    EXPECT_TRUE(text.EndsWith("</component><floating/></layout>")) << text;
}

TEST(DockLayoutArchive, ATreeReadBackWritesTheSameLayout) {
    TestArea area;
    RefCountedGuardedPtr<DockVBoxSizer> column(new DockVBoxSizer);
    RefCountedGuardedPtr<ArchivedLeaf> first(new ArchivedLeaf), second(new ArchivedLeaf);
    column->setTitle("Left column");
    column->appendChild(first);
    column->appendChild(second);
    first->setStyleValue("best_width", "120px");
    first->setFillParent(true);
    // Floating is set before hiding, so that there is a state other than the default to return to,
    // and both attributes appear in the text.
    second->setState(DockState::Floating);
    second->hide();
    area.setContent(column);
    area.addFloating(RefCountedGuardedPtr<ArchivedLeaf>(new ArchivedLeaf));

    const String written = writeArea(area);
    EXPECT_TRUE(written.Contains("state=\"Hidden\" unhidden=\"Floating\"")) << written;

    ReadResult result;
    readArea(written, result);
    EXPECT_TRUE(result.warnings.empty());
    auto* readColumn = dynamic_cast<DockVBoxSizer*>(result.area->content());
    ASSERT_NE(readColumn, nullptr);
    EXPECT_EQ(readColumn->titleText(), "Left column");
    ASSERT_EQ(readColumn->childCount(), 2);
    EXPECT_TRUE(readColumn->childAt(0)->fillParent());
    // Looks in the child's own sheet, and asserts because the next line dereferences the result.
    ASSERT_NE(readColumn->childAt(0)->styleSheet().lookupOwn("best_width"), nullptr);
    EXPECT_EQ(readColumn->childAt(0)->styleSheet().lookupOwn("best_width")->text, "120px");
    EXPECT_EQ(readColumn->childAt(1)->state(), DockState::Hidden);
    EXPECT_EQ(result.area->floatingComponents().size(), 1u);
    // The strongest check of the test: whatever the checks above do not look at must still survive
    // reading, as long as writing puts it in the text.
    EXPECT_EQ(std::string(writeArea(*result.area).utf8_str()), std::string(written.utf8_str()));
}

TEST(DockLayoutArchive, EmptyEntriesAndUnregisteredClassesAreNotWritten) {
    ArchiveXml writer(Archive::Save);
    TestArea area;
    // One empty entry, one unregistered Leaf and one registered leaf; only the last may reach the
    // text.
    std::vector<RefCountedGuardedPtr<DockComponent>> list{
        RefCountedGuardedPtr<DockComponent>(), RefCountedGuardedPtr<DockComponent>(new Leaf),
        RefCountedGuardedPtr<DockComponent>(new ArchivedLeaf)};
    {
        ArchiveElement root(writer, L"list");
        serializeComponentList(writer, list, &area, &area);
    }
    String text;
    writer.toString(text, false);
    const std::string xml(text.utf8_str());
    size_t components = 0;
    // The search would also count an element named "components", since it matches the same
    // beginning. The single hit therefore has to be the one component tag.
    for (size_t at = xml.find("<component"); at != std::string::npos; at = xml.find("<component", at + 1))
        ++components;
    EXPECT_EQ(components, 1u) << xml;
    EXPECT_TRUE(text.Contains("<component class=\"ArchivedLeaf\">")) << text;
    EXPECT_FALSE(text.Contains("class=\"\"")) << text;
}

TEST(DockLayoutArchive, BoxSizersAreReadByClassWithTheirOrientationsAndTitles) {
    ReadResult result;
    readArea(String("<layout><component class=\"DockVBoxSizer\" title=\"Left column\"><components>") +
                 "<component class=\"DockHBoxSizer\" title=\"Top row\"><components>" + component("ArchivedLeaf") +
                 "</components></component>" + component("ArchivedLeaf") + "</components></component></layout>",
             result);
    EXPECT_TRUE(result.warnings.empty());
    auto* column = dynamic_cast<DockVBoxSizer*>(result.area->content());
    ASSERT_NE(column, nullptr);
    // The layout text gives no orientation, so 8 here and 4 for the row below can only come from
    // the class that was created.
    EXPECT_EQ(column->boxOrientation(), 8);
    EXPECT_EQ(column->title(), String("Left column"));
    ASSERT_EQ(column->childCount(), 2);
    auto* row = dynamic_cast<DockHBoxSizer*>(column->childAt(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->boxOrientation(), 4);
    EXPECT_EQ(row->title(), String("Top row"));
    EXPECT_EQ(row->childCount(), 1);
}

TEST(DockSizerTitleProperty, EditsTheTitleUnderAppearanceAndReadsNothingOnceTheSizerIsGone) {
    PropertyModel model;
    // Declared outside the block so that this handle still holds the property after the sizer's
    // only handle in the test is gone.
    RCPtr<Property> title;
    {
        RefCountedGuardedPtr<DockSizer> row(new DockHBoxSizer);
        row->defineProperties(model);
        Property* found = model.findProperty(String("title"));
        ASSERT_NE(found, nullptr);
        title = RCPtr<Property>(found);
        EXPECT_EQ(title->label(), String("Title"));
        EXPECT_EQ(title->helpText(), String("Name of the sizer"));
        title->setValue(String("Pumps"));
        EXPECT_EQ(row->title(), String("Pumps"));
        // The title is changed on the sizer and read through the property, the reverse of the step
        // before. This shows that the property asks the sizer each time and keeps no copy of
        // "Pumps".
        row->setTitle(String("Sensors"));
        EXPECT_EQ(title->valueText(), String("Sensors"));
    }
    // The sizer is gone; the property outlives it harmlessly.
    EXPECT_EQ(title->valueText(), String());
    // Setting a value without a sizer must neither crash nor be remembered, so the text stays
    // empty afterwards.
    title->setValue(String("Nobody"));
    EXPECT_EQ(title->valueText(), String());
}

}  // namespace
}  // namespace vorn
