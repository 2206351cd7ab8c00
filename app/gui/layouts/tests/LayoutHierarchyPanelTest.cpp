// The layout hierarchy panel over a real document area: one check for a
// burst of changes, the context menu's states, drop places and indicators,
// the merged properties kept while the selection stays, and the shared
// panel of the view registry.
#include "app/gui/layouts/LayoutHierarchyPanel.h"

#include "app/gui/layouts/tests/LayoutWorld.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/testsupport/ScreenPixels.h"

#include <wx/filename.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace vorn {
namespace {

using layout_test::S;
using layout_test::settle;
using layout_test::u;

// Builds two pages, Fuel with two windows and Spark with one, and a hierarchy panel in a second
// frame. The tests drive the panel through select(), entries() and direct calls to its drag
// methods, then look the nodes up by title. They look them up again after a rebuild and do not
// carry a node pointer across it.
class LayoutHierarchyTest : public layout_test::LayoutWorld {
protected:
    LayoutHierarchyTest() {
        fuel = addPage("Fuel");
        addView(fuel, "Fuel Map");
        addView(fuel, "Fuel Trim");
        spark = addPage("Spark");
        addView(spark, "Knock Scope");
        settle();
        side = new wxFrame(nullptr, wxID_ANY, "side", wxPoint(960, 40), wxSize(300, 500));
        hierarchy = new LayoutHierarchyPanel(side);
        auto* fill = new wxBoxSizer(wxVERTICAL);
        fill->Add(hierarchy, 1, wxEXPAND);
        side->SetSizer(fill);
        side->Show();
        side->Layout();
        // The drop tests aim at the rows of windows and wizard steps, which lie below the top
        // levels, so those rows have to be shown.
        hierarchy->grid()->setAllExpanded(true);
        settle();
    }
    // The side frame has no parent, so the base fixture's frame does not take it along; it is
    // destroyed here, before the base destructor runs.
    ~LayoutHierarchyTest() override { testing_support::destroyAndWait(side); }
    // Searches direct children only. A null node gives null, so a lookup through a missing page
    // ends in a failed check and not in a crash.
    LayoutModelNode* child(LayoutModelNode* node, const char* title) {
        for (int i = 0; node && i < node->childCount(); ++i)
            if (node->childNode(i)->title() == S(title)) return node->childNode(i);
        return nullptr;
    }
    LayoutModelNode* pageNode(const char* title) { return child(hierarchy->layoutModel().topNode(), title); }
    // Takes indexes of the layout model, not rows of the grid. An empty list clears the selection.
    void select(std::vector<LayoutModelNode*> nodes) {
        ModelSelection selection;
        for (LayoutModelNode* node : nodes) selection.add(hierarchy->layoutModel().indexOfNode(node));
        hierarchy->grid()->setRootSelection(selection);
    }
    // Label to enabled, with the tab's shortcut left off.
    std::map<std::string, bool> entries() {
        // Filled anew on each call, so the states belong to the selection of that moment. Only the
        // top level is read: a submenu counts as one entry, and of two entries with the same label
        // the later one wins.
        gui::wx::MenuPopup menu;
        hierarchy->addContextMenuItems(menu, MenuStyleOwn, nullptr);
        std::map<std::string, bool> out;
        for (wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator()) out[item->GetItemLabelText().utf8_string()] = item->IsEnabled();
        return out;
    }

