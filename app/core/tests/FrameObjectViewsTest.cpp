// The main frame's menus that add views of one ECU object, the definition's
// tables and maps in the View menu, what the views ask of the frame, the
// reset of the calibration's states and the ECU information window.

#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/StartUpHooks.h"
#include "app/gui/browser/AddViewActions.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/graphs/MapSliceView.h"
#include "app/gui/install/EcuInfo.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/tables/MetaModelView.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "app/testsupport/frame/FrameTestSettings.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/core/AppFolders.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/weakref.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
namespace gw = vorn::gui::wx;

// Builds a small definition by hand and a shown frame. No calibration is open at first: a test
// opens one with openCalibration() or openFuelGrid(), so it can also look at the frame before
// that.
class FrameObjectViews : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings = std::make_unique<FrameTestSettings>(m_folder);
        // Two application folders are moved into the temporary folder before the frame is made, so
        // that the frame already finds them there. TearDown sets both back with an empty string.
        vorn::setAppFolderOverride(1, vorn::fromNativePath(m_folder.file("appdata")));
        vorn::setAppFolderOverride(4, vorn::fromNativePath(m_folder.file("documents")));
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->Show();

        m_definition = new vorncom::Vyn();
        m_definition->setName(String("VIEWTEST"));
        editors_test::addMainAndRam(*m_definition);
        // The map and the table share these two input channels, so the channels have to be added
        // first.
        const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*m_definition);
        m_map = editors_test::addFuelMap(*m_definition, inputs);
        m_table = editors_test::addCurveTable(*m_definition, inputs, L"Idle Curve", 0x1200, {500, 1000, 2000});
        m_logMap = vorncom::newLogMap(m_definition.get());
        m_logMap->setName(String("Fuel Learn"));
        // Index 0 is the fuel map, the one map of this definition, which is why the map is added
        // before the log map.
        m_logMap->baseMapIndex = 0;
        m_definition->logMaps().append(m_logMap);
        m_option = new vorncom::Option(m_definition.get(), String("Mode"), vorncom::EcuDataRef{0x1300, 1, 0});
        m_definition->options().append(m_option);
    }
    void TearDown() override {
        if (m_frame) {
            // The modified mark is cleared before the frame goes, so no test leaves it with
            // unsaved changes at its end.
            m_frame->ecuMediator()->setModified(false);
            m_frame->Destroy();
        }
        // Destroy() on a top-level window only schedules the deletion. The loop has to run for the
        // frame to go while the folder overrides and the settings are still in place.
        runLoopFor(20ms);
        vorn::setAppFolderOverride(1, String());
        vorn::setAppFolderOverride(4, String());
        m_settings.reset();
    }
    void openCalibration() {
        m_calibration = vorncom::Calibration::create(m_definition.get());
        // A failed ASSERT leaves just this helper, not the test that called it; the failure is
        // recorded and the test goes on.
        ASSERT_TRUE(m_frame->ecuMediator()->setCal(
            String(), vorn::RefCountedGuardedPtr<vorncom::ICalibration>(m_calibration.get())));
    }
    // The first map grid view on the frame's pages, or null.
    MapGridPanel* fuelGrid() {
        // Held in a std::function so that the lambda can call itself. The search goes depth first:
        // a child is checked before its own children, and those before its next sibling.
        std::function<MapGridPanel*(wxWindow*)> find = [&](wxWindow* w) -> MapGridPanel* {
            for (wxWindow* child : w->GetChildren()) {
                if (auto* panel = dynamic_cast<MapGridPanel*>(child)) return panel;
                if (MapGridPanel* inner = find(child)) return inner;
            }
            return nullptr;
        };
        return find(m_frame);
    }
    // The calibration opened and the fuel map's grid put on a page through
    // its object menu; false when the grid did not show.
    bool openFuelGrid() {
        openCalibration();
        vorn::MainDocumentPanel* area = m_frame->documentArea();
        if (!area) return false;
        // A view needs a page to go on, so one is added when the area has no tabs.
        if (area->tabCount() == 0) area->addWorkPage(String("Page"));
        gw::MenuPopup menu;
        m_frame->menuAddObjectSubItems(menu, m_map);
        gw::MenuItem* grid = itemLabelled(menu, "Grid");
        if (!grid || !grid->callback()) return false;
        // The item's callback is called directly; the menu does not have to pop up.
        grid->callback()();
        // The view may appear some time after the callback returns, so the loop runs until the
        // grid is found, for up to five seconds.
        return runLoopUntil([&] { return fuelGrid() != nullptr; }, 5s);
    }
    static std::vector<String> labels(wxMenu& menu) {
        std::vector<String> out;
        // Separators come out as "-", so a comparison of labels checks their places too.
        for (wxMenuItem* item : menu.GetMenuItems())
            out.push_back(item->IsSeparator() ? String("-") : String(item->GetItemLabelText()));
        return out;
    }
    static gw::MenuItem* itemLabelled(wxMenu& menu, const char* label) {
        // Gives the first item with this label, and null when there is none or when the item is
        // not the framework's own menu item type. Callers check for null before using the
        // callback.
        for (wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator() && item->GetItemLabelText() == label) return dynamic_cast<gw::MenuItem*>(item);
        return nullptr;
    }
    // The labels after the separator that ends the fixed part.
    static std::vector<String> listed(wxMenu& menu) {
        std::vector<String> all = labels(menu);
        // The first separator ends the fixed part: labels "A", "-", "Fuel" give just "Fuel". A
        // menu without a separator gives an empty list.
        const auto end = std::find(all.begin(), all.end(), String("-"));
        return end == all.end() ? std::vector<String>() : std::vector<String>(end + 1, all.end());
    }

    vorn::testing_support::TempFolder m_folder;
    std::unique_ptr<FrameTestSettings> m_settings;
    wxWeakRef<AppMainFrame> m_frame;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> m_definition;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> m_calibration;
    // These four point at objects of m_definition and do not keep them alive. A test that puts
    // another definition in its place has to look up the objects it needs again.
    vorncom::Map* m_map = nullptr;
    vorncom::Table* m_table = nullptr;
    vorncom::LogMap* m_logMap = nullptr;
    vorncom::Option* m_option = nullptr;
};

