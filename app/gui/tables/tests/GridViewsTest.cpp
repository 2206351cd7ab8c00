// The map and table grid views on a work page over the fixture objects:
// their kinds (orientation, title, icon, registry, open-view lists), edits by
// keyboard on a docked view, the orientation and preference settings, the
// commands, the archive round trip, the live reads of a shown view, and the
// button that opens an object's grid in a dialog.
#include "app/gui/tables/GridViews.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/tables/MapOrTableEditor.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/tables/MetaModelViewToolBar.h"
#include "app/gui/tables/SetValuePopupWindow.h"
#include "app/gui/tables/tests/TableViewsWorld.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Axis.h"
#include "ecu/session/Calibration.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Command.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>

using tables_gui_test::TableViewsWorld;
using vorn::ModelIndex;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using BlockKind = MetaGrid2::BlockKind;

namespace {

// Converts with an explicit UTF-8 converter, so comparisons do not depend on the locale the tests
// run under.
std::string utf8(const String& text) { return text.ToStdString(wxConvUTF8); }

// The member order matters. Members are destroyed from the last to the first, so the frame goes
// before the session its views use, and the session before the history and the ECU.
struct GridViewWorld {
    TableViewsWorld world;
    vorn::CommandHistory history;
    Session session{&world.ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame frame{"grid views", wxSize(900, 640)};
    vorn::WorkPage* page = nullptr;

    // The ECU gets the history as its undo handler, so tests can count edits by history.position()
    // and take them back with undo().
    GridViewWorld() {
        world.ecu.setUndoHandler(&history);
        page = new vorn::WorkPage(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
    }
    // Docked views are destroyed while session and ECU still exist, and the ECU lets go of the
    // history, which is destroyed before it. Views from loose() must already be gone: their
    // unique_ptrs are declared after the fixture in each test, so they run first. The other way
    // round, DestroyChildren would delete windows that a unique_ptr still owns.
    ~GridViewWorld() {
        frame.frame->DestroyChildren();
        world.ecu.setUndoHandler(nullptr);
    }

    // Tests compare this result with a view's model(), which relies on the session handing out one
    // and the same model for an object.
    IMetaObjectModel* model(vorncom::MetaObject* object) { return session.metaObjectModel(object); }

    // Makes a view on the work page and returns a plain pointer that the caller must not delete.
    // The session is set before the model, and a null object leaves the view without one.
    template <class View>
    View* dock(vorncom::MetaObject* object) {
        auto* view = new View(page);
        view->setSession(&session);
        if (object) view->setMetaObjectModel(model(object));
        view->setBestSize(wxSize(640, 420));
        vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
            new vorn::DockedWindow(view, view->buildTitle(), vorn::gui::wx::Icon(), 0));
        page->addWindow(docked.get());
        frame.frame->Layout();
        return view;
    }
    // Makes a view directly in the frame, owned by the caller. Hold the result in a variable
    // declared after the fixture so that it is destroyed first. No sizer places it, so a test that
    // uses mouse or keys has to set its size.
    template <class View>
    std::unique_ptr<View> loose(vorncom::MetaObject* object) {
        auto view = std::make_unique<View>(frame.frame);
        view->setSession(&session);
        if (object) view->setMetaObjectModel(model(object));
        return view;
    }
};

// Clicks the middle of a cell with the real pointer. The row and column are the grid's, so on a
// swapped map they are the object's column and row. The layout is brought up to date first,
// because the cell rectangle is turned into a screen position.
void clickCell(MetaGrid2* grid, int row, int column, int modifier = 0) {
    grid->layoutNow();
    const wxRect r = grid->cellRect(BlockKind::Cells, row, column);
    const wxPoint p = grid->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(p);
    // The pointer moves asynchronously; a click sent before it arrives could land on another cell.
    runLoopUntil([&] { return wxGetMousePosition() == p; });
    if (modifier) sim.KeyDown(modifier);
    sim.MouseClick();
    if (modifier) sim.KeyUp(modifier);
    // Returns only once the button is up and the grid has let go of the mouse. A following click
    // or key would otherwise mix with the end of this one.
    runLoopUntil([&] { return !grid->HasCapture() && !wxGetMouseState().LeftIsDown(); });
    wxYield();
}

// The popup is a top-level window and not a child of the grid, so it is looked for among all of
// them. A popup that exists but is hidden counts as closed.
SetValuePopupWindow* openPopup() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* popup = dynamic_cast<SetValuePopupWindow*>(w); popup && popup->IsShown()) return popup;
    return nullptr;
}

