// SetProperty as a client calls it late-bound, on real windows: a view
// named through its docked window, pinned and floated, sized and placed;
// grids, tree grids and combo boxes selected, expanded and scrolled; pages
// of tab controls, page containers and the preferences; spin boxes and the
// knob dialog; the calibration browser, a file field and the installed-ECU
// pickers; the user settings read back at their defaults and again from
// the user's file; the mediator's reset question; and plain windows: text
// entries, check boxes, sizes, places, native scrolling and a maximised
// frame.
#include "app/base/core/TemporaryFiles.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/automation/ComApplication.h"
#include "app/gui/automation/WindowProperties.h"
#include "app/gui/automation/tests/FakeHost.h"
#include "app/gui/automation/tests/LateBound.h"
#include "app/gui/automation/tests/LevelView.h"
#include "app/gui/automation/tests/OptionsObjects.h"
#include "app/gui/docking/DockDocument.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/DockedWindowPanel.h"
#include "app/gui/docking/FloatFrame.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/docking/WorkspaceDockArea.h"
#include "app/gui/install/InstalledEcuPicker.h"
#include "app/gui/layouts/CalBrowser.h"
#include "app/gui/layouts/FileBrowserPanel.h"
#include "app/gui/layouts/FileBrowserToolBar.h"
#include "app/gui/settings/PreferencesDialog.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/AppFolders.h"
#include "framework/core/FsPath.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/ProxyTestSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

using namespace vorn;
using namespace vorn::automation;
using namespace vorn::automation::testing;
using com::AutomationValue;
using qvcore::EcuNameAndVersion;
using qvcore::nameAndVersionKey;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

namespace {

// A path from a temporary folder: its bytes are UTF-8, not ANSI as text() takes.
AutomationValue pathText(const std::string& path) { return AutomationValue::text(toUtf16(fromNativePath(path))); }
AutomationValue boolean(bool on) { return AutomationValue::boolean(on); }

// Each test runs against one real frame, one fake host and one application object of its own.
// Calls go through the late-bound entry point, not straight to the property code, so the tests see
// the result codes a client gets. Members are built in the order they are declared: the frame
// exists before the constructor body hands it to the host.
struct PropertyWorld : ::testing::Test {
    PropertyWorld() {
        // Error text left behind by an earlier test must not be taken for one that this test's
        // calls produced.
        setLastError(String());
        host.main = frame.frame;
    }
    // The body of a destructor runs before any member is destroyed, so the application gives up
    // its reference while the host and the frame still exist. The host lets go of the frame first
    // and is not left naming a window about to go.
    ~PropertyWorld() override {
        host.main = nullptr;
        application->Release();
    }
    // SetProperty on the window named by its id, the member's own result.
    HRESULT set(const wxWindow* window, const char* name, AutomationValue value) {
        // The value is taken by value and then moved on. The tables below hold const rows, so each
        // call copies the row's value and leaves the row as it was.
        return method(application, "SetProperty", {byId(window), text(name), std::move(value)}).member();
    }
    // A child of the frame filling it, laid out and on the screen.
    template <class W>
    W* fill(W* window) {
        // The frame takes over the sizer, and setting a second one deletes the first, so a test
        // calls this once, with the single window that is to hold everything else. Proportion 1
        // with wxEXPAND stretches that window in both directions.
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(window, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        // Being on the screen is not enough, because the window may still have the size it was
        // created with. The frame is 420 high, so a child that fills it passes 100 easily. The
        // checks here are EXPECT and not ASSERT because a gtest ASSERT returns void, and this
        // function returns the window.
        EXPECT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen() && window->GetSize().y > 100; }));
        // Sizes read before a window manager has framed and sized the frame
        // change under the test.
        EXPECT_TRUE(vorn::testing_support::waitUntilPlaced(window));
        return window;
    }

    vorn::testing_support::TestFrame frame{"window properties", wxSize(640, 420)};
    FakeHost host;
    // The object is created with a plain new and given up with Release in the destructor. It must
    // not be deleted directly, nor held by a smart pointer that deletes.
    ComApplication* application = new ComApplication;
};

}  // namespace

using WindowProperties = PropertyWorld;

