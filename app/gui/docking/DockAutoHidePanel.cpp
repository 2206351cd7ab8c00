#include "app/gui/docking/DockAutoHidePanel.h"

#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/DockedWindowPanel.h"
#include "app/gui/docking/WorkspaceDockArea.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Layout.h"

#include <wx/sizer.h>

#include <algorithm>

namespace vorn {

int clampAutoHideFrames(int frames) { return std::clamp(frames, 0, 64); }

int autoHideFrames() {
    try {
        return clampAutoHideFrames(
            ::appSettings().user.value(String("autohide_anim_frames"), Variant(int32_t(1))).toInt());
    } catch (...) {
        // Settings not readable: one frame, as before any setting.
        return 1;
    }
}

int autoHideSlideExtent(int extent, int frame, int frames, bool slidingBack) {
    if (frames <= 0) return slidingBack ? 0 : extent;
    return frame * extent / frames;
}

wxRect autoHidePanelRect(const wxRect& region, int side, int extent) {
    const int X = region.x, Y = region.y, W = region.width, H = region.height;
    switch (side) {
        case DockTop: return wxRect(X, Y, W, std::min(extent, H - 1));
        case DockLeft: return wxRect(X, Y, std::min(extent, W - 1), H);
        case DockRight: {
            const int width = std::min(extent, W - 1);
            return wxRect(X + W - width, Y, width, H);
        }
        case DockBottom: {
            const int height = std::min(extent, H - 1);
            return wxRect(X, Y + H - height, W, height);
        }
        default: return wxRect();
    }
}

DockAutoHidePanel::DockAutoHidePanel(wxWindow* parent, WorkspaceDockArea* area, int side, DockComponent* component)
    : gui::wx::Panel(parent, 0L), m_area(area), m_side(side), m_component(component), m_animationTimer(this, 0) {
    setBackgroundSmartColour(gui::wx::SmartColour(16));
    const bool across = side == DockTop || side == DockBottom;
    m_sash = new DockSash(this, this, DockSash::kThickness, across ? wxHORIZONTAL : wxVERTICAL);
    m_content = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel");
    if (component) {
        m_content->SetMinSize(wxSize(component->layout().horz.min, component->layout().vert.min));
        if (wxWindow* panel = dockedPanel()) {
            gui::wx::reparentWindow(panel, m_content);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(panel, 1, wxEXPAND);
            m_content->SetSizer(sizer, true);
        }
        component->setVisible(true);
    }
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        if (GetAutoLayout()) Layout();
        event.Skip();
        layoutChildren();
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { animationStep(); });
    // Placed at its full extent: a slide starts again from nothing, and the
    // remembered size must not be taken from a panel not yet sized.
    m_animation = Still;
    place();
    layoutChildren();
}

DockAutoHidePanel::~DockAutoHidePanel() { m_animationTimer.Stop(); }

wxWindow* DockAutoHidePanel::dockedPanel() const {
    DockComponent* component = m_component.get();
    DockedWindow* window = component ? component->asDockedWindow() : nullptr;
    return window ? window->panel() : nullptr;
}

int DockAutoHidePanel::fullExtent() const {
    DockComponent* component = m_component.get();
    if (!component) return 100;
    const int sash = m_sash ? m_sash->thickness() : DockSash::kThickness;
    const bool across = m_side == DockTop || m_side == DockBottom;
    const int remembered = across ? component->layout().vert.autohide : component->layout().horz.autohide;
    return std::max(100, sash + remembered + 1);
}

void DockAutoHidePanel::slideOut() {
    m_frames = autoHideFrames();
    m_animation = SlidingOut;
    m_animationFrame = 0;
    m_animationTimer.Start(kStepMs);
    place();
    Show();
}

void DockAutoHidePanel::slideIn() {
    m_frames = autoHideFrames();
    m_animationFrame = m_frames;
    m_animation = SlidingBack;
    m_animationTimer.Start(kStepMs);
}

void DockAutoHidePanel::place() {
    int extent = fullExtent();
    if (m_animation != Still)
        extent = autoHideSlideExtent(extent, m_animationFrame, m_frames, m_animation == SlidingBack);
    const wxRect screen = autoHidePanelRect(m_area->screenRect(), m_side, extent);
    wxWindow* parent = GetParent();
    const wxPoint at = parent ? parent->ScreenToClient(screen.GetTopLeft()) : screen.GetTopLeft();
    SetSize(wxRect(at, screen.GetSize()));
    Refresh();
}

