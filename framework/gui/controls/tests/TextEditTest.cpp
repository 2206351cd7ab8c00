/*
 * Drives a TextEdit in a real, shown frame with simulated keys and clicks, and checks its text and
 * the order of its signals. EditFrame writes the signals to a log as short lines such as
 * "committed xab", which tests compare with the expected sequence. Keys travel through the X
 * server and arrive later as events, so the helpers that type or move the focus wait in
 * keysHandled() before they return. The tests on colours, margins, the wheel and the read-only
 * label need no keys; they build their own frame and delete it themselves.
 */
#include "framework/gui/controls/TextEdit.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/PostedWork.h"

#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application; keys and clicks go through the X server (wxUIActionSimulator).
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::runPostedDelegates;
using Log = std::vector<std::string>;

// Runs the loop until the keys typed so far have reached the program and
// what they queued has run: a Shift pressed and let go after them comes
// after them from the X server, and the program's queued calls and posted
// delegates each run in the order they came. False when the limit passed.
bool keysHandled() {
    // The listener holds a pointer to this local, so it has to be removed before the function
    // returns, also after a timeout.
    bool seen = false;
    const App::Listener listener{&seen, [](void* context, wxEvent& event) {
                                     if (event.GetEventType() == wxEVT_KEY_UP &&
                                         static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_SHIFT)
                                         *static_cast<bool*>(context) = true;
                                     // The same answer for each event, whether it matched or not:
                                     // the listener watches and leaves the keys to the edit.
                                     return -1;
                                 }};
    // Added before Shift is sent, so that its release cannot slip by unseen.
    App::instance().addListener(listener);
    wxUIActionSimulator().Char(WXK_SHIFT);
    const bool arrived = runLoopUntil([&] { return seen; }, 30s);
    App::instance().removeListener(listener);
    // Second stage: the marker is queued behind whatever the handlers of the typed keys have
    // queued, so once it has run, those calls have run too.
    Signal<> marker;
    bool called = false;
    marker.connect([&called] { called = true; });
    App::instance().callAfter(marker);
    // If the Shift never arrived, the result is false at once, without another wait of up to 30
    // seconds. Posted delegates come last, as queued calls may have posted some.
    return arrived && runLoopUntil([&] { return called; }, 30s) && runPostedDelegates();
}

// A shown frame holding a focusable plain window with the edit inside it
// (the edit's parent takes the focus when the edit gives it away) and a
// second focusable window to Tab to.
class EditFrame {
public:
    // The default text "x" is why most expected logs below speak of "xa", "xb" and so on.
    explicit EditFrame(const String& value = "x", long style = 0) {
        frame = new wxFrame(nullptr, wxID_ANY, "edit", wxPoint(40, 40), wxSize(320, 160));
        holder = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 60));
        edit = new TextEdit(holder, value, style);
        edit->SetSize(5, 5, 200, -1);
        other = new wxWindow(frame, wxID_ANY, wxPoint(0, 80), wxSize(300, 60));
        frame->Show();
        frame->Raise();
        // Clicks aim at screen positions, which can be relied on only once the windows are really
        // on the screen.
        EXPECT_TRUE(runLoopUntil([this] { return edit->IsShownOnScreen() && other->IsShownOnScreen(); }));
        // Connected last, so that signals from building the frame stay out of the log.
        connect();
    }
    ~EditFrame() {
        // Takes the holder, the edit and the other window with it. The log still exists at this
        // point, so signals given out while the edit goes can still be written.
        if (frame) delete frame;
    }

    void connect() {
        // A line is the name, a space and the text, so an empty text leaves "textChanged " with
        // its trailing space in the expected logs.
        edit->textChanged.connect([this](const String& t) { log.push_back("textChanged " + t.ToStdString()); });
        edit->valueChanged.connect([this](const String& t) { log.push_back("valueChanged " + t.ToStdString()); });
        edit->edited.connect([this](const String& t) { log.push_back("edited " + t.ToStdString()); });
        edit->committed.connect([this](const String& t) { log.push_back("committed " + t.ToStdString()); });
        edit->enterPressed.connect([this](const String& t) { log.push_back("enter " + t.ToStdString()); });
        edit->escapePressed.connect([this] { log.push_back("escape"); });
        edit->focusLost.connect([this] { log.push_back("focusLost"); });
    }

    // Clicks into the edit, so that it has the focus and the pointer keeps
    // the X focus on the frame.
    void focusEdit() {
        wxUIActionSimulator sim;
        const wxRect rect = edit->GetScreenRect();
        // Near the right end, at half the height: an edit 200 wide whose left edge is at 50 is
        // clicked at 240.
        const wxPoint at(rect.x + rect.width - 10, rect.y + rect.height / 2);
        sim.MouseMove(at);
        // The move takes effect later, and a click sent too early could land elsewhere. A failed
        // ASSERT in here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == at; }));
        sim.MouseClick();
        ASSERT_TRUE(runLoopUntil([this] { return App::instance().focusWindow() == edit; }));
        // The click may have put the caret anywhere. At the end, typed keys append: "ab" after "x"
        // gives "xab".
        edit->SetInsertionPointEnd();
        // Waits before the log is cleared, so that late signals of the activation are thrown away
        // too.
        ASSERT_TRUE(keysHandled());
        // What the window's activation did to the focus is not the sequence.
        log.clear();
    }
    void type(const char* text) {
        wxUIActionSimulator().Text(text);
        EXPECT_TRUE(keysHandled()) << "the typed keys reach the edit";
    }
    void key(int code, int modifiers = wxMOD_NONE) {
        wxUIActionSimulator().Char(code, modifiers);
        EXPECT_TRUE(keysHandled()) << "the key reaches the edit";
    }
    void loseFocus() {
        other->SetFocus();
        // Waits first for the focus itself, then for what the edit queued on losing it.
        EXPECT_TRUE(runLoopUntil([this] { return App::instance().focusWindow() == other; })) << "the focus moves on";
        EXPECT_TRUE(keysHandled());
    }

    wxFrame* frame;
    wxWindow* holder;
    TextEdit* edit;
    wxWindow* other;
    Log log;
};

