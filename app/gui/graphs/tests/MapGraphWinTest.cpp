// The 3D map graph view in a real frame: construction, binding, the canvas
// that exists only while bound and shown, the toolbar, commands by menu and
// key, following the ECU, trails and their dialog, the property set and the
// layout round trip, and a screenshot.
#include "app/gui/graphs/MapGraphWin.h"
#include "app/gui/tables/MetaQuickKeys.h"

#include "app/base/browser/ObjectModelSession.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/graphs/MapGraphActions.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/UserSettings.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/gui/graphs/MapCanvas.h"
#include "app/gui/graphs/ScaledRealProperty.h"
#include "app/gui/graphs/TrailConfigDialog.h"
#include "app/gui/graphs/tests/ViewTestHelpers.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>

using graphs_gui_test::forEachProperty;
using vorn::ModelIndex;
using vorn::String;
using vorn::testing_support::runLoopUntil;

namespace {

// "Fuel" (16 x 12) over RPM (0x8000) and Load (0x8002), in a calibration of
// an ECU session object with a comms facade.
struct GraphWorld {
    // The ECU gets its definition and calibration before the session is built over it, and the map
    // is filled through the calibration that the ECU already holds.
    GraphWorld() : definition(new vorncom::Vyn()) {
        vorncom::Vyn* d = definition.get();
        d->setName(String(L"GraphTest"));
        editors_test::addMainAndRam(*d);
        inputs = editors_test::addRpmAndLoad(*d);
        fuel = editors_test::addFuelMap(*d, inputs);
        calibration = vorncom::Calibration::create(d);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        editors_test::fillFuelMap(*fuel, *calibration);
        session = std::make_unique<editors_test::TestSession>(&ecu);
    }
    // The session works on a plain pointer to the ECU, so it goes first. The ECU then lets go of
    // the calibration while both still exist, rather than during the destruction of the members.
    ~GraphWorld() {
        session.reset();
        ecu.setCalibration(nullptr);
    }
    // The cast to a reference relies on the ECU having been constructed with a CommsApi below.
    // Another kind of comms object would make the cast give null and the dereference undefined.
    vorncom::CommsApi& comms() { return *dynamic_cast<vorncom::CommsApi*>(ecu.comms()); }
    // Whether RPM and Load are listened to.
    bool heard() { return comms().listeners().covers(0x8000, 0, 2) && comms().listeners().covers(0x8002, 0, 2); }
    // This is not the negation of heard(): with one of the two channels covered, both functions
    // return false. Tests that expect an end of all listening must therefore ask this one.
    bool deaf() { return !comms().listeners().covers(0x8000, 0, 2) && !comms().listeners().covers(0x8002, 0, 2); }
    // Plays the ECU's part without a comms engine: the value goes straight to the listeners, and
    // the tests check its effect on the next line without running an event loop. For example, 3000
    // is 0x0BB8 and travels as the bytes 0x0B, 0xB8.
    void deliver(uint32_t address, uint16_t raw) {
        // Big-endian, as the definition's ECU sends it.
        uint8_t bytes[2] = {uint8_t(raw >> 8), uint8_t(raw & 0xff)};
        // The listeners get the address of a local buffer, which is valid only until this function
        // returns, so a listener has to read the bytes during the call.
        comms().listeners().deliver(vorncom::EcuDataRef{address, 2, 0}, 0, reinterpret_cast<uintptr_t>(bytes), 0);
    }
    // Repeated calls are expected to give the same model object for the map; the tests of
    // rebinding and of the loaded layout compare by that identity.
    IMetaObjectModel* model() { return session->modelManager()->model(fuel); }

    // The declaration order matters on teardown: members die in reverse, so the ECU goes before
    // the calibration and the definition it was given.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    editors_test::RpmAndLoad inputs;
    // A plain pointer to the map added to the definition; this struct does not delete it.
    vorncom::Map* fuel = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu{std::make_unique<vorncom::CommsApi>()};
    std::unique_ptr<editors_test::TestSession> session;
};

// Flattens the property tree into name and displayed text, so two views can be compared property
// by property. If a name occurred twice, the later text would replace the earlier one.
std::map<std::string, String> textsOf(vorn::PropertyModel& model) {
    std::map<std::string, String> out;
    forEachProperty(model, ModelIndex(), [&](vorn::Property& p) { out[std::string(p.name().ToStdString())] = p.valueText(); });
    return out;
}

// A view on a page in a frame, at first without a map, so that tests can change settings before
// calling bind(). The world is declared before the frame and therefore outlives it during
// teardown.
struct ViewWorld {
    GraphWorld world;
    vorn::testing_support::TestFrame frame{"map graph", wxSize(520, 420)};
    // The page the view stands on, as a tab container would show and hide it.
    wxPanel* page = nullptr;
    MapGraphWin* view = nullptr;
    int layoutMarks = 0;
    vorn::SignalConnection marks;

