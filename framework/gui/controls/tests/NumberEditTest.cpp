#include "framework/gui/controls/NumberEdit.h"

#include "framework/core/Translator.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ProgramToolkitSettings.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// After the X headers: it undoes their macros.
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/ScreenPoints.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopUntil;

// Under the toolkit settings the program runs with.
struct Frame : vorn::testing_support::TestFrame {
    Frame() : TestFrame("numbers", wxSize(360, 200)) {}
    vorn::testing_support::ProgramToolkitSettings programSettings;
};

// What the user's typing leaves behind: the text, marked as the user's, then
// the commit that focus loss or Enter runs.
void typeAndCommit(TextEdit* edit, const char* text) {
    edit->ChangeValue(text);
    edit->setModifiedByUser(true);
    edit->commit();
}

TEST(NumberEdit, IntegerCommitsEmitTheParseAndKeepTheTypedText) {
    Frame f;
    auto* hex = new UIntEdit(f.frame, 255, 16);
    EXPECT_EQ(hex->text(), "FF");
    std::vector<uint64_t> numbers;
    hex->numberChanged.connect([&](uint64_t n) { numbers.push_back(n); });
    typeAndCommit(hex, "0xff");
    EXPECT_EQ(numbers, std::vector<uint64_t>{255});
    EXPECT_EQ(hex->text(), "0xff");  // no reformatting on commit

    auto* dec = new UIntEdit(f.frame, 7, 10);
    dec->numberChanged.connect([&](uint64_t n) { numbers.push_back(n); });
    typeAndCommit(dec, "12a");  // kept while typing, reverted on commit
    EXPECT_EQ(dec->text(), "7");
    EXPECT_EQ(numbers.size(), 1u);

    auto* signedEdit = new IntEdit(f.frame, -12, 10);
    EXPECT_EQ(signedEdit->text(), "-12");
    std::vector<int64_t> ints;
    signedEdit->numberChanged.connect([&](int64_t n) { ints.push_back(n); });
    typeAndCommit(signedEdit, "-40");
    EXPECT_EQ(ints, std::vector<int64_t>{-40});
    EXPECT_EQ(signedEdit->intValue(), -40);

    // A minimum of 10: typing 1 may still grow, committing it reverts.
    RCPtr<IntValidator> tens(new IntValidator(10));
    tens->setRange(10, 100);
    signedEdit->setValidator(tens);
    typeAndCommit(signedEdit, "1");
    EXPECT_EQ(signedEdit->text(), "-40");
    EXPECT_EQ(ints.size(), 1u);

    EXPECT_EQ(formatInteger(-255, 16), "-FF");
    EXPECT_EQ(formatUnsigned(5, 2), "101");
    EXPECT_EQ(formatInteger(std::numeric_limits<int64_t>::min(), 10), "-9223372036854775808");
}

TEST(NumberEdit, DoubleEditRoundsClampsAndRedisplaysOnCommit) {
    Frame f;
    struct Row {
        const char* what;
        int roundingDigits;
        int maximumDecimals;
        double minimum;
        double maximum;
        const char* typed;
        double stored;
        const char* shown;
    };
    const double lo = std::numeric_limits<double>::lowest();
    const double hi = std::numeric_limits<double>::max();
    const std::vector<Row> rows = {
        {"rounding digits", 2, -1, lo, hi, "3.14159", 3.14, "3.14"},
        {"clamped to the maximum", -1, -1, 0, 100, "250", 100, "100"},
        {"clamped to the minimum", -1, -1, 0, 100, "-3", 0, "0"},
        {"maximum decimals trim zeros", -1, 3, lo, hi, "1.50", 1.5, "1.5"},
        {"maximum decimals trim the point", -1, 3, lo, hi, "2.0004", 2.0004, "2"},
        {"only a maximum", -1, -1, lo, 10, "11", 10, "10"},
    };
    for (const Row& row : rows) {
        auto* edit = new DoubleEdit(f.frame, 0, 1.0);
        edit->setRoundingDigits(row.roundingDigits);
        edit->setMaximumDecimals(row.maximumDecimals);
        edit->setMinimum(row.minimum);
        edit->setMaximum(row.maximum);
        std::vector<double> emitted;
        edit->numberChanged.connect([&](double v) { emitted.push_back(v); });
        typeAndCommit(edit, row.typed);
        EXPECT_DOUBLE_EQ(edit->value(), row.stored) << row.what;
        EXPECT_EQ(emitted, std::vector<double>{edit->value()}) << row.what;
        EXPECT_EQ(edit->text(), row.shown) << row.what;
        edit->Destroy();
    }
}

