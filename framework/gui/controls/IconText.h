#pragma once
// An icon that is a short text (a unit symbol, a letter), drawn in the panel
// text colour on a transparent ground at any scale.

#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/controls/Icon.h"

namespace vorn::gui::wx {

class IconSourceText : public IconSource {
public:
    // A font pixel height of 0 means half the height.
    IconSourceText(const wxSize& sizeAt100, int fontPixelHeight, const String& text);

    // (percent * width / 100) x (percent * height / 100), scale factor
    // percent / 100.
    wxBitmap createBitmap(int scalePercent) override;
    // The text centred in a bitmap of that size, the font scaled with the
    // height; anti-aliased edges become alpha.
    wxBitmap scaledInside(const wxSize& size) override;
    bool equals(const IconSource& other) const override;

    // The font's pixel height for a bitmap of that height.
    int fontPixelHeightFor(int height) const;

    // Colour id 18 (panel text) by default.
    SmartColour textColour{18};
    // Colour id 15 (panel background) by default; it takes part in equality
    // only.
    SmartColour secondColour{15};

private:
    wxSize m_size;
    int m_fontPixelHeight;
    String m_text;
    wxBitmap m_last;
    int m_lastPercent = -1;
};

}  // namespace vorn::gui::wx
