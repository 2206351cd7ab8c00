// The code editor through the X server: its colours in both themes and when
// the scheme changes, the font fall-back, completion typed and accepted,
// call tips closed by Escape, the reserved keys against a menu accelerator,
// and colouring by a container lexer, screenshotted.
#include "framework/gui/controls/CodeEditor.h"

#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/fontenum.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cctype>
#include <chrono>
#include <string>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::ColourThemeMode;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

wxColour schemeColour(const char* reference) { return toWxColour(SmartColour(reference)); }

class CodeEditorInput : public ::testing::Test {
protected:
    void SetUp() override { makeFrame(); }
    void TearDown() override {
        if (frame) frame->Destroy();
        runLoopFor(20ms);
    }

    void makeFrame() {
        frame = new wxFrame(nullptr, wxID_ANY, "code editor", wxPoint(40, 40), wxSize(420, 300));
        editor = new CodeEditor(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(editor, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Raise();
        runLoopFor(40ms);
    }

    void focusEditor() {
        editor->SetFocus();
        ASSERT_TRUE(runLoopUntil([&] { return editor->HasFocus(); }, 30s));
    }

    wxFrame* frame = nullptr;
    CodeEditor* editor = nullptr;
};

TEST_F(CodeEditorInput, ColoursFollowTheThemeAndTheScheme) {
    struct Case {
        int mode;
        const char* syntax3;
        const char* indicator;
        const char* guides;
    };
    for (const Case& c : {Case{App::NoColourTheme, "DodgerBlue", "Red", "DarkGray"},
                          Case{App::LightColourTheme, "DodgerBlue", "Red", "DarkGray"},
                          Case{App::DarkColourTheme, "MediumAquamarine", "#F14C4C", "System/ButtonFace"}}) {
        SCOPED_TRACE(c.mode);
        frame->Destroy();
        ColourThemeMode theme(c.mode);
        makeFrame();
        const CodeEditorColourScheme& scheme = editor->colourScheme();
        EXPECT_EQ(toWxColour(scheme.activeColour(3)), schemeColour(c.syntax3));
        EXPECT_EQ(toWxColour(scheme.activeColour(14)), schemeColour(c.guides));
        // Slot 0 behind every text style and slot 2 in front of it.
        for (int style : {0, 17, 31, int(wxSTC_STYLE_DEFAULT), int(wxSTC_STYLE_LINENUMBER)}) {
            EXPECT_EQ(editor->StyleGetBackground(style), schemeColour("System/Window")) << style;
            EXPECT_EQ(editor->StyleGetForeground(style), schemeColour("System/WindowText")) << style;
        }
        EXPECT_EQ(editor->GetCaretForeground(), schemeColour("System/WindowText"));
        EXPECT_EQ(editor->IndicatorGetForeground(0), schemeColour(c.indicator));
        EXPECT_EQ(editor->StyleGetForeground(wxSTC_STYLE_INDENTGUIDE), schemeColour(c.guides));
    }

    // A colour set in the scheme later is painted at once.
    const_cast<CodeEditorColourScheme&>(editor->colourScheme()).setActiveColour(0, SmartColour("#102030"));
    EXPECT_EQ(editor->StyleGetBackground(5), wxColour(0x10, 0x20, 0x30));

    // An editor takes another scheme's three sets; the active set is a copy.
    CodeEditorColourScheme user;
    user.setActiveColour(2, SmartColour("#A0B0C0"));
    editor->setColourScheme(user);
    EXPECT_EQ(editor->StyleGetForeground(9), wxColour(0xA0, 0xB0, 0xC0));
    EXPECT_EQ(editor->StyleGetBackground(9), schemeColour("System/Window"));
    user.setActiveColour(2, SmartColour("#000001"));
    EXPECT_EQ(editor->StyleGetForeground(9), wxColour(0xA0, 0xB0, 0xC0));
}

TEST_F(CodeEditorInput, SetUpAndFontFallBack) {
    EXPECT_EQ(editor->GetName(), "stcwindow");
    EXPECT_TRUE(editor->HasFlag(wxWANTS_CHARS));
    EXPECT_EQ(editor->GetProperty("fold"), "0");
    EXPECT_EQ(editor->GetMarginWidth(0), 0);
    EXPECT_EQ(editor->GetMarginWidth(1), 0);
    EXPECT_EQ(editor->GetMarginWidth(2), 16);
    EXPECT_TRUE(editor->GetMarginSensitive(2));
    EXPECT_FALSE(editor->GetUseTabs());
    EXPECT_EQ(editor->GetIndent(), 4);
    EXPECT_EQ(editor->GetMarkerSymbolDefined(wxSTC_MARKNUM_FOLDER), wxSTC_MARK_DOTDOTDOT);
    EXPECT_EQ(editor->GetMouseDwellTime(), 500);

    const bool hasConsolas = wxFontEnumerator::IsValidFacename("Consolas");
    for (int style : {0, 31, int(wxSTC_STYLE_DEFAULT), int(wxSTC_STYLE_CALLTIP)}) {
        if (hasConsolas) {
            EXPECT_TRUE(editor->StyleGetFaceName(style).IsSameAs("Consolas", false)) << style;
        } else {
            // The default fixed-pitch font at 10 points.
            EXPECT_EQ(editor->StyleGetSize(style), 10) << style;
            EXPECT_EQ(editor->StyleGetFaceName(style), wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)).GetFaceName())
                << style;
        }
    }
}

