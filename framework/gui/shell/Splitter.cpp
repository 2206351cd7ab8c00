/*
 * Divides an area between two panes and lets the user drag the sash between them. SplitterSizing
 * holds the pair (A, B); placeSash turns it into rectangles through splitPanes and tells the sash
 * its position. During a drag the sash emits moved with a position that onSashMoved limits and
 * writes back, updating the pair; released then runs relayout, which moves the panes and announces
 * the new pair. Splitter applies the rectangles to child windows, SplitterLayout to sizer items.
 * In both, minimum sizes are brought up to date before a split or full layout places anything.
 */
#include "framework/gui/shell/Splitter.h"

#include "framework/core/MessageDelegate.h"
#include "framework/core/Settings.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/controls/Layout.h"

#include <wx/dcclient.h>
#include <wx/weakref.h>
#include <wx/wupdlock.h>

#include <algorithm>

namespace vorn::gui::wx {

// ------------------------------------------------------------ sizing rule

int clampSashPosition(int position, int available, int minFirst, int minSecond) {
    // When the minimums use up the length, std::clamp would get an upper bound below its lower
    // one, so this case comes first. With minimums of 24, position 90 of 100 becomes 76, while a
    // length of 40 gives 24.
    if (available - minSecond - minFirst <= 0) return minFirst;
    return std::clamp(position, minFirst, available - minSecond);
}

// The pair becomes a ratio of the length left beside the sash, and the ratio a pixel length within
// the minimums. With 100 available and small minimums, (25, -1) gives the first pane 25, (-1, 25)
// gives it 75, (1, 3) gives 25 and (-1, -1) gives 50.
SplitterGeometry splitPanes(const wxRect& area, int orientation, int a, int b, int thickness, int minFirst,
                            int minSecond) {
    SplitterGeometry g;
    const bool across = orientation == 1;
    // At least 2, so the divisions by available below never divide by zero, even in an area
    // thinner than the sash.
    g.available = std::max((across ? area.width : area.height) - thickness, 2);
    double ratio;
    if (a >= 0)
        ratio = double(a) / double(b >= 0 ? a + b : g.available);
    else
        ratio = b >= 0 ? 1.0 - double(b) / double(g.available) : 0.5;
    // Negated so that NaN, which fails every comparison, is caught too. A negative ratio comes
    // from B alone exceeding the length: 150 of 100 gives -0.5.
    if (!(ratio >= 0.0)) ratio = 0.0;  // also a 0 / 0 pair
    ratio = std::min(ratio, 1.0);
    int first = int(ratio * g.available);
    int second;
    if (g.available - minSecond - minFirst <= 0) {
        // Both panes keep their minimums here, so first and second need not add up to available.
        first = minFirst;
        second = minSecond;
    } else {
        first = std::clamp(first, minFirst, g.available - minSecond);
        // The second pane takes the remainder, so the pixel lost when first was truncated is not
        // left as a gap.
        second = g.available - first;
    }
    g.position = first;
    if (across) {
        g.sash = wxRect(area.x + first, area.y, thickness, area.height);
        g.first = wxRect(area.x, area.y, first, area.height);
        g.second = wxRect(area.x + first + thickness, area.y, second, area.height);
    } else {
        g.sash = wxRect(area.x, area.y + first, area.width, thickness);
        g.first = wxRect(area.x, area.y, area.width, first);
        g.second = wxRect(area.x, area.y + first + thickness, area.width, second);
    }
    return g;
}

// With 100 available and the sash at 40, (30, -1) becomes (40, -1) and (-1, 30) becomes (-1, 60).
// A pair with both or neither set becomes (40, 60), so an even split turns into a proportion once
// dragged.
void pairAfterSashMove(int position, int available, int& a, int& b) {
    if (a >= 0 && b < 0) {
        a = position;
    } else if (a < 0 && b >= 0) {
        b = available - position;
    } else {
        a = position;
        b = available - position;
    }
}

// ------------------------------------------------------------------- hint

SplitterHint::SplitterHint(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
              wxBORDER_NONE | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT, "SplitterHint") {
    SetBackgroundColour(*wxBLACK);
    // Without a compositor (Xvfb, plain X servers) the hint stays opaque.
    if (CanSetTransparent()) m_translucent = SetTransparent(127);
}

// ------------------------------------------------------------------- sash

SplitterSash::SplitterSash(wxWindow* parent) : Panel(parent, "vornpanel", wxBORDER_NONE) {
    Bind(wxEVT_LEFT_DOWN, &SplitterSash::onLeftDown, this);
    Bind(wxEVT_MOTION, &SplitterSash::onMotion, this);
    Bind(wxEVT_LEFT_UP, &SplitterSash::onLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &SplitterSash::onCaptureLost, this);
    Bind(wxEVT_PAINT, &SplitterSash::onPaint, this);
}

SplitterSash::~SplitterSash() {
    // A window must not be destroyed while it holds the mouse capture.
    if (HasCapture()) ReleaseMouse();
    destroyHint();
}

void SplitterSash::setOrientation(int orientation) {
    m_orientation = orientation;
    const int thickness = defaultSpacing();
    // Stacked panes have a horizontal sash that moves up and down. The -1 leaves its length free;
    // only the thickness is fixed.
    if (orientation == 0) {
        SetCursor(wxCursor(wxCURSOR_SIZENS));
        SetMinSize(wxSize(-1, thickness));
    } else {
        SetCursor(wxCursor(wxCURSOR_SIZEWE));
        SetMinSize(wxSize(thickness, -1));
    }
}

void SplitterSash::onLeftDown(wxMouseEvent& event) {
    // A second press during a drag must neither capture again nor reset the drag's origin.
    if (HasCapture()) return;
    CaptureMouse();
    // Kept in screen coordinates, because the sash itself can move during the drag when its owner
    // relayouts on moved.
    m_dragStart = ClientToScreen(event.GetPosition());
    m_startPosition = m_position;
    moveHint(m_position);
}

void SplitterSash::onMotion(wxMouseEvent& event) {
    if (!HasCapture()) {
        event.Skip();
        return;
    }
    const wxPoint pointer = ClientToScreen(event.GetPosition());
    const int travelled = m_orientation == 1 ? pointer.x - m_dragStart.x : pointer.y - m_dragStart.y;
    // Measured from the start of the drag, not from the last event, so limits set by receivers do
    // not add up: starting at 100, a pointer 30 further on proposes 130 even if the previous
    // position was held at 120.
    int position = std::max(m_startPosition + travelled, 0);
    // Receivers limit position through the reference, so it is stored and shown by the hint only
    // afterwards.
    moved(position);
    m_position = position;
    moveHint(position);
}

void SplitterSash::onLeftUp(wxMouseEvent& event) {
    if (!HasCapture()) {
        event.Skip();
        return;
    }
    ReleaseMouse();
    destroyHint();
    released();
}

void SplitterSash::onCaptureLost(wxMouseCaptureLostEvent&) {
    // The capture is already gone, so there is no ReleaseMouse here. The last accepted position
    // stands, as after a normal button release.
    destroyHint();
    released();
}

void SplitterSash::moveHint(int position) {
    wxRect rect(GetScreenPosition(), GetSize());
    // The hint keeps the sash's size and cross position; along the drag it starts at the press
    // point plus the accepted travel. A press at screen x 500 with the position going from 100 to
    // 130 puts it at 530.
    const int leading = (m_orientation == 1 ? m_dragStart.x : m_dragStart.y) + position - m_startPosition;
    if (m_orientation == 1) rect.x = leading;
    else rect.y = leading;
    if (!m_hint) {
        m_hint = new SplitterHint(this);
        // Sized before it is shown, so it does not appear at a default place first.
        m_hint->SetSize(rect);
        m_hint->Show();
    } else {
        m_hint->SetSize(rect);
    }
}

void SplitterSash::destroyHint() {
    if (!m_hint) return;
    m_hint->Destroy();
    // Destroy may delete the frame later; clearing the pointer now makes the next drag create a
    // new hint.
    m_hint = nullptr;
}

void SplitterSash::onPaint(wxPaintEvent& event) {
    if (!m_outline) {
        event.Skip();
        return;
    }
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetPen(wxPen(themeColour(16), 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    wxRect rect(GetClientSize());
    // Leaves one pixel free at both ends of the bar, along its length.
    if (m_orientation == 1) rect.Deflate(0, 1);
    else rect.Deflate(1, 0);
    dc.DrawRectangle(rect);
}

// ---------------------------------------------------------- shared sizing

void SplitterSizing::setSashPosition(int a, int b) {
    m_a = a;
    m_b = b;
    updateMinSize();
    relayout();
}

void SplitterSizing::getSashPosition(int* a, int* b) const {
    // Either pointer may be null when the caller wants only one half.
    if (a) *a = m_a;
    if (b) *b = m_b;
}

void SplitterSizing::setMinimumPaneSize(int pixels) {
    m_minimumPaneSize = pixels;
    updateMinSize();
    relayout();
}

void SplitterSizing::restoreState(const String& text) {
    int a = -1, b = -1;
    // Text that readSplitterState rejects leaves the current pair as it is.
    if (readSplitterState(text, a, b)) setSashPosition(a, b);
}

std::shared_ptr<SettingsProperty> SplitterSizing::stateSetting(const String& key) {
    // Both callbacks capture this object, so the setting must not call them after it is destroyed.
    return splitterStateSetting(
        key, [this] { return std::make_pair(m_a, m_b); }, [this](int a, int b) { setSashPosition(a, b); });
}

void SplitterSizing::minimums(int& minFirst, int& minSecond) const {
    auto along = [this](bool first) {
        const wxSize min = paneMinSize(first);
        return m_orientation == 1 ? min.x : min.y;
    };
    // The larger value wins, so a pane reporting -1 for no minimum falls back to
    // m_minimumPaneSize.
    minFirst = std::max(m_minimumPaneSize, along(true));
    minSecond = std::max(m_minimumPaneSize, along(false));
}

// Works with the length from the last placeSash. With 100 available, minimums of 24 and an unset
// pair, a proposed 90 goes back to the sash as 76 and the pair becomes (76, 24).
void SplitterSizing::onSashMoved(int& position) {
    position = std::clamp(position, 0, m_available);
    int minFirst, minSecond;
    minimums(minFirst, minSecond);
    position = clampSashPosition(position, m_available, minFirst, minSecond);
    pairAfterSashMove(position, m_available, m_a, m_b);
    // Without live resizing only the hint moves now; the panes follow when released triggers
    // relayout.
    if (m_liveResize) relayout();
}

SplitterGeometry SplitterSizing::placeSash(const wxRect& area) {
    int minFirst, minSecond;
    minimums(minFirst, minSecond);
    const SplitterGeometry g = splitPanes(area, m_orientation, m_a, m_b, m_thickness, minFirst, minSecond);
    // Remembered for onSashMoved, which needs the length while no layout is running.
    m_available = g.available;
    // The next drag starts from this position, which is the limited one, not the one the pair
    // asked for.
    m_sash->setPosition(g.position);
    m_sash->SetSize(g.sash);
    m_firstRect = g.first;
    m_secondRect = g.second;
    return g;
}

void SplitterSizing::announcePosition() {
    // relayout calls this on every run, also for mere size changes, so an unchanged pair is
    // filtered out. The new pair is recorded before the signal, so a receiver that causes another
    // relayout does not set it off again.
    if (m_a == m_announcedA && m_b == m_announcedB) return;
    m_announcedA = m_a;
    m_announcedB = m_b;
    positionChanged();
}

// ---------------------------------------------------------------- Splitter

Splitter::Splitter(wxWindow* parent) : Panel(parent, "vornpanel", wxTAB_TRAVERSAL) {
    m_thickness = defaultSpacing();
    m_sash = new SplitterSash(this);
    m_sash->Hide();
    m_sash->SetBackgroundColour(GetBackgroundColour());
    Bind(wxEVT_SIZE, &Splitter::onSize, this);
    m_sash->moved.connect(this, &Splitter::onSashMoved);
    m_sash->released.connect(this, &Splitter::relayout);
}

void Splitter::split(wxWindow* first, wxWindow* second, int orientation) {
    m_first = first;
    m_second = second;
    m_zoomed = nullptr;
    m_orientation = orientation;
    for (wxWindow* pane : {first, second})
        if (pane && pane->GetParent() != this) pane->Reparent(this);
    m_sash->setOrientation(orientation);
    m_sash->Show(first && second);
    updateMinSize();
    relayout();
}

void Splitter::zoom(wxWindow* window) {
    // A window that is neither pane is ignored; null ends the zoom. The pair is not touched by
    // zooming, so the former division returns afterwards.
    if (window && window != m_first && window != m_second) return;
    m_zoomed = window;
    if (m_zoomed) {
        m_zoomed->Show();
        wxWindow* other = m_zoomed == m_first ? m_second : m_first;
        if (other) other->Hide();
        m_sash->Hide();
        relayout();
        return;
    }
    if (m_first) m_first->Show();
    if (m_second) m_second->Show();
    m_sash->Show(m_first && m_second);
    relayout();
}

void Splitter::collapse(wxWindow* window) { zoom(window == m_first ? m_second : m_first); }

bool Splitter::Layout() {
    updateMinSize();
    relayout();
    return Panel::Layout();
}

wxSize Splitter::paneMinSize(bool first) const {
    wxWindow* w = first ? m_first : m_second;
    return w ? w->GetMinSize() : wxSize(0, 0);
}

void Splitter::relayout() {
    // Set by the first size event. Panes and pairs set earlier are only stored, and that event
    // places them.
    if (!m_created) return;
    // Holds back painting until both panes and the sash have moved.
    wxWindowUpdateLocker freeze(this);
    const wxRect area(GetClientSize());
    if (m_first && m_second && !m_zoomed) {
        const SplitterGeometry g = placeSash(area);
        m_first->SetSize(g.first, wxSIZE_AUTO);
        m_second->SetSize(g.second, wxSIZE_AUTO);
    } else if (wxWindow* only = m_zoomed ? m_zoomed : m_first ? m_first : m_second) {
        (only == m_first ? m_firstRect : m_secondRect) = area;
        // A lone or zoomed pane takes the whole area, with no room kept for the sash.
        only->SetSize(area, wxSIZE_AUTO);
    }
    announcePosition();
}

void Splitter::updateMinSize() {
    const bool across = m_orientation == 1;
    auto min = [](wxWindow* w) { return w->GetMinSize(); };
    wxSize size;
    if (m_first && m_second) {
        const wxSize a = min(m_first), b = min(m_second);
        // An unset minimum is -1 and would shorten the sum, so it counts as 0: minimums 50 and -1
        // with a thickness of 5 give 55.
        if (across) size = wxSize(std::max(a.x, 0) + m_thickness + std::max(b.x, 0), std::max(a.y, b.y));
        else size = wxSize(std::max(a.x, b.x), std::max(a.y, 0) + m_thickness + std::max(b.y, 0));
    } else if (m_first || m_second) {
        size = min(m_first ? m_first : m_second);
    } else {
        return;
    }
    SetMinSize(size);
}

wxSize Splitter::DoGetBestSize() const {
    wxSize best(0, 0);
    const bool across = m_orientation == 1;
    const wxSize a = m_first ? m_first->GetBestSize() : wxSize(0, 0);
    const wxSize b = m_second ? m_second->GetBestSize() : wxSize(0, 0);
    best.x = std::max(a.x, b.x);
    best.y = std::max(a.y, b.y);
    if (m_first && m_second) {
        // Lengths add up only along the split; across it the larger pane decides, as set above.
        if (across) best.x = a.x + m_thickness + b.x;
        else best.y = a.y + m_thickness + b.y;
    }
    if (across) {
        best.y = std::max(best.y, m_minimumPaneSize);
        best.x = std::max(best.x, 0);
    } else {
        best.x = std::max(best.x, m_minimumPaneSize);
        best.y = std::max(best.y, 0);
    }
    best.IncTo(GetMinSize());
    return best;
}

void Splitter::onSize(wxSizeEvent& event) {
    event.Skip();
    m_created = true;
    relayout();
    resizeWorkaround();
}

void Splitter::resizeWorkaround() {
    // The posted delegate can run after the splitter is gone; the weak reference then yields null.
    wxWeakRef<Splitter> self(this);
    MessageDelegateServer::instance().post(new MessageDelegate0([self] {
        Splitter* splitter = self.get();
        if (!splitter) return;
        const wxSize size = splitter->GetClientSize();
        // Several size events can queue several delegates; those that find the size already
        // handled do nothing.
        if (size == splitter->m_lastClientSize) return;
        splitter->m_lastClientSize = size;
        auto send = [splitter](wxWindow* pane, const wxRect& rect) {
            if (!pane) return;
            wxSizeEvent event(rect, pane->GetId());
            event.SetEventType(wxEVT_SIZING);
            event.SetEventObject(splitter);
            pane->HandleWindowEvent(event);
        };
        if (splitter->m_zoomed) {
            // The hidden pane gets no event while the other is zoomed.
            send(splitter->m_zoomed, splitter->m_zoomed == splitter->m_first ? splitter->m_firstRect
                                                                             : splitter->m_secondRect);
        } else {
            send(splitter->m_first, splitter->m_firstRect);
            send(splitter->m_second, splitter->m_secondRect);
        }
    }));
}

// ---------------------------------------------------------- SplitterLayout

SplitterLayout::SplitterLayout(wxWindow* host) : m_host(host) {
    m_thickness = defaultSpacing();
    // The sash is a child of the host window, which destroys it; this sizer's destructor leaves it
    // alone.
    m_sash = new SplitterSash(host);
    m_sash->Hide();
    m_sash->moved.connect(this, &SplitterLayout::onSashMoved);
    m_sash->released.connect(this, &SplitterLayout::relayout);
}

SplitterLayout::~SplitterLayout() = default;

void SplitterLayout::split(wxWindow* first, wxWindow* second, int orientation) {
    // Deletes the old items but not their windows, so the item pointers must be replaced before
    // the next layout.
    Clear(false);
    m_first = first ? Add(first, 0, wxEXPAND) : nullptr;
    m_second = second ? Add(second, 0, wxEXPAND) : nullptr;
    finishSplit(orientation);
}

void SplitterLayout::split(wxSizer* first, wxSizer* second, int orientation) {
    // Clear also deletes child sizers, so a sizer from the previous split must not be passed in
    // again.
    Clear(false);
    m_first = first ? Add(first, 0, wxEXPAND) : nullptr;
    m_second = second ? Add(second, 0, wxEXPAND) : nullptr;
    finishSplit(orientation);
}

void SplitterLayout::finishSplit(int orientation) {
    // It could still point to an item that Clear has just deleted.
    m_zoomed = nullptr;
    m_orientation = orientation;
    m_sash->setOrientation(orientation);
    m_sash->Show(m_first && m_second);
    updateMinSize();
    relayout();
}

wxSize SplitterLayout::CalcMin() {
    updateMinSize();
    return m_minimum;
}

void SplitterLayout::RepositionChildren(const wxSize&) {
    updateMinSize();
    relayout();
}

void SplitterLayout::Layout() {
    updateMinSize();
    relayout();
}

wxSize SplitterLayout::paneMinSize(bool first) const {
    wxSizerItem* item = first ? m_first : m_second;
    return item ? item->GetMinSizeWithBorder() : wxSize(0, 0);
}

void SplitterLayout::updateMinSize() {
    // The item's CalcMin also refreshes the minimum it stores, which paneMinSize reads later. That
    // is why updateMinSize runs before relayout.
    auto min = [](wxSizerItem* item) { return item->CalcMin(); };
    wxSize size;
    if (m_first && m_second) {
        const wxSize a = min(m_first), b = min(m_second);
        if (m_orientation == 1) size = wxSize(a.x + m_thickness + b.x, std::max(a.y, b.y));
        else size = wxSize(std::max(a.x, b.x), a.y + m_thickness + b.y);
    } else if (m_first || m_second) {
        size = min(m_first ? m_first : m_second);
    } else {
        return;
    }
    m_minimum = size;
    SetMinSize(size);
}

void SplitterLayout::relayout() {
    wxWindowUpdateLocker freeze(m_host);
    wxWindow* container = GetContainingWindow();
    // Groups the window moves where the platform supports it. The matching End call below is
    // allowed only if this returned true.
    const bool repositioning = container && container->BeginRepositioningChildren();
    const wxRect area(m_position, m_size);
    auto place = [](wxSizerItem* item, const wxRect& rect) {
        // An unchanged rectangle is not set again, but the content is still laid out below, as it
        // may have changed by itself.
        if (item->GetPosition() != rect.GetPosition() || item->GetSize() != rect.GetSize())
            item->SetDimension(rect.GetPosition(), rect.GetSize());
        if (wxWindow* window = item->GetWindow()) window->Layout();
        else if (wxSizer* sizer = item->GetSizer()) sizer->Layout();
    };
    if (m_first && m_second && !m_zoomed) {
        const SplitterGeometry g = placeSash(area);
        place(m_first, g.first);
        place(m_second, g.second);
    } else if (wxSizerItem* only = m_zoomed ? m_zoomed : m_first ? m_first : m_second) {
        place(only, area);
    }
    if (repositioning) container->EndRepositioningChildren();
    // Repaints the host with its background, since moved panes can uncover parts of it.
    m_host->Refresh(true);
    announcePosition();
}

}  // namespace vorn::gui::wx
