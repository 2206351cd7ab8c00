#pragma once
// Commands the user gives from menus, tool bars and shortcuts. An Action says
// how a command looks (label with mnemonic and shortcut, status text, tip,
// icons) and what state it is in; menu items and tools made from it carry
// its id. A change only marks the action and asks the action handler for an
// update, which applies every changed action from the event loop at once.
//
// Usage:
//     Action exit;                                   // a member of the frame
//     exit.set(frame, "E&xit\tCtrl+Q", "Leaves the program", Icon());
//     exit.triggered.connect([frame] { frame->Close(); });
//     exit.appendTo(fileMenu);                       // fileMenu: MenuPopup
//     attachActionHandler(frame);                    // routes its events
// GUI thread only.

#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"

#include <wx/accel.h>

#include <cstdint>
#include <functional>
#include <string>

class wxAuiToolBar;
class wxAuiToolBarEvent;
class wxAuiToolBarItem;
class wxCommandEvent;
class wxMenu;
class wxMenuItem;
class wxWindow;

namespace vorn::gui::wx {

class Action;
class MenuItem;
class MenuPopup;

struct ActionEventArgs {
    // Set by the handler before the signal; a slot that did not consume the
    // command clears it and the toolkit event goes on.
    bool handled = false;
    Action* action = nullptr;
    wxCommandEvent* event = nullptr;
    // Only for presses on AUI tool bar tools (a drop-down menu goes under
    // the tool's rectangle).
    wxAuiToolBarEvent* toolbarEvent = nullptr;
    // kDropDownPart when the press hit the tool's arrow part.
    int flags = 0;
    // Set by a command that could not act or did nothing, with the reason,
    // for a caller that reports the outcome (an automation client).
    bool refused = false;
    String refusal;

    static constexpr int kDropDownPart = 2;
};

class Action {
public:
    enum Flag : uint32_t {
        Enabled = 1u << 0,
        Checked = 1u << 1,
        Checkable = 1u << 2,
        DropDown = 1u << 3,
        AppearanceChanged = 1u << 4,
        StateChanged = 1u << 5,
    };

    Action();
    ~Action();
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // Reads the shortcut from the label's text after its tab; the default
    // accelerator becomes the result.
    void set(wxWindow* owner, const String& label, const String& statusText, const Icon& icon);

    void setLabel(const String& label);
    void setStatusText(const String& text);
    void setTip(const String& tip);
    void setToolTipOverride(const String& text);
    // A key code of 0 removes the shortcut; the label stays as it is.
    void setAccelerator(int modifierFlags, int keyCode);
    void setIcon(const Icon& icon);
    void setCheckedIcon(const Icon& icon);
    void setCheckable();
    void setDropDown();
    void setEnabled(bool enabled);
    // Raises triggered with handled false and no events.
    void setChecked(bool checked);
    // The help record's id; the wide form is its UTF-8 decoding.
    void setHelpId(const std::string& helpId);

    int id() const { return m_id; }
    wxWindow* owner() const { return m_owner; }
    uint32_t flags() const { return m_flags; }
    bool isEnabled() const { return (m_flags & Enabled) != 0; }
    bool isChecked() const { return (m_flags & Checked) != 0; }
    bool isCheckable() const { return (m_flags & Checkable) != 0; }
    bool hasDropDown() const { return (m_flags & DropDown) != 0; }
    const String& label() const { return m_label; }
    const String& plainLabel() const;
    const String& decoratedLabel() const;
    String acceleratorText() const;
    // "\t" and the shortcut, or empty.
    String acceleratorSuffix() const;
    const String& toolTip() const;
    const String& statusText() const { return m_statusText; }
    const String& tip() const { return m_tip; }
    const Icon& icon() const { return m_icon; }
    const Icon& disabledIcon() const { return m_disabledIcon; }
    const Icon& checkedIcon() const { return m_checkedIcon; }
    const wxAcceleratorEntry& accelerator() const { return m_accelerator; }
    const wxAcceleratorEntry& defaultAccelerator() const { return m_defaultAccelerator; }
    // A shortcut that is one typed character without Ctrl, Alt or Shift
    // ("M", "3", "["). It is kept out of the window accelerators and the
    // menus' own shortcuts (GTK would take the letter from every text field)
    // and reaches the action through the action handler's character route.
    bool hasPlainCharacterShortcut() const;
    const std::string& helpId() const { return m_helpId; }
    const String& helpIdText() const { return m_helpIdText; }

