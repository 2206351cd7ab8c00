// The function table editor through the X server: a table copied to the
// real clipboard and pasted into another, pastes refused with their message
// and the table kept, a value typed into the append row, and the context
// menu's commands.
#include "logdata/maths/gui/FunctionTableEditor.h"

#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <utility>
#include <vector>

namespace yev {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using vorncom::FunctionTable;
using vorncom::Var;
using BoxDriver = vorn::testing_support::ModalDriver<vorn::gui::wx::CustomDialog>;

using Pairs = std::vector<std::pair<double, double>>;

// Flattens the entries to doubles in table order, so a whole table compares in one line. The types
// of the keys and values are lost here; tests that care about them check type() separately.
Pairs pairsOf(const FunctionTable& table) {
    Pairs out;
    for (const auto& e : table.entries) out.emplace_back(e.key.toDouble(), e.value.toDouble());
    return out;
}

vorn::RCPtr<FunctionTable> tableOf(std::initializer_list<FunctionTable::Entry> entries) {
    vorn::RCPtr<FunctionTable> table(new FunctionTable());
    table->entries = entries;
    return table;
}

// Returns void because a fatal gtest assertion needs it. A clipboard that will not open ends this
// helper, not the test that called it.
void putOnClipboard(const wxString& text) {
    ASSERT_TRUE(wxTheClipboard->Open());
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

// An unopened clipboard or one without text reads as an empty string, not as a failure, so a
// caller can poll this until the expected text turns up.
wxString clipboardText() {
    if (!wxTheClipboard->Open()) return wxString();
    wxTextDataObject data;
    const bool read = wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    return read ? data.GetText() : wxString();
}

// Gives each test a shown frame with a horizontal sizer. The panels are children of the frame, so
// destroying it takes them along and a test deletes none of them itself.
class FunctionTableEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "tables", wxPoint(40, 40), wxSize(520, 320));
        sizer = new wxBoxSizer(wxHORIZONTAL);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Raise();
        // Simulated keys and focus need a window that is really on screen, so the loop gets time
        // to handle the events of showing it.
        runLoopFor(40ms);
    }

    // The grid hands the focus to its viewport, a child of its own.
    static bool focus(wxWindow* grid) {
        // Asks for the focus again on every round until the grid or a direct child has it, since
        // the change comes through the event loop. False after five seconds without it.
        return runLoopUntil([&] {
            wxWindow* focused = vorn::gui::wx::App::instance().focusWindow();
            if (focused && (focused == grid || focused->GetParent() == grid)) return true;
            grid->SetFocus();
            return false;
        }, 5000ms);
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        // Destroy() on a top-level window deletes it later, from the event loop; running the loop
        // lets that happen before the next test builds its frame.
        runLoopFor(20ms);
    }

    FunctionTableEditorPanel* addPanel(const vorn::RCPtr<FunctionTable>& table) {
        auto* panel = new FunctionTableEditorPanel(frame, table);
        sizer->Add(panel, 1, wxEXPAND);
        // The frame is already shown, so adding to the sizer alone would not place the new panel;
        // the layout has to be asked for.
        frame->Layout();
        return panel;
    }

    // The pasted text refused: the box's text, the box answered.
    vorn::String refusedPaste(FunctionTableEditorPanel* panel) {
        vorn::testing_support::ColourThemeMode dark(vorn::gui::wx::App::DarkColourTheme);
        vorn::String shown;
        // Set up before the paste, because the modal box runs inside pasteTable() and holds it
        // until somebody answers. If no box comes, the returned text stays empty and the caller's
        // comparison fails.
        BoxDriver driver({[&](vorn::gui::wx::CustomDialog* box) {
            if (box->bodyLabel()) shown = box->bodyLabel()->unwrappedText();
            box->EndModal(wxID_OK);
        }});
        panel->pasteTable();
        return shown;
    }

    wxFrame* frame = nullptr;
    wxBoxSizer* sizer = nullptr;
};

