// The script editor window and its code editor under Xvfb, driven through
// the real toolkit: completion, indentation, folding, the buttons, one
// window per object, and the round trip through an outside editor program
// that rewrites the temporary file.
#include "app/base/scripting/AppScriptClass.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/Scriptable.h"
#include "app/gui/scripting/EcuScriptClass.h"
#include "app/gui/scripting/JSErrorDialog.h"
#include "app/gui/scripting/ScriptCodeEditor.h"
#include "app/gui/scripting/ScriptEditorFrame.h"
#include "app/gui/scripting/WindowScriptClass.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/MemorySettings.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using jscript::ExternalScriptEditor;
using jscript::ScriptEditorFrame;
using vorn::String;
using vorn::testing_support::runLoopUntil;

namespace {

// An object owning a script, as the work pages and channel entries do.
class Holder : public vorn::IScriptable {
public:
    explicit Holder(String title, String fallback = String()) : m_title(std::move(title)), m_default(std::move(fallback)) {}
    // Every call counts, even one with the same text, so the count tells a save that was taken
    // from one that was ignored. The text is stored before scriptChanged() so that whoever reads
    // script() in response gets the new one.
    void setScript(const String& text) override {
        m_text = text;
        ++sets;
        scriptChanged();
    }
    const String& script() const override { return m_text; }
    const String& defaultScript() const override { return m_default; }
    String title() const override { return m_title; }

    int sets = 0;

private:
    String m_title;
    String m_default;
    String m_text;
};

// The settings accessor is a plain function pointer and cannot carry the fixture, so the current
// test's settings are reached through this global. It is null between tests.
vorn::testing_support::MemorySettings* g_settings = nullptr;
vorn::ISettings* testSettings() { return g_settings; }

class ScriptEditorWindow : public testing::Test {
protected:
    void SetUp() override {
        // The user's own editor stays out unless a test names one.
        environment.unset("VISUAL");
        environment.unset("EDITOR");
        g_settings = &settings;
        vorn::setAppSettingsAccessor(&testSettings);
        vorn::setAppFolderOverride(4, String::FromUTF8(documents.str().c_str()));
    }
    void TearDown() override {
        // Destroy() on a top-level frame defers the deletion to the event loop, so the list can be
        // walked here and the loop must then run until the frames are really gone.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* frame = dynamic_cast<ScriptEditorFrame*>(w)) frame->Destroy();
        runLoopUntil([] {
            for (wxWindow* w : wxTopLevelWindows)
                if (dynamic_cast<ScriptEditorFrame*>(w)) return false;
            return true;
        });
        // Comes after the frames are gone, since a live editor window could still ask for
        // settings, and the object behind the accessor dies with the fixture.
        vorn::setAppSettingsAccessor(nullptr);
        vorn::setAppFolderOverride(4, String());
        g_settings = nullptr;
    }

    // Returns once the window is on screen, because simulated mouse and key input goes to what the
    // display shows. The wait uses EXPECT since ASSERT cannot be used in a function that returns a
    // value.
    static ScriptEditorFrame* openShown(vorn::IScriptable& holder) {
        ScriptEditorFrame* window = ScriptEditorFrame::open(holder);
        EXPECT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }, 30s));
        return window;
    }
    // Clicks the middle of the target: a button of 80 by 24 at (100, 50) is hit at (140, 62). The
    // pointer move is waited for first, as the click lands wherever the pointer is at that moment.
    static void click(wxWindow* target) {
        wxUIActionSimulator mouse;
        const wxPoint at = target->GetScreenRect().GetPosition() + wxPoint(target->GetSize().x / 2, target->GetSize().y / 2);
        mouse.MouseMove(at);
        runLoopUntil([&] { return wxGetMousePosition() == at; }, 2s);
        mouse.MouseClick();
    }
    static bool gone(const vorn::IScriptable& holder) {
        return runLoopUntil([&] { return ScriptEditorFrame::existing(holder) == nullptr; }, 5s);
    }

    vorn::testing_support::TestFrame top{"script editor owner"};
    vorn::testing_support::ScopedEnvironment environment;
    vorn::testing_support::MemorySettings settings;
    vorn::testing_support::TempFolder documents{"calvix-script-editor"};
};

