#pragma once
// The column header of model grids: a custom-drawn header control (GTK has
// no native header window to wrap) keeping its item records, hit testing,
// horizontal scroll offset, column dragging and the five header events; the
// header view on it binds a model's column titles, sorts and resizes; the
// adapter hosts the view above a model grid as its column header.
//
// Drawing follows two rule sets: with a colour theme the themed owner-drawn
// look (hot, pressed and disabled colours, separator and sort chevron),
// without one the plain system look.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Model.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/GridHeader.h"

#include <wx/colour.h>
#include <wx/control.h>
#include <wx/event.h>
#include <wx/font.h>

#include <map>
#include <memory>
#include <vector>

class wxImageList;

namespace vorn {
class ModelProxySort;
}

namespace vorn::gui::wx {

class AbstractModelGrid;

enum VornWxHeaderSort : int { VornWxHeaderSortNone = 0, VornWxHeaderSortUp = 1, VornWxHeaderSortDown = 2 };

inline ModelSortMode toModelSortMode(int sort) {
    return sort == 1 ? SortAscending : sort == 2 ? SortDescending : SortNone;
}
inline VornWxHeaderSort toHeaderSort(int mode) {
    return mode == 1 ? VornWxHeaderSortUp : mode == 2 ? VornWxHeaderSortDown : VornWxHeaderSortNone;
}

// The colours and font a header item may carry for whoever draws it.
struct VornWxHeaderStyle {
    wxColour first;
    wxColour second;
    wxFont font;
};

// One header item. Copies are deep: a copy's style is a record of its own.
struct VornWxHeaderItem {
    VornWxHeaderItem() = default;
    VornWxHeaderItem(const VornWxHeaderItem& other);
    VornWxHeaderItem& operator=(const VornWxHeaderItem& other);
    VornWxHeaderItem(VornWxHeaderItem&&) noexcept = default;
    VornWxHeaderItem& operator=(VornWxHeaderItem&&) noexcept = default;
    ~VornWxHeaderItem() = default;

    // Which fields are meant: 0x01 state, 0x02 text, 0x04 image, 0x40 alignment.
    int mask = 0;
    int reserved1 = 0;  // carried unchanged
    int reserved2 = 0;
    int stateMask = 0;
    int state = 0;  // bit 0: the item has the focus
    String text;
    int width = -1;  // -1: the default of 80 pixels
    int image = -1;
    int reserved3 = 0;
    int alignment = 0;  // 0 left, 1 right, 2 centre
    int sort = 0;
    bool enabled = true;
    std::unique_ptr<VornWxHeaderStyle> style;  // none by default
};

class VornWxHeaderEvent : public wxNotifyEvent {
public:
    VornWxHeaderEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxNotifyEvent(type, id) {}
    wxEvent* Clone() const override { return new VornWxHeaderEvent(*this); }

    // Filled by the header for its own notifications.
    int code1 = 0;
    int code2 = 0;
    int column = -1;
    // The pointer in the header's client coordinates, for a right click.
    int x = 0;
    int y = 0;
    VornWxHeaderItem item;
};

wxDECLARE_EVENT(VORN_EVT_HEADER_CLICK, VornWxHeaderEvent);
wxDECLARE_EVENT(VORN_EVT_HEADER_RIGHT_CLICK, VornWxHeaderEvent);
wxDECLARE_EVENT(VORN_EVT_HEADER_BEGIN_RESIZE, VornWxHeaderEvent);
wxDECLARE_EVENT(VORN_EVT_HEADER_RESIZING, VornWxHeaderEvent);
wxDECLARE_EVENT(VORN_EVT_HEADER_END_RESIZE, VornWxHeaderEvent);

class VornWxHeaderCtrl : public wxControl {
public:
    static constexpr int kDefaultWidth = 80;

    VornWxHeaderCtrl() = default;
    explicit VornWxHeaderCtrl(wxWindow* parent) { Create(parent); }
    ~VornWxHeaderCtrl() override;
    bool Create(wxWindow* parent);

