// The view base of map and table views and its value-mode tool bar, on real
// windows under Xvfb: a view kind without a grid (a plain content panel)
// over the table windows' maps, tables and log maps, placed on a work page.
#include "app/gui/tables/MetaModelView.h"
#include "app/gui/tables/MetaModelViewToolBar.h"
#include "app/gui/tables/SelectRangePopup.h"
#include "app/gui/tables/SetValuePopupWindow.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/controls/TextEdit.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/UserSettings.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/tables/tests/TableViewsWorld.h"
#include "app/gui/workspace/WorkPage.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/slider.h>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <chrono>
#include <memory>
#include <string>

using tables_gui_test::TableViewsWorld;
using vorn::ModelIndex;
using vorn::String;
using vorn::testing_support::runLoopUntil;

namespace {

// A map or table view kind without a grid: the tool bar above a plain
// panel, the selection kept here in the proxy's coordinates.
class ProbeView : public MetaModelView {
public:
    // With withToolBar false the constructor leaves the bar out, and a derived class must call
    // addToolBar() from its own constructor. Both ways end with the same layout, because the bar
    // is inserted ahead of the content rather than appended.
    explicit ProbeView(wxWindow* parent, uint32_t orientation = 0, bool withToolBar = true)
        : MetaModelView(parent, wxT("probe")), m_orientation(orientation), m_proxy(new MetaObjectModelProxy()) {
        m_sizer = new wxBoxSizer(wxVERTICAL);
        // The content hands its keys to the view's dispatch, as a grid does.
        m_content = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
        m_content->SetBackgroundColour(wxColour(250, 250, 240));
        m_content->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { onKey(event); });
        m_sizer->Add(m_content, 1, wxEXPAND);
        SetSizer(m_sizer);
        setBestSize(wxSize(420, 200));
        if (withToolBar) addToolBar();
    }
    // Made by the most derived view, which the tool bar asks what it is.
    void addToolBar() {
        auto* bar = new MetaModelViewToolBar(this, this);
        setToolBar(bar);
        // Index 0 places the bar above the content, which is already in the sizer. Proportion 0
        // keeps the bar at its own height while the content, with proportion 1, takes up the rest.
        m_sizer->Insert(0, bar, 0, wxEXPAND);
    }
    // The proxy is reference counted, so it may outlive this view if something else still holds
    // it. Clearing its source here cuts it from the model in any case.
    ~ProbeView() override { m_proxy->setSource(nullptr, 0); }

    WeightedSelection selection() const override { return m_selection; }
    // The weights are computed again after the copy, so they fit the sites now held here whatever
    // state the caller's selection was in.
    void setSelection(const WeightedSelection& selection) override {
        m_selection = selection;
        m_selection.rebuildWeights();
    }
    bool moveSelection(int dx, int dy) override { return m_selection.moveSelection(dx, dy); }
    bool extendSelection(int dx, int dy) override { return m_selection.extendSelection(dx, dy); }
    void collapseSelection() override { m_selection.collapseToCursor(); }
    bool moveSelectionToEdge(int dx, int dy) override { return m_selection.moveSelectionToEdge(dx, dy); }
    bool extendSelectionToEdge(int dx, int dy) override { return m_selection.extendSelectionToEdge(dx, dy); }
    // The order matters: the selection takes its size from the proxy, which knows its rows and
    // columns only once it has the new source and orientation. The model is attached after that,
    // so whatever attaching sets off meets a proxy and a selection that already fit the new
    // object.
    void setMetaObjectModel(IMetaObjectModel* model) override {
        m_proxy->setSource(model, m_orientation);
        m_selection.resize(uint32_t(m_proxy->columnCount(ModelIndex())), uint32_t(m_proxy->rowCount(ModelIndex())));
        attachModel(model);
        // A null model gives false here, so a view with no object simply stays empty. The notice
        // takes the content's place only for a model that exists but has no object behind it.
        showNotAvailable(model && !model->object(), m_content, m_sizer, model);
    }
    AbstractMetaObjectModelProxy* valueModel() override { return m_proxy.get(); }
    bool isTableView() const override { return false; }
    uint32_t orientation() const override { return m_orientation; }
    void setFollowMode(int mode) override { m_follow = mode; }
    int followMode() const override { return m_follow; }
    // The mode is reduced to a flag: kTrailYes turns trails on and any other value turns them off.
    void setTrailMode(int mode) override { m_trails = mode == kTrailYes; }
    bool trailsEnabled() const override { return m_trails; }
    void setSoftSelectionRange(double range) override { m_selection.setSoftRange(range); }
    double softSelectionRange() const override { return m_selection.softRange(); }
    void selectNone() override {
        m_selection.clear();
        m_selection.rebuildWeights();
    }
    // "row,column" of each selected site, separated by ";".
    String selectionText() const override {
        // Sites appear in the selection's own iteration order, so three sites read for example
        // "2,3;2,4;5,7". An empty selection gives an empty text, and setSelectionText() reads the
        // same form back.
        String text;
        for (const ModelIndex& index : m_selection) {
            if (!text.IsEmpty()) text += L";";
            text += String::Format(L"%d,%d", index.row(), index.column());
        }
        return text;
    }
    void setSelectionText(const String& text) override {
        m_selection.clear();
        // A part counts only if both numbers parse. "2,4" adds row 2, column 4, while "2" or "2,x"
        // is passed over without an error and the remaining parts are still read. An empty text
        // leaves the selection empty.
        for (const wxString& part : wxSplit(text, ';')) {
            long row = 0, column = 0;
            if (part.BeforeFirst(',').ToLong(&row) && part.AfterFirst(',').ToLong(&column))
                m_selection.add(ModelIndex(int(row), int(column)));
        }
        m_selection.rebuildWeights();
    }

