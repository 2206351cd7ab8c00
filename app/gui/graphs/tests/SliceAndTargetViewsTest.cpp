// The map slice view with its controls and the site target view, in real
// windows over the 5 x 4 map "Grid" (X: RPM 500 .. 2500 by 500, Y: Load
// 10 .. 40 by 10): the slice follows the input across the slices on either
// axis only while shown, refused slice numbers, the controls and the view
// kept in step, the follow toggles, the store rules and the layout round
// trip; the target drawn at a few operating points and orientations,
// checked at chosen pixels, and its layout without a map.
#include "app/base/core/ClassRegistries.h"
#include "app/base/graphs/DisplayModes.h"
#include "app/base/graphs/SliceModelProxy.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/graphs/MapSiteTargetView.h"
#include "app/gui/graphs/MapSliceControls.h"
#include "app/gui/graphs/MapSliceView.h"
#include "app/gui/graphs/TableGraphPanel.h"
#include "app/gui/graphs/tests/ViewTestHelpers.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/workspace/A2LMessagesPanel.h"
#include "app/testsupport/editors/TableGraphWorld.h"
#include "ecu/definition/Parameter.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/SmartColour.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

using editors_test::TableGraphWorld;
using graphs_gui_test::forEachProperty;
using graphs_gui_test::readInto;
using graphs_gui_test::xmlOf;
using vorn::ModelIndex;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::Var;

namespace {

// The shared set-up for the view tests: the table world, a private session on its ECU and a real
// window. The order of the fields matters: the session takes the address of the world's ECU, so
// the world is declared first and destroyed last.
struct ViewsWorld {
    TableGraphWorld world;
    Session session{&world.ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame frame{"slice and target views", wxSize(520, 420)};

    ViewsWorld() { appSettings(); }
    // The views go first, while the session and the world they point at are still alive; the
    // fields are destroyed after this body has run.
    ~ViewsWorld() { frame.frame->DestroyChildren(); }
    IMetaObjectModel* grid() { return session.metaObjectModel(world.grid); }
    // Writes a whole operating point into the calibration. No event is sent from here: a test then
    // polls the watcher, runs its idle step or takes a snapshot to make the view look at the new
    // values.
    void setInputs(double rpm, double load) {
        world.inputs.rpm->setReal(Var(rpm), vorncom::SiteIndex::empty(), 1, world.calibration.get());
        world.inputs.load->setReal(Var(load), vorncom::SiteIndex::empty(), 1, world.calibration.get());
    }
    // Makes a view of the wanted type under the frame, which owns it, and hands it the session
    // before a test sets a model. The sizer item has proportion 0 and no expand flag, so the view
    // keeps the size given, which the fixed pixel positions in the target tests rely on.
    template <class View>
    View* place(wxSize size) {
        auto* view = new View(frame.frame);
        view->setSession(&session);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 0);
        frame.frame->SetSizer(sizer);
        view->SetSize(size);
        // Layout sizes the view from its minimum size; with SetSize alone the sizer would fall
        // back on the view's best size.
        view->SetMinSize(size);
        frame.frame->Layout();
        return view;
    }
};


// Clicks at a point in screen coordinates. The simulated move may take effect later, so the loop
// runs until the pointer has arrived; a click sent earlier could land on the old position.
void clickAt(const wxPoint& screen) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(screen);
    runLoopUntil([&] { return wxGetMousePosition() == screen; });
    mouse.MouseClick();
}

