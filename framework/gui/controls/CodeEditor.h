#pragma once
// The editor of scripts, formulas, aspect code and parser scripts: the
// Scintilla control set up one fixed way, coloured from a scheme of sixteen
// theme-aware colours, with a fold margin, a completion popup and call tips.
// What is particular to a language (lexer, keywords, which syntax slot each
// lexer style uses) is set by the window that owns the editor. GUI thread
// only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/controls/Panel.h"

#include <wx/stc/stc.h>

#include <array>
#include <functional>
#include <memory>

namespace vorn::gui::wx {

class AutoCompleteHandler;
class Label;
class TransientFrame;

// Three sets of sixteen colours: the light and dark defaults and the active
// set the editor paints with. Slot 0 background, 1 fold margin, 2 text,
// 13 indicator 0, 14 indentation guides; 3-12 and 15 are syntax colours.
class CodeEditorColourScheme : public GuardedObject, public IColourObserver {
public:
    static constexpr int kSlots = 16;
    using Set = std::array<SmartColour, kSlots>;

    // Light and dark defaults; the active set is a copy of the set of the
    // current theme.
    CodeEditorColourScheme();
    ~CodeEditorColourScheme() override;
    CodeEditorColourScheme(const CodeEditorColourScheme&) = delete;
    CodeEditorColourScheme& operator=(const CodeEditorColourScheme&) = delete;

    // The process-wide scheme, made on first use from any thread; the user's
    // colour preferences write its active set.
    static CodeEditorColourScheme& instance();
    // The reference texts of the defaults ("System/Window", "DodgerBlue").
    static const char* lightDefault(int slot);
    static const char* darkDefault(int slot);

    const Set& light() const { return m_light; }
    const Set& dark() const { return m_dark; }
    const Set& active() const { return m_active; }
    const SmartColour& activeColour(int slot) const { return m_active.at(static_cast<std::size_t>(slot)); }
    void setActiveColour(int slot, const SmartColour& colour);
    // Copies the other's three sets; one change notification.
    void copyFrom(const CodeEditorColourScheme& other);

    // A colour of the active set changed (set here or behind a followed
    // source such as a system colour).
    Signal<> changed;

    void colourChanged(IColourSource* source) override;
    void sourceReplaced(IColourSource* old, IColourSource* replacement) override;

private:
    void observeActive(bool on);

    Set m_light;
    Set m_dark;
    Set m_active;
    bool m_quiet = false;
};

// The body of a call tip: a one-pixel frame in the border colour around the
// tip background, the text wrapped at 400 pixels.
class CallTipPanel : public Panel {
public:
    CallTipPanel(wxWindow* parent, const wxString& text);

    Label* label() const { return m_label; }
    Panel* inner() const { return m_inner; }

private:
    Panel* m_inner = nullptr;
    Label* m_label = nullptr;
};

class CodeEditor : public wxStyledTextCtrl, public GuardedObject {
public:
    // Colours a range of the text when the lexer is the container lexer.
    using StyleFunction = std::function<void(CodeEditor& editor, int start, int end)>;

    explicit CodeEditor(wxWindow* parent);
    ~CodeEditor() override;

    void applyColours();
    // Takes the scheme's three sets; the active set becomes a fresh copy of
    // the scheme's active set.
    void setColourScheme(const CodeEditorColourScheme& scheme);
    const CodeEditorColourScheme& colourScheme() const { return *m_scheme; }

    // ---- completion -----------------------------------------------------------------
    // Lists the completions of the text from start to the caret under the caret.
    void showAutoComplete(int startPosition);
    // Announces the popup's current entry (selection signal), then hides it.
    void acceptAutoComplete();
    void hideAutoComplete();
    // The text from the completion start to the caret becomes text; the caret
    // goes behind it.
    void insertCompletion(const String& text);
    bool isAutoCompleteShown() const;
    AutoCompleteHandler& autoCompleteHandler() { return *m_autoComplete; }
    // The popup's selection signal: the chosen entry of the handler's model.
    Signal<ModelIndex>& autoCompleteSelected();
    int autoCompleteStart() const { return m_autoCompleteStart; }
    const wxRect& autoCompleteCaretRect() const { return m_caretRect; }

    // ---- call tips ------------------------------------------------------------------
    // A tip under the line of position; replaces a tip already shown.
    void showCallTip(int position, const wxString& text);
    void hideCallTip();
    bool isCallTipShown() const;
    CallTipPanel* callTipPanel() const;

    // ---- owners' set-up -------------------------------------------------------------
    // Switches to the container lexer: the function colours each range the
    // control asks for. An empty function goes back to no lexer.
    void setContainerLexer(StyleFunction function);

    String text() const;
    String lineText(int line) const;
    // Puts the text in place of the selection (at the caret when there is
    // none) and the caret right after it.
    void insertAtCaret(const String& text);

    bool hasThemedBorder() const { return m_themedBorder; }
    bool isModified() const { return m_modified; }
    void setModified(bool on) { m_modified = on; }

    // Keys the editor keeps from the window's accelerators.
    static bool isReservedKey(int keyCode, int modifiers);
    static int reservedKeyCount();

    Signal<> textChanged;
    Signal<> focusLost;
    // Focus lost after a change.
    Signal<> edited;
    Signal<> autoCompleteClosed;

private:
    void configure();
    void onKeyDown(wxKeyEvent& event);
    void onCharHook(wxKeyEvent& event);
    bool escapeClosesPopups();
    void onChange(wxStyledTextEvent& event);
    void onMarginClick(wxStyledTextEvent& event);
    void onKillFocus(wxFocusEvent& event);
    void onStyleNeeded(wxStyledTextEvent& event);
    wxRect caretScreenRect(int position);

    std::unique_ptr<CodeEditorColourScheme> m_scheme;
    std::unique_ptr<AutoCompleteHandler> m_autoComplete;
    GuardedPtr<TransientFrame> m_callTip;
    GuardedPtr<CallTipPanel> m_callTipPanel;
    StyleFunction m_styleFunction;
    int m_autoCompleteStart = 0;
    wxRect m_caretRect;
    bool m_themedBorder = false;
    bool m_modified = false;
};

}  // namespace vorn::gui::wx
