/*
 * Animates a busy indicator whose picture depends on the clock and not on a frame counter, so late
 * or skipped ticks leave its speed unchanged. Starting connects it to the shared fast timer; each
 * accepted tick requests a redraw, and the drawing code works out the arc from the current time.
 * Stopping leaves only the background, while finishing leaves a closed ring until it is started
 * again.
 */
#include "framework/gui/shell/Throbber.h"

#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AnimTimer.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vorn::gui::wx {

namespace {

uint32_t systemMilliseconds() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set. Cut to 32 bits, the count wraps
    // after about 49.7 days.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

double fraction(double x) {
    return x - std::floor(x);
}

}  // namespace

double Throbber::phase(double periodMs) { return phase(periodMs, systemMilliseconds()); }

// For example, 2500 ms in a period of 1000 ms gives 0.5.
double Throbber::phase(double periodMs, double nowMs) { return fraction(nowMs / periodMs); }

Throbber::Throbber(wxWindow* parent) : Panel(parent, 0) {
    setSquareSize(16 * dpiScalePercent(this) / 100);
    // Asks for idle events even where the application sends them only to windows with this style.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        // Skipping lets other idle handlers run as well.
        event.Skip();
        m_idleSeen = true;
    });
    m_canvas.attach(this, this, &Throbber::draw);
}

Throbber::~Throbber() {
    // Members are destroyed in reverse order, the canvas before the connection. Disconnecting
    // first keeps a tick from drawing on a canvas that is already gone.
    m_connection.disconnect();
}

void Throbber::setRunning(bool running) {
    // Also keeps a finished ring on show: finish() has already cleared m_running, so a later
    // setRunning(false) changes nothing.
    if (running == m_running)
        return;
    m_running = running;
    if (running) {
        m_finished = false;
        m_timer = AnimTimer::fastInstance();
        // Without a timer the state still changes and one picture is drawn, but it does not move.
        if (m_timer)
            m_connection = m_timer->tick.connect([this] { onTick(); }, this);
    } else {
        m_connection.disconnect();
    }
    redraw();
}

void Throbber::finish() {
    if (m_finished)
        return;
    // State is changed directly instead of through setRunning(false), which would add a redraw of
    // the empty state before the ring.
    m_running = false;
    m_finished = true;
    m_connection.disconnect();
    redraw();
}

// Size, minimum and maximum are all equal, so a sizer can neither stretch nor shrink the square.
void Throbber::setSquareSize(int size) {
    const wxSize square(size, size);
    SetSize(square);
    SetMinSize(square);
    SetMaxSize(square);
}

void Throbber::resetPeriods() {
    m_period1 = 1000;
    m_period2 = 2200;
}

bool Throbber::SetForegroundColour(const wxColour& colour) {
    // Nothing clears this flag, so from here on the arc uses the given colour unmixed.
    m_explicitColour = true;
    return Panel::SetForegroundColour(colour);
}

void Throbber::onTick() {
    tickAt(systemMilliseconds());
}

void Throbber::tickAt(uint32_t now) {
    if (!m_running)
        return;
    // Unsigned difference: a wrapped clock counts as a long wait.
    if (!m_idleSeen && now - m_lastRedraw < 250u)
        return;
    m_lastRedraw = now;
    redraw();
}

void Throbber::redraw() {
    ++m_redraws;
    m_canvas.redraw(false);
    // Refresh only marks the window for painting; the parent's Update asks for pending painting at
    // once instead of at the event loop's next turn.
    Refresh();
    if (GetParent())
        GetParent()->Update();
}

wxColour Throbber::strokeColour(const wxColour& background, const wxColour& foreground, bool explicitColour) {
    if (explicitColour)
        return foreground;
    // Weighted by how bright each primary looks. A white background gives 255, so black is mixed
    // in and the arc is grey 127; a black background mixed with white gives 127 too.
    const double luma = 0.299 * background.Red() + 0.587 * background.Green() + 0.114 * background.Blue();
    const int contrast = luma > 127 ? 0 : 255;
    auto mix = [](int a, int b) { return static_cast<unsigned char>((a + b) / 2); };
    return wxColour(mix(contrast, background.Red()), mix(contrast, background.Green()),
                    mix(contrast, background.Blue()), mix(255, background.Alpha()));
}

double Throbber::lineWidth(int width, int height) {
    return std::max(1.5, 0.1 * std::min(width, height));
}

wxBitmap Throbber::picture() {
    const wxSize size = GetClientSize();
    // A bitmap needs at least one pixel each way, even while the window has no size.
    wxBitmap bitmap(std::max(1, size.x), std::max(1, size.y), 24);
    draw(bitmap);
    return bitmap;
}

void Throbber::draw(wxBitmap& bitmap) {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    // Cleared before the state test, so a stopped throbber shows plain background and not its last
    // arc.
    dc.Clear();
    if (!m_running && !m_finished)
        return;
    // The canvas's buffer may be larger than the window.
    const int w = std::min(GetClientSize().x, bitmap.GetWidth());
    const int h = std::min(GetClientSize().y, bitmap.GetHeight());
    const double m = std::min(w, h);
    const double lw = lineWidth(w, h);
    // The pen straddles the circle, so half its width is taken off to keep it inside: 16 pixels
    // with a 1.6 line give a radius of 7.2.
    const double r = (m - lw) / 2;
    // Declared after the DC so that it is destroyed first, while the DC it draws on still exists.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;
    gc->SetPen(gc->CreatePen(
        wxGraphicsPenInfo(strokeColour(GetBackgroundColour(), GetForegroundColour(), m_explicitColour)).Width(lw)));
    wxGraphicsPath path = gc->CreatePath();
    if (m_finished) {
        path.AddCircle(w / 2.0, h / 2.0, r);
    } else {
        const double now = systemMilliseconds();
        const double p1 = phase(m_period1, now);
        const double p2 = phase(m_period2, now);
        // Both ends turn steadily with the second period and ease through one more turn with the
        // first, 0.7 of a cycle apart, so the arc grows and shrinks as it spins. With p1 at 0.5
        // and p2 at 0, a is 0.5 and b is 0.2: start is about 3.14 and end about 0.60.
        const double a = fraction(p1);
        const double b = fraction(p1 + 0.7);
        double start = 2 * M_PI * p2 + M_PI * (1 - std::cos(M_PI * a));
        const double end = 2 * M_PI * p2 + M_PI * (1 - std::cos(M_PI * b));
        // When b is further along than a, start would fall behind end. One full turn puts it ahead
        // again without moving the point: at p1 = p2 = 0, start goes from 0 to 6.28 against an end
        // of 4.99.
        if (start < end)
            start += 2 * M_PI;
        // From E up to S with the angle increasing (y pointing down).
        path.AddArc(w / 2.0, h / 2.0, r, end, start, true);
    }
    gc->StrokePath(path);
}

}  // namespace vorn::gui::wx
