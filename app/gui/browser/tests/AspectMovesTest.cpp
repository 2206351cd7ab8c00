// Aspect moves through the real toolkit: a small window holding the two
// grids of one kind over sorted side models, as the aspect dialog builds
// them; rows move by double click and by the move-all button, Ctrl+Z undoes
// through the dialog's own history, all through the X server.

#include "app/base/browser/CalAspects.h"
#include "app/gui/browser/tests/BrowserGuiWorld.h"

#include "ecu/definition/VynObjectId.h"
#include "framework/core/Command.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <string>
#include <vector>

namespace browser_gui_test {
namespace {

using vorn::testing_support::runLoopUntil;

// One side of the window: the side model, a sorting proxy over it and the grid that shows the
// proxy. Both sides are built on the same creator, so a move changes the rows of both. The grid
// belongs to its parent window, while the two models are held here.
struct SideGrid {
    SideGrid(wxWindow* parent, CalAspectCreator& creator, int kind, int side)
        : model(new CalAspectModel(creator, kind, side)), sorted(new vorn::ModelProxySort()) {
        sorted->setSourceModel(model.get());
        sorted->setSort(0, vorn::SortAscending);
        grid = new vorn::gui::wx::ModelGrid(parent);
        grid->setModel(sorted.get());
    }
    // The selection is first translated from sorted rows to rows of the side model, and then to
    // object indexes in the definition. Using grid rows directly would move the wrong object
    // wherever sorting changes the order.
    std::vector<int32_t> selected() {
        std::vector<int32_t> out;
        model->selectedObjectIndexes(grid->selectionIn(model.get()), out);
        return out;
    }
    // Reads the sorted model rather than the screen, in the order the grid presents the rows.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (int row = 0; row < sorted->rowCount(vorn::rootIndex()); ++row)
            out.push_back(vorn::toUtf8(sorted->text(sorted->index(row, 0, vorn::rootIndex()), vorn::DisplayRole)));
        return out;
    }
    vorn::RefCountedGuardedPtr<CalAspectModel> model;
    vorn::RefCountedGuardedPtr<vorn::ModelProxySort> sorted;
    vorn::gui::wx::ModelGrid* grid = nullptr;
};

TEST(CalAspectMoves, DoubleClickAndMoveAllMoveRowsAndCtrlZUndoes) {
    BrowserGuiWorld world;
    // Appended after Fuel but sorted before it, so the row in the grid and the index in the
    // definition differ: Fuel is row 1 but index 0.
    world.definition->maps().append(new vorncom::Map(world.definition.get(), vorn::String(L"Alpha"), {0x1300, 1, 0}));
    vorn::CommandHistory history;
    CalAspectCreator creator(world.definition.get(), &history);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Create Calibration Aspect");
    SideGrid left(frame, creator, vorncom::kObjMap, CalAspectCreator::kNotIncluded);
    SideGrid right(frame, creator, vorncom::kObjMap, CalAspectCreator::kIncluded);
    auto* allRight = new wxButton(frame, wxID_ANY, ">>");
    // The activated index is ignored; what moves is the selection, which the double click has just
    // set.
    left.grid->activated.connect([&](vorn::ModelIndex) {
        moveSelection(creator, vorncom::kObjMap, left.selected(), true);
    });
    allRight->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { moveAll(creator, vorncom::kObjMap, true); });
    // The hook sees keys before the focused child does, so the undo works with the focus in a
    // grid. Other keys must be skipped on or the controls would never get them.
    frame->Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent& event) {
        if (event.GetKeyCode() == 'Z' && event.ControlDown())
            history.undo();
        else
            event.Skip();
    });
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left.grid, 1, wxEXPAND);
    row->Add(allRight, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(right.grid, 1, wxEXPAND);
    frame->SetSizer(row);
    frame->SetClientSize(500, 200);
    frame->Show();
    ASSERT_TRUE(runLoopUntil([frame] { return frame->IsShownOnScreen(); }));
    EXPECT_TRUE(runLoopUntil([&] { return left.rows() == std::vector<std::string>{"Alpha", "Fuel"}; }, std::chrono::seconds(10)));
    EXPECT_EQ(left.rows(), (std::vector<std::string>{"Alpha", "Fuel"}));

    wxUIActionSimulator ui;
    // Cell rectangles count from the scrolled area inside the grid when there is one, so the
    // conversion to screen coordinates has to start from that window.
    const auto pointAt = [](vorn::gui::wx::ModelGrid* grid, int r) {
        const wxRect cell = grid->cellRect(r, 0);
        wxWindow* input = grid->viewport() ? static_cast<wxWindow*>(grid->viewport()) : grid;
        return input->ClientToScreen(wxPoint(cell.x + 20, cell.y + cell.height / 2));
    };
    // The sorted grid shows Fuel second: the move takes Fuel's own index.
    const wxPoint fuelRow = pointAt(left.grid, 1);
    ui.MouseMove(fuelRow);
    // The pointer moves through the X server and arrives later; a click sent too early would land
    // at the old position.
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == fuelRow; }));
    ui.MouseDblClick();
    ASSERT_TRUE(runLoopUntil([&] { return right.rows().size() == 1; }));
    EXPECT_EQ(right.rows(), (std::vector<std::string>{"Fuel"}));
    // Row 0 of the history stands before the first step, so the first move is row 1.
    EXPECT_EQ(vorn::toUtf8(history.text(vorn::ModelIndex(1, 0), vorn::DisplayRole)), "Added Fuel");

    const wxPoint button = centreOf(allRight);
    ui.MouseMove(button);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == button; }));
    ui.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return left.rows().empty(); }));
    EXPECT_EQ(right.rows(), (std::vector<std::string>{"Alpha", "Fuel"}));
    // An empty side still records its step.
    ui.MouseClick();
    // One starting row plus three steps: the double click, the move of Alpha and the move that
    // found nothing.
    ASSERT_TRUE(runLoopUntil([&] { return history.rowCount(vorn::rootIndex()) == 4; }));

    frame->Refresh();
    frame->Update();
    vorn::testing_support::runLoopFor(std::chrono::milliseconds(150));
    vorn::testing_support::ScreenPixels pixels(frame);
    const wxString folder(VORN_BROWSER_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(pixels.image().SaveFile(folder + "/aspect-moves.png", wxBITMAP_TYPE_PNG));

    left.grid->SetFocus();
    // Keys typed before the focus event came would go to the window that had it.
    ASSERT_TRUE(runLoopUntil([&] { return vorn::testing_support::focusReached(left.grid); }, std::chrono::seconds(30)));
    ui.Char('z', wxMOD_CONTROL);
    // The first undo takes back the empty move and changes no rows; the second takes back the move
    // of Alpha. The double click's step remains, so Fuel stays on the right.
    ui.Char('z', wxMOD_CONTROL);
    ASSERT_TRUE(runLoopUntil([&] { return left.rows().size() == 1; }));
    EXPECT_EQ(left.rows(), (std::vector<std::string>{"Alpha"}));
    EXPECT_EQ(right.rows(), (std::vector<std::string>{"Fuel"}));

    // Both grids are detached before the window is destroyed, because the models are released only
    // when the two sides go out of scope.
    left.grid->setModel(nullptr);
    right.grid->setModel(nullptr);
    EXPECT_TRUE(vorn::testing_support::destroyAndWait(frame));
}

}  // namespace
}  // namespace browser_gui_test
