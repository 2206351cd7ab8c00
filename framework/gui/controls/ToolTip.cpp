/*
 * Shows tool tips in one popup that is reused from window to window. Mouse events passing the
 * application filter record the window under the mouse and its screen position and restart a
 * clock; the timer's ticks then compare that clock with the delay and the display time to show,
 * move or hide the popup. The popup turns the owner's text into an HTML page, measures it and is
 * placed next to the owner or under the mouse. Watched window and owner are held weakly, since
 * either may be destroyed while a tip is due or shown.
 */
#include "framework/gui/controls/ToolTip.h"

#include "framework/core/XmlEntities.h"
#include "framework/gui/controls/AppEventFilter.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/gui/grids/AnimTimer.h"

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace vorn::gui::wx {

// ------------------------------------------------------------------- ToolTip

const wchar_t* const ToolTip::kHtmlPrefix = L"<!--html-->";

ToolTip::ToolTip(wxWindow* parent)
    : TransientFrame(parent, wxBORDER_SIMPLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR) {
    m_view = new HtmlView(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_NEVER, wxS("htmlWindow"));
    m_view->SetHTMLBackgroundColour(themeColour(5));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_view, 1, wxEXPAND);
    SetSizer(sizer);
    // Without a compositor (Xvfb, plain X) a window cannot be translucent.
    if (CanSetTransparent()) SetTransparent(238);
}

String ToolTip::pageFor(const String& text) {
    HtmlColourText page;
    if (text.StartsWith(kHtmlPrefix)) {
        // The prefix may stay in the page: it is itself an HTML comment and shows nothing.
        page.body += text;
    } else {
        // Escaping has to come before the line breaks are put in; the other way round the new tags
        // would be escaped too and appear as text.
        String escaped = encodeEntities(text, L"");
        escaped.Replace(L"\n", L"<br/>");
        page.addParagraph(escaped);
    }
    return page.toHtml();
}

void ToolTip::setText(const String& text) {
    // A width of zero marks the size as unmeasured, so the next preferredSize() measures the new
    // page instead of returning the old text's size.
    m_width = m_height = 0;
    m_text = text;
    m_page = pageFor(text);
    m_view->setPage(m_page);
}

// Tries growing widths and keeps the first at which the page is no taller than 400 scaled pixels,
// which is 600 at 150 percent. Short texts thus stay narrow. A text too tall even at the widest
// trial keeps that last measurement, and placeToolTipRect() cuts its height to the room there is.
wxSize ToolTip::preferredSize() {
    if (m_width > 0) return wxSize(m_width, m_height);
    const int s = dpiScalePercent(this);
    for (int trial : {200, 300, 400, 500}) {
        const int width = detail::scaleByPercent(s, trial);
        m_view->SetSize(width, detail::scaleByPercent(s, 24));
        int contentWidth = 0, contentHeight = 0;
        if (m_view->measure(width, contentWidth, contentHeight)) {
            m_width = s * 10 / 100 + contentWidth;
            m_height = contentHeight;
        } else {
            // Without a measurement the tip takes the trial width and the height of one text line
            // plus 8 pixels; zero here would leave the size marked as unmeasured.
            m_width = width;
            m_height = m_view->GetCharHeight() + 8;
        }
        if (m_height <= s * 400 / 100) break;
    }
    return wxSize(m_width, m_height);
}

// Example at 100 percent: display 1920 x 1080 at (0, 0), window 80 x 25 at (1840, 1040), tip 200 x
// 50, mouse x 1850, character height 16. Room below is 1080 - 1065 + 1 = 16 and above 1040, so the
// height stays 50. The right edge would be 2050, so x becomes 1920 - 200 - 1 = 1719. The window is
// no taller than 16 + 18 and has more room above, so y is 1040 - 50 = 990.
wxRect placeToolTipRect(const wxRect& display, const wxRect& window, const wxSize& preferred, int mouseX, int mouseY,
                        int scalePercent, int charHeight) {
    const int displayBottom = display.y + display.height;
    const int displayRight = display.x + display.width;
    const int roomBelow = displayBottom - (window.y + window.height) + 1;
    const int roomAbove = window.y - display.y;
    const int height = std::min(preferred.y, std::max(roomBelow, roomAbove));
    const int width = std::max(preferred.x, scalePercent * 64 / 100);
    int x = mouseX;
    if (x + width > displayRight - 1) x = displayRight - width - 1;
    // The left edge is settled last, so a tip wider than the display loses its right end rather
    // than the start of its lines.
    x = std::max(x, display.x);
    int y;
    if (window.height > charHeight + 18)
        y = mouseY + scalePercent * 24 / 100;  // a grid or a graph: under the mouse
    else if (roomBelow < roomAbove)
        y = window.y - height;
    else
        y = window.y + window.height - 1;
    return wxRect(x, y, width, height);
}