String xmlOf(vorn::AppView& view, Session& session) {
    // The root element and the session scope live in an inner block, so both have ended before the
    // text is taken from the writer.
    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(writer, L"view");
        vorn::SessionArchiveScope scope(writer, &session);
        view.serialize(writer);
    }
    String xml;
    writer.toString(xml, false);
    return xml;
}

// The counterpart of xmlOf: the root element must have the same name, and the same serialize()
// call reads instead of writes because the archive is opened for loading.
void readInto(vorn::AppView& view, Session& session, const String& xml) {
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(xml);
    vorn::ArchiveElement root(reader, L"view");
    vorn::SessionArchiveScope scope(reader, &session);
    view.serialize(reader);
}

// Redefining properties is only scheduled by the call and happens in the event loop. Tests wait
// here before they look properties up or archive them.
bool settle(vorn::AppView& view) {
    view.redefineProperties();
    return runLoopUntil([&] { return !view.isRedefinePending(); });
}

}  // namespace

TEST(GridViews, TheTwoKindsDifferInOrientationTitleIconAndList) {
    GridViewWorld w;
    MapGridPanel* map = w.dock<MapGridPanel>(w.world.fuel);
    TableGridPanel* table = w.dock<TableGridPanel>(w.world.boost);

    // The map shows the object's second axis (Load, 12 sites) along X.
    EXPECT_EQ(map->orientation(), uint32_t(kOrientTransposed));
    EXPECT_EQ(map->grid()->proxy(BlockKind::Cells)->columnCount(ModelIndex()), 12);
    EXPECT_EQ(map->grid()->proxy(BlockKind::Cells)->rowCount(ModelIndex()), 16);
    EXPECT_EQ(table->orientation(), 0u);
    // Boost is not transposed, so its 8 sites run along X as they are stored.
    EXPECT_EQ(table->grid()->proxy(BlockKind::Cells)->columnCount(ModelIndex()), 8);

    EXPECT_EQ(utf8(map->buildTitle()), "Fuel Graph") << "the 3D graph's suffix, not \" Grid\"";
    EXPECT_EQ(utf8(table->buildTitle()), "Boost Grid");
    EXPECT_FALSE(map->isTableView());
    EXPECT_TRUE(table->isTableView());
    EXPECT_TRUE(map->isGridView());
    EXPECT_TRUE(map->icon().bitmap(100).IsOk());
    EXPECT_TRUE(table->icon().bitmap(100).IsOk());
    EXPECT_EQ(map->GetName(), wxString("MetaModelView"));
    EXPECT_FALSE(map->toolBar()->IsShown()) << "the tool bar starts hidden";
    // Compares addresses, not contents: the view must hand out the grid's own record, so that a
    // step changed through one is seen by the other.
    EXPECT_EQ(&map->increments(), &map->grid()->incrementsRecord()) << "the view edits the grid's steps";

    // Each view class keeps its own list: with one map and one table docked, each list holds
    // exactly one view.
    ASSERT_EQ(MapGridPanel::openViews().size(), 1u);
    EXPECT_EQ(MapGridPanel::openViews()[0], map);
    ASSERT_EQ(TableGridPanel::openViews().size(), 1u);
    EXPECT_EQ(TableGridPanel::openViews()[0], table);

    // The registry creates a view from its class name alone. The view joins the open list although
    // it has no object and is not docked.
    wxWindow* made = vorn::ViewRegistry::instance().create(String(L"TableGridPanel"), w.frame.frame);
    ASSERT_NE(dynamic_cast<TableGridPanel*>(made), nullptr);
    EXPECT_EQ(TableGridPanel::openViews().size(), 2u);
    delete made;
    EXPECT_EQ(TableGridPanel::openViews().size(), 1u) << "a destroyed view leaves the list";
    made = vorn::ViewRegistry::instance().create(String(L"MapGridPanel"), w.frame.frame);
    EXPECT_NE(dynamic_cast<MapGridPanel*>(made), nullptr);
    delete made;
    EXPECT_EQ(MapGridPanel::openViews().size(), 1u);
}

