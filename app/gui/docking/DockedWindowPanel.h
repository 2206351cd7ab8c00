#pragma once
// The window of a docked window: it holds the caption and the view windows.
// In a placed area it also draws a 5-pixel frame (outer line, three pixels
// whose colour says whether the keyboard focus is inside, inner line);
// elsewhere it draws none.

#include "app/gui/docking/ResizeHandle.h"
#include "framework/core/GuardedPtr.h"
#include "framework/gui/controls/Panel.h"

class wxBoxSizer;
class wxContextMenuEvent;
class wxDC;
class wxMouseEvent;

namespace vorn {

class DockArea;
class DockedWindow;

class DockedWindowPanel : public gui::wx::Panel, public IDragResizable {
public:
    DockedWindowPanel(wxWindow* parent, DockedWindow* owner);
    ~DockedWindowPanel() override;

    DockedWindow* owner() const { return m_owner.get(); }
    // The owner going first cuts the link, so the panel tells nobody.
    void forgetOwner() { m_owner.reset(); }

    void setArea(DockArea* area);
    DockArea* area() const;
    bool isPlaced() const { return m_placed; }

    // The owner's inner sizer, which the frame surrounds.
    void setFrameSizer(wxBoxSizer* sizer);
    void setFrameShown(bool shown);
    bool isFrameShown() const { return m_frameShown; }
    // 4 in a placed area with the frame shown, else 0.
    int frameWidth() const { return m_placed && m_frameShown ? 4 : 0; }
    // Both sides together with the inner line, in pixels; 0 without a frame.
    int frameExtent() const { return frameWidth() ? 2 * frameWidth() + 2 : 0; }
    // The border of the panel's sizer and the background follow the frame.
    void applyFrameMode();
    const ResizeDragTracker& tracker() const { return m_tracker; }
    // A frameless window of a placed area shows resize handles while it
    // has the focus and the area has no selection of its own.
    bool shouldShowHandles() const;
    void updateHandles();
    void hideHandles();
    ResizeHandleWin* handles() const { return m_handles.get(); }
    // The owner's size and place as the automation server sets them: a
    // floating owner's frame takes the size or the place; otherwise the
    // owner's rectangle (and its fractions of the area) changes and it lays
    // out.
    void setOwnerSize(const wxSize& size);
    void setOwnerPosition(const wxPoint& position);

    // Edge drags on the frame resize the owner.
    void resize(int edgeFlags, const wxRect& rect) override;
    wxRect rect() override;
    void resizeEnded() override;
    bool beginMove(int button, const wxPoint& screenPoint) override;

private:
    void paintFrame(wxDC& dc);
    void onMouse(wxMouseEvent& event);
    void onContextMenu(wxContextMenuEvent& event);

    GuardedPtr<DockedWindow> m_owner;
    GuardedPtr<DockArea> m_area;
    wxBoxSizer* m_frameSizer = nullptr;
    bool m_frameShown = true;
    bool m_placed = false;
    bool m_forwardingMenu = false;
    ResizeDragTracker m_tracker;
    GuardedPtr<ResizeHandleWin> m_handles;
    bool m_handlesPending = false;
    void createHandlesLater();
};

}  // namespace vorn
