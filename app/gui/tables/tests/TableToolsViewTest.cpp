// The table tools on real map and table grid views under Xvfb: smoothing
// and sparse fill previewed and applied, the quick-key dialogs, the tool
// dialogs, the log-map corrections' preview, the injector rescale and the
// context menus of the grid views.
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/TableSmoothing.h"
#include "app/gui/tables/ApplyCorrectionsDialog.h"
#include "app/gui/tables/FillFrame.h"
#include "app/gui/tables/FilterFrame.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/tables/MetaModelViewTools.h"
#include "app/gui/tables/MetaQuickKeys.h"
#include "app/gui/tables/PercentChangeDialog.h"
#include "app/gui/tables/ResizeInjectorsDialog.h"
#include "app/gui/tables/ViewToolDialogs.h"

#include "app/base/browser/CorrectionSettings.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/scripting/ScriptClassMembers.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/tables/tests/TableViewsWorld.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/ScriptedView.h"
#include "ecu/definition/Option.h"
#include "framework/core/Command.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using tables_gui_test::TableViewsWorld;
using vorn::ModelIndex;
using vorn::String;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopUntil;
using vorncom::Var;

namespace {

std::string utf8(const wxString& text) { return std::string(text.utf8_str()); }

// Takes the object's own row and column. Map views show their object transposed, so the same site
// has the two numbers swapped in ToolsWorld::shown().
double realOf(IMetaObjectModel* model, int row, int column) {
    Var v;
    model->getReal(v, ModelIndex(row, column), nullptr);
    return v.toDouble();
}

// The tables, a session over their ECU, an undo history and a frame with a page to dock views in.
// The frame is declared after the session and the history, so it is destroyed before them, and the
// destructor removes the windows while all of these still exist.
struct ToolsWorld {
    TableViewsWorld world;
    vorn::CommandHistory history;
    Session session{&world.ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame frame{"table tools", wxSize(900, 640)};
    vorn::WorkPage* page = nullptr;

    ToolsWorld() {
        // The tools remember their values for the life of the process.
        FilterFrame::resetRemembered();
        FillFrame::resetRemembered();
        sharedAbsoluteChange() = 0.0;
        // From here on changes to the tables land in the history, where tests count steps and undo
        // them.
        world.ecu.setUndoHandler(&history);
        page = new vorn::WorkPage(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
    }
    // Order matters: tool dialogs go first, then the docked views they work on, then the undo
    // handler. The remembered values are cleared again so that tests outside this world start from
    // the defaults as well.
    ~ToolsWorld() {
        FilterFrame::resetRemembered();
        FillFrame::resetRemembered();
        sharedAbsoluteChange() = 0.0;
        // Deleting a top-level window takes it out of wxTopLevelWindows, so the loop runs over a
        // copy of the list.
        for (wxWindow* w : std::vector<wxWindow*>(wxTopLevelWindows.begin(), wxTopLevelWindows.end()))
            if (dynamic_cast<vorn::gui::wx::Dialog*>(w)) delete w;
        frame.frame->DestroyChildren();
        world.ecu.setUndoHandler(nullptr);
    }

    IMetaObjectModel* model(vorncom::MetaObject* object) { return session.metaObjectModel(object); }

    // Builds a view of the given kind for an object and docks it in the page. The page and the
    // frame own the result, so callers use the bare pointer and do not delete it.
    template <class View>
    View* dock(vorncom::MetaObject* object) {
        // The session comes before the model, because the model belongs to that session.
        auto* view = new View(page);
        view->setSession(&session);
        view->setMetaObjectModel(model(object));
        view->setBestSize(wxSize(640, 420));
        vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
            new vorn::DockedWindow(view, view->buildTitle(), vorn::gui::wx::Icon(), 0));
        page->addWindow(docked.get());
        // Laid out at once, so that the caller gets a view that already has its size.
        frame.frame->Layout();
        return view;
    }
    // The real value a view shows at a cell of its own (proxy) grid.
    static double shown(MetaModelView& view, int row, int column) {
        Var v;
        view.valueModel()->getReal(v, ModelIndex(row, column), nullptr);
        return v.toDouble();
    }
    // The value of the overlay, which is the preview, at a cell of the view's own grid. It is
    // undefined where nothing is previewed and is kept apart from the real value that shown()
    // reads.
    static Var preview(MetaModelView& view, int row, int column) {
        return view.valueModel()->overlayValue(ModelIndex(row, column));
    }
};

// Both bounds are included and count in the view's own rows and columns. The new selection
// replaces the old one: 0 to 15 by 0 to 11 selects all 192 sites of the fuel map's view.
void selectRect(CommonGridPanel* view, int minRow, int maxRow, int minColumn, int maxColumn) {
    vorn::ModelSelection selection;
    for (int r = minRow; r <= maxRow; ++r)
        for (int c = minColumn; c <= maxColumn; ++c) selection.add(ModelIndex(r, c));
    view->grid()->setCellsSelection(selection);
}

// The grid as drawn once two reads in a row agree (repaints wait for the
// animation timer's tick; reads are throttled, or they starve the redraw).
// A real click on a cell of the grid.
void clickCell(CommonGridPanel* view, int row, int column) {
    MetaGrid2* grid = view->grid();
    // cellRect() answers from the current layout, so a pending one is carried out first.
    grid->layoutNow();
    const wxRect r = grid->cellRect(MetaGrid2::BlockKind::Cells, row, column);
    const wxPoint p = grid->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(p);
    // The click must wait for the pointer to arrive, or it would select the cell at the old
    // position.
    runLoopUntil([&] { return wxGetMousePosition() == p; });
    sim.MouseClick();
    // The grid captures the mouse while a button is down. The selection is settled once the
    // capture has ended and the button reads as released; the yield then handles what is still
    // queued.
    runLoopUntil([&] { return !grid->HasCapture() && !wxGetMouseState().LeftIsDown(); });
    wxYield();
}

// Gives a picture fit for comparing: first the pending paint has to be done, then two reads at
// least 60 ms apart must be equal. If that never happens before the wait runs out, the last read
// is returned all the same.
wxImage gridPicture(CommonGridPanel* view) {
    view->grid()->layoutNow();
    MetaGrid2* grid = view->grid();
    runLoopUntil([grid] { return grid->paintCount() > 0 && !grid->repaintNeeded(); });
    wxImage last;
    auto lastRead = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    runLoopUntil([&] {
        if (std::chrono::steady_clock::now() - lastRead < std::chrono::milliseconds(60)) return false;
        lastRead = std::chrono::steady_clock::now();
        wxImage now = vorn::testing_support::ScreenPixels(view->grid()).image();
        // No earlier picture exists on the first read, so it cannot match and at least two reads
        // are made. The sizes are compared before the data, as the buffers hold three bytes a
        // pixel and differ in length with the size.
        const bool same = last.IsOk() && now.GetSize() == last.GetSize() &&
                          std::equal(now.GetData(), now.GetData() + now.GetWidth() * now.GetHeight() * 3, last.GetData());
        last = now;
        return same;
    });
    return last;
}

// How many pixels differ inside the rectangle of a cell.
int cellDifference(CommonGridPanel* view, const wxImage& a, const wxImage& b, int row, int column) {
    // The cell's rectangle is relative to the grid window and so are the pictures, so its
    // coordinates index the pixels directly.
    const wxRect r = view->grid()->cellRect(MetaGrid2::BlockKind::Cells, row, column);
    // Pixels outside either picture are skipped, not counted. A cell out of sight therefore gives
    // 0, and a 0 means "unchanged" for a visible cell alone.
    int differing = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            if (x >= 0 && y >= 0 && x < a.GetWidth() && y < a.GetHeight() && x < b.GetWidth() && y < b.GetHeight() &&
                (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                 a.GetBlue(x, y) != b.GetBlue(x, y)))
                ++differing;
    return differing;
}

void saveScreenshot(const wxImage& image, const char* name) {
    const wxString folder(VORN_TABLES_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(image.SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG));
}

// A menu as lines: "label" per entry, nested entries indented by two
// blanks, "-" for a separator; "[x]" marks a checked entry and "(off)" a
// disabled one.
void dumpMenu(wxMenu& menu, std::vector<std::string>& out, const std::string& indent = std::string()) {
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) {
            out.push_back(indent + "-");
            continue;
        }
        // GetItemLabel() keeps the mnemonic marks and the shortcut after the tab, which is why
        // expected lines read like "  &Maths Quick Keys\tM".
        std::string line = indent + utf8(item->GetItemLabel());
        // The order of the two tests matters: wx allows IsChecked() on checkable items alone.
        if (item->IsCheckable() && item->IsChecked()) line += " [x]";
        if (!item->IsEnabled()) line += " (off)";
        out.push_back(line);
        if (wxMenu* sub = item->GetSubMenu()) dumpMenu(*sub, out, indent + "  ");
    }
}