TEST_F(CodeEditorInput, FoldMarginClickTogglesHeaderLines) {
    // Folding is the owner's to switch on; here with the C++ lexer.
    editor->SetLexer(wxSTC_LEX_CPP);
    editor->SetProperty("fold", "1");
    editor->SetText("f() {\n  a;\n}\nb;\n");
    editor->Colourise(0, -1);
    ASSERT_TRUE(editor->GetFoldLevel(0) & wxSTC_FOLDLEVELHEADERFLAG);
    const auto click = [&](int margin, int line) {
        wxStyledTextEvent event(wxEVT_STC_MARGINCLICK, editor->GetId());
        event.SetEventObject(editor);
        event.SetMargin(margin);
        event.SetPosition(editor->PositionFromLine(line));
        editor->GetEventHandler()->ProcessEvent(event);
    };
    click(2, 0);
    EXPECT_FALSE(editor->GetFoldExpanded(0));
    EXPECT_FALSE(editor->GetLineVisible(1));
    click(2, 0);
    EXPECT_TRUE(editor->GetFoldExpanded(0));
    EXPECT_TRUE(editor->GetLineVisible(1));
    // Another margin, or a line that heads nothing, changes nothing.
    click(0, 0);
    click(2, 3);
    EXPECT_TRUE(editor->GetFoldExpanded(0));
    EXPECT_TRUE(editor->GetLineVisible(1));
}