// Writes the picture when the build names a folder for it, and otherwise does nothing. The full
// mkdir flag creates missing parents and accepts a folder that is already there, so each call may
// repeat it.
void saveScreenshot(const wxImage& image, const char* name) {
#ifdef VORN_GRAPHS_SCREENSHOT_FOLDER
    wxFileName::Mkdir(VORN_GRAPHS_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    image.SaveFile(wxString(VORN_GRAPHS_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG);
#else
    (void)image;
    (void)name;
#endif
}

// ---- the slice view ----

TEST(MapSliceView, TheSliceFollowsTheInputAcrossTheSlicesOnEitherAxis) {
    ViewsWorld w;
    auto* view = w.place<MapSliceView>(wxSize(480, 360));
    view->setModel(w.grid());
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }));
    EXPECT_EQ(view->sliceAxis(), kSliceX);
    EXPECT_EQ(view->sliceProxy().sliceCount(), 4) << "Slice X: one slice per row";
    EXPECT_EQ(view->sliceWatcher().object(), w.world.inputs.load) << "rows are picked by the Y input";

    view->setFollowSlice(true);
    // On Slice X the load picks the slice: (31 - 10) / 10 = 2.1, nearest row 2. 2000 rpm is column
    // 3, so an answer of 3 would show that the wrong input was used.
    w.setInputs(2000.0, 31.0);
    view->pollWatcher();
    EXPECT_EQ(view->sliceIndex(), 2) << "load 31 is nearest to row 2 (30)";

    // Through the axis combo, with the mouse as a user does: open the list
    // (the combo ignores a click just after its list closed, so click again
    // until it is open) and click "Slice Y".
    auto* combo = view->controls()->axisCombo();
    const wxRect face = combo->GetScreenRect();
    bool open = false;
    for (int attempt = 0; attempt < 10 && !open; ++attempt) {
        // The point lies 4 or 5 pixels in from the right edge, where the drop-down button is.
        // Changing between the two makes each retry move the pointer.
        clickAt(wxPoint(face.GetRight() - 4 - attempt % 2, face.y + face.height / 2));
        // A short wait per try: a click that was ignored costs 400 ms before the next one, and ten
        // misses end in the assertion below.
        open = runLoopUntil([&] { return combo->IsPopupShown(); }, std::chrono::milliseconds(400));
    }
    ASSERT_TRUE(open) << "a click opens the list";
    auto* list = dynamic_cast<wxListBox*>(combo->GetPopupControl()->GetControl());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return list->IsShownOnScreen() && list->GetClientSize().y > 0; }));
    int y = -1;
    // Walks down the list one pixel at a time until the hit test answers 1, the second entry, so
    // the test needs no knowledge of the row height. If no pixel answers, y stays -1 and the check
    // below stops the test.
    for (int at = 0; at < list->GetClientSize().y && y < 0; ++at)
        if (list->HitTest(wxPoint(8, at)) == 1) y = at;
    ASSERT_GE(y, 0) << "\"Slice Y\" is in the list";
    // Three pixels further down, to click inside the entry and not on its first pixel row.
    clickAt(list->ClientToScreen(wxPoint(8, y + 3)));
    // The choice arrives through the event loop. Waiting for the list to close as well keeps the
    // popup from covering the view in the later steps and in the screenshot.
    ASSERT_TRUE(runLoopUntil([&] { return view->sliceAxis() == kSliceY && !combo->IsPopupShown(); }));
    EXPECT_EQ(view->sliceAxis(), kSliceY);
    EXPECT_EQ(view->sliceProxy().sliceCount(), 5);
    EXPECT_EQ(view->sliceWatcher().object(), w.world.inputs.rpm) << "columns are picked by the X input";
    // Now the rpm decides: (2100 - 500) / 500 = 3.2, nearest column 3. The load is unchanged and
    // would still give 2.
    w.setInputs(2100.0, 31.0);
    view->pollWatcher();
    EXPECT_EQ(view->sliceIndex(), 3) << "2100 rpm is nearest to column 3 (2000)";
    EXPECT_EQ(view->panel()->model()->columnCount(ModelIndex()), 4) << "a column slice runs along the 4 rows";
    view->printClient();
    // These waits serve the picture alone: it is read from the screen, so the painting has to be
    // finished. No pixel of it is checked.
    runLoopUntil([&] { return !view->panel()->isDragging(); });
    vorn::testing_support::runLoopFor(std::chrono::milliseconds(100));
    saveScreenshot(vorn::testing_support::ScreenPixels(view).image(), "map-slice-view.png");

    // Hidden, the change waits; shown again, the view jumps at once.
    view->Hide();
    w.setInputs(600.0, 31.0);
    view->pollWatcher();
    // Still the slice from 2100 rpm, although the watcher was polled after the input changed.
    EXPECT_EQ(view->sliceIndex(), 3);
    view->Show();
    // There is no poll between Show and this check, so showing the view must itself apply the
    // waiting value: (600 - 500) / 500 = 0.2, column 0.
    EXPECT_EQ(view->sliceIndex(), 0) << "600 rpm: column 0";
    // Past the ends the nearest end slice.
    w.setInputs(9000.0, 31.0);
    view->pollWatcher();
    // (9000 - 500) / 500 would be column 17; the index is held at 4, the last of the 5 columns.
    EXPECT_EQ(view->sliceIndex(), 4);
}