// Each case runs its steps on a new EditFrame and compares the whole log, so an extra or swapped
// signal fails as well.
TEST(TextEdit, SignalSequences) {
    struct Case {
        const char* name;
        std::function<void(EditFrame&)> steps;
        Log expected;
    } cases[] = {
        {"program change, then focus loss",
         [](EditFrame& f) {
             f.focusEdit();
             // Text set by the program is not a user's edit: "edited" does not come, and the focus
             // loss has nothing to commit.
             f.edit->SetValue("abc");
             f.loseFocus();
         },
         {"textChanged abc", "focusLost"}},
        {"program change to the shown text",
         [](EditFrame& f) {
             // Both setters stay silent when the text is already the one shown.
             f.edit->SetValue("x");
             f.edit->setText("x");
         },
         {}},
        {"typing, then focus loss",
         [](EditFrame& f) {
             f.focusEdit();
             // A key gives the pair textChanged, edited. The two keys share one commit, which
             // comes before "focusLost".
             f.type("ab");
             f.loseFocus();
         },
         {"textChanged xa", "edited xa", "textChanged xab", "edited xab", "committed xab", "valueChanged xab",
          "focusLost"}},
        {"typing, then Enter",
         [](EditFrame& f) {
             f.focusEdit();
             f.type("b");
             // Enter gives the focus away first, so here "focusLost" comes ahead of the commit.
             // The commit still happens just once.
             f.key(WXK_RETURN);
         },
         {"textChanged xb", "edited xb", "focusLost", "enter xb", "committed xb", "valueChanged xb"}},
        {"Enter without a change still commits",
         [](EditFrame& f) {
             f.focusEdit();
             // An unchanged text is committed but gives no "valueChanged".
             f.key(WXK_RETURN);
         },
         {"focusLost", "enter x", "committed x"}},
        {"typing, Escape, then focus loss",
         [](EditFrame& f) {
             f.focusEdit();
             f.type("q");
             // Escape goes back to "x" without "edited" or a commit, and gives the focus away
             // itself, so the later loseFocus() adds no second "focusLost".
             f.key(WXK_ESCAPE);
             f.loseFocus();
         },
         {"textChanged xq", "edited xq", "textChanged x", "focusLost", "escape"}},
        {"paste",
         [](EditFrame& f) {
             TextEdit::copyToClipboard("pasted");
             f.focusEdit();
             // Selects the "x", so that the paste replaces it and the text ends as "pasted" alone.
             f.edit->SetSelection(0, 1);
             f.edit->Paste();
             // The clipboard's text comes later, from the toolkit.
             EXPECT_TRUE(runLoopUntil([&f] { return f.edit->GetValue().Contains("pasted"); })) << "the paste arrives";
             f.loseFocus();
         },
         {}},  // checked below: user edits only, then one commit
        {"several values",
         [](EditFrame& f) { f.edit->showMultiple(); },
         {"textChanged ", "valueChanged "}},
        {"close request commits and destroys later",
         [](EditFrame& f) {
             f.focusEdit();
             f.type("c");
             // Turns null when the edit is destroyed, so the log can show when that happens;
             // f.edit itself must not be used afterwards.
             wxWeakRef<TextEdit> weak(f.edit);
             wxCloseEvent close(wxEVT_CLOSE_WINDOW, f.edit->GetId());
             close.SetEventObject(f.edit);
             // The handler runs inside this call: on return the commit is logged, but the edit is
             // still alive and goes only when the loop runs.
             f.edit->ProcessWindowEvent(close);
             f.log.push_back(weak ? "alive" : "gone");
             // The result can be ignored, as the next log entry says "alive" if the limit passed.
             runLoopUntil([&weak] { return !weak; }, 2s);
             f.log.push_back(weak ? "alive" : "gone");
         },
         {"textChanged xc", "edited xc", "committed xc", "valueChanged xc", "alive", "gone"}},
        {"destroy commits first",
         [](EditFrame& f) {
             f.focusEdit();
             f.type("d");
             f.other->SetFocus();
             // Drops what typing and the focus change logged, so that only the signals of
             // Destroy() are compared.
             f.log.clear();
             // ChangeValue() sends no change event, so the text has to be marked as the user's by
             // hand to be committed.
             f.edit->ChangeValue("xdd");
             f.edit->setModifiedByUser(true);
             f.edit->Destroy();
         },
         {"committed xdd", "valueChanged xdd"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditFrame f;
        c.steps(f);
        if (std::string(c.name) == "paste") {
            // At least one pair of textChanged and edited plus the three closing lines. How many
            // steps the toolkit takes to replace the text is left open.
            ASSERT_GE(f.log.size(), 5u);
            EXPECT_EQ(Log(f.log.end() - 3, f.log.end()), (Log{"committed pasted", "valueChanged pasted", "focusLost"}));
            // Even places hold textChanged, odd ones edited. Adding 3 to i, rather than taking 3
            // from the unsigned size, cannot wrap round.
            for (size_t i = 0; i + 3 < f.log.size(); ++i)
                EXPECT_TRUE(f.log[i].rfind(i % 2 ? "edited" : "textChanged", 0) == 0) << f.log[i];
            EXPECT_EQ(f.log[f.log.size() - 4], "edited pasted");
            continue;
        }
        EXPECT_EQ(f.log, c.expected);
    }
}

TEST(TextEdit, SeveralValuesShowTheHint) {
    EditFrame f("", 0);
    // The hint is only displayed: text() stays empty while it shows.
    f.edit->showMultiple();
    EXPECT_EQ(f.edit->GetHint(), "{Multiple}");
    EXPECT_TRUE(f.edit->text().empty());
    EXPECT_EQ(f.log, Log{"textChanged "});  // nothing stood there before: no value change
}

// Accepts digits and a lone minus sign (intermediate); the repair turns "--"
// into "-" (still intermediate).
class DigitsValidator : public Validator {
public:
    // The caret argument goes unused and the text is left as it is; only its state is reported.
    int validate(String& text, int&) override {
        if (text.empty() || text == "-") return Intermediate;
        // A minus is skipped at the front only: "-12" is Acceptable, while "1-2" and "--" are
        // Invalid because a minus is found among the digits.
        const size_t start = text[0] == '-' ? 1u : 0u;
        return text.find_first_not_of("0123456789", start) == String::npos ? Acceptable : Invalid;
    }
};

// An empty field that its validator does not accept falls back, on a focus
// loss, to what was committed: after several values or a clear that is the
// empty field, not the value shown before them.
TEST(TextEdit, AFocusLossAfterSeveralValuesOrAClearKeepsTheFieldEmpty) {
    for (const bool multiple : {true, false}) {
        SCOPED_TRACE(multiple ? "several values" : "cleared");
        EditFrame f("12");
        f.edit->setValidator(ValidatorPtr(new DigitsValidator));
        if (multiple)
            f.edit->showMultiple();
        else
            f.edit->clearValue();
        // The empty text is Intermediate for the validator, so this focus loss goes through the
        // fallback, which must not bring "12" back.
        f.focusEdit();
        f.loseFocus();
        EXPECT_TRUE(f.edit->text().empty()) << f.edit->text();
        EXPECT_EQ(f.edit->GetHint(), multiple ? "{Multiple}" : "");
        // Typed over, the field commits as ever.
        f.log.clear();
        f.focusEdit();
        f.type("7");
        f.loseFocus();
        EXPECT_EQ(f.edit->text(), "7");
        // Only this line matters here, wherever it stands among the other signals.
        EXPECT_NE(std::find(f.log.begin(), f.log.end(), "committed 7"), f.log.end());
    }
}

TEST(TextEdit, ValidatorUndoesInvalidTypingAndRevertsOnCommit) {
    EditFrame f("12");
    f.edit->setValidator(ValidatorPtr(new DigitsValidator));
    EXPECT_TRUE(f.edit->isAcceptable());
    f.focusEdit();
    // The 3 gives "123" and stays; the a would give "123a", which is Invalid, so it is undone and
    // the caret returns to 3.
    f.type("3a");
    EXPECT_EQ(f.edit->text(), "123");
    EXPECT_EQ(f.edit->GetInsertionPoint(), 3);

    // An intermediate text is replaced by the committed one.
    f.edit->ChangeValue("-");
    f.edit->setModifiedByUser(true);
    EXPECT_EQ(f.edit->validationState(), Validator::Intermediate);
    f.edit->commit();
    // It is "12" and not "123", because the typed 3 was never committed.
    EXPECT_EQ(f.edit->text(), "12");
    EXPECT_EQ(f.edit->committedText(), "12");

    // A program change that cannot be repaired keeps the committed text.
    f.edit->SetValue("abc");
    EXPECT_EQ(f.edit->text(), "12");
    // An accepted program change becomes the committed text at once, without commit().
    f.edit->SetValue("77");
    EXPECT_EQ(f.edit->text(), "77");
    EXPECT_EQ(f.edit->committedText(), "77");
}

TEST(TextEdit, ControlBackspaceDeletesTheWordBeforeTheCaret) {
    EditFrame f("hello world");
    f.focusEdit();
    f.key(WXK_BACK);
    EXPECT_EQ(f.edit->text(), "hello worl");
    // Removes "worl" but keeps the space before it; the next press takes that space together with
    // "hello".
    f.key(WXK_BACK, wxMOD_CONTROL);
    EXPECT_EQ(f.edit->text(), "hello ");
    f.key(WXK_BACK, wxMOD_CONTROL);
    EXPECT_EQ(f.edit->text(), "");
}

TEST(TextEdit, TypingReachesTheFieldAheadOfAOneLetterShortcut) {
    EditFrame f("");
    Log fired;
    const int command = wxWindow::NewControlId();
    f.frame->Bind(wxEVT_MENU, [&fired](wxCommandEvent&) { fired.push_back("shortcut"); }, command);
    // Both keys lead to one command, so an empty list proves that neither of them reached the
    // frame's table.
    wxAcceleratorEntry entries[] = {{wxACCEL_NORMAL, 'K', command}, {wxACCEL_CTRL, 'A', command}};
    f.frame->SetAcceleratorTable(wxAcceleratorTable(2, entries));

    f.focusEdit();
    f.type("kK");
    EXPECT_EQ(f.edit->text(), "kK");
    // Ctrl+A selects the two letters in the field instead of firing the frame's command.
    f.key('A', wxMOD_CONTROL);
    long from = 0, to = 0;
    f.edit->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 2);
    EXPECT_TRUE(fired.empty());

    // Elsewhere the shortcut works.
    f.other->SetFocus();
    ASSERT_TRUE(runLoopUntil([&f] { return wxWindow::FindFocus() == f.other; }, 30s));
    // Shows that the table does work, so the silence before was the edit's doing.
    f.key('k');
    EXPECT_EQ(fired, (Log{"shortcut"}));
}

TEST(TextEdit, EnterNeverReachesTheDefaultButton) {
    EditFrame f("v");
    auto* button = new Button(f.frame, "Default");
    button->SetPosition(wxPoint(200, 100));
    button->SetDefault();
    Log clicks;
    button->clicked.connect([&clicks] { clicks.push_back("default"); });
    f.focusEdit();
    // Enter moves the focus to the holder, where Enter would click the default button, as shown
    // below. The same key press must not do that as well.
    f.key(WXK_RETURN);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(f.log, (Log{"focusLost", "enter v", "committed v"}));

    // With the focus on a plain window Enter clicks the default button.
    f.holder->SetFocus();
    ASSERT_TRUE(runLoopUntil([&f] { return App::instance().focusWindow() == f.holder; }, 30s));
    f.key(WXK_RETURN);
    EXPECT_EQ(clicks, (Log{"default"}));
}

TEST(TextEdit, SelectionAndLengthChecksFollowTheKey) {
    Log checks;
    const auto watch = [&checks](TextEdit* edit) {
        edit->selectionChanged.connect([&checks] { checks.push_back("selection"); });
        edit->lengthChanged.connect([&checks](int before, int now) {
            checks.push_back("length " + std::to_string(before) + " " + std::to_string(now));
        });
    };
    {
        // The first check reports the length against the initial -1.
        auto* frame = new wxFrame(nullptr, wxID_ANY, "fresh");
        auto* edit = new TextEdit(frame, "abc");
        watch(edit);
        edit->checkSelection();
        // Nothing has changed since the first check, so this one stays silent.
        edit->checkSelection();
        EXPECT_EQ(checks, (Log{"length -1 3"}));
        edit->SetSelection(0, 2);
        // The selection changed but the length is still 3, so only one line is added.
        edit->checkSelection();
        EXPECT_EQ(checks, (Log{"length -1 3", "selection"}));
        delete frame;
    }
    checks.clear();
    EditFrame f("abc");
    f.focusEdit();
    watch(f.edit);
    // Uses up the report against -1 before the keys are counted.
    f.edit->checkSelection();
    checks.clear();
    f.key(WXK_LEFT, wxMOD_SHIFT);
    // With "c" selected, z replaces it: the selection changes while the length stays 3. The y then
    // makes 4.
    f.type("z");
    f.type("y");
    EXPECT_EQ(checks, (Log{"selection", "selection", "length 3 4"})) << "select one character, replace it, type on";
}

using ThemeMode = vorn::testing_support::ColourThemeMode;

TEST(TextEdit, ColourThemeBorderPasswordAndMargins) {
    {
        // Lives only in this block, so the edits further down are made after it has gone.
        ThemeMode theme(App::DarkColourTheme);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "theme");
        auto* edit = new TextEdit(frame, "t");
        EXPECT_EQ(edit->GetName(), "text");
        EXPECT_TRUE(edit->HasFlag(wxTE_PROCESS_ENTER));
        // The mask keeps other style flags, such as wxTE_PROCESS_ENTER, out of the comparison.
        EXPECT_EQ(edit->GetWindowStyleFlag() & 0x1F200000, wxBORDER_SIMPLE);
        EXPECT_EQ(edit->GetBackgroundColour(), themeColour(5));
        EXPECT_EQ(edit->GetForegroundColour(), themeColour(8));
        edit->Disable();
        EXPECT_EQ(edit->GetBackgroundColour(), themeColour(15));
        edit->Enable();
        EXPECT_EQ(edit->GetBackgroundColour(), themeColour(5));
        delete frame;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "plain");
    auto* edit = new TextEdit(frame, "secret", wxBORDER_NONE);
    EXPECT_EQ(edit->GetWindowStyleFlag() & 0x1F200000, wxBORDER_NONE);
    edit->fitBorderlessMargins();
    EXPECT_EQ(edit->innerMargins(), wxRect(-3, 2, 0, 0));
    edit->setPasswordMode(true);
    EXPECT_TRUE(edit->HasFlag(wxTE_PASSWORD));
    // The flag alone would not prove that the characters are hidden, so the GTK entry is asked
    // too.
    EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(edit->GetConnectWidget())));
    edit->setPasswordMode(false);
    EXPECT_FALSE(edit->HasFlag(wxTE_PASSWORD));
    EXPECT_TRUE(gtk_entry_get_visibility(GTK_ENTRY(edit->GetConnectWidget())));
    EXPECT_EQ(edit->text(), "secret");
    auto* framed = new TextEdit(frame, "", 0);
    // On an edit that is not borderless, fitting drops these margins and leaves zeros rather than
    // -3 and 2.
    framed->setInnerMargins(1, 2, 3, 4);
    framed->fitBorderlessMargins();
    EXPECT_EQ(framed->innerMargins(), wxRect(0, 0, 0, 0));
    // Only the vertical part of the combined alignment is kept.
    framed->setVerticalAlignment(wxALIGN_CENTRE_VERTICAL | wxALIGN_RIGHT);
    EXPECT_EQ(framed->verticalAlignment(), wxALIGN_CENTRE_VERTICAL);
    delete frame;
}

