#pragma once
// A drop-down menu that holds more entries than fit on the screen: a
// transient frame with a custom-drawn list of entries (icon, label,
// action), at most 12 rows visible at a time. Choosing an entry runs its
// action and closes the menu. The frame never takes the focus: the keys
// reach it through the application's event filter, so the menu works with
// the keyboard as a native one while the focus stays with its owner.
// GUI thread only.

#include "framework/core/String.h"
#include "framework/gui/grids/TransientFrame.h"
#include "framework/gui/shell/ScrolledWindow.h"

#include <wx/bitmap.h>

#include <functional>
#include <vector>

namespace vorn::gui::wx {

struct ScrolledMenuEntry {
    String label;
    wxBitmap icon;  // may be invalid
    std::function<void()> action;  // may be empty: the entry only highlights
};

class ScrolledMenu;

class ScrolledMenuPanel : public ScrolledWindow {
public:
    explicit ScrolledMenuPanel(ScrolledMenu* menu);

    void addEntry(ScrolledMenuEntry entry);
    const std::vector<ScrolledMenuEntry>& entries() const { return m_entries; }

    int preferredWidth();
    int contentHeight() const { return int(m_entries.size()) * m_rowHeight; }
    int rowHeight() const { return m_rowHeight; }
    int current() const { return m_current; }
    int hover() const { return m_hover; }
    int highlighted() const { return m_highlighted; }
    int pressed() const { return m_pressed; }

    // Runs the entry's action and closes the menu; nothing for an entry
    // without an action.
    void activate(int index);
    // The entry at y in client pixels, or -1.
    int hitTest(int y) const;
    // Makes the entry current and highlighted and scrolls it fully into view.
    void goTo(int index);
    void setHover(int index);

    // The menu's filter hands these over; they skip what they leave alone.
    void handleMouse(wxMouseEvent& event);
    void handleKeyDown(wxKeyEvent& event);

    // The cached highlight image and how often it was drawn.
    const wxBitmap& highlightBitmap() const { return m_highlightBitmap; }
    int highlightRenderCount() const { return m_highlightRenders; }

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void updateVirtualSize();
    void highlight(int index);
    void renderHighlight(int width, int height, const wxColour& background);

    ScrolledMenu* m_menu;
    std::vector<ScrolledMenuEntry> m_entries;
    int m_rowHeight = 24;
    int m_current = -1;
    int m_hover = -1;
    int m_highlighted = -1;
    int m_pressed = -1;
    wxBitmap m_highlightBitmap;
    std::vector<unsigned char> m_highlightBuffer;
    int m_highlightRenders = 0;
};

class ScrolledMenu : public TransientFrame {
public:
    explicit ScrolledMenu(wxWindow* parent);

    void addEntry(const String& label, const wxBitmap& icon, std::function<void()> action);
    // Sizes the menu for its entries and places it under the anchor (screen
    // pixels), or above it when there is more room there; the owner then
    // shows it.
    void popupAt(const wxRect& anchor);

    ScrolledMenuPanel* panel() const { return m_panel; }

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    static constexpr int visibleRows = 12;

protected:
    int filterMouseEvent(wxMouseEvent& event) override;
    int filterKeyDown(wxKeyEvent& event) override;
    int filterKeyUp(wxKeyEvent& event) override;

private:
    ScrolledMenuPanel* m_panel;
};

}  // namespace vorn::gui::wx
