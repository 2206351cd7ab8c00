/*
 * Drives a grid picker through its keys, wheel, text field, popup and extra button, and compares
 * what it announces with a log. PickerFixture owns the model and the log, and its helpers send
 * events straight to the picker's handler, so most results can be checked as soon as the call
 * returns. The log separates moving the row in the open popup, which announces nothing, from
 * choosing an item, which does. The last test sends real mouse and key input instead and has to
 * wait for each effect.
 */
#include "framework/gui/popup/GridPicker.h"

#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/gui/popup/TransientWindow.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// A picker over a list of names, with a log of what it announced ("-" for
// the invalid index).
struct PickerFixture {
    explicit PickerFixture(std::vector<std::string> names) {
        frame = new wxFrame(nullptr, wxID_ANY, "picker", wxPoint(60, 60), wxSize(400, 300));
        other = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(10, 200), wxSize(150, 28));
        // Each name is inserted at the current row count, that is at the end, so a name's position
        // in the list is also its row in the model.
        for (const std::string& name : names)
            model.insert(model.rowCount(vorn::rootIndex()),
                         StandardModelItemPtr(new StandardModelItem(String(wxString(name)), 7)));
        picker = new AbstractModelGridPicker(frame);
        picker->SetSize(10, 10, 200, 26);
        picker->grid()->setModel(&model);
        // Connected after the model is set, so the log starts with what the test itself causes.
        picker->currentChanged.connect([this](const ModelIndex& index) { log.push_back(name(index)); });
        frame->Show();
        frame->Raise();
        runLoopFor(30ms);
    }
    // The grid points at the model and the log handler at this fixture. The frame must therefore
    // be gone before the members are, and its deferred deletion needs the loop to run.
    ~PickerFixture() {
        frame->Destroy();
        runLoopFor(10ms);
    }
    std::string name(const ModelIndex& index) {
        return index.isInvalid() ? "-" : model.text(index, DisplayRole).ToStdString();
    }
    ModelIndex item(int row) { return model.index(row, 0, vorn::rootIndex()); }
    // The row the open popup's grid has selected, -1 for none.
    int gridRow() {
        // Reads the first selected index, which is enough for a list where one row is selected at
        // a time.
        const ModelSelection& selection = picker->grid()->selection();
        return selection.isEmpty() ? -1 : selection.front().row();
    }
    // Sends a key press to the picker without needing the keyboard focus. The result is false when
    // a handler skipped the event, that is, left the key to others.
    bool key(int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(picker);
        picker->GetEventHandler()->ProcessEvent(event);
        return !event.GetSkipped();
    }
    // The delta of 120 is one full notch, so a rotation of 60 is half a notch; positive values
    // turn up.
    void wheel(int rotation) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.SetEventObject(picker);
        picker->GetEventHandler()->ProcessEvent(event);
    }
    wxFrame* frame;
    wxTextCtrl* other;
    StandardItemModel model;
    AbstractModelGridPicker* picker;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST(GridPicker, SelectAnnouncesChangesChooseAlways) {
    PickerFixture f({"alpha", "beta", "gamma"});
    EXPECT_TRUE(f.picker->current().isInvalid());
    f.picker->select(f.item(1));
    f.picker->select(f.item(1));  // already current: nothing
    EXPECT_EQ(f.log, Log{"beta"});
    // Choosing the current item again closes the popup and still announces.
    f.picker->showPopup();
    EXPECT_TRUE(f.picker->isPopupShown());
    EXPECT_EQ(f.gridRow(), 1);  // the popup opens on the current item
    // Return chooses the row the popup opened on. Though the current item does not change, the
    // choice is logged a second time, unlike the repeated select() above.
    EXPECT_TRUE(f.key(WXK_RETURN));
    EXPECT_FALSE(f.picker->isPopupShown());
    EXPECT_EQ(f.log, (Log{"beta", "beta"}));
    // A double click (the grid's activation) chooses too.
    f.picker->showPopup();
    f.key(WXK_DOWN);
    // The signal is emitted directly in place of a double click. The index passed is row 2, where
    // Down from row 1 has already put the selection.
    f.picker->grid()->rootActivated(f.item(2));
    EXPECT_EQ(f.log, (Log{"beta", "beta", "gamma"}));
    EXPECT_FALSE(f.picker->isPopupShown());
    // A refused row closes the popup and keeps the item.
    f.picker->setAcceptFilter([&f](const ModelIndex& index) { return f.name(index) != "alpha"; });
    f.picker->showPopup();
    // Home moves to row 0, alpha, which the filter refuses. Return then closes the popup, but
    // gamma stays current and the log keeps its three entries.
    f.key(WXK_HOME);
    f.key(WXK_RETURN);
    EXPECT_FALSE(f.picker->isPopupShown());
    EXPECT_EQ(f.name(f.picker->current()), "gamma");
    EXPECT_EQ(f.log.size(), 3u);
}

