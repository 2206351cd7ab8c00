/*
 * Answers how many pixels one style unit is worth, measuring each unit at most once between resets
 * as long as the result is a number. The factor method looks in an array where NaN marks a unit
 * not yet asked, and calls the delegate for it. Since ch and em depend on the font and others on
 * the window, a context fits one pair of these and needs a reset when their measures change.
 */
#include "framework/gui/controls/StyleContext.h"

#include "framework/core/Exception.h"
#include "framework/gui/controls/DpiScaling.h"

#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/font.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn::gui::wx {

namespace {

// The width of the text in the font, on a device context of the window
// (of the screen without one).
double textWidth(wxWindow* window, const wxFont& font, const wxString& text) {
    wxCoord width = 0, height = 0;
    if (window) {
        wxClientDC dc(window);
        dc.GetTextExtent(text, &width, &height, nullptr, nullptr, &font);
    } else {
        wxScreenDC dc;
        dc.GetTextExtent(text, &width, &height, nullptr, nullptr, &font);
    }
    return width;
}

wxSize viewportSize(wxWindow* window) {
    if (window) return window->GetSize();
    // The suffix selects the constructor taking an index; a plain 0 could also mean a null window
    // pointer.
    return wxDisplay(0u).GetGeometry().GetSize();
}

}  // namespace

// The array has no initial values of its own, so without this reset stray numbers would pass for
// cached factors.
StyleContext::StyleContext(Delegate delegate) : m_delegate(std::move(delegate)) { reset(); }

StyleContext::StyleContext(wxWindow* window, const wxFont& font) : StyleContext(makeDelegate(window, font)) {}

StyleContext::Delegate StyleContext::makeDelegate(wxWindow* window, wxFont font) {
    // The font is captured as a copy, the window as a bare pointer that must outlive the delegate.
    return [window, font](StyleUnit unit) -> double {
        switch (unit) {
        case StyleUnit::None:
        case StyleUnit::Px: return 1.0;
        case StyleUnit::Dp: return dpiScalePercent(window) / 100.0;
        case StyleUnit::Ch: return textWidth(window, font, L"0");
        case StyleUnit::Em: return textWidth(window, font, L"\u2014");
        case StyleUnit::Rem:
            return textWidth(window, window ? window->GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT),
                             L"\u2014");
        case StyleUnit::Vw: return viewportSize(window).GetWidth() / 100.0;
        case StyleUnit::Vh: return viewportSize(window).GetHeight() / 100.0;
        // For a window of 800 by 600, Vw is 8 and Vh is 6, so Vmin is 6 and Vmax is 8.
        case StyleUnit::Vmin: {
            const wxSize size = viewportSize(window);
            return std::min(size.GetWidth(), size.GetHeight()) / 100.0;
        }
        case StyleUnit::Vmax: {
            const wxSize size = viewportSize(window);
            return std::max(size.GetWidth(), size.GetHeight()) / 100.0;
        }
        // A share, not a pixel count: 50 percent comes out as 0.5 of a length the caller supplies.
        case StyleUnit::Percent: return 0.01;
        }
        throw Exception(String(L"StyleContext unit not handled"));
    };
}

double StyleContext::factor(StyleUnit unit) {
    const auto index = static_cast<std::size_t>(unit);
    // A unit beyond the array is asked every time and never cached.
    if (index >= m_factors.size()) return m_delegate(unit);
    // If the delegate throws, the slot stays NaN and the next call asks again.
    if (std::isnan(m_factors[index])) m_factors[index] = m_delegate(unit);
    return m_factors[index];
}

void StyleContext::reset() { m_factors.fill(std::numeric_limits<double>::quiet_NaN()); }

}  // namespace vorn::gui::wx
