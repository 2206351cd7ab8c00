#pragma once
// A small dialog that lists commands, each with a single key: pressing a
// listed key closes the dialog and runs that command once the modal loop
// has ended. Return (or keypad Enter) runs the current row's command, Up
// and Down move the current row when no command has those keys, Escape
// closes the dialog without running anything and other keys are ignored.
// Commands are added with addKey (text, key code, modifiers, callback);
// layoutKeys sizes the list from the longest command and key texts, at
// least 200 pixels wide.
//
// Key codes are the toolkit's (letters as upper-case character codes, the
// toolkit's arrow codes); modifiers are the toolkit's flags (4 Shift, 0
// none) and must match exactly.
//
// GUI thread only.

#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <functional>
#include <vector>

class wxFlexGridSizer;

class QuickKeyDialog : public vorn::gui::wx::Dialog {
public:
    struct Key {
        vorn::String text;
        int keyCode = 0;
        int modifiers = 0;
        std::function<void()> callback;
    };

    QuickKeyDialog(wxWindow* parent, const vorn::String& title);
    ~QuickKeyDialog() override;

    void addKey(const vorn::String& text, int keyCode, int modifiers, std::function<void()> callback);
    void layoutKeys();
    const std::vector<Key>& keys() const { return m_keys; }

    // Runs the command of a listed key (ending the dialog first); false for
    // any other key, which leaves the dialog as it is.
    bool pressKey(int keyCode, int modifiers);
    // The row that Return runs; -1 without commands.
    int currentRow() const { return m_keys.empty() ? -1 : m_current; }
    void setCurrentRow(int row);
    // The list's width after layoutKeys.
    int listWidth() const;
    // Shows the dialog modally, then runs the command whose key was pressed.
    int ShowModal() override;

    // "A", "Shift+T", "Left", ...
    static vorn::String keyText(int keyCode, int modifiers);

private:
    void onKeyHook(wxKeyEvent& event);
    bool hasKey(int keyCode, int modifiers) const;
    void choose(const Key& key);

    std::vector<Key> m_keys;
    wxFlexGridSizer* m_list = nullptr;
    std::function<void()> m_chosen;
    int m_current = 0;
};
