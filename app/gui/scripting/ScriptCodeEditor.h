#pragma once
// The JavaScript editor panel every script window embeds: the program's
// styled text control with the C-family lexer and the JavaScript keywords,
// folding, colours from the control's scheme, Enter keeping the line's
// indentation and Ctrl+Space listing the global names of the object's live
// script context (a fixed list of the program's globals without one), or
// after a "." the members of the object's script class, with the
// arguments of the member being called as a call tip.
//
// GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"

#include <deque>

class wxStyledTextEvent;
class wxKeyEvent;

namespace vorn {
class IScriptable;
namespace gui::wx {
class CodeEditor;
}
}  // namespace vorn

namespace jscript {

struct CompletionTraits : vorn::FieldTraits<CompletionTraits, vorn::String> {
    CompletionTraits();
    vorn::String getDisplayText(const vorn::String& text, int) const { return text; }
};
using CompletionModel = vorn::DequeModel<vorn::String, CompletionTraits>;

class CodeEditor : public vorn::gui::wx::Panel {
public:
    // A click in the fold margin folds a block header line (the control
    // does that itself); other lines stay as they are.
    explicit CodeEditor(wxWindow* parent);
    ~CodeEditor() override;

    vorn::String text() const;
    void setText(const vorn::String& text);
    // Inserts at the caret and puts the caret behind the text.
    void insertAtCaret(const vorn::String& text);
    // 0-based line; the position is the line's start plus the column.
    void gotoLineColumn(int line, int column);
    void focusEditor();
    // Whose live context the completion lists; not owned, followed until it
    // is destroyed.
    void setScriptable(vorn::IScriptable* scriptable);
    void applyColours();

    // Opens the completion list at the caret (Ctrl+Space, and a typed
    // "."): after a "." the members of the object's script class, when the
    // expression before it can be followed to one, else the globals.
    void showCompletion();
    // The call tip of the member whose call the caret is inside
    // ("setReal(value, [axes])"), shown under it; hidden when there is
    // none or the completion list is open.
    void updateCallTip();
    // That tip's text and where its member's name starts; empty for none.
    vorn::String callTipText(int& at);
    // Where the word being completed starts: left from the caret over
    // letters, "_" and white space; the caret when no letter was passed.
    int completionStart() const;

    vorn::gui::wx::CodeEditor* control() const { return m_control; }
    const CompletionModel& completions() const { return *m_completions; }

private:
    void onKeyDown(wxKeyEvent& event);
    void onCharAdded(wxStyledTextEvent& event);
    void fillCompletions();

    vorn::IScriptable* m_scriptable = nullptr;
    vorn::gui::wx::CodeEditor* m_control = nullptr;
    vorn::RCPtr<CompletionModel> m_completions;
    int m_completionStart = 0;
};

}  // namespace jscript
