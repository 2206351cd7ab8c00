/*
 * Shows items as equally wide cells in a row and lets the user select them by mouse or keyboard,
 * singly or several at once. User input changes the selection through toggle and setSelected,
 * which repaint and notify for each change. Hit testing, painting and partial refresh all rest on
 * the cell width from measure(), so it must run again whenever the items change. The keyboard
 * cursor and the hovered cell are separate indexes, negative when there is none. A left press
 * starts a drag that lasts until the button is released or the capture is lost.
 */
#include "framework/gui/controls/ItemSelectorStrip.h"

#include "framework/gui/controls/Colours.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include <algorithm>

namespace vorn::gui::wx {

ItemSelectorStrip::ItemSelectorStrip(wxWindow* parent) : Panel(parent, wxWANTS_CHARS) {
    // wxAutoBufferedPaintDC needs this style, and onPaint covers the whole background itself. The
    // empty erase handler keeps the system from clearing the strip first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_PAINT, &ItemSelectorStrip::onPaint, this);
    Bind(wxEVT_KEY_DOWN, &ItemSelectorStrip::onKeyDown, this);
    Bind(wxEVT_MOTION, &ItemSelectorStrip::onMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &ItemSelectorStrip::onLeave, this);
    Bind(wxEVT_LEFT_DOWN, &ItemSelectorStrip::onLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &ItemSelectorStrip::onDoubleClick, this);
    Bind(wxEVT_LEFT_UP, &ItemSelectorStrip::onLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ItemSelectorStrip::onCaptureLost, this);
    Bind(wxEVT_KILL_FOCUS, &ItemSelectorStrip::onFocus, this);
    Bind(wxEVT_SET_FOCUS, &ItemSelectorStrip::onFocus, this);
    measure();
}

void ItemSelectorStrip::addItems(const std::vector<Item>& items) {
    m_items.insert(m_items.end(), items.begin(), items.end());
    // Numbers the whole list again, so an item's index equals its position whatever the caller put
    // there. Painting places cells by this index.
    for (size_t i = 0; i < m_items.size(); ++i) m_items[i].index = int(i);
    measure();
}

void ItemSelectorStrip::measure() {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const int charWidth = dc.GetCharWidth();
    const int charHeight = dc.GetCharHeight();
    m_margin = charWidth * 2 / 3;
    m_textHeight = charHeight;
    m_border = 1;
    int widest = 0;
    for (const Item& item : m_items) widest = std::max(widest, dc.GetTextExtent(item.label).x);
    // The widest label sets the width of all cells: 40 pixels of text at a text height of 16 give
    // 40 + 16 + 1 + 2 = 59.
    m_cellWidth = widest + m_textHeight + m_border + 2;
    m_stripHeight = charHeight + (m_border + m_margin) * 2;
    // Neighbouring cells share a border line, so one extra pixel closes the row: three cells of 59
    // need 178.
    const wxSize size(m_border + m_cellWidth * int(m_items.size()), m_stripHeight);
    SetMinSize(size);
    SetInitialSize(size);
    SetMaxSize(wxSize(-1, m_stripHeight));
}

int ItemSelectorStrip::itemAt(int x) const {
    // Negative positions are refused before the division, which rounds towards zero: -5 / 59 is 0
    // and would hit the first cell.
    if (x < 0 || m_cellWidth <= 0) return -1;
    const int i = x / m_cellWidth;
    return i < int(m_items.size()) ? i : -1;
}

// ---- selection ---------------------------------------------------------------------

void ItemSelectorStrip::setSelectedValues(const std::vector<Variant>& values) {
    bool changed = false;
    for (Item& item : m_items) {
        const bool on = std::find(values.begin(), values.end(), item.value) != values.end();
        if (on != item.selected) {
            item.selected = on;
            changed = true;
        }
    }
    // Setting the same values again stays silent, so a listener that writes the selection back
    // does not start a loop.
    if (!changed) return;
    Refresh();
    notifySelectionChanged();
}

bool ItemSelectorStrip::isValueSelected(const Variant& value) const {
    return std::any_of(m_items.begin(), m_items.end(),
                       [&value](const Item& item) { return item.selected && item.value == value; });
}

void ItemSelectorStrip::selectExclusively(int index) { setSelected(index, true); }

bool ItemSelectorStrip::toggle(int index) {
    // onDoubleClick passes the result of itemAt on unchecked, so -1 has to be accepted here.
    if (index < 0 || index >= int(m_items.size())) return false;
    // In single mode pressing the selected item again leaves it selected, and the result is true.
    if (m_single) {
        selectExclusively(index);
        return m_items[size_t(index)].selected;
    }
    Item& item = m_items[size_t(index)];
    item.selected = !item.selected;
    Refresh();
    notifySelectionChanged();
    return item.selected;
}

void ItemSelectorStrip::setSelected(int index, bool selected) {
    if (index < 0 || index >= int(m_items.size())) return;
    Item& item = m_items[size_t(index)];
    if (item.selected == selected) return;
    if (m_single) {
        // The one selected item stays until another takes its place.
        if (!selected) return;
        // The old selection is cleared without a notification of its own; listeners hear once,
        // when the new item is already selected.
        for (Item& other : m_items) other.selected = false;
    }
    item.selected = selected;
    Refresh();
    notifySelectionChanged();
}

bool ItemSelectorStrip::moveCursor(int delta) {
    if (m_items.empty()) return false;
    // The first arrow key only places the cursor on the first cell, whichever way it points.
    if (m_cursor < 0) {
        m_cursor = 0;
        Refresh();
        return true;
    }
    const int target = m_cursor + delta;
    // At either end the cursor stays and false tells onKeyDown to move the focus out of the strip.
    if (target < 0 || target >= int(m_items.size())) return false;
    m_cursor = target;
    Refresh();
    return true;
}

// ---- painting ------------------------------------------------------------------------

void ItemSelectorStrip::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const bool enabled = IsEnabled();
    const bool focused = HasFocus();
    const wxColour background = GetBackgroundColour();
    const wxColour text = enabled ? GetForegroundColour() : themeColour(17);
    wxColour selected = themeColour(13);
    const wxColour lines = themeColour(16);
    wxColour hover = themeColour(20);
    wxColour selectedHover = blendThemeColours(20, 13, 0.5);
    if (!enabled) {
        // Washed out towards the background, so a disabled strip still shows
        // its selection without inviting a click.
        selected = blendColours(selected, background, 0.5);
        hover = background;
        selectedHover = selected;
    }
    const wxRect client = GetClientRect();
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(text);
    dc.SetPen(wxPen(lines, 1));
    // Only the cells the update touches: a wide strip repaints the one or
    // two cells a hover changed, not all of them.
    const wxRect update = GetUpdateRegion().GetBox();
    // Cells overlap by their shared border pixel, hence the - 1. With a width of 59 and an update
    // starting at x = 118, 117 / 59 is 1, so cell 1 is drawn too, as its right edge lies at 118.
    const int firstCell = m_cellWidth > 0 ? std::max(0, (update.x - 1) / m_cellWidth) : 0;
    const int lastCell = m_cellWidth > 0 ? std::min(int(m_items.size()) - 1, update.GetRight() / m_cellWidth)
                                         : int(m_items.size()) - 1;
    for (int i = firstCell; i <= lastCell; ++i) {
        const Item& item = m_items[size_t(i)];
        const bool hot = item.index == m_hovered;
        const wxColour fill = item.selected ? (hot ? selectedHover : selected) : (hot ? hover : background);
        const wxRect cell(client.x + item.index * m_cellWidth, client.y, m_cellWidth + 1, client.height);
        dc.SetBrush(wxBrush(fill));
        dc.DrawRectangle(cell);
        const wxSize extent = dc.GetTextExtent(item.label);
        dc.DrawText(item.label, cell.x + (m_cellWidth - extent.x) / 2, cell.y + (cell.height - extent.y) / 2);
    }
    // The outline and then the cursor frame come after the cells, whose fills would otherwise
    // cover them.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(themeColour(focused ? 13 : 16), 1));
    dc.DrawRectangle(client);
    if (focused && m_cursor >= 0 && m_cursor < int(m_items.size())) {
        dc.SetPen(wxPen(text, 1));
        dc.DrawRectangle(wxRect(client.x + m_cursor * m_cellWidth, client.y, m_cellWidth + 1, client.height));
    }
}

