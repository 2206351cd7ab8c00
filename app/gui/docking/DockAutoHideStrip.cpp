#include "app/gui/docking/DockAutoHideStrip.h"

#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/WorkspaceDockArea.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/settings.h>

#include <algorithm>

namespace vorn {

namespace {

// Measured once: the strips of every window share one font.
int textHeightOnScreen() {
    static const int height = [] {
        wxScreenDC dc;
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        return dc.GetTextExtent("Tp").y;
    }();
    return height;
}

const std::vector<RCPtr<DockedWindowInfo>>& pagesOf(DockComponent* component) {
    static const std::vector<RCPtr<DockedWindowInfo>> none;
    DockedWindow* window = component ? component->asDockedWindow() : nullptr;
    return window ? window->windows().infos() : none;
}

}  // namespace

int autoHideStripThickness(int textHeight, int scalePercent) {
    const int m = 4 * scalePercent / 100;
    return std::max(textHeight + 2 * m, 20 * scalePercent / 100);
}

std::vector<std::vector<wxRect>> layoutStripTabs(const wxRect& client, bool vertical,
                                                 const std::vector<std::vector<int>>& lengths, int gap) {
    std::vector<std::vector<wxRect>> out;
    const int end = vertical ? client.GetBottom() + 1 : client.GetRight() + 1;
    int cursor = vertical ? client.y : client.x;
    for (const std::vector<int>& group : lengths) {
        std::vector<wxRect>& rects = out.emplace_back();
        for (const int length : group) {
            if (length <= 0) {
                rects.emplace_back();
                continue;
            }
            const int cut = std::max(0, std::min(length, end - cursor));
            rects.push_back(vertical ? wxRect(client.x, cursor, client.width, cut)
                                     : wxRect(cursor, client.y, cut, client.height));
            cursor += length - 1;
        }
        cursor += gap;
    }
    return out;
}

DockAutoHideStrip::DockAutoHideStrip(wxWindow* parent, WorkspaceDockArea* area, int side)
    : gui::wx::Panel(parent, 0, wxDefaultPosition, wxDefaultSize, 0, "panel"), m_area(area), m_side(side) {
    m_hoverTimer.SetOwner(this);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const int thickness = autoHideStripThickness(textHeightOnScreen(), gui::wx::dpiScalePercent(this));
    SetMinSize(isVertical() ? wxSize(thickness, -1) : wxSize(-1, thickness));
    Bind(wxEVT_PAINT, &DockAutoHideStrip::onPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_MOTION, &DockAutoHideStrip::onMotion, this);
    Bind(wxEVT_LEFT_DOWN, &DockAutoHideStrip::onLeftDown, this);
    Bind(wxEVT_LEAVE_WINDOW, &DockAutoHideStrip::onLeave, this);
    Bind(wxEVT_TIMER, &DockAutoHideStrip::onTimer, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        markDirty();
        event.Skip();
    });
}

DockAutoHideStrip::~DockAutoHideStrip() { m_hoverTimer.Stop(); }

void DockAutoHideStrip::add(DockComponent* component) {
    if (!component || contains(component)) return;
    m_entries.push_back({RefCountedGuardedPtr<DockComponent>(component), {}});
    markDirty();
}

void DockAutoHideStrip::remove(DockComponent* component) {
    std::erase_if(m_entries, [component](const Entry& e) { return !e.component || e.component.get() == component; });
    if (m_hoverComponent.get() == component) {
        m_hoverComponent.reset();
        m_hoverInfo.reset();
    }
    markDirty();
}

void DockAutoHideStrip::clear() {
    m_entries.clear();
    m_hoverComponent.reset();
    m_hoverInfo.reset();
    markDirty();
}

int DockAutoHideStrip::tabCount() const {
    int count = 0;
    for (const Entry& e : m_entries) count += int(pagesOf(e.component.get()).size());
    return count;
}

bool DockAutoHideStrip::contains(DockComponent* component) const {
    return component && std::any_of(m_entries.begin(), m_entries.end(),
                                    [component](const Entry& e) { return e.component.get() == component; });
}

DockComponent* DockAutoHideStrip::findComponentOfWindow(wxWindow* window) const {
    if (!window) return nullptr;
    for (const Entry& e : m_entries)
        for (const RCPtr<DockedWindowInfo>& page : pagesOf(e.component.get()))
            if (page->window() == window) return e.component.get();
    return nullptr;
}

