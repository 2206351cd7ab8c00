// What work pages share, with real windows: the pick-to-add commands (one
// view per picked object in the picker's order, skipped objects, a cancelled
// or missing picker), the walk over a component's children and the log line
// of an unloaded tab.
#include "app/base/session/Session.h"
#include "app/gui/docking/DockSizer.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/gui/workspace/WorkPageSupport.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/Logger.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::TestFrame;

// The smallest view that can be docked: the tests look only at the DockedWindow around it, its
// title and its place, so it has no content.
class ObjectView : public AppViewPanel {
public:
    explicit ObjectView(wxWindow* parent) : AppViewPanel(parent, "ObjectView") {}
};

// One call of the picker as the fixture's lambda saw it, kept so that a test can check what a
// command asked for and which window it named as the parent.
struct Picking {
    ObjectPickKind kind;
    String title;
    wxWindow* parent;
};

// Puts a work page in a real frame and installs a picker that answers from `picked` and `confirm`.
// The picker is set through a free function and captures this fixture, so it must be taken out
// again before the fixture goes.
struct PickFixture {
    PickFixture() : frame("pick to add", wxSize(800, 600)) {
        page = new WorkPage(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        // The tests address these by index: 0 is RPM, 1 MAP, 2 Skipped and 3 TPS.
        for (const char* name : {"RPM", "MAP", "Skipped", "TPS"})
            objects.push_back(definition.add(new vorncom::test::TestValue(definition.vyn.get(), String(name),
                                                                           vorncom::EcuDataRef{0x1000, 1, 0})));
        setObjectPicker([this](wxWindow* parent, Session*, ObjectPickKind kind, const String& title,
                               std::vector<vorncom::MetaObject*>& out) {
            // Recorded before the answer is decided, so a cancelled pick counts as asked too.
            pickings.push_back({kind, title, parent});
            if (!confirm) return false;
            out = picked;
            return true;
        });
    }
    ~PickFixture() { setObjectPicker(ObjectPicker()); }

    // Each object's view is titled after it; "Skipped" gets none.
    ObjectViewCreator creator() {
        return [](Session*, wxWindow* parent, vorncom::MetaObject* object) {
            // A null view pointer is how a creator declines an object.
            if (object->name() == String("Skipped")) return DockedViewPtr();
            return DockedViewPtr(new DockedWindow(new ObjectView(parent), object->name(), gui::wx::Icon(), 0));
        };
    }

    // Reads the titles in the order in which the dock area lists its children, which is what the
    // order checks rely on.
    std::vector<String> titles() const {
        std::vector<DockComponent*> children;
        page->dockArea().getChildren(children);
        std::vector<String> out;
        for (DockComponent* c : children) out.push_back(c->title());
        return out;
    }

    TestFrame frame;
    // Not owned here: the page is a child window of the frame, which destroys it.
    WorkPage* page;
    vorncom::test::TestDefinition definition;
    std::vector<vorncom::MetaObject*> objects;
    std::vector<vorncom::MetaObject*> picked;
    // False makes the picker answer as if cancelled, leaving `out` untouched.
    bool confirm = true;
    std::vector<Picking> pickings;
};

TEST(PickToAdd, PickedChannelsBecomeViewsInThePickersOrderWithThePageSwitches) {
    PickFixture f;
    // Switched off before anything is added, because the check below is that new views take over
    // the page's state.
    f.page->setShowTitleBars(false);
    // TPS, RPM, Skipped, MAP: unlike the order of creation, so the expected TPS, RPM, MAP can only
    // come from the picker's order.
    f.picked = {f.objects[3], f.objects[0], f.objects[2], f.objects[1]};
    EXPECT_TRUE(pickChannelsAndAddViews(f.page, f.creator()));
    ASSERT_EQ(f.pickings.size(), 1u);
    EXPECT_EQ(f.pickings[0].kind, ObjectPickKind::Channels);
    EXPECT_EQ(f.pickings[0].title, String("Pick Channel(s)"));
    EXPECT_EQ(f.pickings[0].parent, f.page);
    EXPECT_EQ(f.titles(), (std::vector<String>{String("TPS"), String("RPM"), String("MAP")}))
        << "the object without a view is skipped, the others keep their order";
    std::vector<DockComponent*> children;
    f.page->dockArea().getChildren(children);
    for (DockComponent* c : children) EXPECT_FALSE(c->showTitleBar()) << "the page's switch";
    const auto at = [](const DockComponent* c) { return wxPoint(c->layout().horz.position, c->layout().vert.position); };
    EXPECT_NE(at(children[0]), at(children[1])) << "each goes to free space of its own";
}

TEST(PickToAdd, EachCommandAsksItsPickerAndACancelAddsNothing) {
    PickFixture f;
    f.confirm = false;
    // The commands differ in signature, some taking a creator and some not; wrapping each in a
    // function of the page alone lets one loop run them all.
    struct Case {
        const char* name;
        std::function<bool(WorkPage*)> command;
        ObjectPickKind kind;
        const char* title;
    };
    // The lambdas in the table hold this by reference, so it has to live as long as the table
    // does.
    const ObjectViewCreator creator = f.creator();
    const Case cases[] = {
        {"channels", [&](WorkPage* p) { return pickChannelsAndAddViews(p, creator); }, ObjectPickKind::Channels,
         "Pick Channel(s)"},
        {"log map controls", [](WorkPage* p) { return pickLogMapsAndAddControls(p); }, ObjectPickKind::LogMaps,
         "Pick Log Map(s)"},
        {"log map views", [&](WorkPage* p) { return pickLogMapsAndAddViews(p, creator); }, ObjectPickKind::LogMaps,
         "Pick Log Map(s)"},
        {"log map slices", [](WorkPage* p) { return pickLogMapsAndAddSliceViews(p); }, ObjectPickKind::LogMaps,
         "Pick Log Map(s)"},
        {"target views", [&](WorkPage* p) { return pickLogMapTargetsAndAddViews(p, creator); },
         ObjectPickKind::LogMapTargets, "Pick Log Map Target(s)"},
        {"target slices", [](WorkPage* p) { return pickLogMapTargetsAndAddSliceViews(p); },
         ObjectPickKind::LogMapTargets, "Pick Log Map Target(s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page and the fixture are shared by all cases, so the record starts empty for each
        // and a count of one belongs to this command.
        f.pickings.clear();
        EXPECT_FALSE(c.command(f.page));
        ASSERT_EQ(f.pickings.size(), 1u);
        EXPECT_EQ(f.pickings[0].kind, c.kind);
        EXPECT_EQ(f.pickings[0].title, String(c.title));
        EXPECT_TRUE(f.titles().empty());
    }

    // Log map views join the page as it places new windows.
    f.confirm = true;
    f.picked = {f.objects[1], f.objects[0]};
    EXPECT_TRUE(pickLogMapsAndAddViews(f.page, creator));
    EXPECT_EQ(f.titles(), (std::vector<String>{String("MAP"), String("RPM")}));

    // Without a picker, and without a page, nothing is asked or added.
    setObjectPicker(ObjectPicker());
    // Drops the record of the confirmed pick above, which would otherwise fail the check that
    // nothing was asked.
    f.pickings.clear();
    EXPECT_FALSE(pickChannelsAndAddViews(f.page, creator));
    EXPECT_FALSE(pickChannelsAndAddViews(nullptr, creator));
    EXPECT_TRUE(f.pickings.empty());
    // Still just MAP and RPM from the confirmed pick.
    EXPECT_EQ(f.titles().size(), 2u);
}

TEST(WorkPageSupport, TheChildWalkStopsWhereTheVisitorSaysSo) {
    RefCountedGuardedPtr<DockComponent> column(createDockVBoxSizer());
    std::vector<DockComponent*> inner;
    // The children are of one kind, so only their addresses tell them apart; `inner` keeps these
    // in the order of appending.
    for (int i = 0; i < 3; ++i) {
        RefCountedGuardedPtr<DockComponent> child(createDockHBoxSizer());
        column->appendChild(child);
        inner.push_back(child.get());
    }
    ASSERT_EQ(column->childCount(), 3);
    std::vector<DockComponent*> seen;
    visitChildren(column.get(), [&seen](DockComponent* c) {
        seen.push_back(c);
        return true;
    });
    EXPECT_EQ(seen, inner);
    seen.clear();
    visitChildren(column.get(), [&seen](DockComponent* c) {
        seen.push_back(c);
        // After the first child the size is 1 and the walk goes on; after the second it is 2, the
        // visitor returns false and the third child is not seen.
        return seen.size() < 2;
    });
    EXPECT_EQ(seen, (std::vector<DockComponent*>{inner[0], inner[1]}));
    // A null parent is accepted; the call has only to return.
    visitChildren(nullptr, [](DockComponent*) { return true; });
}

// Writes into the test's own vector by reference, because the policy itself is handed over to the
// logger while the lines are read after that logger has been removed.
class LogLines : public logging::LoggerPolicy {
public:
    explicit LogLines(std::vector<std::string>& lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines.push_back(line); }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
};

TEST(WorkPageSupport, AnUnloadedTabIsOneInformationLineWithItsTitle) {
    // Logged before the capturing logger is installed, so the last check can show that this title
    // never reaches it.
    logUnloadingTab(String("Without a log"));
    std::vector<std::string> lines;
    logging::Logger::install(std::make_unique<logging::Logger>(std::make_unique<LogLines>(lines)));
    logUnloadingTab(String("Engine"));
    // Taken out before the checks, so that the installed logger does not keep a reference to
    // `lines` past the end of the test.
    logging::Logger::install(nullptr);
    std::string all;
    // Joined so that the checks do not depend on how the logger splits its text over calls of
    // write.
    for (const std::string& line : lines) all += line;
    EXPECT_NE(all.find("Unloading tab: Engine"), std::string::npos) << all;
    EXPECT_NE(all.find(logging::levelName(int(logging::Level::Info))), std::string::npos) << all;
    EXPECT_EQ(all.find("Without a log"), std::string::npos);
}

}  // namespace
}  // namespace vorn
