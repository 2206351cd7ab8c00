/*
 * Checks the combo built on the native wxComboBox, and its data-bound variant, by calling their
 * methods and by handing synthetic events straight to their handlers, which needs neither focus
 * nor real input. Slots write each signal into a string log, and comparing whole logs fixes the
 * order as well as the content: index, text, then item. The state must already be in place when
 * the first signal goes out. Selecting what is already selected raises nothing.
 */
#include "framework/gui/controls/ComboBoxNative.h"

#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using Log = std::vector<std::string>;

struct Frame : vorn::testing_support::TestFrame {
    Frame() : TestFrame("native combo", wxSize(360, 240)) {}
};

// The slots keep a reference to log, so clearing it between steps is enough and no reconnecting is
// needed. The item's client word is logged as a number, 0 when none was given.
void record(ComboBoxNative* combo, Log& log) {
    combo->indexChanged.connect([&log](int i) { log.push_back("index " + std::to_string(i)); });
    combo->textChanged.connect([&log](const String& t) { log.push_back("text " + t.ToStdString()); });
    combo->itemChanged.connect([&log](const String& t, void* word) {
        log.push_back("item " + t.ToStdString() + " " + std::to_string(reinterpret_cast<intptr_t>(word)));
    });
    combo->enterPressed.connect([&log] { log.push_back("enter"); });
}

// Passes on only Shift and Alt; any other modifier bit is ignored.
void key(wxWindow* window, int code, int modifiers = wxMOD_NONE) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetShiftDown(modifiers & wxMOD_SHIFT);
    event.SetAltDown(modifiers & wxMOD_ALT);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// Client data is a pointer-sized word, so small integers travel in it without anything being
// allocated.
void* word(intptr_t value) { return reinterpret_cast<void*>(value); }

TEST(ComboBoxNative, SelectionSignalsFollowTheStateInOrder) {
    Frame f;
    auto* combo = new ComboBoxNative(f.frame, "Gamma", {"Alpha", "Beta", "Gamma"}, wxCB_READONLY);
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(combo->GetValue(), "Gamma");
    Log log;
    record(combo, log);
    // Connected after record(), so "seen" follows "index" in the log, and it reads the value in
    // the middle of the signal to show that it is already the new one.
    combo->indexChanged.connect([&](int) { log.push_back("seen " + combo->GetValue().ToStdString()); });
    combo->SetSelection(2);  // already selected
    combo->SetSelection(9);  // out of range
    EXPECT_TRUE(log.empty());
    combo->SetSelection(0);
    EXPECT_EQ(log, (Log{"index 0", "seen Alpha", "text Alpha", "item Alpha 0"}));
    log.clear();
    combo->SetSelection(-1);
    EXPECT_EQ(combo->currentIndex(), -1);
    // The double space in "item  0" is the empty text between two separators.
    EXPECT_EQ(log, (Log{"index -1", "seen ", "text ", "item  0"}));
    log.clear();

    // The result tells whether the selection changed, not whether the text was found: a second
    // "Beta" gives false, while the unknown "Nothing" gives true because it clears the selection.
    EXPECT_TRUE(combo->selectString("Beta"));
    EXPECT_FALSE(combo->selectString("Beta"));
    EXPECT_EQ(log, (Log{"index 1", "seen Beta", "text Beta", "item Beta 0"}));
    EXPECT_TRUE(combo->selectString("Nothing"));  // no such item: none selected, nothing shown
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->GetValue(), "");

    // The selection the user makes in the native list arrives as its event.
    log.clear();
    // The qualified call goes past ComboBoxNative's own SetSelection(), leaving the native control
    // as a user's pick would; the signals then have to come from the event.
    combo->wxComboBox::SetSelection(2);
    wxCommandEvent picked(wxEVT_COMBOBOX, combo->GetId());
    picked.SetInt(2);
    picked.SetEventObject(combo);
    combo->GetEventHandler()->ProcessEvent(picked);
    EXPECT_EQ(log, (Log{"index 2", "seen Gamma", "text Gamma", "item Gamma 0"}));

    combo->Clear();
    EXPECT_EQ(combo->GetCount(), 0u);
    EXPECT_EQ(combo->itemText(0), "");
    EXPECT_EQ(combo->GetClientData(0), nullptr);
}

