#include "app/gui/docking/DockDrop.h"

#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockEvents.h"
#include "app/gui/docking/DockSizerAdapter.h"
#include "app/gui/docking/DockSplitter.h"
#include "app/gui/docking/RubberBand.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Stacking.h"

#include <wx/dcclient.h>
#include <wx/nonownedwnd.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <stdexcept>
#include <string>

namespace vorn {

namespace {

constexpr int kHintAlpha = 159;
constexpr int kDragFrameAlpha = 191;

// Without a window manager a frame that shows may take the keyboard:
// Escape still ends the drag there.
void passEscapeToDrag(wxWindow* window) {
    window->Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& event) {
        gui::wx::DragEventHandler& drag = gui::wx::DragEventHandler::instance();
        if (event.GetKeyCode() == WXK_ESCAPE && drag.handler())
            drag.finishDrag(true);
        else
            event.Skip();
    });
}

bool blends(wxWindow* window) { return aidFramesTranslucent(window); }

wxWeakRef<wxWindow>& dragFrameSlot() {
    static wxWeakRef<wxWindow> frame;
    return frame;
}

wxSize pictureSize(const char* name, int scalePercent) {
    const wxBitmap bitmap = gui::wx::findThemedPng(String(name)).bitmap(scalePercent);
    return bitmap.IsOk() ? bitmap.GetSize() : wxSize(0, 0);
}

wxWindow* childAtPoint(wxWindow* window, const wxPoint& point) {
    if (!window->IsShown() || isDockAidWindow(window)) return nullptr;
    if (!window->GetScreenRect().Contains(point)) return nullptr;
    const wxWindowList& children = window->GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        wxWindow* child = *it;
        if (child->IsTopLevel()) continue;
        if (wxWindow* hit = childAtPoint(child, point)) return hit;
    }
    return window;
}

}  // namespace

// ---- arithmetic ----

const DockSiteImageNames& dockSiteImageNames(int position) {
    static const DockSiteImageNames names[] = {
        {"dock_top.png", "dock_top_hover.png"},       {"dock_left.png", "dock_left_hover.png"},
        {"dock_right.png", "dock_right_hover.png"},   {"dock_bottom.png", "dock_bottom_hover.png"},
        {"dock_inside.png", "dock_inside_hover.png"}, {"dock_insert.png", "dock_insert_hover.png"},
    };
    if (position < DockTop || position > DockInsert) throw std::out_of_range("Unable to locate dock button image");
    return names[position - DockTop];
}

int dockSiteGap(int scalePercent) { return scalePercent * 5 / 100; }

std::vector<DockSitePlace> areaSitePlaces(const wxRect& r, int scalePercent, const wxSize& inside,
                                          const std::function<wxSize(int)>& siteSize) {
    const int m = dockSiteGap(scalePercent);
    const int cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    const wxSize right = siteSize(DockRight), bottom = siteSize(DockBottom);
    return {
        {DockLeft, wxPoint(r.x + m, cy - inside.y / 2)},
        {DockRight, wxPoint(r.x + r.width - right.x - m, cy - inside.y / 2)},
        {DockTop, wxPoint(cx - inside.x / 2, r.y + m)},
        {DockBottom, wxPoint(cx - inside.x / 2, r.y + r.height - m - bottom.y)},
    };
}

std::vector<DockSitePlace> componentSitePlaces(const wxRect& r, int scalePercent, const wxSize& inside,
                                               const std::function<wxSize(int)>& siteSize,
                                               const std::function<bool(int)>& accepts) {
    const int m = dockSiteGap(scalePercent);
    const int bw = inside.x, bh = inside.y;
    const int px = r.x + r.width / 2 - bw / 2, py = r.y + r.height / 2 - bh / 2;
    std::vector<DockSitePlace> out;
    bool bottom = false;
    for (int position : {DockLeft, DockRight, DockTop, DockBottom, DockInside, DockInsert}) {
        if (!accepts(position)) continue;
        const wxSize s = siteSize(position);
        wxPoint at;
        switch (position) {
            case DockInside: at = wxPoint(px, py); break;
            case DockLeft: at = wxPoint(px - s.x - m, py); break;
            case DockRight: at = wxPoint(px + bw + m, py); break;
            case DockTop: at = wxPoint(px, py - m - s.y); break;
            case DockBottom:
                at = wxPoint(px, py + bh + m);
                bottom = true;
                break;
            default: at = bottom ? wxPoint(px + bw + m, py + bh + m) : wxPoint(px, py + bh + m); break;
        }
        out.push_back({position, at});
    }
    return out;
}

