#pragma once
// A one-row strip of equally wide, labelled cells switched on and off by
// clicking, by dragging across them (the first cell's new state is painted
// over every cell the drag passes) or from the keyboard: a compact multi- or
// single-selection control, for example for a set of channels.

#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Panel.h"

#include <vector>

namespace vorn::gui::wx {

class ItemSelectorStrip : public Panel {
public:
    struct Item {
        String label;
        String toolTip;
        Variant value;
        bool selected = false;
        int index = 0;
    };

    explicit ItemSelectorStrip(wxWindow* parent);

    // Appends, numbers every item by its position and measures again.
    void addItems(const std::vector<Item>& items);
    const std::vector<Item>& items() const { return m_items; }
    // Each item is selected exactly when its value is in the list.
    void setSelectedValues(const std::vector<Variant>& values);
    bool isValueSelected(const Variant& value) const;
    // Returns the item's new state.
    bool toggle(int index);
    void setSelected(int index, bool selected);
    // False when the cursor cannot move that far (it stays where it was).
    bool moveCursor(int delta);

    void setSingleSelection(bool on) { m_single = on; }
    bool singleSelection() const { return m_single; }
    int cursor() const { return m_cursor; }
    int hovered() const { return m_hovered; }
    bool dragging() const { return m_dragging; }
    int cellWidth() const { return m_cellWidth; }
    // The item at a client x, -1 outside the items.
    int itemAt(int x) const;

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }

    Signal<> selectionChanged;

protected:
    virtual void notifySelectionChanged() { selectionChanged(); }

private:
    void measure();
    void refreshCell(int index);
    void selectExclusively(int index);
    void navigate(bool forward);
    void onPaint(wxPaintEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onMotion(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onDoubleClick(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onFocus(wxFocusEvent& event);

    std::vector<Item> m_items;
    int m_cursor = -1;
    int m_hovered = -1;
    int m_margin = 0;
    int m_textHeight = 0;
    int m_border = 1;
    int m_cellWidth = 0;
    int m_stripHeight = 0;
    bool m_single = false;
    bool m_dragging = false;
    bool m_dragState = false;
};

}  // namespace vorn::gui::wx