// The slice's values are the map's: the header's value row names the map
// (the map has no name for its values of its own) instead of showing a
// lone colon.
TEST(MapSliceView, TheHeaderNamesTheMapOnItsValueRow) {
    ViewsWorld w;
    auto* view = w.place<MapSliceView>(wxSize(480, 360));
    view->setModel(w.grid());
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }));
    TableGraphPanel* panel = view->panel();
    // A positive top for row 2 means that the header has been laid out; the row positions used
    // below mean nothing before that.
    ASSERT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen() && panel->headerRowTop(2) > 0; }));
    // The ink of each caption, right-aligned left of the header's values,
    // read from the screen until both are drawn.
    int axisInk = 0, mapInk = 0;
    // The result of the wait is not used. After a timeout the two checks below fail with the
    // widths last measured, which says more than a plain false.
    runLoopUntil([&] {
        const vorn::testing_support::ScreenPixels shot(panel);
        if (!shot.ok()) return false;
        // A corner pixel gives the background colour; whatever differs from it counts as ink.
        const wxColour ground = shot.at(1, 1);
        // Width from the first to the last column with ink, both included: ink from x 10 to x 30
        // gives 21, and an empty row gives 0. The scan stops short of the values column, so that
        // the numbers are not taken for part of the caption.
        const auto inkWidth = [&](int row) {
            const int top = panel->headerRowTop(row), height = panel->GetCharHeight();
            int left = -1, right = -1;
            for (int x = 0; x < panel->headerValuesX() - 2; ++x)
                for (int y = top; y < top + height; ++y)
                    if (shot.at(x, y) != ground) {
                        if (left < 0) left = x;
                        right = x;
                    }
            return left < 0 ? 0 : right - left + 1;
        };
        saveScreenshot(shot.image(), "map-slice-header.png");
        axisInk = inkWidth(1);
        mapInk = inkWidth(2);
        // Two pixels are allowed because a text extent includes the blank margins beside the
        // glyphs. A lone colon stays well below the width of "Grid".
        return axisInk >= panel->GetTextExtent("RPM").x - 2 && mapInk >= panel->GetTextExtent("Grid").x - 2;
    });
    EXPECT_GE(axisInk, panel->GetTextExtent("RPM").x - 2) << "row 1 names the X axis";
    EXPECT_GE(mapInk, panel->GetTextExtent("Grid").x - 2) << "row 2 names the map, not a lone colon";
}