// The view's own property comes first, whether the client names the view's
// window or the docked window that shows it; "pinned" is left to the dock
// area, and the docked window floats, takes its size and place, and docks.
TEST_F(WindowProperties, AViewThroughItsDockedWindowIsSetPinnedFloatedSizedAndPlaced) {
    auto* workspace = fill(new WorkspaceDockArea(frame.frame));
    auto* page = new wxPanel(workspace);
    RefCountedGuardedPtr<DockComponent> document(new DockDocument(page));
    // The document goes in before the view is docked, since the docking call below places the view
    // to the left of this document and needs it in the area already.
    workspace->setContent(document);
    auto* view = new LevelView(workspace);
    RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String("Level"), gui::wx::Icon(), 0));
    ASSERT_TRUE(workspace->dockComponent(docked.get(), DockLeft, document.get()));
    workspace->applyGeometry();
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }));
    DockedWindowPanel* panel = docked->panel();
    ASSERT_NE(panel, nullptr);

    // Two windows lead to the same property. The first call names the view itself and the second
    // the panel around it, and both must change the one field of the view. The values 4 and 6
    // differ so that the second check cannot pass on what the first call wrote.
    EXPECT_EQ(set(view, "level", i4(4)), hresult::S_OK);
    EXPECT_EQ(view->level, 4);
    EXPECT_EQ(set(panel, "level", i4(6)), hresult::S_OK);
    EXPECT_EQ(view->level, 6) << "the docked window's panel names the view it shows";

    // Unpinning turns the docked window into an auto-hide one, and pinning docks it again. The
    // first call names the panel and the second the view, so both ways to the docked window are
    // used for this property too.
    EXPECT_EQ(set(panel, "pinned", boolean(false)), hresult::S_OK);
    EXPECT_EQ(docked->state(), DockState::AutoHide);
    workspace->closeAutoHidePanel(false);
    EXPECT_EQ(set(view, "pinned", boolean(true)), hresult::S_OK);
    EXPECT_EQ(docked->state(), DockState::Docked);
    // The page is the document's own panel: it lies in the same workspace, but no docked window
    // wraps it. Pinning it is an error, while "float" on the same page further down answers S_OK
    // and does nothing. The two names differ here on purpose, and a change that makes them alike
    // breaks one of the checks.
    EXPECT_EQ(set(page, "pinned", boolean(true)), hresult::E_INVALIDARG) << "no view: nothing to pin";

    EXPECT_EQ(set(panel, "float", boolean(true)), hresult::S_OK);
    ASSERT_EQ(docked->state(), DockState::Floating);
    // A docked window has a float frame only while it floats; after it docks again, the test
    // expects null. The pointer is therefore fetched after the state has changed and is not used
    // once the window is back in its place.
    FloatFrame* floating = docked->floatFrame();
    ASSERT_NE(floating, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return floating->IsShownOnScreen(); }));
    // The size is read once the frame is on the screen, as its height is the value that must
    // survive the change of width.
    const wxSize before = floating->GetSize();
    // The call names the panel, but the floating frame around it takes the size. A name ending in
    // _dp is scaled by the window's DPI: 300 stays 300 pixels at 96 DPI and becomes 450 at 144. A
    // name ending in _px is taken as it stands, so 222 below is 222 on any screen, and the scaled
    // width from this step must still be there.
    EXPECT_EQ(set(panel, "width_dp", i4(300)), hresult::S_OK);
    EXPECT_EQ(floating->GetSize(), wxSize(gui::wx::scaleInt(panel, 300), before.y));
    EXPECT_EQ(set(panel, "height_px", i4(222)), hresult::S_OK);
    EXPECT_EQ(floating->GetSize(), wxSize(gui::wx::scaleInt(panel, 300), 222));
    // The target is worked out from where the frame is now, because a window manager may have put
    // it anywhere: a frame at y 100 is asked to go to 137. The move may arrive later than the call
    // returns, hence the wait for the position, which also requires that x has not changed.
    const wxPoint at = floating->GetPosition();
    EXPECT_EQ(set(panel, "pos_y_px", i4(at.y + 37)), hresult::S_OK);
    EXPECT_TRUE(runLoopUntil([&] { return floating->GetPosition() == wxPoint(at.x, at.y + 37); }))
        << floating->GetPosition().x << "," << floating->GetPosition().y;

    EXPECT_EQ(set(panel, "float", boolean(false)), hresult::S_OK);
    EXPECT_EQ(docked->state(), DockState::Docked);
    EXPECT_EQ(docked->floatFrame(), nullptr);
    EXPECT_EQ(set(page, "float", boolean(true)), hresult::S_OK) << "no docked window: nothing happens";
    EXPECT_EQ(docked->state(), DockState::Docked);
    workspace->closeAutoHidePanel(false);
}