TEST_F(FrameObjectViews, EachKindOfObjectGetsItsViewItemsAndOtherObjectsNone) {
    struct Case {
        const char* kind;
        vorncom::MetaObject* object;
        std::vector<String> items;
    } cases[] = {
        {"map", m_map, {"Grid", "Graph", "Slice", "Site Target"}},
        {"table", m_table, {"Grid", "Graph"}},
        {"log map",
         m_logMap,
         {"Controller", "Grid", "Graph", "Slice", "Site Target", "Target Grid", "Target Graph", "Target Slice"}},
        {"option", m_option, {}},
        {"nothing", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        gw::MenuPopup menu;
        // The returned number must match the items added. An option and a null object add nothing
        // and return 0.
        EXPECT_EQ(m_frame->menuAddObjectSubItems(menu, c.object), int(c.items.size()));
        EXPECT_EQ(labels(menu), c.items);
    }
}

TEST_F(FrameObjectViews, TheViewMenuListsTheTablesAndMapsOfTheOpenDefinitionOnly) {
    ASSERT_NE(m_frame->tablesMenu(), nullptr);
    ASSERT_NE(m_frame->mapsMenu(), nullptr);
    EXPECT_TRUE(listed(*m_frame->tablesMenu()).empty());
    openCalibration();
    EXPECT_EQ(listed(*m_frame->tablesMenu()), std::vector<String>{"Idle Curve"});
    // The log map "Fuel Learn" is part of the definition too, but it is not listed among the maps.
    EXPECT_EQ(listed(*m_frame->mapsMenu()), std::vector<String>{"Fuel"});
    gw::MenuItem* fuel = itemLabelled(*m_frame->mapsMenu(), "Fuel");
    ASSERT_TRUE(fuel && fuel->GetSubMenu());
    EXPECT_EQ(labels(*fuel->GetSubMenu()), (std::vector<String>{"Grid", "Graph", "Slice", "Site Target"}));
    // The fixed entries before the separator stay whatever is listed.
    const std::size_t fixed = labels(*m_frame->mapsMenu()).size() - 1;

    // The same definition again lists it once.
    m_frame->rebuildObjectMenus();
    // A rebuild replaces the listed entries; adding to them would give fixed + 2.
    EXPECT_EQ(labels(*m_frame->mapsMenu()).size(), fixed + 1);
    m_frame->ecuMediator()->setModified(false);
    m_frame->closeCalibrationSession(false);
    EXPECT_TRUE(listed(*m_frame->tablesMenu()).empty());
    EXPECT_TRUE(listed(*m_frame->mapsMenu()).empty());
    EXPECT_EQ(labels(*m_frame->mapsMenu()).size(), fixed);
}

TEST_F(FrameObjectViews, ATargetItemOfALogMapOpensAViewOfTheLogMapsTargets) {
    openCalibration();
    vorn::MainDocumentPanel* area = m_frame->documentArea();
    ASSERT_NE(area, nullptr);
    if (area->tabCount() == 0) area->addWorkPage(String("Page"));
    ASSERT_NE(area->currentWorkPage(), nullptr);
    gw::MenuPopup menu;
    m_frame->menuAddObjectSubItems(menu, m_logMap);
    // The list of live slice views is not tied to this frame, so the test compares with the count
    // taken before the item is used.
    const std::size_t before = MapSliceView::liveViews().size();
    gw::MenuItem* target = itemLabelled(menu, "Target Slice");
    ASSERT_TRUE(target && target->callback());
    target->callback()();
    ASSERT_EQ(MapSliceView::liveViews().size(), before + 1) << "a slice view was added to the page";
    // The view just made is the last in the list.
    MapSliceView* slice = MapSliceView::liveViews().back();
    ASSERT_NE(slice->model(), nullptr);
    EXPECT_EQ(slice->model()->object(), m_logMap) << "the log map's cells, not the map it corrects";
    ASSERT_NE(slice->valueModel(), nullptr);
    EXPECT_EQ(slice->valueModel()->valueMode(), ValueMode::Target) << "showing the targets";
    EXPECT_NE(vorn::viewCreationHooks().currentWorkPage, nullptr);
    // The hook is asked for the page when a view is made, so it has to give the page that is
    // current now.
    EXPECT_EQ(vorn::viewCreationHooks().currentWorkPage(), area->currentWorkPage());
    // The object menus of the views add to the same page with the same session.
    EXPECT_EQ(addViewSession(), m_frame->session());
    EXPECT_EQ(addViewCurrentPage(), area->currentWorkPage());

    // Views pick objects through the object dialog over the definition.
    ASSERT_TRUE(vorn::viewCreationHooks().pickObject);
    int shown = 0;
    // The driver is set up before the dialog opens, because the call below does not return until
    // the dialog is closed. Cancelling has to give null and not some object.
    ModalDriver<VynObjectSelectDialog> cancel({[&](VynObjectSelectDialog* d) {
        ++shown;
        EXPECT_EQ(d->GetTitle(), "Pick Map");
        d->EndModal(wxID_CANCEL);
    }});
    EXPECT_EQ(vorn::viewCreationHooks().pickObject(m_frame, m_definition.get(), String("Pick Map")), nullptr);
    EXPECT_EQ(shown, 1);
}

// The script reference's example site, [3, 2], is where the example
// definition's Fuel grid shows RPM 2000, Load 30: the first index runs along
// the first axis (RPM), which the grid shows down its side as rows, the
// second along the second (Load), across the top as columns.
TEST_F(FrameObjectViews, TheScriptReferencesSiteExampleIsWhereTheExampleGridShowsIt) {
    // The help page is looked up next to the built program, so the help must have been put there
    // before this test runs.
    std::ifstream in(std::filesystem::path(CALVIX_EXECUTABLE).parent_path() / "help" / "reference" / "scripting.html");
    std::string page;
    // Line breaks become spaces, so a sentence that wraps in the page source still matches the
    // one-line texts below.
    for (std::istreambuf_iterator<char> c(in), end; c != end; ++c) page += *c == '\n' ? ' ' : *c;
    // A page that cannot be opened reads as empty and stops the test here, before the text
    // searches.
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find("the first index runs along the item's first axis and the second along its second"),
              std::string::npos);
    EXPECT_NE(page.find("<code>ecu.map(\"Fuel\").getReal([3, 2])</code> reads the value at RPM 2000, Load 30: "
                        "the grid's row 2000, column 30."),
              std::string::npos);

    // Takes the place of the hand-built definition. It has to happen before openFuelGrid(), which
    // opens m_definition and uses m_map, so the map is looked up again as well.
    m_definition = new vorncom::Vyn();
    vorncom::VynFileData data;
    vorncom::readVynFile(String(CALVIX_EXAMPLES_FOLDER "/Example.vyn"), *m_definition, data);
    m_map = m_definition->findMap(String("Fuel"), vorncom::NameMatch());
    ASSERT_NE(m_map, nullptr);
    const vorncom::Parameter* rpm = m_definition->findChannel(String("RPM"), vorncom::NameMatch());
    const vorncom::Parameter* load = m_definition->findChannel(String("Load"), vorncom::NameMatch());
    ASSERT_TRUE(rpm && load);
    // An axis names its input by the channel's index in the definition. These two checks make sure
    // that x is RPM and y is Load before the breakpoints are read.
    EXPECT_EQ(m_map->xAxis().sourceIndex(), rpm->vynIndex());
    EXPECT_EQ(m_map->yAxis().sourceIndex(), load->vynIndex());
    ASSERT_TRUE(openFuelGrid());
    // Site [3, 2] taken apart: index 3 on the x axis is RPM 2000 and index 2 on the y axis is Load
    // 30, both counted from 0.
    EXPECT_DOUBLE_EQ(m_map->xAxis().breakpointValue(3, m_calibration.get()).toDouble(), 2000.0);
    EXPECT_DOUBLE_EQ(m_map->yAxis().breakpointValue(2, m_calibration.get()).toDouble(), 30.0);
    MetaGrid2* grid = fuelGrid()->grid();
    // The cell block may have no rows right after the view appears, so the test waits for its
    // layout before comparing sizes.
    ASSERT_TRUE(runLoopUntil([&] { return grid->geometry(MetaGrid2::BlockKind::Cells).rows > 0; }, 5s));
    EXPECT_EQ(grid->geometry(MetaGrid2::BlockKind::Cells).rows, int(m_map->xAxis().count()));
    EXPECT_EQ(grid->geometry(MetaGrid2::BlockKind::Cells).columns, int(m_map->yAxis().count()));
    // With equal counts, a grid with its rows and columns swapped would pass the two checks above.
    // Different counts rule that out.
    EXPECT_NE(m_map->xAxis().count(), m_map->yAxis().count());
}