// Builds the menu anew on each call, so the lines show the selection, modes and settings of that
// moment. A test that changes one of them has to call this again.
std::vector<std::string> menuOf(MetaModelView* view) {
    vorn::gui::wx::MenuPopup menu;
    view->addContextMenuItems(menu, vorn::MenuStyleOwn, nullptr);
    std::vector<std::string> lines;
    dumpMenu(menu, lines);
    return lines;
}

// Compares whole lines with their indent and marks: "  Set Value" does not match "  Set Value
// (off)", so finding a plain line also shows that the entry is enabled.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The menu's lines, one a line, for a failure's message.
std::string listed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n" + line;
    return text;
}

// One text per key in the dialog's order, such as "Configure Trails=Shift+T".
std::vector<std::string> keyTexts(const QuickKeyDialog& dialog) {
    std::vector<std::string> texts;
    for (const QuickKeyDialog::Key& key : dialog.keys())
        texts.push_back(utf8(key.text) + "=" + utf8(QuickKeyDialog::keyText(key.keyCode, key.modifiers)));
    return texts;
}

// A window whose surface fill can be switched, as the 3-D map graph's.
struct FillWindow : wxPanel, vorn::GuardedObject, ISurfaceFillView {
    explicit FillWindow(wxWindow* parent) : wxPanel(parent) {}
    void toggleSurfaceFill() override { ++toggles; }
    int toggles = 0;
};

}  // namespace

TEST(TableTools, SmoothingPreviewsInTheGridUntilUntickedAndApplyIsOneUndoStep) {
    ToolsWorld w;
    MapGridPanel* view = w.dock<MapGridPanel>(w.world.fuel);
    ASSERT_TRUE(runLoopUntil([&] { return view->grid()->IsShownOnScreen(); }));
    // With the whole view selected, the results of smoothModel() run row by row, so index 5 is row
    // 0, column 5, the edge site followed below.
    selectRect(view, 0, 15, 0, 11);
    const wxImage before = gridPicture(view);
    const double corner = ToolsWorld::shown(*view, 0, 0);

    FilterFrame* frame = openFilterFrame(view);
    ASSERT_NE(frame, nullptr);
    // Beside the grid, not over it.
    frame->Move(w.frame.frame->GetScreenRect().GetRight() + 10, 40);
    EXPECT_EQ(FilterFrame::frameOf(view), frame);
    EXPECT_EQ(utf8(frame->GetTitle()), "Smooth: " + utf8(view->title()));
    // The defaults can be relied on because ToolsWorld has cleared what an earlier frame left
    // behind.
    EXPECT_EQ(frame->depthEdit()->number(), 8.0);
    EXPECT_DOUBLE_EQ(frame->smoothnessEdit()->number(), 0.9);
    EXPECT_TRUE(frame->applyToSelectionCheck()->GetValue());
    EXPECT_TRUE(frame->fixCornersCheck()->GetValue());
    EXPECT_TRUE(frame->previewCheck()->GetValue());
    ASSERT_TRUE(frame->isPreviewActive());
    EXPECT_TRUE(w.model(w.world.fuel)->isOverlayActive());

    // The preview is the smoothing of what the view shows; the corners of
    // the selection keep their values, an edge site in between moves.
    const std::vector<Var> expected = smoothModel(*view->valueModel(), view->selection(), frame->options());
    EXPECT_NEAR(ToolsWorld::preview(*view, 0, 0).toDouble(), corner, 1e-6);
    EXPECT_NEAR(ToolsWorld::preview(*view, 0, 5).toDouble(), expected[5].toDouble(), 1e-9);
    // Makes sure that smoothing moves this site at all; otherwise a preview that merely repeats
    // the real value would pass.
    EXPECT_GT(std::fabs(expected[5].toDouble() - ToolsWorld::shown(*view, 0, 5)), 0.05);
    // Without fixed corners the edge moves well away from its value.
    frame->fixCornersCheck()->SetValue(false);
    // SetValue() on a check box sends no event, so the frame does not hear of the change and is
    // told to compute again.
    frame->updatePreview();
    const std::vector<Var> free = smoothModel(*view->valueModel(), view->selection(), frame->options());
    EXPECT_GT(std::fabs(free[5].toDouble() - ToolsWorld::shown(*view, 0, 5)), 0.1);
    EXPECT_NEAR(ToolsWorld::preview(*view, 0, 5).toDouble(), free[5].toDouble(), 1e-9);
    const wxImage previewed = gridPicture(view);
    saveScreenshot(previewed, "smoothing-preview.png");
    EXPECT_GT(cellDifference(view, before, previewed, 0, 5), 0) << "the previewed site is drawn differently";
    EXPECT_EQ(cellDifference(view, before, previewed, 8, 6), 0) << "an inner site of the plane keeps its text";

    frame->previewCheck()->SetValue(false);
    // The event a user's click would send, built by hand because SetValue() sends none. The frame
    // is meant to drop the overlay in answer to it.
    wxCommandEvent untick(wxEVT_CHECKBOX, frame->previewCheck()->GetId());
    untick.SetEventObject(frame->previewCheck());
    frame->previewCheck()->ProcessWindowEvent(untick);
    EXPECT_FALSE(frame->isPreviewActive());
    EXPECT_FALSE(w.model(w.world.fuel)->isOverlayActive());
    const wxImage unticked = gridPicture(view);
    EXPECT_EQ(cellDifference(view, before, unticked, 0, 5), 0) << "the real values are drawn again";

    // Read after the previews, so that the difference below counts what apply() adds and nothing
    // else.
    const int position = w.history.position();
    const double original = ToolsWorld::shown(*view, 0, 5);
    ASSERT_TRUE(frame->apply());
    EXPECT_EQ(w.history.position(), position + 1) << "one undo step";
    // Compared with the result without fixed corners, as that box is still unticked. The written
    // value may be up to 0.051 from the computed one, a wider margin than the 1e-9 for the
    // preview.
    EXPECT_NEAR(ToolsWorld::shown(*view, 0, 5), free[5].toDouble(), 0.051);
    uint8_t status = 0;
    Var value;
    view->valueModel()->getReal(value, ModelIndex(0, 5), &status);
    // The low five bits hold the site's state; the bits above them are masked out and not checked.
    EXPECT_EQ(status & 0x1f, 3) << "written as calculated";
    const double written = ToolsWorld::shown(*view, 0, 5);
    w.history.undo();
    EXPECT_NEAR(ToolsWorld::shown(*view, 0, 5), original, 1e-6) << "undo restores the site";
    // The undo proves something only if the apply had changed the site, so the written value must
    // differ from the restored one.
    EXPECT_NE(ToolsWorld::shown(*view, 0, 5), written);

    // A second opening replaces the frame; its controls start where the
    // first left them; closing the view closes its frame.
    frame->previewCheck()->SetValue(true);
    frame->depthEdit()->setNumber(3);
    // The first frame is replaced by this call, so the pointer to it must not be used any more.
    FilterFrame* second = openFilterFrame(view);
    ASSERT_TRUE(runLoopUntil([&] { return FilterFrame::frameOf(view) == second; }));
    wxYield();
    EXPECT_EQ(second->depthEdit()->number(), 3.0) << "remembered for the life of the process";
    // Guarded, because closing the view destroys the frame and a bare pointer could not show that.
    vorn::GuardedPtr<FilterFrame> alive(second);
    EXPECT_EQ(FilterFrame::rememberedOptions().depth, 3);
    view->closeInDock();
    EXPECT_TRUE(runLoopUntil([&] { return !alive.get(); }));
    EXPECT_FALSE(w.model(w.world.fuel)->isOverlayActive()) << "the preview goes with its view";
}