// A docked view's place and size are integer properties: a text is taken
// only as the whole number it is ("1e3" once became 1, raised to the
// view's least width, and " 8 " failed the call after the width before it
// was written), and a refused SetProperties writes none of its values.
TEST_F(WindowProperties, ADockedViewsSizeTakesOnlyWholeNumbersAndARefusalWritesNothing) {
    // A view placed on a page, where its docked window's place and size are
    // its properties.
    auto* placed = fill(new PlacedDockAreaWindow(frame.frame));
    auto* view = new LevelView(placed);
    RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String("Level"), gui::wx::Icon(), 0));
    // There is no other component in this area to dock against, so the anchor is null and the view
    // goes inside the area itself.
    ASSERT_TRUE(placed->area()->dockComponent(docked.get(), DockInside, nullptr));
    placed->area()->applyGeometry();
    // Reads a property straight from the view's own model and not through the automation object,
    // so a wrong write cannot be hidden by an equally wrong read. The walk visits the properties
    // under the root node; if none has the name, the result is a default Variant, whose type is
    // not UInt32.
    const auto property = [&](const char* name) {
        Variant value;
        forEachProperty(view->propertyModel()->rootNode(), [&](Property& p) {
            if (p.name() == String(name)) value = p.valueVariant();
        });
        return value;
    };
    // The wait is for the type as well as for the window: until "width" holds an unsigned number
    // there is no width to compare with, and the value read below would mean nothing.
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen() && property("width").type() == Variant::UInt32; }))
        << "placed, the view has its size";
    const uint32_t width = property("width").toUInt();
    const int32_t level = view->level;
    // Each text begins like a number but is not a whole one: an exponent, a fraction, both a
    // fraction and an exponent, and a unit at the end. "2.5e9" would be 2,500,000,000, which is
    // whole in value and fits 32 unsigned bits but not 32 signed ones; it is refused like the
    // others.
    for (const char* given : {"1e3", "1.5", "2.5e9", "300px"}) {
        SCOPED_TRACE(given);
        EXPECT_EQ(set(view, "width", text(given)), hresult::E_INVALIDARG);
        EXPECT_EQ(property("width").toUInt(), width);
        // The level is valid and stands before the bad width. Were the values written one by one
        // as they are checked, the level would already be 5 higher when the width is refused, so
        // the unchanged level shows that the checking comes before the first write.
        const Answer plural = method(application, "SetProperties",
                                     {byId(view), options({{"level", i4(level + 5)}, {"width", text(given)}})});
        EXPECT_EQ(plural.member(), hresult::E_INVALIDARG);
        // The description must quote the text the client sent, for example "1e3" in quotation
        // marks followed by "is not a", so that a caller who passed several values can tell which
        // one was refused.
        EXPECT_NE(plural.description.utf8_string().find(std::string("\"") + given + "\" is not a"), std::string::npos)
            << plural.description.utf8_string();
        EXPECT_EQ(view->level, level) << "nothing is written";
        EXPECT_EQ(property("width").toUInt(), width);
    }
    // The new width is larger than the present one, so a least width cannot change the result. The
    // same call gives "x" as " 8 ": spaces around a whole number are allowed, unlike a unit after
    // it.
    const uint32_t wider = width + 40;
    const Answer both = method(application, "SetProperties",
                               {byId(view), options({{"level", i4(level + 5)},
                                                     {"width", text(std::to_string(wider).c_str())},
                                                     {"x", text(" 8 ")}})});
    EXPECT_EQ(both.hr, hresult::S_OK) << both.description.utf8_string();
    EXPECT_EQ(view->level, level + 5);
    // The level is there as soon as the call returns, but the width is waited for, since the
    // view's geometry may follow later through the event loop.
    EXPECT_TRUE(runLoopUntil([&] { return property("width").toUInt() == wider; })) << property("width").toUInt();
}