// Keys go to a view in the frame itself: docked on a work page, simulated
// key presses reach no window of the frame (not even its char hook), with the
// grid focused and the frame active; see docs/decisions.md.
TEST(GridViews, KeysOnAMapGridStepAndSetValuesAsOneUndoableEditEach) {
    GridViewWorld w;
    std::unique_ptr<MapGridPanel> owned = w.loose<MapGridPanel>(w.world.fuel);
    MapGridPanel* view = owned.get();
    // A loose view has no sizer, so it is sized by hand. The page is hidden because it fills the
    // same frame area and could take the clicks.
    view->SetSize(w.frame.frame->GetClientSize());
    w.page->Hide();
    MetaGrid2* grid = view->grid();
    ASSERT_TRUE(runLoopUntil([&] { return grid->IsShownOnScreen(); }));
    vorn::testing_support::PointerFocus focus(grid);
    // Swapped: the grid's cell (row r, column c) is the object's column r, row c.
    clickCell(grid, 2, 1);
    // Shift extends the selection from cell (2, 1) to (3, 2), two rows by two columns, which gives
    // the 4 cells waited for below.
    clickCell(grid, 3, 2, WXK_SHIFT);
    ASSERT_TRUE(runLoopUntil([&] { return view->selection().count() == 4; }));
    EXPECT_FALSE(view->statusText().empty());
    // fuelReal takes the object's column and then its row. The grid is swapped, so the cell
    // clicked at grid row 2, column 1 is column 2, row 1 here.
    const double before = w.world.fuelReal(2, 1);
    const double outside = w.world.fuelReal(0, 0);
    const int steps = w.history.position();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(grid));
    wxUIActionSimulator keys;
    keys.Char(']');
    ASSERT_TRUE(runLoopUntil([&] { return std::abs(w.world.fuelReal(2, 1) - before - 1.0) < 1e-6; }))
        << w.world.fuelReal(2, 1);
    // The far corner lies one column and one row on. Cells differ by 0.1 and a row has 16 columns,
    // so it began 0.1 * 17 = 1.7 above "before" and is 2.7 above it after the step of 1.
    EXPECT_NEAR(w.world.fuelReal(3, 2), before + 0.1 * (1 + 16) + 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(w.world.fuelReal(0, 0), outside);
    // Four cells changed but the history moved by one, so the single undo below takes back the
    // whole edit.
    EXPECT_EQ(w.history.position(), steps + 1);
    w.history.undo();
    EXPECT_NEAR(w.world.fuelReal(2, 1), before, 1e-6);

    // A typed value goes into the popup; Enter writes every selected site.
    ASSERT_TRUE(vorn::testing_support::focusAndWait(grid));
    keys.Char('7');
    ASSERT_TRUE(runLoopUntil([] { return openPopup() != nullptr; }));
    SetValuePopupWindow* popup = openPopup();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(popup->edit()));
    // The first key, 7, is already in the field. With the caret at the end the 5 is appended and
    // gives 75; text left selected would be replaced by it.
    popup->edit()->SetInsertionPointEnd();
    keys.Text("5");
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([] { return openPopup() == nullptr; }));
    for (int c = 2; c <= 3; ++c)
        for (int r = 1; r <= 2; ++r) EXPECT_NEAR(w.world.fuelReal(c, r), 75.0, 1e-9) << c << "," << r;
    EXPECT_DOUBLE_EQ(w.world.fuelReal(0, 0), outside);
}