TEST(TextEdit, WheelOnAMultiLineEditScrollsByWholeNotches) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "wheel", wxPoint(40, 40), wxSize(300, 200));
    wxString many;
    // Far more lines than fit into a height of 150, so there is room to scroll.
    for (int i = 0; i < 100; ++i) many << "line " << i << "\n";
    auto* edit = new TextEdit(frame, many, wxTE_MULTILINE);
    edit->SetSize(0, 0, 280, 150);
    frame->Show();
    runLoopFor(150ms);
    edit->SetInsertionPoint(0);
    edit->ShowPosition(0);
    // GTK scrolls when it next lays the view out.
    ASSERT_TRUE(runLoopUntil([edit] { return edit->GetScrollPos(wxVERTICAL) == 0; }, 30s));
    // Looks again a little later, so that a late layout cannot move the starting point.
    runLoopFor(50ms);
    const int before = edit->GetScrollPos(wxVERTICAL);
    ASSERT_EQ(before, 0);
    const auto wheel = [&](int rotation) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        // Measured against a delta of 120, -60 is half a notch downwards; two of them make the
        // whole notch that scrolls.
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.m_linesPerAction = 3;
        event.SetEventObject(edit);
        edit->ProcessWindowEvent(event);
        runLoopFor(50ms);
    };
    wheel(-60);  // half a notch: kept for later
    EXPECT_EQ(edit->GetScrollPos(wxVERTICAL), before);
    wheel(-60);
    EXPECT_GT(edit->GetScrollPos(wxVERTICAL), before);
    delete frame;
}