// Whole numbers select a grid's row, any other value is a selection's text
// form; a combo box takes numbers only; a tree grid expands and collapses;
// a grid scrolls one coordinate and keeps the other.
TEST_F(WindowProperties, GridsAndCombosAreSelectedExpandedAndScrolled) {
    auto* panel = fill(new wxPanel(frame.frame));
    std::unique_ptr<proxy_test::TableModel> table(new proxy_test::TableModel);
    table->columns = 3;
    // The content must be larger than the grid both ways or nothing could scroll. Sixty rows of 20
    // make 1200 against a height of 150, and three columns of 150 make 450 against a width of 200,
    // so the vertical positions 100 and 60 used below are well within reach.
    for (int r = 0; r < 60; ++r) table->cells.push_back({String::Format("r%d", r), String("b"), String("c")});
    auto* grid = new gui::wx::ModelGrid(panel);
    grid->SetSize(wxSize(200, 150));
    grid->setModel(table.get());
    grid->setDefaultRowHeight(20.0f);
    for (int c = 0; c < 3; ++c) grid->setColWidth(c, 150.0f);
    grid->setSelectionUnit(3);
    proxy_test::TextTreeModel tree;
    // Five top nodes with three children each: 5 rows while collapsed, and 5 + 15 = 20 when
    // everything is expanded.
    for (int i = 0; i < 5; ++i) {
        RCPtr<proxy_test::TextNode> top = tree.add(L"top");
        for (int j = 0; j < 3; ++j) tree.add(L"child", top.get());
    }
    auto* treeGrid = new gui::wx::TreeGrid(panel);
    treeGrid->SetPosition(wxPoint(210, 0));
    treeGrid->SetSize(wxSize(200, 150));
    treeGrid->setModel(&tree);
    auto* combo = new gui::wx::ComboBox(panel, String(), {String("one"), String("two"), String("three")});
    combo->SetPosition(wxPoint(0, 160));
    ASSERT_TRUE(runLoopUntil([&] { return grid->IsShownOnScreen() && treeGrid->IsShownOnScreen(); }));

    // The selection is built apart from the grid and turned into its JSON text, which is the form
    // a client sends. The same object then serves as the expected value, so the text must come
    // back as an equal selection.
    ModelSelection cell(table->index(4, 1, rootIndex()));
    const std::string cellText = cell.toJson(table.get()).utf8_string();
    struct Selection {
        const char* what;
        wxWindow* window;
        AutomationValue value;
        HRESULT hr;
        std::function<bool()> holds;
    };
    // The rows run in order on the same windows, and each condition relies on what the rows before
    // it left. After "the text form" the grid must keep that cell through every refusal. The
    // grid's rows are 0 to 59, so 60 is the first one too many, as 3 is for the three items of the
    // combo box. COM stores true as -1, yet here it must select row 1. A real is accepted by the
    // combo box but not by the grid. Insert a new row only where the state suits its neighbours.
    const Selection selections[] = {
        {"a row", grid, i4(2), hresult::S_OK, [&] { return grid->isSelected(2, 0) && grid->isSelected(2, 2) && !grid->isSelected(1, 0); }},
        {"true is row 1", grid, boolean(true), hresult::S_OK, [&] { return grid->isSelected(1, 1) && !grid->isSelected(2, 0); }},
        {"the text form", grid, text(cellText.c_str()), hresult::S_OK,
         [&] { return grid->selection() == cell && !grid->isSelected(1, 1); }},
        {"a real is read as text", grid, r8(2.0), hresult::E_INVALIDARG, [&] { return grid->selection() == cell; }},
        {"text that is no selection", grid, text("rows 1 to 3"), hresult::E_INVALIDARG,
         [&] { return grid->selection() == cell; }},
        {"a row the grid does not have", grid, i4(60), hresult::E_INVALIDARG, [&] { return grid->selection() == cell; }},
        {"an item", combo, i4(2), hresult::S_OK, [&] { return combo->currentIndex() == 2; }},
        {"a real number of an item", combo, r8(1.0), hresult::S_OK, [&] { return combo->currentIndex() == 1; }},
        {"text for a combo box", combo, text("two"), hresult::E_INVALIDARG, [&] { return combo->currentIndex() == 1; }},
        {"an item the combo box does not have", combo, i4(3), hresult::E_INVALIDARG,
         [&] { return combo->currentIndex() == 1; }},
        {"a window without a selection", panel, i4(1), hresult::E_INVALIDARG, [] { return true; }},
    };
    for (const Selection& s : selections) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(set(s.window, "selection", s.value), s.hr);
        EXPECT_TRUE(s.holds());
    }

    EXPECT_EQ(treeGrid->rowCount(), 5);
    EXPECT_EQ(set(treeGrid, "expand_all", boolean(true)), hresult::S_OK);
    EXPECT_EQ(treeGrid->rowCount(), 20);
    EXPECT_EQ(set(treeGrid, "expand_all", boolean(false)), hresult::S_OK);
    EXPECT_EQ(treeGrid->rowCount(), 5);
    EXPECT_EQ(set(combo, "expand_all", boolean(true)), hresult::S_OK) << "nothing to expand";

    int x = -1, y = -1;
    // The grid has not been scrolled yet, so x is expected to be 0. The start values of -1 make
    // sure that the zero was really read from the grid.
    EXPECT_EQ(set(grid, "scroll_y", i4(100)), hresult::S_OK);
    grid->scrollPosition(x, y);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(x, 0);
    // Across, the grid scrolls in steps of its own.
    grid->scrollTo(40, 100);
    // The position reached is read back and not assumed to be 40, because the grid may round it to
    // one of its steps. It must be above zero, or the check that x stays would also pass for a
    // grid that resets x to 0 on each vertical scroll.
    int across = 0;
    grid->scrollPosition(across, y);
    ASSERT_GT(across, 0);
    EXPECT_EQ(set(grid, "scroll_y", i4(60)), hresult::S_OK);
    grid->scrollPosition(x, y);
    EXPECT_EQ(y, 60);
    EXPECT_EQ(x, across) << "the other coordinate stays";
    EXPECT_EQ(set(grid, "scroll_x", i4(0)), hresult::S_OK);
    grid->scrollPosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 60);
    EXPECT_EQ(set(grid, "scroll_x", text("right")), hresult::E_INVALIDARG) << "no number";
    grid->scrollPosition(x, y);
    EXPECT_EQ(x, 0);
}

