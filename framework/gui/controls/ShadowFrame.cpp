#include "framework/gui/controls/ShadowFrame.h"

#include "framework/gui/shell/App.h"

#include <wx/dcclient.h>
#include <wx/rawbmp.h>
#include <wx/region.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace vorn::gui::wx {

namespace {

int shadowListenerThunk(void* context, wxEvent& event) {
    return static_cast<ShadowDecoratorFrame*>(context)->onAnyEvent(event);
}

// Coverage of the span [from, from + length) after two box blurs of the
// given radius, at each of size positions: a soft step on each side.
std::vector<double> blurredSpan(int size, int from, int length, int radius) {
    std::vector<double> line(static_cast<size_t>(size), 0.0);
    for (int i = std::max(0, from); i < std::min(size, from + length); ++i) line[static_cast<size_t>(i)] = 1.0;
    for (int pass = 0; pass < 2 && radius > 0; ++pass) {
        std::vector<double> out(line.size(), 0.0);
        for (int i = 0; i < size; ++i) {
            double sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int j = i + k;
                if (j >= 0 && j < size) sum += line[static_cast<size_t>(j)];
            }
            out[static_cast<size_t>(i)] = sum / (2 * radius + 1);
        }
        line.swap(out);
    }
    return line;
}

}  // namespace

bool ShadowDecoratorFrame::canShowShadows() {
    GdkScreen* screen = gdk_screen_get_default();
    return screen && gdk_screen_is_composited(screen);
}

ShadowDecoratorFrame::ShadowDecoratorFrame(wxWindow* target, const ShadowParams& params)
    : m_target(target), m_params(params) {
    if (canShowShadows()) SetBackgroundStyle(wxBG_STYLE_TRANSPARENT);
    Create(target, wxID_ANY, "shadow", wxDefaultPosition, wxDefaultSize,
           wxBORDER_NONE | wxFRAME_SHAPED | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR, "frame");
    // Mouse input goes through to the windows below.
    if (GtkWidget* widget = GetHandle()) {
        cairo_region_t* none = cairo_region_create();
        gtk_widget_input_shape_combine_region(widget, none);
        cairo_region_destroy(none);
    }
    Bind(wxEVT_PAINT, &ShadowDecoratorFrame::onPaint, this);
    if (canShowShadows() && CanSetTransparent()) SetTransparent(static_cast<wxByte>(m_opacity * 255));
    updateGeometry();
    if (App* app = App::instancePointer()) {
        app->addListener({this, &shadowListenerThunk});
        m_listening = true;
    }
}

ShadowDecoratorFrame::~ShadowDecoratorFrame() {
    if (m_listening)
        if (App* app = App::instancePointer()) app->removeListener({this, &shadowListenerThunk});
    m_buffer = wxNullBitmap;
    m_params.shadowImage = wxNullBitmap;
}

int ShadowDecoratorFrame::onAnyEvent(wxEvent&) {
    syncVisibility();
    updateGeometry();
    return -1;
}

void ShadowDecoratorFrame::syncVisibility() {
    const bool targetShown = m_target->IsShown();
    if (targetShown == m_shown) return;
    m_shown = targetShown;
    if (!targetShown)
        Hide();
    else if (canShowShadows())
        ShowWithoutActivating();
}

void ShadowDecoratorFrame::updateGeometry() {
    const wxRect r = m_target->GetScreenRect();
    if (r == m_targetRect) return;
    m_targetRect = r;
    wxRect outer = r;
    outer.Inflate(m_params.radius);
    SetSize(outer.x, outer.y, outer.width, outer.height, wxSIZE_ALLOW_MINUS_ONE);
    if (m_buffer.IsOk() && m_buffer.GetSize() != outer.GetSize()) m_buffer = wxNullBitmap;
    m_holeRect = wxRect(r.x - outer.x, r.y - outer.y, r.width, r.height);
    wxRegion shape(0, 0, outer.width, outer.height);
    shape.Subtract(m_holeRect);
    SetShape(shape);
    render();
}

void ShadowDecoratorFrame::render() {
    ++m_renders;
    const wxSize size(m_targetRect.width + 2 * m_params.radius, m_targetRect.height + 2 * m_params.radius);
    if (size.x <= 0 || size.y <= 0) return;
    m_buffer.Create(size, 32);
    m_buffer.UseAlpha();
    const int core = std::min(255, static_cast<int>(m_params.strength * 255));
    const std::vector<double> across =
        blurredSpan(size.x, m_holeRect.x, m_holeRect.width, m_params.radius / 2);
    const std::vector<double> down = blurredSpan(size.y, m_holeRect.y, m_holeRect.height, m_params.radius / 2);
    wxAlphaPixelData data(m_buffer);
    if (!data) return;
    wxAlphaPixelData::Iterator row(data);
    for (int y = 0; y < size.y; ++y) {
        wxAlphaPixelData::Iterator p = row;
        for (int x = 0; x < size.x; ++x, ++p) {
            // Black at the core's alpha, premultiplied; nothing over the hole.
            const int alpha = m_holeRect.Contains(x, y)
                                  ? 0
                                  : static_cast<int>(core * across[static_cast<size_t>(x)] * down[static_cast<size_t>(y)]);
            p.Red() = 0;
            p.Green() = 0;
            p.Blue() = 0;
            p.Alpha() = static_cast<unsigned char>(alpha);
        }
        row.OffsetY(data, 1);
    }
    if (IsShown()) Refresh(false);
}

void ShadowDecoratorFrame::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (m_buffer.IsOk()) dc.DrawBitmap(m_buffer, 0, 0, true);
}

ShadowFrame::ShadowFrame(wxWindow* parent, const wxString& title, long style, const ShadowParams& params)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style) {
    m_decorator = new ShadowDecoratorFrame(this, params);
}

ShadowFrame::~ShadowFrame() {
    if (m_decorator) {
        m_decorator->Destroy();
        m_decorator = nullptr;
    }
}

}  // namespace vorn::gui::wx