    // Replaces the selection with the given sites as {row, column}. The list must not be empty,
    // since its first site becomes the cursor, from which later arrow moves start.
    void select(std::initializer_list<std::pair<int, int>> sites) {
        m_selection.clear();
        for (auto [row, column] : sites) m_selection.add(ModelIndex(row, column));
        m_selection.setCursor(ModelIndex(sites.begin()->first, sites.begin()->second));
        m_selection.rebuildWeights();
    }
    wxPanel* content() const { return m_content; }

private:
    uint32_t m_orientation;
    // Maps between the view's coordinates, which depend on the orientation, and the model's. The
    // selection is sized from it and the tool bar's value mode is kept in it.
    vorn::RefCountedGuardedPtr<MetaObjectModelProxy> m_proxy;
    WeightedSelection m_selection;
    wxBoxSizer* m_sizer = nullptr;
    wxPanel* m_content = nullptr;
    int m_follow = kFollowDisabled;
    bool m_trails = false;
};

// A 3-D graph as the tool bar sees it: its two mouse modes.
class ProbeGraphView : public ProbeView, public IMapGraphMouseModes {
public:
    // While the base constructor runs, the object is still only a ProbeView and its mouse-mode
    // interface cannot be found by a cast. The base is therefore told to make no bar, and the bar
    // is added here, once the graph side exists.
    explicit ProbeGraphView(wxWindow* parent) : ProbeView(parent, 0, false) { addToolBar(); }
    bool rotationMode() const override { return m_rotating; }
    void setRotationMode(bool rotate) override { m_rotating = rotate; }

private:
    // Starts in rotation mode, so a new bar is expected to show the rotation tool pressed and the
    // selection tool released.
    bool m_rotating = true;
};

// The fixture's calibration with a private session over it, and a work
// page in a frame.
struct ViewWorld {
    // The declaration order is a lifetime rule: the session points into the calibration, so it is
    // built after it and destroyed before it. The frame comes last and goes first.
    TableViewsWorld world;
    Session session{&world.ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame frame{"map views", wxSize(900, 600)};
    vorn::WorkPage* page = nullptr;

    ViewWorld() {
        page = new vorn::WorkPage(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
    }
    // This body runs before any member is destroyed, so the page and the views on it are deleted
    // while the session and the maps they refer to still exist.
    ~ViewWorld() { frame.frame->DestroyChildren(); }

    // The session hands out one shared model per object, so two views of the same object get the
    // same pointer. The archive test compares the pointers to check this.
    IMetaObjectModel* model(vorncom::MetaObject* object) { return session.metaObjectModel(object); }

    // A probe view of the object, docked on the page.
    ProbeView* addView(vorncom::MetaObject* object, uint32_t orientation = 0) {
        auto* view = new ProbeView(page, orientation);
        // The session is set before the model, so the view already has its session when the object
        // arrives. looseView() keeps the same order.
        view->setSession(&session);
        if (object) view->setMetaObjectModel(model(object));
        // The docked window is built after the model is set because buildTitle() is evaluated
        // right here. Built earlier, it would start with the title of a view without an object.
        vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
            new vorn::DockedWindow(view, view->buildTitle(), vorn::gui::wx::Icon(), 0));
        page->addWindow(docked.get());
        frame.frame->Layout();
        return view;
    }
    // A view outside any page.
    std::unique_ptr<ProbeView> looseView(vorncom::MetaObject* object, uint32_t orientation = 0) {
        // The view is a child of the frame but owned by the returned pointer. That pointer must go
        // before the ViewWorld, otherwise the frame would delete the view first and the pointer a
        // second time. Declaring the ViewWorld first in a test ensures this; a view destroyed
        // early takes itself off the frame's list of children.
        auto view = std::make_unique<ProbeView>(frame.frame, orientation);
        view->setSession(&session);
        if (object) view->setMetaObjectModel(model(object));
        return view;
    }
};

void clickAt(const wxPoint& screen) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(screen);
    // The simulated move reaches the window system asynchronously. Clicking before the pointer has
    // arrived could press whatever lay under its former position.
    runLoopUntil([&] { return wxGetMousePosition() == screen; });
    mouse.MouseClick();
}

void clickTool(MetaModelViewToolBar* bar, int id) {
    const wxRect rect = bar->GetToolRect(id);
    // Left of the drop-down arrow, where the button is.
    clickAt(bar->ClientToScreen(wxPoint(rect.x + 6, rect.y + rect.height / 2)));
}