// A page is named by its window id: a tab control and a page container
// show it, the preferences select it; an id no window has is refused, and a
// window that has no pages takes nothing.
TEST_F(WindowProperties, PagesAreShownByTheirWindowIds) {
    auto* panel = fill(new wxPanel(frame.frame));
    auto* tabs = new gui::wx::TabControl(panel);
    tabs->SetSize(wxSize(300, 150));
    std::vector<wxWindow*> tabPages;
    for (const char* label : {"first", "second", "third"}) {
        // The pages of a tab control are children of its page panel, while those of the page
        // container further down are children of the container itself. Both kinds are found by
        // window id alone.
        auto* page = new wxPanel(tabs->pagePanel());
        gui::wx::TabBarPage info;
        info.label = String(label);
        tabs->addPage(page, info);
        tabPages.push_back(page);
    }
    auto* container = new gui::wx::PageContainer(panel);
    container->SetPosition(wxPoint(310, 0));
    container->SetSize(wxSize(200, 150));
    std::vector<wxWindow*> containerPages;
    for (int i = 0; i < 2; ++i) {
        auto* page = new wxPanel(container);
        container->addPage(page);
        containerPages.push_back(page);
    }
    // The dialog is shown without blocking, so the test goes on while it is open. The check of the
    // first page fixes the starting point: the later change to the folders page is then a real
    // change.
    PreferencesDialog* preferences = showPreferences(frame.frame, PreferencesDialog::PageGeneral);
    ASSERT_NE(preferences, nullptr);
    ASSERT_EQ(preferences->pages()->currentPage(), preferences->generalPage());

    // "page" is the window whose id is sent and "expected" the one that must be showing
    // afterwards. They differ in the rows where the request has no effect.
    struct Row {
        const char* name;
        wxWindow* window;
        wxWindow* page;
        HRESULT hr;
        std::function<wxWindow*()> shown;
        wxWindow* expected;
    };
    // The order matters, since the expected pages follow from earlier rows. The container is sent
    // the id of a page that belongs to the tab control: it answers S_OK and keeps its own second
    // page. The plain panel has no pages, so the tab control inside it stays on the first tab,
    // which the second row chose. In the last row the preferences keep the folders page, because
    // the colours page was sent to the wrong window.
    const Row rows[] = {
        {"current_tab_id", tabs, tabPages[2], hresult::S_OK, [&] { return tabs->currentPage().window(); }, tabPages[2]},
        {"current_tab_id", tabs, tabPages[0], hresult::S_OK, [&] { return tabs->currentPage().window(); }, tabPages[0]},
        {"current_tab_id", container, containerPages[1], hresult::S_OK, [&] { return container->currentPage(); },
         containerPages[1]},
        {"current_tab_id", container, tabPages[1], hresult::S_OK, [&] { return container->currentPage(); },
         containerPages[1]},
        {"current_tab_id", panel, tabPages[1], hresult::S_OK, [&] { return tabs->currentPage().window(); }, tabPages[0]},
        {"preferences_page_id", preferences, preferences->foldersPage(), hresult::S_OK,
         [&] { return preferences->pages()->currentPage(); }, preferences->foldersPage()},
        {"preferences_page_id", panel, preferences->coloursPage(), hresult::S_OK,
         [&] { return preferences->pages()->currentPage(); }, preferences->foldersPage()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.page->GetId()));
        EXPECT_EQ(set(row.window, row.name, i4(row.page->GetId())), row.hr);
        EXPECT_EQ(row.shown(), row.expected);
    }
    // An id that names no window.
    const int nowhere = wxWindow::NewControlId();
    // The id is judged before the kind of window. A real page's id sent to a window without pages
    // got S_OK above, but an id that no window has fails for both names on the tab control,
    // although that is not the preferences dialog. Text in place of an id is refused for both
    // names as well.
    for (const char* name : {"current_tab_id", "preferences_page_id"}) {
        EXPECT_EQ(set(tabs, name, i4(nowhere)), hresult::E_INVALIDARG) << name;
        EXPECT_EQ(set(preferences, name, text("page")), hresult::E_INVALIDARG) << name;
    }
    // Destroying a top-level window in wxWidgets only schedules its deletion, so the event loop
    // has to run until the dialog is gone. Otherwise openPreferences() could still find it in a
    // later test.
    preferences->Destroy();
    runLoopUntil([] { return openPreferences() == nullptr; });
}