TEST_F(CodeEditorInput, TypedPrefixIsCompleted) {
    StandardItemModel words;
    for (const char* word : {"print", "sum", "average"})
        words.insert(words.rowCount(vorn::rootIndex()), StandardModelItemPtr(new StandardModelItem(String(word), 0)));
    editor->autoCompleteHandler().setModel(&words);
    int closed = 0;
    editor->autoCompleteClosed.connect([&] { ++closed; });
    editor->autoCompleteSelected().connect(
        [&](ModelIndex index) { editor->insertCompletion(words.text(index, DisplayRole)); });

    editor->SetText(" + 1");
    editor->GotoPos(0);
    focusEditor();
    wxUIActionSimulator sim;
    sim.Text("x = pri");
    ASSERT_TRUE(runLoopUntil([&] { return editor->GetText() == "x = pri + 1"; }, 30s)) << editor->GetText();

    editor->showAutoComplete(editor->GetCurrentPos() - 3);
    ASSERT_TRUE(runLoopUntil([&] { return editor->isAutoCompleteShown(); }, 30s));
    EXPECT_EQ(words.text(editor->autoCompleteHandler().currentIndex(), DisplayRole), "print");
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return editor->GetText() == "x = print + 1"; }, 30s)) << editor->GetText();
    // The three typed characters were replaced, the caret is behind the word.
    EXPECT_EQ(editor->GetCurrentPos(), 9);
    EXPECT_FALSE(editor->isAutoCompleteShown());
    EXPECT_EQ(editor->text(), String("x = print + 1"));

    // accept announces the current entry and closes; with the caret before
    // the start the word goes in at the start.
    editor->GotoPos(5);
    editor->showAutoComplete(4);
    ASSERT_TRUE(runLoopUntil([&] { return editor->isAutoCompleteShown(); }, 30s));
    EXPECT_EQ(words.text(editor->autoCompleteHandler().currentIndex(), DisplayRole), "print");
    closed = 0;
    editor->GotoPos(2);
    editor->acceptAutoComplete();
    EXPECT_FALSE(editor->isAutoCompleteShown());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(editor->GetText(), "x = printprint + 1");
    EXPECT_EQ(editor->GetCurrentPos(), 9);

    // Hiding a closed popup announces nothing.
    editor->hideAutoComplete();
    EXPECT_EQ(closed, 1);
}

TEST_F(CodeEditorInput, EscapeClosesCallTipAndPopup) {
    StandardItemModel words;
    words.insert(0, StandardModelItemPtr(new StandardModelItem(String("sum"), 0)));
    editor->autoCompleteHandler().setModel(&words);
    editor->SetText("sum(");
    editor->GotoPos(4);
    focusEditor();

    editor->showCallTip(3, "sum(a, b)\nThe sum of two numbers.");
    ASSERT_TRUE(runLoopUntil([&] { return editor->isCallTipShown(); }, 30s));
    CallTipPanel* panel = editor->callTipPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->label()->unwrappedText(), "sum(a, b)\nThe sum of two numbers.");
    EXPECT_EQ(panel->GetBackgroundColour(), wxColour(100, 100, 100));
    EXPECT_EQ(panel->inner()->GetBackgroundColour(), wxColour(255, 255, 225));
    // Under the line of the position.
    EXPECT_GT(panel->GetScreenRect().GetTop(), editor->ClientToScreen(editor->PointFromPosition(3)).y);

    wxUIActionSimulator sim;
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(runLoopUntil([&] { return !editor->isCallTipShown(); }, 30s));
    EXPECT_EQ(editor->GetText(), "sum(");

    // Both open: one Escape closes both, whichever hears it first.
    editor->showAutoComplete(0);
    ASSERT_TRUE(runLoopUntil([&] { return editor->isAutoCompleteShown(); }, 30s));
    editor->showCallTip(3, "sum(a, b)");
    ASSERT_TRUE(runLoopUntil([&] { return editor->isCallTipShown(); }, 30s));
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(runLoopUntil([&] { return !editor->isCallTipShown() && !editor->isAutoCompleteShown(); }, 30s));

    // Showing the completion hides a call tip.
    editor->showCallTip(3, "sum(a, b)");
    ASSERT_TRUE(runLoopUntil([&] { return editor->isCallTipShown(); }, 30s));
    editor->showAutoComplete(0);
    EXPECT_FALSE(editor->isCallTipShown());
    editor->hideAutoComplete();
}

TEST_F(CodeEditorInput, EscapeInADialogClosesTheTipFirst) {
    auto* dialog = new Dialog(frame, "script");
    auto* inDialog = new CodeEditor(dialog);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(inDialog, 1, wxEXPAND);
    dialog->SetSizer(sizer);
    dialog->SetSize(300, 200);
    int rejected = 0;
    dialog->rejected.connect([&] { ++rejected; });
    dialog->Show();
    inDialog->SetText("f(");
    inDialog->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return inDialog->HasFocus(); }, 30s));
    inDialog->showCallTip(1, "f(x)");
    ASSERT_TRUE(runLoopUntil([&] { return inDialog->isCallTipShown(); }, 30s));

    wxUIActionSimulator sim;
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(runLoopUntil([&] { return !inDialog->isCallTipShown(); }, 30s));
    runLoopFor(50ms);
    EXPECT_EQ(rejected, 0);
    EXPECT_TRUE(dialog->IsShown());
    // With nothing open, Escape is the dialog's.
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(runLoopUntil([&] { return rejected == 1; }, 30s));
    dialog->Destroy();
}