    WorkPage* fuel = nullptr;
    WorkPage* spark = nullptr;
    wxFrame* side = nullptr;
    // A child window of side, which destroys it, so nothing deletes it here.
    LayoutHierarchyPanel* hierarchy = nullptr;
};

TEST_F(LayoutHierarchyTest, TheTreeShowsTheLayoutAndABurstOfChangesGivesOneCheck) {
    EXPECT_EQ(u(hierarchy->title()), "Tab Windows");
    ASSERT_NE(pageNode("Fuel"), nullptr);
    ASSERT_NE(child(pageNode("Fuel"), "Fuel Map"), nullptr);
    // Lets checks still pending from the set-up run first, so they are not counted on top of the
    // one expected below.
    settle();
    const int before = hierarchy->checksRun();
    // No event loop runs between the six requests, so they are all waiting together when settle()
    // is reached.
    for (int i = 0; i < 6; ++i) hierarchy->rebuildModelLater();
    settle();
    EXPECT_EQ(hierarchy->checksRun(), before + 1);
    // The document area's own notices bring a new window in.
    addView(spark, "Spark Map");
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return child(pageNode("Spark"), "Spark Map") != nullptr; }))
        << "the check rebuilt the tree";

    // The selection survives a rebuild.
    select({pageNode("Fuel")});
    addView(fuel, "Fuel Cut");
    // Rebuilds at once: the kept selection and the new window are checked with no settle() in
    // between.
    hierarchy->refreshTree();
    ASSERT_EQ(hierarchy->selectedNodes().size(), 1u);
    EXPECT_EQ(u(hierarchy->selectedNodes()[0]->title()), "Fuel");
    EXPECT_NE(child(pageNode("Fuel"), "Fuel Cut"), nullptr);
}

// A panel as the Layout menu opens it: nothing expanded by hand. The
// pages show at once under a labelled top row.
TEST_F(LayoutHierarchyTest, AFreshPanelShowsThePagesUnderALabelledTopRow) {
    // The fixture's panel has already been expanded, so a second one is needed to see the tree as
    // it first opens.
    auto* fresh = new wxFrame(nullptr, wxID_ANY, "fresh", wxPoint(600, 40), wxSize(300, 500));
    auto* panel = new LayoutHierarchyPanel(fresh);
    auto* fill = new wxBoxSizer(wxVERTICAL);
    fill->Add(panel, 1, wxEXPAND);
    fresh->SetSizer(fill);
    fresh->Show();
    fresh->Layout();
    settle();
    // The view model lists the shown rows flat, top row and pages alike under the invalid index.
    // The top row and two pages make the three rows required below; a collapsed top row would
    // leave one.
    Model* shown = panel->grid()->viewModel();
    ASSERT_NE(shown, nullptr);
    std::vector<std::string> rows;
    for (int row = 0; row < shown->rowCount(ModelIndex()); ++row)
        rows.push_back(u(shown->text(shown->index(row, 0, ModelIndex()), DisplayRole)));
    ASSERT_GE(rows.size(), 3u) << "only the top row is shown";
    EXPECT_EQ(rows[0], wxTheApp->GetAppDisplayName().utf8_string());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Fuel"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Spark"), rows.end());
    testing_support::destroyAndWait(fresh);
}

TEST_F(LayoutHierarchyTest, TheMenusEntriesFollowHowManyRowsAreSelected) {
    select({child(pageNode("Fuel"), "Fuel Map"), child(pageNode("Fuel"), "Fuel Trim")});
    // at() throws for a missing label, so these lines check that the entry exists as well as its
    // state, while count() asks for its presence alone.
    std::map<std::string, bool> two = entries();
    EXPECT_FALSE(two.at("Show"));
    EXPECT_FALSE(two.at("Rename"));
    EXPECT_FALSE(two.at("Select Tab Icon"));
    EXPECT_TRUE(two.at("Delete"));
    EXPECT_TRUE(two.at("Refresh"));
    EXPECT_TRUE(two.count("Layout"));

    select({pageNode("Spark")});
    std::map<std::string, bool> one = entries();
    EXPECT_TRUE(one.at("Show"));
    EXPECT_TRUE(one.at("Rename"));
    EXPECT_TRUE(one.at("Select Tab Icon")) << "a page is a tab of the document area";
    EXPECT_TRUE(one.count("Spark")) << "the page's own menu, named like it";

    // With nothing selected Delete stays in the menu but is disabled.
    select({});
    EXPECT_FALSE(entries().at("Delete"));

    // Delete asks first; No keeps the page.
    select({pageNode("Spark")});
    {
        // The question's text is read from this scope, so it must be open before deleteSelected()
        // runs and be read before it closes.
        AutomationCallScope quiet;
        hierarchy->deleteSelected();
        EXPECT_EQ(quiet.text(), "Are you sure you want to delete the selected items?");
    }
    settle();
    EXPECT_NE(pageNode("Spark"), nullptr);
}

