#pragma once
// The main frame's docking workspace: a borderless panel holding the whole
// docking tree (the document with the work pages and the side windows
// around it), four auto-hide strips along its edges and at most one
// auto-hide flyout. The flyout is a sibling window lying over the panel;
// the panel keeps the flyout above itself by raising it and remembers the
// rectangle it leaves free (regionRect).

#include "app/gui/docking/DockArea.h"
#include "framework/gui/shell/App.h"

#include <wx/panel.h>
#include <wx/region.h>
#include <wx/timer.h>

#include <array>
#include <memory>

namespace vorn {

class DockAutoHidePanel;
class DockDropController;
class DockAutoHideStrip;
class DockWxSizerAdapter;

// The part of the docking region the panel still shows with a flyout of
// flyoutSize on that side; an empty rectangle without a flyout.
wxRect workspaceRegionRect(const wxRect& layout, int side, const wxSize& flyoutSize);

class WorkspaceDockArea : public wxPanel, public DockArea {
public:
    static constexpr int kCloseCountdownMs = 1500;

    explicit WorkspaceDockArea(wxWindow* parent);
    ~WorkspaceDockArea() override;

    // ---- area ----
    wxWindow* hostWindow() const override { return const_cast<WorkspaceDockArea*>(this); }
    void serialize(Archive& ar) override;
    void setContent(RefCountedGuardedPtr<DockComponent> component) override;
    void clear() override;
    wxRect screenRect() const override;
    wxRect layoutRect() const override;
    bool dock(IDragDockSource* source, DockComponent* target, int position) override;
    bool setAutoHide(DockComponent* component, bool on, bool restoreState) override;
    void closeAutoHidePanel(bool animate) override;
    void removeAutoHide(DockComponent* component) override;
    bool isAutoHidden(DockComponent* component) override;
    bool isAutoHidePanelShowing(DockComponent* component) override;
    void startAutoHideTimer(int ms) override;
    void restoreAutoHide(DockComponent* component);

    // ---- drag handler: docking drags of the area's windows ----
    void onDragStart(const wxPoint& point) override;
    void onDragMove(const wxPoint& point) override;
    bool onDrop(bool cancelled, const wxPoint& point) override;
    void onDragEnd(bool notDropped, const wxPoint& point) override;
    // From a docking drag's start to its drop.
    DockDropController* dropController() const { return m_dropController.get(); }

    // ---- toolkit ----
    bool Layout() override;

    // ---- own ----
    void setDockedWindowsShown(bool shown);
    bool dockedWindowsShown() const { return m_dockedWindowsShown; }
    // Brings the window forward wherever it is: a floating frame, an
    // auto-hide strip's flyout or the docked tree.
    bool showDockedWindow(wxWindow* window, bool activate);
    bool isFlyoutOnSide(int side) const;
    DockAutoHidePanel* flyout() const { return m_flyout; }
    void showAutoHidePanel(DockComponent* component, int side, bool animate);
    // Side 1 to 4; null for any other.
    DockAutoHideStrip* strip(int side) const;
    DockWxSizerAdapter* sizerAdapter() const { return m_sizerAdapter; }
    const wxRect& regionRect() const { return m_regionRect; }
    // The timer that closes the flyout; exposed so that tests can fire it.
    wxTimer& autoHideTimer() { return m_autoHideTimer; }
    void startCloseCountdown();
    // One check of the mouse and the focus against the open flyout, as
    // idle time runs it.
    void watchFlyout();

    void deferAutohideFlyoutUpdate();
    void updateFlyoutGeometry();
    void updateWindowRegion();
    void updateStrips();

protected:
    void geometryRequested() override;
    void layoutContent() override;

private:
    static int onAppEvent(void* context, wxEvent& event);
    void onSize(wxSizeEvent& event);
    void onIdle(wxIdleEvent& event);
    void destroyFlyout();

    DockWxSizerAdapter* m_sizerAdapter = nullptr;
    std::array<DockAutoHideStrip*, 4> m_strips{};  // left, top, right, bottom
    DockAutoHidePanel* m_flyout = nullptr;
    std::unique_ptr<DockDropController> m_dropController;
    wxTimer m_autoHideTimer;
    bool m_dockedWindowsShown = true;
    bool m_flyoutUpdateQueued = false;
    bool m_reading = false;
    gui::wx::App::Listener m_appListener;
    bool m_listenerRegistered = false;
    wxRect m_regionRect;
    wxPoint m_lastMouse{-1, -1};
};

}  // namespace vorn