// Drives copy and paste by key presses. The source has 16-bit unsigned keys and the target one
// entry of its own, so the result shows both that the old entry is replaced and which key type a
// paste produces.
TEST_F(FunctionTableEditorTest, ATableCopiedToTheClipboardPastesBackIntoAnother) {
    auto* source = addPanel(tableOf({{Var::fromPayload(vorncom::kTypeUInt16, 0), Var(0.5)},
                                     {Var::fromPayload(vorncom::kTypeUInt16, 100), Var(3.390625)}}));
    auto* target = addPanel(tableOf({{Var(int32_t(7)), Var(7.0)}}));
    // The keys a user presses in the grid.
    ASSERT_TRUE(focus(source->grid()));
    wxUIActionSimulator sim;
    sim.Char('c', wxMOD_CONTROL);
    // The key press arrives through the event loop, so the clipboard is polled. The text is a
    // header line, then one line per entry with a tab between the values. 0.5 and 3.390625 are
    // exact in binary and survive the trip through text unchanged.
    ASSERT_TRUE(runLoopUntil([&] { return clipboardText() == "Raw\tReal\n0\t0.5\n100\t3.390625\n"; }, 30s))
        << clipboardText();
    EXPECT_FALSE(source->isModified());

    ASSERT_TRUE(focus(target->grid()));
    sim.Char('v', wxMOD_CONTROL);
    // The target starts with one entry, so a size of two means replaced; a paste that appended
    // would end at three.
    ASSERT_TRUE(runLoopUntil([&] { return target->table()->entries.size() == 2; }, 30s));
    EXPECT_EQ(pairsOf(*target->table()), (Pairs{{0, 0.5}, {100, 3.390625}}));
    // Raw values come back as 32-bit signed integers.
    EXPECT_EQ(target->table()->entries[1].key.type(), vorncom::kTypeInt32);
    EXPECT_TRUE(target->isModified());
    // The grid shows both entries and the append row.
    EXPECT_EQ(target->grid()->model()->rowCount(vorn::rootIndex()), 3);
    EXPECT_EQ(target->grid()->cellText(1, 0), vorn::String("100"));
}

TEST_F(FunctionTableEditorTest, APasteThatDoesNotReadIsRefusedAndTheTableKept) {
    auto* panel = addPanel(tableOf({{Var(int32_t(1)), Var(2.0)}}));
    // One text for each reason to refuse: five header lines before the first pair of numbers,
    // semicolons where tabs belong, and nothing but blanks.
    const char* const refused[] = {
        "Raw\tReal\nunits\tunits\nfrom\tlogger\nfourth\theader\nfifth\theader\n1\t2\n",
        "1;2\n3;4",
        "   \n\t ",
    };
    for (const char* text : refused) {
        putOnClipboard(text);
        EXPECT_EQ(refusedPaste(panel), vorn::String(FunctionTableEditorPanel::kIncompatibleClipboard)) << text;
        EXPECT_EQ(pairsOf(*panel->table()), (Pairs{{1, 2}})) << text;
        EXPECT_FALSE(panel->isModified());
    }
    // Four header lines still paste, CR LF or not.
    putOnClipboard("Raw\tReal\r\na\r\nb\r\nc\r\n5\t6\r\n");
    // Called directly, without the box driver, because this text is accepted: four header lines,
    // then the pair 5 and 6.
    panel->pasteTable();
    EXPECT_EQ(pairsOf(*panel->table()), (Pairs{{5, 6}}));
}