TEST(ComboBoxNative, KeysPickByLetterMoveUpAndLeaveDownToTheList) {
    Frame f;
    auto* combo = new ComboBoxNative(f.frame, "Beta", {"Alpha", "Beta", "Bravo"}, wxCB_READONLY);
    struct Step {
        int key;
        int index;
    };
    // Starting at Beta (1), B finds the next match, Bravo (2), and B again wraps to Beta. No item
    // begins with Z, yet it moves to 1. Up stops at the first item, and Down leaves the index
    // alone.
    for (const Step& step : {Step{'B', 2}, Step{'B', 1}, Step{'A', 0}, Step{'Z', 1}, Step{WXK_UP, 0},
                             Step{WXK_UP, 0}, Step{WXK_DOWN, 0}}) {
        key(combo, step.key);
        EXPECT_EQ(combo->currentIndex(), step.index) << step.key;
    }
    Log log;
    // Connected after the steps above, so the log holds nothing but the two enter keys.
    record(combo, log);
    key(combo, WXK_RETURN);
    key(combo, WXK_NUMPAD_ENTER);
    EXPECT_EQ(log, (Log{"enter", "enter"}));

    // Were both bindings alive, one double click would step twice, from 2 to 0 and on to 1.
    combo->enableDoubleClickCycling();
    combo->enableDoubleClickCycling();  // re-binding replaces the first binding
    combo->SetSelection(2);
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    click.SetEventObject(combo);
    combo->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(combo->currentIndex(), 0);  // wrapped from the last, once
}

TEST(ComboBoxNative, TabMovesTheFocusThroughTheParentAndEditableCombosShowAnyText) {
    Frame f;
    auto* panel = new wxPanel(f.frame);
    auto* combo = new ComboBoxNative(panel, "", {"red", "green"}, 0);
    Log log;
    // The handler does not skip the event, so the request ends here and is logged without moving
    // the focus.
    panel->Bind(wxEVT_NAVIGATION_KEY, [&](wxNavigationKeyEvent& event) {
        log.push_back(std::string(event.GetDirection() ? "forward" : "backward") +
                      (event.IsFromTab() ? " tab" : ""));
    });
    key(combo, WXK_TAB);
    key(combo, WXK_TAB, wxMOD_SHIFT);
    key(combo, WXK_TAB, wxMOD_ALT);  // other modifiers: swallowed
    EXPECT_EQ(log, (Log{"forward tab", "backward tab"}));

    // The panel's handler writes into the same log, so its entries are cleared before the signals
    // are recorded.
    log.clear();
    record(combo, log);
    EXPECT_TRUE(combo->selectString("green"));
    EXPECT_TRUE(combo->selectString("blue"));  // no item: the text stays, the index goes
    EXPECT_EQ(combo->GetValue(), "blue");
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(log, (Log{"index 1", "text green", "item green 0", "index -1", "text blue", "item blue 0"}));
}

TEST(ComboBoxNative, SlotThatDestroysTheComboStopsTheSignals) {
    Frame f;
    auto* doomed = new ComboBoxNative(f.frame, "", {"a", "b"}, wxCB_READONLY);
    bool later = false;
    // The combo is gone when this slot returns, so SetSelection() must notice that before it
    // raises textChanged or touches a member.
    doomed->indexChanged.connect([doomed](int) { delete doomed; });
    doomed->textChanged.connect([&](const String&) { later = true; });
    doomed->SetSelection(1);
    EXPECT_FALSE(later);
}

TEST(DataBoundComboBoxNative, ValuesSelectAndReportOnce) {
    Frame f;
    auto* combo = new DataBoundComboBoxNative<int>(f.frame);
    EXPECT_TRUE(combo->HasFlag(wxCB_READONLY));
    combo->Append("ten", 10);
    combo->Append("twenty", 20);
    combo->Append("thirty", 30);
    std::vector<int> values;
    combo->valueChanged.connect([&](int v) { values.push_back(v); });
    // True means that the value is among the items, so repeating 20 is still true but reports
    // nothing new. The unknown 40 gives false and leaves the selection where it was.
    EXPECT_TRUE(combo->setValue(20));
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_TRUE(combo->setValue(20));
    EXPECT_FALSE(combo->setValue(40));
    EXPECT_EQ(combo->currentIndex(), 1);
    combo->SetSelection(-1);  // a cleared selection reports no value
    EXPECT_EQ(values, std::vector<int>{20});
    combo->SetSelection(2);
    EXPECT_EQ(combo->value(), 30);
    EXPECT_EQ(values, (std::vector<int>{20, 30}));
    // The value itself is kept in the client word, not a pointer to a stored copy.
    EXPECT_EQ(combo->GetClientData(2), word(30));
}

}  // namespace
}  // namespace vorn::gui::wx
