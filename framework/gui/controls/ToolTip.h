#pragma once
// The program's own tool tips. The toolkit's tips are switched off; one
// service watches the mouse through an application event filter and, once
// the mouse has rested over a window for half a second, shows the window's
// tool tip text (or its nearest parent's, below the top-level window) in a
// borderless popup that renders HTML in the theme's colours and lets clicks
// through; it goes when the mouse leaves that window. Plain texts are one
// paragraph with their line breaks; a text starting with "<!--html-->" is
// HTML. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/grids/TransientFrame.h"
#include "framework/services/threads/Timer.h"

#include <wx/weakref.h>

#include <memory>

namespace vorn::gui::wx {

class AnimTimer;
class AppEventFilter;
class HtmlView;

class ToolTip : public TransientFrame {
public:
    explicit ToolTip(wxWindow* parent);

    void showFor(wxWindow* window, int x, int y);
    void setText(const String& text);
    void place(wxWindow* window, int x, int y);

    const String& text() const { return m_text; }
    wxWindow* owner() const { return m_owner.get(); }
    HtmlView* view() const { return m_view; }
    // The page the view shows for the text.
    const String& page() const { return m_page; }
    // Measured once per text.
    wxSize preferredSize();

    // The prefix of texts given as HTML.
    static const wchar_t* const kHtmlPrefix;
    // The page for a tool tip text: HTML as it is, plain text escaped with
    // its line breaks kept, in the theme's colours.
    static String pageFor(const String& text);

private:
    // Lets clicks pass through, where the display can do that.
    void passClicksThrough();

    HtmlView* m_view;
    wxWeakRef<wxWindow> m_owner;
    String m_text;
    String m_page;
    int m_width = 0;
    int m_height = 0;
};

// Where a tip of the preferred size goes for the mouse at (x, y) over a
// window, inside the display's work area; all in screen pixels.
wxRect placeToolTipRect(const wxRect& display, const wxRect& window, const wxSize& preferred, int mouseX, int mouseY,
                        int scalePercent, int charHeight);

class ToolTipService : public GuardedObject {
public:
    static ToolTipService& instance();
    // instance().install().
    static void startService();

    // A service of its own (tests): not installed, its clock on the source.
    explicit ToolTipService(const TickSource& ticks = TickSource::system());
    ~ToolTipService() override;

    // Once: follows the shared animation timer's ticks, switches the
    // toolkit's tips off and watches the application's events.
    void install();
    // Seconds a tip stays after the delay; 0 or less shows none.
    void setDisplayTime(double seconds) { m_displayTime = seconds; }
    void setDuration(double seconds) { setDisplayTime(seconds); }
    double displayTime() const { return m_displayTime; }
    double delay() const { return m_delay; }

    // Always -1: the service never consumes an event.
    int filterEvent(wxEvent& event);
    void onTick();
    void hide();

    ToolTip* tip() const { return m_tip.get(); }
    wxWindow* watchedWindow() const { return m_window.get(); }

private:
    void restartClock() { m_clockStart = m_clock.now(); }
    bool insideTip(wxWindow* window) const;
    // Whether the watched window is top or inside it.
    bool watchedIn(wxWindow* top) const;
    // Stops watching the window under the mouse and hides the tip.
    void forget();
    void showTip();

    SignalConnection m_timerConnection;
    RefCountedGuardedPtr<AnimTimer> m_timer;
    std::unique_ptr<AppEventFilter> m_filter;
    double m_delay = 0.5;
    double m_displayTime = 5.0;
    MonotonicMs m_clock;
    uint64_t m_clockStart = 0;
    wxWeakRef<wxWindow> m_window;
    int m_x = 0;
    int m_y = 0;
    GuardedPtr<ToolTip> m_tip;
};

}  // namespace vorn::gui::wx