TEST(GridViews, OrientationAndPreferenceSettings) {
    GridViewWorld w;
    std::unique_ptr<MapGridPanel> view = w.loose<MapGridPanel>(w.world.fuel);
    int raised = 0;
    vorn::SignalConnection c = view->orientationChanged.connect([&] { ++raised; });
    ASSERT_TRUE(settle(*view));
    std::shared_ptr<vorn::PropertyModel> properties = view->propertyModel();
    vorn::Property* swap = properties->findProperty(String("swap_xy"));
    vorn::Property* invertY = properties->findProperty(String("invert_y"));
    ASSERT_NE(swap, nullptr);
    ASSERT_NE(invertY, nullptr);
    // A map grid starts transposed, so "Yes" is already in force and must raise no signal. The
    // invert_y change after it is the first real one.
    swap->setValue(String("Yes"));
    EXPECT_EQ(raised, 0) << "the flags already in force change nothing";
    invertY->setValue(String("Yes"));
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(view->orientation(), uint32_t(kOrientTransposed | kOrientMirrorRows));
    swap->setValue(String("No"));
    EXPECT_EQ(view->orientation(), uint32_t(kOrientMirrorRows));
    // Without the swap the object's first axis runs along X again: 16 columns instead of 12.
    EXPECT_EQ(view->grid()->proxy(BlockKind::Cells)->columnCount(ModelIndex()), 16);
    c.disconnect();

    // Auto font size at Default follows the preference when it is applied.
    UserSettings& user = appSettings().user;
    // The settings are global to the process, so the preference is saved here and put back below
    // for the tests that follow.
    const vorn::YesNoDefault saved = user.autoSizeGrids;
    user.autoSizeGrids = vorn::YesNoDefaultNo;
    view->refresh();
    EXPECT_FALSE(view->grid()->autoFontSize());
    user.autoSizeGrids = vorn::YesNoDefaultDefault;
    view->refresh();
    EXPECT_TRUE(view->grid()->autoFontSize()) << "a preference of Default counts as Yes";
    // The view's own "No" wins over the preference, which still stands at Default and so counts as
    // Yes.
    view->setAutoFontSize(vorn::YesNoDefaultNo);
    EXPECT_FALSE(view->grid()->autoFontSize());
    user.autoSizeGrids = saved;

    // Range limits write the model's user range; trail time shows seconds.
    properties->findProperty(String("range_min"))->setValue(String("12.5"));
    EXPECT_DOUBLE_EQ(w.model(w.world.fuel)->displayRange().userMinimum(), 12.5);
    properties->findProperty(String("motion_trail_time"))->setValue(String("3.25"));
    EXPECT_DOUBLE_EQ(view->trailTime(), 3.25);
    properties->findProperty(String("range"))->setValue(String("40"));
    EXPECT_DOUBLE_EQ(view->softSelectionRange(), 16.0) << "at most 16 sites";
    EXPECT_NE(properties->findProperty(String("scaling_mode")), nullptr) << "a fuel map by its name";
    // The scaling property depends on the object, so a second view over Trim is needed, with its
    // own wait for its properties.
    std::unique_ptr<MapGridPanel> trim = w.loose<MapGridPanel>(w.world.trim);
    ASSERT_TRUE(settle(*trim));
    EXPECT_EQ(trim->propertyModel()->findProperty(String("scaling_mode")), nullptr) << "not a fuel map";
}

TEST(GridViews, CommandsReachTheGrid) {
    GridViewWorld w;
    std::unique_ptr<MapGridPanel> view = w.loose<MapGridPanel>(w.world.fuel);
    vorn::gui::wx::ActionEventArgs args;
    // Pairs a command id with the colour mode the grid must report after it. The cases share one
    // view, so each also has to replace the mode left by the case before.
    struct Case {
        const char* id;
        int colourMode;
    };
    for (const Case& c : {Case{"actions/context/colourModeNone", 1}, Case{"actions/context/colourModeStateText", 3},
                          Case{"actions/context/colourModeStateAndGradient", 5},
                          Case{"actions/context/colourModeDefault", 0}}) {
        EXPECT_TRUE(view->onContextAction(c.id, false, args)) << c.id;
        EXPECT_EQ(view->grid()->colourMode(), c.colourMode) << c.id;
    }
    EXPECT_TRUE(view->onContextAction("actions/context/followHard", false, args));
    EXPECT_EQ(view->followMode(), kFollowHardSelection);
    EXPECT_TRUE(view->onContextAction("actions/context/followSoft", false, args));
    EXPECT_EQ(view->followMode(), kFollowSoftSelection);
    EXPECT_TRUE(view->onContextAction("actions/context/followSoft", false, args));
    EXPECT_EQ(view->followMode(), kFollowDisabled) << "the same mode again turns following off";

    AbstractMetaObjectModelProxy* proxy = view->valueModel();
    EXPECT_TRUE(view->onContextAction("actions/context/showRawValues", false, args));
    EXPECT_TRUE(proxy->showRaw());

    view->grid()->setCellsSelection(vorn::ModelSelection(ModelIndex(4, 2)));
    EXPECT_TRUE(view->onContextAction("actions/selectRow", false, args));
    // One selected cell grows to its whole grid row. The map is swapped, so a row holds 12 cells
    // and not 16; selecting everything gives 16 * 12 = 192.
    EXPECT_EQ(view->selection().count(), 12) << "the whole row of the swapped grid";
    EXPECT_TRUE(view->onContextAction("actions/selectAll", false, args));
    EXPECT_EQ(view->selection().count(), 16 * 12);
    EXPECT_TRUE(view->onContextAction("actions/selectNone", false, args));
    EXPECT_TRUE(view->selection().isEmpty());

    view->toggleTrails();
    EXPECT_EQ(view->trailMode(), kTrailYes);
    EXPECT_TRUE(view->trailsEnabled());
    // The second toggle sets an explicit "no".
    view->toggleTrails();
    EXPECT_EQ(view->trailMode(), kTrailNo);
}

