#pragma once
// Two panes divided by a draggable sash, as a window that owns its panes
// (Splitter) or as a sizer dividing the area of a host window between two
// items (SplitterLayout). The sash position is a pair (A, B): both unset
// halves the length, A alone fixes the first pane, B alone the second, both
// divide in proportion A : B. The pair survives sash drags in its mode and is
// kept in the settings as "A,B".
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/controls/Panel.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>

namespace vorn {
class SettingsProperty;
}

namespace vorn::gui::wx {

// The placement of both panes and the sash; orientation 0 stacks the panes,
// 1 puts them side by side.
struct SplitterGeometry {
    wxRect first, second, sash;
    int available = 2;
    int position = 0;
};
SplitterGeometry splitPanes(const wxRect& area, int orientation, int a, int b, int thickness, int minFirst,
                            int minSecond);
// The first pane's length for a proposed sash position, within the minimums.
int clampSashPosition(int position, int available, int minFirst, int minSecond);
// The pair after the sash moved to position, keeping the sizing mode.
void pairAfterSashMove(int position, int available, int& a, int& b);

// A translucent bar that follows the pointer while the sash is dragged;
// opaque black where the display has no compositor.
class SplitterHint : public wxFrame {
public:
    explicit SplitterHint(wxWindow* parent);
    bool AcceptsFocus() const override { return false; }
    bool isTranslucent() const { return m_translucent; }

private:
    bool m_translucent = false;
};

class SplitterSash : public Panel {
public:
    explicit SplitterSash(wxWindow* parent);
    ~SplitterSash() override;

    void setOrientation(int orientation);
    int orientation() const { return m_orientation; }
    void setOutline(bool on) { m_outline = on; }
    // The sash position the owner placed it at.
    void setPosition(int position) { m_position = position; }
    int position() const { return m_position; }
    SplitterHint* hint() const { return m_hint; }

    // The proposed position; receivers may change it.
    Signal<int&> moved;
    Signal<> released;

private:
    void onLeftDown(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onPaint(wxPaintEvent& event);
    void destroyHint();
    void moveHint(int position);

    int m_orientation = 0;
    bool m_outline = false;
    SplitterHint* m_hint = nullptr;
    wxPoint m_dragStart;
    int m_startPosition = 0;
    int m_position = 0;
};

// What the window and the sizer form share: the pair, the minimum pane
// size, the sash and the placement of two panes along the orientation.
class SplitterSizing {
public:
    void setSashPosition(int a, int b);
    void getSashPosition(int* a, int* b) const;
    void setMinimumPaneSize(int pixels);
    String saveState() const { return splitterStateText(m_a, m_b); }
    void restoreState(const String& text);
    std::shared_ptr<SettingsProperty> stateSetting(const String& key);

    SplitterSash* sash() const { return m_sash; }
    int available() const { return m_available; }

    Signal<> positionChanged;

protected:
    virtual ~SplitterSizing() = default;

    // Brings the minimum size up to date with the panes.
    virtual void updateMinSize() = 0;
    // Places the panes and the sash in the current area.
    virtual void relayout() = 0;
    // A pane's minimum size (0 or less: none); the first or the second.
    virtual wxSize paneMinSize(bool first) const = 0;

    void minimums(int& minFirst, int& minSecond) const;
    void onSashMoved(int& position);
    // Divides the area between both panes and places the sash: the
    // rectangles the panes are to take.
    SplitterGeometry placeSash(const wxRect& area);
    // Tells positionChanged when the pair changed since it last did.
    void announcePosition();

    SplitterSash* m_sash = nullptr;
    int m_orientation = 0;
    int m_minimumPaneSize = 24;
    int m_a = -1, m_b = -1;
    int m_thickness = 5;
    int m_available = 2;
    bool m_liveResize = false;
    int m_announcedA = -1, m_announcedB = -1;
    wxRect m_firstRect, m_secondRect;
};

class Splitter : public Panel, public SplitterSizing {
public:
    explicit Splitter(wxWindow* parent);

    void split(wxWindow* first, wxWindow* second, int orientation);
    void zoom(wxWindow* window);
    void collapse(wxWindow* window);
    void unzoom() { zoom(nullptr); }
    bool isSplit() const { return !m_zoomed && m_first && m_second; }
    void showSashOutline() { m_sash->setOutline(true); }

    bool Layout() override;

    wxWindow* first() const { return m_first; }
    wxWindow* second() const { return m_second; }
    wxWindow* zoomed() const { return m_zoomed; }
    int orientation() const { return m_orientation; }
    int thickness() const { return m_thickness; }
    int minimumPaneSize() const { return m_minimumPaneSize; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void relayout() override;
    void updateMinSize() override;
    wxSize paneMinSize(bool first) const override;
    void onSize(wxSizeEvent& event);
    void resizeWorkaround();

    wxWindow* m_first = nullptr;
    wxWindow* m_second = nullptr;
    wxWindow* m_zoomed = nullptr;
    bool m_created = false;
    wxSize m_lastClientSize;
};

class SplitterLayout : public wxSizer, public GuardedObject, public SplitterSizing {
public:
    explicit SplitterLayout(wxWindow* host);
    ~SplitterLayout() override;

    void split(wxWindow* first, wxWindow* second, int orientation);
    void split(wxSizer* first, wxSizer* second, int orientation);

    wxSize CalcMin() override;
    void RepositionChildren(const wxSize& minSize) override;
    void Layout() override;

    wxSizerItem* firstItem() const { return m_first; }
    wxSizerItem* secondItem() const { return m_second; }

private:
    void finishSplit(int orientation);
    void relayout() override;
    void updateMinSize() override;
    wxSize paneMinSize(bool first) const override;

    wxWindow* m_host;
    wxSizerItem* m_first = nullptr;
    wxSizerItem* m_second = nullptr;
    wxSizerItem* m_zoomed = nullptr;
    wxSize m_minimum{0, 0};
};

}  // namespace vorn::gui::wx