// Returns an owning copy, so the text stays valid after the temporary conversion buffer is gone,
// and gtest can compare it with plain literals and print it on failure.
std::string utf8(const wxString& text) { return std::string(text.utf8_str()); }

void saveScreenshot(wxWindow* window, const char* name) {
    const wxString folder(VORN_TABLES_SCREENSHOT_FOLDER);
    // The full-path flag creates missing parent folders and accepts a folder that is already
    // there, so repeated runs work.
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const wxImage image = vorn::testing_support::ScreenPixels(window).image();
    EXPECT_TRUE(image.SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG));
}

}  // namespace

TEST(MetaModelViewToolBar, ClickingAValueModeOfALogMapSwitchesTheProxy) {
    ViewWorld w;
    ProbeView* view = w.addView(w.world.lambda);
    // Clicks are aimed by screen coordinates, so the view must be on screen and laid out first.
    // The width check rejects the small size a window has before its first layout.
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen() && view->GetSize().x > 100; }));
    MetaModelViewToolBar* bar = view->toolBar();
    ASSERT_NE(bar, nullptr);
    auto* combo = bar->valueModeCombo();
    ASSERT_EQ(combo->GetCount(), 7);
    const char* expected[] = {"Value", "Weight", "Target", "TargetError", "CorrectionPercent", "CorrectionAbsolute",
                              "BaseMap"};
    // The entries stand in the order of the ValueMode numbers. The list search further down relies
    // on this when it compares a row index with int(mode).
    for (int i = 0; i < 7; ++i) EXPECT_EQ(utf8(combo->itemText(i)), expected[i]) << i;
    EXPECT_TRUE(combo->IsEnabled());
    EXPECT_TRUE(bar->viewGroup()->IsShown()) << "several modes to choose from";
    EXPECT_EQ(utf8(combo->itemText(combo->currentIndex())), "Value");

    // Open the list with a click and click an entry, as a user does: each
    // choice reaches the proxy.
    for (ValueMode mode : {ValueMode::Weight, ValueMode::CorrectionPercent, ValueMode::Value}) {
        // The combo starts at Value, so Weight comes first and Value last: each pass then asks for
        // a mode other than the one in force, and a click that did nothing could not pass the
        // check.
        SCOPED_TRACE(utf8(valueModeText(mode)));
        // The combo ignores a click just after its list closed: click again
        // until the list is open.
        const wxRect face = combo->GetScreenRect();
        bool open = false;
        for (int attempt = 0; attempt < 10 && !open; ++attempt) {
            // Aims near the right edge of the combo. The attempt % 2 term shifts the target by one
            // pixel each time, between 4 and 5 pixels from the edge, so that every attempt really
            // moves the pointer.
            clickAt(wxPoint(face.GetRight() - 4 - attempt % 2, face.y + face.height / 2));
            // A short wait per attempt: ten tries of 400 ms give up after about four seconds, and
            // an open list ends the loop at once.
            open = runLoopUntil([&] { return combo->IsPopupShown(); }, std::chrono::milliseconds(400));
        }
        ASSERT_TRUE(open) << "a click opens the list";
        auto* list = dynamic_cast<wxListBox*>(combo->GetPopupControl()->GetControl());
        ASSERT_NE(list, nullptr);
        // The popup can count as shown before its list has a size. With a height of zero, the
        // search below would run no step and find no entry.
        ASSERT_TRUE(runLoopUntil([&] { return list->IsShownOnScreen() && list->GetClientSize().y > 0; }));
        int y = -1;
        // Walks down the list one pixel at a time until the hit test names the wanted row, so no
        // row height has to be assumed. y becomes the first pixel of that row, and the click goes
        // three pixels lower to land inside it. A point on no row gives -1, which matches no mode.
        for (int at = 0; at < list->GetClientSize().y && y < 0; ++at)
            if (list->HitTest(wxPoint(8, at)) == int(mode)) y = at;
        ASSERT_GE(y, 0) << "the entry is in the list";
        clickAt(list->ClientToScreen(wxPoint(8, y + 3)));
        // Waiting for the list to close as well lets the next pass start from a closed list;
        // otherwise its first click could close the old one instead of opening it.
        ASSERT_TRUE(runLoopUntil([&] { return view->valueModel()->valueMode() == mode && !combo->IsPopupShown(); }));
        EXPECT_EQ(utf8(combo->itemText(combo->currentIndex())), utf8(valueModeText(mode)));
    }

    // The mode set by the view shows in the combo; a mode the object does
    // not offer is never asked for.
    view->setValueMode(ValueMode::BaseMap);
    EXPECT_EQ(utf8(combo->itemText(combo->currentIndex())), "BaseMap");
    view->Update();
    saveScreenshot(view, "map-view-value-modes.png");

    // Choosing the mode in force asks the view for nothing; a view that
    // stops showing a log map falls back to Value and hides the choice.
    bar->selectValueMode(ValueMode::BaseMap);
    EXPECT_EQ(view->valueModel()->valueMode(), ValueMode::BaseMap);
    // The source is changed on the proxy itself, past the view's setMetaObjectModel(), so the bar
    // is told explicitly to read the modes again.
    view->valueModel()->setSource(w.model(w.world.fuel), 0);
    bar->updateValueModes();
    EXPECT_EQ(view->valueModel()->valueMode(), ValueMode::Value);
    EXPECT_FALSE(bar->viewGroup()->IsShown());
    // Resizing, laying out and realizing the bar could each bring a hidden control back, so the
    // check is made again after all three.
    view->SetSize(view->GetSize() + wxSize(40, 0));
    view->Layout();
    bar->Realize();
    EXPECT_FALSE(bar->viewGroup()->IsShown()) << "stays hidden through a new layout";
}