TEST(GridViews, ArchiveRoundTripKeepsGridToolBarSettingsAndOverlay) {
    GridViewWorld w;
    std::unique_ptr<MapGridPanel> view = w.loose<MapGridPanel>(w.world.fuel);
    // The two flags together are stored as the number 3, which the test looks for in the XML. A
    // fresh map view has the transposed flag alone, so a lost orientation would show after
    // reading.
    view->setOrientation(kOrientTransposed | kOrientMirrorColumns);
    view->setShowToolbar(true);
    view->setColourMode(2);
    view->setFollowMode(kFollowSoftSelection);
    view->setSoftSelectionRange(2.5);
    view->setTrailTime(4.0);
    view->grid()->setFontSize(13.0);
    view->setOverlayModel(w.model(w.world.trim));
    view->grid()->setCellsSelection(vorn::ModelSelection(ModelIndex(3, 4), ModelIndex(4, 5)));
    ASSERT_EQ(view->selection().count(), 4);
    // The properties must have been defined before the view is written, since the XML is expected
    // to hold a properties element.
    ASSERT_TRUE(settle(*view));

    const String xml = xmlOf(*view, w.session);
    const std::string text = utf8(xml);
    EXPECT_NE(text.find("orient=\"3\""), std::string::npos) << text;
    EXPECT_NE(text.find("show_toolbar=\"1\""), std::string::npos) << text;
    const size_t model = text.find("<model>");
    const size_t properties = text.find("<properties>");
    const size_t overlay = text.find("<overlay_model>");
    ASSERT_NE(model, std::string::npos) << text;
    ASSERT_NE(properties, std::string::npos) << text;
    ASSERT_NE(overlay, std::string::npos) << text;
    // Fixes the order of the elements by their positions in the text: the model, then the
    // properties, then the overlay.
    EXPECT_LT(model, properties);
    EXPECT_LT(properties, overlay);

    // Starts without an object, so the model found after reading can only come from the XML,
    // resolved through the session to the same model the first view uses.
    std::unique_ptr<MapGridPanel> again = w.loose<MapGridPanel>(nullptr);
    readInto(*again, w.session, xml);
    EXPECT_EQ(again->model(), view->model());
    EXPECT_EQ(again->grid()->model(), view->model());
    EXPECT_EQ(again->orientation(), uint32_t(kOrientTransposed | kOrientMirrorColumns));
    EXPECT_TRUE(again->showToolbar());
    EXPECT_TRUE(again->toolBar()->IsShown());
    EXPECT_EQ(again->grid()->colourMode(), 2);
    EXPECT_EQ(again->followMode(), kFollowSoftSelection);
    EXPECT_DOUBLE_EQ(again->softSelectionRange(), 2.5);
    EXPECT_DOUBLE_EQ(again->trailTime(), 4.0);
    EXPECT_DOUBLE_EQ(again->grid()->fontSize(), 13.0);
    EXPECT_EQ(again->overlayObject(), w.world.trim);
    EXPECT_EQ(again->selection().count(), 4);
    // The far corner of the saved block from (3, 4) to (4, 5). The count alone would also accept
    // four cells in some other place.
    EXPECT_TRUE(again->selection().contains(ModelIndex(4, 5)));

    // A view without an overlay writes none; a missing object leaves the
    // grid empty instead of failing the read.
    std::unique_ptr<TableGridPanel> table = w.loose<TableGridPanel>(w.world.boost);
    const std::string tableText = utf8(xmlOf(*table, w.session));
    EXPECT_EQ(tableText.find("overlay_model"), std::string::npos) << tableText;
    String lost = xmlOf(*table, w.session);
    // The XML refers to the object by name. At least one replacement must happen, or the text
    // would still name Boost and the read would find it.
    ASSERT_GE(lost.Replace(L"Boost", L"Nowhere"), 1u);
    std::unique_ptr<TableGridPanel> empty = w.loose<TableGridPanel>(nullptr);
    readInto(*empty, w.session, lost);
    EXPECT_EQ(empty->grid()->model(), nullptr);
}