TEST(NumberEdit, DoubleEditEmptyNaNAndProgramChanges) {
    Frame f;
    auto* edit = new DoubleEdit(f.frame, 0, 4.0);
    std::vector<double> emitted;
    edit->numberChanged.connect([&](double v) { emitted.push_back(v); });

    edit->setAllowEmpty(true);
    edit->setDoubleValue(std::nan(""));
    EXPECT_EQ(edit->text(), "");
    edit->setDoubleValue(4.0);
    typeAndCommit(edit, "");
    EXPECT_DOUBLE_EQ(edit->value(), 4.0);  // an empty commit keeps the value
    EXPECT_TRUE(emitted.empty());

    typeAndCommit(edit, "-");  // passes the patterns, does not parse
    EXPECT_DOUBLE_EQ(edit->value(), 4.0);
    EXPECT_EQ(edit->text(), "4");

    // Program changes never announce: setText parses quietly.
    edit->setText("7.5");
    EXPECT_DOUBLE_EQ(edit->value(), 7.5);
    edit->setMaximum(5);
    EXPECT_DOUBLE_EQ(edit->value(), 5);
    EXPECT_EQ(edit->text(), "5");
    EXPECT_TRUE(emitted.empty());

    // The buddy side announces only a real change.
    edit->setValue(5);
    EXPECT_TRUE(emitted.empty());
    edit->setValue(2);
    EXPECT_EQ(emitted, std::vector<double>{2});

    edit->setMaximumDecimals(2);
    EXPECT_DOUBLE_EQ(edit->range().step, 0.1);
    edit->setFixedDecimals(3);
    EXPECT_EQ(edit->text(), "2.000");
    EXPECT_DOUBLE_EQ(edit->range().step, 0.001);

    edit->setOptionalValue({0, false, true});
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(edit->GetHint(), tr("{Multiple}"));
    edit->setOptionalValue({1.25, true, false});
    EXPECT_EQ(edit->text(), "1.250");

    auto setting = edit->valueSetting("edits/scale");
    setting->set(Variant(String("3.5")));
    EXPECT_DOUBLE_EQ(edit->value(), 3.5);
    setting->set(Variant());
    EXPECT_DOUBLE_EQ(edit->value(), 3.5);
    EXPECT_EQ(setting->get().toString(), edit->text());
}

TEST(NumberEdit, HexOptionSwitchesTheBaseAndKeepsTheValue) {
    Frame f;
    auto* edit = new UIntEditWithHexOption(f.frame, 255);
    EXPECT_EQ(edit->edit()->text(), "255");
    edit->hexBox()->SetValue(true);  // a program change of the box does not switch
    EXPECT_EQ(edit->edit()->text(), "255");
    edit->hexBox()->SetValue(false);

    edit->setHex(true);
    EXPECT_TRUE(edit->hexBox()->GetValue());
    EXPECT_EQ(edit->edit()->text(), "FF");
    EXPECT_EQ(edit->uintValue(), 255u);

    std::vector<uint64_t> numbers;
    edit->numberChanged.connect([&](uint64_t n) { numbers.push_back(n); });
    typeAndCommit(edit->edit(), "1a");
    EXPECT_EQ(numbers, std::vector<uint64_t>{26});

    edit->setHex(false);
    EXPECT_EQ(edit->edit()->text(), "26");

    edit->setMinimumHexDigits(4);
    edit->setHex(true);
    EXPECT_EQ(edit->edit()->text(), "001A");
    edit->setValue(10);
    EXPECT_EQ(edit->edit()->text(), "000A");
    EXPECT_EQ(numbers.back(), 10u);
}

bool wholeTextSelected(TextEdit* edit) {
    long from = 0, to = 0;
    edit->GetSelection(&from, &to);
    return from == 0 && to == edit->GetLastPosition() && to > 0;
}

