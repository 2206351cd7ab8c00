/*
 * Draws notification windows, fades them in and out and keeps them in place. The toaster is a
 * panel inside its own borderless frame: the panel holds content and state, while the frame is
 * what is moved, shown and made transparent. One timer and one clock start serve both the
 * transitions and the auto-hide delay, so starting a transition restarts the clock. Owner events
 * lead to reposition(), at once or through a signal handed to the application. In SimpleToaster,
 * updateLayout() and paint() add up the same margins and heights, so a change to one needs the
 * same change in the other.
 */
#include "framework/gui/popup/Toaster.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/FontSelection.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/App.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/settings.h>

#include <algorithm>

namespace vorn::gui::wx {

namespace {

// Runs inside the constructor's initializer list, because the panel needs its parent frame before
// its own base class can be built.
wxFrame* makeToasterFrame(wxWindow* owner) {
    long style = wxBORDER_NONE | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR;
    // Floating needs something to float on.
    if (owner) style |= wxFRAME_FLOAT_ON_PARENT;
    return new wxFrame(owner, wxID_ANY, "ToasterFrame", wxDefaultPosition, wxDefaultSize, style, "ToasterFrame");
}

// A cross in a 16 x 16 box.
const char* const kCloseCross =
    "M 4.7089844,3.2949219 3.2929688,4.7050781 6.5878906,8 3.2929688,11.291016 4.7089844,12.707031 "
    "8,9.4121094 11.294922,12.707031 12.705078,11.291016 9.4140625,8 12.705078,4.7050781 11.294922,3.2949219 "
    "8,6.5859375 Z";

}  // namespace

// ------------------------------------------------------------ AbstractToaster

AbstractToaster::AbstractToaster(wxWindow* owner) : Panel(makeToasterFrame(owner), 0), m_timer(this) {
    // The parent is the frame made in the initializer list, which makes the cast valid. The weak
    // reference turns null when the frame is destroyed, hence the null checks in the methods
    // below.
    m_frame = static_cast<wxFrame*>(GetParent());
    restartClock();
    setBackgroundSmartColour(SmartColour(5));
    setTextSmartColour(SmartColour(8));
    Bind(wxEVT_TIMER, &AbstractToaster::onTimerEvent, this, m_timer.GetId());
    if (owner) {
        owner->Bind(wxEVT_SIZE, &AbstractToaster::onOwnerSize, this);
        owner->Bind(wxEVT_SIZING, &AbstractToaster::onOwnerSizing, this);
        owner->Bind(wxEVT_MOVE, &AbstractToaster::onOwnerMove, this);
        owner->Bind(wxEVT_ACTIVATE, &AbstractToaster::onOwnerActivate, this);
        owner->Bind(wxEVT_PAINT, &AbstractToaster::onOwnerPaint, this);
    }
    m_repositionSignal.connect(this, &AbstractToaster::reposition);
}

AbstractToaster::~AbstractToaster() {
    m_repositionSignal.disconnect(this);
    m_timer.Stop();
    // The owner's bindings to this handler go with it (the toolkit tracks
    // them), also when the owner is the one being destroyed.
}

void AbstractToaster::setPlacement(const wxPoint& offset, int placement) {
    m_offset = offset;
    m_placement = placement;
}

void AbstractToaster::setTranslucent() {
    m_targetAlpha = kTranslucentAlpha;
    // A fade under way picks up the new target at its next timer step, and a hidden toaster gets
    // it from the next show.
    if (!m_animating && isShowingToaster()) setAlpha(m_targetAlpha);
}

// The delay counts from this call until a timed show restarts the clock; after that it counts from
// the end of the transition. A timer that already runs is kept, since onTimer() serves both
// purposes.
void AbstractToaster::setAutoHide() {
    m_autoHideAfter = kAutoHideMs;
    restartClock();
    if (!m_timer.IsRunning()) m_timer.Start(kTimerMs);
}

void AbstractToaster::setClock(const TickSource& source) {
    m_clock = MonotonicMs(source);
    // The old start was read from another source and cannot be compared with readings of the new
    // one.
    restartClock();
}

bool AbstractToaster::isShowingToaster() const { return m_frame && m_frame->IsShown(); }

// Offsets push inwards from the right and bottom edges, but right and down in every other case,
// centring included. For a 200 x 100 toaster in a 1000 x 800 area at (0, 0) with offset (10, 10),
// right and bottom give x = 1000 - 200 - 10 - 1 = 789 and y = 800 - 10 - 100 - 1 = 689; centred
// horizontally, x = 499 - 100 + 10 = 409.
wxPoint AbstractToaster::placeIn(const wxRect& a, const wxSize& s, const wxPoint& offset, int placement) {
    int x, y;
    if (placement & wxTOP) {
        y = a.y + offset.y;
        if (placement & wxBOTTOM) y = (2 * a.y + a.height - 1) / 2 - s.y / 2 + offset.y;
    } else {
        y = a.y + a.height - offset.y - s.y - 1;
    }
    if (placement & wxLEFT) {
        x = a.x + offset.x;
        if (placement & wxRIGHT) x = (2 * a.x + a.width - 1) / 2 - s.x / 2 + offset.x;
    } else {
        x = a.x + a.width - s.x - offset.x - 1;
    }
    return wxPoint(x, y);
}

wxPoint AbstractToaster::computePosition() {
    wxWindow* owner = m_frame ? m_frame->GetParent() : nullptr;
    // With an owner the area is its whole window in screen coordinates, title bar and borders
    // included.
    const wxRect area = owner ? owner->GetScreenRect() : wxDisplay(0u).GetClientArea();
    return placeIn(area, GetSize(), m_offset, m_placement);
}

// Linear in time and rounded down. With target 239 and duration 300, a show at 150 ms gives 150 *
// 239 / 300 = 119, and a hide at 100 ms gives 200 * 239 / 300 = 159. From durationMs on, the end
// value is returned without a division, so the last step lands exactly on the target or on 0.
int AbstractToaster::fadeAlpha(int64_t elapsedMs, int durationMs, int targetAlpha, bool showing) {
    if (elapsedMs < durationMs) {
        const double part = double(showing ? elapsedMs : durationMs - elapsedMs);
        return int(part * targetAlpha / durationMs);
    }
    return showing ? targetAlpha : 0;
}

void AbstractToaster::reposition() {
    // Cleared before anything can return early, or later requests would be dropped as already
    // pending.
    m_repositionPending = false;
    if (!m_frame) return;
    const wxPoint position = computePosition();
    // Owner paints and activations come here too; the comparison keeps them from moving a frame
    // that is already in place.
    if (position != m_frame->GetPosition()) {
        m_frame->Move(position);
        ++m_moves;
    }
}

void AbstractToaster::repositionLater() {
    if (m_repositionPending) return;
    m_repositionPending = true;
    if (App* app = App::instancePointer())
        app->callAfter(m_repositionSignal);
    else
        reposition();
}

void AbstractToaster::setAlpha(int alpha) {
    if (alpha == m_currentAlpha) return;
    // Without a compositor (a bare X server) the fade is worked out but
    // cannot be shown.
    if (m_frame && m_frame->CanSetTransparent()) m_frame->SetTransparent(wxByte(alpha));
    m_currentAlpha = alpha;
}

void AbstractToaster::showToaster(int durationMs, int kind) {
    if (!m_frame) return;
    // finishHide() hides the panel as well as the frame, so both have to be shown again.
    Show();
    m_frame->SetClientSize(GetSize());
    // The position and the opacity are set before the frame appears, so it does not flash at its
    // old place or at full opacity.
    reposition();
    if (durationMs != 0 && kind != 0) {
        m_animating = m_showing = true;
        m_duration = durationMs;
        m_kind = kind;
        setAlpha(kind == TransitionFade ? 0 : m_targetAlpha);
        // A notification does not take the focus from what the user works in.
        m_frame->ShowWithoutActivating();
        restartClock();
        m_timer.Start(kTimerMs);
    } else {
        m_animating = false;
        setAlpha(m_targetAlpha);
        m_frame->ShowWithoutActivating();
    }
}

// A timed hide returns with the frame still visible; onTimer() calls finishHide() once the
// duration has passed. A duration or kind of 0 hides before returning.
void AbstractToaster::hideToaster(int durationMs, int kind) {
    if (durationMs != 0 && kind != 0) {
        m_animating = true;
        m_showing = false;
        m_duration = durationMs;
        m_kind = kind;
        restartClock();
        m_timer.Start(kTimerMs);
    } else {
        m_animating = false;
        finishHide();
    }
}

void AbstractToaster::finishHide() {
    m_timer.Stop();
    Hide();
    if (!m_frame) return;
    m_frame->Hide();
    // The toolkit normally deletes a top-level window later, in idle time, so onTimer() can still
    // use its members after this returns.
    if (m_destroyOnHide && m_frame) m_frame->Destroy();
}

void AbstractToaster::onTimerEvent(wxTimerEvent&) { onTimer(); }

// Advances a transition first, then looks at the auto-hide delay. With a 300 ms fade-in and a
// delay of 5000 ms, the first step at or past 300 ms sets the full opacity, restarts the clock and
// starts the timer again; the first step past 5000 ms on the new count then begins the fade-out.
void AbstractToaster::onTimer() {
    if (m_animating) {
        const int64_t e = elapsed();
        if (m_kind == TransitionFade) setAlpha(fadeAlpha(e, m_duration, m_targetAlpha, m_showing));
        if (e >= m_duration) {
            m_timer.Stop();
            m_animating = false;
            restartClock();
            if (!m_showing) finishHide();
        }
    }
    if (m_autoHideAfter == 0) return;
    if (m_timer.IsRunning()) {
        // Starting the hide restarts the clock, so the following steps see a small elapsed time
        // and do not start it over.
        if (elapsed() > m_autoHideAfter) hideToaster(300, TransitionFade);
    } else if (isShowingToaster()) {
        // A show has just ended: the delay counts from here. A toaster that
        // has just hidden stays quiet until it is shown again.
        m_timer.Start(kTimerMs);
    }
}

void AbstractToaster::onOwnerSize(wxSizeEvent& event) {
    event.Skip();
    // Deferred, so that a burst of size events ends in one move; the sizing and move handlers
    // below act at once to keep up with a drag.
    repositionLater();
}

void AbstractToaster::onOwnerSizing(wxSizeEvent& event) {
    event.Skip();
    reposition();
}

void AbstractToaster::onOwnerMove(wxMoveEvent& event) {
    event.Skip();
    reposition();
}

void AbstractToaster::onOwnerActivate(wxActivateEvent& event) {
    event.Skip();
    reposition();
}

void AbstractToaster::onOwnerPaint(wxPaintEvent& event) {
    event.Skip();
    reposition();
    // The window system may not have put the frame where it was asked to; one more try is then
    // queued instead of looping here.
    if (m_frame && m_frame->GetPosition() != computePosition()) repositionLater();
}

// -------------------------------------------------------------- SimpleToaster

SimpleToaster::SimpleToaster(wxWindow* owner) : AbstractToaster(owner) {
    m_closeButton = new Button(this, makePathIcon(kCloseCross, themeColour(18)), wxString(), wxBORDER_NONE, wxID_ANY);
    m_closeButton->SetBackgroundColour(themeColour(15));
    m_closeButton->setHoverBackground(SmartColour(toRgba(wxColour(255, 0, 0))));
    const wxSize closeSize = scaleSize(this, 32, 20);
    m_closeButton->SetMinSize(closeSize);
    m_closeButton->SetSize(closeSize);
    m_closeButton->clicked.connect(this, &SimpleToaster::onCloseClicked);

    m_messageFont = GetFont();
    m_titleFont = titleFontFor(GetFont());
    m_titleColour = themeColour(13);
    m_messageColour = themeColour(8);
    m_backgroundTop = themeColour(5);
    m_backgroundBottom = themeColour(5);
    m_borderColour = themeColour(16);

    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &SimpleToaster::onPaint, this);
    // Not skipped, so no default erase happens before onPaint(), which covers the whole client
    // area.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
}