// Keeps the order of the completion list, so callers can check the sorting as well as the content.
std::vector<std::string> listed(const jscript::CodeEditor& editor) {
    std::vector<std::string> words;
    for (const String& w : editor.completions().items) words.push_back(w.ToStdString());
    return words;
}

}  // namespace

TEST_F(ScriptEditorWindow, CtrlSpaceListsTheProgramsGlobalsInCodeUnitOrderAndAFullStopAcceptsTheWord) {
    Holder holder(String(L"Page 1: ramp"));
    ScriptEditorFrame* window = openShown(holder);
    jscript::CodeEditor* editor = window->editor();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(editor->control()));

    wxUIActionSimulator keys;
    // Simulated keys go to whichever window has the focus, hence the wait for it above. The typed
    // text is awaited too, so that Ctrl+Space finds "tr" before the caret.
    keys.Char('t');
    keys.Char('r');
    ASSERT_TRUE(runLoopUntil([&] { return editor->text() == String(L"tr"); }, 30s));
    keys.Char(WXK_SPACE, wxMOD_CONTROL);
    ASSERT_TRUE(runLoopUntil([&] { return editor->control()->isAutoCompleteShown(); }, 30s));
    // The typed "tr" does not filter the list: all globals stay in it. "InvokeAction" leads
    // because an upper-case I (73) sorts before a lower-case a (97).
    EXPECT_EQ(listed(*editor), (std::vector<std::string>{"InvokeAction", "app", "ecu", "print", "trace", "traceDetail",
                                                          "traceError", "view", "vyn", "window"}));
    keys.Char('.');
    ASSERT_TRUE(runLoopUntil([&] { return !editor->control()->isAutoCompleteShown(); }, 30s));
    // Of the three words beginning with "tr", the first one, "trace", is highlighted. It replaces
    // the two typed letters, and the full stop follows, which puts the caret at 5 + 1 = 6.
    EXPECT_EQ(editor->text(), String(L"trace.")) << "the highlighted word, then the full stop";
    EXPECT_EQ(editor->control()->GetCurrentPos(), 6);
}