TEST_F(CodeEditorInput, CallTipColoursFollowTheTheme) {
    struct Case {
        int mode;
        wxColour border, background, text;
    };
    for (const Case& c : {Case{App::LightColourTheme, wxColour(100, 100, 100), wxColour(255, 255, 225), *wxBLACK},
                          Case{App::DarkColourTheme, wxColour(77, 77, 80), wxColour(66, 66, 69),
                               wxColour(241, 241, 241)}}) {
        SCOPED_TRACE(c.mode);
        ColourThemeMode theme(c.mode);
        auto* panel = new CallTipPanel(frame, "f(x)");
        EXPECT_EQ(panel->GetBackgroundColour(), c.border);
        EXPECT_EQ(panel->inner()->GetBackgroundColour(), c.background);
        EXPECT_EQ(panel->label()->GetForegroundColour(), c.text);
        // Fitted: the label, ten pixels round it, one pixel of border.
        const wxSize label = panel->label()->GetSize();
        const int around = scaleInt(panel, 10) + scaleInt(panel, 1);
        EXPECT_EQ(panel->GetSize(), wxSize(label.x + 2 * around, label.y + 2 * around));
        panel->Destroy();
    }
}

TEST_F(CodeEditorInput, TypingChangesAndLeavingReportsTheEdit) {
    auto* other = new wxTextCtrl(frame, wxID_ANY);
    frame->GetSizer()->Add(other);
    frame->Layout();
    int changes = 0, lost = 0, edits = 0;
    editor->textChanged.connect([&] { ++changes; });
    editor->focusLost.connect([&] { ++lost; });
    editor->edited.connect([&] { ++edits; });
    focusEditor();
    wxUIActionSimulator sim;
    sim.Text("ab");
    ASSERT_TRUE(runLoopUntil([&] { return editor->GetText() == "ab"; }, 30s));
    EXPECT_GE(changes, 2);
    EXPECT_TRUE(editor->isModified());

    other->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return lost == 1; }, 30s));
    EXPECT_EQ(edits, 1);
    EXPECT_FALSE(editor->isModified());
    // Leaving again without a change is no edit.
    focusEditor();
    other->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return lost == 2; }, 30s));
    EXPECT_EQ(edits, 1);
}