TEST_F(FunctionTableEditorTest, AValueTypedIntoTheAppendRowAddsAnEntry) {
    auto* panel = addPanel(tableOf({{Var(int32_t(1)), Var(2.0)}}));
    vorn::gui::wx::ModelGridAuto* grid = panel->grid();
    grid->SetFocus();
    // With one entry in the table, row 1 is the append row; column 0 holds the raw value.
    wxWindow* editor = grid->beginEdit(1, 0, 0);
    ASSERT_NE(editor, nullptr);
    auto* edit = dynamic_cast<vorn::gui::wx::TextEdit*>(editor);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->GetValue().empty()) << "the append row's edit starts empty";
    // Simulated keys go to whichever window has the focus, so typing must wait until the edit has
    // it.
    ASSERT_TRUE(runLoopUntil([&] { return edit->HasFocus(); }, 30s));
    wxUIActionSimulator sim;
    sim.Text("42");
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return panel->table()->entries.size() == 2; }, 30s));
    // A typed raw value of 42 makes a full entry, its real value filled in as a double zero.
    EXPECT_EQ(pairsOf(*panel->table()), (Pairs{{1, 2}, {42, 0}}));
    EXPECT_EQ(panel->table()->entries[1].value.type(), vorncom::kTypeDouble);
    EXPECT_TRUE(panel->isModified());

    // A real value into the append row: the raw value is a 32-bit zero.
    panel->setReal(2, "1.25");
    EXPECT_EQ(pairsOf(*panel->table()), (Pairs{{1, 2}, {42, 0}, {0, 1.25}}));
    EXPECT_EQ(panel->table()->entries[2].key.type(), vorncom::kTypeInt32);
    panel->setReal(0, "7");
    EXPECT_EQ(panel->table()->entries[0].value.type(), vorncom::kTypeDouble);
    EXPECT_DOUBLE_EQ(panel->table()->entries[0].value.toDouble(), 7.0);
}

TEST_F(FunctionTableEditorTest, LeavingTheCellForAnotherWindowKeepsTheValueAndClosesTheEditor) {
    auto* panel = addPanel(tableOf({{Var(int32_t(1)), Var(2.0)}}));
    auto* other = new wxTextCtrl(frame, wxID_ANY);
    sizer->Add(other, 0, wxEXPAND);
    frame->Layout();
    vorn::gui::wx::ModelGridAuto* grid = panel->grid();
    grid->SetFocus();
    auto* edit = dynamic_cast<vorn::gui::wx::TextEdit*>(grid->beginEdit(0, 1, 0));
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return edit->HasFocus(); }, 30s));
    wxUIActionSimulator sim;
    sim.Text("9.5");
    // All the text must have arrived before the focus moves, or the remaining keys would land in
    // the other control.
    ASSERT_TRUE(runLoopUntil([&] { return edit->GetValue() == "9.5"; }, 30s));
    other->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return grid->editor() == nullptr; }, 30s)) << "the grid's editor stays open";
    EXPECT_EQ(pairsOf(*panel->table()), (Pairs{{1, 9.5}}));
    EXPECT_TRUE(panel->isModified());
}

// Rows 0 and 1 are entries, row 2 is the append row and -1 stands for no row; Delete is enabled
// just for the first two.
TEST_F(FunctionTableEditorTest, TheMenuInsertsAndDeletesOnlyOverEntries) {
    auto* panel = addPanel(tableOf({{Var(int32_t(1)), Var(10.0)}, {Var(int32_t(2)), Var(20.0)}}));
    const struct {
        int row;
        bool deletes;
    } rows[] = {{0, true}, {1, true}, {2, false}, {-1, false}};
    for (const auto& r : rows) {
        const std::unique_ptr<wxMenu> menu = panel->contextMenu(r.row);
        EXPECT_EQ(menu->IsEnabled(FunctionTableEditorPanel::DeleteCommand), r.deletes) << r.row;
        EXPECT_EQ(menu->GetLabel(FunctionTableEditorPanel::CopyCommand), "Copy (excel friendly)\tCtrl+C");
        EXPECT_EQ(menu->GetLabel(FunctionTableEditorPanel::PasteCommand), "Paste\tCtrl+V");
    }
    // Insert puts the new entry before the given row: at row 1 it lands between the inputs 1 and
    // 2. Its key is a 16-bit unsigned zero, unlike the 32-bit one that typing a real value into
    // the append row gives.
    panel->runCommand(FunctionTableEditorPanel::InsertCommand, 1);
    EXPECT_EQ(pairsOf(*panel->table()), (Pairs{{1, 10}, {0, 0}, {2, 20}}));
    EXPECT_EQ(panel->table()->entries[1].key.type(), vorncom::kTypeUInt16);
    panel->runCommand(FunctionTableEditorPanel::DeleteCommand, 0);
    EXPECT_EQ(pairsOf(*panel->table()), (Pairs{{0, 0}, {2, 20}}));
    // Over the append row Delete does nothing; Insert appends.
    panel->runCommand(FunctionTableEditorPanel::DeleteCommand, 2);
    EXPECT_EQ(panel->table()->entries.size(), 2u);
    panel->runCommand(FunctionTableEditorPanel::InsertCommand, 2);
    EXPECT_EQ(pairsOf(*panel->table()), (Pairs{{0, 0}, {2, 20}, {0, 0}}));

    // The flags change the table and mark it modified.
    panel->setModified(false);
    panel->setFirstFlag(false);
    panel->setSecondFlag(true);
    EXPECT_FALSE(panel->table()->interpolate);
    EXPECT_TRUE(panel->table()->isSigned);
    EXPECT_TRUE(panel->isModified());
}

}  // namespace
}  // namespace yev