wxRect dockComponentRect(DockComponent* component) {
    if (!component) return wxRect();
    if (component->area() == component) return static_cast<DockArea*>(component)->layoutRect();
    const DockLayoutRecord& r = component->layout();
    return wxRect(r.horz.position, r.vert.position, r.horz.size, r.vert.size);
}

wxRect predictDropRect(DockComponent* target, int position, const DockLayoutRecord& dragged,
                       const gui::wx::DragInfo& info) {
    const wxRect place = dockComponentRect(target);
    if (!target || position == DockInside) return place;
    if (position == DockInsert) {
        wxRect mark;
        if (target->canDrop(DockInsert, info, &mark) && mark.width > 0 && mark.height > 0)
            return wxRect(place.x + mark.x, place.y + mark.y, mark.width, mark.height);
        return place;
    }
    if (position < DockTop || position > DockBottom) return place;
    DockLayoutRecord moved = dragged;
    moved.horz.position = place.x;
    moved.vert.position = place.y;
    moved.horz.size = place.width;
    moved.vert.size = place.height;
    DockLayoutRecord staying = target->layout();
    staying.horz.position = place.x;
    staying.vert.position = place.y;
    staying.horz.size = place.width;
    staying.vert.size = place.height;
    // Never part of a tree or an area, so no sash and no window is made.
    RefCountedGuardedPtr<DockComponent> splitter(createDockSplitter());
    RefCountedGuardedPtr<DockComponent> stayingPart(new DummyHudDockComponent(staying));
    RefCountedGuardedPtr<DockComponent> movedPart(new DummyHudDockComponent(moved));
    splitter->setGeometry(place.x, place.y, place.width, place.height, 0);
    splitter->setContent(stayingPart);
    static_cast<DockSplitter*>(splitter.get())->split(movedPart, position);
    const wxRect answer = dockComponentRect(movedPart.get());
    splitter->takeChildren();
    return answer;
}

// ---- site ----

namespace {

// The window name of a site, once its position is known to have pictures:
// an unknown position fails before any window is made.
const char* siteWindowName(int position) {
    dockSiteImageNames(position);
    return "DockSite";
}

}  // namespace

DockSite::DockSite(wxWindow* parent, DockComponent* target, int position)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
              wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR, siteWindowName(position)),
      m_target(target),
      m_position(position) {
    gui::wx::keepFromWindowManager(this);
    const DockSiteImageNames& names = dockSiteImageNames(position);
    m_normal = gui::wx::findThemedPng(String(names.normal));
    m_hover = gui::wx::findThemedPng(String(names.hover));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const wxBitmap picture = m_normal.bitmap(gui::wx::dpiScalePercent(this));
    SetClientSize(picture.IsOk() ? picture.GetSize() : wxSize(16, 16));
    Bind(wxEVT_PAINT, &DockSite::onPaint, this);
    passEscapeToDrag(this);
}

void DockSite::setHighlighted(bool on) {
    m_highlighted = on;
    Refresh();
}

void DockSite::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const int scale = gui::wx::dpiScalePercent(this);
    dc.SetBackground(wxBrush(gui::wx::themeColour(15)));
    dc.Clear();
    wxBitmap picture;
    if (m_highlighted && m_hover.hasSource()) picture = m_hover.bitmap(scale);
    if (!picture.IsOk()) picture = m_normal.bitmap(scale);
    if (picture.IsOk()) dc.DrawBitmap(picture, 0, 0, true);
}

// ---- hint ----

DockHintFrame::DockHintFrame(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxString(), parent ? parent->GetScreenPosition() : wxDefaultPosition,
              wxSize(200, 200),
              wxBORDER_STATIC | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxFRAME_SHAPED,
              "DockHintFrame"),
      m_translucent(blends(parent)) {
    gui::wx::keepFromWindowManager(this);
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    SetBackgroundColour(gui::wx::themeColour(13));
    if (m_translucent) SetTransparent(kHintAlpha);
    passEscapeToDrag(this);
}

