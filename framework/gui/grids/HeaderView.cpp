// The custom-drawn header control, the header view over a model and the
// adapter that hosts it above a model grid.
#include "framework/gui/grids/HeaderView.h"

#include "framework/core/ModelProxySort.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/ListViewComboPopup.h"
#include "framework/gui/shell/App.h"

#include <wx/dcbuffer.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include <algorithm>

namespace vorn::gui::wx {

// These events carry the mouse work of the control to its listeners: sendEvent fills and sends
// them, and HeaderView binds all five and turns them into its signals. A drag sends one begin, a
// resizing event per mouse move and an end; a listener can refuse the begin or a single step.
wxDEFINE_EVENT(VORN_EVT_HEADER_CLICK, VornWxHeaderEvent);
wxDEFINE_EVENT(VORN_EVT_HEADER_RIGHT_CLICK, VornWxHeaderEvent);
wxDEFINE_EVENT(VORN_EVT_HEADER_BEGIN_RESIZE, VornWxHeaderEvent);
wxDEFINE_EVENT(VORN_EVT_HEADER_RESIZING, VornWxHeaderEvent);
wxDEFINE_EVENT(VORN_EVT_HEADER_END_RESIZE, VornWxHeaderEvent);

// ---- the control ----------------------------------------------------------------------

VornWxHeaderCtrl::~VornWxHeaderCtrl() {
    // The list is freed here only when setImageList was told to hand over ownership; a borrowed
    // list stays with its owner.
    if (m_ownsImageList) delete m_imageList;
}

bool VornWxHeaderCtrl::Create(wxWindow* parent) {
    if (!wxControl::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator,
                           "headerCtrl"))
        return false;
    // Painting is done whole in onPaint through a buffered DC, so the system must not erase the
    // background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // Must follow SetFont, since the best height is derived from the font's character height.
    SetSize(GetBestSize());
    Bind(wxEVT_PAINT, &VornWxHeaderCtrl::onPaint, this);
    for (const auto& type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP, wxEVT_RIGHT_UP, wxEVT_MOTION, wxEVT_LEAVE_WINDOW})
        Bind(type, &VornWxHeaderCtrl::onMouse, this);
    // wxWidgets expects a window that captures the mouse to handle the loss of that capture.
    // Dropping the tracked item here keeps later mouse moves from resizing it.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_trackingItem = -1; });
    return true;
}

// Only the height carries meaning: a character height of 17 gives 25 pixels at 100 % scaling. The
// width is a nominal 100, as the parent's layout decides it.
wxSize VornWxHeaderCtrl::DoGetBestSize() const {
    const int textHeight = GetCharHeight();
    return wxSize(100, textHeight + scaleInt(const_cast<VornWxHeaderCtrl*>(this), 8));
}

int VornWxHeaderCtrl::InsertItem(int index, const VornWxHeaderItem& item) {
    // An index equal to the count is allowed and appends; anything beyond is refused with -1,
    // which syncItems uses to end its loop.
    if (index < 0 || index > m_itemCount) {
        wxLogDebug("Failed to insert the item '%s' into header control!", static_cast<const wxString&>(item.text));
        return -1;
    }
    // A new item is always 80 pixels wide; widths come from setItemWidth.
    VornWxHeaderItem stored = item;
    stored.width = kDefaultWidth;
    m_items.insert(m_items.begin() + index, stored);
    // m_itemCount mirrors m_items.size(), and every range check relies on it, so the two change
    // together here and in deleteFirstItem.
    ++m_itemCount;
    Refresh();
    return index;
}

void VornWxHeaderCtrl::setItemText(int column, const String& text) {
    // Equal text returns before the Refresh, so syncItems can pass every title again on each model
    // change without causing a repaint per column.
    if (column < 0 || column >= m_itemCount || m_items[column].text == text) return;
    m_items[column].text = text;
    Refresh();
}

String VornWxHeaderCtrl::itemText(int column) const {
    return column >= 0 && column < m_itemCount ? m_items[column].text : String();
}

void VornWxHeaderCtrl::setItemWidth(int column, int width) {
    if (column < 0 || column >= m_itemCount) return;
    m_items[column].width = std::max(0, width);
    Refresh();
}

int VornWxHeaderCtrl::itemWidth(int column) const {
    return column >= 0 && column < m_itemCount ? m_items[column].width : 0;
}