TEST(FunctionTableModel, ANewModelIsEmptyAndItsNewRowStartsFromInputZeroAndOutputZero) {
    struct NoEditor : yev::IFunctionTableEditor {
        void commitEdit() override {}
        void setRaw(int, const vorn::String&) override {}
        void setReal(int, const vorn::String&) override {}
    } editor;
    const yev::FunctionTableModel model(&editor);
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(model.owner(), &editor);
    // The new row's entry is there although the model counts no rows: it is kept apart from the
    // items.
    const vorncom::FunctionTable::Entry& entry = model.newRowEntry();
    EXPECT_EQ(entry.key.type(), vorncom::kTypeUInt16);
    EXPECT_EQ(entry.key.payload(), 0u);
    EXPECT_EQ(entry.value.type(), vorncom::kTypeDouble);
    EXPECT_EQ(entry.value.toDouble(), 0.0);
    // 0.0 and -0.0 compare equal as doubles, so the sign shows only in the payload's bits.
    EXPECT_EQ(entry.value.payload(), 0u) << "plus zero, not minus zero";
}

namespace {

// An owner that ignores every edit, for tests that change the model directly and need no window.
struct NoTableEditor : yev::IFunctionTableEditor {
    void commitEdit() override {}
    void setRaw(int, const vorn::String&) override {}
    void setReal(int, const vorn::String&) override {}
};

std::vector<double> inputsOf(const yev::FunctionTableModel& model) {
    std::vector<double> out;
    for (const auto& e : model.items) out.push_back(e.key.toDouble());
    return out;
}

// The indexes come from the model as it stands, so build the selection after the entries are set.
vorn::ModelSelection rowsOf(const yev::FunctionTableModel& model, std::initializer_list<int> rows) {
    vorn::ModelSelection selection;
    for (int row : rows) selection.add(model.index(row, 0, vorn::rootIndex()));
    return selection;
}

}  // namespace

