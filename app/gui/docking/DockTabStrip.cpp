/*
 * Paints the row of tabs for a docked window's pages, brings a pressed page forward and lets one
 * page be dragged out on its own. Painting measures the tabs and stores their rectangles, and hit
 * testing reads those, so a press is judged against the last painted layout. A drag takes the
 * active page into a counted reference, may turn it into a new docked window, and ends by
 * restoring or removing the page. The page list belongs to the docked window and is looked up
 * through a guarded pointer.
 */
#include "app/gui/docking/DockTabStrip.h"

#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockDrop.h"
#include "app/gui/docking/DockedWindow.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"

#include <wx/dcbuffer.h>
#include <wx/dcscreen.h>
#include <wx/settings.h>

#include <algorithm>

namespace vorn {

namespace {

int guiTextHeight() {
    static const int height = [] {
        wxScreenDC dc;
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        return dc.GetTextExtent("Tp").y;
    }();
    return height;
}

// Background, outline, inactive top and bottom, active, active lines 1
// and 2, active and inactive text: the theme colours every area's tabs use.
struct TabColours {
    wxColour background = gui::wx::themeColour(15);
    wxColour outline = gui::wx::themeColour(16);
    wxColour inactiveTop = gui::wx::themeColour(15);
    wxColour inactiveBottom = gui::wx::themeColour(15);
    wxColour active = gui::wx::themeColour(15);
    wxColour activeLine1 = gui::wx::themeColour(13);
    wxColour activeLine2 = gui::wx::themeColour(13);
    wxColour activeText = gui::wx::blendThemeColours(13, 18, 0.8);
    wxColour inactiveText = gui::wx::themeColour(18);
};

}  // namespace

int dockTabHeight(int textHeight, int scalePercent) {
    // The side padding is truncated before it is doubled. At 125 percent it is 5, so a text height
    // of 14 gives max(25, 24) = 25 and one of 17 gives 27.
    return std::max(20 * scalePercent / 100, textHeight + 2 * (4 * scalePercent / 100));
}

// The result has one entry per width, so its indices match the page list. With a client of 100 by
// 25 at the origin, widths 40, 0, 50 and the first active, the tabs are x 0 width 40 height 25, an
// empty one, and x 39 width 50 height 24.
std::vector<wxRect> layoutDockTabs(const wxRect& client, const std::vector<int>& widths, int activeIndex) {
    std::vector<wxRect> out;
    int x = client.x;
    const int end = client.x + client.width;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (widths[i] <= 0) {
            out.emplace_back();
            continue;
        }
        const int height = int(i) == activeIndex ? client.height : client.height - 1;
        // Once the strip is full, x stays on its last pixel: in 100 pixels, three widths of 60
        // come out as 60, 41 and 1.
        const wxRect tab(x, client.y, std::max(0, std::min(widths[i], end - x)), height);
        out.push_back(tab);
        x = tab.x + tab.width - 1;
    }
    return out;
}

DockTabStrip::DockTabStrip(wxWindow* parent, DockedWindow* window)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel"), m_window(window) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(-1, kBottomPadding + dockTabHeight(guiTextHeight(), gui::wx::dpiScalePercent(this))));
    if (DockedWindowList* list = pages()) list->activeChanged.connect(this, &DockTabStrip::onActiveChanged);
    Bind(wxEVT_PAINT, &DockTabStrip::onPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        Refresh();
    });
    Bind(wxEVT_LEFT_DOWN, &DockTabStrip::onLeftDown, this);
}

DockTabStrip::~DockTabStrip() = default;

DockedWindowList* DockTabStrip::pages() const {
    DockComponent* component = m_window.get();
    DockedWindow* window = component ? component->asDockedWindow() : nullptr;
    return window ? &window->windowList() : nullptr;
}