    ViewWorld() {
        // The program loads the settings, and with them the preference
        // colours and gradients, before any view exists.
        appSettings();
        page = new wxPanel(frame.frame);
        view = new MapGraphWin(page);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        page->SetSizer(sizer);
        auto* outer = new wxBoxSizer(wxVERTICAL);
        outer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(outer);
        frame.frame->Layout();
        // Connected after the construction and the first layout, so the counter starts at zero and
        // shows what a test's own actions mark. Tests compare it before and after a step.
        marks = vorn::viewLayoutModifiedSignal().connect([this] { ++layoutMarks; });
    }
    // The slot captures this object, so it is cut off before the members are destroyed; a layout
    // signal raised while the frame goes down can no longer reach the counter.
    ~ViewWorld() { marks.disconnect(); }
    // Binding makes the canvas appear, so the sizers run again afterwards, the frame's for the
    // page and then the page's for the view. No event loop is needed before a test uses the
    // canvas.
    void bind() {
        view->setModel(world.model());
        frame.frame->Layout();
        page->Layout();
    }
    std::map<std::string, String> propertyTexts() { return textsOf(*view->propertyModel()); }
    // Gives null for a key the view does not offer, which the check for "scaling_mode" uses. Other
    // callers dereference the result and so depend on the key being present.
    vorn::Property* property(const char* key) { return view->propertyModel()->findProperty(String(key)); }
};

}  // namespace

TEST(MapGraphWin, TheRegistryBuildsItWithItsSizesParametersAndPlaceInTheLiveList) {
    vorn::testing_support::TestFrame frame{"registry", wxSize(300, 300)};
    wxWindow* made = vorn::ViewRegistry::instance().create(String(L"Graph3D"), frame.frame);
    auto* view = dynamic_cast<MapGraphWin*>(made);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(vorn::ViewRegistry::instance().classNameForWriting(*view), String(L"Graph3D"));
    EXPECT_EQ(view->GetMinSize(), wxSize(100, 100));
    EXPECT_EQ(view->bestSize(), view->FromDIP(wxSize(440, 330)));
    EXPECT_EQ(view->orientation(), uint32_t(kModelOrientInvertY));
    EXPECT_EQ(view->canvas(), nullptr) << "nothing bound";
    // A parameter spans offset to offset + scale. For "light1z" that is -40 to 40, so its value 40
    // is the upper end; "light0ambient" spans -1 to 1, and its value 0.5 lies three quarters of
    // the way up.
    const struct {
        int index;
        const char* key;
        double offset, scale, value;
    } rows[] = {{0, "light1x", -20, 40, 0}, {2, "light1z", -40, 80, 40}, {3, "light0ambient", -1, 2, 0.5},
                {7, "light1diffuse", -1, 2, 1}, {14, "material_shininess", -1, 2, 0}};
    for (const auto& r : rows) {
        const MapParameter& p = view->parameter(r.index);
        EXPECT_EQ(p.key, String(r.key));
        EXPECT_EQ(p.offset, r.offset);
        EXPECT_EQ(p.scale, r.scale);
        EXPECT_EQ(p.value, r.value);
        EXPECT_EQ(p.defaultValue, r.value);
    }
    // The set drops duplicates, so its size equals the parameter count only if no two parameters
    // share a key. A shared key would make two properties indistinguishable by name.
    std::set<String> keys;
    for (int i = 0; i < MapGraphWin::kParameterCount; ++i) keys.insert(view->parameter(i).key);
    EXPECT_EQ(keys.size(), std::size_t(MapGraphWin::kParameterCount)) << "every key differs";
    EXPECT_FALSE(view->setParameter(2, 40.0)) << "the value it has";
    EXPECT_FALSE(view->setRenderOption(20, true));
    // Held by reference, not copied, so the second search below sees the list as it is after the
    // view has gone.
    const auto& live = MapGraphWin::liveViews();
    EXPECT_NE(std::find(live.begin(), live.end(), view), live.end());
    view->Destroy();
    wxTheApp->ProcessIdle();
    // The pointer is dangling by now. It is compared with the list's entries but must not be
    // dereferenced.
    EXPECT_EQ(std::find(live.begin(), live.end(), view), live.end());
}