TEST(TableTools, SparseFillFillsFromTheCalibratedSitesByEachMethodAndNeverTouchesThem) {
    ToolsWorld w;
    MapGridPanel* map = w.dock<MapGridPanel>(w.world.fuel);
    TableGridPanel* table = w.dock<TableGridPanel>(w.world.boost);
    IMetaObjectModel* fuel = w.model(w.world.fuel);
    // Every site changed, but for three calibrated ones.
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c) ASSERT_TRUE(fuel->setReal(Var(1.0), ModelIndex(r, c), 2));
    // Given in the object's rows and columns; the results of computeFill() are in the view's
    // order.
    const struct {
        int row, column;
        double value;
    } known[] = {{0, 0, 10.0}, {0, 15, 20.0}, {11, 0, 30.0}};
    // Status 1 marks these three as calibrated, against the 2 that the loop above gave to every
    // site.
    for (const auto& k : known) ASSERT_TRUE(fuel->setReal(Var(k.value), ModelIndex(k.row, k.column), 1));

    FillFrame* frame = openFillFrame(map);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(utf8(frame->GetTitle()), "Sparse Fill: " + utf8(map->title()));
    std::vector<std::string> names;
    for (const String& name : frame->offeredMethods()) names.push_back(utf8(name));
    EXPECT_EQ(names, (std::vector<std::string>{"Nearest", "Inverse Distance Weighting", "Delaunay Triangulation"}));
    EXPECT_EQ(utf8(frame->algorithmCombo()->GetValue()), "Delaunay Triangulation") << "the last entry at first";
    EXPECT_FALSE(frame->powerEdit()->IsEnabled());
    // Makes the calibrated sites the known values that the fill starts from.
    frame->calibratedCheck()->SetValue(true);

    // The map's sites are seen transposed: the known (row, column) of the
    // object is (column, row) in the view.
    for (const char* method : {"Nearest", "Inverse Distance Weighting", "Delaunay Triangulation"}) {
        ASSERT_TRUE(frame->chooseMethod(String(method)));
        // The power belongs to the distance weighting, so its field follows the chosen method.
        EXPECT_EQ(frame->powerEdit()->IsEnabled(), std::string(method) == "Inverse Distance Weighting");
        std::vector<Var> results;
        ASSERT_TRUE(frame->computeFill(results)) << method;
        ASSERT_EQ(results.size(), std::size_t(16 * 12));
        // The view has 12 columns, so view row and column give index row x 12 + column. The
        // object's (0, 15) is the view's (15, 0), index 180, and its (11, 0) is index 11. An
        // undefined result means that the site is left alone.
        for (const auto& k : known) EXPECT_FALSE(results[std::size_t(k.column * 12 + k.row)].isDefined()) << method;
        if (std::string(method) == "Nearest") {
            // The view's (1, 0) lies next to the known 10 at (0, 0), and (15, 1) in the next check
            // beside the known 20 at (15, 0).
            EXPECT_NEAR(results[1 * 12 + 0].toDouble(), 10.0, 1e-9);
            EXPECT_NEAR(results[15 * 12 + 1].toDouble(), 20.0, 1e-9);
        }
        // In the view the three known sites are (0, 0), (15, 0) and (0, 11). Counted in cells, a
        // site is inside their triangle while row / 15 + column / 11 is at most 1: (3, 3) gives
        // 0.47 and gets a value, (15, 11) gives 2 and gets none.
        if (std::string(method) == "Delaunay Triangulation") {
            // Inside the one triangle, between 10, 20 and 30.
            EXPECT_TRUE(results[3 * 12 + 3].isDefined());
            EXPECT_FALSE(results[15 * 12 + 11].isDefined()) << "outside every triangle";
        }
    }
    // Distance weighting gives every unknown site a value, so any of them can be followed; index 7
    // x 12 + 5 = 89 is the view's (7, 5).
    ASSERT_TRUE(frame->chooseMethod(String("Inverse Distance Weighting")));
    std::vector<Var> expected;
    // Computed before apply(), which changes the sites' states and values.
    ASSERT_TRUE(frame->computeFill(expected));
    EXPECT_NEAR(ToolsWorld::preview(*map, 7, 5).toDouble(), expected[7 * 12 + 5].toDouble(), 1e-9) << "previewed";
    const int position = w.history.position();
    ASSERT_TRUE(frame->apply());
    EXPECT_EQ(w.history.position(), position + 1);
    for (const auto& k : known) EXPECT_NEAR(realOf(fuel, k.row, k.column), k.value, 1e-9);
    EXPECT_NEAR(ToolsWorld::shown(*map, 7, 5), expected[7 * 12 + 5].toDouble(), 0.051);
    // The same site as the view's (7, 5), addressed in the object's order.
    EXPECT_EQ(fuel->cellStatus(ModelIndex(5, 7)) & 0x1f, 3);

    // The table offers Linear; with "Selection" and nothing selected every
    // site is left alone.
    FillFrame* tableFrame = openFillFrame(table);
    names.clear();
    for (const String& name : tableFrame->offeredMethods()) names.push_back(utf8(name));
    EXPECT_EQ(names, (std::vector<std::string>{"Nearest", "Inverse Distance Weighting", "Linear"}));
    // This box limits the fill to the selection, which the next line empties, so no site is left
    // to fill.
    tableFrame->selectionCheck()->SetValue(true);
    table->grid()->setCellsSelection(vorn::ModelSelection());
    for (const char* method : {"Nearest", "Linear"}) {
        ASSERT_TRUE(tableFrame->chooseMethod(String(method)));
        std::vector<Var> results;
        ASSERT_TRUE(tableFrame->computeFill(results));
        for (const Var& v : results) EXPECT_FALSE(v.isDefined()) << method;
    }
    const double boost3 = ToolsWorld::shown(*table, 0, 3);
    // The return value is not looked at; what counts is that the table keeps its value.
    tableFrame->apply();
    EXPECT_EQ(ToolsWorld::shown(*table, 0, 3), boost3);
}

