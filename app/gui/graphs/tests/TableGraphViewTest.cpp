// The table graph view on a work page: made by the view registry, bound to
// a table, its follow toggles and context menu, its grid companion, copy and
// paste between two views through the clipboard, the property set with its
// store rules, and the layout round trip.
#include "app/gui/graphs/TableGraphView.h"

#include "app/base/browser/ObjectModelSession.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/graphs/TableGraphPanel.h"
#include "app/gui/graphs/tests/ViewTestHelpers.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/editors/TableGraphWorld.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Menu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>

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

namespace {

// Tests the table graph view inside a real work page, from its creation by the registry to saving
// and restoring its layout. ViewWorld ties a table world, a session and a frame with one page
// together, and dock() puts a view on that page, with or without a table. Menu commands are sent
// straight to the menu through findItem() and choose(), so no popup has to open. Models are
// compared by pointer, which relies on the session handing out the same model for the same object.
struct ViewWorld {
    TableGraphWorld world;
    // Refers to the world's ECU, so it has to be declared after the world and is destroyed before
    // it.
    Session session{&world.ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame frame{"table graph view", wxSize(900, 640)};
    vorn::WorkPage* page = nullptr;
    int layoutMarks = 0;
    vorn::SignalConnection marks;

    ViewWorld() {
        appSettings();
        page = new vorn::WorkPage(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        // The signal is shared by the application's views and not tied to one of them, so tests
        // compare the count before and after an action instead of expecting a fixed number.
        marks = vorn::viewLayoutModifiedSignal().connect([this] { ++layoutMarks; });
    }
    ~ViewWorld() {
        // The callback holds a pointer to this object, so it is disconnected first; marks raised
        // while the windows are torn down no longer reach it. The views then go before the session
        // and the world whose models they show.
        marks.disconnect();
        frame.frame->DestroyChildren();
    }
    IMetaObjectModel* model(vorncom::MetaObject* object) { return session.metaObjectModel(object); }

    template <class View>
    View* dock(vorncom::MetaObject* object) {
        auto* view = new View(page);
        // The session is set before the model. A null object leaves the view without a table,
        // which the layout test uses both as the target for reading and as the view that cannot be
        // saved.
        view->setSession(&session);
        if (object) view->setMetaObjectModel(model(object));
        view->setBestSize(wxSize(400, 300));
        vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
            new vorn::DockedWindow(view, view->buildTitle(), vorn::gui::wx::Icon(), 0));
        page->addWindow(docked.get());
        frame.frame->Layout();
        return view;
    }
    // Looks through the open grids of the whole application, not just this page, and counts those
    // showing exactly this model.
    int gridsOf(IMetaObjectModel* m) const {
        int n = 0;
        for (TableGridPanel* grid : TableGridPanel::openViews())
            if (grid->model() == m) ++n;
        return n;
    }
};

// Searches the menu's direct items only; for a submenu, pass the submenu itself. Mnemonics and
// shortcuts are not part of the compared text. Returns null when nothing matches.
wxMenuItem* findItem(wxMenu& in, const wxString& label) {
    for (wxMenuItem* item : in.GetMenuItems())
        if (item->GetItemLabelText() == label) return item;
    return nullptr;
}

// Delivers the command synchronously, so its effect can be checked on the next line. The item must
// not be null, since its id is read.
void choose(wxMenu& menu, wxMenuItem* item) {
    wxCommandEvent chosen(wxEVT_MENU, item->GetId());
    chosen.SetEventObject(&menu);
    menu.ProcessEvent(chosen);
}


}  // namespace

TEST(TableGraphView, TheRegistryMakesItAndItShowsTheTable) {
    ViewWorld w;
    wxWindow* made = vorn::ViewRegistry::instance().create(String(L"TableGraphView"), w.page);
    auto* view = dynamic_cast<TableGraphView*>(made);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(vorn::ViewRegistry::instance().classNameForWriting(*view), String(L"TableGraphView"));
    EXPECT_EQ(view->bestSize(), view->FromDIP(wxSize(300, 300)));
    EXPECT_TRUE(view->isTableView());
    EXPECT_EQ(view->trailMode(), int(kTrailNo));
    // The request is accepted without an error but has no effect, so the mode still reads as off.
    view->setTrailMode(kTrailYes);
    EXPECT_EQ(view->trailMode(), int(kTrailNo)) << "a table graph has no trails";
    ASSERT_NE(std::find(TableGraphView::liveViews().begin(), TableGraphView::liveViews().end(), view),
              TableGraphView::liveViews().end());
    view->setSession(&w.session);
    view->setModel(w.model(w.world.even));
    EXPECT_EQ(view->panel()->model(), w.model(w.world.even));
    // Values are read through the panel's proxy rather than the table's model directly.
    EXPECT_EQ(view->valueModel(), &view->panel()->proxy());
    EXPECT_EQ(view->currentObject(), w.world.even);
    EXPECT_TRUE(view->buildTitle().EndsWith(L" Graph")) << view->buildTitle();
    view->setInterpolationMode(kTableInterpolationNone);
    EXPECT_EQ(view->panel()->interpolationMode(), kTableInterpolationNone);
    wxWindow* panel = vorn::ViewRegistry::instance().create(String(L"TableGraphPanel"), w.page);
    ASSERT_NE(dynamic_cast<TableGraphPanel*>(panel), nullptr);
    EXPECT_EQ(vorn::ViewRegistry::instance().classNameForWriting(*panel), String(L"TableGraphPanel"));
    // Both windows were created on the page without being docked, so the test destroys them
    // itself.
    panel->Destroy();
    view->Destroy();
}

TEST(TableGraphView, FollowTogglesAndTheFollowMenuShowOneCheckedMode) {
    ViewWorld w;
    TableGraphView* view = w.dock<TableGraphView>(w.world.even);
    const struct {
        int from;
        bool hard;
        int to;
    } toggles[] = {{kFollowSoftSelection, true, kFollowHardSelection}, {kFollowHardSelection, true, kFollowDisabled},
                   {kFollowDisabled, true, kFollowHardSelection},     {kFollowHardSelection, false, kFollowSoftSelection},
                   {kFollowSoftSelection, false, kFollowDisabled}};
    for (const auto& t : toggles) {
        // Set before the mark count is read, so a mark raised by this preparation is not credited
        // to the toggle.
        view->setFollowMode(t.from);
        const int marks = w.layoutMarks;
        EXPECT_TRUE(t.hard ? view->toggleFollowHard() : view->toggleFollowSoft());
        EXPECT_EQ(view->followMode(), t.to) << t.from << (t.hard ? " hard" : " soft");
        EXPECT_GT(w.layoutMarks, marks);
    }
    for (int mode : {kFollowDisabled, kFollowHardSelection, kFollowSoftSelection}) {
        view->setFollowMode(mode);
        // A new menu is filled for each mode, because the items are added to whatever the menu
        // holds and the check marks belong to the mode at that moment.
        vorn::gui::wx::MenuPopup menu;
        view->addContextMenuItems(menu, vorn::MenuStyleOwn, nullptr);
        EXPECT_NE(findItem(menu, "View Grid"), nullptr);
        wxMenuItem* follow = findItem(menu, "Follow ECU Mode");
        ASSERT_NE(follow, nullptr);
        int checked = 0;
        for (wxMenuItem* item : follow->GetSubMenu()->GetMenuItems())
            if (item->IsCheckable() && item->IsChecked()) ++checked;
        EXPECT_EQ(checked, 1);
        // Indexed by the mode itself, so the order of the labels has to match the mode values 0, 1
        // and 2.
        const char* labels[] = {"Off", "Hard Selection", "Soft Selection"};
        wxMenuItem* current = findItem(*follow->GetSubMenu(), labels[mode]);
        ASSERT_NE(current, nullptr);
        EXPECT_TRUE(current->IsChecked());
        EXPECT_NE(findItem(menu, "Toggle Follow ECU [Hard]"), nullptr);
    }
    // Choosing "Soft Selection" as the toolkit would.
    vorn::gui::wx::MenuPopup menu;
    // The loop above ends with soft following on. Without this reset the last check would pass
    // even if choosing the item did nothing.
    view->setFollowMode(kFollowDisabled);
    view->addContextMenuItems(menu, vorn::MenuStyleOwn, nullptr);
    wxMenu* sub = findItem(menu, "Follow ECU Mode")->GetSubMenu();
    choose(*sub, findItem(*sub, "Soft Selection"));
    EXPECT_EQ(view->followMode(), kFollowSoftSelection);
}

TEST(TableGraphView, ViewGridOpensOneGridOnThePageAndThenBringsItForward) {
    ViewWorld w;
    TableGraphView* view = w.dock<TableGraphView>(w.world.even);
    IMetaObjectModel* m = w.model(w.world.even);
    // The starting count must be zero, or a grid left open elsewhere would be taken for the one
    // opened by the menu.
    ASSERT_EQ(w.gridsOf(m), 0);
    vorn::gui::wx::MenuPopup menu;
    view->addContextMenuItems(menu, vorn::MenuStyleOwn, nullptr);
    choose(menu, findItem(menu, "View Grid"));
    ASSERT_EQ(w.gridsOf(m), 1);
    TableGridPanel* grid = nullptr;
    for (TableGridPanel* g : TableGridPanel::openViews())
        if (g->model() == m) grid = g;
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(vorn::WorkPage::pageOfWindow(grid), w.page);
    // An open grid does not disable the command: it stays available and the count remains 1 after
    // the second call.
    EXPECT_TRUE(view->canOpenGridView());
    view->openGridView();
    EXPECT_EQ(w.gridsOf(m), 1) << "the open one is brought forward";
}

TEST(TableGraphView, CopyAndPasteBetweenTwoTablesThroughTheClipboard) {
    ViewWorld w;
    // Point i gets 1.5 * i, that is 0, 1.5, 3, 4.5 and 6. All values differ, so a shifted paste
    // would be noticed.
    for (int i = 0; i < 5; ++i) w.world.setPoint(w.world.even, i, 1.5 * i);
    TableGraphView* from = w.dock<TableGraphView>(w.world.even);
    TableGraphView* to = w.dock<TableGraphView>(w.world.curve);
    WeightedSelection s;
    s.resize(5, 1);
    s.setCurrent(ModelIndex(0, 2));
    s.add(ModelIndex(0, 3));
    s.add(ModelIndex(0, 4));
    s.rebuildWeights();
    from->setSelection(s);
    from->copy();
    WeightedSelection target;
    target.resize(3, 1);
    target.setCurrent(ModelIndex(0, 0));
    target.rebuildWeights();
    to->setSelection(target);
    // One selected point marks where the paste begins; it does not limit its length. The copied 3,
    // 4.5 and 6 land on points 0, 1 and 2, which is 1.5 * (i + 2).
    to->paste();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(w.world.point(w.world.curve, i), 1.5 * (i + 2), 1e-9) << i;
}

TEST(TableGraphView, ThePropertiesKeepTheirTextsAndStoreRules) {
    ViewWorld w;
    TableGraphView* view = w.dock<TableGraphView>(w.world.even);
    // Held for the whole test, because the map below stores plain pointers to the properties of
    // this model.
    std::shared_ptr<vorn::PropertyModel> model = view->propertyModel();
    ASSERT_NE(model, nullptr);
    std::map<std::string, vorn::Property*> byKey;
    forEachProperty(*model, ModelIndex(), [&](vorn::Property& p) { byKey[std::string(p.name().ToStdString())] = &p; });
    const struct {
        const char* key;
        const char* label;
        const char* help;
        const char* value;
        bool saved;
    } rows[] = {
        {"interp", "Interpolation Mode", "Sets the visual interpolation mode of the graph.", "Linear", false},
        {"range", "Soft Selection Range", "Sets the falloff of partially selected points.", "0", false},
        {"follow_mode", "Follow ECU Mode", "Follows the current site with the selection.", "Disabled", false},
        {"background_mode", "Background Select", "Displays the selected sites with a colour in the background.",
         "Default", false},
        {"axis_lookup_mode", "Axis Lookup Mode", "Lookup mode for the ECU position indicator when online.", "Auto",
         false},
        {"range_min", "Minimum", "Minimum for user defined range.\nRange Mode must be set to \"User\".", nullptr, false},
        {"range_max", "Maximum", "Maximum for user defined range.\nRange Mode must be set to \"User\".", nullptr, false},
        {"rescale_when_drawing", "Rescale When Drawing", "Rescales the axis immediately when drawing with the mouse.",
         nullptr, true},
        {"mode_x", "X Scale Mode", "Defines how the X axis is scaled", "ScaleDefault", false},
        {"decimal_places_x", "Decimal Places X",
         "Overrides automatic decimal places (X-axis).\nDoes not have an effect on integer values.", nullptr, false},
        {"decimal_places_y", "Decimal Places Y",
         "Overrides automatic decimal places (Y-axis).\nDoes not have an effect on integer values.", nullptr, false},
    };
    for (const auto& r : rows) {
        // Looking up a missing key inserts a null pointer, which the following assertion reports
        // together with the key's name.
        vorn::Property* p = byKey[r.key];
        ASSERT_NE(p, nullptr) << r.key;
        EXPECT_EQ(p->label(), String(r.label)) << r.key;
        EXPECT_EQ(p->helpText(), String(r.help)) << r.key;
        // Rows with a null value leave the current text unchecked; their label, help and storing
        // rule are still compared.
        if (r.value) {
            EXPECT_EQ(p->valueText(), String(r.value)) << r.key;
        }
        EXPECT_EQ(p->needsSaving(), r.saved) << r.key;
    }
    ASSERT_NE(byKey["range_mode"], nullptr);
    EXPECT_FALSE(byKey["range_mode"]->needsSaving());
    // Range writes reach the model; the panel never stores them.
    byKey["range_mode"]->setValue(String(L"User"));
    // The mode is switched to "User" first, since the limits apply to that mode. The writes go
    // through to the table's model, so the panel itself has nothing to store.
    byKey["range_max"]->setValue(String(L"250"));
    EXPECT_EQ(w.model(w.world.even)->displayRange().mode(), 5);
    EXPECT_DOUBLE_EQ(w.model(w.world.even)->displayRange().userMaximum(), 250.0);
    EXPECT_FALSE(byKey["range_max"]->needsSaving());
    // Changed values are stored.
    byKey["interp"]->setValue(String(L"None"));
    EXPECT_TRUE(byKey["interp"]->needsSaving());
    byKey["range"]->setValue(String(L"2"));
    EXPECT_EQ(view->softSelectionRange(), 2.0);
    EXPECT_TRUE(byKey["range"]->needsSaving());
    byKey["rescale_when_drawing"]->setValue(String(L"0"));
    EXPECT_FALSE(view->panel()->rescaleWhenDrawing());
    // Off equals the recorded default, so nothing is left to store. That is the reverse of the
    // fresh state in the table above, where the setting is on and needs saving.
    EXPECT_FALSE(byKey["rescale_when_drawing"]->needsSaving());
    // The graph's own category of the appearance, as it is shown.
    vorn::PropertyModel own;
    // Filled by the panel alone, without what the view adds. The flag starts as false, so a
    // missing category fails the test as well.
    view->panel()->defineProperties(own);
    bool appearance = false;
    for (int r = 0; r < own.rowCount(ModelIndex()); ++r) {
        vorn::Property* p = own.propertyAt(own.index(r, 0, ModelIndex()));
        if (p && p->isCategory() && p->name() == String(L"appearance")) appearance = p->label() == String(L"Apppearance");
    }
    EXPECT_TRUE(appearance);
}

TEST(TableGraphView, ALayoutRoundTripRestoresTheTableAndTheGraphSettings) {
    ViewWorld w;
    TableGraphView* view = w.dock<TableGraphView>(w.world.curve);
    // The four settings are moved away from their starting values. Defaults would prove nothing,
    // since a new view already has them.
    view->panel()->setInterpolationMode(kTableInterpolationNone);
    view->panel()->setXScaleMode(kScaleFit);
    view->setFollowMode(kFollowHardSelection);
    view->setSoftSelectionRange(3.0);
    const String xml = xmlOf(*view, w.session);
    // The layout refers to the table by its name, and reading it back has to find the same table
    // through the session.
    EXPECT_NE(xml.Find(L"<name>Curve</name>"), wxNOT_FOUND) << xml;
    EXPECT_NE(xml.Find(L"rescale_when_drawing"), wxNOT_FOUND) << "on, while its recorded default is off";
    EXPECT_EQ(xml.Find(L"range_mode"), wxNOT_FOUND) << "the model keeps its range";

    // Starts without a table, so the model checked below can only come from the layout text.
    TableGraphView* copy = w.dock<TableGraphView>(nullptr);
    readInto(*copy, w.session, xml);
    EXPECT_EQ(copy->model(), w.model(w.world.curve));
    EXPECT_EQ(copy->panel()->model(), w.model(w.world.curve));
    EXPECT_EQ(copy->panel()->interpolationMode(), kTableInterpolationNone);
    EXPECT_EQ(copy->panel()->xScaleMode(), kScaleFit);
    EXPECT_EQ(copy->followMode(), kFollowHardSelection);
    EXPECT_DOUBLE_EQ(copy->softSelectionRange(), 3.0);
    EXPECT_TRUE(copy->panel()->rescaleWhenDrawing());

    // Without a table there is nothing to refer to.
    TableGraphView* empty = w.dock<TableGraphView>(nullptr);
    // A try block is used so that the message can be checked too. The failure line is reached only
    // if saving returns normally, and an exception of another type is not caught here.
    try {
        xmlOf(*empty, w.session);
        ADD_FAILURE() << "saved without a model";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), String(L"nullptr Model"));
    }
}