TEST_F(ScriptEditorWindow, AFullStopListsTheMembersOfTheObjectsClassAndACallTipGivesTheArguments) {
    // The members offered come from the registered script classes, so these have to be in place
    // before the editor is asked for any.
    jscript::registerAppScriptClass();
    jscript::registerEcuScriptClass();
    jscript::registerWindowScriptClass();
    Holder holder(String(L"members"));
    ScriptEditorFrame* window = openShown(holder);
    jscript::CodeEditor* editor = window->editor();
    vorn::gui::wx::CodeEditor* control = editor->control();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(control));
    const auto has = [](const std::vector<std::string>& words, const char* word) {
        return std::find(words.begin(), words.end(), word) != words.end();
    };

    wxUIActionSimulator keys;
    // Typing the full stop opens the list by itself; no Ctrl+Space is needed.
    keys.Text("ecu.");
    ASSERT_TRUE(runLoopUntil([&] { return control->isAutoCompleteShown(); }, 30s)) << editor->text().ToStdString();
    std::vector<std::string> words = listed(*editor);
    EXPECT_TRUE(has(words, "map") && has(words, "channel") && has(words, "setFileSetting") && has(words, "def"));
    EXPECT_FALSE(has(words, "app")) << "members, not globals";
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    control->hideAutoComplete();

    // Through a lookup's result: the map's own members and its bases'.
    editor->setText(String(L"var f = ecu.map(\"Fu(el\")"));
    // Completion works on the text left of the caret, so after replacing the text the caret is
    // moved to its end.
    control->GotoPos(control->GetLength());
    keys.Char('.');
    ASSERT_TRUE(runLoopUntil([&] { return control->isAutoCompleteShown(); }, 30s));
    words = listed(*editor);
    EXPECT_TRUE(has(words, "setReal") && has(words, "maximum") && has(words, "address") && has(words, "name"));
    EXPECT_FALSE(has(words, "value")) << "a map has no value of its own";
    control->hideAutoComplete();

    // The arguments of the member being called.
    editor->setText(String(L"ecu.map('Fuel').setReal"));
    control->GotoPos(control->GetLength());
    keys.Char('(');
    ASSERT_TRUE(runLoopUntil([&] { return control->isCallTipShown(); }, 30s));
    // Compared without the line breaks the label may have put in to fit its width.
    EXPECT_EQ(control->callTipPanel()->label()->unwrappedText(), "setReal(value, [axes])");
    // The comma and the square brackets belong to the arguments, so they leave the tip open. The
    // round bracket that matches the call's own ends it.
    keys.Text("1, [2, 3]");
    ASSERT_TRUE(runLoopUntil([&] { return editor->text() == String(L"ecu.map('Fuel').setReal(1, [2, 3]"); }, 30s));
    EXPECT_TRUE(control->isCallTipShown()) << "still inside the call";
    keys.Char(')');
    ASSERT_TRUE(runLoopUntil([&] { return !control->isCallTipShown(); }, 30s)) << "past the call";

    // Chains that cannot be followed offer nothing.
    struct Case {
        const wchar_t* text;
        const char* member;  // one the list must hold; empty: no list
    };
    // "maps.at(0)" is followed through a collection to its element. The refused chains end in
    // something without known members: "ecu.map" without brackets is the function itself and not
    // the map it returns, and "f()" calls a function nothing is known about.
    for (const Case& c : {Case{L"app", "convertUnits"}, Case{L"window.findViewByID('x')", "getViewProperty"},
                          Case{L"wizard", "gotoStep"}, Case{L"wizard", "findViewByTitle"}, Case{L"sequencer", "gotoItem"},
                          Case{L"item", "setProperty"},
                          Case{L"ecu.def.maps.at(0)", "getReal"}, Case{L"trace", ""}, Case{L"nothing", ""},
                          Case{L"ecu.map", ""}, Case{L"ecu.isConnected", ""}, Case{L"f()", ""}}) {
        editor->setText(String(c.text) + L".");
        control->GotoPos(control->GetLength());
        // Called directly instead of through a key, so the list is up, or refused, by the time the
        // call returns and no loop has to run before the checks.
        editor->showCompletion();
        const std::string text = String(c.text).ToStdString();
        if (*c.member) {
            EXPECT_TRUE(control->isAutoCompleteShown()) << text;
            EXPECT_TRUE(has(listed(*editor), c.member)) << text;
        } else {
            EXPECT_FALSE(control->isAutoCompleteShown()) << text;
        }
        // A list left open would make a following case that expects none fail.
        control->hideAutoComplete();
    }
}

TEST_F(ScriptEditorWindow, TheCompletionStartsAtTheFirstLetterWalkingLeftOverLettersAndBlanks) {
    Holder holder(String(L"start"));
    ScriptEditorFrame* window = openShown(holder);
    jscript::CodeEditor* editor = window->editor();
    struct Case {
        const wchar_t* text;
        int expected;
    };
    // In "a = b.cd" the full stop at 5 ends the walk, which gives 6. In "x1" the digit is no
    // letter, so nothing is passed and the start is the caret, 2. In "(  _x" the blanks are walked
    // over too, but the result is the first letter, 3, not the first blank.
    for (const Case& c : {Case{L"foo bar", 0}, Case{L"x1", 2}, Case{L"a = b.cd", 6}, Case{L"(  _x", 3}, Case{L"a  b", 0}, Case{L"", 0}}) {
        editor->setText(String(c.text));
        editor->control()->GotoPos(editor->control()->GetLength());
        EXPECT_EQ(editor->completionStart(), c.expected) << String(c.text).ToStdString();
    }
}

TEST_F(ScriptEditorWindow, ALiveContextFeedsTheCompletionWithItsGlobalNames) {
    class WithContext : public Holder {
    public:
        // The first call returns the maker, the second one makes the context. The holder owns it
        // and hands it to the editor through scriptContext().
        WithContext() : Holder(String(L"live")), context(jscript::applicationContextMaker()()) {}
        jscript::Context* scriptContext() const override { return context.get(); }
        std::unique_ptr<jscript::Context> context;
    } holder;
    ASSERT_NE(holder.context, nullptr);
    // Added in the reverse of the expected order, so a sorted list cannot come from the order in
    // which the names were set.
    holder.context->setGlobal(String(L"zeta"), 1);
    holder.context->setGlobal(String(L"Alpha"), 2);
    ScriptEditorFrame* window = openShown(holder);
    window->editor()->showCompletion();
    const std::vector<std::string> words = listed(*window->editor());
    // Gives the index of the word, or the size of the list when it is missing. That is why both
    // words are first asserted to lie below the size: comparing two positions says nothing if one
    // was not found.
    const auto at = [&](const char* w) { return std::find(words.begin(), words.end(), w) - words.begin(); };
    ASSERT_LT(at("zeta"), static_cast<long>(words.size()));
    ASSERT_LT(at("Alpha"), static_cast<long>(words.size()));
    EXPECT_LT(at("Alpha"), at("zeta"));
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end())) << "in code-unit order";
}

