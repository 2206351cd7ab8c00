#pragma once
// The window of a docked window: it holds the view windows and draws the
// one-pixel frame whose colour says whether the keyboard focus is inside.

#include "framework/core/GuardedPtr.h"
#include "framework/gui/controls/Panel.h"

class wxBoxSizer;
class wxDC;

namespace vorn {

class DockArea;
class DockedWindow;

class DockedWindowPanel : public gui::wx::Panel {
public:
    DockedWindowPanel(wxWindow* parent, DockedWindow* owner);
    ~DockedWindowPanel() override;

    DockedWindow* owner() const { return m_owner.get(); }
    // The owner going first cuts the link, so the panel tells nobody.
    void forgetOwner() { m_owner.reset(); }

    void setArea(DockArea* area);
    DockArea* area() const;

    // The sizer whose border is the frame.
    void setFrameSizer(wxBoxSizer* sizer);
    void setFrameShown(bool shown);
    bool isFrameShown() const { return m_frameShown; }
    // Both sides together, in pixels.
    int frameExtent() const { return m_frameShown ? 2 : 0; }

private:
    void paintFrame(wxDC& dc);

    GuardedPtr<DockedWindow> m_owner;
    GuardedPtr<DockArea> m_area;
    wxBoxSizer* m_frameSizer = nullptr;
    bool m_frameShown = true;
};

}  // namespace vorn
