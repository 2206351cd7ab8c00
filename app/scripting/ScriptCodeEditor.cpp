#include "app/scripting/ScriptCodeEditor.h"

#include "app/scripting/base/ScriptContext.h"
#include "app/scripting/base/Scriptable.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/shell/AppSettings.h"

#include <wx/sizer.h>
#include <wx/stc/stc.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace jscript {

namespace {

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
bool isWordChar(int c) { return isLetterOrUnderscore(c) || (c >= '0' && c <= '9'); }
bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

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
            if (index.isInvalid() || index.row() < 0 || index.row() >= m_completions->count()) return;
            m_control->insertCompletion(m_completions->items[static_cast<std::size_t>(index.row())]);
        },
        this);
    m_control->colourScheme().changed.connect([this] { applyColours(); }, this);
    Bind(vorn::gui::wx::VORN_EVT_SETTINGS_CHANGED, [this](vorn::gui::wx::SettingsChangedEvent& event) {
        applyColours();
        event.Skip();
    });
    m_control->Bind(wxEVT_KEY_DOWN, &CodeEditor::onKeyDown, this);
    m_control->Bind(wxEVT_STC_CHARADDED, &CodeEditor::onCharAdded, this);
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
    m_control->GotoPos(caret + static_cast<int>(inserted.utf8_str().length()));
}

void CodeEditor::gotoLineColumn(int line, int column) {
    const int position = m_control->PositionFromLine(std::max(line, 0)) + std::max(column, 0);
    m_control->SetSelection(position, position);
    m_control->SetCurrentPos(position);
    m_control->EnsureCaretVisible();
}

void CodeEditor::focusEditor() { m_control->SetFocus(); }

void CodeEditor::setScriptable(vorn::IScriptable* scriptable) {
    m_scriptable = scriptable;
    if (scriptable) scriptable->destroyed.connect([this, scriptable] {
            if (m_scriptable == scriptable) m_scriptable = nullptr;
        },
        this);
}

void CodeEditor::applyColours() {
    m_control->applyColours();
    const auto colour = [this](int slot) { return vorn::gui::wx::toWxColour(m_control->colourScheme().activeColour(slot)); };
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

void CodeEditor::fillCompletions() {
    std::deque<vorn::String> names;
    Context* context = m_scriptable ? m_scriptable->scriptContext() : nullptr;
    if (context) {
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
    if (m_completions->count() == 0) return;
    m_control->autoCompleteHandler().setModel(m_completions.get());
    m_control->showAutoComplete(m_completionStart);
}

void CodeEditor::onKeyDown(wxKeyEvent& event) {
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
            if (c > 0 && c < 0x80) insertAtCaret(vorn::String(wxString(static_cast<wchar_t>(c))));
        } else {
            m_control->autoCompleteHandler().show(
                vorn::String(m_control->GetTextRange(m_completionStart, m_control->GetCurrentPos())),
                m_control->autoCompleteCaretRect());
        }
        return;
    }
    const int line = m_control->LineFromPosition(m_control->GetCurrentPos());
    if (c == '\n' && line > 0) {
        const int indentation = m_control->GetLineIndentation(line - 1);
        if (indentation != 0) {
            m_control->SetLineIndentation(line, indentation);
            m_control->GotoPos(m_control->PositionFromLine(line) + indentation);
        }
    }
}

}  // namespace jscript