TEST(TextEdit, LabelSelectableCopiesTheWholeTextWithoutSelection) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "label");
    // An unusual colour, set before the label is made, so that a match can only come from the
    // parent.
    frame->SetBackgroundColour(wxColour(1, 2, 3));
    auto* label = new LabelSelectable(frame);
    label->SetValue("read me");
    EXPECT_TRUE(label->HasFlag(wxTE_READONLY));
    EXPECT_EQ(label->GetWindowStyleFlag() & 0x1F200000, wxBORDER_NONE);
    EXPECT_EQ(label->GetBackgroundColour(), wxColour(1, 2, 3));
    EXPECT_EQ(label->copySelectedText(), "read me");
    label->SetSelection(0, 4);
    EXPECT_EQ(label->copySelectedText(), "read");
    EXPECT_EQ(label->copyAllText(), "read me");

    // The menu's first entry without a selection copies everything.
    label->SetSelection(2, 2);
    std::unique_ptr<MenuPopup> menu = label->makeContextMenu();
    ASSERT_EQ(menu->GetMenuItemCount(), 2u);
    auto* copy = dynamic_cast<MenuItem*>(menu->FindItemByPosition(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetId(), wxID_COPY);
    copy->callback()();
    wxString pasted;
    {
        // Holds the clipboard open for this block and closes it at the end.
        wxClipboardLocker lock;
        wxTextDataObject data;
        ASSERT_TRUE(wxTheClipboard->GetData(data));
        pasted = data.GetText();
    }
    EXPECT_EQ(pasted, "read me");
    // The menu belongs to the unique_ptr and not to the frame, so copy stays valid after the label
    // has gone.
    delete frame;
    copy->callback()();  // the label is gone: nothing happens
}

}  // namespace
}  // namespace vorn::gui::wx