// Spin boxes take a whole number, the knob dialog a real one; a file field
// takes its path and tells its listeners; the calibration browser shows the
// folder, the name and the filters; the pickers of installed definitions
// select the identity of the JSON text.
TEST_F(WindowProperties, ValuesPathsFiltersAndIdentitiesReachTheirWindows) {
    // Declared before the other objects that use its paths: locals are destroyed in reverse order,
    // so the folder outlives them.
    vorn::testing_support::TempFolder folder;
    auto* panel = fill(new wxPanel(frame.frame));
    auto* spin = new gui::wx::SpinBox(panel, 0, 100, 5);
    auto* knob = new KnobDialog(frame.frame, String("Knob"), String("Value"));
    knob->setRange(0.0, 10.0);
    auto* field = new gui::wx::FileBrowseEdit(panel);
    field->SetPosition(wxPoint(0, 40));
    std::vector<String> told;
    // Collects every path the field announces. The table below compares the whole list, so a
    // missing, repeated or additional signal fails the check.
    field->pathChanged.connect([&](String path) { told.push_back(path); });

    struct Row {
        const char* name;
        wxWindow* window;
        AutomationValue value;
        HRESULT hr;
        std::function<bool()> holds;
    };
    const std::string chosen = folder.file("chosen.cal");
    // The spin box starts at 5 and runs from 0 to 100. A real is accepted when it is whole, as
    // 17.0 is. Text that merely starts with digits, such as "12abc", must not be read as 12, and
    // the knob refuses a decimal comma. After each refusal the value before it must still stand.
    // The last row sends a path to a plain panel: it succeeds, and the field's listeners still
    // have heard just one path.
    const Row values[] = {
        {"value", spin, i4(42), hresult::S_OK, [&] { return spin->value() == 42.0; }},
        {"value", spin, r8(17.0), hresult::S_OK, [&] { return spin->value() == 17.0; }},
        {"value", spin, text("lots"), hresult::E_INVALIDARG, [&] { return spin->value() == 17.0; }},
        {"value", spin, text("12abc"), hresult::E_INVALIDARG, [&] { return spin->value() == 17.0; }},
        {"value", knob, r8(2.5), hresult::S_OK, [&] { return knob->value() == 2.5; }},
        {"value", knob, text("1,5"), hresult::E_INVALIDARG, [&] { return knob->value() == 2.5; }},
        {"value", panel, i4(1), hresult::E_INVALIDARG, [] { return true; }},
        {"path", field, pathText(chosen), hresult::S_OK,
         [&] { return field->path() == fromNativePath(chosen) && told == std::vector<String>{fromNativePath(chosen)}; }},
        {"path", panel, pathText(chosen), hresult::S_OK, [&] { return told.size() == 1; }},
    };
    for (const Row& row : values) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(set(row.window, row.name, row.value), row.hr);
        EXPECT_TRUE(row.holds());
    }
    knob->Destroy();

    // Only "cals" and "inner" are created. The path ending in "missing" therefore leads nowhere,
    // and the browser has to climb one level to find a folder that exists.
    std::filesystem::create_directories(folder.file("cals/inner"));
    auto* browser = new layouts::CalBrowser(frame.frame, String("Open Calibration"), layouts::CalBrowserCalibration,
                                            false, String());
    EXPECT_EQ(set(browser, "path", pathText(folder.file("cals"))), hresult::S_OK);
    EXPECT_EQ(browser->currentFolder(), vorn::fromNativePath(folder.file("cals")));
    EXPECT_EQ(set(browser, "path", pathText(folder.file("cals/inner/missing"))), hresult::S_OK);
    EXPECT_EQ(browser->currentFolder(), vorn::fromNativePath(folder.file("cals/inner"))) << "the nearest folder, no question";
    EXPECT_EQ(set(browser, "file_name", text("tuned")), hresult::S_OK);
    EXPECT_EQ(browser->fileBrowser()->name(), String("tuned"));
    EXPECT_EQ(set(browser, "name_filter", text("ENGINE")), hresult::S_OK);
    EXPECT_EQ(set(browser, "version_filter", text("2.00")), hresult::S_OK);
    EXPECT_EQ(browser->toolBar()->ecuNameBox()->getValueString(), String("ENGINE"));
    EXPECT_EQ(browser->toolBar()->ecuVersionBox()->getValueString(), String("2.00"));
    for (const char* name : {"file_name", "name_filter", "version_filter"})
        EXPECT_EQ(set(panel, name, text("x")), hresult::S_OK) << name << ": other windows take nothing";
    browser->Destroy();

    // Two installed definitions in a store of the test's own.
    vorncom::EcuInstallHandler store(vorn::fromNativePath(folder.file("defs")), vorn::fromNativePath(folder.file("user")));
    for (const char* version : {"1.00", "2.00"}) {
        vorncom::Vyn vyn;
        vyn.setName(String("ENGINE"));
        vyn.setVersion(String(version));
        const std::vector<uint8_t> bytes = vorncom::writeVyn(vyn, vorncom::VynFileData());
        const std::string path = folder.file(std::string("engine-") + version + ".vyn");
        // The stream is a temporary, destroyed at the end of this statement, which flushes and
        // closes the file. The install on the next line therefore reads it complete. Binary mode
        // keeps the bytes from being altered by line-end conversion on Windows.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        store.installFile(fromNativePath(path));
    }
    auto* list = new qvcore::InstalledEcuPanel(panel, &store);
    list->SetPosition(wxPoint(0, 80));
    list->SetSize(wxSize(400, 200));
    auto* picker = new qvcore::InstalledEcuPicker(panel, &store);
    picker->SetPosition(wxPoint(410, 0));
    // Both definitions share the name ENGINE and differ in version alone, so picking 2.00 proves
    // that the version of the identity is used and not just its name.
    const std::string second = vorncom::EcuIdentity::fromNameAndVersion(String("ENGINE"), String("2.00")).toJson();
    EXPECT_EQ(set(list, "identity", text(second.c_str())), hresult::S_OK);
    ASSERT_NE(list->selectedEcu(), nullptr);
    EXPECT_EQ(nameAndVersionKey(list->selectedEcu()->identity), EcuNameAndVersion(String("ENGINE"), String("2.00")));
    EXPECT_EQ(set(picker, "identity", text(second.c_str())), hresult::S_OK);
    EXPECT_EQ(picker->valuePair(), EcuNameAndVersion(String("ENGINE"), String("2.00")));
    // Text that cannot be read as an identity is refused, and the choice made before it stays. The
    // same name with a valid identity, sent to the spin box, succeeds without effect: the kind of
    // window is no error here, but bad text is.
    EXPECT_EQ(set(picker, "identity", text("not an identity")), hresult::E_INVALIDARG);
    EXPECT_EQ(picker->valuePair(), EcuNameAndVersion(String("ENGINE"), String("2.00")));
    EXPECT_EQ(set(spin, "identity", text(second.c_str())), hresult::S_OK) << "other windows take nothing";
    // Both pickers hold a pointer to the store, which is a local of this test. Left to the frame
    // they would be destroyed with the fixture, after the store had gone, so they are taken down
    // here first.
    list->Destroy();
    picker->Destroy();
}