TEST_F(LayoutHierarchyTest, DropPlacesAndTheIndicatorOfOneDraggedNode) {
    using P = LayoutHierarchyPanel;
    // One row of the table: the pointer's y and the places the target allows, then the expected
    // answer. Both answer flags may be true, in which case inside counts; both false means after.
    struct Case {
        int y;
        bool insideOk, beforeOk, afterOk;
        bool before, inside;
    };
    // A row at 100 of height 21: upper half below 110, middle half 105..114.
    const Case cases[] = {
        {101, true, true, true, true, false},    // upper quarter: before
        {107, true, true, true, true, true},     // upper half and middle: inside wins
        {112, true, true, true, false, true},    // lower middle: inside
        {118, true, true, true, false, false},   // lower quarter: after
        {101, true, false, true, false, true},   // no before: the upper quarter is inside
        {118, true, true, false, false, true},   // no after: the lower quarter is inside
        {112, false, true, true, false, false},  // no inside: after
    };
    for (const Case& c : cases) {
        // Works on plain numbers, so no grid is needed. For y 107 the pointer is 7 pixels into the
        // row, which is in the upper half and in the middle half, so both flags are set. For y 118
        // it is in the lower quarter, which means after, or inside when after is not allowed.
        const P::DropPlace place = P::dropPlace(c.y, 100, 21, c.insideOk, c.beforeOk, c.afterOk);
        EXPECT_EQ(place.before, c.before) << c.y << c.insideOk << c.beforeOk << c.afterOk;
        EXPECT_EQ(place.inside, c.inside) << c.y << c.insideOk << c.beforeOk << c.afterOk;
    }

    settle();
    LayoutModelNode* map = child(pageNode("Fuel"), "Fuel Map");
    LayoutModelNode* trim = child(pageNode("Fuel"), "Fuel Trim");
    // Two steps: the node's index in the layout model, then the matching index in the grid's view,
    // whose row clientCellRect() needs.
    const ModelIndex sparkRow = hierarchy->grid()->fromRoot(hierarchy->layoutModel().indexOfNode(pageNode("Spark")));
    const wxRect rect = hierarchy->grid()->clientCellRect(sparkRow.row(), 0);
    // Half the row's height down, so the pointer is in the middle half and the expected place is
    // inside.
    const wxPoint over = hierarchy->grid()->viewport()->ClientToScreen(rect.GetPosition() + wxPoint(4, rect.height / 2));

    select({map, trim});
    hierarchy->onDragStart(over);
    EXPECT_EQ(hierarchy->dragList().size(), 2u);
    EXPECT_EQ(hierarchy->dropTarget(), nullptr) << "two dragged nodes show no indicator";
    EXPECT_TRUE(hierarchy->grid()->dropOntoIndex().isInvalid());
    // Each drag that is started is also ended, even when nothing was dropped, before the next one
    // begins.
    hierarchy->onDragEnd(true, over);

    select({map});
    hierarchy->onDragStart(over);
    ASSERT_EQ(hierarchy->dropTarget(), pageNode("Spark")) << "a docked window goes into a page";
    EXPECT_TRUE(hierarchy->dropPlacement().inside);
    EXPECT_EQ(hierarchy->grid()->dropOntoIndex(), sparkRow);
    {
        // The target row is framed: its top line differs from the same line
        // of a row that is no target.
        const ModelIndex fuelRow =
            hierarchy->grid()->fromRoot(hierarchy->layoutModel().indexOfNode(pageNode("Fuel")));
        const wxRect fuelRect = hierarchy->grid()->clientCellRect(fuelRow.row(), 0);
        // Counts the pixels that are not white in a strip two pixels high along the row's top
        // edge, read from the screen and not from the grid's state.
        const auto framed = [&](const wxRect& row) {
            wxWindow* viewport = hierarchy->grid()->viewport();
            const wxRect line(viewport->ClientToScreen(wxPoint(row.x, row.y)), wxSize(row.width, 2));
            testing_support::ScreenPixels pixels(line);
            int coloured = 0;
            for (int y = 0; y < line.height; ++y)
                for (int x = 0; x < line.width; ++x)
                    if (pixels.at(x, y).IsOk() && pixels.at(x, y) != *wxWHITE) ++coloured;
            return coloured;
        };
        // Declared outside the wait so that the failure message can print the last counts.
        int target = 0;
        int plain = 0;
        // Repaints on each pass, because the frame may reach the screen late. In a row 200 pixels
        // wide the strip has 400 pixels, of which more than 100 must be coloured. The count must
        // also beat that of the Fuel row, since text or grid lines there may be coloured too.
        ASSERT_TRUE(testing_support::runLoopUntil([&] {
            hierarchy->grid()->Refresh();
            hierarchy->grid()->Update();
            target = framed(rect);
            plain = framed(fuelRect);
            return target > rect.width / 2 && target > plain;
        })) << "framed " << target << " plain " << plain;
        // Saved before the drop, while the indicator is still drawn. The full flag creates missing
        // parent folders as well.
        const wxString folder(CALVIX_LAYOUT_SCREENSHOT_FOLDER);
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        EXPECT_TRUE(testing_support::ScreenPixels(hierarchy).image().SaveFile(folder + "/layout-hierarchy-drop.png",
                                                                              wxBITMAP_TYPE_PNG));
    }
    EXPECT_TRUE(hierarchy->onDrop(false, over));
    settle();
    // Both pages are checked, because a copy would also put the window under Spark.
    EXPECT_NE(child(pageNode("Spark"), "Fuel Map"), nullptr) << "moved onto the other page";
    EXPECT_EQ(child(pageNode("Fuel"), "Fuel Map"), nullptr);
    hierarchy->onDragEnd(false, over);
}

