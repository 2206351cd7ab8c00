// The unit field typed into at typing speed and its dialog driven by the
// mouse, through the X server.
#include "logdata/config/gui/UnitSelector.h"

#include "framework/core/Settings.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/ModalDriver.h"
#include "logdata/config/gui/tests/UnitsFixture.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include <utility>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <vector>

namespace yev {
namespace {

using vorn::String;
using vorn::testing_support::focusAndWait;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopUntil;
using vorn::units::UnitID;

// Checks the matching rule on its own, without a window: typed text matches when the unit, the
// quantity or the long name starts with it, whatever the case. "kilo" finds Kilopascal, but
// "pascal" does not, being inside the name, and "pressure:" fails as it runs past the quantity's
// name.
TEST(UnitSelectorMatching, TypedTextStartsUnitQuantityOrLongName) {
    const vorn::units::UnitsModel units = testing::smallUnits();
    const vorn::units::UnitQuantity& pressure = units.quantity(0);
    // Index 1 is Kilopascal, the second unit the fixture adds. The item holds plain pointers into
    // the model, so the model has to stay alive while the item is in use.
    const UnitsAutoCompleteModelItem kpa{&pressure, &pressure.units()[1]};
    struct Case {
        const wchar_t* typed;
        bool matches;
    } cases[] = {
        {L"", true},      {L"k", true},    {L"KP", true},     {L"kPa", true},   {L"PRES", true},
        {L"kilo", true},  {L"kPaX", false}, {L"pascal", false}, {L"ressure", false}, {L"pressure:", false},
    };
    for (const Case& c : cases) EXPECT_EQ(unitItemMatches(c.typed, kpa), c.matches) << c.typed;
    // An item without a unit stands for the empty entry and matches any text, which is why that
    // entry stays in the list while the user types.
    EXPECT_TRUE(unitItemMatches(L"anything", UnitsAutoCompleteModelItem()));
    // The long form is quantity:id [symbol, name] and gives an empty text for a null unit. The
    // short form, which the field shows after a choice, is name [symbol].
    EXPECT_EQ(unitLongForm(&pressure.units()[1]), L"pressure:kPa [kPa, Kilopascal]");
    EXPECT_EQ(unitLongForm(nullptr), L"");
    EXPECT_EQ(unitShortForm(pressure.units()[1]), L"Kilopascal [kPa]");
}

// Puts the selector and a plain text field after it into a shown frame, and records each announced
// unit. The helpers send real key events, so a test has to let the event loop run before it reads
// a result.
class UnitSelectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "units", wxPoint(40, 40), wxSize(360, 120));
        // A panel, since frames do not move the focus with Tab.
        auto* panel = new wxPanel(frame);
        selector = new UnitSelector(panel);
        after = new wxTextCtrl(panel, wxID_ANY);
        after->SetName(wxT("after"));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(selector, 0, wxEXPAND | wxALL, 4);
        sizer->Add(after, 0, wxEXPAND | wxALL, 4);
        panel->SetSizer(sizer);
        auto* outer = new wxBoxSizer(wxVERTICAL);
        outer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(outer);
        // The model is set before the signal is connected, so nothing announced while it loads can
        // end up in the record.
        selector->setUnitsModel(testing::smallUnits());
        selector->unitsSelected.connect([this](const UnitID& u) { announced.push_back(u); }, selector);
        frame->Show();
        // Keys sent to a window that is not on the screen would be lost. A fatal failure in
        // SetUp() also keeps the test body from running.
        ASSERT_TRUE(runLoopUntil([&] { return selector->textField()->IsShownOnScreen(); }));
    }
    void TearDown() override {
        // The frame is destroyed by the event loop, so it runs on until the frame and its children
        // are gone.
        frame->Destroy();
        runLoopUntil([] { return wxTopLevelWindows.empty(); });
    }

    // Replaces the field's whole text: selecting everything first makes the typed letters
    // overwrite what an earlier choice left there. It returns once the field holds exactly the
    // typed text, so a key sent next cannot overtake the letters.
    void type(const char* text) {
        ASSERT_TRUE(focusAndWait(selector->textField()));
        selector->textField()->SelectAll();
        wxUIActionSimulator sim;
        sim.Text(text);
        const String expected(text);
        ASSERT_TRUE(runLoopUntil([&] { return String(selector->textField()->GetValue()) == expected; }));
    }
    // Sends the key to whatever has the keyboard focus, so call it after type(), which puts the
    // focus in the field.
    void key(int code, int modifiers = wxMOD_NONE) {
        wxUIActionSimulator sim;
        sim.Char(code, modifiers);
    }
    // Item texts the popup lists.
    std::vector<String> listed() {
        std::vector<String> texts;
        // The matches are indexes into the completions model, so their texts are read from there.
        for (const vorn::ModelIndex& index : selector->completer()->matches())
            texts.push_back(selector->completions().text(index, vorn::DisplayRole));
        return texts;
    }

    wxFrame* frame = nullptr;
    UnitSelector* selector = nullptr;
    wxTextCtrl* after = nullptr;
    std::vector<UnitID> announced;
};

