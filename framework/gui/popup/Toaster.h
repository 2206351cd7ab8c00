#pragma once
// Toasters: small borderless notification windows at a corner or edge centre
// of their owner (or of the primary display's work area) that fade in and
// out, follow the owner as it moves and sizes, and may hide themselves after
// a delay. SimpleToaster is the standard one: icon, title, message, close
// button and an optional link. GUI thread only.
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/Panel.h"
#include "framework/services/threads/Timer.h"

#include <wx/font.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

namespace vorn::gui::wx {

class Button;
class Hyperlink;

class AbstractToaster : public Panel {
public:
    // Transition kinds; any other kind only waits out its duration.
    enum { TransitionNone = 0, TransitionFade = 1 };
    static constexpr int kTimerMs = 30;
    static constexpr int kAutoHideMs = 5000;
    static constexpr int kTranslucentAlpha = 239;

    // The frame carrying the toaster is a child of owner (null: no owner,
    // placed on the primary display's work area).
    explicit AbstractToaster(wxWindow* owner);
    ~AbstractToaster() override;

    // wxDirection bits: wxTOP or wxBOTTOM (both: centred), wxLEFT or wxRIGHT
    // (both: centred); without wxTOP bottom, without wxLEFT right. Takes
    // effect at the next reposition.
    void setPlacement(const wxPoint& offset, int placement);
    void setTranslucent();
    void setAutoHide();
    void setDestroyOnHide() { m_destroyOnHide = true; }

    virtual void showToaster(int durationMs, int kind);
    virtual void hideToaster(int durationMs, int kind);
    virtual wxPoint computePosition();

    // Where a toaster of size lands in area.
    static wxPoint placeIn(const wxRect& area, const wxSize& size, const wxPoint& offset, int placement);
    // The opacity of a fade elapsedMs into a transition of durationMs.
    static int fadeAlpha(int64_t elapsedMs, int durationMs, int targetAlpha, bool showing);

    // Moves the frame where it belongs; the deferred form coalesces every
    // request made before the GUI thread gets to it into one move.
    void reposition();
    void repositionLater();

    // One timer step at the clock's current time.
    void onTimer();
    // Tests drive the time.
    void setClock(const TickSource& source);

    wxFrame* frame() const { return m_frame.get(); }
    int targetAlpha() const { return m_targetAlpha; }
    int currentAlpha() const { return m_currentAlpha; }
    bool isAnimating() const { return m_animating; }
    bool isRepositionPending() const { return m_repositionPending; }
    bool isTimerRunning() const { return m_timer.IsRunning(); }
    int autoHideAfter() const { return m_autoHideAfter; }
    int moveCount() const { return m_moves; }

protected:
    void setAlpha(int alpha);
    void finishHide();
    void restartClock() { m_clockStart = m_clock.now(); }
    int64_t elapsed() { return int64_t(m_clock.now() - m_clockStart); }
    int lastKind() const { return m_kind; }
    bool isShowingToaster() const;

private:
    void onTimerEvent(wxTimerEvent& event);
    void onOwnerSize(wxSizeEvent& event);
    void onOwnerSizing(wxSizeEvent& event);
    void onOwnerMove(wxMoveEvent& event);
    void onOwnerActivate(wxActivateEvent& event);
    void onOwnerPaint(wxPaintEvent& event);

    wxWeakRef<wxFrame> m_frame;
    wxPoint m_offset{0, 0};
    int m_placement = wxRIGHT | wxBOTTOM;
    int m_targetAlpha = 255;
    int m_currentAlpha = 255;
    bool m_animating = false;
    bool m_showing = false;
    bool m_repositionPending = false;
    int m_duration = 0;
    int m_kind = TransitionNone;
    MonotonicMs m_clock;
    uint64_t m_clockStart = 0;
    bool m_destroyOnHide = false;
    int m_autoHideAfter = 0;
    wxTimer m_timer;
    int m_moves = 0;
    Signal<> m_repositionSignal;
};

class SimpleToaster : public AbstractToaster {
public:
    explicit SimpleToaster(wxWindow* owner);
    ~SimpleToaster() override;

    void setText(const String& title, const String& message);
    void setIcon(const Icon& icon);
    // Creates the link on first use, else replaces its text.
    void setLink(const String& text);
    // Sizes the toaster to its content and places the children; call after
    // changing texts, icon or link.
    void updateLayout();

    Signal<> linkClicked;

    Button* closeButton() const { return m_closeButton; }
    Hyperlink* link() const { return m_link; }
    const wxFont& titleFont() const { return m_titleFont; }
    const wxFont& messageFont() const { return m_messageFont; }
    // The margin: 5 pixels at 96 DPI.
    int margin();
    // Paints the toaster as its paint handler does.
    void paint(wxDC& dc);

    // The link shows the toaster's face behind its text: the child's
    // erase-background events paint the part of the face it covers.
    void shareFaceWith(wxWindow* child);
    // Paints the part of the face that lies behind child (a window of the
    // toaster) into child's device context; the context's origin is the
    // same afterwards.
    void paintFaceOn(wxDC& dc, wxWindow* child);
    // Gives the link its width and puts it under the text, lined up with
    // the title and message, one margin off the right and bottom edges.
    void layoutLink();
    // Where the link goes for a scale (percent of 96 DPI), an icon width
    // (0: none), the toaster's client size and the link's height.
    static wxRect linkRect(int scalePercent, int iconWidth, const wxSize& client, int linkHeight);

    // The first valid of: 12-point light "Segoe UI", the same in the
    // application's face, the fallback one point larger and bold.
    static wxFont titleFontFor(const wxFont& fallback);

private:
    void onPaint(wxPaintEvent& event);
    void onCloseClicked();
    void onChildEraseBackground(wxEraseEvent& event);
    int iconWidth();

    Icon m_icon;
    String m_title;
    String m_message;
    Button* m_closeButton = nullptr;
    Hyperlink* m_link = nullptr;
    wxFont m_titleFont;
    wxFont m_messageFont;
    wxColour m_titleColour;
    wxColour m_messageColour;
    wxColour m_backgroundTop;
    wxColour m_backgroundBottom;
    wxColour m_borderColour;
};

}  // namespace vorn::gui::wx