// In a view's own script the global "view" is an object of the view's
// class: the editor lists that class's members and gives their arguments,
// not only those every view has.
TEST_F(ScriptEditorWindow, AViewsOwnScriptCompletesTheMembersOfItsViewsClass) {
    jscript::registerWindowScriptClass();
    class WithContext : public Holder {
    public:
        WithContext() : Holder(String(L"view")), context(jscript::applicationContextMaker()()) {}
        jscript::Context* scriptContext() const override { return context.get(); }
        std::unique_ptr<jscript::Context> context;
    } holder;
    ASSERT_NE(holder.context, nullptr);
    {
        // The handles and the entered context are confined to this block, so both are released
        // again before the window opens and the editor works with the context on its own.
        v8::HandleScope handles(holder.context->isolate());
        jscript::ContextScope entered(*holder.context);
        // Both objects are ordinary script objects that differ in the function that constructed
        // them. "ComboBox" is the name of a registered view class and "Other" is not, which is
        // what the two lists below tell apart.
        jscript::Script made(holder.context.get(),
                             String(L"function ComboBox() {} var view = new ComboBox(); function Other() {}"
                                    L" var other = new Other();"),
                             nullptr);
        v8::Local<v8::Value> result;
        ASSERT_TRUE(made.run(&result, nullptr));
    }
    ScriptEditorFrame* window = openShown(holder);
    jscript::CodeEditor* editor = window->editor();
    vorn::gui::wx::CodeEditor* control = editor->control();
    // A list that is not shown counts as empty, whatever completions() may still hold from an
    // earlier request. Hiding the list afterwards keeps one call from affecting the next.
    const auto listedAfter = [&](const wchar_t* text) {
        editor->setText(String(text));
        control->GotoPos(control->GetLength());
        editor->showCompletion();
        std::vector<std::string> words = control->isAutoCompleteShown() ? listed(*editor) : std::vector<std::string>();
        control->hideAutoComplete();
        return words;
    };
    const std::vector<std::string> words = listedAfter(L"view.");
    for (const char* member : {"getItem", "items", "index", "enabled", "getViewProperty"})
        EXPECT_NE(std::find(words.begin(), words.end(), member), words.end()) << member;
    EXPECT_TRUE(listedAfter(L"other.").empty()) << "an object of no registered class offers nothing";
    ASSERT_TRUE(vorn::testing_support::focusAndWait(control));
    editor->setText(String(L"view.getItem"));
    control->GotoPos(control->GetLength());
    wxUIActionSimulator keys;
    // The tip is requested by typing the bracket, so unlike the lists above this part needs the
    // focus and a running loop.
    keys.Char('(');
    ASSERT_TRUE(runLoopUntil([&] { return control->isCallTipShown(); }, 5s));
    EXPECT_EQ(control->callTipPanel()->label()->unwrappedText(), "getItem(index)");
}

TEST_F(ScriptEditorWindow, EnterKeepsTheIndentationOfThePreviousLine) {
    Holder holder(String(L"indent"));
    ScriptEditorFrame* window = openShown(holder);
    jscript::CodeEditor* editor = window->editor();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(editor->control()));
    struct Case {
        const wchar_t* line;
        int indentation;
    };
    for (const Case& c : {Case{L"        x = 1;", 8}, Case{L"y = 2;", 0}, Case{L"  z = 3;", 2}}) {
        editor->setText(String(c.line));
        editor->control()->GotoPos(editor->control()->GetLength());
        wxUIActionSimulator keys;
        keys.Char(WXK_RETURN);
        // The line break arrives first and the blanks may follow in a later event, so the two are
        // awaited separately. The second wait is left unasserted because the check after it
        // reports the actual indentation.
        ASSERT_TRUE(runLoopUntil([&] { return editor->control()->GetLineCount() == 2; }, 30s));
        runLoopUntil([&] { return editor->control()->GetLineIndentation(1) == c.indentation; }, 2s);
        EXPECT_EQ(editor->control()->GetLineIndentation(1), c.indentation) << String(c.line).ToStdString();
        // The caret has to stand behind the inserted blanks, for "  z = 3;" two positions past the
        // start of the new line. Adding the indentation to a position works because it is made of
        // spaces; a tab would be one position but several columns.
        EXPECT_EQ(editor->control()->GetCurrentPos(), editor->control()->PositionFromLine(1) + c.indentation);
    }
}