void ToolTip::place(wxWindow* window, int x, int y) {
    const wxSize preferred = preferredSize();
    const wxRect windowRect = window->GetScreenRect();
    // A window whose top left corner lies on no display, as when it is dragged partly off the
    // screen, is placed by the first display.
    int index = wxDisplay::GetFromPoint(windowRect.GetTopLeft());
    if (index == wxNOT_FOUND) index = 0;
    const wxRect area = wxDisplay(unsigned(index)).GetClientArea();
    const wxRect rect = placeToolTipRect(area, windowRect, preferred, x, y, dpiScalePercent(this),
                                         window->GetCharHeight());
    SetSize(rect);
    if (IsShown()) {
        Layout();
        Refresh();
    }
}

// With an empty input region the tip gets no pointer events, and clicks land on what lies beneath
// it. The region needs a realized widget, so showFor() calls this after Show().
void ToolTip::passClicksThrough() {
    auto* widget = static_cast<GtkWidget*>(GetHandle());
    if (!widget || !gtk_widget_get_realized(widget)) return;
    if (!gdk_display_supports_input_shapes(gtk_widget_get_display(widget))) return;
    cairo_region_t* empty = cairo_region_create();
    gtk_widget_input_shape_combine_region(widget, empty);
    cairo_region_destroy(empty);
}

void ToolTip::showFor(wxWindow* window, int x, int y) {
    // GTK keeps a top-level window with the parent it was made with; the
    // tip remembers whom it shows for instead.
    m_owner = window;
    setText(window->GetToolTipText());
    place(window, x, y);
    Show(true);
    passClicksThrough();
    Layout();
    Refresh();
}

// ------------------------------------------------------------ ToolTipService

ToolTipService& ToolTipService::instance() {
    static ToolTipService service;
    return service;
}

void ToolTipService::startService() { instance().install(); }

ToolTipService::ToolTipService(const TickSource& ticks) : m_clock(ticks) { restartClock(); }

ToolTipService::~ToolTipService() = default;

namespace {

extern "C" gboolean declineToolkitTip(GtkWidget*, gint, gint, gboolean, GtkTooltip*, gpointer) { return FALSE; }

// GTK 3 ignores the setting that wxToolTip::Enable changes, so every widget
// given a tip text would still show the toolkit's own tip beside ours. The
// default handler of the query every widget answers before its tip shows
// is replaced, once for all widgets, by one that declines.
void switchToolkitTipsOff() {
    wxToolTip::Enable(false);
    static bool done = false;
    if (done) return;
    done = true;
    g_signal_override_class_handler("query-tooltip", GTK_TYPE_WIDGET, G_CALLBACK(declineToolkitTip));
}

}  // namespace

void ToolTipService::install() {
    // The timer connection doubles as the mark of an installed service: a second call returns here
    // and adds no second connection or filter.
    if (m_timerConnection.isConnected()) return;
    m_timer = AnimTimer::instance();
    m_timerConnection = m_timer->tick.connect(this, &ToolTipService::onTick);
    switchToolkitTipsOff();
    m_filter = std::make_unique<AppEventFilter>([this](wxEvent& event) { return filterEvent(event); });
}

bool ToolTipService::insideTip(wxWindow* window) const {
    const ToolTip* tip = m_tip.get();
    for (; tip && window; window = window->GetParent())
        if (window == tip) return true;
    return false;
}

