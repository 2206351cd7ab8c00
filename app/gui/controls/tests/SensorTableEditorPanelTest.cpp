// The sensor characteristic's point editor on a real window: the default
// points through the real clipboard and back, real-valued inputs pasted,
// the append row, Delete on it, the Add and Remove buttons and the table
// handed out sorted.
#include "app/gui/controls/SensorTableEditorPanel.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopUntil;
using Pairs = std::vector<std::pair<double, double>>;

Pairs pairsOf(const vorncom::FunctionTable& table) {
    Pairs out;
    for (const auto& e : table.entries) out.emplace_back(e.key.toDouble(), e.value.toDouble());
    return out;
}

// A failed ASSERT here leaves only this helper; the calling test carries on with whatever the
// clipboard held before.
void putOnClipboard(const wxString& text) {
    ASSERT_TRUE(wxTheClipboard->Open());
    // The clipboard takes ownership of the data object, so it is allocated here and never deleted.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

// A clipboard that can't be opened and one without text both give an empty string, so a polling
// caller simply tries again.
wxString clipboardText() {
    if (!wxTheClipboard->Open()) return wxString();
    wxTextDataObject data;
    const bool read = wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    return read ? data.GetText() : wxString();
}

struct PanelFixture : ::testing::Test {
    void SetUp() override {
        panel = new SensorTableEditorPanel(window.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        window.frame->SetSizer(sizer);
        window.frame->Layout();
        // Connected after construction, so changes counts only what the panel reports from here
        // on. The tests compare it with an earlier count and don't rely on an exact number of
        // signals per edit.
        connection = panel->changed.connect([this] { ++changes; });
    }
    void select(int row) {
        gui::wx::AbstractModelGrid* grid = panel->grid();
        grid->setSelection(ModelSelection(grid->model()->index(row, 0, rootIndex())));
        // Confirms that the current row followed the selection before a button is clicked.
        ASSERT_EQ(grid->currentRow(), row);
    }

    testing_support::TestFrame window{"sensor points", wxSize(420, 360)};
    SensorTableEditorPanel* panel = nullptr;
    SignalConnection connection;
    int changes = 0;
};

TEST_F(PanelFixture, TheDefaultPointsCopyWithAHeaderAndPasteBackAsTheyWere) {
    EXPECT_EQ(pairsOf(*panel->table()), (Pairs{{0, 0}, {100, 100}}));
    EXPECT_TRUE(panel->table()->interpolate);
    EXPECT_TRUE(panel->table()->isSigned);
    panel->copyTable();
    // The copied text is polled for while the event loop runs, up to 30 seconds, rather than read
    // once right after the copy.
    ASSERT_TRUE(runLoopUntil([] { return clipboardText() == "Raw\tReal\n0\t0\n100\t100\n"; }, 30s)) << clipboardText();

    // A foreign header and CRLF line ends: the first line is dropped for having no numbers, and
    // the two points replace the defaults rather than joining them.
    putOnClipboard("Volts\tDegrees\r\n0.5\t120\r\n4.5\t-40\r\n");
    panel->pasteTable();
    EXPECT_EQ(pairsOf(*panel->table()), (Pairs{{0.5, 120}, {4.5, -40}})) << "a sensor's inputs are real numbers";
    EXPECT_GT(changes, 0);

    panel->copyTable();
    ASSERT_TRUE(runLoopUntil([] { return clipboardText() == "Raw\tReal\n0.5\t120\n4.5\t-40\n"; }, 30s));
    putOnClipboard("Raw\tReal\n-1.5\t3\n");
    panel->pasteTable();
    EXPECT_EQ(pairsOf(*panel->table()), (Pairs{{-1.5, 3}})) << "a signed input is a point, not a header";

    putOnClipboard("no points here");
    // Under a colour theme the message box is the program's own dialog,
    // which the driver answers.
    testing_support::ColourThemeMode dark(gui::wx::App::DarkColourTheme);
    vorn::String shown;
    // The driver has to exist before pasteTable(), which doesn't return until the message box is
    // closed; EndModal() closes it. If no box appears, shown stays empty and the text comparison
    // fails.
    testing_support::ModalDriver<gui::wx::CustomDialog> driver({[&](gui::wx::CustomDialog* box) {
        if (box->bodyLabel()) shown = box->bodyLabel()->unwrappedText();
        box->EndModal(wxID_OK);
    }});
    panel->pasteTable();
    EXPECT_EQ(shown, "The clipboard does not appear to have compatible data");
    // A refused paste leaves the earlier point in place.
    EXPECT_EQ(pairsOf(*panel->table()), (Pairs{{-1.5, 3}}));
}

TEST_F(PanelFixture, TheAppendRowAddsPointsTheButtonsEditAndTheTableComesBackSorted) {
    int before = changes;
    // The two default points fill rows 0 and 1, so row 2 is the append row. Typing only an output
    // there makes the point (0, 7), its input starting at 0.
    panel->setReal(2, "7");
    EXPECT_GT(changes, before) << "an output typed into the append row";
    before = changes;
    // The append row has moved down to 3, and an input alone gives (50, 0). The typed order is now
    // 0, 100, 0, 50; table() returns 0, 0, 50, 100, keeping both points at input 0.
    panel->setRaw(3, "50");
    EXPECT_GT(changes, before) << "an input typed into the append row";
    EXPECT_EQ(pairsOf(*panel->table()), (Pairs{{0, 0}, {0, 7}, {50, 0}, {100, 100}})) << "sorted by input";
    EXPECT_EQ(panel->model().count(), 4) << "the grid keeps the typed order";

    // Rows count from 0, so the number of points, 4, is also the append row's index.
    const int points = panel->model().count();
    EXPECT_FALSE(panel->contextMenu(points)->IsEnabled(yev::FunctionTableEditorPanel::DeleteCommand))
        << "nothing to delete on the append row";
    EXPECT_TRUE(panel->contextMenu(0)->IsEnabled(yev::FunctionTableEditorPanel::DeleteCommand));

    ASSERT_NE(panel->addButton(), nullptr);
    ASSERT_NE(panel->removeButton(), nullptr);
    EXPECT_FALSE(panel->addButton()->GetToolTipText().empty());
    // With row 1 selected, the added point lands at index 1 and the count goes from 4 to 5.
    select(1);
    panel->addButton()->clicked();
    EXPECT_EQ(panel->model().count(), 5);
    EXPECT_EQ(panel->model().items[1].key.type(), vorncom::kTypeUInt16) << "a new point starts at 0 as u16";
    select(0);
    panel->removeButton()->clicked();
    EXPECT_EQ(panel->model().count(), 4);

    RCPtr<vorncom::FunctionTable> given(new vorncom::FunctionTable());
    // Listed with the larger input first, so the checks below show that table() sorts a table it
    // was given as well as typed points.
    given->entries = {{vorncom::Var(4.5), vorncom::Var(-40.0)}, {vorncom::Var(0.5), vorncom::Var(120.0)}};
    const int beforeSet = changes;
    panel->setTable(given);
    EXPECT_GT(changes, beforeSet) << "taking a table is reported as an edit";
    EXPECT_EQ(pairsOf(*panel->table()), (Pairs{{0.5, 120}, {4.5, -40}}));
    EXPECT_EQ(panel->table()->minKey().toDouble(), 0.5);
}

}  // namespace
}  // namespace vorn