TEST(MapGraphWin, TheCanvasLivesWhileBoundAndShownAndItsSubscriptionsWithIt) {
    ViewWorld w;
    EXPECT_TRUE(w.world.deaf());
    w.bind();
    ASSERT_NE(w.view->canvas(), nullptr);
    EXPECT_TRUE(w.world.heard()) << "RPM and Load";
    EXPECT_TRUE(w.view->toolBar()->IsShown());
    EXPECT_EQ(w.view->GetLabel(), wxString());

    // The count is taken after the first binding, so a mark made by that binding does not disturb
    // the comparison.
    const int marks = w.layoutMarks;
    w.view->setModel(w.world.model());
    EXPECT_EQ(w.layoutMarks, marks) << "binding the bound map again marks nothing";

    w.view->setShowToolbar(false);
    EXPECT_FALSE(w.view->toolBar()->IsShown());
    w.view->setShowToolbar(true);
    EXPECT_TRUE(w.view->toolBar()->IsShown());

    // Hiding the view itself takes effect within the call, so the canvas and the subscriptions are
    // checked at once. Hiding the page further down needs the event loop before the view has
    // reacted.
    w.view->Hide();
    EXPECT_EQ(w.view->canvas(), nullptr);
    EXPECT_TRUE(w.world.deaf()) << "hiding ends the subscriptions";
    EXPECT_FALSE(w.view->toolBar()->IsShown()) << "no toolbar without a canvas";
    w.view->Show();
    EXPECT_NE(w.view->canvas(), nullptr);
    EXPECT_TRUE(w.world.heard());

    // A page hidden by its container: the view's own Show is not called.
    w.page->Hide();
    EXPECT_TRUE(runLoopUntil([&] { return w.view->canvas() == nullptr; }));
    EXPECT_FALSE(w.view->follower().isSubscribed(0) || w.view->follower().isSubscribed(1));
    w.page->Show();
    EXPECT_TRUE(runLoopUntil([&] { return w.view->canvas() != nullptr; }));

    w.view->setModel(nullptr);
    EXPECT_EQ(w.view->canvas(), nullptr);
    EXPECT_TRUE(w.world.deaf());
}

TEST(MapGraphWin, TheToolbarStaysHiddenWhenTurnedOffBeforeBinding) {
    ViewWorld w;
    // With nothing bound there is no canvas to show a toolbar for, so the choice has to be
    // remembered. Binding would otherwise bring the toolbar up, as it does for a view left at its
    // default.
    w.view->setShowToolbar(false);
    w.bind();
    EXPECT_NE(w.view->canvas(), nullptr);
    EXPECT_FALSE(w.view->toolBar()->IsShown());
}