// ---- input ---------------------------------------------------------------------------

void ItemSelectorStrip::navigate(bool forward) {
    // wxWANTS_CHARS brings Tab and the arrow keys to this window instead of the usual focus
    // handling, so the strip has to ask its parent to move the focus.
    wxNavigationKeyEvent navigation;
    navigation.SetDirection(forward);
    navigation.SetFromTab(true);
    navigation.SetCurrentFocus(this);
    navigation.SetEventObject(this);
    if (wxWindow* parent = GetParent()) parent->GetEventHandler()->ProcessEvent(navigation);
}

void ItemSelectorStrip::onKeyDown(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_TAB:
        navigate(!event.ShiftDown());
        return;
    case WXK_RETURN:
    case WXK_SPACE:
    case WXK_NUMPAD_ENTER:
        if (m_items.empty()) return;
        if (m_cursor < 0) m_cursor = 0;
        toggle(m_cursor);
        return;
    case WXK_LEFT:
        if (!moveCursor(-1)) navigate(false);
        return;
    case WXK_RIGHT:
        if (!moveCursor(+1)) navigate(true);
        return;
    default:
        event.Skip();
    }
}

void ItemSelectorStrip::onMotion(wxMouseEvent& event) {
    int under = itemAt(event.GetX());
    // While the mouse is captured, positions outside the strip arrive too. A drag past an end
    // counts as the first or last cell, so x = -20 gives 0.
    if (m_dragging && under < 0 && !m_items.empty()) under = event.GetX() < 0 ? 0 : int(m_items.size()) - 1;
    if (under == m_hovered) return;
    if (m_dragging) {
        if (m_single) {
            setSelected(under, true);
        } else if (under >= 0) {
            // A fast pointer can skip cells between two events, so the whole run is set: from 1 to
            // 4 the loop visits 1, 2, 3 and 4, and from 4 to 1 it goes down. Cells already in the
            // drag's state are left alone by setSelected.
            int i = m_hovered < 0 ? under : m_hovered;
            const int step = under >= i ? 1 : -1;
            for (;; i += step) {
                setSelected(i, m_dragState);
                if (i == under) break;
            }
        }
    }
    // Both the cell left and the cell entered need repainting; refreshCell ignores -1.
    refreshCell(m_hovered);
    m_hovered = under;
    if (under >= 0)
        SetToolTip(m_items[size_t(under)].toolTip);
    else
        UnsetToolTip();
    refreshCell(under);
}

