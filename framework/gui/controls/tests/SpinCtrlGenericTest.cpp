/*
 * Checks the generic spin control, a composite whose text field and spin button are siblings under
 * its parent, not its children. A minimal subclass counts announcements, which come from user
 * actions but not from calls by the program. Most tests send events straight to the parts, so the
 * effect is there when the call returns; the last one uses real input. Several follow lifetimes:
 * the parts may be destroyed before the composite or together with it, and the composite must cope
 * with both.
 */
#include "framework/gui/controls/SpinCtrlGeneric.h"

#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// The smallest complete spin control: base 10 only, announcements counted.
class CountingSpin : public SpinCtrlGenericBase {
public:
    CountingSpin(wxWindow* parent, const wxString& text, double minimum, double maximum, double initial,
                 double increment) {
        create(parent, "spin", text, minimum, maximum, initial, increment);
    }
    // The field can be destroyed before the composite, and textCtrl() is then null; the text reads
    // as empty in that case.
    wxString GetTextValue() const override { return textCtrl() ? textCtrl()->GetValue() : wxString(); }
    int GetBase() const override { return 10; }
    // The result says whether the base was accepted, so asking for 10 succeeds although nothing
    // changes.
    bool SetBase(int base) override { return base == 10; }
    void announceChange() override { ++announced; }
    int announced = 0;
};

struct Frame : vorn::testing_support::TestFrame {
    Frame() : TestFrame("spin", wxSize(360, 200)) {}
};

// Collects the toolkit's assertion reports instead of showing them.
struct AssertLog {
    AssertLog() { previous = wxSetAssertHandler(&AssertLog::handler); }
    // The previous handler comes back before the shared log is emptied, so a later test starts
    // with no reports.
    ~AssertLog() {
        wxSetAssertHandler(previous);
        reports().clear();
    }
    // wxSetAssertHandler takes a plain function pointer, so the handler is static and can only
    // reach a log that is static too.
    static void handler(const wxString&, int, const wxString& func, const wxString& cond, const wxString& msg) {
        reports().push_back(std::string(func.utf8_str()) + " | " + std::string(cond.utf8_str()) + " | " +
                            std::string(msg.utf8_str()));
    }
    static std::vector<std::string>& reports() {
        static std::vector<std::string> log;
        return log;
    }
    wxAssertHandler_t previous;
};