TEST(MapGraphWin, FollowingMovesTheSelectionOnceAndFeedsTheTrails) {
    ViewWorld w;
    w.bind();
    MapGraphSettings& s = w.view->settings();
    w.view->setFollowMode(kFollowHardSelection);
    // 3000 rpm: column 5; load 40: row 3.
    w.world.deliver(0x8000, 3000);
    w.world.deliver(0x8002, 40);
    EXPECT_EQ(s.ecuXIndex, 5);
    EXPECT_EQ(s.ecuYIndex, 3);
    ASSERT_EQ(s.selection.count(), 1);
    EXPECT_EQ(s.selection.at(0), ModelIndex(3, 5));
    // Deliveries act synchronously, so the request counter can be compared directly without
    // waiting for a paint.
    const int repaints = w.view->repaintRequests();
    w.world.deliver(0x8002, 40);
    EXPECT_EQ(w.view->repaintRequests(), repaints) << "the same site asks for no frame";

    // Soft: no site, the follow point between sites, bilinear weights.
    w.view->setSoftSelectionRange(4.0);
    w.view->setFollowMode(kFollowSoftSelection);
    // (3100 - 500) / 500 = 5.2, so column 5 gets 1 - 0.2 = 0.8 and column 6 gets 0.2. The load
    // sits exactly on row 3, so no other row takes a share.
    w.world.deliver(0x8000, 3100);
    EXPECT_TRUE(s.selection.isEmpty());
    EXPECT_NEAR(s.selection.followX(), 5.2, 1e-9);
    EXPECT_NEAR(s.selection.followY(), 3.0, 1e-9);
    EXPECT_NEAR(s.selection.weightAt(3, 5), 0.8, 1e-6);
    EXPECT_NEAR(s.selection.weightAt(3, 6), 0.2, 1e-6);

    // Off, and the ECU position hidden: positions stored, no frame asked.
    w.view->setFollowMode(kFollowDisabled);
    w.view->setRenderOption(kRenderShowEcuPosition, false);
    const int quiet = w.view->repaintRequests();
    w.world.deliver(0x8000, 4000);
    EXPECT_EQ(s.ecuXIndex, 7);
    EXPECT_EQ(w.view->repaintRequests(), quiet);

    // Trails on: the site the point passes rises to 1.
    w.view->setTrailMode(kTrailYes);
    // The values are sent again although the point has not moved, because the earlier delivery
    // came while trails were not yet switched on by this mode.
    w.world.deliver(0x8000, 4000);
    w.world.deliver(0x8002, 40);
    // trailValue() takes the column first, unlike weightAt() and ModelIndex, which take the row
    // first.
    EXPECT_DOUBLE_EQ(w.view->trailValue(7, 3), 1.0);
    // Column 99 lies outside the 16 columns of the map; such a request yields 0 instead of reading
    // past the trail data.
    EXPECT_DOUBLE_EQ(w.view->trailValue(99, 3), 0.0);
    w.view->resetTrails();
    EXPECT_DOUBLE_EQ(w.view->trailValue(7, 3), 0.0);
}

TEST(MapGraphWin, CommandsToggleFollowZoomAndSelectRowsOfTheModel) {
    ViewWorld w;
    EXPECT_TRUE(w.view->runObjectAction("object_zoom_in_coarse_")) << "handled without a map";
    w.bind();
    // Toggling hard twice from Disabled; from Soft it gives Hard.
    w.view->runObjectAction("object_toggle_follow_hard_");
    EXPECT_EQ(w.view->followMode(), kFollowHardSelection);
    w.view->runObjectAction("object_toggle_follow_hard_");
    EXPECT_EQ(w.view->followMode(), kFollowDisabled);
    w.view->setFollowMode(kFollowSoftSelection);
    // The menu path and the "object_" name lead to the same toggle. From Soft it switches to Hard,
    // since only a view already in Hard goes back to Disabled.
    w.view->runObjectAction("actions/context/followHard");
    EXPECT_EQ(w.view->followMode(), kFollowHardSelection);
    w.view->setFollowMode(kFollowDisabled);

    const float z = w.view->settings().translation[2];
    w.view->runObjectAction("object_zoom_in_coarse_");
    // A coarse step moves the view by 6 along z and a fine step by 0.6, a tenth of it. In and then
    // fine out gives 6 - 0.6 = 5.4 from the start.
    EXPECT_NEAR(w.view->settings().translation[2], z + 6.0f, 1e-4);
    w.view->runObjectAction("object_zoom_out_fine_");
    EXPECT_NEAR(w.view->settings().translation[2], z + 5.4f, 1e-4);

    WeightedSelection& s = w.view->settings().selection;
    s.clearAll();
    // selectRow() works from the cursor and not from selected sites, so the selection is emptied
    // and just the cursor is placed.
    s.setCursor(ModelIndex(2, 4));
    w.view->selectRow();
    EXPECT_EQ(s.count(), 16) << "a whole model row";
    // With the axes swapped, a row on the screen is a column of the model. The map's unequal sides
    // make the two cases distinguishable: 16 sites for a model row, 12 for a model column.
    w.view->setOrientation(kModelOrientSwapped);
    s.clearAll();
    s.setCursor(ModelIndex(2, 4));
    w.view->selectRow();
    EXPECT_EQ(s.count(), 12) << "swapped: a whole model column";
    for (const ModelIndex& site : s) EXPECT_EQ(site.column(), 4);
}

