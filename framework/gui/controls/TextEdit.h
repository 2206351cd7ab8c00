#pragma once
// The framework's text field: the live text that follows each keystroke and
// the committed text that changes only when the user finishes an edit (focus
// leaves, Enter, close, destruction, the dialog's data transfer), with an
// optional validator, signals for every event a caller may need, the
// several-values hint and keyboard handling that keeps typing keys away from
// the window's shortcuts.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Validator.h"

#include <wx/textctrl.h>

#include <memory>

namespace vorn::gui::wx {

class MenuPopup;

class TextEdit : public wxTextCtrl, public GuardedObject {
public:
    TextEdit(wxWindow* parent, const String& value, long style = 0);
    ~TextEdit() override;

    Signal<int, int> lengthChanged;  // previous, current
    Signal<String> committed;
    Signal<String> enterPressed;
    Signal<> selectionChanged;
    Signal<String> textChanged;  // every change of the live text
    Signal<String> valueChanged;  // the text the edit stands for changed
    Signal<String> edited;        // each change typed or pasted by the user
    Signal<> escapePressed;
    Signal<> focusGained;
    Signal<> focusLost;

    virtual void setText(const String& text);
    virtual void getText(String& out) const;
    virtual String text() const;
    virtual void clearValue();
    virtual void moveFocusToParent();
    // An empty field with the hint "{Multiple}": the edit stands for several
    // objects whose values differ.
    virtual void showMultiple();
    virtual void checkSelection();
    // Commits as Enter does.
    virtual void enter();

    void SetValue(const wxString& value) override;
    // A caret or selection the program sets ends a value's whole selection.
    void SetInsertionPoint(long position) override;
    void SetSelection(long from, long to) override;
    bool Destroy() override;
    bool TransferDataFromWindow() override;
    bool AcceptsFocus() const override { return m_acceptsFocus; }
    bool AcceptsFocusFromKeyboard() const override { return m_acceptsFocus && wxTextCtrl::AcceptsFocusFromKeyboard(); }
    bool Enable(bool enable = true) override;
    void setAcceptsFocus(bool on) { m_acceptsFocus = on; }
    // The first click on the text while it shows the edit's value (nothing
    // typed since it was shown) selects the whole text, so that typing
    // replaces the value, however the keyboard came here; a drag still
    // selects what it covers and further clicks place the caret.
    void setSelectAllOnClickFocus(bool on) { m_selectAllOnClickFocus = on; }
    // Whether the next click on the text selects it whole.
    bool clickSelectsAll() const { return m_selectAllOnClickFocus && !m_userModified && !m_valueClicked; }

    // commit true: repair or revert; false: undo an invalid keystroke.
    void validate(bool commit);
    void commit();
    void setValidator(const ValidatorPtr& validator);
    const ValidatorPtr& validator() const { return m_validator; }
    int validationState() const;
    bool isAcceptable() const { return validationState() == Validator::Acceptable; }

    void setPasswordMode(bool on);
    // wxALIGN_BOTTOM, wxALIGN_CENTRE_VERTICAL or 0.
    void setVerticalAlignment(int alignment);
    int verticalAlignment() const { return m_verticalAlignment; }
    void setInnerMargins(int left, int top, int right, int bottom);
    // The least height at which the one-line field shows a line of its font
    // whole: the font's line and the field's frame and padding above and
    // below it.
    int heightForFont() const;
    wxRect innerMargins() const { return wxRect(m_margins[0], m_margins[1], m_margins[2], m_margins[3]); }
    void fitBorderlessMargins();

    bool isModifiedByUser() const { return m_userModified; }
    // Whether the commit last told carried a change the user made: false
    // for a Return in a field left as it was shown.
    bool commitIsTyped() const { return m_commitTyped; }
    void setModifiedByUser(bool on) { m_userModified = on; }
    const String& committedText() const { return m_committedText; }
    void setCommittedText(const String& text) { m_committedText = text; }
    static void copyToClipboard(const String& text);

    // Whether a key-down types text (or is Ctrl+A) and so must reach the
    // field before any shortcut.
    static bool typesText(const wxKeyEvent& event);

protected:
    virtual void onClose(wxCloseEvent& event);
    virtual void onText(wxCommandEvent& event);
    virtual void onTextEnter(wxCommandEvent& event);
    virtual void onKillFocus(wxFocusEvent& event);
    virtual void onSetFocus(wxFocusEvent& event);
    virtual void onMouse(wxMouseEvent& event);
    virtual void onKeyDown(wxKeyEvent& event);
    virtual void onEraseBackground(wxEraseEvent& event) { (void)event; }
    void onCharHook(wxKeyEvent& event);
    void requestSelectionCheck();
    void scrollToStart();
    void deletePreviousWord();

    bool m_programmaticChange = false;
    bool m_userModified = false;
    int m_lastSelectionStart = -1;
    int m_lastSelectionEnd = -1;
    int m_lastLength = -1;
    String m_lastGoodText;
    String m_committedText;
    int m_wheelRemainder = 0;
    int m_verticalAlignment = 0;
    ValidatorPtr m_validator;
    Signal<> selectionCheckRequested;
    bool m_acceptsFocus = true;
    Signal<> scrollToStartRequested;
    int m_margins[4] = {0, 0, 0, 0};
    bool m_selectAllOnClickFocus = false;
    bool m_selectAllAtFocus = false;
    // A click has selected the value shown; cleared whenever the edit shows
    // its value anew (set, committed, focus lost).
    bool m_valueClicked = false;
    bool m_commitTyped = false;
    void selectAllAfterClick();
    // The press being handled fell beside the native field, which will not
    // take the keyboard for it.
    bool pressMissesNativeField();
    // Whether the event being handled is a button press on the native field
    // itself (the focus it brings is then the click's to decide).
    bool duringPressOnField();
    // Selects the whole text and keeps it so until the user's own next key
    // or press, or until the focus leaves: a caret moved meanwhile by
    // anything else (a window handing the focus on after the click, a
    // rewrite of the text) selects it whole again.
    void selectWhole();
    bool selectsWhole() const;
    void keepWholeSelection();
    bool m_wholeHeld = false;
    bool m_keepingWhole = false;
};

// Whether the window's own accelerator table, or an ancestor's up to the
// top-level window, would take the key before the focused control sees it.
bool acceleratorTakes(wxWindow* window, const wxKeyEvent& event);
// Sends a key that types text to a generic (not native) control as its
// key-down and character events ahead of the accelerator tables; false when
// the key types nothing or no table would take it, so the caller lets it pass.
bool deliverTypingKeyFirst(wxWindow* control, wxKeyEvent& event);

// Read-only, borderless text the user can select and copy.
class LabelSelectable : public TextEdit {
public:
    explicit LabelSelectable(wxWindow* parent);
    // What the context menu's two entries copy.
    String copySelectedText() const;
    String copyAllText() const { return text(); }
    // Copy (the selection, or everything without one) and Copy All.
    std::unique_ptr<MenuPopup> makeContextMenu();

private:
    void onContextMenu(wxContextMenuEvent& event);
};

}  // namespace vorn::gui::wx