TEST(TableTools, QuickKeyDialogsListTheirCommandsByViewKind) {
    ToolsWorld w;
    MapGridPanel* map = w.dock<MapGridPanel>(w.world.fuel);
    TableGridPanel* table = w.dock<TableGridPanel>(w.world.boost);
    {
        QuickKeysMaths maths(w.frame.frame, map);
        EXPECT_EQ(utf8(maths.GetTitle()), "Maths Quick Keys");
        // The comparison covers names, keys and order together, so a command that is added,
        // renamed or moved has to be changed here too.
        EXPECT_EQ(keyTexts(maths), (std::vector<std::string>{"Absolute Change=A", "Percent Change=P", "Function=F",
                                                             "Smooth=S", "Sparse Fill=L", "Interpolate=I",
                                                             "Interpolate Rows=X", "Interpolate Cols=Y", "Copy Fill=C"}));
    }
    {
        QuickKeysSelection mapSelection(w.frame.frame, map);
        EXPECT_EQ(keyTexts(mapSelection),
                  (std::vector<std::string>{"Select Row=R", "Select Column=C", "Select All=A", "Select None=N"}));
        QuickKeysSelection tableSelection(w.frame.frame, table);
        EXPECT_EQ(keyTexts(tableSelection), (std::vector<std::string>{"Select All=A", "Select None=N"}))
            << "a one-row table has no row or column to select";
    }
    {
        // The list depends on the state of the view when the dialog is built: the same view gets
        // three commands further down, once its trails are on.
        QuickKeysOptions none(w.frame.frame, map);
        EXPECT_TRUE(none.keys().empty()) << "trails are off";
        // The view keeps this mode, and the toggle check near the end of the test relies on it.
        map->setTrailMode(kTrailYes);
        ASSERT_TRUE(map->trailsEnabled());
        QuickKeysOptions trails(w.frame.frame, map);
        EXPECT_EQ(keyTexts(trails), (std::vector<std::string>{"Reset Trails=R", "Toggle Trails=T",
                                                              "Configure Trails=Shift+T"}));
        QuickKeysOptions plain(w.frame.frame, w.frame.frame);
        EXPECT_TRUE(plain.keys().empty()) << "not a map or table view";
        // A child of the frame, so it is destroyed with the frame's other children in ~ToolsWorld.
        auto* graph = new FillWindow(w.frame.frame);
        QuickKeysOptions fill(w.frame.frame, graph);
        EXPECT_EQ(keyTexts(fill), (std::vector<std::string>{"Toggle Fill=F"})) << "a graph offers only its fill";
        fill.Show();
        // Lower case finds the command listed under F. The result tells whether a command was
        // found, and the counter that it ran once.
        EXPECT_TRUE(fill.pressKey('f', 0));
        EXPECT_EQ(graph->toggles, 1);
    }
    {
        QuickKeysCopyFill copy(w.frame.frame, map);
        EXPECT_EQ(keyTexts(copy), (std::vector<std::string>{"Copy Fill Left=Left", "Copy Fill Right=Right",
                                                            "Copy Fill Up=Up", "Copy Fill Down=Down"}));
    }
    // Plain T toggles the trails; Shift+T is another command.
    {
        // Built while the trails are still on; with them off the dialog would have no trail
        // commands to press.
        QuickKeysOptions trails(w.frame.frame, map);
        trails.Show();
        EXPECT_TRUE(trails.pressKey('t', 0));
        EXPECT_FALSE(map->trailsEnabled()) << "toggled off";
    }
    {
        QuickKeysSelection selection(w.frame.frame, map);
        selection.Show();
        EXPECT_FALSE(selection.pressKey('Q', 0)) << "an unlisted key runs nothing";
    }
}

