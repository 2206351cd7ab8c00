/*
 * Hosts the styled text control for scripts and works out completion lists and call tips by
 * reading the text to the left of the caret. Typed characters and Ctrl+Space reach
 * showCompletion(), which first fixes where the word starts, then fills the shared model with
 * member names or globals, and only then opens the list. Member names come from following a chain
 * such as a name, a dot and a call back to its global, and then forward through the registered
 * class tables. The call tip uses the same chain lookup, but starts from the innermost open
 * bracket. List and tip exclude each other, so the tip is worked out again when the list closes.
 */
#include "app/gui/scripting/ScriptCodeEditor.h"

#include "app/base/scripting/ScriptClassMembers.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/Scriptable.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/shell/AppSettings.h"

#include <wx/sizer.h>
#include <wx/stc/stc.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace jscript {

namespace {

// The lexer splits each list at blanks. Adjacent literals are joined without a separator, so every
// piece that another follows must end in a blank, or "true" and "typeof" would become one word.
// Words of this list get the style wxSTC_C_WORD, those of the next one wxSTC_C_WORD2, which
// applyColours() gives different colours.
constexpr const char* kKeywords =
    "break case continue default delete do else export false for function if in new null return switch this true "
    "typeof var void while with const try catch finally throw instanceof abstract boolean byte char class double "
    "extends final float goto implements import int interface long native package private protected public short "
    "static super synchronized throws transient volatile enum debugger yield let ";
constexpr const char* kClassKeywords = "Math String Object Number Regexp";

// The program's own globals, listed when the object has no live context.
constexpr const wchar_t* kFixedGlobals[] = {L"app",   L"ecu",         L"vyn",        L"InvokeAction", L"print",
                                            L"trace", L"traceDetail", L"traceError", L"view",         L"window"};

bool isLetterOrUnderscore(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// Only ASCII letters, digits and "_" count, so a byte of a multi-byte UTF-8 character ends a word.
bool isWordChar(int c) { return isLetterOrUnderscore(c) || (c >= '0' && c <= '9'); }
bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Gives 0 for a position before the text, so callers may look at p - 1 without testing p for zero
// first. The mask keeps bytes from 0x80 up in the range 128 to 255 instead of letting them turn
// negative.
int charAt(wxStyledTextCtrl& control, int position) {
    return position < 0 ? 0 : control.GetCharAt(position) & 0xFF;
}

int skipBlanksLeft(wxStyledTextCtrl& control, int end) {
    while (end > 0 && isBlank(charAt(control, end - 1))) --end;
    return end;
}

// Where the bracket group that closes just before end opens; -1 when it
// does not. Quoted texts inside are passed over whole.
int groupStart(wxStyledTextCtrl& control, int end, int open, int close) {
    // The character just before end must be the closing bracket, as both callers check; the count
    // then starts at one. In "f(g(1), 2)" with end 10 the count goes 1 at position 9, 2 at 5, 1 at
    // 3 and 0 at 1, so the result is 1.
    int depth = 0;
    for (int p = end - 1; p >= 0; --p) {
        const int c = charAt(control, p);
        if (c == '"' || c == '\'') {
            // A quote met while going left is the end of a text, so the search goes on to the same
            // quote character that has no backslash before it. Brackets inside the text therefore
            // never reach the count.
            int q = p - 1;
            while (q >= 0 && !(charAt(control, q) == c && charAt(control, q - 1) != '\\')) --q;
            if (q < 0) return -1;
            p = q;
        } else if (c == close) {
            ++depth;
        } else if (c == open && --depth == 0) {
            return p;
        }
    }
    return -1;
}

// The class name of the object a global of the live context holds (its
// constructor's name: "ComboBox" for a combo box view's object); empty
// for none or for a value that is no object.
std::string globalClassName(const Context& context, const std::string& name) {
    v8::Isolate* isolate = context.isolate();
    // The isolate has to be entered before handles are made in it, and the context before its
    // global object is read. These scopes undo themselves in reverse order on every return.
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> local = context.localContext();
    v8::Context::Scope entered(local);
    // Reading a global can throw, for instance from a getter. The exception stays in this block,
    // and the failed ToLocal() below turns it into an empty name.
    v8::TryCatch tryCatch(isolate);
    v8::Local<v8::String> key;
    v8::Local<v8::Value> value;
    if (!v8::String::NewFromUtf8(isolate, name.c_str()).ToLocal(&key) ||
        !local->Global()->Get(local, key).ToLocal(&value) || !value->IsObject())
        return std::string();
    // The conversion to UTF-8 can fail and leave a null pointer, hence the test before the string
    // is built.
    const v8::String::Utf8Value text(isolate, value.As<v8::Object>()->GetConstructorName());
    return *text ? std::string(*text, size_t(text.length())) : std::string();
}

// One name of the chain, and whether the text has call brackets after it.
struct ChainLink {
    std::string name;
    bool call = false;
};

// The script class of what the expression ending at end gives: a chain of
// names, member reads and calls that starts at a global whose class is
// registered, followed through each member's result class without running
// anything. A global of the script's live context whose object is of a
// registered class (a view's own object) starts at that class. Empty when
// the chain cannot be followed.
std::string classOfChainBefore(wxStyledTextCtrl& control, int end, const Context* context) {
    // Links are gathered from right to left and turned round afterwards. For "app.item(1)" the
    // first pass jumps from ")" to its "(", reads "item" and marks it as a call. The dot before it
    // leads to a second pass that reads "app", and with no further dot the loop ends. Reversed,
    // the chain is "app", then "item" with a call.
    std::vector<ChainLink> links;
    int p = end;
    for (;;) {
        p = skipBlanksLeft(control, p);
        ChainLink link;
        if (charAt(control, p - 1) == ')') {
            p = groupStart(control, p, '(', ')');
            if (p < 0) return std::string();
            p = skipBlanksLeft(control, p);
            link.call = true;
        }
        int start = p;
        while (start > 0 && isWordChar(charAt(control, start - 1))) --start;
        // Anything but a name ends the attempt: after "list[0]" there is no word to read, and "12"
        // does not start with a letter.
        if (start == p || !isLetterOrUnderscore(charAt(control, start))) return std::string();
        link.name = std::string(control.GetTextRange(start, p).utf8_str().data());
        links.push_back(std::move(link));
        p = skipBlanksLeft(control, start);
        if (charAt(control, p - 1) != '.') break;
        --p;
    }
    std::reverse(links.begin(), links.end());
    // The tables tell the class of a global object, not what a global function returns, so a chain
    // that begins with a call has no known start.
    if (links.front().call) return std::string();
    std::string scriptClass = globalScriptObjectClass(links.front().name);
    // The live object wins over the fixed table, but only when its constructor's name has
    // registered members. Otherwise the class found by name stays in force.
    if (context) {
        const std::string live = globalClassName(*context, links.front().name);
        if (!live.empty() && !scriptClassMembers(live).empty()) scriptClass = live;
    }
    for (std::size_t i = 1; i < links.size() && !scriptClass.empty(); ++i) {
        ScriptMemberInfo member;
        // The written form must match the kind of member: a method without brackets, or a property
        // with them, ends the chain. The result class of each member is where the next name is
        // looked up, and an empty one stops the loop and is returned as "not known".
        if (!findScriptMember(scriptClass, links[i].name, member) || member.method != links[i].call) return std::string();
        scriptClass = member.resultClass;
    }
    return scriptClass;
}

// The position of the "." that the word starting at start follows; -1
// when it follows none.
int memberDot(wxStyledTextCtrl& control, int start) {
    // Blanks between the dot and the word are allowed. The result is the dot's own position, which
    // classOfChainBefore() takes as its end, so that it reads only what stands to the left of the
    // dot.
    const int p = skipBlanksLeft(control, start);
    return charAt(control, p - 1) == '.' ? p - 1 : -1;
}

}  // namespace

CompletionTraits::CompletionTraits() {
    addColumn(vorn::tr("Name")).displayTextFunction = [](const vorn::String& s) { return s; };
}

CodeEditor::CodeEditor(wxWindow* parent)
    : Panel(parent, wxT("CodeEditor"), wxTAB_TRAVERSAL), m_completions(new CompletionModel()) {
    SetBackgroundColour(vorn::gui::wx::themeColour(15));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_control = new vorn::gui::wx::CodeEditor(this);
    sizer->Add(m_control, 1, wxEXPAND);
    SetSizer(sizer);

    m_control->SetUseHorizontalScrollBar(false);
    // StyleClearAll copies the default style over all the others, so it has to run before
    // applyColours() sets the single styles below.
    m_control->StyleClearAll();
    m_control->SetLexer(wxSTC_LEX_CPP);
    m_control->SetProperty(wxT("fold.compact"), wxT("1"));
    m_control->SetProperty(wxT("fold.preprocessor"), wxT("1"));
    m_control->SetKeyWords(0, wxString::FromUTF8(kKeywords));
    m_control->SetKeyWords(1, wxString::FromUTF8(kClassKeywords));
    m_control->SetProperty(wxT("fold"), wxT("1"));
    applyColours();

    m_control->autoCompleteHandler().setModel(m_completions.get());
    m_control->autoCompleteHandler().setAutoSelect(true);
    m_control->autoCompleteHandler().setMatchMode(1);
    m_control->autoCompleteSelected().connect(
        [this](vorn::ModelIndex index) {
            // The row is checked against the model as it is now, because the model is refilled for
            // each new completion and an index outside it has no text to insert.
            if (index.isInvalid() || index.row() < 0 || index.row() >= m_completions->count()) return;
            m_control->insertCompletion(m_completions->items[static_cast<std::size_t>(index.row())]);
        },
        this);
    m_control->colourScheme().changed.connect([this] { applyColours(); }, this);
    Bind(vorn::gui::wx::VORN_EVT_SETTINGS_CHANGED, [this](vorn::gui::wx::SettingsChangedEvent& event) {
        // Skip lets other handlers of the settings event run as well.
        applyColours();
        event.Skip();
    });
    m_control->Bind(wxEVT_KEY_DOWN, &CodeEditor::onKeyDown, this);
    m_control->Bind(wxEVT_STC_CHARADDED, &CodeEditor::onCharAdded, this);
    // No tip is shown while the list is open, so closing the list is the moment to bring back the
    // tip of the call the caret is in.
    m_control->autoCompleteClosed.connect([this] { updateCallTip(); }, this);
    // Hover notices go no further than here.
    m_control->Bind(wxEVT_STC_DWELLSTART, [](wxStyledTextEvent&) {});
    m_control->Bind(wxEVT_STC_DWELLEND, [](wxStyledTextEvent&) {});
}

CodeEditor::~CodeEditor() = default;

vorn::String CodeEditor::text() const { return vorn::String(m_control->GetText()); }

void CodeEditor::setText(const vorn::String& text) { m_control->SetText(text); }

void CodeEditor::insertAtCaret(const vorn::String& text) {
    const int caret = m_control->GetCurrentPos();
    const wxString inserted(text);
    m_control->InsertText(caret, inserted);
    // Positions in the control count UTF-8 bytes, not characters, so the caret moves by the
    // encoded length: an inserted "é" moves it by 2.
    m_control->GotoPos(caret + static_cast<int>(inserted.utf8_str().length()));
}

void CodeEditor::gotoLineColumn(int line, int column) {
    // Negative values count as 0. The column is added to a byte position, so it counts bytes too.
    const int position = m_control->PositionFromLine(std::max(line, 0)) + std::max(column, 0);
    m_control->SetSelection(position, position);
    m_control->SetCurrentPos(position);
    m_control->EnsureCaretVisible();
}

void CodeEditor::focusEditor() { m_control->SetFocus(); }

void CodeEditor::setScriptable(vorn::IScriptable* scriptable) {
    m_scriptable = scriptable;
    // The handler keeps the pointer it was made for and only compares it. If the editor has since
    // moved on to another object, the end of the earlier one leaves the current one set.
    if (scriptable) scriptable->destroyed.connect([this, scriptable] {
            if (m_scriptable == scriptable) m_scriptable = nullptr;
        },
        this);
}

void CodeEditor::applyColours() {
    m_control->applyColours();
    const auto colour = [this](int slot) { return vorn::gui::wx::toWxColour(m_control->colourScheme().activeColour(slot)); };
    // wxSTC_STYLE_DEFAULT is 32 and so lies outside this loop, which is why its background is set
    // on its own below. The numbers given to colour() are slots of the control's active scheme, so
    // a changed scheme takes effect just by running this again.
    for (int style = 0; style <= 27; ++style) m_control->StyleSetBackground(style, colour(0));
    m_control->StyleSetBackground(wxSTC_STYLE_DEFAULT, colour(0));
    m_control->StyleSetForeground(wxSTC_STYLE_DEFAULT, colour(2));
    const std::pair<int, int> styles[] = {
        {wxSTC_C_DEFAULT, 2},       {wxSTC_C_STRING, 4},       {wxSTC_C_STRINGEOL, 5},      {wxSTC_C_NUMBER, 6},
        {wxSTC_C_WORD, 10},         {wxSTC_C_OPERATOR, 8},     {wxSTC_C_COMMENT, 9},        {wxSTC_C_COMMENTDOC, 9},
        {wxSTC_C_COMMENTLINE, 9},   {wxSTC_C_COMMENTLINEDOC, 9}, {wxSTC_C_WORD2, 11},       {wxSTC_C_PREPROCESSOR, 15},
        {wxSTC_C_IDENTIFIER, 12},   {wxSTC_C_GLOBALCLASS, 12},
    };
    for (const auto& [style, slot] : styles) m_control->StyleSetForeground(style, colour(slot));
    m_control->Refresh();
}

int CodeEditor::completionStart() const {
    const int caret = m_control->GetCurrentPos();
    int start = caret;
    for (int p = caret - 1; p >= 0; --p) {
        const int c = m_control->GetCharAt(p) & 0xFF;
        if (c == 0) break;
        if (isLetterOrUnderscore(c))
            start = p;
        else if (!isBlank(c))
            break;
    }
    return start;
}

// Uses m_completionStart, so that must be set first. When a dot precedes the word but the
// expression cannot be followed, the list stays empty; globals would be wrong there.
void CodeEditor::fillCompletions() {
    std::deque<vorn::String> names;
    Context* context = m_scriptable ? m_scriptable->scriptContext() : nullptr;
    const int dot = memberDot(*m_control, m_completionStart);
    if (dot >= 0) {
        // After a ".": the members of the object's class, when the
        // expression before it can be followed to one.
        const std::string scriptClass = classOfChainBefore(*m_control, dot, context);
        if (!scriptClass.empty())
            for (const ScriptMemberInfo& member : scriptClassMembers(scriptClass))
                names.push_back(vorn::String::FromUTF8(member.name.c_str()));
    } else if (context) {
        for (vorn::String& name : context->globalNames()) names.push_back(std::move(name));
    } else {
        for (const wchar_t* name : kFixedGlobals) names.emplace_back(name);
    }
    // Code-unit order: upper-case letters before lower-case ones.
    std::sort(names.begin(), names.end(),
              [](const vorn::String& a, const vorn::String& b) { return a.ToStdWstring() < b.ToStdWstring(); });
    m_completions->clear();
    m_completions->items = std::move(names);
    if (m_completions->count() > 0) m_completions->notifyAllChanged();
}

void CodeEditor::showCompletion() {
    m_completionStart = completionStart();
    fillCompletions();
    // With nothing to offer, the call tip on screen is left as it is.
    if (m_completions->count() == 0) return;
    m_control->hideCallTip();
    m_control->autoCompleteHandler().setModel(m_completions.get());
    m_control->showAutoComplete(m_completionStart);
}

vorn::String CodeEditor::callTipText(int& at) {
    // The innermost "(" still open before the caret.
    int open = -1;
    // Walks left and jumps over closed groups whole. With the caret at the end of "axis.move(f(1),
    // " the group "(1)" is skipped, the walk goes on at "f", and the next "(" is the one behind
    // "move".
    for (int p = m_control->GetCurrentPos(); p > 0 && open < 0;) {
        const int c = charAt(*m_control, p - 1);
        if (c == ')') {
            p = groupStart(*m_control, p, '(', ')');
            if (p < 0) return vorn::String();
        } else if (c == '"' || c == '\'') {
            int q = p - 2;
            while (q >= 0 && charAt(*m_control, q) != c) --q;
            if (q < 0) return vorn::String();
            p = q;
        } else if (c == '(') {
            open = p - 1;
        } else {
            --p;
        }
    }
    if (open < 0) return vorn::String();
    const int end = skipBlanksLeft(*m_control, open);
    int start = end;
    while (start > 0 && isWordChar(charAt(*m_control, start - 1))) --start;
    // A bracket without a name before it, or a name without a dot before that, gives no tip: only
    // members have a signature to look up.
    const int dot = start < end ? memberDot(*m_control, start) : -1;
    if (dot < 0) return vorn::String();
    const std::string scriptClass =
        classOfChainBefore(*m_control, dot, m_scriptable ? m_scriptable->scriptContext() : nullptr);
    ScriptMemberInfo member;
    const std::string name(m_control->GetTextRange(start, end).utf8_str().data());
    if (scriptClass.empty() || !findScriptMember(scriptClass, name, member) || !member.method) return vorn::String();
    // Written only on success, so the caller's value stays unchanged whenever the text is empty.
    at = start;
    return vorn::String::FromUTF8(memberSignature(member).c_str());
}

void CodeEditor::updateCallTip() {
    int at = -1;
    const vorn::String tip = m_control->isAutoCompleteShown() ? vorn::String() : callTipText(at);
    if (tip.isEmpty())
        m_control->hideCallTip();
    else
        m_control->showCallTip(at, tip);
}

void CodeEditor::onKeyDown(wxKeyEvent& event) {
    // The modifiers must be exactly Ctrl; with Shift held as well the key goes on to the control.
    // Not skipping the event here keeps the control from handling the key too.
    if (event.GetKeyCode() == WXK_SPACE && event.GetModifiers() == wxMOD_CONTROL) {
        showCompletion();
        return;
    }
    event.Skip();
}

void CodeEditor::onCharAdded(wxStyledTextEvent& event) {
    event.Skip();
    const int c = event.GetKey();
    if (m_control->isAutoCompleteShown()) {
        if (!isWordChar(c)) {
            // The accepted word replaces what was typed from the start,
            // the typed character included; it goes back behind the word.
            m_control->acceptAutoComplete();
            // With "app" selected, typing "ap." gives "app" and then "app." once the dot is put
            // back. Only ASCII characters from 1 to 127 are put back.
            if (c > 0 && c < 0x80) insertAtCaret(vorn::String(wxString(static_cast<wchar_t>(c))));
            // Text inserted by the program raises no character event, so the list for the new dot
            // has to be opened from here.
            if (c == '.') showCompletion();
            updateCallTip();
        } else {
            // The list stays open and is narrowed to the text between the completion's start and
            // the caret, which already holds the new character.
            m_control->autoCompleteHandler().show(
                vorn::String(m_control->GetTextRange(m_completionStart, m_control->GetCurrentPos())),
                m_control->autoCompleteCaretRect());
        }
        return;
    }
    if (c == '.') showCompletion();
    updateCallTip();
    const int line = m_control->LineFromPosition(m_control->GetCurrentPos());
    // The event comes after the line break is in the text, so the caret is on the new line and the
    // indentation to copy is that of the line above. The test for line > 0 keeps line - 1 valid.
    if (c == '\n' && line > 0) {
        const int indentation = m_control->GetLineIndentation(line - 1);
        if (indentation != 0) {
            m_control->SetLineIndentation(line, indentation);
            m_control->GotoPos(m_control->PositionFromLine(line) + indentation);
        }
    }
}

}  // namespace jscript