TEST(MetaModelViewToolBar, OtherObjectsOfferOnlyValueAndGraphToolsNeedAGraph) {
    ViewWorld w;
    // The two objects have different static types, and a braced list needs one common element
    // type, hence the casts to the base class.
    for (vorncom::MetaObject* object : {static_cast<vorncom::MetaObject*>(w.world.fuel),
                                        static_cast<vorncom::MetaObject*>(w.world.boost)}) {
        std::unique_ptr<ProbeView> view = w.looseView(object);
        auto* combo = view->toolBar()->valueModeCombo();
        ASSERT_EQ(combo->GetCount(), 1) << utf8(object->name());
        EXPECT_EQ(utf8(combo->itemText(0)), "Value");
        EXPECT_EQ(combo->currentIndex(), 0);
        EXPECT_FALSE(combo->IsEnabled());
        EXPECT_FALSE(view->toolBar()->viewGroup()->IsShown()) << "one mode: nothing to choose";
        // A plain ProbeView does not implement IMapGraphMouseModes, so the bar must leave both
        // mouse-mode tools out altogether rather than disable them. The follow tool does not
        // depend on that interface and stays.
        EXPECT_EQ(view->toolBar()->FindTool(MetaModelViewToolBar::kSelectionModeTool), nullptr);
        EXPECT_EQ(view->toolBar()->FindTool(MetaModelViewToolBar::kRotationModeTool), nullptr);
        EXPECT_NE(view->toolBar()->FindTool(MetaModelViewToolBar::kFollowTool), nullptr);
    }
    // Without an object there is nothing to choose.
    std::unique_ptr<ProbeView> empty = w.looseView(nullptr);
    // The combo still holds its one entry without an object, so it is never blank, but it is
    // disabled.
    EXPECT_EQ(empty->toolBar()->valueModeCombo()->GetCount(), 1);
    EXPECT_FALSE(empty->toolBar()->valueModeCombo()->IsEnabled());
}

TEST(MetaModelViewToolBar, FollowAndTrailsButtonsStepTheViewsModes) {
    ViewWorld w;
    ProbeView* view = w.addView(w.world.fuel);
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen() && view->GetSize().x > 100; }));
    MetaModelViewToolBar* bar = view->toolBar();
    // The cycle begins at kFollowDisabled, the view's initial mode, so the third click must come
    // back to it.
    const int expected[] = {kFollowHardSelection, kFollowSoftSelection, kFollowDisabled};
    for (int step = 0; step < 3; ++step) {
        clickTool(bar, MetaModelViewToolBar::kFollowTool);
        // Each click is waited for before the next one. Sent in a row, they could be handled late,
        // and the mode expected for one step might already have been passed.
        ASSERT_TRUE(runLoopUntil([&] { return view->followMode() == expected[step]; })) << "click " << step + 1;
    }
    clickTool(bar, MetaModelViewToolBar::kTrailsTool);
    ASSERT_TRUE(runLoopUntil([&] { return view->trailsEnabled(); }));
    EXPECT_TRUE(bar->FindTool(MetaModelViewToolBar::kTrailsTool)->IsSticky()) << "drawn highlighted while on";
    clickTool(bar, MetaModelViewToolBar::kTrailsTool);
    ASSERT_TRUE(runLoopUntil([&] { return !view->trailsEnabled(); }));
    EXPECT_FALSE(bar->FindTool(MetaModelViewToolBar::kTrailsTool)->IsSticky());
}