SimpleToaster::~SimpleToaster() = default;

wxFont SimpleToaster::titleFontFor(const wxFont& fallback) {
    auto request = [](const wxString& face) {
        return wxFont(wxFontInfo(12)
                          .Family(wxFONTFAMILY_SWISS)
                          .Style(wxFONTSTYLE_NORMAL)
                          .Weight(wxFONTWEIGHT_LIGHT)
                          .FaceName(face));
    };
    // Asking for a missing face usually yields a valid font in some substitute face, so IsOk()
    // alone would not tell that the face is absent.
    if (isFontFaceInstalled("Segoe UI")) {
        const wxFont font = request("Segoe UI");
        if (font.IsOk()) return font;
    }
    // The application's face: the one its GUI font is set in.
    const wxString face = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName();
    if (isFontFaceInstalled(face)) {
        const wxFont font = request(face);
        if (font.IsOk()) return font;
    }
    wxFont font = fallback;
    font.SetPointSize(fallback.GetPointSize() + 1);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    return font;
}

// Integer arithmetic rounds down: 100 percent gives 5, 125 gives 6 and 150 gives 7.
int SimpleToaster::margin() { return dpiScalePercent(this) * 5 / 100; }

void SimpleToaster::setText(const String& title, const String& message) {
    m_title = title;
    m_message = message;
    Refresh();
}