void VornWxHeaderCtrl::setItemImage(int column, int image) {
    if (column < 0 || column >= m_itemCount) return;
    m_items[column].image = image;
    Refresh();
}

int VornWxHeaderCtrl::itemImage(int column) const {
    return column >= 0 && column < m_itemCount ? m_items[column].image : -1;
}

void VornWxHeaderCtrl::setItemAlignment(int column, int alignment) {
    if (column < 0 || column >= m_itemCount) return;
    m_items[column].alignment = alignment;
    Refresh();
}

int VornWxHeaderCtrl::itemAlignment(int column) const {
    if (column < 0 || column >= m_itemCount) return 0;
    // A value that names none of left, right and centre reads back as -1.
    const int alignment = m_items[column].alignment;
    return alignment >= 0 && alignment <= 2 ? alignment : -1;
}

void VornWxHeaderCtrl::deleteFirstItem() {
    if (m_itemCount == 0) return;
    m_items.erase(m_items.begin());
    --m_itemCount;
    Refresh();
}

void VornWxHeaderCtrl::setSortIndicator(int column, int sort) {
    if (column < 0 || column >= m_itemCount) return;
    // Only 1 and 2 are stored as sort states; any other value becomes 0, no indicator.
    m_items[column].sort = sort == 1 || sort == 2 ? sort : 0;
    Refresh();
}

void VornWxHeaderCtrl::setSortIndicatorOnly(int column, int sort) {
    // All items are cleared before the column is checked, so a column out of range removes the
    // indicator everywhere.
    for (int i = 0; i < m_itemCount; ++i) m_items[i].sort = 0;
    setSortIndicator(column, sort);
    Refresh();
}

int VornWxHeaderCtrl::sortIndicator(int column) const {
    return column >= 0 && column < m_itemCount ? m_items[column].sort : 0;
}

// Items have no stored position: it is the scroll offset plus the widths before the column. With
// offset -30 and widths 80, 80, column 1 starts at 50. A column out of range yields a rectangle of
// width 0.
wxRect VornWxHeaderCtrl::itemRect(int column) const {
    int x = m_scrollOffset;
    for (int i = 0; i < column && i < m_itemCount; ++i) x += m_items[i].width;
    const int width = column >= 0 && column < m_itemCount ? m_items[column].width : 0;
    return wxRect(x, 0, width, GetClientSize().y);
}

int VornWxHeaderCtrl::hitTest(const wxPoint& point) const {
    if (point.y < 0 || point.y >= GetClientSize().y) return -1;
    int x = m_scrollOffset;
    for (int i = 0; i < m_itemCount; ++i) {
        // The left edge belongs to the item and the right edge to the next one, so no point hits
        // two items and an item of width 0 is never hit. With offset -30 and widths 80, 80, x = 49
        // is item 0 and x = 50 is item 1.
        if (point.x >= x && point.x < x + m_items[i].width) return i;
        x += m_items[i].width;
    }
    return -1;
}

// The item whose right edge lies within a few pixels of x, or -1.
int VornWxHeaderCtrl::edgeAt(int x) const {
    const int slop = scaleInt(const_cast<VornWxHeaderCtrl*>(this), 3);
    int right = m_scrollOffset;
    for (int i = 0; i < m_itemCount; ++i) {
        right += m_items[i].width;
        // The grip reaches to both sides of the edge, so it overlaps the next item: with widths
        // 80, 80 and a slop of 3, x = 82 answers 0 here while hitTest says 1. When several edges
        // are in reach, the lowest index wins.
        if (std::abs(x - right) <= slop) return i;
    }
    return -1;
}

void VornWxHeaderCtrl::setImageList(wxImageList* list, bool owns) {
    // Passing the list already in use must not delete it; such a call only changes who owns it.
    if (m_ownsImageList && m_imageList != list) delete m_imageList;
    m_imageList = list;
    m_ownsImageList = owns;
    Refresh();
}

void VornWxHeaderCtrl::setScrollOffset(int offset) {
    if (m_scrollOffset == offset) return;
    m_scrollOffset = offset;
    Refresh();
}

// Written out because the style is held by a unique pointer, which cannot be copied: each copy
// gets a style object of its own, or none when the source has none.
VornWxHeaderItem::VornWxHeaderItem(const VornWxHeaderItem& other)
    : mask(other.mask), reserved1(other.reserved1), reserved2(other.reserved2), stateMask(other.stateMask),
      state(other.state), text(other.text), width(other.width), image(other.image), reserved3(other.reserved3),
      alignment(other.alignment), sort(other.sort), enabled(other.enabled),
      style(other.style ? std::make_unique<VornWxHeaderStyle>(*other.style) : nullptr) {}

