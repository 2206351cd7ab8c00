/*
 * Draws a short text into a transparent bitmap by painting it on white and on black and working
 * out the coverage from the difference. createBitmap turns a percent into a pixel size, leaves the
 * drawing to scaledInside and keeps the last result. Equality compares the inputs, not the pixels.
 */
#include "framework/gui/controls/IconText.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconBitmaps.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <algorithm>

namespace vorn::gui::wx {

IconSourceText::IconSourceText(const wxSize& sizeAt100, int fontPixelHeight, const String& text)
    : m_size(sizeAt100), m_fontPixelHeight(fontPixelHeight == 0 ? sizeAt100.GetHeight() / 2 : fontPixelHeight),
      m_text(text) {}

int IconSourceText::fontPixelHeightFor(int height) const {
    if (m_size.GetHeight() == 0) return m_fontPixelHeight;
    // The product is formed in 64 bits so that it cannot overflow before the division. A font of 8
    // designed for height 16 becomes 12 at height 24.
    return int(int64_t(m_fontPixelHeight) * height / m_size.GetHeight());
}

wxBitmap IconSourceText::createBitmap(int scalePercent) {
    // Only the percent is checked, so textColour has to be set before the first call for a percent
    // to show in its bitmap.
    if (scalePercent != m_lastPercent) {
        const wxSize size(scalePercent * m_size.GetWidth() / 100, scalePercent * m_size.GetHeight() / 100);
        m_last = scaledInside(size);
        if (m_last.IsOk()) m_last.SetScaleFactor(scalePercent / 100.0);
        m_lastPercent = scalePercent;
    }
    return m_last;
}

wxBitmap IconSourceText::scaledInside(const wxSize& size) {
    const int w = size.GetWidth();
    const int h = size.GetHeight();
    if (w < 1 || h < 1 || w > kMaxIconSide || h > kMaxIconSide) return wxBitmap();
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // GTK has no negative (character-height) pixel sizes; its pixel size is
    // the character height already.
    font.SetPixelSize(wxSize(0, std::max(1, fontPixelHeightFor(h))));
    const wxColour ink = toWxColour(textColour);

    // The text once on white and once on black: where they differ, the
    // difference is the coverage.
    auto draw = [&](const wxColour& ground) {
        // At 24 bits there is no alpha, so the ground shows through the soft edges, which the
        // comparison below needs.
        wxBitmap bitmap(w, h, 24);
        wxMemoryDC dc(bitmap);
        dc.SetFont(font);
        dc.SetBackground(wxBrush(ground));
        dc.Clear();
        dc.SetTextForeground(ink);
        const wxSize extent = dc.GetTextExtent(m_text);
        dc.DrawText(m_text, int((w - extent.GetWidth()) * 0.5), int((h - extent.GetHeight()) * 0.5));
        // The bitmap has to leave the device context before its pixels are read.
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    };
    const wxImage onWhite = draw(*wxWHITE);
    const wxImage onBlack = draw(*wxBLACK);

    wxImage result = clearedImage(w, h);
    const unsigned char* a = onWhite.GetData();
    const unsigned char* b = onBlack.GetData();
    unsigned char* rgb = result.GetData();
    unsigned char* alpha = result.GetAlpha();
    for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i) {
        const unsigned char* pa = a + i * 3;
        const unsigned char* pb = b + i * 3;
        // The ground does not show through at all here, so the pixel is opaque ink.
        if (pa[0] == pb[0] && pa[1] == pb[1] && pa[2] == pb[2]) {
            std::copy(pa, pa + 3, rgb + i * 3);
            alpha[i] = 255;
            continue;
        }
        float t = 0;
        // On white a channel is c * a + 1 - a, on black c * a, so black - white + 1 is the
        // coverage a. Bare ground gives 0 - 1 + 1 = 0; 191 on white and 64 on black give about
        // 0.5.
        for (int c = 0; c < 3; ++c) t += (float(pb[c]) - float(pa[c])) / 255.0f + 1.0f;
        t /= 3;
        if (t > 0) {
            // The premultiplied colour, kept here with straight alpha.
            const unsigned coverage = unsigned(std::min(t, 1.0f) * 255);
            for (int c = 0; c < 3; ++c) {
                // Takes the white ground's share out again, leaving c * a. In the same example
                // that is about 64, which the division by the coverage turns back into about 128.
                const unsigned premultiplied = unsigned(std::max(0.0f, (pa[c] / 255.0f - 1 + t) * 255));
                rgb[i * 3 + c] = coverage == 0 ? 0 : (unsigned char)std::min(255u, (premultiplied * 255 + coverage / 2) / coverage);
            }
            alpha[i] = (unsigned char)std::min(255u, coverage);
        } else {
            alpha[i] = 0;
        }
    }
    return wxBitmap(result, 32);
}

bool IconSourceText::equals(const IconSource& other) const {
    const auto* o = sameKind<IconSourceText>(*this, other);
    return o && o->m_size == m_size && o->m_fontPixelHeight == m_fontPixelHeight && o->m_text == m_text &&
           o->textColour == textColour && o->secondColour == secondColour;
}

}  // namespace vorn::gui::wx