// Delivers the key directly to the window's handler, without focus or event loop; the control has
// reacted by the time this returns.
void sendChar(wxWindow* window, int key) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = key;
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// Only the event carries the position; the button itself is not moved. The control must work from
// what the event says.
void sendSpin(wxSpinButton* button, wxEventType type, int position) {
    wxSpinEvent event(type, button->GetId());
    event.SetPosition(position);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

TEST(SpinCtrlGeneric, CreationTakesTheValueTextAndLeavesTheCompositeHidden) {
    Frame f;
    // The text wins over the initial value, so this one starts at 12.5 and not at 3. With empty
    // text, as further down, the initial 3 is used.
    auto* spin = new CountingSpin(f.frame, "12.5", 0, 100, 3, 1);
    EXPECT_EQ(spin->value(), 12.5);
    EXPECT_EQ(spin->textCtrl()->GetValue(), "12.5");
    EXPECT_EQ(spin->textCtrl()->GetParent(), f.frame);
    EXPECT_EQ(spin->spinButton()->GetParent(), f.frame);
    // The button's range has nothing to do with the control's 0 to 100: it only signals movement,
    // and the control turns that into steps.
    EXPECT_EQ(spin->spinButton()->GetMin(), -32000);
    EXPECT_EQ(spin->spinButton()->GetMax(), 32000);
    EXPECT_TRUE(spin->IsShown());
    EXPECT_TRUE(spin->IsEnabled());
    EXPECT_FALSE(spin->HasFlag(wxSP_ARROW_KEYS));

    auto* fromInitial = new CountingSpin(f.frame, "", 0, 100, 3, 1);
    EXPECT_EQ(fromInitial->value(), 3);

    // The composite passes its state on to both siblings, which would not follow it by themselves
    // as children would.
    spin->Enable(false);
    EXPECT_FALSE(spin->textCtrl()->IsEnabled());
    EXPECT_FALSE(spin->spinButton()->IsEnabled());
    spin->Show(false);
    EXPECT_FALSE(spin->textCtrl()->IsShown());
    EXPECT_FALSE(spin->spinButton()->IsShown());

    spin->Show(true);
    spin->SetSize(10, 20, 200, 30);
    const int buttonWidth = spin->spinButton()->GetSize().x;
    // The text gets what the button and a gap of 2 leave over. With a button 20 wide, the text is
    // 178 wide and the button starts at 10 + 178 + 2 = 190.
    EXPECT_EQ(spin->textCtrl()->GetRect(), wxRect(10, 20, 200 - buttonWidth - 2, 30));
    EXPECT_EQ(spin->spinButton()->GetPosition(), wxPoint(10 + 200 - buttonWidth - 2 + 2, 20));
    const wxSize best = spin->GetBestSize();
    EXPECT_EQ(best.x, spin->textCtrl()->GetBestSize().x + spin->spinButton()->GetBestSize().x + 2);
}

TEST(SpinCtrlGeneric, DoSetValueSnapsRefusesOutOfRangeAndReportsChanges) {
    Frame f;
    auto* spin = new CountingSpin(f.frame, "", 0, 10, 0, 0.5);
    spin->SetSnapToTicks(true);
    struct Case {
        double in;
        bool changed;
        double value;
        const char* text;
    };
    // The rows depend on their order, since each starts from the value the one before it left.
    // With ticks of 0.5, 1.25 is 2.5 ticks and goes up to 3, giving 1.5; 1.2 is 2.4 ticks and goes
    // to 2, giving 1.0.
    const Case cases[] = {
        {1.25, true, 1.5, "1.5"},  // halfway goes up
        {1.2, true, 1.0, "1"},
        {1.1, false, 1.0, "1"},     // snaps onto the value it has
        {10.5, false, 1.0, "1"},    // above the maximum: refused, not clamped
        {-0.1, false, 1.0, "1"},
        {10, true, 10, "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(spin->DoSetValue(c.in), c.changed);
        EXPECT_EQ(spin->value(), c.value);
        EXPECT_EQ(spin->textCtrl()->GetValue(), c.text);
    }
    // The value is what the text shows.
    spin->SetSnapToTicks(false);
    // One decimal turns 2.26 into the text "2.3", and the value is taken back from that text.
    spin->setFormat(String(L"%.1f"));
    EXPECT_TRUE(spin->DoSetValue(2.26));
    EXPECT_EQ(spin->value(), 2.3);
    // Same value, different text: the text is rewritten.
    spin->textCtrl()->ChangeValue("junk");
    EXPECT_TRUE(spin->DoSetValue(2.3));
    EXPECT_EQ(spin->textCtrl()->GetValue(), "2.3");
    // Text written by the program must not be left marked as modified, or it would look like
    // something the user typed.
    EXPECT_FALSE(spin->textCtrl()->IsModified());

    // SetValue of text: numbers in range are taken, anything else shown as it is.
    spin->SetValue("4");
    EXPECT_EQ(spin->value(), 4);
    // Out of range for a maximum of 10: the text shows 40 while the value stays 4, so the two can
    // differ after this call.
    spin->SetValue("40");
    EXPECT_EQ(spin->value(), 4);
    EXPECT_EQ(spin->textCtrl()->GetValue(), "40");
    EXPECT_EQ(spin->announced, 0);  // program changes announce nothing
}

TEST(SpinCtrlGeneric, ArrowAndPageKeysStepOnlyWithArrowKeysStyleAndWrap) {
    Frame f;
    auto* spin = new CountingSpin(f.frame, "5", 0, 20, 0, 1);
    wxWindow* text = spin->textCtrl();
    sendChar(text, WXK_UP);
    EXPECT_EQ(spin->value(), 5);  // passed on without wxSP_ARROW_KEYS
    spin->SetWindowStyleFlag(spin->GetWindowStyleFlag() | wxSP_ARROW_KEYS);
    struct Case {
        int key;
        double value;
    };
    // A page key moves ten increments. Unlike DoSetValue, a key step stops at the limit instead of
    // being refused: 16 + 10 gives 20, and 9 - 10 gives 0.
    for (const Case& c : {Case{WXK_UP, 6}, Case{WXK_PAGEUP, 16}, Case{WXK_PAGEUP, 20}, Case{WXK_DOWN, 19},
                          Case{WXK_PAGEDOWN, 9}, Case{WXK_PAGEDOWN, 0}}) {
        sendChar(text, c.key);
        EXPECT_EQ(spin->value(), c.value) << c.key;
    }
    EXPECT_EQ(spin->announced, 6);
    sendChar(text, WXK_UP);
    EXPECT_EQ(spin->announced, 7);

    spin->SetWindowStyleFlag(spin->GetWindowStyleFlag() | wxSP_WRAP);
    sendChar(text, WXK_DOWN);
    sendChar(text, WXK_DOWN);
    EXPECT_EQ(spin->value(), 20);  // 1, 0, then wrapped to the maximum
    // One above the maximum goes to the minimum itself; the excess is not carried over.
    sendChar(text, WXK_UP);
    EXPECT_EQ(spin->value(), 0);

    // A typed text is taken first; the step is counted from the value before it.
    spin->textCtrl()->ChangeValue("7");
    // ChangeValue leaves the field unmodified, so the mark is needed to make "7" count as typed.
    // The value before it is 0, so the result is 0 + 1 = 1 and not 8.
    spin->textCtrl()->MarkDirty();
    sendChar(text, WXK_UP);
    EXPECT_EQ(spin->value(), 1);
    EXPECT_EQ(spin->textCtrl()->GetValue(), "1");
}

TEST(SpinCtrlGeneric, SpinButtonStepsByItsOwnAccelerationAndIgnoresWrapJumps) {
    Frame f;
    auto* spin = new CountingSpin(f.frame, "10", -1000, 1000, 0, 2);
    SpinCtrlButtonGeneric* button = spin->spinButton();
    // The number of steps is the distance from the last position, each worth the increment of 2:
    // 10 + 3 * 2 = 16.
    sendSpin(button, wxEVT_SPIN_UP, 3);  // 0 -> 3: three steps
    EXPECT_EQ(spin->value(), 16);
    // From 3 to -1 is a distance of four, but a change of sign counts as a single step: 16 - 2 =
    // 14.
    sendSpin(button, wxEVT_SPIN_DOWN, -1);  // sign change: one step
    EXPECT_EQ(spin->value(), 14);
    EXPECT_EQ(spin->lastSpinPosition(), -1);
    EXPECT_EQ(spin->announced, 2);
    sendSpin(button, wxEVT_SPIN_DOWN, -32000);
    // A jump from one end of the button's range to the other is the button wrapping, not 64000
    // steps. The position is still stored, so that the next distance is measured from the right
    // place.
    sendSpin(button, wxEVT_SPIN_UP, 32000);  // wrapped round: position only
    EXPECT_EQ(spin->lastSpinPosition(), 32000);
    const double before = spin->value();
    sendSpin(button, wxEVT_SPIN_DOWN, -32000);
    EXPECT_EQ(spin->value(), before);
    EXPECT_EQ(spin->lastSpinPosition(), -32000);
}

TEST(SpinCtrlGeneric, EnterTakesTheTextOrRestoresTheValueAndAlwaysAnnounces) {
    Frame f;
    auto* spin = new CountingSpin(f.frame, "10", 0, 50, 0, 1);
    TextEdit* text = spin->textCtrl();
    struct Case {
        const char* typed;
        double value;
        const char* shown;
    };
    // Enter clamps, where SetValue with text would keep the old value: 99 becomes 50. The last row
    // changes nothing and is still announced.
    const Case cases[] = {{"25", 25, "25"}, {"abc", 25, "25"}, {"99", 50, "50"}, {"50", 50, "50"}};
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        text->ChangeValue(c.typed);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, text->GetId());
        enter.SetEventObject(text);
        text->GetEventHandler()->ProcessEvent(enter);
        EXPECT_EQ(spin->value(), c.value);
        EXPECT_EQ(text->GetValue(), c.shown);
        EXPECT_EQ(spin->announced, ++expected);
    }
}