// A new input value is shown once: a view that does not follow the slice
// leaves nothing pending, so that the next idle does not draw the same
// value again (and the paint's own idle again, for ever).
TEST(MapSliceView, ANewInputIsShownOnceAndThenNothingIsPending) {
    ViewsWorld w;
    auto* view = w.place<MapSliceView>(wxSize(480, 360));
    view->setModel(w.grid());
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }));
    ASSERT_FALSE(view->followSlice());
    // Uses up whatever setting the model left pending, so that the first idle step below can
    // answer true for the new input alone.
    view->pollWatcher();
    w.setInputs(2000.0, 31.0);
    EXPECT_TRUE(view->sliceWatcher().onIdle()) << "the new value is shown";
    EXPECT_FALSE(view->sliceWatcher().onIdle()) << "and then nothing is left to show";
    // Runs the real loop with its paints: showing the value must not mark it as new again, or
    // onIdle would keep answering true.
    EXPECT_TRUE(runLoopUntil([&] { return !view->sliceWatcher().onIdle(); })) << "the event loop leaves nothing either";
}

TEST(MapSliceView, RefusedSliceNumbersAndControlsInStep) {
    ViewsWorld w;
    auto* view = w.place<MapSliceView>(wxSize(480, 360));
    MapSliceControls* controls = view->controls();
    EXPECT_EQ(controls->largestSlice(), 0u) << "without a map only slice 0";
    view->setModel(w.grid());
    EXPECT_EQ(controls->largestSlice(), 3u);

    view->setSliceIndex(2);
    // From the view to the control: the edit's number and its text must both follow.
    EXPECT_EQ(int(controls->sliceEdit()->number()), 2);
    EXPECT_EQ(controls->sliceEdit()->edit()->GetValue(), wxString("2"));
    view->setSliceIndex(4);
    EXPECT_EQ(view->sliceIndex(), 2) << "4 is past the last of 4 rows";
    // From the control to the view, which refuses 9 in the same way as it refused 4 through its
    // own setter.
    controls->sliceEdit()->setValue(9.0);
    EXPECT_EQ(view->sliceIndex(), 2) << "typed past the count: nothing changes";
    controls->sliceEdit()->setValue(1.0);
    EXPECT_EQ(view->sliceIndex(), 1);

    // Knob to view and view to knob, once each.
    int settings = 0;
    vorn::SignalConnection counting = view->panel()->settingsChanged.connect([&] { ++settings; });
    controls->rangeKnob()->setValue(4.0);
    EXPECT_DOUBLE_EQ(view->softSelectionRange(), 4.0);
    view->setSoftSelectionRange(2.5);
    EXPECT_DOUBLE_EQ(controls->rangeKnob()->knobValue(), 2.5);
    view->setFollowMode(kFollowSoftSelection);
    EXPECT_EQ(controls->followCombo()->value(), kFollowSoftSelection);
    // Three changes are made, one through the knob and two through the view, and four signals are
    // allowed. A knob and a view that kept answering each other would go past that.
    EXPECT_LE(settings, 4) << "no loop of change events";
    // The handler refers to a local counter, which is gone before w destroys the view, so the
    // connection ends here.
    counting.disconnect();

    // The follow toggles: soft to hard, hard to off.
    EXPECT_TRUE(view->toggleFollowHard());
    EXPECT_EQ(view->followMode(), kFollowHardSelection);
    EXPECT_TRUE(view->toggleFollowHard());
    EXPECT_EQ(view->followMode(), kFollowDisabled);
    EXPECT_TRUE(view->toggleFollowSoft());
    EXPECT_EQ(view->followMode(), kFollowSoftSelection);
}

