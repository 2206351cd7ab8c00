// The map grid view's property set as the properties panel and layouts see
// it: what is stored always or only when changed, a font size kept while
// the automatic size rules, Default resolved through the user setting,
// three cell-size limits laid out in one pass, and Scaling Mode only for a
// fuel map.
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/testsupport/editors/TableGraphWorld.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <functional>
#include <map>
#include <string>

namespace {

using vorn::ModelIndex;
using vorn::String;
using vorn::testing_support::runLoopUntil;

// Each test builds its own GridWorld, which puts a map grid panel in a real frame, binds it to a
// model from a private session and indexes the panel's properties by key. The tests write through
// a property or through the view and read the result back from the grid, its trail tracker or
// needsSaving(). The user settings outlive a world, so the test that changes them puts the old
// value back.
struct GridWorld {
    editors_test::TableGraphWorld world;
    vorncom::Map* fuel = nullptr;
    // Takes the address of the ECU inside world, so world has to stay declared above it: members
    // are built in this order and destroyed in reverse.
    Session session{&world.ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame frame{"grid properties", wxSize(500, 360)};
    MapGridPanel* view = nullptr;
    // Raw pointers to properties that the model in properties hands out; they are good only for
    // the model of the last rebuild().
    std::map<std::string, vorn::Property*> byKey;
    std::shared_ptr<vorn::PropertyModel> properties;

    explicit GridWorld(bool fuelMap = false) {
        appSettings();
        if (fuelMap) fuel = editors_test::addFuelMap(*world.definition, world.inputs, 0x1380);
        view = new MapGridPanel(frame.frame);
        view->setSession(&session);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        // The cast gives both branches of the conditional one pointer type. The fuel map has to be
        // in the definition by now, which is why it is added first.
        view->setMetaObjectModel(session.metaObjectModel(fuelMap ? static_cast<vorncom::MetaObject*>(fuel)
                                                                 : world.grid));
        rebuild();
    }
    // Runs before the members are destroyed, so the view goes while the session and the model it
    // shows still exist.
    ~GridWorld() { frame.frame->DestroyChildren(); }
    // The index is emptied before the old model is replaced, so no entry points into a model that
    // is gone.
    void rebuild() {
        byKey.clear();
        properties = std::make_shared<vorn::PropertyModel>();
        view->defineProperties(*properties);
        visit(ModelIndex());
    }
    // Walks depth first from the root, which is the default ModelIndex. Categories get no entry of
    // their own but are still descended into, and of two properties with the same name the later
    // one wins.
    void visit(const ModelIndex& parent) {
        for (int r = 0; r < properties->rowCount(parent); ++r) {
            const ModelIndex index = properties->index(r, 0, parent);
            vorn::Property* p = properties->propertyAt(index);
            if (p && !p->isCategory()) byKey[std::string(p->name().ToStdString())] = p;
            if (properties->hasChildren(index)) visit(index);
        }
    }
    // Asks count() first because the map's own operator[] would insert an empty entry for an
    // unknown key. The null result is what lets a test check that a property is absent.
    vorn::Property* operator[](const char* key) { return byKey.count(key) ? byKey[key] : nullptr; }
};

TEST(GridViewProperties, StoredAlwaysOrOnlyWhenChanged) {
    GridWorld w;
    for (const char* key : {"font_size", "min_cell_w", "min_cell_h", "max_cell_w", "max_cell_h"}) {
        ASSERT_NE(w[key], nullptr) << key;
        EXPECT_TRUE(w[key]->needsSaving()) << key << " is stored always";
    }
    for (const char* key : {"position_box", "auto_font_size", "colour_mode", "auto_text_contrast", "motion_trails",
                            "min_font_size", "text_align", "stretch_axes"}) {
        ASSERT_NE(w[key], nullptr) << key;
        EXPECT_FALSE(w[key]->needsSaving()) << key << " at its default";
    }
    for (const char* key : {"swap_xy", "invert_x", "invert_y"}) {
        ASSERT_NE(w[key], nullptr) << key;
        EXPECT_FALSE(w[key]->needsSaving()) << key << " is kept by the grid's own archive";
    }
    // The same property was not to be saved a few lines up; leaving its default is what turns
    // needsSaving() on.
    w["position_box"]->setValue(String(L"Show"));
    EXPECT_TRUE(w["position_box"]->needsSaving());
    EXPECT_EQ(w["scaling_mode"], nullptr) << "not a fuel map";
}

TEST(GridViewProperties, FontSizeAndAutomaticSize) {
    GridWorld w;
    MetaGrid2* grid = w.view->grid();
    // Default follows "auto_size_grids", whose Default counts as yes.
    const vorn::YesNoDefault saved = appSettings().user.autoSizeGrids;
    // Pinned to Default so that the outcome does not depend on the setting in force when the test
    // starts.
    appSettings().user.autoSizeGrids = vorn::YesNoDefaultDefault;
    // No comes first, so that the following switch to Default has to turn the automatic size back
    // on.
    w["auto_font_size"]->setValue(String(L"No"));
    EXPECT_FALSE(grid->autoFontSize());
    w["auto_font_size"]->setValue(String(L"Default"));
    EXPECT_TRUE(grid->autoFontSize());

    // A layout is forced before the size is read, so shown is the automatic size to compare with
    // later.
    grid->layoutNow();
    const double shown = grid->cellFontSize();
    w["font_size"]->setValue(String(L"21"));
    EXPECT_DOUBLE_EQ(grid->fontSize(), 21.0) << "stored";
    grid->layoutNow();
    EXPECT_DOUBLE_EQ(grid->cellFontSize(), shown) << "while the automatic size rules";
    // The lines since the change use EXPECT and not ASSERT, so a failed check still reaches this
    // restore.
    appSettings().user.autoSizeGrids = saved;
}

TEST(GridViewProperties, ThreeCellLimitsAreLaidOutOnce) {
    GridWorld w;
    MetaGrid2* grid = w.view->grid();
    // The grid is laid out on every turn until the view is on screen, so passes caused by showing
    // it are done before the counter is read.
    ASSERT_TRUE(runLoopUntil([&] {
        grid->layoutNow();
        return w.view->IsShownOnScreen();
    }));
    const int before = grid->layoutPassCount();
    // The event loop does not run between the three changes, which gives the grid the chance to
    // gather them.
    w["min_cell_w"]->setValue(String(L"30"));
    w["min_cell_h"]->setValue(String(L"18"));
    w["max_cell_w"]->setValue(String(L"90"));
    EXPECT_EQ(grid->minimumCellSize(), wxSize(30, 18));
    EXPECT_EQ(grid->maximumCellSize().x, 90);
    // The loop lets a postponed layout happen and layoutNow() covers the case that none did. The
    // difference must be 1: one pass per limit would give 3, and a needless pass from the last
    // call would give 2.
    vorn::testing_support::runLoopFor(std::chrono::milliseconds(100));
    grid->layoutNow();
    EXPECT_EQ(grid->layoutPassCount() - before, 1);
}

TEST(GridViewProperties, ScalingModeOnlyForAFuelMap) {
    GridWorld w(true);
    ASSERT_NE(w["scaling_mode"], nullptr);
    EXPECT_FALSE(w["scaling_mode"]->needsSaving());
}

// The trail and follow settings of the view are those of its grid's trail
// tracker and follow selector, whoever changes them; the trails dialog
// opens once per view, headed by its title, and is disabled while the grid
// is hidden.
TEST(GridViewProperties, TrailAndFollowSettingsAreTheGridsOwn) {
    GridWorld w;
    MetaGrid2* grid = w.view->grid();
    EXPECT_FALSE(grid->trails().infinite()) << "finite trails unless the view says otherwise";
    EXPECT_FALSE(w["motion_trail_infinite"]->needsSaving());
    w.view->setTrailMode(kTrailYes);
    EXPECT_EQ(grid->trailMode(), int(kTrailYes));
    EXPECT_TRUE(w.view->trailsEnabled());
    // The property is in seconds and the tracker in microseconds: 3.5 becomes 3500000.
    w["motion_trail_time"]->setValue(String(L"3.5"));
    EXPECT_EQ(grid->trails().timeMicroseconds(), 3500000u);
    w["motion_trail_infinite"]->setValue(vorn::tr("Yes"));
    EXPECT_TRUE(grid->trails().infinite());
    w.view->setFollowMode(kFollowSoftSelection);
    EXPECT_EQ(grid->followMode(), int(kFollowSoftSelection));
    EXPECT_EQ(w.view->followMode(), int(kFollowSoftSelection));

    w.view->configureTrails();
    auto* dialog = dynamic_cast<wxTopLevelWindow*>(grid->trails().dialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->GetTitle().EndsWith(wxT(" Trails"))) << dialog->GetTitle();
    // Comparing the pointers tells a reused dialog from a second one with the same title.
    w.view->configureTrails();
    EXPECT_EQ(dynamic_cast<wxTopLevelWindow*>(grid->trails().dialog()), dialog) << "one dialog per view";
    // A change made in the dialog is the view's.
    grid->trails().setMode(kTrailNo);
    EXPECT_EQ(w.view->trailMode(), int(kTrailNo));
    grid->Show(false);
    EXPECT_FALSE(dialog->IsEnabled());
    grid->Show(true);
    EXPECT_TRUE(dialog->IsEnabled());

    // Clearing through the view empties the tracker.
    w.view->setTrailMode(kTrailYes);
    // An update carries one axis, so cell (1, 1) takes two of them: 1000 on axis 0 and 20 on axis
    // 1. The struct is reused, which gives both the time stamp 1.
    FollowUpdate update;
    update.axis = 0;
    update.value = vorncom::Var(1000.0);
    update.timeStamp = 1;
    grid->followValue(update);
    update.axis = 1;
    update.value = vorncom::Var(20.0);
    grid->followValue(update);
    // Checked before the reset, so that the 0.0 afterwards shows a cleared trail and not one that
    // was never laid.
    EXPECT_EQ(grid->trails().value(1, 1), 1.0);
    w.view->resetTrails();
    EXPECT_EQ(grid->trails().value(1, 1), 0.0);
}

}  // namespace
