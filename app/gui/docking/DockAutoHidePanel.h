#pragma once
// The flyout of the workspace: an auto-hidden docked window shown over the
// docking region, sliding out from the strip on its side, with a sash on its
// inner edge to resize it, and sliding back when it closes.

#include "app/gui/docking/DockSplitter.h"
#include "framework/gui/controls/Panel.h"

#include <wx/timer.h>

namespace vorn {

class WorkspaceDockArea;

// Frames of a slide, from the "autohide_anim_frames" setting (at most 64;
// 0 shows and hides at once). 1 while the setting cannot be read.
int autoHideFrames();
int clampAutoHideFrames(int frames);

// The flyout's extent across its side for a full extent, at the frame of a
// slide of that many frames: 0 frames gives the full extent sliding out and
// nothing sliding back.
int autoHideSlideExtent(int extent, int frame, int frames, bool slidingBack);

// The flyout's rectangle inside the docking region (screen coordinates).
wxRect autoHidePanelRect(const wxRect& region, int side, int extent);

class DockAutoHidePanel : public gui::wx::Panel, public IDockSashHandler {
public:
    enum Animation : int { Still = 0, SlidingOut = 1, SlidingBack = 2 };
    static constexpr int kStepMs = 10;
    // How close the sash comes to the near and far edges of the region.
    static constexpr int kNearMargin = 106;
    static constexpr int kFarMargin = 107;

    DockAutoHidePanel(wxWindow* parent, WorkspaceDockArea* area, int side, DockComponent* component);
    ~DockAutoHidePanel() override;

    // Null once the component died.
    DockComponent* component() const { return m_component.get(); }
    int side() const { return m_side; }
    int animation() const { return m_animation; }
    int animationFrame() const { return m_animationFrame; }
    DockSash* sash() const { return m_sash; }
    wxWindow* content() const { return m_content; }
    // The slide's step timer; exposed so that tests can step it.
    wxTimer& animationTimer() { return m_animationTimer; }

    // Out of the strip, into the region.
    void slideOut();
    // Back into the strip; the area closes the panel at the end.
    void slideIn();
    void place();
    // One slide step, as the timer runs it.
    void animationStep();
    bool Destroy() override;

    // ---- sash ----
    void sashMoved(const wxPoint& screenPoint) override;
    wxPoint constrainSash(const wxPoint& screenPoint) override;

private:
    int fullExtent() const;
    void layoutChildren();
    wxWindow* dockedPanel() const;

    WorkspaceDockArea* m_area;
    int m_side;
    RefCountedGuardedPtr<DockComponent> m_component;
    DockSash* m_sash = nullptr;
    wxWindow* m_content = nullptr;
    int m_animation = SlidingOut;
    wxTimer m_animationTimer;
    int m_animationFrame = 0;
    int m_frames = 1;
};

}  // namespace vorn