    // The new item's index, or -1 for an index outside 0..count.
    int InsertItem(int index, const VornWxHeaderItem& item);
    int itemCount() const { return m_itemCount; }
    void setItemText(int column, const String& text);
    String itemText(int column) const;
    void setItemWidth(int column, int width);
    int itemWidth(int column) const;
    void setItemImage(int column, int image);
    int itemImage(int column) const;
    void setItemAlignment(int column, int alignment);
    int itemAlignment(int column) const;
    void deleteFirstItem();
    void setSortIndicator(int column, int sort);
    // Sets one column's indicator and clears every other.
    void setSortIndicatorOnly(int column, int sort);
    int sortIndicator(int column) const;
    // The item under a client point, or -1.
    int hitTest(const wxPoint& point) const;
    // The item's rectangle in client coordinates (shifted by the scroll offset).
    wxRect itemRect(int column) const;
    void setImageList(wxImageList* list, bool owns);
    void setScrollOffset(int offset);
    int scrollOffset() const { return m_scrollOffset; }
    int pressedItem() const { return m_pressedItem; }

    bool AcceptsFocus() const override { return false; }

protected:
    wxSize DoGetBestSize() const override;
    // Text before painting, for views that retitle their items.
    virtual void beforePaint() {}
    void paintItems(wxDC& dc);

private:
    void onPaint(wxPaintEvent& event);
    void onMouse(wxMouseEvent& event);
    bool sendEvent(wxEventType type, int column, const wxPoint& at = wxPoint(0, 0));
    int edgeAt(int x) const;

    int m_itemCount = 0;
    int m_reserved = 0;
    int m_scrollOffset = 0;
    int m_pressedItem = -1;
    wxImageList* m_imageList = nullptr;
    bool m_ownsImageList = false;
    std::vector<VornWxHeaderItem> m_items;
    int m_trackingItem = -1;
    int m_trackStartX = 0;
    int m_trackStartWidth = 0;
    wxPoint m_mouse{-1, -1};
};

class HeaderView : public VornWxHeaderCtrl, public GuardedObject {
public:
    explicit HeaderView(wxWindow* parent);
    ~HeaderView() override;

    void setModel(Model* model);
    Model* model() const { return m_model.get(); }
    void setSortIndicator(int column, int sort);
    void setDefaultSortDirection(int column, int direction);
    void setColumnWidth(int column, int width);
    void setStretchLastColumn(bool on);
    void setSortable(int sortable) { m_sortable = sortable; }
    void setSortColumn(int column) { m_sortColumn = column; }
    bool isResizing() const { return m_resizing; }
    // Retitles from the model and repaints.
    void repaint();

    Signal<int, int> columnResized;
    Signal<int> columnClicked;
    Signal<int> columnRightClicked;
    Signal<int, VornWxHeaderSort> sortChanged;
    Signal<int, ModelSortMode> sortRequested;

protected:
    void beforePaint() override { syncItems(); }

private:
    void syncItems();
    void fitLastColumn();
    void onClick(VornWxHeaderEvent& event);
    void onMotion(wxMouseEvent& event);

    GuardedPtr<Model> m_model;
    bool m_stretchLastColumn = false;
    bool m_resizing = false;
    int m_sortable = 0;
    int m_sortColumn = -1;
    bool m_settingWidth = false;
    std::map<int, int> m_defaultSortDirection;
};

// The panel above a grid's cells that hosts its header view.
class HeaderViewGridAdapterPanel : public Panel {
public:
    explicit HeaderViewGridAdapterPanel(wxWindow* parent);
};

class HeaderViewGridAdapter : public GridHeader {
public:
    // Creates the panel in the grid and moves the header into it.
    HeaderViewGridAdapter(AbstractModelGrid* grid, HeaderView* header);
    ~HeaderViewGridAdapter() override;

    wxWindow* window() override { return m_panel; }
    void setModel(Model* model) override;
    int orientation() override { return wxHORIZONTAL; }
    wxSize size() override;
    int count() override;
    void setSectionSize(int column, float width) override;
    void setUniformSectionSize(float width) override;
    void setGeometry(const wxRect& rect) override;
    void setScrollOffset(int x) override;
    void setSectionAlignment(int column, int alignment) override;

    HeaderView* header() const { return m_header; }
    // Clicks sort the proxy; a sort request also commits an open editor.
    HeaderView* setSortProxy(ModelProxySort* proxy);
    // Destroys the panel and takes the header off the grid.
    void detach();

private:
    AbstractModelGrid* m_grid;
    HeaderViewGridAdapterPanel* m_panel = nullptr;
    HeaderView* m_header;
};

}  // namespace vorn::gui::wx