TEST(MapSliceView, StoreRulesAndTheLayoutRoundTrip) {
    ViewsWorld w;
    auto* view = w.place<MapSliceView>(wxSize(480, 360));
    view->setModel(w.grid());
    std::shared_ptr<vorn::PropertyModel> model = view->propertyModel();
    std::map<std::string, vorn::Property*> byKey;
    // Collects the properties by name. The map holds plain pointers, so the shared model has to
    // stay alive as long as they are used.
    forEachProperty(*model, ModelIndex(), [&](vorn::Property& p) { byKey[std::string(p.name().ToStdString())] = &p; });
    // The keys are checked first because operator[] would add a null pointer for a missing one,
    // and the lines below dereference it.
    ASSERT_TRUE(byKey.count("slice_number") && byKey.count("slice_axis") && byKey.count("slice_follow"));
    EXPECT_EQ(byKey["slice_axis"]->label(), String(L"Slice Axis"));
    EXPECT_EQ(byKey["slice_follow"]->helpText(), String(L"Slice number follows closest site to ECU"));
    // Number and follow flag are stored even though nothing has been changed yet, while the axis
    // is left out at its default.
    EXPECT_TRUE(byKey["slice_number"]->needsSaving());
    EXPECT_TRUE(byKey["slice_follow"]->needsSaving());
    EXPECT_FALSE(byKey["slice_axis"]->needsSaving()) << "Slice X is not stored";
    EXPECT_EQ(byKey["slice_axis"]->valueText(), String(L"Slice X"));

    String xml = xmlOf(*view, w.session);
    EXPECT_EQ(xml.Find(L"slice_axis"), wxNOT_FOUND) << xml;
    EXPECT_NE(xml.Find(L"slice_number"), wxNOT_FOUND) << xml;

    // Axis and follow flag are moved off their defaults, so that a copy which read nothing could
    // not pass the checks below.
    view->setSliceAxis(kSliceY);
    view->setSliceIndex(3);
    view->setFollowSlice(true);
    xml = xmlOf(*view, w.session);
    EXPECT_NE(xml.Find(L"Slice Y"), wxNOT_FOUND) << xml;

    // The copy is given no model by hand: the one it ends up with has to come from the XML,
    // resolved through the session.
    auto* copy = new MapSliceView(w.frame.frame);
    readInto(*copy, w.session, xml);
    EXPECT_EQ(copy->model(), w.grid());
    EXPECT_EQ(copy->sliceAxis(), kSliceY);
    EXPECT_EQ(copy->sliceIndex(), 3);
    EXPECT_TRUE(copy->followSlice());

    auto* empty = new MapSliceView(w.frame.frame);
    empty->setSession(&w.session);
    // A view with a session but no map refuses to be saved. The failure line is reached when
    // nothing was thrown.
    try {
        xmlOf(*empty, w.session);
        ADD_FAILURE() << "saved without a map";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), String(L"nullptr Model"));
    }
}

// ---- the site target view ----

vorn::ColourRgba pixel(const wxImage& image, int x, int y) {
    // Alpha is fixed at 255 here and in preference(), so that comparing the two compares red,
    // green and blue.
    return vorn::ColourRgba{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y), 255};
}

vorn::ColourRgba preference(const wchar_t* name) {
    vorn::ColourRgba c = vorn::SmartColour(String(name)).value();
    c.alpha = 255;
    return c;
}