TEST(GridPicker, PopupKeysMoveTheRowNotTheItem) {
    PickerFixture f({"a", "b", "c", "d", "e"});
    // setCurrent() sets the item silently, in contrast to select(): the log is still empty after
    // all the steps.
    f.picker->setCurrent(f.item(1));
    f.picker->showPopup();
    // The steps build on one another, starting from row 1. Down gives 2, Page Down jumps to the
    // last row 4, and a further Down stays there; Up at row 0 stays as well. The letter moves
    // nothing, yet the open popup consumes it.
    struct Step {
        int key;
        int row;
    } steps[] = {
        {WXK_DOWN, 2}, {WXK_PAGEDOWN, 4}, {WXK_DOWN, 4},  {WXK_UP, 3},     {WXK_HOME, 0},
        {WXK_UP, 0},   {WXK_END, 4},      {WXK_PAGEUP, 0}, {WXK_PAGEDOWN, 4}, {'x', 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        EXPECT_TRUE(f.key(step.key));
        EXPECT_EQ(f.gridRow(), step.row);
        EXPECT_TRUE(f.picker->isPopupShown());
    }
    EXPECT_TRUE(f.log.empty());
    // Escape drops the moved row: the grid stood on row 4, while the picker still has b from row
    // 1.
    EXPECT_TRUE(f.key(WXK_ESCAPE));
    EXPECT_FALSE(f.picker->isPopupShown());
    EXPECT_EQ(f.name(f.picker->current()), "b");
    EXPECT_TRUE(f.log.empty());
    // Keys of the grid itself drive the list the same way.
    f.picker->showPopup();
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = WXK_DOWN;
    down.SetEventObject(f.picker->grid());
    f.picker->grid()->GetEventHandler()->ProcessEvent(down);
    // The popup opened on the current row 1 again, not on row 4 where the last one was left, so
    // one Down gives 2.
    EXPECT_EQ(f.gridRow(), 2);
}

TEST(GridPicker, ClosedKeysOpenThePopup) {
    // Every case starts closed on row 1. Down and Up open the popup and move at once, to 2 and 0,
    // while F4 and F2 open it on row 1. For a key that opens nothing the row is not compared.
    struct Case {
        int key;
        bool handled;
        bool opens;
        int row;  // grid row after the key
    } cases[] = {
        {WXK_DOWN, true, true, 2}, {WXK_UP, true, true, 0}, {WXK_F4, true, true, 1},
        {WXK_F2, true, true, 1},   {'q', false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new picker for each key, because an open popup would treat the next key differently.
        PickerFixture f({"a", "b", "c"});
        f.picker->setCurrent(f.item(1));
        EXPECT_EQ(f.key(c.key), c.handled);
        EXPECT_EQ(f.picker->isPopupShown(), c.opens);
        if (c.opens) {
            EXPECT_EQ(f.gridRow(), c.row);
        }
        EXPECT_TRUE(f.log.empty());
    }
    // Tab moves on to the next control unless the picker keeps it.
    PickerFixture f({"a"});
    EXPECT_TRUE(f.picker->tabNavigates());
    EXPECT_TRUE(f.key(WXK_TAB));
    f.picker->setTabNavigates(false);
    // With the setting off the same key comes back skipped, so the result turns from true to
    // false.
    EXPECT_FALSE(f.key(WXK_TAB));
}

TEST(GridPicker, NavigationKeysContextMenuAndPopupHeight) {
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("item " + std::to_string(i));
    PickerFixture f(names);
    // The context menu opens the popup, twelve rows high at most.
    wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, f.picker->GetId(), wxPoint(-1, -1));
    menu.SetEventObject(f.picker);
    f.picker->GetEventHandler()->ProcessEvent(menu);
    ASSERT_TRUE(f.picker->isPopupShown());
    // A row takes its own height plus the grid line. With a height of 20 and a line of 1 that is
    // 21, and the popup is 12 * 21 + 2 = 254 high, although the list has 20 rows.
    const int rowHeight = int(f.picker->grid()->rowAxis()->size(0)) + f.picker->grid()->rowAxis()->lineWidth();
    EXPECT_EQ(f.picker->popupHeight(), 12 * rowHeight + 2);
    EXPECT_EQ(f.picker->popup()->GetSize().y, 12 * rowHeight + 2);
    // 200 is the width the fixture gave the picker; the popup may be wider but not narrower.
    EXPECT_GE(f.picker->popup()->GetSize().x, 200);
    // Navigation keys not from Tab move the open list.
    auto navigate = [&](bool forward, bool fromTab) {
        wxNavigationKeyEvent event;
        event.SetDirection(forward);
        event.SetFromTab(fromTab);
        event.SetEventObject(f.picker);
        f.picker->GetEventHandler()->ProcessEvent(event);
    };
    // Nothing is current, so the grid starts without a selection: the first step lands on row 0
    // and the second on row 1.
    navigate(true, false);
    navigate(true, false);
    EXPECT_EQ(f.gridRow(), 1);
    navigate(false, false);
    EXPECT_EQ(f.gridRow(), 0);
    // The same event marked as coming from Tab must leave the row alone.
    navigate(true, true);
    EXPECT_EQ(f.gridRow(), 0);
    EXPECT_TRUE(f.log.empty());
}

TEST(GridPicker, WheelStepsByWholeNotches) {
    PickerFixture f({"a", "b", "c", "d"});
    f.picker->setCurrent(f.item(2));
    f.wheel(60);  // half a notch up: nothing yet
    EXPECT_TRUE(f.log.empty());
    EXPECT_EQ(f.picker->wheelRemainder(), 60);
    // The two halves add up to 120, one notch: the item goes from c to b and no remainder is left.
    f.wheel(60);
    EXPECT_EQ(f.log, Log{"b"});
    EXPECT_EQ(f.picker->wheelRemainder(), 0);
    // -300 holds two whole notches, -240, and leaves -60. The item goes from b past c to d, and
    // the move is announced once, without c.
    f.wheel(-300);  // two and a half notches down
    EXPECT_EQ(f.log, (Log{"b", "d"}));
    EXPECT_EQ(f.picker->wheelRemainder(), -60);
    // Together with the remainder this makes -180: one notch is used up at the last item and -60
    // is kept.
    f.wheel(-120);  // clamped at the last item: no change
    EXPECT_EQ(f.log, (Log{"b", "d"}));
    // With the popup open the wheel scrolls its grid, the item stays.
    f.picker->showPopup();
    f.wheel(-60);
    EXPECT_EQ(f.log, (Log{"b", "d"}));
    EXPECT_TRUE(f.picker->isPopupShown());
}

TEST(GridPicker, SelectTextExactThenWithoutCase) {
    PickerFixture f({"alpha", "Beta", "beta", "gamma"});
    // "beta" has to find row 2 although "Beta" in row 1 matches without case, so exact matches
    // come first. "GAMMA" has no exact match and falls back to row 3. Unknown text clears the
    // current item, which is logged as "-". Neighbouring cases pick different items, so each adds
    // one log entry.
    struct Case {
        const char* text;
        const char* selected;
        int row;
    } cases[] = {
        {"beta", "beta", 2}, {"Beta", "Beta", 1}, {"GAMMA", "gamma", 3}, {"nothing", "-", -1}, {"ALPHA", "alpha", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        f.picker->selectText(String(c.text));
        EXPECT_EQ(f.name(f.picker->current()), c.selected);
        if (c.row >= 0) {
            EXPECT_EQ(f.picker->current().row(), c.row);
        }
    }
    EXPECT_EQ(f.log, (Log{"beta", "Beta", "gamma", "-", "alpha"}));
    // The current item's own text changes nothing.
    f.picker->selectText(String("alpha"));
    EXPECT_EQ(f.log.size(), 5u);
}

TEST(GridPicker, AutoCompleteChoiceSelects) {
    PickerFixture f({"apple", "banana", "cherry"});
    EXPECT_EQ(f.picker->autoComplete()->model(), &f.model);
    // Of the three names only banana contains "an", and not at its start, so the match is made
    // anywhere in the text.
    f.picker->showAutoComplete(String("an"));
    ASSERT_TRUE(f.picker->autoComplete()->isShown());
    f.picker->autoComplete()->accept();
    EXPECT_EQ(f.log, Log{"banana"});
    EXPECT_FALSE(f.picker->autoComplete()->isShown());
}

TEST(GridPicker, HiddenPickerAndFocusElsewhereClose) {
    PickerFixture f({"a", "b"});
    f.picker->showPopup();
    ASSERT_TRUE(f.picker->isPopupShown());
    f.picker->Hide();
    // Closing after Hide() may come later, so it is awaited. The focus change below must close the
    // popup before the emission returns.
    ASSERT_TRUE(runLoopUntil([&] { return !f.picker->isPopupShown(); }, 30s));
    f.picker->Show();
    f.picker->showPopup();
    ASSERT_TRUE(f.picker->isPopupShown());
    // Reports the focus as moved to a text field beside the picker, without depending on the
    // window system to move it.
    App::instance().focusChanged(f.picker, f.other);
    EXPECT_FALSE(f.picker->isPopupShown());
    EXPECT_TRUE(f.log.empty());
}

TEST(GridPicker, ExtraButtonIsForwardedAndReplaced) {
    PickerFixture f({"a"});
    int clicks = 0;
    f.picker->extraButtonClicked.connect([&] { ++clicks; });
    // The guard shows when the picker destroys the button, which it takes over as its child
    // although it was created in the frame.
    GuardedPtr<Button> first(new Button(f.frame, "#"));
    f.picker->setExtraButton(first.get());
    EXPECT_EQ(first->GetParent(), f.picker);
    first->clicked();
    EXPECT_EQ(clicks, 1);
    f.picker->setExtraButton(first.get());  // the same: kept
    EXPECT_TRUE(first.isAlive());
    f.picker->setExtraButton(new Button(f.frame, "+"));
    // Lets a deferred deletion of the replaced button run before the guard is asked.
    runLoopFor(20ms);
    EXPECT_FALSE(first.isAlive());
    // The new button reaches the same signal, so the count goes on from 1 to 2.
    f.picker->extraButton()->clicked();
    EXPECT_EQ(clicks, 2);
    f.picker->setExtraButton(nullptr);
    EXPECT_EQ(f.picker->extraButton(), nullptr);
}

TEST(GridPicker, TextFieldFollowsTheItemAndPicksByText) {
    PickerFixture f({"alpha", "beta", "gamma"});
    TextEdit* field = f.picker->textEdit();
    std::vector<std::string> texts, returns;
    // The text is announced before the index: at this moment the log must not yet end with the new
    // name. This works because successive items here differ.
    f.picker->currentTextChanged.connect([&](const String& text) {
        texts.push_back(text.ToStdString());
        // The field shows the text before the index is announced.
        EXPECT_TRUE(f.log.empty() || f.log.back() != text.ToStdString());
    });
    f.picker->returnPressed.connect([&](const String& text) { returns.push_back(text.ToStdString()); });
    f.picker->select(f.item(1));
    EXPECT_EQ(field->GetValue(), "beta");
    EXPECT_EQ(texts, std::vector<std::string>{"beta"});
    EXPECT_EQ(f.log, Log{"beta"});

    auto fieldKey = [&](int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(event);
    };
    // Up and Down step straight to the neighbours, the popup stays closed.
    fieldKey(WXK_DOWN);
    // The second Down finds gamma already last and adds nothing to the log, so a single Up
    // afterwards returns to beta.
    fieldKey(WXK_DOWN);
    EXPECT_FALSE(f.picker->isPopupShown());
    EXPECT_EQ(field->GetValue(), "gamma");
    fieldKey(WXK_UP);
    EXPECT_EQ(f.log, (Log{"beta", "gamma", "beta"}));
    // Finishing an edit picks the item of the text, ignoring case if need be.
    field->ChangeValue("ALPHA");
    // ChangeValue() sends no text event, so the end of the edit is signalled by hand. The field
    // then takes the item's own spelling, "alpha" for "ALPHA".
    field->committed(String("ALPHA"));
    EXPECT_EQ(f.name(f.picker->current()), "alpha");
    EXPECT_EQ(field->GetValue(), "alpha");
    fieldKey(WXK_RETURN);
    EXPECT_EQ(returns, std::vector<std::string>{"alpha"});
    // Typing offers the matching items; a choice there selects.
    field->edited(String("amm"));
    ASSERT_TRUE(f.picker->autoComplete()->isShown());
    // While the list of matches is open, Return takes the offered item; "amm" occurs only in
    // gamma.
    fieldKey(WXK_RETURN);
    EXPECT_FALSE(f.picker->autoComplete()->isShown());
    EXPECT_EQ(f.name(f.picker->current()), "gamma");
    // With no current item the field's Up and Down do nothing.
    f.picker->select(ModelIndex());
    // Counted after the item was cleared, so that what the clearing announces is not taken for a
    // step.
    const size_t before = f.log.size();
    fieldKey(WXK_DOWN);
    EXPECT_EQ(f.log.size(), before);
    EXPECT_FALSE(f.picker->isPopupShown());
}

// Real clicks and keys through the X server.
TEST(GridPickerInput, ButtonOpensKeysChoose) {
    PickerFixture f({"one", "two", "three"});
    wxUIActionSimulator sim;
    const wxRect button = f.picker->button()->GetScreenRect();
    sim.MouseMove(button.x + button.width / 2, button.y + button.height / 2);
    runLoopFor(30ms);
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return f.picker->isPopupShown(); }, 30s));
    // Simulated keys go to whichever window has the focus, so typing waits until the focus is
    // within the picker.
    ASSERT_TRUE(runLoopUntil([&] { return f.picker->IsDescendant(wxWindow::FindFocus()); }, 30s));
    sim.Char(WXK_DOWN);
    // Nothing was current, so the first Down selects row 0. Each key is awaited before the next is
    // sent, since real input arrives through the event loop.
    ASSERT_TRUE(runLoopUntil([&] { return f.gridRow() == 0; }, 30s));
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(runLoopUntil([&] { return f.gridRow() == 1; }, 30s));
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return !f.log.empty(); }, 30s));
    EXPECT_EQ(f.log, Log{"two"});
    EXPECT_FALSE(f.picker->isPopupShown());
}

}  // namespace
}  // namespace vorn::gui::wx
