#pragma once
// The framework's scrolled panel. ScrolledWindowPanel lays out scroll bars
// of our own (drawn in the theme's colours) along its right and bottom
// edges, with a filler in the corner where both meet, and draws an optional
// one-pixel frame; the bars' events come back as scroll-window events, so
// the toolkit's scroll helper (wxScrolled, ScrolledWindow) scrolls as it
// would with native bars. Windows that lay out their own content area (the
// grids) ask for the toolkit's bars instead.

#include "framework/core/GuardedPtr.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>

class wxScrollEvent;

namespace vorn::gui::wx {

class WindowScrollBar;

class ScrolledWindowPanel : public wxPanel, public GuardedObject {
public:
    ScrolledWindowPanel() = default;
    ~ScrolledWindowPanel() override;

    // Hides wxPanel::Create: wxScrolled creates its window through it. The
    // id, position and size are not used.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                const wxString& name);

    // The vertical bar for wxVERTICAL, else the horizontal one; null when
    // absent (always null with the toolkit's bars).
    WindowScrollBar* scrollBar(int orientation) const;
    wxWindow* cornerFiller() const { return m_corner; }

    // Switching one off removes the bars it covers and relayouts at once.
    void setOwnScrollBars(bool on);
    void setHorizontalAllowed(bool allowed);
    void setVerticalAllowed(bool allowed);
    bool ownScrollBars() const { return m_ownBars; }
    bool horizontalAllowed() const { return m_horizontalAllowed; }
    bool verticalAllowed() const { return m_verticalAllowed; }
    bool alwaysShowsScrollBar() const { return m_alwaysShow; }
    bool hasBorder() const { return m_border; }
    // Made with the toolkit's bars; otherwise with none of its own, even
    // after the own bars are switched off.
    bool usesToolkitScrollBars() const { return m_toolkitBars; }

    // Places the bars and the corner filler in the client area.
    void layoutScrollBars();
    // One pixel a side with a border; the frame is ours, not the toolkit's.
    wxSize GetWindowBorderSize() const override;
    // The client area with the own bars' part: the client size leaves the
    // bars out, so sizers and the scroll helper work beside them.
    wxSize fullClientSize() const;

    // With own bars these reach them instead of the toolkit's.
    void SetScrollbar(int orient, int position, int thumbSize, int range, bool refresh = true) override;
    void SetScrollPos(int orient, int position, bool refresh = true) override;
    int GetScrollPos(int orient) const override;
    int GetScrollThumb(int orient) const override;
    int GetScrollRange(int orient) const override;
    // Scrolling moves every child, the bars too: they are put back.
    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

protected:
    // Set before Create by windows that keep the toolkit's bars.
    void useToolkitScrollBars() {
        m_ownBars = false;
        m_toolkitBars = true;
    }
    void DoGetClientSize(int* width, int* height) const override;
    void DoSetSize(int x, int y, int width, int height, int flags) override;
    // Width and height the own bars take from the client area.
    wxSize ownBarsSize() const;

private:
    void removeBars(bool horizontal, bool vertical);
    void onSize(wxSizeEvent& event);
    void onPaint(wxPaintEvent& event);
    void onBarScroll(wxScrollEvent& event);

    WindowScrollBar* m_horizontal = nullptr;
    WindowScrollBar* m_vertical = nullptr;
    wxWindow* m_corner = nullptr;
    bool m_ownBars = true;
    bool m_toolkitBars = false;
    bool m_horizontalAllowed = true;
    bool m_verticalAllowed = true;
    bool m_alwaysShow = false;
    bool m_border = false;
};

class ScrolledWindow : public wxScrolled<ScrolledWindowPanel> {
public:
    // The framework's form: own bars; id, position and size are not used.
    // The style goes through the application's border filter; without a
    // scroll style both bars are made.
    ScrolledWindow(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                   const wxString& name = wxS("panel"));
    // With the toolkit's own scroll bars (windows that place their own
    // content area around them).
    ScrolledWindow(wxWindow* parent, long style, const wxString& name = wxS("panel"));
    ~ScrolledWindow() override;

    // The child whose content scrolls; the panel keeps the bars.
    void setScrollTarget(wxWindow* target);
    wxWindow* scrollTarget() const { return GetTargetWindow(); }

    void setHideAllScrollBars(bool hide);
    void setHideHorizontalScrollBar(bool hide);
    bool hidesAllScrollBars() const { return m_hideAll; }
    bool hidesHorizontalScrollBar() const { return m_hideHorizontal; }

    // With own bars the helper's ranges and positions go to them.
    void AdjustScrollbars() override;
    bool IsScrollbarShown(int orient) const override;

protected:
    // Applies the hide options again (the toolkit may have shown a bar).
    void applyScrollBarPolicy();
    void DoScroll(int x, int y) override;

private:
    void scrollOneDirection(int orientation, int position, int pixelsPerLine, int* oldPosition);
    void adjustOwnBar(int orientation, int pixelsPerLine, int windowSize, int virtualSize, int* position,
                      int* lines, int* linesPerPage);

    bool m_hideAll = false;
    bool m_hideHorizontal = false;
};

}  // namespace vorn::gui::wx