void ItemSelectorStrip::refreshCell(int index) {
    if (index < 0 || index >= int(m_items.size())) return;
    const wxRect client = GetClientRect();
    // The extra pixel takes in the border shared with the next cell.
    RefreshRect(wxRect(client.x + index * m_cellWidth, client.y, m_cellWidth + 1, client.height), false);
}

void ItemSelectorStrip::onLeave(wxMouseEvent& event) {
    // During a drag the hovered cell is kept, because the next motion starts its run from there.
    if (!m_dragging) {
        m_hovered = -1;
        // The last cell's tip would otherwise greet the pointer on its way
        // back in over no cell at all.
        UnsetToolTip();
        Refresh();
    }
    event.Skip();
}

void ItemSelectorStrip::onLeftDown(wxMouseEvent& event) {
    event.Skip();
    const int under = itemAt(event.GetX());
    if (under < 0) return;
    m_cursor = under;
    m_hovered = under;
    // The pressed cell's new state is what the drag spreads: with several selections allowed,
    // starting on a selected cell makes the drag deselect.
    m_dragState = toggle(under);
    m_dragging = true;
    if (!HasCapture()) CaptureMouse();
}

void ItemSelectorStrip::onDoubleClick(wxMouseEvent& event) {
    event.Skip();
    // The second press of a double click arrives as this event instead of a left-down; without
    // this, quick clicking would lose every other toggle.
    toggle(itemAt(event.GetX()));
}

void ItemSelectorStrip::onLeftUp(wxMouseEvent& event) {
    event.Skip();
    m_dragging = false;
    if (HasCapture()) ReleaseMouse();
}

// The capture is already gone here, so only the flag is reset and ReleaseMouse must not be called.
// wxWidgets expects a window that captures the mouse to handle this event.
void ItemSelectorStrip::onCaptureLost(wxMouseCaptureLostEvent&) { m_dragging = false; }

void ItemSelectorStrip::onFocus(wxFocusEvent& event) {
    // The outline colour and the cursor frame both depend on the focus.
    Refresh();
    event.Skip();
}

}  // namespace vorn::gui::wx