TEST_F(ScriptEditorWindow, TheFoldMarginFoldsABlockHeaderAndNothingElse) {
    Holder holder(String(L"fold"));
    holder.setScript(String(L"var a = 1;\nfunction f() {\n  return 1;\n}\nvar b = 2;"));
    ScriptEditorFrame* window = openShown(holder);
    vorn::gui::wx::CodeEditor* control = window->editor()->control();
    ASSERT_TRUE(runLoopUntil([&] { return (control->GetFoldLevel(1) & wxSTC_FOLDLEVELHEADERFLAG) != 0; }, 30s));
    EXPECT_EQ(control->GetFoldLevel(0) & wxSTC_FOLDLEVELHEADERFLAG, 0);
    // Margin 2 is the fold margin, and its left edge lies behind the widths of margins 0 and 1.
    // With widths of 40, 0 and 16 the click goes to x = 48, at half the height of the given line.
    const auto clickMargin = [&](int line) {
        int x = 0;
        for (int m = 0; m < 2; ++m) x += control->GetMarginWidth(m);
        const int y = control->PointFromPosition(control->PositionFromLine(line)).y + control->TextHeight(line) / 2;
        wxUIActionSimulator mouse;
        const wxPoint at = control->ClientToScreen(wxPoint(x + control->GetMarginWidth(2) / 2, y));
        mouse.MouseMove(at);
        runLoopUntil([&] { return wxGetMousePosition() == at; }, 2s);
        mouse.MouseClick();
    };
    clickMargin(0);
    clickMargin(1);
    ASSERT_TRUE(runLoopUntil([&] { return !control->GetLineVisible(2); }, 30s)) << "the block folds";
    EXPECT_FALSE(control->GetFoldExpanded(1));
    EXPECT_TRUE(control->GetFoldExpanded(0)) << "a line that is no header stays as it is";
    EXPECT_TRUE(control->GetLineVisible(4));
}

TEST_F(ScriptEditorWindow, ApplyKeepsTheWindowCloseAppliesAndClosesClearEmptiesAndClosesTheSystemCloseDropsEdits) {
    Holder holder(String(L"Logger: buttons"), String(L"function onClick(checked) {\n}"));
    ScriptEditorFrame* window = openShown(holder);
    EXPECT_EQ(window->GetTitle(), wxString(L"Logger: buttons"));
    EXPECT_EQ(window->editor()->text(), String(L"function onClick(checked) {\n}")) << "an empty script shows its default";
    EXPECT_EQ(ScriptEditorFrame::open(holder), window) << "one window per object";

    click(window->applyButton());
    // A count of exactly 1 also shows that opening the window did not store the default: it was
    // merely displayed until Apply was clicked.
    ASSERT_TRUE(runLoopUntil([&] { return holder.sets == 1; }, 30s));
    EXPECT_EQ(holder.script(), String(L"function onClick(checked) {\n}")) << "applying stores the default";
    EXPECT_TRUE(window->IsShown());

    window->editor()->setText(String(L"a = 1;"));
    click(window->closeButton());
    // The old window pointer is not usable after this, which is why each later step takes a new
    // one from openShown().
    ASSERT_TRUE(gone(holder));
    EXPECT_EQ(holder.script(), String(L"a = 1;"));

    window = openShown(holder);
    EXPECT_EQ(window->editor()->text(), String(L"a = 1;"));
    window->editor()->setText(String(L"not kept"));
    // Stands for the close from the system menu. Unlike the Close button it does not pass the
    // editor's text to the object.
    window->Close();
    ASSERT_TRUE(gone(holder));
    EXPECT_EQ(holder.script(), String(L"a = 1;")) << "the system menu's close loses the edit";

    window = openShown(holder);
    // The object still holds "a = 1;" from before, so the emptied script can only be the work of
    // this click.
    click(window->clearButton());
    ASSERT_TRUE(gone(holder));
    EXPECT_EQ(holder.script(), String());
}