TEST(MetaModelViewToolBar, GraphModeToolsAndTheSoftRangePopup) {
    ViewWorld w;
    w.page->Hide();  // the graph lies alone in the frame
    auto* graph = new ProbeGraphView(w.frame.frame);
    graph->setSession(&w.session);
    graph->setMetaObjectModel(w.model(w.world.fuel));
    // The frame's sizer does not manage this view, so it has to be given its size by hand.
    graph->SetSize(wxSize(500, 200));
    graph->Layout();
    MetaModelViewToolBar* bar = graph->toolBar();
    ASSERT_TRUE(runLoopUntil([&] { return graph->IsShownOnScreen() && bar->IsShownOnScreen() && bar->GetSize().x > 100; }));
    ASSERT_NE(bar->FindTool(MetaModelViewToolBar::kSelectionModeTool), nullptr);
    ASSERT_NE(bar->FindTool(MetaModelViewToolBar::kRotationModeTool), nullptr);
    EXPECT_TRUE(bar->GetToolToggled(MetaModelViewToolBar::kRotationModeTool));
    EXPECT_FALSE(bar->GetToolToggled(MetaModelViewToolBar::kSelectionModeTool));
    clickTool(bar, MetaModelViewToolBar::kSelectionModeTool);
    ASSERT_TRUE(runLoopUntil([&] { return !graph->rotationMode(); }));
    EXPECT_TRUE(bar->GetToolToggled(MetaModelViewToolBar::kSelectionModeTool));
    EXPECT_FALSE(bar->GetToolToggled(MetaModelViewToolBar::kRotationModeTool));
    clickTool(bar, MetaModelViewToolBar::kRotationModeTool);
    ASSERT_TRUE(runLoopUntil([&] { return graph->rotationMode(); }));
    EXPECT_TRUE(bar->GetToolToggled(MetaModelViewToolBar::kRotationModeTool));

    // The soft-selection range: a click opens the popup under the tool, and
    // each slider movement reaches the view's selection.
    graph->select({{3, 3}});
    graph->setSoftSelectionRange(0.02);
    clickTool(bar, MetaModelViewToolBar::kSoftRangeTool);
    ASSERT_TRUE(runLoopUntil([&] { return bar->softRangePopup() && bar->softRangePopup()->IsShown(); }));
    SelectRangePopup* popup = bar->softRangePopup();
    wxSlider* slider = popup->slider();
    // The slider covers 0 to 16 in 1000 steps: 0.02 / 16 * 1000 = 1.25, which is cut to 1.
    EXPECT_EQ(slider->GetValue(), 1) << "0.02 of 16 in 1000 steps, truncated";
    const wxRect tool = bar->GetToolRect(MetaModelViewToolBar::kSoftRangeTool);
    EXPECT_GE(popup->GetScreenPosition().y, bar->ClientToScreen(tool.GetBottomLeft()).y) << "under the tool";
    slider->SetValue(125);
    // SetValue() moves the slider without raising an event, so the event a user's drag would cause
    // is built and sent by hand, with the position in its integer.
    wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
    moved.SetEventObject(slider);
    moved.SetInt(125);
    slider->GetEventHandler()->ProcessEvent(moved);
    // The way back from slider to range: 125 / 1000 * 16 = 2.0.
    EXPECT_DOUBLE_EQ(graph->softSelectionRange(), 2.0);
    // Site (3,4) lies one column from the only selected site (3,3), inside the range of 2. Its
    // weight must therefore be above zero, yet below the full weight.
    EXPECT_GT(graph->selection().weightAt(3, 4), 0.0f) << "a neighbour weighs in";
    EXPECT_LT(graph->selection().weightAt(3, 4), 1.0f);
    // Closed and opened again: the range the view holds now.
    popup->dismiss();
    // The bar drops its popup only after the event loop has run. Waiting for the null pointer
    // makes sure the next click opens a new popup and the check does not read the old one.
    ASSERT_TRUE(runLoopUntil([&] { return bar->softRangePopup() == nullptr; }));
    graph->setSoftSelectionRange(16.0);
    clickTool(bar, MetaModelViewToolBar::kSoftRangeTool);
    ASSERT_TRUE(runLoopUntil([&] { return bar->softRangePopup() && bar->softRangePopup()->IsShown(); }));
    // 16 is the top of the range, so the slider stands at its last step.
    EXPECT_EQ(bar->softRangePopup()->slider()->GetValue(), 1000);
    bar->softRangePopup()->dismiss();
    graph->Destroy();
}

TEST(MetaModelView, DockedViewTakesTitleCaptionButtonAndObjectFromItsModel) {
    ViewWorld w;
    ProbeView* view = w.addView(w.world.fuel);
    EXPECT_EQ(utf8(view->title()), "Fuel");
    EXPECT_EQ(view->currentObject(), w.world.fuel);
    vorn::DockedWindow* docked = view->dockedWindow();
    ASSERT_NE(docked, nullptr);
    view->renotifyDockedWindow();
    bool found = false;
    for (const auto& info : docked->windows().infos())
        for (const auto& button : info->captionButtons)
            found = found || utf8(button->toolTip()) == "Select new object to display in this view";
    EXPECT_TRUE(found) << "the choose-object caption button";

    // The object's "small_inc" and "large_inc" replace the default steps.
    w.world.trim->setAttribute(String(L"small_inc"), String(L"3"));
    w.world.trim->setAttribute(String(L"large_inc"), String(L"12"));
    view->setMetaObjectModel(w.model(w.world.trim));
    EXPECT_EQ(utf8(view->title()), "Trim");
    EXPECT_DOUBLE_EQ(view->increments().small, 3.0);
    EXPECT_DOUBLE_EQ(view->increments().large, 12.0);
    view->setMetaObjectModel(w.model(w.world.fuel));
    // Fuel carries neither attribute, so the defaults 1 and 16 must return; the steps of the
    // previous object must not remain.
    EXPECT_DOUBLE_EQ(view->increments().small, 1.0);
    EXPECT_DOUBLE_EQ(view->increments().large, 16.0);
}