    // Toggles a checkable action, then raises triggered.
    void trigger(ActionEventArgs& args);

    // Registers the menu under the owner, then appends an item.
    MenuItem* appendTo(MenuPopup& menu);
    // Does not register the menu. With an empty callback the item invokes
    // the action through the handler.
    MenuItem* appendTo(MenuPopup& menu, std::function<void()> callback);
    void removeFrom(wxMenu& menu);
    // Nothing without an owner; the tool bar is realized by the next update.
    void addTo(wxAuiToolBar& toolbar);
    // With nativeLabelLater, a changed label of an item that keeps its
    // place in a closed menu is left for when a menu opens (see
    // MenuItem::setLabelLater); the action handler passes it for the
    // menus it keeps up to date.
    void applyTo(MenuItem& item, bool nativeLabelLater = false);
    // Writes the item's label left for later, with a shortcut shown only.
    void finishLabel(MenuItem& item) const;
    void applyTo(wxAuiToolBarItem& item, wxAuiToolBar& toolbar);

    // Called by the action handler when it has applied the action.
    void clearAppearanceChanged() { m_flags &= ~(AppearanceChanged | StateChanged); }
    void clearStateChanged() { m_flags &= ~StateChanged; }

    // The checked state after the change, and the args.
    Signal<bool, ActionEventArgs&> triggered;

    // The label before its tab without mnemonic markers ("&&" is one '&').
    static String stripMnemonics(const String& label);

private:
    void markAppearanceChanged();
    void markStateChanged();
    // The icon's bitmap bundle, drawn once per icon.
    static const wxBitmapBundle& bundleOf(const Icon& icon, wxBitmapBundle& cache);

    wxWindow* m_owner = nullptr;
    int m_id;
    wxAcceleratorEntry m_accelerator;
    wxAcceleratorEntry m_defaultAccelerator;
    String m_helpIdText;
    String m_label;
    mutable String m_plainLabel;
    mutable String m_decoratedLabel;
    String m_statusText;
    String m_toolTipOverride;
    String m_tip;
    Icon m_icon;
    Icon m_disabledIcon;
    Icon m_checkedIcon;
    wxBitmapBundle m_iconBundle;
    wxBitmapBundle m_disabledBundle;
    wxBitmapBundle m_checkedBundle;
    std::string m_helpId;
    uint32_t m_flags = Enabled;
};

// Whether the key with these accelerator flags types a character.
bool isPlainCharacterKey(int flags, int keyCode);

// The toolkit's text of a shortcut ("Ctrl+Shift+S", "Alt+F5"), exactly as
// wxAcceleratorEntry::ToString writes it. Letters, digits and F1-F12 under
// Ctrl, Alt and Shift are put together from the toolkit's own modifier and
// key words, taken once; any other key is written by the toolkit.
String shortcutText(int flags, int keyCode);
// The shortcut as the toolkit writes it beside a menu item ("Shift+Ctrl+S",
// "Escape", "R"): the words the help and the menus share.
String toolkitShortcutText(int flags, int keyCode);
// The shortcut the toolkit shows beside the item, also one shown only (a
// plain character); empty when it shows none.
String shownShortcutText(wxMenuItem& item);

// The icon on a background half-way between button face and highlight,
// outlined in the highlight colour.
Icon iconOnHighlight(const Icon& icon);

}  // namespace vorn::gui::wx