// A number edit that takes the focus from a click or from Tab has its text
// selected, so that what the user types replaces the value shown; a click
// into the focused edit then places the caret.
TEST(NumberEditInput, TheFocusFromAClickOrTabSelectsTheTextAndTypingReplacesIt) {
    enum class Way { Click, Tab };
    for (const Way way : {Way::Click, Way::Tab}) {
        SCOPED_TRACE(way == Way::Click ? "a click" : "Tab");
        Frame f;
        auto* panel = new wxPanel(f.frame, wxID_ANY, wxDefaultPosition, wxSize(360, 200), wxTAB_TRAVERSAL);
        auto* before = new TextEdit(panel, "before");
        before->SetSize(5, 5, 150, -1);
        auto* edit = new DoubleEdit(panel, 0, 42.5);
        edit->SetSize(5, 60, 150, -1);
        f.frame->Raise();
        ASSERT_TRUE(vorn::testing_support::focusAndWait(before));
        std::vector<double> numbers;
        edit->numberChanged.connect([&](double n) { numbers.push_back(n); });
        wxUIActionSimulator sim;
        const wxRect rect = vorn::testing_support::screenRect(edit);
        // Between the digits: a caret left there would split the old text.
        const wxPoint middle(rect.x + rect.width - 22, rect.y + rect.height / 2);
        if (way == Way::Click) {
            sim.MouseMove(middle);
            ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == middle; }, 30s));
            sim.MouseClick();
        } else {
            sim.Char(WXK_TAB);
        }
        ASSERT_TRUE(runLoopUntil([&] { return vorn::testing_support::focusReached(edit); }, 30s));
        EXPECT_TRUE(runLoopUntil([&] { return wholeTextSelected(edit); }, 30s)) << edit->text();
        sim.Text("60");
        sim.Char(WXK_RETURN);
        ASSERT_TRUE(runLoopUntil([&] { return !numbers.empty(); }, 30s));
        EXPECT_EQ(numbers, std::vector<double>{60.0});
        EXPECT_EQ(edit->text(), "60");

        // From another field a click brings the focus and selects; once
        // focused, a click places the caret.
        int releases = 0;
        edit->Bind(wxEVT_LEFT_UP, [&releases](wxMouseEvent& event) {
            ++releases;
            event.Skip();
        });
        ASSERT_TRUE(vorn::testing_support::focusAndWait(before));
        sim.MouseMove(middle);
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == middle; }, 30s));
        sim.MouseClick();
        ASSERT_TRUE(runLoopUntil([&] { return releases == 1 && vorn::testing_support::focusReached(edit); }, 30s));
        EXPECT_TRUE(runLoopUntil([&] { return wholeTextSelected(edit); }, 30s));
        // Away from the first click, which a second one there would make a
        // double click of, and with no selection for the press to drag.
        edit->SetInsertionPointEnd();
        const wxPoint elsewhere(rect.x + 8, rect.y + rect.height / 2);
        sim.MouseMove(elsewhere);
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == elsewhere; }, 30s));
        sim.MouseClick();
        ASSERT_TRUE(runLoopUntil([&] { return releases == 2; }, 30s));
        // What the release left for later has run.
        wxTheApp->ProcessPendingEvents();
        long from = 0, to = 0;
        edit->GetSelection(&from, &to);
        EXPECT_EQ(from, to);
    }
}

// A click and the digits typed right behind it reach the program together,
// as on a busy machine: the click's focus has selected the old value before
// the first digit comes, so the digits replace it.
TEST(NumberEditInput, DigitsQueuedBehindTheClickReplaceTheValue) {
    Frame f;
    auto* panel = new wxPanel(f.frame, wxID_ANY, wxDefaultPosition, wxSize(360, 200), wxTAB_TRAVERSAL);
    auto* before = new TextEdit(panel, "before");
    before->SetSize(5, 5, 150, -1);
    auto* edit = new DoubleEdit(panel, 0, 42.5);
    edit->SetSize(5, 60, 150, -1);
    f.frame->Raise();
    std::vector<double> numbers;
    edit->numberChanged.connect([&](double n) { numbers.push_back(n); });
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        edit->setValue(42.5);
        numbers.clear();
        ASSERT_TRUE(vorn::testing_support::focusIntoAndWait(before));
        // Where the edit is now (a window manager places the frame as it
        // shows it): inside the old value, where the press puts the caret,
        // a step aside from the last click, which would make a double click
        // of it.
        const wxRect rect = vorn::testing_support::screenRect(edit);
        const wxPoint middle(rect.x + rect.width - 14 - 8 * attempt, rect.y + rect.height / 2);
        wxUIActionSimulator().MouseMove(middle);
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == middle; }, 30s));
        // The press, then the release, "60" and Enter in one go on a
        // connection of their own, all of them queued before the program
        // handles the release. The press is seen first: a window manager
        // holds a press back until it has handled it, and keys sent meanwhile
        // would go ahead of it to the field that has the keyboard.
        int presses = 0;
        auto onPress = [&presses](wxMouseEvent& event) {
            ++presses;
            event.Skip();
        };
        edit->Bind(wxEVT_LEFT_DOWN, onPress);
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XTestFakeButtonEvent(display, 1, 1, CurrentTime);
        XSync(display, 0);
        const bool pressed = runLoopUntil([&] { return presses > 0; }, 30s);
        edit->Unbind(wxEVT_LEFT_DOWN, onPress);
        XTestFakeButtonEvent(display, 1, 0, CurrentTime);
        if (!pressed) XSync(display, 0), XCloseDisplay(display);
        ASSERT_TRUE(pressed);
        for (const KeySym key : {KeySym(XK_6), KeySym(XK_0), KeySym(XK_Return)}) {
            const KeyCode code = XKeysymToKeycode(display, key);
            XTestFakeKeyEvent(display, code, 1, CurrentTime);
            XTestFakeKeyEvent(display, code, 0, CurrentTime);
        }
        XSync(display, 0);
        XCloseDisplay(display);
        ASSERT_TRUE(runLoopUntil([&] { return !numbers.empty(); }, 30s)) << edit->text();
        EXPECT_EQ(numbers, std::vector<double>{60.0});
        EXPECT_EQ(edit->text().utf8_string(), "60");
    }
}