TEST(MapGraphWin, TheContextMenuOffersTheGraphsCommandsAndRunsThem) {
    ViewWorld w;
    w.bind();
    vorn::gui::wx::MenuPopup menu;
    w.view->addContextMenuItems(menu, vorn::MenuStyleOwn, nullptr);
    // Searches one menu level only, so entries of a submenu are looked up in that submenu. Labels
    // are compared without their mnemonics and accelerator text. The result is null if nothing
    // matches, hence the assertions before each use.
    auto findItem = [&](wxMenu& in, const wxString& label) -> wxMenuItem* {
        for (wxMenuItem* item : in.GetMenuItems())
            if (item->GetItemLabelText() == label) return item;
        return nullptr;
    };
    wxMenuItem* follow = findItem(menu, "Follow ECU Mode");
    ASSERT_NE(follow, nullptr);
    wxMenuItem* off = findItem(*follow->GetSubMenu(), "Off");
    ASSERT_NE(off, nullptr);
    EXPECT_TRUE(off->IsCheckable() && off->IsChecked()) << "a new view follows nothing";
    ASSERT_NE(findItem(menu, "Toggle Follow ECU [Hard]"), nullptr);
    ASSERT_NE(findItem(menu, "Trails"), nullptr);
    ASSERT_NE(findItem(menu, "Reset Rotation/Translation"), nullptr);
    wxMenuItem* view = findItem(menu, "View");
    ASSERT_NE(view, nullptr);
    EXPECT_NE(findItem(*view->GetSubMenu(), "View Site Target"), nullptr);

    // Choosing "Hard Selection" as the toolkit would.
    wxMenu* sub = follow->GetSubMenu();
    wxMenuItem* hard = findItem(*sub, "Hard Selection");
    ASSERT_NE(hard, nullptr);
    // The event carries the item's id and goes to the menu that holds the item, here the submenu.
    // The rotation item further down sits in the top menu, so its event is processed there.
    wxCommandEvent chosen(wxEVT_MENU, hard->GetId());
    chosen.SetEventObject(sub);
    sub->ProcessEvent(chosen);
    EXPECT_EQ(w.view->followMode(), kFollowHardSelection);

    wxMenuItem* rotation = findItem(menu, "Toggle Rotation Mode...");
    ASSERT_NE(rotation, nullptr);
    EXPECT_TRUE(rotation->IsCheckable());
    EXPECT_FALSE(rotation->IsChecked());
    wxCommandEvent rotate(wxEVT_MENU, rotation->GetId());
    rotate.SetEventObject(&menu);
    menu.ProcessEvent(rotate);
    EXPECT_TRUE(w.view->rotationMode());
}

TEST(MapGraphWin, ItsOptionQuickKeysOfferTheSurfaceFillAndItToggles) {
    ViewWorld w;
    w.bind();
    QuickKeysOptions keys(w.frame.frame, w.view);
    // The size is asserted rather than expected because the next lines index the first key.
    ASSERT_EQ(keys.keys().size(), 1u) << "no trails: only the fill";
    EXPECT_EQ(keys.keys()[0].text, String(L"Toggle Fill"));
    EXPECT_EQ(keys.keys()[0].keyCode, 'F');
    const bool filled = w.view->renderOption(kRenderFill);
    keys.Show();
    // The key is stored as a capital 'F' but pressed as 'f', so the match must not depend on case.
    EXPECT_TRUE(keys.pressKey('f', 0));
    EXPECT_NE(w.view->renderOption(kRenderFill), filled);
}

TEST(MapGraphWin, ShortcutKeysOnTheCanvasReachTheCommands) {
    ViewWorld w;
    w.bind();
    // Simulated keystrokes go to whichever window has the focus, so the test first waits until the
    // canvas is on the screen and then until it really holds the focus. Typing earlier could lose
    // the key.
    ASSERT_TRUE(runLoopUntil([&] { return w.view->canvas()->IsShownOnScreen(); }));
    w.view->canvas()->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == w.view->canvas(); }));
    const float z = w.view->settings().translation[2];
    wxUIActionSimulator sim;
    sim.Char('z');
    // The keystroke arrives through the event loop, so the result is awaited rather than checked
    // at once. The 'z' key makes one fine zoom step of 0.6.
    EXPECT_TRUE(runLoopUntil([&] { return std::fabs(w.view->settings().translation[2] - (z + 0.6f)) < 1e-4; }));
    sim.Char('l');
    EXPECT_TRUE(runLoopUntil([&] { return w.view->followMode() == kFollowHardSelection; }));
}