TEST_F(UnitSelectorTest, StartsEmptyAndListsEveryUnitAfterTheEmptyEntry) {
    EXPECT_EQ(selector->units(), UnitID());
    EXPECT_EQ(selector->textField()->GetValue(), "");
    EXPECT_EQ(selector->GetToolTipText(), "No Selection");
    // One empty entry, three pressure units and two temperature units; the quantity without units
    // adds nothing.
    ASSERT_EQ(selector->completions().count(), 6);
    EXPECT_EQ(selector->completions().text(vorn::ModelIndex(0, 0), vorn::DisplayRole), L"");
    EXPECT_EQ(selector->completions().text(vorn::ModelIndex(5, 0), vorn::DisplayRole),
              L"temperature:bob [B&d, Bob's <odd> degree]");
    // The filter keeps the empty entry beside the two temperature units, which makes three. An
    // empty filter brings all six back.
    selector->setQuantityFilter(L"temperature");
    EXPECT_EQ(selector->completions().count(), 3);
    selector->setQuantityFilter(String());
    EXPECT_EQ(selector->completions().count(), 6);
}

TEST_F(UnitSelectorTest, ChoosingFromTheListByTyping) {
    type("kil");
    ASSERT_TRUE(runLoopUntil([&] { return selector->completer()->isShown(); }));
    EXPECT_EQ(listed(), (std::vector<String>{L"", L"pressure:kPa [kPa, Kilopascal]"}));
    // Down until the Kilopascal entry is current, then Enter takes it.
    for (int step = 0; step < 3 && selector->completer()->currentIndex().row() != 2; ++step) {
        key(WXK_DOWN);
        runLoopUntil([&] { return selector->completer()->currentIndex().row() == 2; }, std::chrono::milliseconds(500));
    }
    ASSERT_EQ(selector->completer()->currentIndex().row(), 2);
    key(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return !announced.empty(); }));
    EXPECT_EQ(selector->units(), UnitID(L"kPa", L"pressure"));
    EXPECT_EQ(selector->textField()->GetValue(), "Kilopascal [kPa]");
    EXPECT_EQ(selector->GetToolTipText(), "pressure:kPa [kPa, Kilopascal]");
    // Taking an entry changes the choice, the text and the tool tip, yet must be announced just
    // once.
    EXPECT_EQ(announced.size(), 1u);
    EXPECT_FALSE(selector->completer()->isShown());
}