TEST(TableTools, TheMathsQuickKeysOpenThePercentChangeOnP) {
    ToolsWorld w;
    MapGridPanel* view = w.dock<MapGridPanel>(w.world.fuel);
    selectRect(view, 2, 2, 3, 3);
    const double before = ToolsWorld::shown(*view, 2, 3);
    bool mathsShown = false;
    bool percentShown = false;
    // Both drivers are set up before the command runs, because ShowModal() blocks the caller: the
    // dialogs can be worked only from steps already waiting. P closes the first dialog, and its
    // command then opens the second.
    ModalDriver<QuickKeysMaths> maths({[&](QuickKeysMaths* d) {
        mathsShown = true;
        // Sent straight to the dialog's key hook, so the test does not depend on the keyboard
        // focus.
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = 'P';
        key.SetEventObject(d);
        d->GetEventHandler()->ProcessEvent(key);
    }});
    ModalDriver<PercentChangeDialog> percent({[&](PercentChangeDialog* d) {
        percentShown = true;
        // Both buttons are set explicitly, so that the 10 counts as a percentage to add: the site
        // becomes 1.1 times its old value.
        d->additiveButton()->SetValue(true);
        d->absoluteButton()->SetValue(false);
        d->valueEdit()->setValue(10.0);
        d->accept();
    }});
    // "M" reaches the view as the command table's maths quick-key command.
    vorn::gui::wx::ActionEventArgs args;
    EXPECT_TRUE(view->onContextAction("actions/mathsQuickKeys", false, args));
    EXPECT_TRUE(mathsShown);
    EXPECT_TRUE(percentShown);
    EXPECT_NEAR(ToolsWorld::shown(*view, 2, 3), before * 1.1, 0.051);
}

TEST(TableTools, TheAbsoluteChangeIsSharedByEveryViewAndTheDutyCycleDefaultsToAHalf) {
    ToolsWorld w;
    MapGridPanel* first = w.dock<MapGridPanel>(w.world.fuel);
    MapGridPanel* second = w.dock<MapGridPanel>(w.world.trim);
    selectRect(first, 1, 1, 1, 1);
    const double before = ToolsWorld::shown(*first, 1, 1);
    // Starts at a value that no dialog would offer, so the check for 0 shows that the step did
    // run.
    double offered = -1.0;
    ModalDriver<AbsoluteChangeDialog> enter({[&](AbsoluteChangeDialog* d) {
        offered = d->valueEdit()->value();
        d->valueEdit()->setValue(2.5);
        d->accept();
    }});
    EXPECT_TRUE(runAbsoluteChange(*first));
    EXPECT_EQ(offered, 0.0) << "nothing entered before";
    EXPECT_NEAR(ToolsWorld::shown(*first, 1, 1), before + 2.5, 0.051);
    ModalDriver<AbsoluteChangeDialog> cancel({[&](AbsoluteChangeDialog* d) {
        offered = d->valueEdit()->value();
        // Rejected after reading, so the second view's sites are not changed by this part.
        d->reject();
    }});
    // True is expected for the cancelled dialog as well, so the result does not tell whether
    // values changed.
    EXPECT_TRUE(runAbsoluteChange(*second));
    EXPECT_EQ(offered, 2.5) << "the amount of the other view";

    int quantity = 0;
    ModalDriver<DutyCycleDialog> duty({[&](DutyCycleDialog* d) {
        // The first choice is ticked without any input, and accepting it as it stands gives
        // quantity 3, the number that must then be the model's scaling mode.
        EXPECT_TRUE(d->choice(0)->GetValue());
        EXPECT_EQ(utf8(d->choice(0)->GetLabel()), "\u00BD: (e.g. Sequential 4 Cylinder 4 Stroke)");
        EXPECT_EQ(utf8(d->choice(2)->GetLabel()), "2:   (e.g. Banked Always Inject)");
        quantity = d->displayQuantity();
        d->accept();
    }});
    EXPECT_TRUE(runViewDutyCycle(*first));
    EXPECT_EQ(quantity, 3);
    EXPECT_EQ(w.model(w.world.fuel)->scalingMode(), 3);
    // The driver's one step is used up by now, so this call has to return without a dialog; an
    // open one would wait for an answer.
    EXPECT_FALSE(runViewDutyCycle(*second)) << "not a fuel map";
}

TEST(TableTools, ResizingInjectorsRefusesZerosThenHalvesTheFuelAndReportsTheMissingTables) {
    ToolsWorld w;
    MapGridPanel* view = w.dock<MapGridPanel>(w.world.fuel);
    const double before = realOf(w.model(w.world.fuel), 3, 4);
    // Collects the texts of message boxes for the checks below, so that no box waits for a click.
    vorn::AutomationCallScope boxes;
    {
        ResizeInjectorsDialog dialog(w.frame.frame, w.model(w.world.fuel));
        EXPECT_EQ(utf8(dialog.GetTitle()), "Resize Injectors / Change Pressure");
        EXPECT_EQ(utf8(dialog.oldFlowUnit()->GetValue()), "cc/min");
        EXPECT_EQ(utf8(dialog.newPressureUnit()->GetValue()), "bar");
        dialog.Show();
        // All fields still have their starting values, so accept() must refuse, leave the dialog
        // open and change no site.
        dialog.accept();
        EXPECT_EQ(boxes.text(), "Both new and old injector throughputs and pressures must be non-zero");
        EXPECT_TRUE(dialog.IsShown()) << "stays open";
        EXPECT_EQ(realOf(w.model(w.world.fuel), 3, 4), before);

        // The flow doubles from 440 to 880, which halves the fuel. The pressure must not add to
        // that: 3 bar equals 43.51131 in the second unit, as one bar is 14.50377 of it, so its
        // share of the change is 1.
        dialog.oldFlowEdit()->setValue(440);
        dialog.oldPressureEdit()->setValue(3);
        dialog.newFlowEdit()->setValue(880);
        dialog.newPressureEdit()->setValue(43.51131);
        // SetSelection() sends no event, so choosing the unit after the number does not itself
        // trigger a conversion of the number.
        dialog.newPressureUnit()->SetSelection(1);
        dialog.accept();
        EXPECT_EQ(boxes.text(), "You will now need to set up the battery offset curve for your injector.");
    }
    // Read after the dialog has gone out of scope: the change is in the map and does not depend on
    // the dialog.
    EXPECT_NEAR(realOf(w.model(w.world.fuel), 3, 4), before / 2.0, 0.051);
    (void)view;
}

