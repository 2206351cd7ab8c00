#pragma once
// Popup menus, their items and the main window's menu bar. Menus are GTK's
// native menus: an item's icon is its toolkit bitmap (Icon::bundle), a
// checkable item shows GTK's check mark and the colours are GTK's
// (docs/platform.md). The model stays whole: items carry a callback, a help
// id and four icons, popups a title item and the id last chosen, and the
// item metrics keep their arithmetic for code that lays out menu-like rows.
// GUI thread only.

#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"

#include <wx/menu.h>

#include <functional>
#include <string>

class wxFrame;

namespace vorn::gui::wx {

class MenuPopup;

class MenuItem : public wxMenuItem {
public:
    MenuItem(wxMenu* menu, int id, const String& label, const String& help);

    void setIcon(const Icon& icon);
    void setCheckedIcon(const Icon& icon);
    void setCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    void setHelpId(const std::string& helpId) { m_helpId = helpId; }

    const std::function<void()>& callback() const { return m_callback; }
    const Icon& icon() const { return m_icon; }
    const Icon& checkedIcon() const { return m_checkedIcon; }
    const Icon& disabledIcon() const { return m_disabledIcon; }
    const Icon& disabledCheckedIcon() const { return m_disabledCheckedIcon; }
    const std::string& helpId() const { return m_helpId; }

    // The icon shown in the item's state: the checked one while checked,
    // its disabled form while disabled.
    const Icon& iconForState(bool checked, bool disabled) const;
    // The item's size grown for its icons at that scale: the width by the
    // wider icon, the height to at least the taller one.
    void measure(int scalePercent, int& width, int& height) const;

    // A new shortcut (flags and key code as in the label) for the same
    // text while the menu is closed: the key GTK had registered for the
    // item stops at once and the item shows the new one, but registering
    // it with GTK (which costs the toolkit far more than the rest of the
    // item) waits for finishLabel(), when a menu opens; the window
    // accelerator tables carry the new key meanwhile. In a shown menu,
    // without a native item, for another text or a key GTK would not name
    // alike, the label is set at once.
    void setShortcutLater(const String& label, int flags, int keyCode);
    bool labelPending() const { return m_labelPending; }
    // The label as GetItemLabel() gives it, without a copy.
    const wxString& labelText() const { return m_text; }
    // Writes a label left for later to the native item; nothing otherwise.
    void finishLabel();
    void SetItemLabel(const wxString& label) override;

private:
    // The toolkit bitmap: the icon of the current state where GTK shows one.
    void updateBitmap();

    std::function<void()> m_callback;
    Icon m_icon;
    Icon m_checkedIcon;
    Icon m_disabledIcon;
    Icon m_disabledCheckedIcon;
    std::string m_helpId;
    bool m_labelPending = false;
};

class MenuPopup : public wxMenu {
public:
    explicit MenuPopup(const String& title = String());

    // The form the actions use.
    MenuItem* append(int id, const String& label, const String& help, std::function<void()> callback);
    MenuItem* append(const String& label, std::function<void()> callback);
    MenuItem* append(const String& label, const Icon& icon, std::function<void()> callback);
    MenuItem* append(const String& label, const String& help, const Icon& icon, std::function<void()> callback);
    wxMenuItem* appendSeparator();
    // The new submenu; its item through the out-pointer when given.
    MenuPopup* appendSubMenu(const String& label, const Icon& icon, MenuItem** item = nullptr);

    // A title item with a separator below it at the top; an empty text
    // removes both.
    void setTitle(const String& text);
    MenuItem* titleItem() const { return m_titleItem; }
    int selectedId() const { return m_selectedId; }

private:
    MenuItem* appendItem(MenuItem* item);
    void onMenu(wxCommandEvent& event);

    int m_selectedId = -1;
    MenuItem* m_titleItem = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// The main window's menu bar. GTK draws its titles in the GTK theme's
// colours (docs/platform.md).
class MenuBar : public wxMenuBar {
public:
    MenuBar() = default;
};

// A frame's wxEVT_MENU handler for the menu bar: calls the callback of the
// bar's MenuItem with the event's id, else skips the event.
void dispatchMenuBarCallback(wxFrame& frame, wxCommandEvent& event);

// The item with that id in the menu or its submenus.
wxMenuItem* findMenuItem(wxMenu& menu, int id);

struct MenuMargins {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// Where a menu item's parts go, for a window's DPI. Only the classic layout
// exists here: the visual-style metrics are the Windows theme's.
struct MenuMetrics {
    MenuMargins itemMargin;
    MenuMargins checkMargin;
    MenuMargins checkBackgroundMargin;
    MenuMargins arrowMargin;
    MenuMargins separatorMargin;
    wxSize checkSize;
    wxSize arrowSize;
    wxSize separatorSize;
    int textBorder = 0;
    int acceleratorBorder = 0;
    int arrowBorder = 0;
    int offset = 0;
    wxFont font;
    bool alwaysShowCues = true;
    bool themed = false;
    int dpi = 0;

    // The classic layout at that scale percent and DPI.
    static MenuMetrics classic(int scalePercent, int dpi);
    // The process-wide instance for the window, rebuilt when its DPI changed.
    static const MenuMetrics& forWindow(wxWindow* window);
    // Where an item's icon goes inside its rectangle.
    wxPoint iconPosition(const wxRect& itemRect, const wxSize& iconSize) const;
};

}  // namespace vorn::gui::wx