// Closing the calibration clears the tabs after the frame has made its next
// session: the views on them still read the session they were made for.
TEST_F(FrameObjectViews, ClosingTheCalibrationWithAMapViewOpenEndsTheViewBeforeItsSession) {
    ASSERT_TRUE(openFuelGrid());
    Session* before = m_frame->session();
    ASSERT_TRUE(m_frame->closeCalibrationSession(false));
    // Lets work that the closing left in the event queue run before the pages are searched.
    runLoopFor(100ms);
    EXPECT_EQ(fuelGrid(), nullptr);
    // The old session may be gone by now, so its pointer is compared and not followed.
    EXPECT_NE(m_frame->session(), before);
}

// A calibration file brings a definition of its own: opening one over the
// open calibration ends the pages whose views show the old definition's
// objects, which go with it, and the frame makes its next session.
TEST_F(FrameObjectViews, OpeningAnotherCalibrationOverTheOpenOneClosesItsViews) {
    ASSERT_TRUE(openFuelGrid());
    Session* before = m_frame->session();

    vorn::RefCountedGuardedPtr<vorncom::Vyn> other(new vorncom::Vyn());
    // The same name as the fixture's definition, so the frame has to notice the change by the
    // object and not by its name.
    other->setName(String("VIEWTEST"));
    editors_test::addMainAndRam(*other);
    editors_test::addFuelMap(*other, editors_test::addRpmAndLoad(*other));
    vorn::RefCountedGuardedPtr<vorncom::Calibration> replacement = vorncom::Calibration::create(other.get());
    // Set straight over the open calibration, without closing that one first.
    ASSERT_TRUE(m_frame->ecuMediator()->setCal(
        String(), vorn::RefCountedGuardedPtr<vorncom::ICalibration>(replacement.get())));
    // The new session may come after setCal() has returned, so the loop runs until the pointer
    // differs.
    EXPECT_TRUE(runLoopUntil([&] { return m_frame->session() != before; })) << "the frame kept the old session";
    MapGridPanel* left = fuelGrid();
    // A grid may remain, as long as it has no model or shows another object. The fixture still
    // holds the old definition, so m_map stays alive and no new map can have its address.
    EXPECT_TRUE(!left || !left->grid()->model() || left->grid()->model()->object() != m_map)
        << "no view shows the replaced definition's map";
}