TEST_F(LayoutHierarchyTest, TheSameSelectionKeepsItsMergedPropertiesAndAnotherBuildsNew) {
    LayoutModelNode* map = child(pageNode("Fuel"), "Fuel Map");
    LayoutModelNode* trim = child(pageNode("Fuel"), "Fuel Trim");
    select({map, trim});
    // Holding the pointer keeps this model alive, so a later one cannot get the same address and
    // pass for it.
    const std::shared_ptr<PropertyModel> first = hierarchy->propertyModel();
    ASSERT_NE(first, nullptr);
    // The same two nodes in the opposite order, so the comparison must not depend on the order of
    // selection.
    select({trim, map});
    EXPECT_EQ(hierarchy->propertyModel(), first) << "the same objects reuse the merged model";
    select({map});
    const std::shared_ptr<PropertyModel> single = hierarchy->propertyModel();
    EXPECT_NE(single, first);
    select({});
    EXPECT_NE(hierarchy->propertyModel(), single) << "nothing selected: the panel's own properties";
}

// A wizard open for editing whose steps cannot be shown.
class LockedWizard : public ILayoutWizard {
public:
    // The page is a child of the given window, which destroys it; the wizard only keeps the
    // pointer.
    explicit LockedWizard(wxWindow* parent) : m_page(new WorkPage(parent)) { m_page->Hide(); }
    String title() const override { return S("Tour"); }
    String text() const override { return S("guided"); }
    gui::wx::Icon icon() const override { return gui::wx::Icon(); }
    WorkPage* page() const override { return m_page; }
    int stepCount() const override { return 2; }
    // Step 0 is "Unpaged" and step 1 "First", the one used as the drop target.
    String stepTitle(int step) const override { return step == 0 ? S("Unpaged") : S("First"); }
    String stepSecondaryText(int) const override { return String(); }
    std::vector<GuardedPtr<DockComponent>> stepWindows(int) const override { return {}; }
    // Throws in the middle of a drop, which is how the test makes a move fail after its target was
    // accepted.
    void setCurrentStep(int) override { throw Exception(S("The step is locked")); }

private:
    WorkPage* m_page;
};