// The keyboard comes back to the window with the click that activates it;
// a window manager hands it over before it passes the click on, so the edit,
// the window's focus widget, has it as the press comes. That click still
// selects the value; a click once the edit has the keyboard places the caret.
TEST(NumberEditInput, TheClickThatActivatesTheWindowSelectsTheText) {
    const bool managed = vorn::testing_support::windowManagerRuns();
    Frame f;
    auto* panel = new wxPanel(f.frame, wxID_ANY, wxDefaultPosition, wxSize(360, 200), wxTAB_TRAVERSAL);
    auto* edit = new DoubleEdit(panel, 0, 1.0);
    edit->SetSize(5, 60, 150, -1);
    // Another top-level window, in the screen's far corner away from the
    // first, to take the keyboard.
    vorn::testing_support::TestFrame other("other", wxSize(200, 120), false);
    const wxRect screen = wxGetClientDisplayRect();
    const wxPoint corner(screen.GetRight() - 260, screen.GetBottom() - 200);
    other.frame->Move(corner);
    other.frame->Show();
    // A manager places a new window as it maps it, maybe over the first,
    // and maybe later than the toolkit has shown it.
    const auto apart = [&] {
        if (!other.frame->IsShownOnScreen()) return false;
        if (!other.frame->GetScreenRect().Intersects(f.frame->GetScreenRect())) return true;
        other.frame->Move(corner);
        return false;
    };
    auto* otherField = new TextEdit(other.frame, "elsewhere");
    otherField->SetSize(5, 5, 150, -1);
    std::vector<double> numbers;
    edit->numberChanged.connect([&](double n) { numbers.push_back(n); });
    int releases = 0, presses = 0;
    edit->Bind(wxEVT_LEFT_UP, [&releases](wxMouseEvent& event) {
        ++releases;
        event.Skip();
    });
    edit->Bind(wxEVT_LEFT_DOWN, [&presses](wxMouseEvent& event) {
        ++presses;
        event.Skip();
    });
    wxUIActionSimulator sim;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        edit->setValue(42.5);
        numbers.clear();
        ASSERT_TRUE(vorn::testing_support::focusIntoAndWait(edit));
        ASSERT_TRUE(vorn::testing_support::focusIntoAndWait(otherField));
        if (!managed) {
            // What a manager does with the click before the program sees it.
            ASSERT_TRUE(vorn::testing_support::focusIntoAndWait(edit));
        }
        const wxRect rect = vorn::testing_support::screenRect(edit);
        // Inside the old value, a step aside from the last click.
        const wxPoint middle(rect.x + rect.width - 14 - 8 * round, rect.y + rect.height / 2);
        ASSERT_TRUE(runLoopUntil([&] { return apart() && wxFindWindowAtPoint(middle) == edit; }, 30s))
            << "the other window stays over the edit";
        sim.MouseMove(middle);
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == middle; }, 30s));
        const int before = releases, pressedBefore = presses;
        // The press first: the manager takes it, activates the window and
        // passes it on; a release sent meanwhile may end a press it has not
        // yet handed over.
        sim.MouseDown();
        ASSERT_TRUE(runLoopUntil([&] { return presses > pressedBefore; }, 30s))
            << "the press did not come; the keyboard is with " << static_cast<void*>(wxWindow::FindFocus())
            << ", the other field is " << static_cast<void*>(otherField);
        sim.MouseUp();
        ASSERT_TRUE(runLoopUntil([&] { return releases > before && vorn::testing_support::focusReached(edit); }, 30s));
        EXPECT_TRUE(runLoopUntil([&] { return wholeTextSelected(edit); }, 30s)) << edit->text();
        sim.Text("60");
        sim.Char(WXK_RETURN);
        ASSERT_TRUE(runLoopUntil([&] { return !numbers.empty(); }, 30s)) << edit->text();
        EXPECT_EQ(numbers, std::vector<double>{60.0});

        // The value taken shows again: a click selects it, a further click
        // places the caret.
        const wxPoint elsewhere(rect.x + 8, rect.y + rect.height / 2);
        for (const bool selects : {true, false}) {
            SCOPED_TRACE(selects ? "the click on the value shown" : "the further click");
            edit->SetInsertionPointEnd();
            const wxPoint at = selects ? middle : elsewhere;
            sim.MouseMove(at);
            ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == at; }, 30s));
            const int second = releases;
            sim.MouseClick();
            ASSERT_TRUE(runLoopUntil([&] { return releases > second; }, 30s));
            wxTheApp->ProcessPendingEvents();
            EXPECT_EQ(wholeTextSelected(edit), selects);
        }
    }
}