TEST(MetaModelView, CyclingWrapsWithinTheObjectsOfOneKind) {
    ViewWorld w;
    struct Case {
        vorncom::MetaObject* from;
        int step;
        vorncom::MetaObject* to;
    } const cases[] = {
        {w.world.trim, +1, w.world.fuel},  {w.world.fuel, -1, w.world.trim},   {w.world.fuel, +1, w.world.trim},
        {w.world.boost, +1, w.world.flow}, {w.world.flow, +1, w.world.boost}, {w.world.lambda, -1, w.world.oxygen},
    };
    // The cases show rings of two: from fuel, both +1 and -1 lead to trim, one of them by wrapping
    // round. A step that left its kind would land on an object from another pair and fail. A fresh
    // view per case keeps one step from affecting the next.
    for (const Case& c : cases) {
        std::unique_ptr<ProbeView> view = w.looseView(c.from);
        ASSERT_TRUE(view->canStepObject()) << utf8(c.from->name());
        view->stepObject(c.step);
        EXPECT_EQ(view->currentObject(), c.to) << utf8(c.from->name()) << " " << c.step;
        EXPECT_EQ(view->title(), c.to->name());
    }
    std::unique_ptr<ProbeView> none = w.looseView(nullptr);
    EXPECT_FALSE(none->canStepObject());
}

TEST(MetaModelView, ArchiveRoundTripRestoresObjectSelectionLinkAndSteps) {
    ViewWorld w;
    std::unique_ptr<ProbeView> view = w.looseView(w.world.fuel);
    view->setSelectionLinkMode(kSelectionLinkEnabled);
    view->select({{2, 3}, {2, 4}, {5, 7}});
    // increments() returns a reference, so these assignments change the view's own steps. The
    // values differ from the defaults 1 and 16, so a load that restored nothing would be noticed.
    view->increments().small = 2.5;
    view->increments().large = 20.0;
    view->increments().scaled = true;

    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(writer, L"view");
        vorn::SessionArchiveScope scope(writer, &w.session);
        view->serialize(writer);
    }
    String xml;
    // The text is taken after the block above has ended, because leaving it closes the root
    // element and ends the session scope.
    writer.toString(xml, false);
    const std::string text = utf8(xml);
    // The object comes first, so that what follows reads against it; the
    // real steps are derived and not archived.
    const size_t object = text.find("<object value=\"Fuel\"/>");
    ASSERT_NE(object, std::string::npos) << text;
    EXPECT_LT(object, text.find("<selected ")) << text;
    EXPECT_EQ(text.find("increment_small_real"), std::string::npos) << text;
    EXPECT_NE(text.find("increment_real"), std::string::npos) << text;

    std::unique_ptr<ProbeView> again = w.looseView(nullptr);
    {
        vorn::ArchiveXml reader(vorn::Archive::Load);
        reader.fromString(xml);
        vorn::ArchiveElement root(reader, L"view");
        // Only the object's name is archived. The scope supplies the session in which the name is
        // looked up while loading.
        vorn::SessionArchiveScope scope(reader, &w.session);
        again->serialize(reader);
    }
    EXPECT_EQ(again->currentObject(), w.world.fuel);
    // Compares pointers, not contents: loading must find the model already in use and not create a
    // second one for the same map.
    EXPECT_EQ(again->model(), view->model()) << "the session's shared model";
    EXPECT_EQ(again->selectionLinkMode(), kSelectionLinkEnabled);
    EXPECT_EQ(utf8(again->selectionText()), "2,3;2,4;5,7");
    EXPECT_DOUBLE_EQ(again->increments().small, 2.5);
    EXPECT_DOUBLE_EQ(again->increments().large, 20.0);
    EXPECT_TRUE(again->increments().scaled);

    // An object the definition does not have leaves the view empty.
    String unknown = xml;
    // The count guards the test itself. If the archived form of the object changed, nothing would
    // be replaced, Fuel would load as usual and the case would no longer test an unknown name.
    ASSERT_EQ(unknown.Replace(L"<object value=\"Fuel\"/>", L"<object value=\"Nowhere\"/>"), 1u);
    std::unique_ptr<ProbeView> lost = w.looseView(nullptr);
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(unknown);
    vorn::ArchiveElement root(reader, L"view");
    vorn::SessionArchiveScope scope(reader, &w.session);
    lost->serialize(reader);
    EXPECT_EQ(lost->model(), nullptr);
}