TEST(MapGraphWin, TheTrailDialogIsOneWritesTheHandlerAndFollowsIt) {
    ViewWorld w;
    w.bind();
    TrailHandler& trails = w.view->trails();
    EXPECT_EQ(trails.mode(), kTrailDefault);
    EXPECT_EQ(trails.timeMicroseconds(), 2000000u);
    EXPECT_TRUE(trails.infinite());
    w.view->configureTrails();
    auto* dialog = dynamic_cast<TrailConfigDialog*>(trails.dialog());
    ASSERT_NE(dialog, nullptr);
    w.view->configureTrails();
    EXPECT_EQ(dynamic_cast<TrailConfigDialog*>(trails.dialog()), dialog) << "one dialog per view";
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetSize().x, dialog->FromDIP(300));
    EXPECT_EQ(dialog->GetTitle(), w.view->title() + " Trails");
    EXPECT_EQ(dialog->modeCombo()->itemText(1), String(L"Enabled"));
    EXPECT_EQ(dialog->modeCombo()->itemText(2), String(L"Disabled"));

    // The user setting relabels Default live and leaves the choice alone.
    UserSettings& user = appSettings().user;
    // The settings object is shared by the whole process, so the user's value is kept and put back
    // below. The checks in between are expectations, not assertions, so a failed one does not skip
    // the restoring.
    const bool kept = user.enableGridTrails;
    user.enableGridTrails = false;
    vorn::gui::wx::SettingsChangedEvent off;
    // Assigning the setting does not notify the dialog by itself; the event is what makes it
    // rebuild the label. It is handed over directly and handled before the call returns.
    dialog->ProcessWindowEvent(off);
    EXPECT_EQ(dialog->modeCombo()->itemText(0), String(L"Default (Disabled)"));
    EXPECT_FALSE(w.view->trailsEnabled()) << "Default follows the setting";
    user.enableGridTrails = true;
    vorn::gui::wx::SettingsChangedEvent on;
    dialog->ProcessWindowEvent(on);
    EXPECT_EQ(dialog->modeCombo()->itemText(0), String(L"Default (Enabled)"));
    EXPECT_EQ(dialog->modeCombo()->value(), kTrailDefault);
    EXPECT_TRUE(w.view->trailsEnabled());
    // Toggling from Default with the setting on gives No, then Yes.
    w.view->toggleTrails();
    EXPECT_EQ(trails.mode(), kTrailNo);
    w.view->toggleTrails();
    EXPECT_EQ(trails.mode(), kTrailYes);
    user.enableGridTrails = kept;
    w.view->setTrailMode(kTrailDefault);

    // Typing 0.25 s stores 250,000 microseconds.
    dialog->timeEdit()->SetFocus();
    dialog->timeEdit()->setText(String(L"0.25"));
    dialog->timeEdit()->numberChanged(0.25);
    EXPECT_EQ(trails.timeMicroseconds(), 250000u);
    EXPECT_EQ(w.property("motion_trail_time")->valueText(), String(L"0.25"));
    // A change made elsewhere shows in the dialog.
    trails.setInfinite(false);
    EXPECT_FALSE(dialog->infiniteCheck()->GetValue());
    w.view->setTrailMode(kTrailNo);
    EXPECT_EQ(dialog->modeCombo()->value(), kTrailNo);

    // Hidden and shown with its view; closed, it is gone.
    w.view->Hide();
    EXPECT_FALSE(dialog->IsShown());
    w.view->Show();
    EXPECT_TRUE(dialog->IsShown());
    // A top-level window is not deleted inside Close() but later, in idle time, so idle processing
    // runs before the handler is asked. After that the local dialog pointer must not be used.
    dialog->Close();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(trails.dialog(), nullptr);
}