// The rectangles date from the last paint while the list may have changed since, so the loop stops
// at the shorter of the two. Pages without a tab have empty rectangles, which contain no point.
DockedWindowInfo* DockTabStrip::tabAt(const wxPoint& point) const {
    DockedWindowList* list = pages();
    if (!list) return nullptr;
    const std::vector<RCPtr<DockedWindowInfo>>& infos = list->infos();
    for (size_t i = 0; i < infos.size() && i < m_tabRects.size(); ++i)
        if (m_tabRects[i].Contains(point)) return infos[i].get();
    return nullptr;
}

void DockTabStrip::onLeftDown(wxMouseEvent& event) {
    DockedWindowInfo* page = tabAt(event.GetPosition());
    DockedWindowList* list = pages();
    if (!page || !list) return;
    // The page must be active before the drag starts, because the drag carries whichever page is
    // active.
    if (list->active() != page) list->setActive(RCPtr<DockedWindowInfo>(page));
    beginDrag(1, ClientToScreen(event.GetPosition()));
    Refresh();
}

void DockTabStrip::beginDrag(int button, const wxPoint& screenPoint) {
    DockComponent* component = m_window.get();
    DockArea* area = component ? component->area() : nullptr;
    if (!area || !area->dragDockingAllowed()) return;
    gui::wx::startDrag(area, button, screenPoint, this);
}

wxWindow* DockTabStrip::createDragFrame(DockArea* area) {
    if (!area || !takeActivePageForDrag()) return nullptr;
    DockedWindowInfo* page = m_draggedPage.get();
    return vorn::createDragFrame(area, page->title, page->icon);
}

bool DockTabStrip::takeActivePageForDrag() {
    DockedWindowList* list = pages();
    DockComponent* component = m_window.get();
    DockArea* area = component ? component->area() : nullptr;
    if (!list || !list->active() || !area || !area->dragDockingAllowed()) return false;
    m_draggedPage = RCPtr<DockedWindowInfo>(list->active());
    // The first other entry comes forward: with A, B, C and B dragged, that is A. A sole page
    // stays active. The dragged page remains in the list and merely loses its tab when painted.
    for (const RCPtr<DockedWindowInfo>& other : list->infos())
        if (other.get() != m_draggedPage.get()) {
            list->setActive(other);
            break;
        }
    Refresh();
    Update();
    return true;
}

void DockTabStrip::forgetDraggedPage() {
    m_draggedPage.reset();
    Refresh();
}

void DockTabStrip::dragEnded(bool notDropped) {
    // This copy keeps the page alive after the member is cleared and through its removal from the
    // list.
    RCPtr<DockedWindowInfo> page = m_draggedPage;
    if (!page) return;
    forgetDraggedPage();
    DockedWindowList* list = pages();
    // On a drop the new docked window may already have made this one forget the view and its page.
    if (!list || !list->contains(page.get())) return;
    if (notDropped)
        list->setActive(page);
    else
        list->remove(page.get());
    if (DockComponent* component = m_window.get()) {
        component->updateSizeHints();
        if (DockArea* area = component->area()) area->applyGeometry();
    }
}

void DockTabStrip::takeComponents(DockArea*, bool peek, std::vector<RefCountedGuardedPtr<DockComponent>>& out) {
    DockedWindowInfo* page = m_draggedPage.get();
    // Making the new window moves the view out of this one, so a mere peek gets nothing.
    if (peek || !page || !page->window()) return;
    auto* window = new DockedWindow(page->window(), page->title, page->icon, page->attributes);
    // The constructor asks the view for its best size and gets no id, so the page's own values are
    // put in afterwards.
    window->activeInfo()->id = page->id;
    window->activeInfo()->bestWidth = page->bestWidth;
    window->activeInfo()->bestHeight = page->bestHeight;
    window->activeInfo()->captionButtons = page->captionButtons;
    out.push_back(RefCountedGuardedPtr<DockComponent>(window));
}

void DockTabStrip::dragLayout(DockLayoutRecord& out) {
    if (DockedWindowInfo* page = m_draggedPage.get())
        page->layoutFor(out);
    else
        out = DockLayoutRecord();
}