// A grid view registers the live memory of its object with the session's
// comms facade while it is shown, and takes it away when hidden or closed.
TEST(GridViews, ShownViewsKeepTheirObjectsLiveMemoryRead) {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn());
    vorncom::Vyn* d = definition.get();
    editors_test::addMainAndRam(*d);
    editors_test::addFuelMap(*d, editors_test::addRpmAndLoad(*d));
    // Four sites of two bytes each from 0x8020, so the live memory runs up to but not including
    // 0x8028, the bound of the loops below.
    auto* live = static_cast<vorncom::Table*>(
        d->tables().append(new vorncom::Table(d, String(L"Live Words"), {0x8020, 2, 0})));
    editors_test::computedAxis(live->xAxis(), 4, 0.0, 1.0);
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration = vorncom::Calibration::create(d);
    // No connection is opened here. The test looks only at which addresses are registered with the
    // comms facade, not at bytes being read.
    vorncom::Ecu ecu{std::make_unique<vorncom::CommsApi>()};
    ecu.setVyn(d);
    ecu.setCalibration(calibration.get());
    vorncom::AddressIntervalSet& listeners = dynamic_cast<vorncom::CommsApi*>(ecu.comms())->listeners();
    {
        // The session and the frame live in a block of their own, so both are gone before the
        // calibration is taken from the ECU at the end.
        Session session{&ecu, nullptr, Session::kPrivate};
        vorn::testing_support::TestFrame frame{"live reads", wxSize(500, 300)};
        auto* view = new TableGridPanel(frame.frame);
        view->setSession(&session);
        view->setMetaObjectModel(session.metaObjectModel(live));
        ASSERT_EQ(view->liveReads().ranges().size(), 4u);
        for (uint32_t a = 0x8020; a < 0x8028; a += 2) EXPECT_TRUE(listeners.covers(a, 0, 2)) << a;
        view->Hide();
        // Checked straight after Hide, without running the event loop: the reads have to be taken
        // away within the call itself.
        EXPECT_TRUE(listeners.isEmpty());
        view->Show();
        EXPECT_EQ(view->liveReads().ranges().size(), 4u);
        // A map in calibration memory is not read live (its model itself
        // follows its axis inputs).
        view->setMetaObjectModel(session.metaObjectModel(d->maps().at(0)));
        EXPECT_TRUE(view->liveReads().ranges().empty());
        // Asks about the table's addresses instead of expecting an empty set, because the map's
        // model may keep listeners of its own for its axis inputs.
        EXPECT_FALSE(listeners.covers(0x8020, 0, 2));
        view->setMetaObjectModel(session.metaObjectModel(live));
        EXPECT_TRUE(listeners.covers(0x8026, 0, 2));
        view->Destroy();
        // Destruction may finish only in the event loop, so the test waits for the first address
        // to go and then checks all four.
        runLoopUntil([&] { return !listeners.covers(0x8020, 0, 2); });
        for (uint32_t a = 0x8020; a < 0x8028; a += 2) EXPECT_FALSE(listeners.covers(a, 0, 2)) << "closed, " << a;
    }
    ecu.setCalibration(nullptr);
}