void SimpleToaster::setIcon(const Icon& icon) {
    m_icon = icon;
    Refresh();
}

void SimpleToaster::onCloseClicked() {
    // Fades only if the last timed transition did; a toaster that never had one has kind 0 and
    // disappears at once. When the frame is not shown, the hide is completed directly, including
    // the destruction if that was requested.
    if (isShowingToaster())
        hideToaster(300, lastKind());
    else
        hideToaster(0, TransitionFade);
}

void SimpleToaster::paint(wxDC& dc) {
    const int m = margin();
    const wxRect client(GetClientSize());
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (m_backgroundTop == m_backgroundBottom)
        dc.SetBrush(wxBrush(m_backgroundTop));
    else
        dc.GradientFillLinear(client, m_backgroundTop, m_backgroundBottom, wxSOUTH);
    dc.SetPen(wxPen(m_borderColour, 1));
    // After a gradient the brush is still transparent, so this adds just the border; otherwise it
    // fills the background as well.
    dc.DrawRectangle(client);
    int x = m, y = m;
    const wxBitmap icon = m_icon.hasSource() ? m_icon.bitmap(static_cast<wxWindow*>(this)) : wxBitmap();
    if (icon.IsOk()) {
        dc.DrawBitmap(icon, m, m, true);
        x += m + icon.GetLogicalWidth();
    }
    if (!m_title.empty()) {
        dc.SetFont(m_titleFont);
        dc.SetTextForeground(m_titleColour);
        dc.DrawText(m_title, x, y);
        // The title row is at least as tall as the close button, so the message starts below both.
        // With margin 5, title height 18 and button height 20, the message starts at y = 5 + 5 +
        // 20 = 30.
        y += m + std::max(dc.GetTextExtent(m_title).y, m_closeButton->GetSize().y);
    }
    if (!m_message.empty()) {
        dc.SetFont(m_messageFont);
        dc.SetTextForeground(m_messageColour);
        dc.DrawText(m_message, x, y);
    }
}