TEST_F(FrameObjectViews, TheViewsFollowTheFramesCoarseEditAndMarkTheLayoutModified) {
    // The step setting is static and shared by the views, so the test switches it back to false
    // for whatever runs next.
    EXPECT_FALSE(MetaModelView::coarseStep());
    m_frame->toggleCoarseEdit();
    EXPECT_TRUE(MetaModelView::coarseStep());
    m_frame->toggleCoarseEdit();
    EXPECT_FALSE(MetaModelView::coarseStep());

    openCalibration();
    // Loading with an empty name leaves the layout unmodified, which gives the signal below a
    // known start.
    m_frame->loadWorkingLayoutFile(String());
    EXPECT_FALSE(m_frame->layoutModified());
    // Views report a change through this shared signal and need no pointer to the frame.
    vorn::viewLayoutModifiedSignal()();
    EXPECT_TRUE(m_frame->layoutModified());
}

TEST_F(FrameObjectViews, ResettingTheCalibrationStatesAsksFirstAndKeepsTheValues) {
    openCalibration();
    const vorncom::EcuDataRef range{0x1000, 4, 0};
    const uint8_t bytes[4] = {9, 8, 7, 6};
    // The reset keeps the top bit of a state and clears the others: 0x82 becomes 0x80, while 2, 4
    // and 1 become 0.
    const uint8_t states[4] = {2, 0x82, 4, 1};
    ASSERT_TRUE(m_calibration->writeWithState(range, bytes, states, 1));
    // Reads with peek() at the time of the call, so one helper serves before and after each reset.
    const auto statesNow = [&] {
        uint8_t out[4] = {}, data[4] = {};
        m_calibration->peek(range, data, out);
        return std::vector<uint8_t>(out, out + 4);
    };
    gw::Action& command = m_frame->actions()->resetCalStates;
    // An action without an owner has no handler bound to it, and triggering it would prove
    // nothing.
    ASSERT_NE(command.owner(), nullptr) << "bound";
    {
        // The dark theme's box can be answered.
        vorn::testing_support::ColourThemeMode dark{gw::App::DarkColourTheme};
        // The answer is arranged before the trigger, since the box blocks until it is closed. The
        // block around both answers ends the drivers before the automation part.
        ModalDriver<gw::CustomDialog> no(ModalDriver<gw::CustomDialog>::clickId(wxID_NO));
        gw::ActionEventArgs event;
        command.trigger(event);
        EXPECT_EQ(statesNow(), (std::vector<uint8_t>{2, 0x82, 4, 1})) << "No changes nothing";
        ModalDriver<gw::CustomDialog> yes(ModalDriver<gw::CustomDialog>::clickId(wxID_YES));
        command.trigger(event);
        EXPECT_EQ(statesNow(), (std::vector<uint8_t>{0, 0x80, 0, 0}));
    }
    // The first reset cleared the states, so they are written again; otherwise the second reset
    // would have nothing to change.
    ASSERT_TRUE(m_calibration->writeWithState(range, bytes, states, 1));
    // Has to be alive while the command is triggered. No driver is waiting now, so a box that
    // opened here would stay unanswered.
    vorn::AutomationCallScope automation;
    gw::ActionEventArgs event;
    command.trigger(event);
    EXPECT_EQ(statesNow(), (std::vector<uint8_t>{0, 0x80, 0, 0})) << "an automation call asks nothing";
    uint8_t values[4] = {};
    // Null leaves the states out and reads the values alone. They are still the four bytes
    // written, after two resets.
    m_calibration->peek(range, values, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(values, values + 4), (std::vector<uint8_t>{9, 8, 7, 6}));
}