TEST(MapOrTableEditor, TheButtonOpensOneGridDialogPerObjectAndTakesItAlong) {
    GridViewWorld w;
    auto* button = new MapOrTableEditorButton(w.frame.frame, w.world.boost, &w.session);
    // Sends the button event directly to the button. The handler runs within the call, so no
    // pointer, focus or event loop is needed and the dialog can be checked at once.
    auto press = [button] {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    };
    press();
    MapOrTableEditorDialog* dialog = button->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(utf8(dialog->GetTitle()), "Boost");
    auto* table = dynamic_cast<TableGridPanel*>(dialog->view());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->model(), w.model(w.world.boost));
    EXPECT_FALSE(table->windowCommandsEnabled());
    EXPECT_GT(dialog->GetClientSize().x, table->GetBestSize().x) << "the view's best size and a margin";
    press();
    EXPECT_EQ(button->dialog(), dialog) << "a second click shows the same dialog";

    // A dialog's Destroy() only schedules its deletion for the event loop. The weak reference
    // turns null when that has happened, which is what the wait looks for.
    wxWeakRef<wxDialog> gone(dialog);
    button->Destroy();
    EXPECT_TRUE(runLoopUntil([&] { return !gone; })) << "the dialog goes with its button";

    auto* other = new MapOrTableEditorButton(w.frame.frame, w.world.trim, &w.session);
    other->showEditor();
    // The kind of view follows the object: Trim is a map and gets a map grid, where Boost above
    // got a table grid.
    EXPECT_NE(dynamic_cast<MapGridPanel*>(other->dialog()->view()), nullptr);
    try {
        // The constructor itself throws for an object that is neither a map nor a table, so the
        // failure line is reached only if it accepts the option.
        MapOrTableEditorDialog refused(w.frame.frame, w.world.fanOutput, &w.session);
        ADD_FAILURE() << "an option has no grid";
    } catch (const vorn::Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid Object Type");
    }
}

TEST(MapOrTableEditor, ADialogDestroyedOnItsOwnIsMadeAgainByTheNextClick) {
    GridViewWorld w;
    auto* button = new MapOrTableEditorButton(w.frame.frame, w.world.boost, &w.session);
    button->showEditor();
    wxWeakRef<wxDialog> first(button->dialog());
    ASSERT_TRUE(first);
    // Only the dialog is destroyed and the button stays. The button must notice this by itself, or
    // the next showEditor() would use a window that no longer exists.
    first->Destroy();
    ASSERT_TRUE(runLoopUntil([&] { return !first; }));
    EXPECT_EQ(button->dialog(), nullptr) << "the button's reference reads as gone";
    button->showEditor();
    ASSERT_NE(button->dialog(), nullptr);
    EXPECT_TRUE(button->dialog()->IsShown());
    button->Destroy();
}

// A map whose cells carry a default value gets it back from the context
// command, as one undo step; an object without defaults leaves the command
// to others.
TEST(GridViews, ResetToDefaultsWritesTheObjectsDefaultsAsOneUndoStep) {
    GridViewWorld w;
    auto* view = w.dock<MapGridPanel>(w.world.trim);
    // Reads a raw value from the object by its own column and row, so the swapped order of the map
    // grid plays no part in these checks.
    const auto cell = [&](int column, int row) {
        return int(w.world.trim->getRaw(vorncom::SiteIndex{uint32_t(column), uint32_t(row)}, nullptr, &w.world.ecu).toInt());
    };
    ASSERT_EQ(cell(1, 2), 26);
    vorn::gui::wx::ActionEventArgs args;
    // False means that the command was not handled, so another handler may still take it. It
    // becomes true once the object has defaults.
    EXPECT_FALSE(view->onContextAction("actions/context/defaultsReset", false, args)) << "no defaults yet";
    // Twelve bytes, one for each cell of the 4 by 3 map, all 9. This differs from the 26 and 5
    // that the undo must bring back.
    w.world.trim->setDefaults(std::vector<uint8_t>(12, 9));
    EXPECT_TRUE(view->onContextAction("actions/context/defaultsReset", false, args));
    EXPECT_EQ(cell(0, 0), 9);
    EXPECT_EQ(cell(1, 2), 9);
    EXPECT_EQ(cell(3, 2), 9);
    // One undo restores cells at both ends of the check, so the reset was recorded as one step and
    // not cell by cell.
    w.history.undo();
    EXPECT_EQ(cell(1, 2), 26);
    EXPECT_EQ(cell(0, 0), 5);
}