DockedWindowInfo* DockAutoHideStrip::pageAt(const wxPoint& point, DockComponent** component) {
    for (const Entry& e : m_entries) {
        const std::vector<RCPtr<DockedWindowInfo>>& pages = pagesOf(e.component.get());
        // Rectangles of an older page list would name the wrong page.
        if (pages.size() != e.tabRects.size()) continue;
        for (size_t i = 0; i < pages.size(); ++i)
            if (e.tabRects[i].Contains(point)) {
                if (component) *component = e.component.get();
                return pages[i].get();
            }
    }
    return nullptr;
}

DockComponent* DockAutoHideStrip::componentAt(const wxPoint& screenPoint) {
    DockComponent* component = nullptr;
    pageAt(ScreenToClient(screenPoint), &component);
    return component;
}

std::vector<std::vector<wxRect>> DockAutoHideStrip::tabRects() const {
    std::vector<std::vector<wxRect>> out;
    for (const Entry& e : m_entries) out.push_back(e.tabRects);
    return out;
}

void DockAutoHideStrip::markDirty() {
    m_dirty = true;
    Refresh();
}

std::array<wxPoint, 6> autoHideTabOutline(const wxRect& r, int side) {
    const int L = r.x, T = r.y, R = r.x + r.width - 1, B = r.y + r.height - 1;
    std::array<wxPoint, 6> points{};
    switch (side) {
    case DockTop:
        points = {wxPoint(L, T), wxPoint(R, T), wxPoint(R, B), wxPoint(R, B), wxPoint(L, B), wxPoint(L, B)};
        offsetOutline(points, -1, false);
        break;
    case DockLeft:
        points = {wxPoint(L, B), wxPoint(L, T), wxPoint(R, T), wxPoint(R, T), wxPoint(R, B), wxPoint(R, B)};
        offsetOutline(points, -1, true);
        break;
    case DockRight:
        points = {wxPoint(R, T), wxPoint(R, B), wxPoint(L, B), wxPoint(L, B), wxPoint(L, T), wxPoint(L, T)};
        offsetOutline(points, 1, true);
        break;
    case DockBottom:
        points = {wxPoint(R, B), wxPoint(L, B), wxPoint(L, T), wxPoint(L, T), wxPoint(R, T), wxPoint(R, T)};
        offsetOutline(points, 1, false);
        break;
    default:
        break;
    }
    return points;
}

void offsetOutline(std::array<wxPoint, 6>& outline, int amount, bool horizontal) {
    for (wxPoint& p : outline) (horizontal ? p.x : p.y) += amount;
}