void DockHintFrame::showAt(const wxRect& screenRect) {
    SetSize(screenRect);
    // Without blending the hint is a ring, so what it marks stays visible.
    SetShape(aidRegion(wxRect(wxPoint(0, 0), GetSize()), m_translucent));
    if (!IsShown()) ShowWithoutActivating();
    Refresh();
}

// ---- drag frame ----

DragFrame::DragFrame(wxWindow* parent, const String& title, const gui::wx::Icon& icon)
    : wxFrame(parent, wxID_ANY, wxString(), parent ? parent->GetScreenPosition() : wxDefaultPosition,
              wxDefaultSize, wxBORDER_SIMPLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR,
              "DragFrame"),
      m_translucent(blends(parent)) {
    gui::wx::keepFromWindowManager(this);
    const wxSize size = gui::wx::scaleSize(parent ? parent : this, 150, 24);
    SetBackgroundColour(dockCaptionInactiveBackground());
    m_caption = new DockCaption(this, title, nullptr);
    m_caption->setIcon(icon);
    m_caption->SetSize(size);
    m_caption->SetMinSize(size);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_caption, 1, wxEXPAND);
    SetSizer(sizer);
    SetMinSize(size);
    SetClientSize(size);
    Layout();
    Refresh();
    if (m_translucent) SetTransparent(kDragFrameAlpha);
    passEscapeToDrag(this);
    passEscapeToDrag(m_caption);
}

wxWindow* createDragFrame(wxWindow* parent, const String& title, const gui::wx::Icon& icon) {
    return new DragFrame(parent, title, icon);
}

wxWindow* createDragFrame(DockArea* area, const String& title, const gui::wx::Icon& icon) {
    return createDragFrame(area ? area->hostWindow() : nullptr, title, icon);
}

wxWindow* currentDragFrame() { return dragFrameSlot().get(); }

void setCurrentDragFrame(wxWindow* frame) { dragFrameSlot() = frame; }

void destroyCurrentDragFrame() {
    wxWindow* frame = dragFrameSlot().get();
    dragFrameSlot() = nullptr;
    if (frame && !frame->IsBeingDeleted()) {
        frame->Hide();
        frame->Destroy();
    }
}

void moveCurrentDragFrame(const wxPoint& pointer) {
    wxWindow* frame = currentDragFrame();
    if (!frame) return;
    frame->Move(pointer.x - 1, pointer.y - 1);
    if (!frame->IsShown()) {
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(frame))
            top->ShowWithoutActivating();
        else
            frame->Show();
    }
}

// ---- finding the target ----

bool isDockAidWindow(const wxWindow* window) {
    if (!window || !window->IsTopLevel()) return false;
    static const char* const names[] = {"DragFrame",           "DockSite",    "DockHintFrame",
                                        "RubberHintFrame",     "DockSashHint", "ResizeHandleWin",
                                        "SelectedWindowsFrame"};
    const wxString name = window->GetName();
    for (const char* n : names)
        if (name == n) return true;
    return window == currentDragFrame();
}

wxWindow* dockWindowAtPoint(const wxPoint& point) {
    // Later top-level windows lie above earlier ones.
    for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it)
        if (wxWindow* hit = childAtPoint(*it, point)) return hit;
    return nullptr;
}

DockComponent* findDockTarget(DockArea* area, const wxPoint& screenPoint, DockComponent* excluded) {
    wxWindow* host = area ? area->hostWindow() : nullptr;
    if (!host) return nullptr;
    wxWindow* under = dockWindowAtPoint(screenPoint);
    if (!under || !(under == host || host->IsDescendant(under))) return nullptr;
    if (!host->GetScreenRect().Contains(screenPoint)) return nullptr;
    const wxPoint inWindow = host->ScreenToClient(screenPoint);
    const wxPoint inLayout = area->windowToComponent(wxRect(inWindow, wxSize(1, 1))).GetPosition();
    DockComponent* hit = area->hitTest(inLayout.x, inLayout.y, excluded);
    return hit ? hit : area;
}

// ---- controller ----

DockDropController::DockDropController(DockArea* area)
    : m_area(area), m_areaSites(area && area->kind() != DockArea::Placed) {
    wxWindow* host = area ? area->window() : nullptr;
    m_hint = new DockHintFrame(host);
}

DockDropController::~DockDropController() {
    releaseSites();
    if (DockHintFrame* hint = m_hint.get()) {
        hint->Hide();
        hint->Destroy();
    }
}