// The view menus and the catalogue open grids through the view creation
// functions, which hand the new view its object.
TEST(GridViews, AGridOpenedThroughTheViewCreationFunctionsShowsItsObject) {
    GridViewWorld w;
    vorn::DockedViewPtr docked = vorn::addGridViewForObjectToPage(&w.session, w.world.fuel, w.page);
    ASSERT_TRUE(docked);
    // Checked first because back() on an empty list is undefined. The function returns the docked
    // window and not the grid, so the view is taken from the open list.
    ASSERT_FALSE(MapGridPanel::openViews().empty());
    MapGridPanel* view = MapGridPanel::openViews().back();
    EXPECT_EQ(view->model(), w.model(w.world.fuel));
    EXPECT_NE(view->grid()->proxy(BlockKind::Cells), nullptr) << "the grid shows the object's cells";
}

TEST(GridViews, ASelectionMadeInTheGridRaisesTheChangeSignalAndReachesLinkedViews) {
    GridViewWorld w;
    w.page->Hide();
    std::unique_ptr<MapGridPanel> first = w.loose<MapGridPanel>(w.world.fuel);
    std::unique_ptr<MapGridPanel> second = w.loose<MapGridPanel>(w.world.fuel);
    MapGridPanel* source = first.get();
    MapGridPanel* linked = second.get();
    // The two views stand side by side, each in half of the frame, so that neither covers the
    // other and the click reaches the source's grid.
    const wxSize half(w.frame.frame->GetClientSize().x / 2, w.frame.frame->GetClientSize().y);
    source->SetSize(wxRect(wxPoint(0, 0), half));
    linked->SetSize(wxRect(wxPoint(half.x, 0), half));
    source->setSelectionLinkMode(kSelectionLinkEnabled);
    linked->setSelectionLinkMode(kSelectionLinkEnabled);
    MetaGrid2* grid = source->grid();
    ASSERT_TRUE(runLoopUntil([&] { return grid->IsShownOnScreen() && linked->grid()->IsShownOnScreen(); }));
    int raised = 0, raisedLinked = 0;
    vorn::SignalConnection a = source->changeSignal.connect([&] { ++raised; });
    vorn::SignalConnection b = linked->changeSignal.connect([&] { ++raisedLinked; });
    vorn::testing_support::PointerFocus focus(grid);

    // By the mouse.
    clickCell(grid, 2, 3);
    // Waits for at least one signal and not for an exact count, since a click may report more than
    // once on its way to the final selection.
    ASSERT_TRUE(runLoopUntil([&] { return raised > 0; })) << "a click in the grid raises the view's signal";
    EXPECT_TRUE(linked->selection().isInside(source->selection().current()));
    EXPECT_EQ(linked->selection().count(), 1);
    EXPECT_EQ(raisedLinked, 0) << "a selection handed to a view is not passed on again";

    // By the keys.
    const int before = raised;
    ASSERT_TRUE(vorn::testing_support::focusAndWait(grid));
    // Shift with the right arrow extends the one selected cell by its neighbour, so both views
    // should then hold 2 cells.
    wxUIActionSimulator().Char(WXK_RIGHT, wxMOD_SHIFT);
    ASSERT_TRUE(runLoopUntil([&] { return raised > before; })) << "so does a key that changes the selection";
    EXPECT_EQ(linked->selection().count(), 2);
    EXPECT_EQ(raisedLinked, 0);

    // Code that sets a view's selection raises nothing itself.
    const int settled = raised;
    // The text is taken while two cells are selected, so that the same selection can be put back
    // after it has been cleared.
    const String text = source->selectionText();
    source->setSelection(WeightedSelection());
    EXPECT_EQ(raised, settled);
    EXPECT_TRUE(source->selection().isEmpty());
    source->setSelectionText(text);
    // The two setters differ on purpose in this check: setSelection stays silent, while
    // setSelectionText raises the signal exactly once, as an edit by the user would reach linked
    // views.
    EXPECT_EQ(raised, settled + 1) << "the selection text is passed on once";
    EXPECT_EQ(source->selection().count(), 2);
}