TEST(MapSiteTargetView, TheTargetAtAFewOperatingPoints) {
    ViewsWorld w;
    auto* view = w.place<MapSiteTargetView>(wxSize(141, 141));
    view->setModel(w.grid());
    // The pixel positions below hold for exactly this size: 141 pixels run from 0 to 140, with the
    // centre at 70.
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen() && view->GetClientSize() == wxSize(141, 141); }));
    EXPECT_EQ(view->unavailableNotice(), nullptr);
    const vorn::ColourRgba on = preference(L"Preferences/TargetProgrammable");
    const vorn::ColourRgba off = preference(L"Preferences/TargetNotProgrammable");
    const vorn::ColourRgba background = preference(L"Preferences/GaugeBackground");
    const vorn::ColourRgba line = preference(L"Preferences/GaugeAxis");
    // If the two colours were equal, the checks on the filled shapes could not tell on site from
    // off site.
    ASSERT_FALSE(on == off);

    // Each case is measured from column 2 (1500 rpm), row 1 (load 20): 1650 rpm is (1650 - 1500) /
    // 500 = 0.3 of a step in X, load 23 is 0.3 in Y. An offset of 0.2 still counts as on the site
    // and 0.3 does not. The last two cases differ in the orientation alone, so their pixels swap:
    // y 25 mirrors to 140 - 25 = 115.
    const struct {
        double rpm, load;
        uint32_t orient;
        int x, y;  // a pixel inside the filled shape
        bool onSite;
        int emptyX, emptyY;  // a pixel of the background
        const char* shot;
    } cases[] = {
        {1500, 20, 4, 62, 80, true, 20, 80, "site-target-on-site.png"},     // on the site: square 0
        {1600, 21, 4, 100, 75, true, 62, 80, "site-target-band-1.png"},     // u 0.2, v 0.1: right, band 1
        {1650, 20, 4, 115, 60, false, 62, 80, "site-target-off-site.png"},  // u 0.3: right, band 2
        {1500, 23, 4, 60, 25, false, 60, 115, nullptr},                     // +Y drawn up by default
        {1500, 23, 0, 60, 115, false, 60, 25, nullptr},                     // and down without invert Y
    };
    for (const auto& c : cases) {
        w.setInputs(c.rpm, c.load);
        // With tracking off the view's own orientation counts, which the next line sets for the
        // case.
        view->setTrackGridOrientation(false);
        view->setOrientation(c.orient);
        // The snapshot draws from the inputs just written, with no poll or event loop in between.
        const wxImage image = view->snapshot().ConvertToImage();
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(pixel(image, c.x, c.y), c.onSite ? on : off) << c.rpm << "/" << c.load << " orient " << c.orient;
        EXPECT_EQ(pixel(image, c.emptyX, c.emptyY), background) << c.rpm << "/" << c.load;
        if (c.shot) saveScreenshot(view->snapshot().ConvertToImage(), c.shot);
    }
    // The crosshair through the operating point and the outline of the
    // whole picture in the line colour.
    w.setInputs(1500, 20);
    view->setOrientation(4);
    const wxImage image = view->snapshot().ConvertToImage();
    // The operating point is exactly on the site, so both lines cross at the centre, 70. They are
    // sampled at 30, away from the filled square in the middle.
    EXPECT_EQ(pixel(image, 70, 30), line) << "vertical crosshair at x 70";
    EXPECT_EQ(pixel(image, 30, 70), line) << "horizontal crosshair at y 70";
    EXPECT_EQ(pixel(image, 0, 100), line) << "outermost square";
    EXPECT_DOUBLE_EQ(view->xOffset(), 0.0);
    EXPECT_DOUBLE_EQ(view->yOffset(), 0.0);
}

TEST(MapSiteTargetView, OrientationPropertiesAndLayouts) {
    ViewsWorld w;
    auto* view = w.place<MapSiteTargetView>(wxSize(141, 141));
    view->setModel(w.grid());
    std::shared_ptr<vorn::PropertyModel> model = view->propertyModel();
    std::map<std::string, vorn::Property*> byKey;
    forEachProperty(*model, ModelIndex(), [&](vorn::Property& p) { byKey[std::string(p.name().ToStdString())] = &p; });
    for (const char* key : {"track_grid_orient", "swap_xy", "invert_x", "invert_y"})
        ASSERT_TRUE(byKey.count(key)) << key;
    EXPECT_EQ(byKey["track_grid_orient"]->helpText(),
              String(L"Match the orientation of the firs grid view on the same object as this view."));
    EXPECT_FALSE(byKey["track_grid_orient"]->needsSaving()) << "stored only when off";
    EXPECT_FALSE(byKey["invert_y"]->needsSaving());
    view->setTrackGridOrientation(false);
    EXPECT_TRUE(byKey["track_grid_orient"]->needsSaving());

    // Bit 1 swaps the axes, 2 inverts X and 4 inverts Y, so this is 5. In the XML the flags are
    // written as names joined by a bar.
    view->setOrientation(4 | 1);
    const String xml = xmlOf(*view, w.session);
    EXPECT_NE(xml.Find(L"ModelOrientSwapped|ModelOrientInvertY"), wxNOT_FOUND) << xml;
    EXPECT_EQ(xml.Find(L"swap_xy"), wxNOT_FOUND) << "the flags are kept under \"orient\" alone";

    auto* copy = new MapSiteTargetView(w.frame.frame);
    readInto(*copy, w.session, xml);
    EXPECT_EQ(copy->model(), w.grid());
    EXPECT_EQ(copy->orientation(), 5u);
    EXPECT_FALSE(copy->trackGridOrientation());

    // "orient" without "model": no map.
    auto* bare = new MapSiteTargetView(w.frame.frame);
    // A layout without a model is accepted: the orientation is read all the same and the view
    // stays without a map.
    readInto(*bare, w.session, String(L"<view orient=\"ModelOrientInvertX\"/>"));
    EXPECT_EQ(bare->model(), nullptr);
    EXPECT_EQ(bare->orientation(), 2u);
}

