#pragma once
// Icons are drawn once, dark on light, and adapted at run time: inverted in
// lightness for the dark theme, recoloured or greyed for disabled commands,
// put on a coloured background for toggles. Each effect is an icon source
// around another source; a bitmap it made stays as made (a new colour needs
// a new icon).

#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/controls/Icon.h"

#include <wx/colour.h>
#include <wx/gdicmn.h>

namespace vorn::gui::wx {

// The inner source in the light theme, its lightness inverted in the dark
// theme; follows the theme at each request without being rebuilt.
class IconSourceInvertLightness;
class IconSourceAutoTheme : public IconSource {
public:
    explicit IconSourceAutoTheme(IconSourcePtr inner);

    wxBitmap createBitmap(int scalePercent) override;
    wxBitmap scaledInside(const wxSize& size) override;
    String name() const override { return m_inner->name(); }
    int nativeScalePercent() const override { return m_inner->nativeScalePercent(); }
    bool equals(const IconSource& other) const override;

    const IconSourcePtr& inner() const { return m_inner; }

private:
    IconSource& current();

    IconSourcePtr m_inner;
    std::shared_ptr<IconSourceInvertLightness> m_inverted;
};

class IconSourceInvertLightness : public IconSource {
public:
    explicit IconSourceInvertLightness(IconSourcePtr inner);

    wxBitmap createBitmap(int scalePercent) override;
    // Throws vorn::Exception.
    wxBitmap scaledInside(const wxSize& size) override;
    String name() const override { return m_name; }
    void setName(const String& name) { m_name = name; }
    int nativeScalePercent() const override { return m_inner->nativeScalePercent(); }
    bool equals(const IconSource& other) const override;

    const IconSourcePtr& inner() const { return m_inner; }

private:
    IconSourcePtr m_inner;
    String m_name;
    wxBitmap m_last;
    int m_lastPercent = -1;
};

// Every pixel in one colour, alpha kept.
class IconSourceColourized : public IconSource {
public:
    IconSourceColourized(IconSourcePtr inner, const wxColour& colour);

    wxBitmap createBitmap(int scalePercent) override;
    // Throws vorn::Exception.
    wxBitmap scaledInside(const wxSize& size) override;
    String name() const override { return m_name; }
    void setName(const String& name) { m_name = name; }
    int nativeScalePercent() const override { return m_inner->nativeScalePercent(); }
    bool equals(const IconSource& other) const override;

    const IconSourcePtr& inner() const { return m_inner; }
    const wxColour& colour() const { return m_colour; }

private:
    IconSourcePtr m_inner;
    wxColour m_colour;
    String m_name;
    wxBitmap m_last;
    int m_lastPercent = -1;
};

// The icon over a filled rectangle with an optional one-pixel outline; the
// border width (pixels at 100 %) insets both by half of itself.
class IconSourceBackground : public IconSource {
public:
    IconSourceBackground(IconSourcePtr inner, const SmartColour& fill, const SmartColour& border, int borderWidth);

    wxBitmap createBitmap(int scalePercent) override;
    // Throws vorn::Exception.
    wxBitmap scaledInside(const wxSize& size) override;
    int nativeScalePercent() const override { return m_inner->nativeScalePercent(); }
    bool equals(const IconSource& other) const override;

    const IconSourcePtr& inner() const { return m_inner; }

private:
    IconSourcePtr m_inner;
    SmartColour m_fill;
    SmartColour m_border;
    int m_borderWidth;
    wxBitmap m_last;
    int m_lastPercent = -1;
};

// New icons (empty names) whose sources wrap the given icon's source.
Icon makeColourizedIcon(const Icon& icon, const wxColour& colour);
// In the disabled text colour (colour id 17); no source stays no source.
Icon makeDisabledIcon(const Icon& icon);
Icon makeBackgroundIcon(const Icon& icon, const wxColour& colour);
// On the highlight colour (colour id 13).
Icon makeBackgroundIcon(const Icon& icon);
// On the panel colour tinted a tenth toward the panel text colour.
Icon makeTintedBackgroundIcon(const Icon& icon);

// ---- pixel formulas ----

// The colour with its HSL lightness inverted; exposed for tests.
void invertLightness(unsigned char& red, unsigned char& green, unsigned char& blue);
// The same for a colour: hue and saturation kept, alpha 255.
wxColour invertLightness(const wxColour& colour);

// On 32-bit pixels with premultiplied alpha in memory order blue, green,
// red, alpha; rows stride bytes apart; only inside rect (clipped to the
// width and height).
// Grey of the same luminance; alpha unchanged.
void greyscalePixels(unsigned char* pixels, int width, int height, int stride, const wxRect& rect);
// Every byte about halved: (v * 127 + 1) >> 8.
void fadePixels(unsigned char* pixels, int width, int height, int stride, const wxRect& rect);
// The disabled look of a tool bar bitmap: greyscale, then fade.
wxBitmap disabledLook(const wxBitmap& bitmap);

}  // namespace vorn::gui::wx