TEST(MetaModelView, RealIncrementsConvertThroughTheScaling) {
    ViewWorld w;
    // Fuel is scaled by 0.1: ten raw units are one real unit.
    std::unique_ptr<ProbeView> view = w.looseView(w.world.fuel);
    std::shared_ptr<vorn::PropertyModel> properties = view->propertyModel();
    view->redefineProperties();
    // The properties are redefined later from the event loop, so the lookup has to wait until no
    // redefinition is pending.
    ASSERT_TRUE(runLoopUntil([&] { return !view->isRedefinePending(); }));
    vorn::Property* smallReal = properties->findProperty(String("increment_small_real"));
    ASSERT_NE(smallReal, nullptr);
    view->increments().small = 5;
    // 5 raw units * 0.1 = 0.5 real.
    EXPECT_EQ(utf8(smallReal->valueText()), "0.5");
    smallReal->setValue(String("2"));
    // The reverse conversion: 2 real / 0.1 = 20 raw units.
    EXPECT_DOUBLE_EQ(view->increments().small, 20.0);
    // Below one raw unit of an integer object: one unit with the sign.
    smallReal->setValue(String("-0.01"));
    // -0.01 / 0.1 is -0.1 raw units. An integer map cannot step by that and rounding would give a
    // step of zero, so the result is one whole unit with the sign kept.
    EXPECT_DOUBLE_EQ(view->increments().small, -1.0);
    view->increments().scaled = true;
    view->increments().small = 0.75;
    EXPECT_EQ(utf8(smallReal->valueText()), "0.75") << "a scaled step shows as it is";

    // A table without scaling has no real steps.
    std::unique_ptr<ProbeView> plain = w.looseView(w.world.boost);
    std::shared_ptr<vorn::PropertyModel> plainProperties = plain->propertyModel();
    EXPECT_EQ(plainProperties->findProperty(String("increment_small_real")), nullptr);
    EXPECT_NE(plainProperties->findProperty(String("increment_small")), nullptr);
}

TEST(MetaModelView, KeysStepTheSelectedSitesAndCtrlPlusIsOneRawUnit) {
    ViewWorld w;
    std::unique_ptr<ProbeView> owned = w.looseView(w.world.fuel);
    ProbeView* view = owned.get();
    view->SetSize(wxSize(400, 200));
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }));
    view->select({{1, 1}, {1, 2}});
    view->increments().scaled = true;
    view->increments().small = 0.5;
    // Simulated keys go to the window that has the focus, so the content must really hold it
    // before the first key is sent.
    ASSERT_TRUE(vorn::testing_support::focusAndWait(view->content()));
    const double a = w.world.fuelReal(1, 1);
    // Sites are given as (row, column) but fuelReal() takes the column first, so the selected site
    // {1, 2} is read as fuelReal(2, 1). Column 3 of the same row is not selected and serves as the
    // control.
    const double b = w.world.fuelReal(2, 1);
    const double outside = w.world.fuelReal(3, 1);

    wxUIActionSimulator keys;
    keys.Char(']');
    ASSERT_TRUE(runLoopUntil([&] { return std::abs(w.world.fuelReal(1, 1) - (a + 0.5)) < 1e-6; }));
    EXPECT_NEAR(w.world.fuelReal(2, 1), b + 0.5, 1e-6);
    keys.Char('[');
    ASSERT_TRUE(runLoopUntil([&] { return std::abs(w.world.fuelReal(1, 1) - a) < 1e-6; }));
    // Ctrl and "+": one raw unit (0.1) although the step is scaled.
    keys.Char('=', wxMOD_CONTROL);
    ASSERT_TRUE(runLoopUntil([&] { return std::abs(w.world.fuelReal(1, 1) - (a + 0.1)) < 1e-6; }));
    EXPECT_NEAR(w.world.fuelReal(2, 1), b + 0.1, 1e-6);
    EXPECT_DOUBLE_EQ(w.world.fuelReal(3, 1), outside);

    // Arrows move the selection; Escape clears it.
    keys.Char(WXK_RIGHT);
    // The move starts from the cursor at (1,1), the first site passed to select(), and reduces the
    // two sites to the single site (1,2).
    ASSERT_TRUE(runLoopUntil([&] { return view->selection().count() == 1; })) << utf8(view->selectionText());
    EXPECT_EQ(utf8(view->selectionText()), "1,2");

    // A digit opens the value popup with it; Enter there writes the site.
    keys.Char('7');
    SetValuePopupWindow* popup = nullptr;
    ASSERT_TRUE(runLoopUntil([&] {
        // The popup is a top-level window of its own, so it is looked for among all of them. The
        // test for being shown passes over one that exists but is hidden.
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* found = dynamic_cast<SetValuePopupWindow*>(top); found && found->IsShown()) popup = found;
        return popup != nullptr;
    }));
    EXPECT_EQ(utf8(popup->captionLabel()->GetLabel()), "Set site value(s)");
    EXPECT_EQ(utf8(popup->edit()->GetValue()), "7");
    ASSERT_TRUE(vorn::testing_support::focusAndWait(popup->edit()));
    popup->edit()->SetInsertionPointEnd();
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return std::abs(w.world.fuelReal(2, 1) - 7.0) < 1e-6; }));
    EXPECT_NEAR(w.world.fuelReal(1, 1), a + 0.1, 1e-6) << "only the selected site";

    // The popup held the focus last. Without giving it back to the content, Escape would not reach
    // the view.
    ASSERT_TRUE(vorn::testing_support::focusAndWait(view->content()));
    keys.Char(WXK_ESCAPE);
    ASSERT_TRUE(runLoopUntil([&] { return view->selection().isEmpty(); }));
    // Nothing selected: Enter opens nothing.
    EXPECT_TRUE(view->startEditing(String()));
}