TEST(MapGraphWin, ThePropertiesKeepTheirRules) {
    ViewWorld w;
    auto texts = w.propertyTexts();
    EXPECT_EQ(w.property("invert_y")->valueText(), String(L"Yes"));
    EXPECT_EQ(w.property("invert_x")->valueText(), String(L"No"));
    EXPECT_FALSE(w.property("invert_y")->needsSaving()) << "the orientation travels in \"orient\"";
    EXPECT_EQ(w.property("scaling_mode"), nullptr) << "only fuel maps";
    EXPECT_EQ(w.property("range_min")->valueText(), w.property("range_max")->valueText());
    // Without a map both ends of the range read "0", and the write has to leave them so instead of
    // storing a number that belongs to no map.
    w.property("range_min")->setValue(String(L"5"));
    EXPECT_EQ(w.property("range_min")->valueText(), String(L"0")) << "no map: writes ignored";

    const int marks = w.layoutMarks;
    w.property("range_x")->setValue(String(L"20"));
    EXPECT_EQ(w.layoutMarks, marks) << "an unchanged value marks nothing";
    w.property("motion_trail_time")->setValue(String(L"1.5"));
    EXPECT_EQ(w.view->trails().timeMicroseconds(), 1500000u);
    EXPECT_TRUE(w.property("motion_trail_infinite")->needsSaving()) << "on, while its default is off";
    EXPECT_TRUE(w.property("colour_bg")->needsSaving());

    // The lighting parameters on their normalised scale.
    auto* z = dynamic_cast<ScaledRealProperty*>(w.property("light1z"));
    ASSERT_NE(z, nullptr);
    EXPECT_DOUBLE_EQ(z->normalised(), 1.0);
    z->setNormalised(0.5);
    EXPECT_DOUBLE_EQ(w.view->parameter(2).value, 0.0);
    // Text that does not parse leaves the previous value standing; it is not taken as a new zero,
    // nor does it raise an error. The next write shows that the property still accepts numbers.
    z->setValue(String(L"not a number"));
    EXPECT_DOUBLE_EQ(w.view->parameter(2).value, 0.0);
    z->setValue(String(L"0.1234567"));
    EXPECT_EQ(z->valueText(), String(L"0.123457"));
    auto* ambient = dynamic_cast<ScaledRealProperty*>(w.property("light0ambient"));
    ASSERT_NE(ambient, nullptr);
    // 0.75 on the normalised scale is -1 + 2 * 0.75 = 0.5. Each knob step adds 0.1 there, which is
    // 0.2 in the parameter's own unit, so two steps reach 0.9.
    ambient->setNormalised(0.75);
    vorn::gui::wx::EditValuePtr knob(new ScaledRealEditValue(ambient));
    knob->step(1);
    knob->step(1);
    EXPECT_NEAR(w.view->parameter(3).value, 0.9, 1e-12);
}

TEST(MapGraphWin, ALayoutSavedLoadsIntoAFreshViewElementByElement) {
    ViewWorld w;
    w.bind();
    // The settings are moved away from what a fresh view starts with, so an element that is not
    // written or not read back shows up as a difference in the copy.
    w.view->setOrientation(kModelOrientInvertX | kModelOrientInvertY);
    w.view->setShowToolbar(false);
    w.view->setRotationMode(true);
    w.view->settings().rotation[1] = 0.5f;
    w.view->settings().translation[2] = -40.0f;
    w.view->setRenderOption(kRenderBoundingBox, true);
    w.view->setParameter(4, 0.25);
    w.view->setFollowMode(kFollowSoftSelection);
    w.view->trails().setTime(3.5);
    w.property("range_z")->setValue(String(L"55"));

    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        // The scope ties the archive to the session, through which the bound map is found again on
        // loading. The block ends the root element and the scope before the text is taken.
        ObjectModelArchiveScope scope(out, w.world.session.get());
        vorn::ArchiveElement root(out, L"view");
        w.view->serialize(out);
    }
    String text;
    out.toString(text, true);
    // The orientation is saved as flag names joined by a bar, not as a number.
    EXPECT_NE(text.Find(L"orient=\"ModelOrientInvertX|ModelOrientInvertY\""), wxNOT_FOUND) << text;

    MapGraphWin* copy = new MapGraphWin(w.page);
    vorn::ArchiveXml in(vorn::Archive::Load);
    in.fromString(text);
    {
        ObjectModelArchiveScope scope(in, w.world.session.get());
        vorn::ArchiveElement root(in, L"view");
        copy->serialize(in);
    }
    // The same model object is expected, not an equal one, because both archives were given the
    // same session.
    EXPECT_EQ(copy->model(), w.world.model());
    EXPECT_EQ(copy->orientation(), w.view->orientation());
    EXPECT_EQ(copy->showToolbar(), false);
    EXPECT_TRUE(copy->rotationMode());
    EXPECT_EQ(copy->settings().rotation, w.view->settings().rotation);
    EXPECT_EQ(copy->settings().translation, w.view->settings().translation);
    const auto before = w.propertyTexts();
    std::map<std::string, String> after = textsOf(*copy->propertyModel());
    // Looking up a missing key in the second map inserts an empty text, so a property the copy
    // lacks fails the comparison unless its saved text was empty too.
    for (const auto& [key, value] : before)
        // The title belongs to the docked window's record.
        if (key != "title") {
            EXPECT_EQ(after[key], value) << key;
        }
    copy->Destroy();
}