TEST_F(FrameObjectViews, TheFrameKeepsOneEcuInformationWindow) {
    EXPECT_EQ(m_frame->ecuInfoDialog(), nullptr);
    gw::ActionEventArgs event;
    m_frame->actions()->ecuInfo.trigger(event);
    qvcore::EcuInfoDialog* first = m_frame->ecuInfoDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsShown());
    EXPECT_EQ(first->panel()->mediator(), m_frame->ecuMediator());
    // Hiding keeps the window, so the next trigger has to find it and show it again.
    first->Hide();
    m_frame->actions()->ecuInfo.trigger(event);
    EXPECT_EQ(m_frame->ecuInfoDialog(), first) << "the same window, shown again";
    EXPECT_TRUE(first->IsShown());
    first->Destroy();
    // The window may go some time after Destroy(), so the loop runs until the frame's pointer is
    // null. Triggering earlier could meet the old window.
    ASSERT_TRUE(runLoopUntil([&] { return m_frame->ecuInfoDialog() == nullptr; }));
    m_frame->actions()->ecuInfo.trigger(event);
    // The new pointer is checked against null and not against the first one, because a new window
    // may be given the freed address.
    EXPECT_NE(m_frame->ecuInfoDialog(), nullptr) << "made again once closed for good";
}

}  // namespace