TEST(TableTools, TheCorrectionsPreviewFollowsThePreviewSettingAndGoesWithTheDialog) {
    ToolsWorld w;
    MapGridPanel* view = w.dock<MapGridPanel>(w.world.lambda);
    IMetaObjectModel* base = w.model(w.world.fuel);
    vorncom::LogMapCells* cells = w.world.calibration->logMapCells(w.world.lambda, true);
    ASSERT_NE(cells, nullptr);
    ASSERT_TRUE(w.world.calibration->setLogMapCell(w.world.lambda, 2, 3, 1.05f, 0, 0));
    // The cell was stored with a count of 0, so it gets its weight by hand. Without weight a site
    // counts as not logged and would not be corrected.
    cells->weight[cells->index(2, 3)] = 5.0f;
    ASSERT_TRUE(w.world.calibration->setLogMapTarget(w.world.lambda, 2, 3, Var(1.0)));
    ASSERT_TRUE(canApplyCorrections(*view));
    CorrectionSettings* settings = w.model(w.world.lambda)->correctionSettings();
    // Switched off before the dialog opens, so that the first check sees an untouched base map and
    // the overlay can be put down to the setting.
    settings->setPreview(false);
    ApplyCorrectionsDialog* dialog = ApplyCorrectionsDialog::showFor(view);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ApplyCorrectionsDialog::showFor(view), dialog) << "one per view";
    EXPECT_FALSE(base->isOverlayActive());
    settings->setPreview(true);
    EXPECT_TRUE(base->isOverlayActive()) << "shown at once";
    // The log map's functions take this site as 2, 3, while the base map's model has it at row 3,
    // column 2.
    EXPECT_TRUE(base->overlayValue(ModelIndex(3, 2)).isDefined());
    // Nothing selected: with "Selected Sites Only" the preview is the base
    // map's own value; the logged site once selected (the grid shows the
    // log map transposed) gets 5 % more (target 1.0, reading 1.05, -1).
    const double baseValue = realOf(base, 3, 2);
    EXPECT_NEAR(base->overlayValue(ModelIndex(3, 2)).toDouble(), baseValue, 1e-9);
    // Moved off the frame, because the click that follows is a real one and must reach the grid.
    dialog->Move(w.frame.frame->GetScreenRect().GetRight() + 10, 40);
    clickCell(view, 2, 3);
    ASSERT_EQ(view->selection().count(), 1);
    EXPECT_NEAR(base->overlayValue(ModelIndex(3, 2)).toDouble(), baseValue * 1.05, 1e-3) << "follows the selection";
    // The preview depends on the dialog being visible, not merely on its existence: hiding removes
    // the overlay and showing brings it back.
    dialog->Hide();
    EXPECT_FALSE(base->isOverlayActive());
    dialog->Show();
    EXPECT_TRUE(base->isOverlayActive());

    // Moved away from the default first, or the Defaults button would have nothing to restore and
    // the check would prove nothing.
    settings->setMultiplier(5.0);
    wxCommandEvent press(wxEVT_BUTTON, dialog->defaultsButton()->GetId());
    press.SetEventObject(dialog->defaultsButton());
    dialog->defaultsButton()->ProcessWindowEvent(press);
    EXPECT_EQ(settings->multiplier(), -1.0) << "the defaults of a lambda log map";
    // The clicked site is still selected, so there is something to correct; the result counts the
    // corrected sites.
    EXPECT_GT(dialog->applyCorrections(), 0);
    EXPECT_NEAR(realOf(base, 3, 2), baseValue * 1.05, 0.051) << "applied to the base map";
    dialog->Destroy();
    // Destroy() on a dialog takes effect later in the event loop, so the test waits until the view
    // has no dialog before it looks at the overlay.
    EXPECT_TRUE(runLoopUntil([&] { return !ApplyCorrectionsDialog::dialogOf(view); }));
    EXPECT_FALSE(base->isOverlayActive());
}

// Scripts meet a map view and a log map's view as "MultiSiteView": only the
// log map's can show the corrections dialog, which its method opens, and
// its readings are cleared by resetLogMapCapture; the fuel map's view
// answers false and clearing it changes nothing.
TEST(TableTools, ScriptsOpenTheCorrectionsDialogAndClearTheLogMapsReadings) {
    ToolsWorld w;
    MapGridPanel* lambda = w.dock<MapGridPanel>(w.world.lambda);
    MapGridPanel* fuel = w.dock<MapGridPanel>(w.world.fuel);
    vorncom::LogMapCells* cells = w.world.calibration->logMapCells(w.world.lambda, true);
    ASSERT_NE(cells, nullptr);
    // Stored with a count of 5, which also gives the site a weight of 5, as the check after the
    // fuel view's reset shows.
    ASSERT_TRUE(w.world.calibration->setLogMapCell(w.world.lambda, 2, 3, 1.05f, 5, 0));
    ASSERT_TRUE(w.world.calibration->setLogMapCell(w.world.lambda, 0, 1, 0.95f, 2, 0));
    // A third site with weight but no stored reading, so the reset is also seen to clear weights
    // that came about in another way.
    cells->weight[cells->index(4, 4)] = 0.5f;
    const auto native = [](MapGridPanel* view) {
        // The cast goes through the Panel base on purpose, so that the script object is built on
        // the GuardedObject belonging to the window class.
        return static_cast<vorn::GuardedObject*>(static_cast<vorn::gui::wx::Panel*>(view));
    };
    {
        vorn::testing_support::ScriptedView js(fuel, native(fuel), "fuel");
        // The class's own members (View's come with the scripting layer).
        EXPECT_EQ(js.text("Object.getOwnPropertyNames(fuel).join()"),
                  "canShowCorrectionsDialog,showCorrectionsDialog,resetLogMapCapture");
        EXPECT_EQ(js.text("fuel.canShowCorrectionsDialog"), "false");
        EXPECT_EQ(js.text("fuel.showCorrectionsDialog()"), "false");
        // The trailing 'done' is the script's result and shows that the call came back without an
        // exception.
        EXPECT_EQ(js.text("fuel.resetLogMapCapture(); 'done'"), "done");
        // The assignment raises no error; it is ignored, and reading the property again still
        // gives false.
        EXPECT_EQ(js.text("fuel.canShowCorrectionsDialog = true; fuel.canShowCorrectionsDialog"), "false")
            << "read-only";
        // Calls the method with a foreign object as "this"; it has to be refused with an error the
        // script can catch.
        EXPECT_EQ(js.text("try { fuel.showCorrectionsDialog.call({}) } catch (e) { String(e) }"),
                  "Invalid object type, expected class MetaModelView");
    }
    EXPECT_EQ(ApplyCorrectionsDialog::dialogOf(fuel), nullptr);
    EXPECT_EQ(cells->weight[cells->index(2, 3)], 5.0f) << "another view's object keeps its readings";
    {
        vorn::testing_support::ScriptedView js(lambda, native(lambda), "lambda");
        EXPECT_EQ(js.text("lambda.canShowCorrectionsDialog"), "true");
        EXPECT_EQ(js.text("lambda.showCorrectionsDialog()"), "true");
        ApplyCorrectionsDialog* dialog = ApplyCorrectionsDialog::dialogOf(lambda);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_EQ(js.text("lambda.resetLogMapCapture(); 'done'"), "done");
        dialog->Destroy();
    }
    // Clears the whole map: both logged sites and the one given weight by hand.
    for (float weight : cells->weight) EXPECT_EQ(weight, 0.0f);
    float value = 0;
    // Starts at -1, so the 0 checked below must have been written by getLogMapCell().
    int count = -1;
    uint8_t state = 0;
    ASSERT_TRUE(w.world.calibration->getLogMapCell(w.world.lambda, 2, 3, &value, &count, &state));
    EXPECT_EQ(value, 1.05f) << "the values stay";
    EXPECT_EQ(count, 0);
}