TEST(MapSiteTargetView, TracksTheOrientationOfTheMapsFirstGridView) {
    ViewsWorld w;
    auto* view = w.place<MapSiteTargetView>(wxSize(141, 141));
    view->setModel(w.grid());
    view->setOrientation(4);
    EXPECT_EQ(view->orientationInEffect(), 4u) << "no grid view yet: the view's own";
    auto* grid = new MapGridPanel(w.frame.frame);
    grid->setSession(&w.session);
    // The grid counts as the map's grid view once it shows the same model in the same session; the
    // target is told nothing about it.
    grid->setMetaObjectModel(w.grid());
    grid->setOrientation(2);
    EXPECT_EQ(view->orientationInEffect(), 2u);
    EXPECT_EQ(view->trackedGrid(), grid);
    grid->setOrientation(1 | 4);
    EXPECT_EQ(view->orientationInEffect(), 5u) << "followed on each paint";
    view->setTrackGridOrientation(false);
    // The grid's 5 was not copied into the view: with tracking off its own 4 is back.
    EXPECT_EQ(view->orientationInEffect(), 4u);
    view->setTrackGridOrientation(true);
    grid->Destroy();
    // Waits for the view to let go of the destroyed grid. Tracking is still on, so the 4 below is
    // the fallback and not the switch.
    ASSERT_TRUE(runLoopUntil([&] { return view->trackedGrid() == nullptr; }));
    EXPECT_EQ(view->orientationInEffect(), 4u) << "a vanished grid leaves the view's own";
}

// ---- the registry's single instances ----

TEST(ViewRegistryInstances, TheA2LMessagesPanelIsOneWindowMovedToItsLastParent) {
    vorn::testing_support::TestFrame first{"first parent", wxSize(300, 200)};
    vorn::testing_support::TestFrame second{"second parent", wxSize(300, 200)};
    wxWindow* panel = vorn::ViewRegistry::instance().create(String(L"A2LMessagesPanel"), first.frame);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel, vorn::A2LMessagesPanel::instance());
    EXPECT_EQ(panel->GetParent(), first.frame);
    wxWindow* again = vorn::ViewRegistry::instance().create(String(L"A2LMessagesPanel"), second.frame);
    EXPECT_EQ(again, panel) << "one panel for the process";
    EXPECT_EQ(panel->GetParent(), second.frame) << "now under the second parent";
    // A child window takes itself off its parent when deleted, so the second frame will not delete
    // it again.
    delete panel;
    EXPECT_EQ(vorn::A2LMessagesPanel::instance(), nullptr) << "a destroyed panel is forgotten";
    wxWindow* fresh = vorn::ViewRegistry::instance().create(String(L"A2LMessagesPanel"), first.frame);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetParent(), first.frame);
    // Deleted here so that the process-wide panel does not outlive this test.
    delete fresh;
}

}  // namespace