void SimpleToaster::onPaint(wxPaintEvent&) {
    // One buffer for every toaster of the process; it only grows.
    static wxBitmap buffer;
    const wxSize size = GetClientSize();
    // Each dimension grows on its own: a 300 x 80 buffer asked for 250 x 120 becomes 300 x 120.
    // What another toaster left in it does not show, because paint() redraws the full client area.
    if (!buffer.IsOk() || buffer.GetWidth() < size.x || buffer.GetHeight() < size.y)
        buffer.Create(std::max(size.x, buffer.IsOk() ? buffer.GetWidth() : 1),
                      std::max(size.y, buffer.IsOk() ? buffer.GetHeight() : 1));
    wxBufferedPaintDC dc(this, buffer);
    paint(dc);
}

void SimpleToaster::shareFaceWith(wxWindow* child) {
    if (child) child->Bind(wxEVT_ERASE_BACKGROUND, &SimpleToaster::onChildEraseBackground, this);
}

void SimpleToaster::onChildEraseBackground(wxEraseEvent& event) {
    // Consumed either way: the child's own background is never erased.
    auto* child = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (!child) return;
    if (wxDC* dc = event.GetDC()) {
        paintFaceOn(*dc, child);
    } else {
        wxClientDC client(child);
        paintFaceOn(client, child);
    }
}