TEST(MapGraphWin, AScreenshotShowsTheBackgroundAndTheSurface) {
    ViewWorld w;
    w.view->settings().colours[kMapGraphBackground].setColour(vorn::ColourRgba{20, 30, 60, 255});
    w.bind();
    MapCanvasAgg* canvas = w.view->canvas();
    ASSERT_NE(canvas, nullptr);
    const int before = canvas->framesPainted();
    canvas->Refresh();
    // A higher frame count alone is not enough: a further change could still be waiting to be
    // drawn. The canvas must also report that it is no longer dirty.
    ASSERT_TRUE(runLoopUntil([&] { return canvas->framesPainted() > before && !canvas->isDirty(); }));
    bool seen = false;
    // Set one second back so that the first poll takes a picture at once. Later polls are at least
    // 50 ms apart, which keeps the screen captures from crowding out the event loop.
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    wxImage picture;
    runLoopUntil([&] {
        if (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(50)) return false;
        last = std::chrono::steady_clock::now();
        vorn::testing_support::ScreenPixels pixels(canvas);
        // A point three pixels in from the lower left corner, away from the window's edge and from
        // the middle where the surface is drawn.
        seen = pixels.at(3, canvas->GetClientSize().y - 3) == wxColour(20, 30, 60);
        // Only the picture that showed the background is kept. If the wait runs out, the image
        // stays invalid and the assertion below stops the test before pixels are read.
        if (seen) picture = pixels.image();
        return seen;
    });
    EXPECT_TRUE(seen) << "the background colour in a corner";
    ASSERT_TRUE(picture.IsOk());
    // In the middle third, below the top third, the surface (the low end of
    // the gradient is a bright blue) covers the background; where exactly
    // depends on the tool bar's height and the values.
    int covered = 0;
    // Every fourth pixel is sampled in both directions, so one hit stands for a block of 16
    // pixels. The background's blue of 60 is far below the limit of 150 and cannot be counted as
    // surface.
    for (int y = picture.GetHeight() / 3; y < picture.GetHeight(); y += 4)
        for (int x = picture.GetWidth() / 3; x < 2 * picture.GetWidth() / 3; x += 4)
            if (picture.GetBlue(x, y) > 150 && picture.GetRed(x, y) < 120) ++covered;
    EXPECT_GT(covered, 20);
#ifdef VORN_GRAPHS_SCREENSHOT_FOLDER
    // The folder is created together with its missing parents first, since saving the image does
    // not create folders.
    wxFileName::Mkdir(VORN_GRAPHS_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    picture.SaveFile(wxString(VORN_GRAPHS_SCREENSHOT_FOLDER) + "/map-graph-view.png", wxBITMAP_TYPE_PNG);
#endif
}

TEST(MapGraphWin, OpeningTheGraphOfAMapWithALiveGraphBringsThatOneForward) {
    ViewWorld w;
    w.bind();
    const std::size_t views = MapGraphWin::liveViews().size();
    // The existing view is recognised by the model it shows, so no parent window is needed in this
    // case. Without a model there is nothing to open, and the result is null.
    EXPECT_EQ(MapGraphWin::openGraphOf(nullptr, w.world.model(), nullptr), w.view);
    EXPECT_EQ(MapGraphWin::liveViews().size(), views) << "no second graph";
    EXPECT_EQ(MapGraphWin::openGraphOf(nullptr, nullptr, nullptr), nullptr);
}

TEST(MapGraphWin, AViewDestroyedWithItsTrailDialogOpenTakesTheDialogWithIt) {
    ViewWorld w;
    w.bind();
    w.view->configureTrails();
    ASSERT_NE(w.view->trails().dialog(), nullptr);
    wxWindow* dialog = wxWindow::FindWindowByName(wxT("TrailConfigDialog"));
    ASSERT_NE(dialog, nullptr);
    // The weak reference is cleared when the window is destroyed, so it can be asked afterwards,
    // whereas the plain pointer would dangle.
    wxWeakRef<wxWindow> watch(dialog);
    // Deleted directly so that the destructor runs here and must take the dialog down itself; no
    // idle processing follows to do it later. The window leaves its parent's list of children, so
    // the page does not delete it again.
    delete w.view;
    w.view = nullptr;
    EXPECT_FALSE(watch.get());
}