// "useDefaultSettings" reads the user settings from a file name nothing has
// used, so every value is its default and the user's file is neither read
// nor written; false reads the user's file again. The reset question is the
// mediator's, whatever the window.
TEST_F(WindowProperties, TheSettingsComeBackAtTheirDefaultsAndFromTheUsersFile) {
    // The settings and their path are shared by the whole process, so the path in force is kept
    // and put back at the end.
    const String previous = Settings::defaultPath();
    const String usersFile = appDataPath(String("user_settings.xml"));
    // The file differs from the defaults in two ways that can be seen: the safety warning is off,
    // where the default is on, and a marker that the defaults do not have holds 7. Either one
    // tells which source the settings were read from.
    const std::string usersText =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<user_settings>"
        "<options safety_warning=\"0\"/>"
        "<kvp><![CDATA[{\"automation/marker\":7,\"port/migrated_legacy\":true}]]></kvp></user_settings>\n";
    std::filesystem::create_directories(std::filesystem::path(usersFile.utf8_string()).parent_path());
    std::ofstream(usersFile.utf8_string(), std::ios::binary) << usersText;
    UserSettings& user = ::appSettings().user;
    // Set to the opposite of the default, so that the check after the switch can pass only if the
    // settings were really read anew.
    user.safetyWarning = false;

    EXPECT_EQ(set(frame.frame, "useDefaultSettings", boolean(true)), hresult::S_OK);
    EXPECT_TRUE(user.safetyWarning);
    EXPECT_FALSE(user.values().count(String("automation/marker")));
    // The new path must lie in the temporary folder and have no file behind it, even after the
    // settings have been read: reading the defaults must not create one.
    const String fresh = Settings::defaultPath();
    EXPECT_NE(fresh, usersFile);
    EXPECT_TRUE(fresh.StartsWith(temporaryFolder())) << fresh.utf8_string();
    EXPECT_FALSE(std::filesystem::exists(fresh.utf8_string()));

    EXPECT_EQ(set(frame.frame, "useDefaultSettings", boolean(false)), hresult::S_OK);
    EXPECT_EQ(Settings::defaultPath(), usersFile);
    EXPECT_FALSE(user.safetyWarning);
    EXPECT_EQ(user.value(String("automation/marker")).toInt(), 7);
    // The file is compared byte for byte with what the test wrote, which also catches a rewrite
    // that keeps the values but changes the form. The empty braces stand for the end-of-stream
    // iterator.
    std::ifstream again(usersFile.utf8_string(), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), usersText) << "nothing written over it";

    EXPECT_EQ(set(frame.frame, "ecu_reset_supress_popup", boolean(true)), hresult::S_OK);
    EXPECT_EQ(set(frame.frame, "ecu_reset_supress_popup", boolean(false)), hresult::S_OK);
    // The whole list is compared, so it shows the order of the two calls and also that the
    // settings calls before them were not recorded by the host.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"reset popup suppressed", "reset popup shown"}));

    // The path goes back before the reload, so the previous one is in force when the settings are
    // read again. The checks above are all EXPECT, which lets the test run on to this point after
    // a failure; an ASSERT would leave the process with this test's path.
    Settings::setDefaultPath(previous);
    user.reload();
}