// Shifts the origin so that the toaster's point under the child's corner lands on the child's (0,
// 0): for a child at (42, 70) the origin becomes (-42, -70). The position is relative to the
// parent, so child must be a direct child of the toaster.
void SimpleToaster::paintFaceOn(wxDC& dc, wxWindow* child) {
    const wxPoint at = child->GetPosition();
    const wxPoint origin = dc.GetDeviceOrigin();
    dc.SetDeviceOrigin(-at.x, -at.y);
    paint(dc);
    dc.SetDeviceOrigin(origin.x, origin.y);
}

int SimpleToaster::iconWidth() {
    const wxBitmap icon = m_icon.hasSource() ? m_icon.bitmap(static_cast<wxWindow*>(this)) : wxBitmap();
    return icon.IsOk() ? icon.GetLogicalWidth() : 0;
}

// At 100 percent with a 32-pixel icon, a 300 x 100 client and a link 16 high, x = 32 + 10 = 42, y
// = 100 - 5 - 16 = 79 and the width is 300 - 15 - 32 = 253, which ends at 295, one margin from the
// right edge.
wxRect SimpleToaster::linkRect(int scalePercent, int iconWidth, const wxSize& client, int linkHeight) {
    const int m = scalePercent * 5 / 100;
    return wxRect(iconWidth + 2 * m, client.y - m - linkHeight, client.x - 3 * m - iconWidth, linkHeight);
}

void SimpleToaster::layoutLink() {
    if (!m_link) return;
    const wxRect r = linkRect(dpiScalePercent(this), iconWidth(), GetClientSize(), m_link->GetClientSize().y);
    m_link->SetMinSize(r.GetSize());
    m_link->SetSize(r.GetSize());
    m_link->Move(r.GetPosition());
}

// Works from the text outwards. At margin 5, a 200 x 30 message, a 120 x 20 title, a 32 x 20
// button and a 32 x 32 icon give a width of max(200, 157) + 37 + 10 = 247 and a height of max(30 +
// 20 + 5, 32) + 10 = 65; a link 16 high adds 21. The frame is resized but not moved: the new size
// counts at the next reposition.
void SimpleToaster::updateLayout() {
    const int m = margin();
    wxScreenDC dc;
    dc.SetFont(m_messageFont);
    wxCoord w = 0, h = 0;
    if (!m_message.empty()) dc.GetMultiLineTextExtent(m_message, &w, &h);
    const wxSize close = m_closeButton->GetSize();
    if (!m_title.empty()) {
        dc.SetFont(m_titleFont);
        const wxSize title = dc.GetTextExtent(m_title);
        w = std::max(w, title.x + m + close.x);
        h = h + std::max(title.y, close.y) + m;
    }
    const wxBitmap icon = m_icon.hasSource() ? m_icon.bitmap(static_cast<wxWindow*>(this)) : wxBitmap();
    const int iconWidth = icon.IsOk() ? icon.GetLogicalWidth() : 0;
    if (icon.IsOk()) {
        w += m + iconWidth;
        h = std::max(h, wxCoord(icon.GetLogicalHeight()));
    }
    w += 2 * m;
    h += 2 * m;
    if (m_link) h += m_link->GetSize().y + m;
    SetSize(w, h);
    if (wxFrame* f = frame()) f->SetClientSize(w, h);
    // One pixel in from the top and right edges keeps the border visible.
    m_closeButton->Move(w - close.x - 1, 1);
    if (m_link) m_link->Move(iconWidth + 2 * m, GetClientSize().y - m - m_link->GetClientSize().y);
}

void SimpleToaster::setLink(const String& text) {
    if (m_link) {
        m_link->SetLabel(text);
        return;
    }
    m_link = new Hyperlink(this, text, wxString());
    // Sized for the text and the link first: the link goes one margin above
    // the bottom edge.
    updateLayout();
    shareFaceWith(m_link);
    layoutLink();
    m_link->clicked.connect([this] { linkClicked(); }, this);
}

}  // namespace vorn::gui::wx