TEST_F(CodeEditorInput, ReservedKeysBeatMenuAccelerators) {
    EXPECT_EQ(CodeEditor::reservedKeyCount(), 27);
    struct Case {
        int code;
        int modifiers;
        bool reserved;
    };
    for (const Case& c : {Case{'C', wxMOD_CONTROL, true}, Case{'D', wxMOD_CONTROL, true},
                          Case{WXK_NUMPAD_DIVIDE, wxMOD_CONTROL, true}, Case{WXK_F3, wxMOD_CONTROL | wxMOD_SHIFT, true},
                          Case{WXK_HOME, wxMOD_ALT | wxMOD_CONTROL, true}, Case{WXK_END, wxMOD_SHIFT, true},
                          Case{'A', wxMOD_CONTROL, false}, Case{'C', wxMOD_CONTROL | wxMOD_SHIFT, false},
                          Case{WXK_HOME, wxMOD_NONE, false}, Case{WXK_F3, wxMOD_NONE, false}})
        EXPECT_EQ(CodeEditor::isReservedKey(c.code, c.modifiers), c.reserved) << c.code << " " << c.modifiers;

    // The window's menu binds Ctrl+D and Ctrl+F3 to commands of its own; in
    // the editor Ctrl+D still duplicates the line, and Ctrl+F3, for which
    // Scintilla has no command, still goes no further. F3 is not reserved.
    auto* menu = new wxMenu;
    const int reservedId = wxWindow::NewControlId();
    const int freeId = wxWindow::NewControlId();
    menu->Append(reservedId, "Delete\tCtrl+D");
    menu->Append(reservedId, "Find next\tCtrl+F3");
    menu->Append(freeId, "Again\tF3");
    auto* bar = new wxMenuBar;
    bar->Append(menu, "Edit");
    frame->SetMenuBar(bar);
    int reservedCommands = 0, freeCommands = 0;
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++reservedCommands; }, reservedId);
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++freeCommands; }, freeId);
    editor->SetText("abc");
    editor->GotoPos(1);
    focusEditor();
    wxUIActionSimulator sim;
    sim.Char('d', wxMOD_CONTROL);
    ASSERT_TRUE(runLoopUntil([&] { return editor->GetText() == "abc\nabc"; }, 30s)) << editor->GetText();
    sim.Char(WXK_F3, wxMOD_CONTROL);
    sim.Char(WXK_F3);
    ASSERT_TRUE(runLoopUntil([&] { return freeCommands == 1; }, 30s));
    EXPECT_EQ(reservedCommands, 0);
    EXPECT_EQ(editor->GetText(), "abc\nabc");
}

TEST_F(CodeEditorInput, ContainerLexerColoursTheText) {
    // An owner's colouring: numbers in syntax colour 3, names in colour 4.
    editor->StyleSetForeground(1, toWxColour(editor->colourScheme().activeColour(3)));
    editor->StyleSetForeground(2, toWxColour(editor->colourScheme().activeColour(4)));
    int ranges = 0;
    editor->setContainerLexer([&](CodeEditor& e, int start, int end) {
        ++ranges;
        e.StartStyling(start);
        const std::string text(e.GetTextRange(start, end).utf8_str());
        for (std::size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            e.SetStyling(1, std::isdigit(c) ? 1 : std::isalpha(c) ? 2 : 0);
        }
    });
    EXPECT_EQ(editor->GetLexer(), wxSTC_LEX_CONTAINER);
    wxFont big(wxFontInfo(28).Family(wxFONTFAMILY_TELETYPE));
    for (int style : {0, 1, 2}) editor->StyleSetFont(style, big);
    editor->SetText("8888 + yy");
    editor->Colourise(0, -1);
    runLoopUntil([&] { return editor->GetEndStyled() == editor->GetLength(); }, 2000ms);
    EXPECT_GT(ranges, 0);
    EXPECT_EQ(editor->GetStyleAt(0), 1);
    EXPECT_EQ(editor->GetStyleAt(4), 0);
    EXPECT_EQ(editor->GetStyleAt(8), 2);

    editor->Refresh();
    editor->Update();
    runLoopFor(100ms);
    // The editor's own drawing, so that no other window in front can spoil it.
    wxBitmap shot;
    snapshotWindow(editor, shot, 24);
    ASSERT_TRUE(shot.IsOk());
    wxFileName::Mkdir(VORN_GUI_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    shot.SaveFile(wxString(VORN_GUI_SCREENSHOT_FOLDER) + "/code-editor-colouring.png", wxBITMAP_TYPE_PNG);

    // The picture shows both syntax colours.
    const wxImage image = shot.ConvertToImage();
    const auto shows = [&](const wxColour& colour) {
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                    image.GetBlue(x, y) == colour.Blue())
                    return true;
        return false;
    };
    EXPECT_TRUE(shows(toWxColour(editor->colourScheme().activeColour(3))));
    EXPECT_TRUE(shows(toWxColour(editor->colourScheme().activeColour(4))));

    editor->setContainerLexer({});
    EXPECT_EQ(editor->GetLexer(), wxSTC_LEX_NULL);
}

}  // namespace
}  // namespace vorn::gui::wx