// The parts are siblings of the composite: after Reparent their new parent
// may destroy them first. The composite must then neither delete them again
// nor call them.
TEST(SpinCtrlGeneric, PartsDestroyedByAnotherParentAreForgotten) {
    Frame f;
    auto* first = new wxPanel(f.frame);
    auto* second = new wxPanel(f.frame);
    auto* spin = new CountingSpin(first, "5", 0, 10, 0, 1);
    // Only the two parts move to the new parent; the composite stays a child of the first panel.
    spin->Reparent(second);
    EXPECT_EQ(spin->GetParent(), first);
    EXPECT_EQ(spin->textCtrl()->GetParent(), second);
    EXPECT_EQ(spin->spinButton()->GetParent(), second);

    delete second;
    EXPECT_EQ(spin->textCtrl(), nullptr);
    EXPECT_EQ(spin->spinButton(), nullptr);
    {
        // Lives in its own block so that the normal handler is back before the first panel is
        // deleted.
        AssertLog asserts;
        // The three calls that need the text field each report an assertion and return. Show,
        // Enable and SetSize just skip the parts that are gone and report nothing. The value stays
        // 5 throughout.
        EXPECT_FALSE(spin->DoSetValue(3));
        spin->SetValue("4");
        spin->SetSelection(0, -1);
        spin->Show(false);
        spin->Enable(false);
        spin->SetSize(0, 0, 100, 20);
        EXPECT_EQ(spin->value(), 5);
        EXPECT_EQ(AssertLog::reports(),
                  (std::vector<std::string>{
                      "vorn::gui::wx::SpinCtrlGenericBase::DoSetValue | \"m_textCtrl\" | invalid call to "
                      "wxSpinCtrl::SetValue",
                      "vorn::gui::wx::SpinCtrlGenericBase::SetValue | \"m_textCtrl\" | invalid call to "
                      "wxSpinCtrl::SetValue",
                      "vorn::gui::wx::SpinCtrlGenericBase::SetSelection | \"m_textCtrl\" | invalid call to "
                      "wxSpinCtrl::SetSelection"}));
    }
    delete first;  // deletes the composite, which has nothing left to delete
}