void DockAutoHideStrip::redraw() {
    const wxSize size = GetClientSize();
    if (!m_buffer.IsOk() || m_buffer.GetSize() != size)
        m_buffer.CreateWithDIPSize(wxSize(std::max(size.x, 1), std::max(size.y, 1)), GetContentScaleFactor());
    wxMemoryDC dc(m_buffer);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetTextForeground(GetForegroundColour());
    dc.SetFont(GetFont());
    m_dirty = false;
    if (m_entries.empty()) return;

    const int s = gui::wx::dpiScalePercent(this);
    const int m = 4 * s / 100;
    const int p = 3 * s / 100;
    const wxColour shadow = gui::wx::themeColour(16);
    const bool vertical = isVertical();
    const wxRect client(wxPoint(0, 0), size);
    wxRect band = client;
    if (vertical) {
        band.width -= m;
        if (m_side == DockRight) band.x += m;
    } else {
        band.height -= m;
        if (m_side == DockBottom) band.y += m;
    }

    // Tab lengths first, then their places.
    std::vector<std::vector<int>> lengths;
    std::vector<std::vector<wxBitmap>> icons;
    for (Entry& e : m_entries) {
        std::vector<int>& group = lengths.emplace_back();
        std::vector<wxBitmap>& groupIcons = icons.emplace_back();
        for (const RCPtr<DockedWindowInfo>& page : pagesOf(e.component.get())) {
            wxBitmap icon;
            if (!page->hidden) {
                icon = page->icon.bitmap(s);
                if (icon.IsOk() && vertical) icon = wxBitmap(icon.ConvertToImage().Rotate90(true));
            }
            groupIcons.push_back(icon);
            if (page->hidden) {
                group.push_back(0);
                continue;
            }
            const int text = dc.GetTextExtent(page->title).x;
            const int iconLength = icon.IsOk() ? (vertical ? icon.GetHeight() : icon.GetWidth()) : 0;
            group.push_back(icon.IsOk() ? iconLength + p + m + text + p : p + text + p);
        }
    }
    const std::vector<std::vector<wxRect>> places = layoutStripTabs(client, vertical, lengths, m);
    const int textHeight = dc.GetTextExtent("Tp").y;

    dc.SetPen(wxPen(shadow, 1));
    for (size_t g = 0; g < m_entries.size(); ++g) {
        Entry& e = m_entries[g];
        e.tabRects = places[g];
        const std::vector<RCPtr<DockedWindowInfo>>& pages = pagesOf(e.component.get());
        for (size_t i = 0; i < pages.size(); ++i) {
            const wxRect r = e.tabRects[i];
            if (r.IsEmpty()) continue;
            const std::array<wxPoint, 6> outline = autoHideTabOutline(r, m_side);
            dc.SetBrush(pages[i].get() == m_hoverInfo.get() ? wxBrush(shadow) : *wxTRANSPARENT_BRUSH);
            dc.DrawPolygon(int(outline.size()), outline.data());
            int start = (vertical ? r.y : r.x) + p;
            const wxBitmap& icon = icons[g][i];
            if (icon.IsOk()) {
                if (vertical)
                    dc.DrawBitmap(icon, band.x + (band.width - icon.GetWidth()) / 2, start, true);
                else
                    dc.DrawBitmap(icon, start, band.y + (band.height - icon.GetHeight()) / 2, true);
                start += (vertical ? icon.GetHeight() : icon.GetWidth()) + m;
            }
            const wxString title = pages[i]->title;
            if (vertical)
                dc.DrawRotatedText(title, r.x + p + textHeight, start, 270);
            else
                dc.DrawText(title, start, r.y + p);
        }
    }
}

void DockAutoHideStrip::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (m_dirty || !m_buffer.IsOk() || m_buffer.GetSize() != GetClientSize()) redraw();
    dc.DrawBitmap(m_buffer, 0, 0);
}

void DockAutoHideStrip::onMotion(wxMouseEvent& event) {
    DockComponent* component = nullptr;
    DockedWindowInfo* page = pageAt(event.GetPosition(), &component);
    if (page != m_hoverInfo.get()) markDirty();
    if (!page) {
        m_hoverInfo.reset();
        return;
    }
    if (page != m_hoverInfo.get() || !m_area->flyout()) {
        m_hoverComponent = component;
        m_hoverInfo = RCPtr<DockedWindowInfo>(page);
        m_hoverTimer.StartOnce(kHoverDelay);
    }
}

void DockAutoHideStrip::onLeftDown(wxMouseEvent& event) {
    DockComponent* component = nullptr;
    DockedWindowInfo* page = pageAt(event.GetPosition(), &component);
    if (page) {
        m_hoverComponent = component;
        m_hoverInfo = RCPtr<DockedWindowInfo>(page);
    }
    openHovered(true);
}

void DockAutoHideStrip::onLeave(wxMouseEvent&) {
    m_hoverTimer.Stop();
    m_hoverInfo.reset();
    markDirty();
}

void DockAutoHideStrip::onTimer(wxTimerEvent&) { openHovered(false); }

void DockAutoHideStrip::openHovered(bool focus) {
    m_hoverTimer.Stop();
    RCPtr<DockedWindowInfo> info = m_hoverInfo;
    DockComponent* component = m_hoverComponent.get();
    if (!info || !component) return;
    if (DockedWindow* window = component->asDockedWindow()) {
        DockedWindowList& pages = const_cast<DockedWindowList&>(window->windows());
        if (pages.active() != info.get()) pages.setActive(info);
    }
    m_animateFlyout = !m_area->isFlyoutOnSide(m_side);
    m_area->showAutoHidePanel(component, m_side, m_animateFlyout);
    if (focus)
        if (wxWindow* view = info->window()) view->SetFocus();
}

}  // namespace vorn