TEST_F(UnitSelectorTest, EnterCommitsTypedTextFreeTextOnlyWhenAllowed) {
    // The popup closes with Escape, so Enter reaches the field.
    auto commit = [&](const char* text) {
        type(text);
        // The short wait may end without a popup; then there is nothing to close and Enter can be
        // sent at once.
        if (runLoopUntil([&] { return selector->completer()->isShown(); }, std::chrono::milliseconds(500))) {
            key(WXK_ESCAPE);
            ASSERT_TRUE(runLoopUntil([&] { return !selector->completer()->isShown(); }));
        }
        // Both values are taken just before Enter because either one can show that it was handled:
        // accepted text adds an announcement, while refused text is replaced in the field. The
        // wait's own result is ignored, since the checks after each call decide.
        const size_t before = announced.size();
        const String shown(selector->textField()->GetValue());
        key(WXK_RETURN);
        runLoopUntil([&] { return announced.size() > before || String(selector->textField()->GetValue()) != shown; });
    };
    commit("pressure:bar");
    EXPECT_EQ(selector->units(), UnitID(L"bar", L"pressure"));
    EXPECT_EQ(selector->textField()->GetValue(), "Bar [bar]");
    commit("furlongs");  // unknown: the text goes back to the choice
    EXPECT_EQ(selector->units(), UnitID(L"bar", L"pressure"));
    EXPECT_EQ(selector->textField()->GetValue(), "Bar [bar]");
    // Refused text restores the field but announces nothing, so the count still stands at the one
    // for Bar.
    EXPECT_EQ(announced.size(), 1u);
    selector->allowFreeText();
    commit("furlongs");
    // Free text becomes an id without a quantity. No known unit stands behind it, so the tool tip
    // is empty and not "No Selection".
    EXPECT_EQ(selector->units(), UnitID(L"furlongs"));
    EXPECT_EQ(selector->textField()->GetValue(), "furlongs");
    EXPECT_EQ(selector->GetToolTipText(), "");
    ASSERT_EQ(announced.size(), 2u);
}

TEST_F(UnitSelectorTest, TabAndShiftTabAskTheParentToMoveOnWithoutChangingTheChoice) {
    selector->setUnits(UnitID(L"K", L"temperature"));
    // Drops anything the preset choice announced, so that the final check sees what Tab did.
    announced.clear();
    std::vector<std::pair<bool, wxWindow*>> moves;
    // The handler notes the direction and the starting window, then skips the event so that the
    // focus really moves on.
    selector->GetParent()->Bind(wxEVT_NAVIGATION_KEY, [&](wxNavigationKeyEvent& event) {
        moves.emplace_back(event.GetDirection(), event.GetCurrentFocus());
        event.Skip();
    });
    type("ba");
    ASSERT_TRUE(runLoopUntil([&] { return selector->completer()->isShown(); }));
    key(WXK_TAB);
    ASSERT_TRUE(runLoopUntil([&] { return moves.size() == 1; }));
    EXPECT_FALSE(selector->completer()->isShown());
    // The first Tab took the focus away, and type() brings it back before the second move.
    type("k");
    key(WXK_TAB, wxMOD_SHIFT);
    ASSERT_TRUE(runLoopUntil([&] { return moves.size() == 2; }));
    EXPECT_TRUE(moves[0].first);
    EXPECT_FALSE(moves[1].first);
    // The move starts from the selector as a whole and not from the text field inside it, so the
    // parent looks for the selector's neighbour.
    EXPECT_EQ(moves[0].second, selector);
    EXPECT_EQ(selector->units(), UnitID(L"K", L"temperature"));
    EXPECT_TRUE(announced.empty());
}

// The pointer goes to the cell first; the click comes on a later tick, once
// the grid has seen the pointer arrive.
void pointAtCell(vorn::gui::wx::ModelGridAuto* grid, int row) {
    // The cell's rectangle is in viewport coordinates and has to be converted to screen
    // coordinates for the pointer.
    const wxRect cell = grid->clientCellRect(row, 0);
    wxUIActionSimulator sim;
    sim.MouseMove(grid->viewport()->ClientToScreen(wxPoint(cell.x + 6, cell.y + cell.height / 2)));
}