TEST(FunctionTableModel, RowsMoveAsABlockOrOnePlaceAndReportWhereTheyWent) {
    NoTableEditor editor;
    yev::FunctionTableModel model(&editor);
    std::vector<vorncom::FunctionTable::Entry> five;
    for (int i = 0; i < 5; ++i) five.push_back({vorncom::Var(double(i)), vorncom::Var(double(10 * i))});

    // The target is the row to insert before, counted before the move, with -1 for the end; first
    // is where the block's first row lands, -1 if nothing moved. For rows 0 and 4 to target 2, one
    // selected row stood above the target, so the block starts at 2 - 1 = 1 and the order becomes
    // 1, 0, 4, 2, 3.
    struct Case {
        const char* what;
        std::initializer_list<int> rows;
        int target;
        int first;
        std::vector<double> order;
    };
    const Case blocks[] = {
        {"to the top", {1, 3}, 0, 0, {1, 3, 0, 2, 4}},
        {"to the end", {1, 3}, -1, 3, {0, 2, 4, 1, 3}},
        {"into the middle", {0, 4}, 2, 1, {1, 0, 4, 2, 3}},
        {"nothing selected", {}, 0, -1, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : blocks) {
        SCOPED_TRACE(c.what);
        model.setEntries(five);
        EXPECT_EQ(model.moveRowsTo(rowsOf(model, c.rows), c.target), c.first);
        EXPECT_EQ(inputsOf(model), c.order);
    }

    model.setEntries(five);
    // One selected row at the edge stops the whole move: row 2 had room to go up, yet it stays as
    // well.
    EXPECT_FALSE(model.moveSelected(rowsOf(model, {0, 2}), -1)) << "row 0 is already at the top";
    EXPECT_EQ(inputsOf(model), (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(model.moveSelected(rowsOf(model, {1, 3}), -1));
    EXPECT_EQ(inputsOf(model), (std::vector<double>{1, 0, 3, 2, 4}));
    EXPECT_FALSE(model.moveSelected(rowsOf(model, {4}), 1)) << "the last row cannot go down";
    // Moving rows 0 and 2 down undoes the move up before it: 1, 0, 3, 2, 4 becomes 0, 1, 2, 3, 4
    // again.
    EXPECT_TRUE(model.moveSelected(rowsOf(model, {0, 2}), 1));
    EXPECT_EQ(inputsOf(model), (std::vector<double>{0, 1, 2, 3, 4}));
}

TEST(FunctionTableModel, EntriesAreReplacedSortedAndFoundWithTheirNotifications) {
    NoTableEditor editor;
    yev::FunctionTableModel model(&editor);
    // The first two count rows, not signals, from the inclusive range each signal carries; the
    // third counts signals. They run on through the test, so later expectations are totals.
    int removed = 0, inserted = 0, changes = 0;
    const vorn::SignalConnection c1 = model.rowsRemoved->connect([&](const vorn::ModelIndex&, int first, int last) { removed += last - first + 1; });
    const vorn::SignalConnection c2 = model.rowsInserted->connect([&](const vorn::ModelIndex&, int first, int last) { inserted += last - first + 1; });
    const vorn::SignalConnection c3 = model.dataChanged->connect([&](const vorn::ModelSelection&, const vorn::Model*) { ++changes; });

    model.clear();
    EXPECT_EQ(removed, 0) << "an empty model reports no removal";
    EXPECT_EQ(changes, 1) << "but still says it changed";

    model.setEntries({{vorncom::Var(1.5), vorncom::Var(3.0)},
                      {vorncom::Var(-2.0), vorncom::Var(9.0)},
                      {vorncom::Var(0.25), vorncom::Var(-1.0)}});
    EXPECT_EQ(inserted, 3);
    model.setEntries({{vorncom::Var(1.5), vorncom::Var(3.0)},
                      {vorncom::Var(-2.0), vorncom::Var(9.0)},
                      {vorncom::Var(0.25), vorncom::Var(-1.0)}});
    EXPECT_EQ(removed, 3) << "the old rows go first";
    EXPECT_EQ(inserted, 6);

    model.sort(0, 1);
    EXPECT_EQ(inputsOf(model), (std::vector<double>{-2.0, 0.25, 1.5})) << "by value, not by text";
    // Column 1 descending: the outputs 9, 3 and -1 bring the inputs -2, 1.5 and 0.25.
    model.sort(1, 2);
    EXPECT_EQ(inputsOf(model), (std::vector<double>{-2.0, 1.5, 0.25}));
    model.sort(0, 0);
    EXPECT_EQ(inputsOf(model), (std::vector<double>{-2.0, 1.5, 0.25})) << "an order other than 1 and 2 sorts nothing";

    const vorn::String shown = model.items[1].key.toString();
    EXPECT_EQ(model.findCell(shown, 0, true).row(), 1);
    // A zero put after the decimals leaves the number equal but the text different, and the search
    // returns row -1.
    EXPECT_EQ(model.findCell(shown + "0", 0, false).row(), -1) << "the text must match, not the number";
    EXPECT_EQ(model.findCell(shown, 1, true).row(), -1);
    EXPECT_EQ(model.findCell(shown, 2, false).row(), -1);

    model.removeRow(0);
    // The three rows replaced earlier plus this one.
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(inputsOf(model), (std::vector<double>{1.5, 0.25}));
}
