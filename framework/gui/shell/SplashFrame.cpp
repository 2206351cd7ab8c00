/*
 * Shows a start-up picture in a borderless frame, fades it, and prepares such a picture with texts
 * drawn on it. The SplashFrame constructor shows the frame at zero opacity and connects onTick to
 * the animation timer. Destroy only records a request until onTick finds the minimum time over;
 * closing then goes through close, which fades out, emits closed and hands over to the base class.
 * SplashBitmap saves the picture's alpha before any drawing, and bitmap puts it back outside the
 * recorded rectangles.
 */
#include "framework/gui/shell/SplashFrame.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

namespace vorn::gui::wx {

namespace {

constexpr double kFadeSeconds = 0.2;

wxString appName() { return wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(); }

// A copy with an alpha channel (opaque where the picture has none).
wxImage imageWithAlpha(const wxBitmap& picture) {
    wxImage image = picture.ConvertToImage();
    if (!image.HasAlpha()) image.InitAlpha();
    return image;
}

}  // namespace

SplashFrame::SplashFrame(const wxBitmap& picture, const wxRect& area)
    : wxFrame(nullptr, wxID_ANY, appName(), wxDefaultPosition, picture.GetSize(),
              wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR, wxS("frame")) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &SplashFrame::onPaint, this);
    wxRect rect(picture.GetSize());
    rect = rect.CentreIn(area);
    SetSize(rect);
    // Set before Show, because onPaint reads it and draw can already dispatch paint events.
    m_picture = wxBitmap(imageWithAlpha(picture), 32);
    Show();
    draw(0);
    m_timer = AnimTimer::instance();
    m_timerConnection = m_timer->tick.connect(this, &SplashFrame::onTick);
    m_started = std::chrono::steady_clock::now();
}

SplashFrame::~SplashFrame() { m_timerConnection.disconnect(); }

double SplashFrame::elapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
}

void SplashFrame::draw(double opacity) {
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    // Without a compositor the window stays opaque; the picture still shows.
    if (CanSetTransparent()) SetTransparent(static_cast<wxByte>(std::lround(m_opacity * 255)));
    Refresh(false);
    // Before the main loop runs (the program still starting) nothing maps
    // or paints the window: let the toolkit do so, input excluded.
    if (wxTheApp && !wxEventLoopBase::GetActive()) {
        // SafeYieldFor needs an active loop; the guarantor supplies one for this block.
        wxEventLoopGuarantor loop;
        wxTheApp->SafeYieldFor(nullptr, wxEVT_CATEGORY_UI);
    }
    // Paints now, since fade does not go back to the event loop between its steps.
    Update();
}

void SplashFrame::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.DrawBitmap(m_picture, 0, 0, true);
}

void SplashFrame::fade(bool in) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Opacity follows the clock, not a step count, so slow painting gives fewer steps, not a
        // longer fade: after 50 ms step is 0.25, drawn as 0.25 fading in or 0.75 fading out.
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= kFadeSeconds) break;
        const double step = elapsed / kFadeSeconds;
        draw(in ? step : 1 - step);
        wxMilliSleep(10);
    }
    draw(in ? 1 : 0);
}

void SplashFrame::onTick() {
    if (m_minimumTime <= 0 || elapsedSeconds() < m_minimumTime) return;
    m_timerConnection.disconnect();
    m_minimumTimeElapsed = true;
    if (m_closeRequested) close();
}

bool SplashFrame::Destroy() {
    m_closeRequested = true;
    if (m_minimumTimeElapsed) return close();
    return false;
}

bool SplashFrame::close() {
    // Fading can dispatch events and closed runs receivers; a further close from there ends here
    // with false.
    if (m_closing) return false;
    m_closing = true;
    m_timerConnection.disconnect();
    fade(false);
    closed();
    // The base version is named because this class's Destroy would lead back into close.
    return wxFrame::Destroy();
}

// ---- SplashBitmap ------------------------------------------------------------

SplashBitmap::SplashBitmap(const wxBitmap& picture) {
    const wxImage image = imageWithAlpha(picture);
    const unsigned char* alpha = image.GetAlpha();
    m_alpha.assign(alpha, alpha + std::size_t(image.GetWidth()) * image.GetHeight());
    m_picture = wxBitmap(image, 32);
    m_dc.SelectObject(m_picture);
    m_dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    m_dc.SetTextForeground(*wxWHITE);
}

SplashBitmap::~SplashBitmap() {
    if (m_dc.IsOk()) m_dc.SelectObject(wxNullBitmap);
}

wxBitmap SplashBitmap::bitmap() {
    // The bitmap must leave the memory DC before it is read. It is not selected again, so drawing
    // into dc() after this call no longer reaches the picture.
    if (m_dc.GetSelectedBitmap().IsOk()) m_dc.SelectObject(wxNullBitmap);
    // Drawing may have touched the alpha anywhere; only the recorded
    // rectangles become opaque, the rest keeps the base picture's alpha.
    wxImage image = m_picture.ConvertToImage();
    if (!image.HasAlpha()) image.InitAlpha();
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    unsigned char* alpha = image.GetAlpha();
    if (m_alpha.size() == std::size_t(width) * height) std::copy(m_alpha.begin(), m_alpha.end(), alpha);
    const wxRect bounds(0, 0, width, height);
    for (const wxRect& rect : m_rects) {
        // Keeps the fill inside the buffer: in a picture 100 wide, a rectangle at x -5 with width
        // 20 becomes x 0 with width 15.
        const wxRect clipped = rect.Intersect(bounds);
        for (int y = clipped.y; y < clipped.GetBottom() + 1 && !clipped.IsEmpty(); ++y)
            std::fill_n(alpha + std::size_t(y) * width + clipped.x, clipped.width, 255);
    }
    m_picture = wxBitmap(image, 32);
    return m_picture;
}

}  // namespace vorn::gui::wx