// A window that does what the page's other parts do with a press: a grid or
// a tree takes the pointer until the release and the keyboard with it, the
// page's empty part takes the keyboard, a caption hands the keyboard to its
// view's field without a selection.
class PressTarget : public wxWindow {
public:
    enum Kind { Grid, Page, Caption };
    PressTarget(wxWindow* parent, Kind kind, TextEdit* field)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(60, 30), wxWANTS_CHARS), m_kind(kind), m_field(field) {
        SetBackgroundColour(*wxLIGHT_GREY);
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            ++presses;
            if (m_kind == Grid && !HasCapture()) CaptureMouse();
            if (m_kind == Caption) {
                m_field->SetFocus();
                m_field->SetInsertionPointEnd();
            } else {
                SetFocus();
            }
            event.Skip();
        });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
            if (HasCapture()) ReleaseMouse();
            event.Skip();
        });
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    }
    bool AcceptsFocus() const override { return m_kind != Caption; }
    int presses = 0;

private:
    Kind m_kind;
    TextEdit* m_field;
};

// However the keyboard came to the edit, the first click on the value it
// shows selects the whole value, so that the digits typed replace it, and a
// further click places the caret; the same again after each value taken.
TEST(NumberEditInput, TheFirstClickOnTheValueShownSelectsItHoweverTheFocusCame) {
    enum Way { FromField, FromGrid, FromPage, FromCaption, ByTab, Again };
    const struct {
        Way way;
        const char* what;
    } ways[] = {{FromField, "from another field"}, {FromGrid, "from a grid"}, {FromPage, "from the page's empty part"},
                {FromCaption, "from the view's caption"}, {ByTab, "by Tab"}, {Again, "with the keyboard already here"}};
    Frame f;
    auto* panel = new wxPanel(f.frame, wxID_ANY, wxDefaultPosition, wxSize(360, 200), wxTAB_TRAVERSAL);
    auto* before = new TextEdit(panel, "before");
    before->SetSize(5, 5, 150, -1);
    auto* edit = new DoubleEdit(panel, 0, 42.5);
    edit->SetSize(5, 60, 150, -1);
    auto* grid = new PressTarget(panel, PressTarget::Grid, edit);
    grid->Move(200, 5);
    auto* page = new PressTarget(panel, PressTarget::Page, edit);
    page->Move(200, 60);
    auto* caption = new PressTarget(panel, PressTarget::Caption, edit);
    caption->Move(200, 115);
    f.frame->Raise();
    std::vector<double> numbers;
    edit->numberChanged.connect([&](double n) { numbers.push_back(n); });
    int releases = 0;
    edit->Bind(wxEVT_LEFT_UP, [&releases](wxMouseEvent& event) {
        ++releases;
        event.Skip();
    });
    wxUIActionSimulator sim;
    const auto clickAt = [&](const wxPoint& at) {
        sim.MouseMove(at);
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == at; }, 30s));
        sim.MouseClick();
    };
    const auto centre = [](wxWindow* window) {
        const wxRect r = vorn::testing_support::screenRect(window);
        return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    };
    int round = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_TRUE(vorn::testing_support::focusIntoAndWait(before));
        for (const char* typed : {"60", "75"}) {
            SCOPED_TRACE(typed);
            ++round;
            edit->setDoubleValue(42.5);
            numbers.clear();
            switch (way.way) {
            case FromField: ASSERT_TRUE(vorn::testing_support::focusAndWait(before)); break;
            case FromGrid:
            case FromPage:
            case FromCaption: {
                PressTarget* target = way.way == FromGrid ? grid : way.way == FromPage ? page : caption;
                const int pressed = target->presses;
                clickAt(centre(target));
                wxWindow* expected = way.way == FromCaption ? static_cast<wxWindow*>(edit) : target;
                ASSERT_TRUE(runLoopUntil([&] {
                    return target->presses > pressed && vorn::testing_support::focusReached(expected) &&
                           !target->HasCapture();
                }, 30s));
                break;
            }
            case ByTab:
                ASSERT_TRUE(vorn::testing_support::focusAndWait(before));
                sim.Char(WXK_TAB);
                ASSERT_TRUE(runLoopUntil([&] { return vorn::testing_support::focusReached(edit); }, 30s));
                break;
            case Again:
                ASSERT_TRUE(vorn::testing_support::focusAndWait(edit));
                edit->SetInsertionPointEnd();
                break;
            }
            // Inside the old value, where the press puts the caret, a step
            // aside from the last click so that the two make no double click.
            const wxRect rect = vorn::testing_support::screenRect(edit);
            const wxPoint middle(rect.x + rect.width - 14 - 6 * (round % 3), rect.y + rect.height / 2);
            const int released = releases;
            clickAt(middle);
            ASSERT_TRUE(
                runLoopUntil([&] { return releases > released && vorn::testing_support::focusReached(edit); }, 30s));
            EXPECT_TRUE(runLoopUntil([&] { return wholeTextSelected(edit); }, 30s)) << edit->text();
            sim.Text(typed);
            sim.Char(WXK_RETURN);
            ASSERT_TRUE(runLoopUntil([&] { return !numbers.empty(); }, 30s)) << edit->text();
            EXPECT_EQ(numbers, std::vector<double>{std::stod(typed)});
            EXPECT_EQ(edit->text().utf8_string(), typed);
        }
        // A click on the value shown selects it; the next one places the caret.
        const wxRect rect = vorn::testing_support::screenRect(edit);
        for (const bool selects : {true, false}) {
            edit->SetInsertionPointEnd();
            const wxPoint at = selects ? wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)
                                       : wxPoint(rect.x + 8, rect.y + rect.height / 2);
            const int released = releases;
            clickAt(at);
            ASSERT_TRUE(runLoopUntil([&] { return releases > released; }, 30s));
            wxTheApp->ProcessPendingEvents();
            EXPECT_EQ(wholeTextSelected(edit), selects) << (selects ? "the first click" : "the further click");
        }
    }
}