TEST_F(UnitSelectorTest, DialogListsQuantitiesAndItsChoiceIsTakenOnOk) {
    vorn::Settings settings;
    vorn::Settings* store = &settings;
    vorn::gui::wx::installSettingsServices();
    // The dialog stores its geometry through the application settings, so a local store is
    // installed for this test and taken out again at the end, before it goes out of scope.
    vorn::gui::wx::setAppSettings(store);
    selector->setUnits(UnitID(L"kPa", L"pressure"));
    announced.clear();
    bool sawInitial = false;
    using Driver = ModalDriver<UnitSelectorDialog>;
    // The steps run while the dialog is open, so the driver has to be in place before the click
    // that opens it.
    Driver driver({
        [&](UnitSelectorDialog* d) {
            sawInitial = d->selection() == UnitID(L"kPa", L"pressure");
            pointAtCell(d->quantitiesGrid(), 1);
        },
        [&](UnitSelectorDialog* d) {
            wxUIActionSimulator().MouseClick(); },
        [&](UnitSelectorDialog* d) {
            // Clicking the quantity selects it with no unit yet. The step repeats until that has
            // happened, because row 0 of the units grid is Kelvin only after the grid has changed
            // over from pressure. The double click that follows picks the unit and accepts the
            // dialog.
            if (d->selection() != UnitID(String(), L"temperature")) return Driver::stayOnThisStep();
            pointAtCell(d->unitsGrid(), 0);
        },
        [&](UnitSelectorDialog*) { wxUIActionSimulator().MouseDblClick(); },
    });
    wxUIActionSimulator sim;
    const wxRect button = selector->button()->GetScreenRect();
    sim.MouseMove(button.GetPosition() + wxPoint(button.width / 2, button.height / 2));
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return !announced.empty(); }));
    EXPECT_TRUE(sawInitial);
    EXPECT_EQ(selector->units(), UnitID(L"K", L"temperature"));
    EXPECT_EQ(selector->textField()->GetValue(), "Kelvin [K]");
    EXPECT_EQ(selector->dialog(), nullptr);
    // Waits until the fixture's frame is the one window left, so the dialog has gone before its
    // stored geometry is read.
    ASSERT_TRUE(runLoopUntil([] { return ModalDriver<UnitSelectorDialog>::running() == nullptr && wxTopLevelWindows.size() == 1; }));
    EXPECT_FALSE(store->value(UnitSelectorDialog::kGeometryKey, vorn::Variant()).toString().empty());
    vorn::gui::wx::setAppSettings(nullptr);
    vorn::setAppSettingsAccessor(nullptr);
}

TEST_F(UnitSelectorTest, FilteredDialogShowsOneGridAndKeepsToItsQuantity) {
    const vorn::units::UnitsModel units = testing::smallUnits();
    // Both dialogs live on the stack and are never shown; they go at the end of the test body,
    // before TearDown() destroys their parent.
    UnitSelectorDialog dialog(frame, L"Select Units", units, L"pressure");
    EXPECT_EQ(dialog.quantitiesGrid(), nullptr);
    // Kelvin lies outside the filter, so the selection stays on pressure without a unit.
    dialog.select(UnitID(L"K", L"temperature"));
    EXPECT_EQ(dialog.selection(), UnitID(String(), L"pressure"));
    dialog.select(UnitID(L"bar", L"pressure"));
    EXPECT_EQ(dialog.selection(), UnitID(L"bar", L"pressure"));
    UnitSelectorDialog open(frame, L"Select Units", units, String());
    // Without a filter there is no quantity to fall back on, so an unknown one leaves the
    // selection empty.
    open.select(UnitID(L"x", L"nowhere"));
    EXPECT_EQ(open.selection(), UnitID());
    EXPECT_GT(open.GetSize().x, dialog.GetSize().x);
}

}  // namespace
}  // namespace yev