void DockAutoHidePanel::animationStep() {
    if (m_animation == SlidingOut) {
        ++m_animationFrame;
        if (m_animationFrame >= m_frames) {
            m_animationTimer.Stop();
            m_animation = Still;
        }
        place();
        layoutChildren();
        m_area->updateWindowRegion();
    } else if (m_animation == SlidingBack) {
        --m_animationFrame;
        if (m_animationFrame >= 1) {
            place();
        } else {
            m_animationTimer.Stop();
            // Destroys this panel.
            m_area->closeAutoHidePanel(false);
        }
    }
}

bool DockAutoHidePanel::Destroy() {
    m_animationTimer.Stop();
    if (DockComponent* component = m_component.get()) {
        component->setVisible(false);
        if (wxWindow* panel = dockedPanel()) {
            if (m_content && m_content->GetSizer()) m_content->GetSizer()->Detach(panel);
            gui::wx::reparentWindow(panel, m_area->hostWindow());
        }
    }
    return gui::wx::Panel::Destroy();
}

void DockAutoHidePanel::layoutChildren() {
    DockComponent* component = m_component.get();
    if (!component || !dockedPanel() || !m_sash || !m_content) return;
    const wxSize size = GetClientSize();
    const int w = size.x, h = size.y;
    const int sw = m_sash->thickness(), sh = m_sash->thickness();
    DockLayoutRecord& record = component->layout();
    const bool still = m_animation == Still;
    wxRect content;
    switch (m_side) {
        case DockTop: {
            m_sash->SetSize(0, h - sh - 1, w, sh);
            const int height = still ? h - sh - 1 : record.vert.autohide;
            content = wxRect(0, h - sh - 1 - height, w, height);
            break;
        }
        case DockLeft: {
            m_sash->SetSize(w - sw - 1, 0, sw, h);
            const int width = still ? w - sw - 1 : record.horz.autohide;
            content = wxRect(w - sw - 1 - width, 0, width, h);
            break;
        }
        case DockRight:
            m_sash->SetSize(1, 0, sw, h);
            content = wxRect(sw + 1, 0, still ? std::max(1, w - sw - 1) : record.horz.autohide, h);
            break;
        case DockBottom:
            m_sash->SetSize(0, 1, w, sh);
            content = wxRect(0, sh + 1, w, still ? std::max(1, h - sh - 1) : record.vert.autohide);
            break;
        default: return;
    }
    if (still) {
        record.horz.autohide = std::max(content.width, 100);
        record.vert.autohide = std::max(content.height, 100);
    }
    content.width = std::max(content.width, 0);
    content.height = std::max(content.height, 0);
    m_content->SetSize(content);
    m_content->Layout();
    component->applyGeometry();
    Refresh();
}

wxPoint DockAutoHidePanel::constrainSash(const wxPoint& screenPoint) {
    const wxRect region = m_area->screenRect();
    wxPoint p = screenPoint;
    switch (m_side) {
        case DockTop:
            p.y = std::clamp(p.y, region.y + kNearMargin, std::max(region.y + kNearMargin, region.GetBottom() + 1 - kFarMargin));
            break;
        case DockBottom:
            p.y = std::clamp(p.y, region.y + kFarMargin, std::max(region.y + kFarMargin, region.GetBottom() + 1 - kNearMargin));
            break;
        case DockLeft:
            p.x = std::clamp(p.x, region.x + kNearMargin, std::max(region.x + kNearMargin, region.GetRight() + 1 - kFarMargin));
            break;
        case DockRight:
            p.x = std::clamp(p.x, region.x + kFarMargin, std::max(region.x + kFarMargin, region.GetRight() + 1 - kNearMargin));
            break;
        default: break;
    }
    return p;
}

void DockAutoHidePanel::sashMoved(const wxPoint& screenPoint) {
    DockComponent* component = m_component.get();
    if (!component || m_animation != Still) return;
    const wxPoint p = constrainSash(screenPoint);
    const wxRect r = GetScreenRect();
    DockLayoutRecord& record = component->layout();
    switch (m_side) {
        case DockTop: record.vert.autohide = p.y - r.y - 1; break;
        case DockLeft: record.horz.autohide = p.x - r.x - 1; break;
        case DockRight: record.horz.autohide = r.x + r.width - p.x - m_sash->thickness() - 2; break;
        case DockBottom: record.vert.autohide = r.y + r.height - m_sash->thickness() - p.y - 2; break;
        default: return;
    }
    place();
}

}  // namespace vorn