TEST(MetaModelView, DefaultLinkingFollowsThePreferenceWhenPropagating) {
    ViewWorld w;
    std::unique_ptr<ProbeView> source = w.looseView(w.world.fuel);
    std::unique_ptr<ProbeView> follower = w.looseView(w.world.fuel);
    std::unique_ptr<ProbeView> apart = w.looseView(w.world.fuel);
    std::unique_ptr<ProbeView> otherObject = w.looseView(w.world.trim);
    apart->setSelectionLinkMode(kSelectionLinkDisabled);
    // A reference to the application-wide setting, so each assignment takes effect for the whole
    // process and would reach later tests. It is put back at the end; keep to EXPECT in this test,
    // since a failing ASSERT would return before that line.
    bool& preference = appSettings().user.enableLinkSelection;
    const bool saved = preference;

    preference = false;
    source->select({{0, 0}});
    source->propagateSelection();
    EXPECT_TRUE(follower->selection().isEmpty()) << "preference off: default views stay apart";

    // Turned on after the modes were set: it counts at propagation time.
    preference = true;
    source->select({{4, 5}, {4, 6}});
    int raised = 0;
    // Counts how often the source announces a change: passing a selection on to several views must
    // raise its signal once, not once per view.
    source->changeSignal.connect([&] { ++raised; });
    source->propagateSelection();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(utf8(follower->selectionText()), "4,5;4,6");
    EXPECT_TRUE(apart->selection().isEmpty()) << "a disabled view is never linked";
    EXPECT_TRUE(otherObject->selection().isEmpty()) << "only views of the same object";

    // A view switched to linked takes the other linked views' selection.
    apart->setSelectionLinkMode(kSelectionLinkEnabled);
    EXPECT_EQ(utf8(apart->selectionText()), "4,5;4,6");
    preference = saved;
}

TEST(MetaModelView, SiteStateAndLockCommandsWorkThroughAMirroredView) {
    ViewWorld w;
    // Columns mirrored: view column 0 is the map's last column.
    std::unique_ptr<ProbeView> view = w.looseView(w.world.fuel, kOrientMirrorColumns);
    IMetaObjectModel* model = w.model(w.world.fuel);
    view->select({{2, 0}, {2, 1}});
    view->setSelectedSitesState(3);
    // The map has 16 columns, so view column 0 is model column 15 and view column 1 is model
    // column 14. The mask 0x1F picks the state out of the status; the lock is the separate bit
    // 0x80.
    EXPECT_EQ(model->cellStatus(ModelIndex(2, 15)) & 0x1F, 3);
    EXPECT_EQ(model->cellStatus(ModelIndex(2, 14)) & 0x1F, 3);
    // Model column 0 must stay untouched. It would carry the state if the view's coordinates had
    // been used without mirroring.
    EXPECT_NE(model->cellStatus(ModelIndex(2, 0)) & 0x1F, 3);

    vorn::gui::wx::ActionEventArgs args;
    ASSERT_TRUE(view->onContextAction("actions/context/siteLock", false, args));
    EXPECT_TRUE(model->cellStatus(ModelIndex(2, 15)) & 0x80);
    EXPECT_TRUE(model->cellStatus(ModelIndex(2, 14)) & 0x80);

    // Selecting by state finds them again in the view's coordinates.
    view->select({{0, 0}});
    view->selectSitesWithState(3);
    EXPECT_EQ(utf8(view->selectionText()), "2,0;2,1");
    view->select({{0, 0}});
    view->selectSitesWithLock(true);
    EXPECT_EQ(utf8(view->selectionText()), "2,0;2,1");

    ASSERT_TRUE(view->onContextAction("actions/context/siteUnlock", false, args));
    EXPECT_FALSE(model->cellStatus(ModelIndex(2, 15)) & 0x80);
    // A command this view does not handle returns false, so the caller can tell it from one that
    // was carried out.
    EXPECT_FALSE(view->onContextAction("actions/context/defaultsCompare", false, args));
}

TEST(MetaModelView, AnObjectMissingFromTheDefinitionShowsTheNotice) {
    ViewWorld w;
    MetaObjectDescription description;
    description.name = String(L"Ghost Map");
    // The placeholder is a model that carries the description but has no object, which is the case
    // that makes setMetaObjectModel() show the notice.
    IMetaObjectModel* placeholder = w.session.modelManager()->placeholderModel(description);
    ProbeView* view = w.addView(nullptr);
    view->setMetaObjectModel(placeholder);
    ASSERT_NE(view->noticePanel(), nullptr);
    EXPECT_FALSE(view->content()->IsShown());
    wxStaticText* notice = dynamic_cast<wxStaticText*>(view->noticePanel()->FindWindow(wxT("notice")));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(utf8(notice->GetLabel()), "Ghost Map is not available for TableWindows");
    // Keys do nothing that would need an object, and no popup opens.
    EXPECT_FALSE(view->startEditing(String()));

    // Setting a real model on the same view must undo the notice completely: the panel is gone,
    // not just hidden, and the content is shown again.
    view->setMetaObjectModel(w.model(w.world.fuel));
    EXPECT_EQ(view->noticePanel(), nullptr);
    EXPECT_TRUE(view->content()->IsShown());
}