VornWxHeaderItem& VornWxHeaderItem::operator=(const VornWxHeaderItem& other) {
    if (this != &other) {
        // The copy is made before anything in this item changes, so an exception while copying
        // leaves the item as it was. The move that follows needs the class to have a move
        // assignment; without one it would pick this operator again and recurse without end.
        VornWxHeaderItem copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Answers whether the action may go on. A veto counts only when a handler processed the event; if
// nobody did, or all handlers skipped it, the answer is true.
bool VornWxHeaderCtrl::sendEvent(wxEventType type, int column, const wxPoint& at) {
    VornWxHeaderEvent event(type, GetId());
    event.SetEventObject(this);
    event.column = column;
    event.x = at.x;
    event.y = at.y;
    // The event carries a copy of the item as it is now, so callers store a new width before
    // sending. For column -1, as from a right click beside the items, the item keeps its default
    // values.
    if (column >= 0 && column < m_itemCount) event.item = m_items[column];
    const bool processed = GetEventHandler()->ProcessEvent(event);
    return !processed || event.IsAllowed();
}

void VornWxHeaderCtrl::onMouse(wxMouseEvent& event) {
    event.Skip();
    const wxPoint p = event.GetPosition();
    const wxEventType type = event.GetEventType();
    // GTK reports a second press soon after a click as a double click: it
    // is a press all the same, or quick clicks on two items would lose one.
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
        // The edge is tested before the item, since the grip overlaps both neighbours: a press
        // there starts a resize and never a click.
        const int edge = edgeAt(p.x);
        if (edge >= 0) {
            m_pressedItem = -1;
            // Asked before any tracking state is set or the mouse captured, so a refusal leaves
            // nothing to undo.
            if (!sendEvent(VORN_EVT_HEADER_BEGIN_RESIZE, edge)) return;
            m_trackingItem = edge;
            m_trackStartX = p.x;
            m_trackStartWidth = m_items[edge].width;
            if (!HasCapture()) CaptureMouse();
            return;
        }
        m_pressedItem = hitTest(p);
        Refresh();
    } else if (type == wxEVT_LEFT_UP) {
        if (m_trackingItem >= 0) {
            const int column = m_trackingItem;
            // Tracking ends before the capture is released and the event sent, so handlers run
            // with the drag already over; the column is kept in a local for the event.
            m_trackingItem = -1;
            if (HasCapture()) ReleaseMouse();
            sendEvent(VORN_EVT_HEADER_END_RESIZE, column);
            return;
        }
        const int item = hitTest(p);
        const int pressed = m_pressedItem;
        m_pressedItem = -1;
        Refresh();
        // A click needs press and release on the same item; sliding off before the release cancels
        // it. The pressed state is cleared first, so the handler does not find the item still
        // pressed.
        if (item >= 0 && item == pressed) sendEvent(VORN_EVT_HEADER_CLICK, item);
    } else if (type == wxEVT_RIGHT_UP) {
        m_pressedItem = -1;
        sendEvent(VORN_EVT_HEADER_RIGHT_CLICK, hitTest(p), p);
    } else if (type == wxEVT_MOTION) {
        if (m_trackingItem >= 0 && event.LeftIsDown()) {
            // Computed from the start of the drag, not from the last move, so the clamp at 0 loses
            // nothing. A width of 80 grabbed at x = 78 becomes 102 at x = 100, 0 at x = -20, and
            // 12 again on return to x = 10.
            const int width = std::max(0, m_trackStartWidth + p.x - m_trackStartX);
            const int old = m_items[m_trackingItem].width;
            // Stored before the event is sent, because HeaderView's handler reads the new width
            // through itemWidth; a veto puts the old one back.
            m_items[m_trackingItem].width = width;
            if (!sendEvent(VORN_EVT_HEADER_RESIZING, m_trackingItem)) m_items[m_trackingItem].width = old;
            Refresh();
            return;
        }
        SetCursor(edgeAt(p.x) >= 0 ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
        m_mouse = p;
        // Hot tracking belongs to the themed look only.
        if (App::hasColourTheme()) Refresh();
    } else if (type == wxEVT_LEAVE_WINDOW) {
        // The y of -1 is what matters: item rectangles start at y = 0, so this point is in none of
        // them, whereas x = -1 alone could fall into an item scrolled partly off to the left.
        m_mouse = wxPoint(-1, -1);
        if (App::hasColourTheme()) Refresh();
    }
}

void VornWxHeaderCtrl::onPaint(wxPaintEvent&) {
    // Runs before the DC exists and before any item is read, so changes it makes to the items show
    // in this same paint.
    beforePaint();
    wxBufferedPaintDC dc(this);
    paintItems(dc);
}

void VornWxHeaderCtrl::paintItems(wxDC& dc) {
    const wxSize client = GetClientSize();
    const bool themed = App::hasColourTheme();
    const bool focused = HasFocus();
    const int percent = dpiScalePercent(this);
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    int right = m_scrollOffset;
    for (int i = 0; i < m_itemCount; ++i) {
        const VornWxHeaderItem& item = m_items[i];
        const wxRect rect(right, 0, item.width, client.y);
        // Advanced before the visibility test below, or skipping an item would shift all those
        // after it.
        right += item.width;
        if (rect.GetRight() < 0 || rect.x >= client.x) continue;
        const bool pressed = i == m_pressedItem;
        const bool hot = rect.Contains(m_mouse);
        // Both are indexes for themeColour. In the themed look disabled wins over pressed and
        // pressed over hot; without a theme only the pressed state changes the colours.
        int text = 8, background = 5;
        if (themed) {
            if (!item.enabled || !IsEnabled()) {
                text = 17;
                background = 15;
            } else if (pressed) {
                text = focused ? 14 : 18;
                background = focused ? 13 : 16;
            } else if (hot) {
                text = 18;
                background = 15;
            }
        } else if (pressed) {
            text = focused ? 14 : 8;
            background = focused ? 13 : 15;
        }
        dc.SetBrush(wxBrush(themeColour(background)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(rect);

        int textLeft = rect.x;
        if (m_imageList && m_imageList->GetImageCount() > 0) {
            int w = 0, h = 0;
            // The first image's size stands in for the indent of an item without an icon; an item
            // with a valid image replaces it with its own size. A 16 pixel icon moves the text
            // right by 18.
            m_imageList->GetSize(0, w, h);
            const bool hasImage = item.image >= 0 && item.image < m_imageList->GetImageCount();
            if (hasImage) {
                m_imageList->GetSize(item.image, w, h);
                m_imageList->Draw(item.image, dc, rect.x, rect.y + (rect.height - h) / 2,
                                  wxIMAGELIST_DRAW_TRANSPARENT);
            }
            // The first column keeps the icon's indent without an icon, so
            // that its text lines up with the rows' icons below.
            if (hasImage || i == 0) textLeft += w + 2;
        }
        // The separator and the sort chevron: GTK has no native header
        // beneath to draw them, so both looks draw them.
        dc.SetPen(wxPen(themeColour(16), 1));
        // The separator takes the item's last pixel column. DrawLine leaves out its end point,
        // hence the + 1 to reach the bottom row.
        dc.DrawLine(rect.GetRight(), rect.y, rect.GetRight(), rect.GetBottom() + 1);
        if (item.sort == 1 || item.sort == 2) {
            // The chevron scales with the height: 24 pixels give o = 3 and t = 1, so for sort 1
            // the lines run from (centre - 3, 4) up to (centre, 1) and down to (centre + 3, 4).
            // The third, one pixel long line paints the end point that DrawLine leaves out. Sort 2
            // is the same shape upside down.
            const int o = rect.height / 8;
            const int centre = rect.x + rect.width / 2;
            const int t = rect.y + 1;
            dc.SetPen(wxPen(themeColour(18), 1));
            if (item.sort == 1) {
                dc.DrawLine(centre - o, t + o, centre, t);
                dc.DrawLine(centre, t, centre + o, t + o);
                dc.DrawLine(centre + o, t + o, centre + o + 1, t + o);
            } else {
                dc.DrawLine(centre - o, t, centre, t + o);
                dc.DrawLine(centre, t + o, centre + o, t);
                dc.DrawLine(centre + o, t, centre + o + 1, t);
            }
        }
        // The width stops short of the separator: an item at x = 100, 80 wide, has its right pixel
        // at 179, so the text gets 100 to 178.
        wxRect textRect(textLeft, rect.y, rect.GetRight() - textLeft, rect.height);
        if (themed) {
            const int margin = 4 * percent / 100;
            // A pressed item's text sits one pixel lower, which makes it look pushed in.
            textRect.y += pressed ? 2 : 1;
            textRect.Deflate(margin, 0);
        } else {
            textRect.x += 2;
            textRect.width -= 2;
        }
        // Background, icon and separator are already drawn by now, so an item too narrow for text
        // still shows them.
        if (textRect.width <= 0) continue;
        const int align = themed && item.alignment == 2 ? wxALIGN_CENTRE_HORIZONTAL : wxALIGN_LEFT;
        dc.SetTextForeground(themeColour(text));
        const wxString label = wxControl::Ellipsize(item.text, dc, wxELLIPSIZE_END, textRect.width);
        dc.SetClippingRegion(textRect);
        dc.DrawLabel(label, textRect, align | wxALIGN_CENTRE_VERTICAL);
        // Clipping regions intersect in wxWidgets: if this one stayed set, the next item's text
        // would be clipped away.
        dc.DestroyClippingRegion();
    }
    // The strip right of the last item.
    if (right < client.x) {
        dc.SetBrush(wxBrush(GetBackgroundColour()));
        dc.SetPen(*wxTRANSPARENT_PEN);
        // When the items are scrolled so far that they end left of the window, right is negative
        // and the strip starts at 0 instead.
        dc.DrawRectangle(std::max(0, right), 0, client.x - std::max(0, right), client.y);
    }
}

// ---- the view ---------------------------------------------------------------------------

HeaderView::HeaderView(wxWindow* parent) : VornWxHeaderCtrl(parent) {
    Bind(VORN_EVT_HEADER_CLICK, &HeaderView::onClick, this);
    Bind(VORN_EVT_HEADER_RIGHT_CLICK, [this](VornWxHeaderEvent& e) { columnRightClicked(e.column); });
    Bind(VORN_EVT_HEADER_BEGIN_RESIZE, [this](VornWxHeaderEvent& e) {
        // Skipping leaves the event open to other handlers, which can still refuse the resize; the
        // same holds for the two handlers below.
        e.Skip();
        m_resizing = true;
        if (m_stretchLastColumn) fitLastColumn();
    });
    Bind(VORN_EVT_HEADER_RESIZING, [this](VornWxHeaderEvent& e) {
        e.Skip();
        columnResized(e.column, itemWidth(e.column));
    });
    Bind(VORN_EVT_HEADER_END_RESIZE, [this](VornWxHeaderEvent& e) {
        e.Skip();
        m_resizing = false;
        // A columnResized listener may destroy this view, so the members are touched again only if
        // the guard still holds it.
        GuardedPtr<HeaderView> self(this);
        columnResized(e.column, itemWidth(e.column));
        if (self.get() && m_stretchLastColumn) fitLastColumn();
    });
    Bind(wxEVT_MOTION, &HeaderView::onMotion, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        if (m_stretchLastColumn) fitLastColumn();
    });
    if (App::hasColourTheme()) {
        applyExplorerTheme(this);
        SetBackgroundColour(themeColour(5));
        SetForegroundColour(themeColour(8));
    } else {
        SetBackgroundColour(themeColour(5));
    }
}

HeaderView::~HeaderView() {
    // The model can outlive the view and its connection captures this, so it must be cut here;
    // m_model yields null when the model has gone first.
    if (Model* m = m_model.get()) m->dataChanged->disconnect(this);
}

void HeaderView::setModel(Model* model) {
    // Also done when the same model is set again, which keeps repaint from being connected twice.
    if (Model* old = m_model.get()) old->dataChanged->disconnect(this);
    m_model = model;
    if (model) {
        repaint();
        model->dataChanged->connect([this] { repaint(); }, this);
    } else {
        while (itemCount() > 0) deleteFirstItem();
    }
}

// Brings titles and item count in line with the model: existing items get new text and keep their
// width, sort state and image, and missing ones are appended at the default width. Row -1 in the
// index addresses the header rather than a data row.
void HeaderView::syncItems() {
    Model* m = m_model.get();
    if (!m) return;
    const int columns = m->columnCount(vorn::rootIndex());
    for (int i = 0; i < itemCount(); ++i)
        if (i < columns) setItemText(i, m->headerData(ModelIndex(-1, i), DisplayRole).toString());
    while (itemCount() < columns) {
        VornWxHeaderItem item;
        item.text = m->headerData(ModelIndex(-1, itemCount()), DisplayRole).toString();
        // A refused insert would leave the count unchanged and the loop running for ever.
        if (InsertItem(itemCount(), item) < 0) break;
    }
}

void HeaderView::repaint() {
    syncItems();
    Refresh();
}

void HeaderView::onMotion(wxMouseEvent& event) {
    // The control's own onMouse handles motion too; each skips the event so that the other still
    // gets it.
    event.Skip();
    Model* m = m_model.get();
    if (!m) return;
    const int column = hitTest(event.GetPosition());
    if (column < 0) return;
    const wxString tip = m->headerData(ModelIndex(-1, column), ToolTipRole).toString();
    // Set only on a change, so moving within one column does not reset the tooltip at every mouse
    // move.
    if (tip != GetToolTipText()) SetToolTip(tip);
}

void HeaderView::setColumnWidth(int column, int width) {
    // The flag stops a columnResized listener, such as the grid, from changing widths back through
    // here while the signal is being sent. An equal width returns early, which also ends an echo
    // of a width the header itself has just reported.
    if (m_settingWidth || column < 0 || column >= itemCount() || itemWidth(column) == width) return;
    m_settingWidth = true;
    setItemWidth(column, width);
    GuardedPtr<HeaderView> self(this);
    columnResized(column, width);
    // If a listener destroyed the view, writing the flag would touch freed memory.
    if (self.get()) m_settingWidth = false;
}

void HeaderView::setStretchLastColumn(bool on) {
    m_stretchLastColumn = on;
    if (on) fitLastColumn();
}

// Gives the last column what the others leave: a client width of 300 with columns of 100 and 120
// before it makes it 80. If the others already fill the window it keeps 1 pixel. It signals
// columnResized itself rather than through setColumnWidth, so the signal goes out even if the
// width did not change.
void HeaderView::fitLastColumn() {
    const int n = itemCount();
    if (n == 0) return;
    wxWindowUpdateLocker freeze(this);
    const int client = GetClientSize().x;
    int width = client;
    for (int i = 0; i + 1 < n; ++i) width -= itemWidth(i);
    width = n == 1 ? client : std::max(1, width);
    setItemWidth(n - 1, width);
    columnResized(n - 1, width);
}

void HeaderView::setSortIndicator(int column, int sort) {
    // Setting the state already shown sends no signals, so listeners are not asked to sort again.
    if (VornWxHeaderCtrl::sortIndicator(column) == sort) return;
    setSortIndicatorOnly(column, sort);
    GuardedPtr<HeaderView> self(this);
    sortChanged(column, toHeaderSort(sort));
    if (self.get()) sortRequested(column, toModelSortMode(sort));
}

void HeaderView::setDefaultSortDirection(int column, int direction) { m_defaultSortDirection[column] = direction; }

void HeaderView::onClick(VornWxHeaderEvent& event) {
    const int column = event.column;
    GuardedPtr<HeaderView> self(this);
    // A sort column of -1 lets every column sort; otherwise only the named one does.
    if (m_sortable == 1 && (m_sortColumn == -1 || m_sortColumn == column)) {
        const int current = sortIndicator(column);
        auto it = m_defaultSortDirection.find(column);
        // Without a default direction the clicks run 0, 1, 2, 0. With a default of 2 the first
        // click gives 2 and the next returns to 0, so 1 is never reached.
        const int d = it == m_defaultSortDirection.end() ? 0 : it->second;
        int next = 0;
        if (current == 0)
            next = d != 0 ? d : 1;
        else if (current == 1)
            next = d > 1 ? 0 : 2;
        setSortIndicatorOnly(column, next);
        sortChanged(column, toHeaderSort(next));
        // Each signal may destroy the view, so it is checked before the next one is sent.
        if (!self.get()) return;
        sortRequested(column, toModelSortMode(next));
        if (!self.get()) return;
    }
    // Sent for every click, whether or not it sorted, and after the sort signals.
    columnClicked(column);
}

// ---- the adapter --------------------------------------------------------------------------

HeaderViewGridAdapterPanel::HeaderViewGridAdapterPanel(wxWindow* parent) : Panel(parent, 0) {}

// The header moves from the grid into a panel slightly taller than itself; the spacer below it
// leaves a strip where the panel's background shows as a line. A header 20 high makes the panel 22
// at 100 % scaling.
HeaderViewGridAdapter::HeaderViewGridAdapter(AbstractModelGrid* grid, HeaderView* header)
    : m_grid(grid), m_header(header) {
    m_panel = new HeaderViewGridAdapterPanel(grid);
    header->Reparent(m_panel);
    m_panel->SetSize(header->GetSize().x, header->GetSize().y + scaleInt(grid, 2));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(header, 1, wxEXPAND);
    sizer->AddSpacer(scaleInt(grid, 2));
    m_panel->SetSizer(sizer);
    m_panel->setBackgroundSmartColour(SmartColour(16));
}

HeaderViewGridAdapter::~HeaderViewGridAdapter() = default;

void HeaderViewGridAdapter::setModel(Model* model) {
    // m_panel doubles as the sign that the header is alive: the header is its child and is
    // destroyed with it, so m_header must not be touched once detach has cleared m_panel.
    if (m_panel) m_header->setModel(model);
}

wxSize HeaderViewGridAdapter::size() { return m_panel ? m_panel->GetSize() : wxSize(0, 0); }

int HeaderViewGridAdapter::count() { return m_panel ? m_header->itemCount() : 0; }

void HeaderViewGridAdapter::setSectionSize(int column, float width) {
    if (m_panel) m_header->setColumnWidth(column, int(width));
}

void HeaderViewGridAdapter::setUniformSectionSize(float width) {
    if (!m_panel) return;
    for (int i = 0; i < m_header->itemCount(); ++i) m_header->setColumnWidth(i, int(float(i + 1) * width));
}

void HeaderViewGridAdapter::setGeometry(const wxRect& rect) {
    if (m_panel) m_panel->SetSize(rect);
}

void HeaderViewGridAdapter::setScrollOffset(int x) {
    if (!m_panel) return;
    // The grid counts its scroll position upwards while the header wants the x of its first item:
    // a position of 30 puts that item at -30.
    m_header->setScrollOffset(-x);
    m_header->Refresh();
}

void HeaderViewGridAdapter::setSectionAlignment(int column, int alignment) {
    if (!m_panel) return;
    // Translates flag bits into the header's alignment values: bit 1 gives 2, bit 2 gives 1,
    // neither gives 0. With both set, bit 1 wins.
    m_header->setItemAlignment(column, (alignment & 1) ? 2 : (alignment & 2) ? 1 : 0);
}

HeaderView* HeaderViewGridAdapter::setSortProxy(ModelProxySort* proxy) {
    m_header->setSortable(1);
    // The connections hold guarded pointers, so a sort request after the proxy or the grid has
    // gone does nothing. The proxy passed in must not be null, as its state is read below.
    GuardedPtr<ModelProxySort> target(proxy);
    m_header->sortRequested.connect([target](int column, ModelSortMode mode) {
        if (ModelProxySort* p = target.get()) p->setSort(column, mode);
    });
    GuardedPtr<AbstractGrid> grid(m_grid);
    m_header->sortRequested.connect([grid] {
        if (AbstractGrid* g = grid.get()) g->closeEditor(true);
    });
    // Comes after both connections so that the proxy's present sort state passes through them; if
    // the header already shows that state, no signal is sent.
    m_header->setSortIndicator(proxy->sortColumn(), proxy->sortMode());
    return m_header;
}

void HeaderViewGridAdapter::detach() {
    // Clearing the grid's column header may drop the last reference to this adapter; keep holds it
    // until the function returns.
    RefCountedGuardedPtr<GridHeader> keep(this);
    if (m_panel) {
        m_panel->Destroy();
        // From here on the guarded methods do nothing and report an empty size and count.
        m_panel = nullptr;
    }
    if (m_grid->columnHeader() == this) m_grid->setColumnHeader(nullptr);
}

// ---- the grid's operation -------------------------------------------------------------------

HeaderViewGridAdapter* AbstractModelGrid::createHeaderView() {
    auto* header = new HeaderView(this);
    auto* adapter = new HeaderViewGridAdapter(this, header);
    header->columnResized.connect([this](int column, int width) { resizeColumnFromHeader(column, float(width)); },
                                  this);
    // modelChanged reports later changes only, so the current model is set by hand. The resize
    // connection is already in place by then.
    header->setModel(model());
    // Tied to the adapter as its owner, so the connection can be dropped together with it rather
    // than with the grid.
    modelChanged.connect([adapter](Model* m) { adapter->setModel(m); }, adapter);
    setColumnHeader(adapter);
    return adapter;
}

}  // namespace vorn::gui::wx