TEST_F(LayoutHierarchyTest, ARefusedDropChangesNothingAndAFailingOneIsReportedAndNotDone) {
    // The screen point in the middle of a node's row. Rows move when the tree is rebuilt or
    // expanded, so it has to be worked out after the last such change.
    const auto rowPoint = [&](LayoutModelNode* node) {
        const ModelIndex row = hierarchy->grid()->fromRoot(hierarchy->layoutModel().indexOfNode(node));
        const wxRect rect = hierarchy->grid()->clientCellRect(row.row(), 0);
        return hierarchy->grid()->viewport()->ClientToScreen(rect.GetPosition() + wxPoint(4, rect.height / 2));
    };
    LayoutModelNode* map = child(pageNode("Fuel"), "Fuel Map");
    ASSERT_NE(map, nullptr);
    // A page onto a docked window's row: neither the window nor its page takes a page.
    select({pageNode("Spark")});
    const wxPoint overMap = rowPoint(map);
    hierarchy->onDragStart(overMap);
    EXPECT_EQ(hierarchy->dropTarget(), nullptr);
    // Called although no target was found, to check that the drop itself refuses too and does not
    // rely on the indicator.
    EXPECT_FALSE(hierarchy->onDrop(false, overMap));
    hierarchy->onDragEnd(true, overMap);
    settle();
    EXPECT_EQ(fuel->dockArea().childCount(), 2);
    EXPECT_NE(child(pageNode("Fuel"), "Fuel Map"), nullptr);

    LockedWizard wizard(side);
    LayoutModelHooks hooks;
    // The hook captures the local wizard by reference, so it may be called only while this test's
    // wizard exists.
    hooks.openWizards = [&] { return std::vector<ILayoutWizard*>{&wizard}; };
    setLayoutModelHooks(hooks);
    hierarchy->refreshTree();
    // The wizard's rows are new in the rebuilt tree, so it is expanded again before a point on the
    // step's row is taken.
    hierarchy->grid()->setAllExpanded(true);
    settle();
    // The row's text joins title() and text(): "Tour" and "guided" give "Wizard: Tour (guided)".
    LayoutModelNode* wizardNode = child(hierarchy->layoutModel().topNode(), "Wizard: Tour (guided)");
    ASSERT_NE(wizardNode, nullptr);
    LayoutModelNode* step = child(wizardNode, "First");
    ASSERT_NE(step, nullptr);
    // Looked up again, since the earlier pointer comes from the tree before the rebuild.
    map = child(pageNode("Fuel"), "Fuel Map");
    // The component is kept and not the node, so the last check can ask which page holds it
    // without going through the tree.
    DockComponent* mapComponent = map->element().dockComponent();
    ASSERT_NE(mapComponent, nullptr);
    select({map});
    const wxPoint overStep = rowPoint(step);
    hierarchy->onDragStart(overStep);
    ASSERT_EQ(hierarchy->dropTarget(), step) << "a wizard's step takes a docked window";
    {
        // The exception must not leave onDrop(): it returns false, and the message arrives in this
        // scope.
        AutomationCallScope call;
        EXPECT_FALSE(hierarchy->onDrop(false, overStep));
        EXPECT_EQ(call.text(), "The step is locked");
    }
    hierarchy->onDragEnd(false, overStep);
    settle();
    EXPECT_EQ(WorkPage::pageOfComponent(mapComponent), fuel)
        << "the component stays where it was";
    // Puts empty hooks back and rebuilds the tree while the wizard still exists, so that neither
    // refers to it after the test.
    setLayoutModelHooks(LayoutModelHooks());
    hierarchy->refreshTree();
    settle();
}

TEST_F(LayoutHierarchyTest, TheRegistrySharesOnePanelAndTheWindowsNodeCanBeSelected) {
    EXPECT_EQ(LayoutHierarchyPanel::instance(), hierarchy);
    // Asks for a panel in the main frame and gets the existing one, which lives in the side frame.
    wxWindow* made = ViewRegistry::instance().create(String("LayoutHierarchy"), frame);
    EXPECT_EQ(made, hierarchy);
    // Rooted at one page. It is made after the shared panel, so the next check shows that it does
    // not take that panel's place.
    auto* own = new LayoutHierarchyPanel(frame, LayoutTarget::page(spark));
    EXPECT_EQ(LayoutHierarchyPanel::instance(), hierarchy) << "a panel on its own root is not the shared one";

    // Takes the page itself, not a node, so the panel has to find the matching node.
    hierarchy->selectWindowNode(spark);
    ASSERT_EQ(hierarchy->selectedNodes().size(), 1u);
    EXPECT_EQ(u(hierarchy->selectedNodes()[0]->title()), "Spark");
    own->Destroy();
}

}  // namespace
}  // namespace vorn