TEST_F(ScriptEditorWindow, AnOpenWindowFollowsTheObjectsScriptAndClosesWhenTheObjectGoes) {
    auto holder = std::make_unique<Holder>(String(L"follow"));
    ScriptEditorFrame* window = openShown(*holder);
    holder->setScript(String(L"b = 2;"));
    // No event loop runs between the change and this check: the window takes the new text while
    // setScript() is still being called.
    EXPECT_EQ(window->editor()->text(), String(L"b = 2;"));
    const Holder* address = holder.get();
    holder.reset();
    EXPECT_TRUE(gone(*address));
    // The lookup by object can come up empty before wx has deleted the frame, so the top-level
    // windows are searched as well.
    EXPECT_TRUE(runLoopUntil([] {
        for (wxWindow* w : wxTopLevelWindows)
            if (dynamic_cast<ScriptEditorFrame*>(w)) return false;
        return true;
    }, 5s));
}

TEST_F(ScriptEditorWindow, WithoutAnOutsideEditorItsButtonIsDisabledAndSaysHowToSetOne) {
    Holder holder(String(L"no editor"));
    ScriptEditorFrame* window = openShown(holder);
    EXPECT_EQ(window->externalButton()->GetLabel(), wxString(L"Edit in External Editor"));
    EXPECT_FALSE(window->externalButton()->IsEnabled());
    // The tooltip names the setting, so a user who finds the button disabled can see what to fill
    // in.
    EXPECT_NE(window->externalButton()->GetToolTipText().Find(wxT("ScriptEditor/externalEditor")), wxNOT_FOUND);
    // Called past the disabled button, it still refuses: it returns false and leaves no outside
    // editor object behind.
    EXPECT_FALSE(window->editExternally());
    EXPECT_EQ(ExternalScriptEditor::existing(holder), nullptr);
}