// Typing through the X server: a letter stays while typing, focus loss
// reverts it.
TEST(NumberEditInput, TypedLetterIsKeptUntilFocusLoss) {
    Frame f;
    auto* edit = new UIntEdit(f.frame, 12, 10);
    edit->SetSize(5, 5, 150, -1);
    auto* other = new wxWindow(f.frame, wxID_ANY, wxPoint(0, 100), wxSize(200, 50));
    f.frame->Raise();
    std::vector<uint64_t> numbers;
    edit->numberChanged.connect([&](uint64_t n) { numbers.push_back(n); });
    wxUIActionSimulator sim;
    ASSERT_TRUE(vorn::testing_support::clickAt(edit, wxPoint(edit->GetClientSize().x - 10, edit->GetClientSize().y / 2)));
    ASSERT_TRUE(runLoopUntil([&] { return vorn::testing_support::focusReached(edit); }, 30s));
    ASSERT_TRUE(runLoopUntil([&] { return wholeTextSelected(edit); }, 30s));
    edit->SetInsertionPointEnd();
    sim.Text("a");
    EXPECT_TRUE(runLoopUntil([&] { return edit->text() == "12a"; }, 10s)) << edit->text().utf8_string();
    ASSERT_TRUE(vorn::testing_support::typeKeyAndWait('-'));  // invalid at once: undone
    EXPECT_EQ(edit->text(), "12a");
    other->SetFocus();
    EXPECT_TRUE(runLoopUntil([&] { return edit->text() == "12"; }, 10s)) << "the focus loss drops the letter: " << edit->text().utf8_string();
    EXPECT_TRUE(numbers.empty());
}

}  // namespace
}  // namespace vorn::gui::wx