void DockTabStrip::onPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this, sharedPaintBuffer(this));
    const TabColours colours;
    dc.SetBackground(wxBrush(colours.background));
    dc.Clear();
    m_tabRects.clear();
    DockedWindowList* list = pages();
    if (!list || list->empty()) return;
    const wxRect client = GetClientRect();
    dc.SetPen(wxPen(colours.outline));
    dc.DrawLine(0, 0, client.x + client.width, 0);
    dc.SetFont(GetFont());
    const int s = gui::wx::dpiScalePercent(this);
    const int m4 = s * 4 / 100, m3 = s * 3 / 100;
    const wxRect text(client.x, client.y + m4, client.width, client.height - kBottomPadding - m4);

    const std::vector<RCPtr<DockedWindowInfo>>& infos = list->infos();
    std::vector<int> widths;
    std::vector<wxBitmap> icons;
    int activeIndex = -1;
    for (size_t i = 0; i < infos.size(); ++i) {
        DockedWindowInfo* info = infos[i].get();
        if (info == list->active()) activeIndex = int(i);
        wxBitmap icon = info->icon.bitmap(s);
        icons.push_back(icon);
        // A dragged or hidden page gets width 0 yet keeps its slot, so widths and icons stay
        // aligned with the list.
        if (info == m_draggedPage.get() || info->hidden) {
            widths.push_back(0);
            continue;
        }
        // At 100 percent a 16 pixel icon and a 50 pixel title make 3 + 16 + 4 + 50 + 3 = 76;
        // without the icon it is 56.
        widths.push_back(m3 + (icon.IsOk() ? icon.GetWidth() + m4 : 0) + dc.GetTextExtent(info->title).x + m3);
    }
    const wxRect tabArea(client.x, client.y, client.width, client.height - kBottomPadding);
    m_tabRects = layoutDockTabs(tabArea, widths, activeIndex);

    for (size_t i = 0; i < infos.size(); ++i) {
        const wxRect r = m_tabRects[i];
        if (r.IsEmpty()) continue;
        const bool active = int(i) == activeIndex;
        const wxRect inner(r.x + 1, r.y, r.width - 2, r.height - 1);
        if (active) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(colours.active));
            dc.DrawRectangle(inner);
            dc.SetBrush(wxBrush(colours.activeLine1));
            dc.DrawRectangle(inner.x, inner.y + inner.height - 2, inner.width, 2);
        } else {
            dc.GradientFillLinear(inner, colours.inactiveTop, colours.inactiveBottom, wxSOUTH);
        }
        // Both lower corners are cut by two pixels. The last four points trace the lower edge from
        // right to left, so the active tab reuses them for its second line and keeps the plain
        // outline on top.
        const wxPoint hexagon[6] = {{r.x, r.y},
                                    {r.x + r.width - 1, r.y},
                                    {r.x + r.width - 1, r.y + r.height - 3},
                                    {r.x + r.width - 3, r.y + r.height - 1},
                                    {r.x + 2, r.y + r.height - 1},
                                    {r.x, r.y + r.height - 3}};
        dc.SetPen(wxPen(colours.outline));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawPolygon(6, hexagon);
        if (active) {
            dc.SetPen(wxPen(colours.activeLine2));
            dc.DrawLines(4, hexagon + 2);
        }
        int x = r.x + m3;
        if (icons[i].IsOk()) {
            dc.DrawBitmap(icons[i], x, text.y + (text.height - icons[i].GetHeight()) / 2, true);
            x += icons[i].GetWidth() + m4;
        }
        dc.SetTextForeground(!IsEnabled() ? gui::wx::themeColour(17)
                             : active     ? colours.activeText
                                          : colours.inactiveText);
        const wxSize extent = dc.GetTextExtent(infos[i]->title);
        // Keeps a long title inside its tab. The region must be removed before the next tab,
        // because wx intersects a new clipping region with the current one.
        dc.SetClippingRegion(r);
        dc.DrawText(infos[i]->title, x, text.y + (text.height - extent.y) / 2);
        dc.DestroyClippingRegion();
    }
}

}  // namespace vorn