TEST(TableTools, ApplySaysWhatItCorrectedOrWhyItCorrectedNothing) {
    ToolsWorld w;
    MapGridPanel* view = w.dock<MapGridPanel>(w.world.lambda);
    IMetaObjectModel* base = w.model(w.world.fuel);
    ApplyCorrectionsDialog* dialog = ApplyCorrectionsDialog::showFor(view);
    ASSERT_NE(dialog, nullptr);
    // Nothing is selected in this test; limited to the selection, Apply would find no site at all
    // and the messages could not be told apart.
    w.model(w.world.lambda)->correctionSettings()->setSelectedOnly(false);
    const double baseValue = realOf(base, 3, 2);
    // Sends the button's event and returns the answer at once, since the handlers run inside the
    // call. The unwrapped text is compared because the line breaks of the label depend on its
    // width.
    auto pressApply = [&] {
        wxCommandEvent press(wxEVT_BUTTON, dialog->applyButton()->GetId());
        press.SetEventObject(dialog->applyButton());
        dialog->applyButton()->ProcessWindowEvent(press);
        return utf8(dialog->resultLabel()->unwrappedText());
    };
    EXPECT_EQ(utf8(dialog->resultLabel()->unwrappedText()), "") << "nothing to say before Apply";
    // The stages below remove one reason after another: no logged value, then a value without a
    // target, then a target already met. The last one has a difference left to correct.
    EXPECT_EQ(pressApply(), "Nothing applied: no site has a logged value yet.");
    vorncom::LogMapCells* cells = w.world.calibration->logMapCells(w.world.lambda, true);
    ASSERT_NE(cells, nullptr);
    ASSERT_TRUE(w.world.calibration->setLogMapCell(w.world.lambda, 2, 3, 1.25f, 0, 0));
    cells->weight[cells->index(2, 3)] = 5.0f;
    EXPECT_EQ(pressApply(), "Nothing applied: no site with a logged value has a target.");
    EXPECT_EQ(realOf(base, 3, 2), baseValue);
    // Target and reading are both 1.25, so the correction is nil and counts as nothing applied.
    ASSERT_TRUE(w.world.calibration->setLogMapTarget(w.world.lambda, 2, 3, Var(1.25)));
    EXPECT_EQ(pressApply(), "Nothing applied: the logged values already meet their targets.");
    EXPECT_EQ(realOf(base, 3, 2), baseValue);
    ASSERT_TRUE(w.world.calibration->setLogMapTarget(w.world.lambda, 2, 3, Var(1.0)));
    EXPECT_EQ(pressApply(), "Corrected 1 site of the base map.");
    // A reading of 1.25 against a target of 1.0 raises the site by a quarter.
    EXPECT_NEAR(realOf(base, 3, 2), baseValue * 1.25, 0.051);
    EXPECT_TRUE(dialog->resultLabel()->IsShown());
    dialog->Destroy();
    EXPECT_TRUE(runLoopUntil([&] { return !ApplyCorrectionsDialog::dialogOf(view); }));
}

TEST(TableTools, ALogMapGridShowsItsBaseMapsAxesAndWhatWasLogged) {
    ToolsWorld w;
    MapGridPanel* fuel = w.dock<MapGridPanel>(w.world.fuel);
    MapGridPanel* view = w.dock<MapGridPanel>(w.world.lambda);
    // Lists the texts row by row. A missing proxy gives an empty list and not a crash.
    auto texts = [](AbstractMetaObjectModelProxy* p) {
        std::vector<std::string> out;
        for (int r = 0; p && r < p->rowCount(ModelIndex()); ++r)
            for (int c = 0; c < p->columnCount(ModelIndex()); ++c) {
                String t;
                p->cellText(t, p->index(r, c, ModelIndex()));
                out.push_back(utf8(t));
            }
        return out;
    };
    for (auto kind : {meta_grid::BlockKind::XAxis, meta_grid::BlockKind::YAxis}) {
        AbstractMetaObjectModelProxy* axis = view->grid()->proxy(kind);
        ASSERT_NE(axis, nullptr) << "axis block " << int(kind);
        EXPECT_EQ(texts(axis), texts(fuel->grid()->proxy(kind))) << "the base map's breakpoints";
        // Two empty lists would also be equal, so the axis must have texts for the comparison
        // above to mean something.
        EXPECT_FALSE(texts(axis).empty());
    }
    AbstractMetaObjectModelProxy* cells = view->grid()->proxy(meta_grid::BlockKind::Cells);
    ASSERT_NE(cells, nullptr);
    const std::vector<std::string> before = texts(cells);
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](const std::string& t) { return t.empty(); }))
        << "nothing logged yet";
    vorncom::LogMapCells* store = w.world.calibration->logMapCells(w.world.lambda, true);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(w.world.calibration->setLogMapCell(w.world.lambda, 2, 3, 1.25f, 0, 3));
    // This weight makes the difference between the two sites: the one stored next, 0.5, gets none
    // and must stay blank.
    store->weight[store->index(2, 3)] = 5.0f;
    ASSERT_TRUE(w.world.calibration->setLogMapCell(w.world.lambda, 1, 1, 0.5f, 0, 3));
    std::vector<std::string> after;
    // Polled, because the grid may take up the new reading only when the event loop runs. The last
    // list read stays in "after" for the checks that follow.
    EXPECT_TRUE(runLoopUntil([&] {
        after = texts(cells);
        return std::count(after.begin(), after.end(), "1.25") == 1;
    })) << "the logged site shows its value";
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const std::string& t) { return !t.empty(); }), 1)
        << "a site without weight shows nothing";
    const auto at = std::find(after.begin(), after.end(), "1.25") - after.begin();
    // Turns the position in the list back into a cell. With 12 columns, position 27 is row 27 / 12
    // = 2 and column 27 % 12 = 3.
    const int columns = cells->columnCount(ModelIndex());
    Var real;
    cells->getReal(real, cells->index(int(at) / columns, int(at) % columns, ModelIndex()), nullptr);
    // An undefined value is replaced by 0 and so fails the check without being converted.
    EXPECT_DOUBLE_EQ(real.isDefined() ? real.toDouble() : 0.0, 1.25) << "the value tools read";
}