void DockDropController::releaseSites() {
    for (const wxWeakRef<DockSite>& site : m_sites)
        if (DockSite* s = site.get()) {
            s->Hide();
            s->Destroy();
        }
    m_sites.clear();
    m_hoveredSite = nullptr;
}

void DockDropController::hideHint() {
    if (DockHintFrame* hint = m_hint.get()) hint->Hide();
    m_hintTarget = nullptr;
    m_hintPosition = DockNone;
}

void DockDropController::showSites(DockComponent* target, const gui::wx::DragInfo& info) {
    if (target == m_siteTarget.get() && m_siteBuilds > 0) return;
    releaseSites();
    m_siteTarget = target;
    ++m_siteBuilds;
    auto* area = static_cast<DockArea*>(m_area.get());
    wxWindow* window = area ? area->window() : nullptr;
    if (!window) return;
    const int scale = gui::wx::dpiScalePercent(window);
    const wxSize inside = pictureSize("dock_inside.png", scale);
    const auto siteSize = [scale](int position) { return pictureSize(dockSiteImageNames(position).normal, scale); };
    std::vector<std::pair<DockComponent*, DockSitePlace>> wanted;
    if (m_areaSites)
        for (const DockSitePlace& place : areaSitePlaces(area->screenRect(), scale, inside, siteSize))
            wanted.push_back({area, place});
    if (target && target->area() != target) {
        const wxRect inWindow = area->componentToWindow(dockComponentRect(target));
        const wxRect onScreen(window->ClientToScreen(inWindow.GetTopLeft()), inWindow.GetSize());
        const auto accepts = [target, &info](int position) { return target->canDrop(position, info, nullptr); };
        for (const DockSitePlace& place : componentSitePlaces(onScreen, scale, inside, siteSize, accepts))
            wanted.push_back({target, place});
    }
    wxWindow* parent = area->hostWindow();
    for (const auto& [owner, place] : wanted) {
        auto* site = new DockSite(parent, owner, place.position);
        site->Move(place.at);
        m_sites.emplace_back(site);
    }
    for (const wxWeakRef<DockSite>& site : m_sites)
        if (DockSite* s = site.get()) s->ShowWithoutActivating();
}

void DockDropController::dragOver(const gui::wx::DragInfo& info) {
    auto* area = static_cast<DockArea*>(m_area.get());
    if (!area) return;
    DockSite* hit = nullptr;
    for (const wxWeakRef<DockSite>& site : m_sites)
        if (DockSite* s = site.get(); s && s->GetScreenRect().Contains(info.position)) {
            hit = s;
            break;
        }
    if (hit != m_hoveredSite.get()) {
        if (DockSite* old = m_hoveredSite.get()) old->setHighlighted(false);
        if (hit) hit->setHighlighted(true);
        m_hoveredSite = hit;
    }
    auto* source = dynamic_cast<IDragDockSource*>(info.source);
    DockComponent* target = nullptr;
    int position = DockNone;
    if (hit) {
        target = hit->target();
        position = hit->position();
    } else {
        DockComponent* excluded = nullptr;
        if (source) {
            std::vector<RefCountedGuardedPtr<DockComponent>> moved;
            source->takeComponents(area, true, moved);
            if (moved.size() == 1) excluded = moved.front().get();
        }
        DockComponent* found = findDockTarget(area, info.position, excluded);
        if (found && found->isEmpty() && found->canDrop(DockInside, info, nullptr)) {
            target = found;
            position = DockInside;
        }
        DockComponent* forSites = m_areaSites ? (found ? found : area) : (found == area ? nullptr : found);
        showSites(forSites, info);
    }
    if (!target || (target == area && !m_areaSites)) {
        hideHint();
        return;
    }
    if (target == m_hintTarget.get() && position == m_hintPosition) return;
    m_hintTarget = target;
    m_hintPosition = position;
    DockLayoutRecord dragged;
    if (source) source->dragLayout(dragged);
    const wxRect rect = target->isEmpty() ? dockComponentRect(target) : predictDropRect(target, position, dragged, info);
    DockArea* targetArea = target->area() ? target->area() : area;
    if (DockHintFrame* hint = m_hint.get()) hint->showAt(targetArea->componentToScreen(rect));
}

}  // namespace vorn