int ToolTipService::filterEvent(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOTION || type == wxEVT_ENTER_WINDOW) {
        restartClock();
        auto* mouse = dynamic_cast<wxMouseEvent*>(&event);
        if (!mouse) return -1;
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (window != m_window.get()) hide();
        ToolTip* tip = m_tip.get();
        if (tip && tip->IsShown() && insideTip(window)) return -1;
        m_window = window;
        if (window) {
            const wxPoint screen = window->ClientToScreen(mouse->GetPosition());
            m_x = screen.x;
            m_y = screen.y;
        }
    } else if (type == wxEVT_LEAVE_WINDOW) {
        restartClock();
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        // Out of the window: the tip goes with it, as no more motion may
        // come (another program's window, the desktop).
        if (m_window.get() && dynamic_cast<wxMouseEvent*>(&event) && window && !insideTip(window)) {
            m_window = nullptr;
            hide();
        }
    } else if (type == wxEVT_KEY_DOWN || type == wxEVT_CHAR) {
        ToolTip* tip = m_tip.get();
        if (tip && tip->IsShown() && static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE) hide();
    } else if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN ||
               type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DCLICK || type == wxEVT_MIDDLE_DCLICK) {
        // A click acts on the window: its tip goes, and comes again only
        // once the mouse moves on it, not over the window the click opens.
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (!insideTip(window)) forget();
    } else if (type == wxEVT_SHOW || type == wxEVT_ACTIVATE) {
        // Another window comes up (a dialog, a window a command opens): the
        // tip of the window it covers or takes the input from goes.
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        const bool up = type == wxEVT_SHOW ? static_cast<wxShowEvent&>(event).IsShown()
                                           : static_cast<wxActivateEvent&>(event).GetActive();
        // The tip raises show events of its own, which must not end it; nor does the activation of
        // the very top-level window that holds the watched one.
        if (up && window && window->IsTopLevel() && !insideTip(window) && !watchedIn(window)) forget();
    }
    return -1;
}

// With no watched window, showTip() can only hide, so the tip stays away until the mouse moves
// over a window again.
void ToolTipService::forget() {
    m_window = nullptr;
    hide();
}

bool ToolTipService::watchedIn(wxWindow* top) const {
    for (wxWindow* window = m_window.get(); window; window = window->GetParent())
        if (window == top) return true;
    return false;
}

// The time since the last restart picks the step. With the default 0.5 and 5 seconds, nothing
// happens up to 0.5, each tick calls showTip() up to 5.5, and later ticks hide the tip. Nothing is
// hidden in the first span, so a tip already shown stays up while the mouse moves within its
// window and restarts the clock.
void ToolTipService::onTick() {
    const double elapsed = double(m_clock.now() - m_clockStart) / 1000.0;
    if (elapsed > m_delay + m_displayTime)
        hide();
    else if (elapsed > m_delay)
        showTip();
}

void ToolTipService::hide() {
    if (ToolTip* tip = m_tip.get())
        if (tip->IsShown()) tip->Hide();
}

void ToolTipService::showTip() {
    wxWindow* watched = m_window.get();
    // The mouse has left the window the tip is for.
    if (!watched) {
        hide();
        return;
    }
    wxWindow* owner = nullptr;
    // The nearest window with a text wins. A top-level window is still asked for its own text, but
    // the walk ends there, so a dialog does not show the tip of the frame it belongs to.
    for (wxWindow* window = watched; window; window = window->GetParent()) {
        if (!window->GetToolTipText().empty()) {
            owner = window;
            break;
        }
        if (window->IsTopLevel()) break;
    }
    if (!owner) {
        hide();
        return;
    }
    ToolTip* tip = m_tip.get();
    // Still the same owner: the shown tip follows the mouse without being hidden first. The text
    // is set only when it differs, as setText() throws the measured size away and this runs on
    // every tick.
    if (tip && tip->IsShown() && tip->owner() == owner) {
        const String text = owner->GetToolTipText();
        if (tip->text() != text) tip->setText(text);
        tip->place(owner, m_x, m_y);
        return;
    }
    hide();
    if (m_displayTime <= 0) return;
    // The popup is made for the first owner and kept. Should it be destroyed, the guarded pointer
    // reads null and the next tip makes a new one.
    if (!tip) {
        tip = new ToolTip(owner);
        m_tip = tip;
    }
    tip->showFor(owner, m_x, m_y);
}

}  // namespace vorn::gui::wx