TEST(TableTools, CopyFillTakesItsDirectionFromTheArrowKeys) {
    ToolsWorld w;
    TableGridPanel* view = w.dock<TableGridPanel>(w.world.boost);
    selectRect(view, 0, 0, 2, 5);
    const double left = ToolsWorld::shown(*view, 0, 2);
    // If the cells were equal from the start, the copy could not be seen, so the test stops here.
    ASSERT_NE(left, ToolsWorld::shown(*view, 0, 4));
    // Set up before the command, which blocks in the dialog until this step has sent the arrow
    // key.
    ModalDriver<QuickKeysCopyFill> fill({[&](QuickKeysCopyFill* d) {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_RIGHT;
        key.SetEventObject(d);
        d->GetEventHandler()->ProcessEvent(key);
    }});
    vorn::gui::wx::ActionEventArgs args;
    EXPECT_TRUE(view->onContextAction("actions/context/copyFill", false, args));
    for (int column = 2; column <= 5; ++column)
        EXPECT_EQ(ToolsWorld::shown(*view, 0, column), left) << "the left edge copied rightwards, column " << column;
}

TEST(TableTools, TheGridMenusOfAMapAndATableListTheirEntriesInOrder) {
    ToolsWorld w;
    MapGridPanel* map = w.dock<MapGridPanel>(w.world.fuel);
    TableGridPanel* table = w.dock<TableGridPanel>(w.world.boost);
    // One selected cell is enough to enable the entries that work on a selection.
    selectRect(map, 0, 0, 0, 0);
    std::vector<std::string> lines = menuOf(map);
    // Reads the current "lines" by reference. An entry that is not there gets the index past the
    // end and so fails the comparison with the entry after it.
    auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    // Only the relative order is fixed; other entries and the nested ones may stand in between.
    const std::vector<std::string> order{
        "View", "&Quick Keys", "&Edit", "&Assign State", "&Colour", "&Select", "Selection Tools", "&Lock Sites",
        "&Modify", "&Interpolate", "Interpolate Rows", "Interpolate Columns", "&View Units", "&Fuel Map Functions",
        "F&ollow ECU Mode", "&Trails", "Show Ra&w Values"};
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(at(order[i - 1]), at(order[i])) << order[i - 1] << " before " << order[i] << listed(lines);
    EXPECT_TRUE(contains(lines, "  &Maths Quick Keys\tM"));
    EXPECT_TRUE(contains(lines, "  Chan&ged"));
    EXPECT_TRUE(contains(lines, "  Move Selection Up\tCtrl-Up"));
    EXPECT_TRUE(contains(lines, "  Set Value"));
    EXPECT_TRUE(contains(lines, "  View default [x]"));
    EXPECT_TRUE(contains(lines, "  &Hard Selection")) << "follow off";
    EXPECT_TRUE(contains(lines, "  &Off [x]"));

    // The setting is shared by the whole process, so it is kept and put back once both texts have
    // been seen.
    const bool trailsPreference = appSettings().user.enableGridTrails;
    appSettings().user.enableGridTrails = true;
    // The view follows the preference as long as it has no trail mode of its own, so the menu has
    // to be built again after each change to show it.
    lines = menuOf(map);
    EXPECT_TRUE(contains(lines, "  Default (Enabled) [x]"));
    appSettings().user.enableGridTrails = false;
    lines = menuOf(map);
    EXPECT_TRUE(contains(lines, "  Default (Disabled) [x]"));
    appSettings().user.enableGridTrails = trailsPreference;

    // Nothing selected: the state and lock entries are there but off.
    map->grid()->setCellsSelection(vorn::ModelSelection());
    lines = menuOf(map);
    EXPECT_TRUE(contains(lines, "  &Unchanged (off)"));
    EXPECT_TRUE(contains(lines, "  Lock selected sites (off)"));
    EXPECT_TRUE(contains(lines, "  Set Value (off)"));

    lines = menuOf(table);
    EXPECT_TRUE(contains(lines, "View Graph"));
    EXPECT_TRUE(contains(lines, "&Interpolate"));
    EXPECT_FALSE(contains(lines, "Interpolate Rows")) << "a table has one row";
    EXPECT_FALSE(contains(lines, "&View Units")) << "not a fuel map";
    EXPECT_TRUE(contains(lines, "&Default Value"));
    EXPECT_TRUE(contains(lines, "  Reset to &Defaults (off)")) << "the table carries no default values";
}

namespace {

// A key as the dialog's key hook receives it.
void hookKey(wxDialog* dialog, int code) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = code;
    key.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(key);
}

}  // namespace

TEST(TableTools, AQuickKeyRunsItsCommandOnceAfterTheDialogHasClosed) {
    vorn::testing_support::TestFrame frame("Quick keys");
    QuickKeyDialog dialog(frame.frame, String(L"Keys"));
    std::vector<std::string> runs;
    // The state is noted when the command runs, not when it is added: "inside" would mean that it
    // ran while the dialog was still modal.
    dialog.addKey(String(L"First"), 'A', 0, [&] { runs.push_back(dialog.IsModal() ? "A inside" : "A after"); });
    dialog.addKey(String(L"Second"), 'B', 0, [&] { runs.push_back(dialog.IsModal() ? "B inside" : "B after"); });
    // Called after the last addKey(), so that the layout covers both commands.
    dialog.layoutKeys();
    // Narrow commands: the list is the 200 pixels of its minimum.
    EXPECT_EQ(dialog.listWidth(), 200);

    struct Case {
        const char* what;
        std::vector<int> keys;
        int result;
        std::vector<std::string> runs;
    };
    // The keys of a case are sent one per step to the same dialog. In the unlisted-key case Q must
    // not close it, or there would be no dialog left to take the A.
    const Case cases[] = {
        {"its own key", {'b'}, wxID_OK, {"B after"}},
        {"Return runs the current row", {WXK_RETURN}, wxID_OK, {"A after"}},
        {"Down, then Return", {WXK_DOWN, WXK_RETURN}, wxID_OK, {"B after"}},
        {"an unlisted key is ignored", {'Q', 'A'}, wxID_OK, {"A after"}},
        {"Escape runs nothing", {WXK_ESCAPE}, wxID_CANCEL, {}},
    };
    for (const Case& c : cases) {
        runs.clear();
        // The dialog is reused and the arrow keys move its row, so each case starts again from the
        // first command; the run log is emptied for the same reason.
        dialog.setCurrentRow(0);
        std::vector<vorn::testing_support::ModalDriver<QuickKeyDialog>::Step> steps;
        // The key is captured by value, because the steps run later, inside ShowModal(), when the
        // loop variable is gone.
        for (int key : c.keys) steps.push_back([key](QuickKeyDialog* d) { hookKey(d, key); });
        vorn::testing_support::ModalDriver<QuickKeyDialog> driver(steps);
        // The command runs after the modal state has ended but before ShowModal() returns, so its
        // entry can be checked right away.
        EXPECT_EQ(dialog.ShowModal(), c.result) << c.what;
        EXPECT_EQ(runs, c.runs) << c.what;
    }
}