TEST(SpinCtrlGeneric, CompositeDestroyedFirstTakesItsPartsWithIt) {
    Frame f;
    auto* panel = new wxPanel(f.frame);
    auto* spin = new CountingSpin(panel, "5", 0, 10, 0, 1);
    // Weak references turn null when their window is destroyed, so they can be tested after the
    // delete where plain pointers could not.
    wxWeakRef<wxWindow> text(spin->textCtrl());
    wxWeakRef<wxWindow> button(spin->spinButton());
    delete spin;
    EXPECT_FALSE(text);
    EXPECT_FALSE(button);
    EXPECT_TRUE(panel->GetChildren().empty());
}

// Through the X server.
TEST(SpinCtrlGenericInput, TypingArrowKeysAndFocusLoss) {
    Frame f;
    auto* spin = new CountingSpin(f.frame, "5", 0, 100, 0, 1);
    spin->SetWindowStyleFlag(spin->GetWindowStyleFlag() | wxSP_ARROW_KEYS);
    spin->SetSize(10, 10, 150, 30);
    // A second field is needed to take the focus away from the spin control later on.
    auto* other = new wxTextCtrl(f.frame, wxID_ANY, "", wxPoint(10, 60), wxSize(100, 30));
    f.frame->Raise();
    runLoopFor(200ms);
    wxUIActionSimulator sim;
    const wxRect text = spin->textCtrl()->GetScreenRect();
    sim.MouseMove(text.x + 10, text.y + text.height / 2);
    runLoopFor(30ms);
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return vorn::testing_support::focusReached(spin->textCtrl()); }, 30s));
    sim.Char(WXK_UP);
    ASSERT_TRUE(runLoopUntil([&] { return spin->value() == 6; }, 30s));
    spin->textCtrl()->SelectAll();
    sim.Text("42");
    // A fixed wait, since there is no event to wait for: the check is that the value does not
    // change.
    runLoopFor(50ms);
    EXPECT_EQ(spin->value(), 6);  // typing alone changes nothing
    const int before = spin->announced;
    other->SetFocus();  // leaving the field takes the text
    ASSERT_TRUE(runLoopUntil([&] { return spin->value() == 42; }, 30s));
    // Losing the focus announces the new value exactly once.
    EXPECT_EQ(spin->announced, before + 1);
    EXPECT_EQ(spin->textCtrl()->GetValue(), "42");
}

}  // namespace
}  // namespace vorn::gui::wx