// The names for any kind of window, and those of one kind refused on
// another: a text entry's text, a check box's state, a size or a place in
// 96-DPI units or pixels (the other coordinate kept), a window's native
// scroll position, and the status setting.
TEST_F(WindowProperties, PlainWindowsTakeTextCheckSizePlaceAndScroll) {
    auto* panel = fill(new wxPanel(frame.frame));
    auto* entry = new wxTextCtrl(panel, wxID_ANY, "before", wxPoint(0, 0), wxSize(160, -1));
    auto* box = new wxCheckBox(panel, wxID_ANY, "box", wxPoint(0, 40));
    auto* sized = new wxPanel(panel, wxID_ANY, wxPoint(200, 0), wxSize(120, 80));
    auto* scrolled = new wxScrolledWindow(panel, wxID_ANY, wxPoint(340, 0), wxSize(150, 150));
    // One scroll unit is 10 pixels and there are 100 units each way, a virtual area of 1000 by
    // 1000 in a window of 150. GetScrollPos counts units, so a position of 30 is 300 pixels down.
    scrolled->SetScrollbars(10, 10, 100, 100);
    ASSERT_TRUE(runLoopUntil([&] { return scrolled->IsShownOnScreen() && sized->IsShownOnScreen(); }));
    // Taken before any row moves the panel, as the row that sets x has to show that y is still
    // what it was.
    const wxPoint place = sized->GetPosition();

    struct Row {
        const char* what;
        wxWindow* window;
        const char* name;
        AutomationValue value;
        HRESULT hr;
        std::function<bool()> holds;
    };
    // The rows share their windows and run in order. Width is set first and then height, x first
    // and then y, and each check covers both numbers, so a setter that drops the other coordinate
    // fails. At 144 DPI the width of 100 becomes 150 pixels while the height of 50 stays 50. The
    // integer 0 clears the check box as false would. The two refused widths must leave the scaled
    // 100 in place, and "120px" must not be read as 120.
    const Row rows[] = {
        {"a text entry's text", entry, "text", text("typed"), hresult::S_OK, [&] { return entry->GetValue() == "typed"; }},
        {"text on a check box", box, "text", text("no"), hresult::E_INVALIDARG, [&] { return box->GetLabel() == "box"; }},
        {"checked", box, "checked", boolean(true), hresult::S_OK, [&] { return box->IsChecked(); }},
        {"checked on a text entry", entry, "checked", boolean(false), hresult::E_INVALIDARG,
         [&] { return entry->GetValue() == "typed" && box->IsChecked(); }},
        {"cleared", box, "checked", i4(0), hresult::S_OK, [&] { return !box->IsChecked(); }},
        {"width in 96-DPI units", sized, "width_dp", i4(100), hresult::S_OK,
         [&] { return sized->GetSize() == wxSize(gui::wx::scaleInt(sized, 100), 80); }},
        {"height in pixels", sized, "height_px", i4(50), hresult::S_OK,
         [&] { return sized->GetSize() == wxSize(gui::wx::scaleInt(sized, 100), 50); }},
        {"across in 96-DPI units", sized, "pos_x_dp", i4(210), hresult::S_OK,
         [&] { return sized->GetPosition() == wxPoint(gui::wx::scaleInt(sized, 210), place.y); }},
        {"down in pixels", sized, "pos_y_px", i4(30), hresult::S_OK,
         [&] { return sized->GetPosition() == wxPoint(gui::wx::scaleInt(sized, 210), 30); }},
        {"a width that is no number", sized, "width_px", text("wide"), hresult::E_INVALIDARG,
         [&] { return sized->GetSize().x == gui::wx::scaleInt(sized, 100); }},
        {"a width with a unit after it", sized, "width_px", text("120px"), hresult::E_INVALIDARG,
         [&] { return sized->GetSize().x == gui::wx::scaleInt(sized, 100); }},
        {"native scrolling down", scrolled, "scroll_y", i4(30), hresult::S_OK,
         [&] { return scrolled->GetScrollPos(wxVERTICAL) == 30 && scrolled->GetScrollPos(wxHORIZONTAL) == 0; }},
        {"and across", scrolled, "scroll_x", i4(20), hresult::S_OK,
         [&] { return scrolled->GetScrollPos(wxHORIZONTAL) == 20 && scrolled->GetScrollPos(wxVERTICAL) == 30; }},
        {"maximised is for top-level windows", sized, "maximized", boolean(true), hresult::E_INVALIDARG,
         [&] { return !frame.frame->IsMaximized(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(set(row.window, row.name, row.value), row.hr);
        EXPECT_TRUE(row.holds());
    }

    // A reference to the live setting, so each check sees what the call wrote. The test turns the
    // setting to the opposite of whatever it was and then back, so it works from either state and
    // leaves the setting as it found it. The window named is a text entry, which plays no part in
    // the result.
    bool& shown = ::appSettings().user.showStatusInDefaultWorkspace;
    const bool before = shown;
    EXPECT_EQ(set(entry, "show_status_in_default_workspace", boolean(!before)), hresult::S_OK);
    EXPECT_EQ(shown, !before);
    EXPECT_EQ(set(entry, "show_status_in_default_workspace", boolean(before)), hresult::S_OK);
    EXPECT_EQ(shown, before);
}

// A top-level window is maximised and restored; only a window manager
// maximises a window, so without one the answer alone is checked.
TEST_F(WindowProperties, ATopLevelWindowIsMaximisedAndRestored) {
    ASSERT_TRUE(runLoopUntil([&] { return frame.frame->IsShownOnScreen(); }));
    EXPECT_EQ(set(frame.frame, "maximized", boolean(true)), hresult::S_OK);
    // Maximising is a request that a window manager carries out in its own time, so with one
    // running the state is waited for both ways. Without one the wait would simply run out.
    const bool managed = vorn::testing_support::windowManagerRuns();
    if (managed) {
        EXPECT_TRUE(runLoopUntil([&] { return frame.frame->IsMaximized(); }));
    }
    EXPECT_EQ(set(frame.frame, "maximized", boolean(false)), hresult::S_OK);
    if (managed) {
        EXPECT_TRUE(runLoopUntil([&] { return !frame.frame->IsMaximized(); }));
    }
    // Text that is not a boolean is refused, not taken as true for being non-empty.
    EXPECT_EQ(set(frame.frame, "maximized", text("very")), hresult::E_INVALIDARG);
}