// With the setting empty the user's VISUAL, else EDITOR, is the outside
// editor, split at white space; the setting wins over both.
TEST_F(ScriptEditorWindow, AnEmptySettingTakesTheEditorOfTheEnvironment) {
    struct Case {
        const char* name;
        const char* setting;
        // nullopt means that the variable is not set at all, which is a different case from one
        // that is set but blank.
        std::optional<std::string> visual, editor;
        std::vector<std::string> command;
    };
    // The setting is split at line breaks, so "code\n--wait" gives two arguments. The variables
    // are split at white space with quoted parts kept whole: "'/opt/My Editor/edit' --wait" gives
    // two arguments and not three. A variable that yields no usable command passes the choice on
    // to the next one.
    const Case cases[] = {
        {"VISUAL first", "", "gvim -f", "nano", {"gvim", "-f"}},
        {"EDITOR without VISUAL", "", std::nullopt, "  kate  --block ", {"kate", "--block"}},
        {"quoted words", "", "'/opt/My Editor/edit' --wait", "nano", {"/opt/My Editor/edit", "--wait"}},
        {"an unclosed quote gives way", "", "\"gvim -f", "nano", {"nano"}},
        {"a blank VISUAL gives way", "", " ", "mousepad", {"mousepad"}},
        {"the setting before both", "code\n--wait", "gvim", "nano", {"code", "--wait"}},
        {"none at all", "", std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setValue(String(jscript::kExternalEditorSetting), vorn::Variant(String(c.setting)));
        for (const auto& [name, value] : {std::pair{"VISUAL", c.visual}, std::pair{"EDITOR", c.editor}}) {
            if (value)
                environment.set(name, *value);
            else
                environment.unset(name);
        }
        std::vector<std::string> command;
        for (const String& argument : jscript::externalEditorCommand()) command.push_back(vorn::toUtf8(argument));
        EXPECT_EQ(command, c.command);
    }

    // Clicked with EDITOR naming a program that copies the reply over the
    // file it is given: the script takes the reply.
    settings.setValue(String(jscript::kExternalEditorSetting), vorn::Variant(String()));
    const std::string reply = documents.file("reply.txt");
    // The stream is a temporary, closed at the end of the statement, so the reply is complete on
    // disk before any program reads it.
    std::ofstream(reply, std::ios::binary) << "y = 7;\n";
    environment.unset("VISUAL");
    // Quoted: the variable splits at white space, and the folder may hold some.
    environment.set("EDITOR", "/bin/cp '" + reply + "'");
    Holder holder(String(L"from the environment"));
    holder.setScript(String(L"y = 1;"));
    ScriptEditorFrame* window = openShown(holder);
    ASSERT_TRUE(window->externalButton()->IsEnabled());
    // The file's path is added as the last argument, which makes the command "/bin/cp reply file".
    // The copy runs in another process, so the change is awaited with the loop running.
    click(window->externalButton());
    EXPECT_TRUE(runLoopUntil([&] { return holder.script() == String(L"y = 7;\n"); }, 10s));
}

TEST_F(ScriptEditorWindow, AnOutsideEditorsSaveReachesTheObjectAndTheWindowAndTheFileGoesWithTheObject) {
    // The outside editor: a program that saves the text of the file named
    // REPLY next to it over the file it is given, as editors save (a new
    // file moved over the old one).
    const std::string reply = documents.file("reply.txt");
    // Splitting at line breaks keeps the shell script, blanks included, as one argument. The
    // file's path is added after it, and "sh -c" gives the first argument behind its script the
    // name $0. Since the move replaces the file, the change has to be noticed by path and not
    // through the old file.
    settings.setValue(String(jscript::kExternalEditorSetting),
                      vorn::Variant(String(String::FromUTF8(("/bin/sh\n-c\ncat '" + reply + "' > \"$0.new\" && mv \"$0.new\" \"$0\"").c_str()))));
    auto holder = std::make_unique<Holder>(String(L"Logger:  Ramp Up!"));
    holder->setScript(String(L"x = 1;"));
    ScriptEditorFrame* window = openShown(*holder);
    ASSERT_TRUE(window->externalButton()->IsEnabled());

    std::ofstream(reply, std::ios::binary) << "x = 2;\n";
    click(window->externalButton());
    ASSERT_TRUE(runLoopUntil([&] { return holder->script() == String(L"x = 2;\n"); }, 10s));
    EXPECT_EQ(window->editor()->text(), String(L"x = 2;\n"));
    ExternalScriptEditor* external = ExternalScriptEditor::existing(*holder);
    ASSERT_NE(external, nullptr);
    const String path = external->filePath();
    const String name = path.AfterLast(L'/');
    // The part of the title before the colon is dropped and the rest lower-cased, with other
    // characters turned into underscores: "Ramp Up!" becomes "ramp_up_", and one more underscore
    // separates it from what follows.
    EXPECT_TRUE(name.StartsWith(wxT("ramp_up__"))) << name.ToStdString();
    EXPECT_TRUE(name.EndsWith(wxT(".js")));
    // 9 characters from the title, 32 that follow them and 3 for ".js" make 44.
    EXPECT_EQ(name.length(), std::string("ramp_up__").size() + 32 + 3);
    EXPECT_NE(path.Find(wxT("/Scripts/Temp/")), wxNOT_FOUND);
    const int sets = holder->sets;

    // The same text saved again changes nothing.
    window->Close();
    ASSERT_TRUE(gone(*holder));
    // The outside editor belongs to the object and not to the window, so it outlives the closed
    // one and the new window goes on with the same file.
    window = openShown(*holder);
    // The reply still holds "x = 2;\n", so the next save changes the write time and nothing else.
    // That time is the only sign that the program has finished.
    const uint64_t before = vorn::lastWriteTime(path);
    click(window->externalButton());
    ASSERT_TRUE(runLoopUntil([&] { return vorn::lastWriteTime(path) != before; }, 10s)) << "the editor saved";
    // Asked for directly, so the changed time has certainly been looked at before the count is
    // compared. Otherwise an unchanged count could merely mean that nobody had checked yet.
    external->checkFileTime();
    EXPECT_EQ(holder->sets, sets);
    std::ofstream(reply, std::ios::binary) << "x = 3;\n";
    click(window->externalButton());
    ASSERT_TRUE(runLoopUntil([&] { return holder->script() == String(L"x = 3;\n"); }, 10s));
    // One more than the count taken before both saves, so the first was not picked up late either.
    EXPECT_EQ(holder->sets, sets + 1) << "the save of the same text was not taken";
    EXPECT_EQ(window->editor()->text(), String(L"x = 3;\n"));
    EXPECT_EQ(ExternalScriptEditor::existing(*holder), external) << "one outside file per object";

    // A change here is written to the file for the outside editor.
    holder->setScript(String(L"y = 4;"));
    // The file is already written when setScript() returns, so no loop has to run first.
    EXPECT_EQ(vorn::readTextFileUtf8(path), String(L"y = 4;"));

    holder.reset();
    EXPECT_FALSE(vorn::fileExists(path)) << "the file goes with the object";
}

// The script error window's "&Goto Error" as the program installs it: the
// owner's editor opens with the caret on the error and the focus in the
// text; once the owner is destroyed its row opens nothing.
TEST_F(ScriptEditorWindow, GotoErrorOpensTheOwnersEditorAtTheErrorUntilTheOwnerIsDestroyed) {
    // These calls set hooks that hold for the whole process. The end of the test clears them
    // again.
    ScriptEditorFrame::install();
    installScriptErrorWindow();
    auto holder = std::make_unique<Holder>(String(L"Page: failing"));
    holder->setScript(String(L"var a = 1;\nvar b = 2;\n    throw 'x';\n"));
    const vorn::IScriptable* owner = holder.get();
    jscript::JSError error;
    error.owner = owner;
    // Lines count from 1 and columns from 0. The third line starts with four blanks, so column 4
    // is the t of "throw".
    error.line = 3;
    error.column = 4;
    error.message = String(L"x");
    jscript::postScriptError(error);
    // The error is posted, not shown on the spot: the window and its row appear when the event
    // loop gets to them.
    ASSERT_TRUE(runLoopUntil([] { return JSErrorDialog::existing() && JSErrorDialog::existing()->model()->count() == 1; }, 30s));
    JSErrorDialog* errors = JSErrorDialog::existing();
    ASSERT_TRUE(runLoopUntil([&] { return errors->IsShownOnScreen(); }, 30s));
    // The Goto button depends on a selected row, so one is chosen and the button awaited before
    // the click.
    errors->grid()->setSelection(vorn::ModelSelection(vorn::ModelIndex(0, 0)));
    ASSERT_TRUE(runLoopUntil([&] { return errors->gotoButton()->IsEnabled(); }, 30s));
    click(errors->gotoButton());
    ASSERT_TRUE(runLoopUntil([&] { return ScriptEditorFrame::existing(*holder) != nullptr; }, 30s));
    ScriptEditorFrame* window = ScriptEditorFrame::existing(*holder);
    ASSERT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }, 30s));
    wxStyledTextCtrl* text = window->editor()->control();
    EXPECT_EQ(text->GetCurrentLine(), 2) << "the 1-based line 3";
    // The distance from the start of the line is the error's column, taken over unchanged, while
    // the line was lowered by one.
    EXPECT_EQ(text->GetCurrentPos() - text->PositionFromLine(2), 4);
    EXPECT_TRUE(runLoopUntil([&] { return vorn::gui::wx::App::instance().focusWindow() == text; }, 30s));

    holder.reset();
    ASSERT_TRUE(gone(*static_cast<const Holder*>(owner)));
    EXPECT_FALSE(errors->gotoButton()->IsEnabled()) << "the owner is gone";
    // The row itself stays in the list after its owner is destroyed. Its owner is cleared, so
    // nothing can be opened through it.
    EXPECT_EQ(errors->model()->items[0].owner, nullptr);
    // Goes past the disabled button to the action itself, which must also do nothing for a row
    // without an owner.
    errors->gotoError(0);
    EXPECT_EQ(ScriptEditorFrame::existing(*static_cast<const Holder*>(owner)), nullptr);

    // The hooks are cleared before the window is destroyed, so an error arriving in between cannot
    // bring up a new one, and later tests do not inherit them.
    jscript::setScriptErrorDelivery(nullptr);
    vorn::setScriptEditorOpener({});
    JSErrorDialog::setErrorOpener({});
    errors->Destroy();
    // The deletion is deferred, so the loop runs until the window has gone and a later test does
    // not find it still there.
    runLoopUntil([] { return JSErrorDialog::existing() == nullptr; }, 5s);
}
