/*
 * Builds changed versions of icons by wrapping one icon source in another. The invert, colourize
 * and background sources fetch the inner bitmap for the requested percent, change its pixels
 * through wxImage, and keep the last result together with its percent; the auto theme source only
 * picks which source answers. The make functions wrap an icon's source and leave the icon passed
 * in as it was. Apart from these, the byte formulas at the end work on raw premultiplied pixels,
 * and disabledLook converts a bitmap to that layout and back around them.
 */
#include "framework/gui/controls/IconEffects.h"

#include "framework/core/Exception.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconBitmaps.h"
#include "framework/gui/shell/App.h"

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn::gui::wx {

namespace {

// One colour channel from the HSL helper values; t is the hue in turns, shifted by a third for red
// and blue. The single wrap up or down is enough only because callers pass a hue in 0..1, so t
// stays within -1/3..4/3.
double hueToRgb(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 1.0 / 2) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// Rounds before clamping, so a tiny overshoot such as 255.0001 gives 255 and cannot wrap round to
// a small byte.
unsigned char roundByte(double v) {
    const long r = std::lround(v);
    return static_cast<unsigned char>(std::clamp(r, 0L, 255L));
}

// A copy of the inner bitmap's mask, if it has one.
void copyMask(const wxBitmap& from, wxBitmap& to) {
    // A bitmap owns and deletes its mask, so the target needs a new one; passing on the inner
    // bitmap's pointer would have it deleted twice.
    if (wxMask* mask = from.GetMask()) to.SetMask(new wxMask(mask->GetBitmap()));
}

// The image as a bitmap again, with the inner bitmap's mask and scale factor.
wxBitmap finish(wxImage& image, const wxBitmap& inner) {
    // The image marks masked pixels by a key colour, which the recolouring may have changed or
    // given to other pixels. The key is dropped here and the real mask copied from the inner
    // bitmap instead.
    image.SetMask(false);
    wxBitmap bitmap(image);
    copyMask(inner, bitmap);
    bitmap.SetScaleFactor(inner.GetScaleFactor());
    return bitmap;
}

// Being noreturn, it lets the scaledInside overrides that call it end without returning a bitmap.
[[noreturn]] void notImplemented(const char* kind) {
    throw Exception(String(kind) + String("::scaledInside not implemented"));
}

}  // namespace

wxColour invertLightness(const wxColour& colour) {
    unsigned char r = colour.Red(), g = colour.Green(), b = colour.Blue();
    invertLightness(r, g, b);
    return wxColour(r, g, b, 255);
}

// Converts to HSL, replaces l by 1 - l and converts back, in place. Dark blue (0, 0, 128) has h =
// 2/3, s = 1 and l = 64/255; l becomes 191/255, so q = 1 and p = 127/255, and the result is the
// light blue (127, 127, 255).
void invertLightness(unsigned char& red, unsigned char& green, unsigned char& blue) {
    // Single precision up to the lightness, as the look was made with it.
    const float r = red / 255.0f;
    const float g = green / 255.0f;
    const float b = blue / 255.0f;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    float l = (max + min) / 2;
    float h = 0;
    float s = 0;
    if (max != min) {
        const float d = max - min;
        // Neither divisor can be 0: max and min differ here, so they are neither both 0 nor both
        // 1.
        s = l > 0.5f ? d / (2 - max - min) : d / (max + min);
        // Exact float comparison is fine, since max is a copy of one of the three. Adding 6 when
        // green is below blue keeps the hue from going negative.
        if (max == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (max == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    l = 1 - l;
    // Greys have no hue and take this short way: 0 becomes 255 and 255 becomes 0. The value is
    // truncated here, while the coloured path rounds.
    if (s == 0) {
        red = green = blue = static_cast<unsigned char>(l * 255);
        return;
    }
    const double q = l < 0.5 ? double(l) * (1 + s) : double(l) + s - double(l) * s;
    const double p = 2 * double(l) - q;
    red = roundByte(hueToRgb(p, q, h + 1.0 / 3) * 255);
    green = roundByte(hueToRgb(p, q, h) * 255);
    blue = roundByte(hueToRgb(p, q, h - 1.0 / 3) * 255);
}

// ------------------------------------------------------------- auto theme

IconSourceAutoTheme::IconSourceAutoTheme(IconSourcePtr inner) : m_inner(std::move(inner)) {}

// Asks for the theme on each call, so a theme switch shows at the next request. The inverting
// source is made at the first dark request and then kept, and with it the bitmap it last made.
IconSource& IconSourceAutoTheme::current() {
    if (!App::isDarkTheme()) return *m_inner;
    if (!m_inverted) m_inverted = std::make_shared<IconSourceInvertLightness>(m_inner);
    return *m_inverted;
}

wxBitmap IconSourceAutoTheme::createBitmap(int scalePercent) { return current().createBitmap(scalePercent); }

wxBitmap IconSourceAutoTheme::scaledInside(const wxSize& size) { return current().scaledInside(size); }

// m_inverted follows from m_inner and depends on which themes were seen so far, so it takes no
// part in the comparison.
bool IconSourceAutoTheme::equals(const IconSource& other) const {
    const auto* o = sameKind<IconSourceAutoTheme>(*this, other);
    return o && sameSource(o->m_inner, m_inner);
}

// ------------------------------------------------------- invert lightness

IconSourceInvertLightness::IconSourceInvertLightness(IconSourcePtr inner) : m_inner(std::move(inner)) {}

wxBitmap IconSourceInvertLightness::createBitmap(int scalePercent) {
    // One bitmap is remembered, for the latest percent; m_lastPercent starts at -1, which no real
    // scale matches. A null bitmap from the inner source is remembered too, so it is not asked
    // again for that percent.
    if (scalePercent == m_lastPercent) return m_last;
    const wxBitmap inner = m_inner->createBitmap(scalePercent);
    wxBitmap result;
    if (inner.IsOk()) {
        wxImage image = inner.ConvertToImage();
        unsigned char* rgb = image.GetData();
        const std::size_t count = std::size_t(image.GetWidth()) * std::size_t(image.GetHeight());
        // GetData holds three bytes a pixel, red first; alpha lies in a separate plane and so
        // stays untouched.
        for (std::size_t i = 0; i < count; ++i) invertLightness(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
        result = finish(image, inner);
    }
    m_last = result;
    m_lastPercent = scalePercent;
    return m_last;
}

wxBitmap IconSourceInvertLightness::scaledInside(const wxSize&) { notImplemented("IconSourceInvertLightness"); }

bool IconSourceInvertLightness::equals(const IconSource& other) const {
    const auto* o = sameKind<IconSourceInvertLightness>(*this, other);
    return o && o->m_name == m_name && sameSource(o->m_inner, m_inner);
}

// ------------------------------------------------------------- colourized

IconSourceColourized::IconSourceColourized(IconSourcePtr inner, const wxColour& colour)
    : m_inner(std::move(inner)), m_colour(colour) {}

wxBitmap IconSourceColourized::createBitmap(int scalePercent) {
    // The percent alone is enough as a key because the colour is fixed at construction.
    if (scalePercent == m_lastPercent) return m_last;
    const wxBitmap inner = m_inner->createBitmap(scalePercent);
    wxBitmap result;
    if (inner.IsOk()) {
        if (inner.GetDepth() != 32 && !inner.GetMask()) {
            // Without alpha or mask there is no shape to colour in.
            result = inner;
        } else {
            wxImage image = inner.ConvertToImage();
            unsigned char* rgb = image.GetData();
            const std::size_t count = std::size_t(image.GetWidth()) * std::size_t(image.GetHeight());
            // All pixels get the same colour, even transparent ones; the shape survives in the
            // alpha plane or in the mask that finish copies.
            for (std::size_t i = 0; i < count; ++i) {
                rgb[i * 3] = m_colour.Red();
                rgb[i * 3 + 1] = m_colour.Green();
                rgb[i * 3 + 2] = m_colour.Blue();
            }
            result = finish(image, inner);
        }
    }
    m_last = result;
    m_lastPercent = scalePercent;
    return m_last;
}

wxBitmap IconSourceColourized::scaledInside(const wxSize&) { notImplemented("IconSourceColourized"); }

bool IconSourceColourized::equals(const IconSource& other) const {
    const auto* o = sameKind<IconSourceColourized>(*this, other);
    return o && o->m_colour == m_colour && o->m_name == m_name && sameSource(o->m_inner, m_inner);
}

// ------------------------------------------------------------- background

IconSourceBackground::IconSourceBackground(IconSourcePtr inner, const SmartColour& fill, const SmartColour& border,
                                           int borderWidth)
    : m_inner(std::move(inner)), m_fill(fill), m_border(border), m_borderWidth(borderWidth) {}

// Paints fill, outline and then the icon into a cleared image of the inner bitmap's size, so the
// background never makes the icon larger. The colours are resolved while drawing, and the
// remembered bitmap keeps them until another percent is asked for.
wxBitmap IconSourceBackground::createBitmap(int scalePercent) {
    if (scalePercent == m_lastPercent) return m_last;
    const wxBitmap inner = m_inner->createBitmap(scalePercent);
    wxBitmap result;
    wxImage back = inner.IsOk() ? clearedImage(inner.GetWidth(), inner.GetHeight()) : wxImage();
    if (back.IsOk()) {
        const int w = back.GetWidth();
        const int h = back.GetHeight();
        // The scaled border width sets only the inset and whether an outline is drawn. A width of
        // 3 at 150 % gives 4.5, cut to 4, so the rectangle moves in by 2 on each side; a width of
        // 1 at 50 % gives 0 and is raised to 1, which keeps the outline without any inset.
        int k = int(double(m_borderWidth) * scalePercent / 100);
        if (k < 1 && m_borderWidth > 0) k = 1;
        wxRect r(0, 0, w, h);
        if (k > 0) r.Deflate(k / 2);
        const ColourRgba fill = m_fill.value();
        const ColourRgba border = m_border.value();
        auto set = [&](int x, int y, const ColourRgba& c) {
            back.SetRGB(x, y, c.red, c.green, c.blue);
            back.SetAlpha(x, y, c.alpha);
        };
        for (int y = r.GetTop(); y <= r.GetBottom(); ++y)
            for (int x = r.GetLeft(); x <= r.GetRight(); ++x) set(x, y, fill);
        // A large inset can leave a rectangle without area; the edge loops must not run then, as
        // the right edge would lie left of the left one. The outline replaces the fill below it,
        // alpha included, and is not blended.
        if (k > 0 && r.GetWidth() > 0 && r.GetHeight() > 0) {
            for (int x = r.GetLeft(); x <= r.GetRight(); ++x) {
                set(x, r.GetTop(), border);
                set(x, r.GetBottom(), border);
            }
            for (int y = r.GetTop(); y <= r.GetBottom(); ++y) {
                set(r.GetLeft(), y, border);
                set(r.GetRight(), y, border);
            }
        }
        // The icon over the background, blended by its alpha.
        const wxImage front = inner.ConvertToImage();
        const bool frontAlpha = front.HasAlpha();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double fa = (frontAlpha ? front.GetAlpha(x, y) : 255) / 255.0;
                // Pixels in the mask colour are outside the icon and leave the background as it
                // is.
                if (front.HasMask() && front.GetRed(x, y) == front.GetMaskRed() &&
                    front.GetGreen(x, y) == front.GetMaskGreen() && front.GetBlue(x, y) == front.GetMaskBlue())
                    continue;
                const double ba = back.GetAlpha(x, y) / 255.0;
                // Source-over with straight alpha. An icon pixel of value 255 and alpha 51 over a
                // background of value 0 and alpha 102 gives oa = 0.2 + 0.4 * 0.8 = 0.52, the value
                // 51 / 0.52 = 98 and the alpha 133.
                const double oa = fa + ba * (1 - fa);
                // Both layers are fully transparent here, and mix would divide by 0.
                if (oa <= 0) continue;
                auto mix = [&](unsigned char f, unsigned char b) { return roundByte((f * fa + b * ba * (1 - fa)) / oa); };
                back.SetRGB(x, y, mix(front.GetRed(x, y), back.GetRed(x, y)), mix(front.GetGreen(x, y), back.GetGreen(x, y)),
                            mix(front.GetBlue(x, y), back.GetBlue(x, y)));
                back.SetAlpha(x, y, roundByte(oa * 255));
            }
        result = wxBitmap(back, 32);
        result.SetScaleFactor(inner.GetScaleFactor());
    }
    m_last = result;
    m_lastPercent = scalePercent;
    return m_last;
}

wxBitmap IconSourceBackground::scaledInside(const wxSize&) { notImplemented("IconSourceBackground"); }

bool IconSourceBackground::equals(const IconSource& other) const {
    const auto* o = sameKind<IconSourceBackground>(*this, other);
    return o && o->m_borderWidth == m_borderWidth && o->m_fill == m_fill && o->m_border == m_border &&
           sameSource(o->m_inner, m_inner);
}

// -------------------------------------------------------------- factories

Icon makeColourizedIcon(const Icon& icon, const wxColour& colour) {
    if (!icon.hasSource()) return Icon();
    return Icon(std::make_shared<IconSourceColourized>(icon.source(), colour));
}

Icon makeDisabledIcon(const Icon& icon) {
    if (!icon.hasSource()) return Icon();
    return makeColourizedIcon(icon, themeColour(17));
}

Icon makeBackgroundIcon(const Icon& icon, const wxColour& colour) {
    // Nothing to lay a background under: the icon without a picture stays so.
    if (!icon.hasSource()) return Icon();
    // With border width 0 there is neither inset nor outline, so the fill covers the whole icon
    // area and the border colour is not drawn.
    const SmartColour c(toRgba(colour));
    return Icon(std::make_shared<IconSourceBackground>(icon.source(), c, c, 0));
}

Icon makeBackgroundIcon(const Icon& icon) { return makeBackgroundIcon(icon, themeColour(13)); }

Icon makeTintedBackgroundIcon(const Icon& icon) { return makeBackgroundIcon(icon, blendThemeColours(15, 18, 0.1)); }

// ---------------------------------------------------------- pixel formulas

namespace {

// Calls op with a pointer to the first of each pixel's four bytes, for the part of rect inside the
// image. A rect from x = -2 with width 5 on an image 4 wide visits columns 0 to 2; a rect wholly
// outside visits none.
template <class Op>
void forEachPixel(unsigned char* pixels, int width, int height, int stride, const wxRect& rect, Op op) {
    const int x1 = std::max(rect.GetLeft(), 0);
    const int y1 = std::max(rect.GetTop(), 0);
    const int x2 = std::min(rect.GetLeft() + rect.GetWidth(), width);
    const int y2 = std::min(rect.GetTop() + rect.GetHeight(), height);
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) op(pixels + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4);
}

}  // namespace

// Divides the alpha out, weighs the channels and multiplies the alpha in again. Half-transparent
// red, stored as red 128 with alpha 128, goes back to 255, has luminance 76.2 and is stored as 38.
// With alpha 0 the division is skipped and the result is 0.
void greyscalePixels(unsigned char* pixels, int width, int height, int stride, const wxRect& rect) {
    forEachPixel(pixels, width, height, stride, rect, [](unsigned char* p) {
        const unsigned a = p[3];
        float blue = p[0], green = p[1], red = p[2];
        if (a != 0) {
            const float f = a / 255.0f;
            blue /= f;
            green /= f;
            red /= f;
        }
        const float y = 0.299f * red + 0.587f * green + 0.114f * blue;
        const unsigned char v = roundByte(double(y) * a / 255.0);
        p[0] = p[1] = p[2] = v;
    });
}

// Alpha is scaled along with the colours, so the pixels stay validly premultiplied: 255 becomes
// 126, 128 becomes 63, and 1 and 2 become 0.
void fadePixels(unsigned char* pixels, int width, int height, int stride, const wxRect& rect) {
    forEachPixel(pixels, width, height, stride, rect, [](unsigned char* p) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((p[i] * 127 + 1) >> 8);
    });
}

// Opaque red (255, 0, 0) turns into grey 76, fades to 37 with alpha 126, and comes back as
// straight grey 75 with alpha 126: the paler look comes from the alpha, not from a darker grey.
wxBitmap disabledLook(const wxBitmap& bitmap) {
    if (!bitmap.IsOk()) return bitmap;
    wxImage image = bitmap.ConvertToImage();
    // InitAlpha makes pixels opaque, except those in a mask colour, which become transparent. It
    // must run before GetAlpha, which has no plane to return until then.
    if (!image.HasAlpha()) image.InitAlpha();
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    std::vector<unsigned char> bgra(std::size_t(w) * std::size_t(h) * 4);
    for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i) {
        const unsigned a = alpha[i];
        // Premultiplies and swaps to blue, green, red order as the formulas expect; adding 127
        // rounds to the nearest value.
        bgra[i * 4] = static_cast<unsigned char>((rgb[i * 3 + 2] * a + 127) / 255);
        bgra[i * 4 + 1] = static_cast<unsigned char>((rgb[i * 3 + 1] * a + 127) / 255);
        bgra[i * 4 + 2] = static_cast<unsigned char>((rgb[i * 3] * a + 127) / 255);
        bgra[i * 4 + 3] = static_cast<unsigned char>(a);
    }
    const wxRect all(0, 0, w, h);
    greyscalePixels(bgra.data(), w, h, w * 4, all);
    fadePixels(bgra.data(), w, h, w * 4, all);
    // Undoes the premultiplication, with 2 - c turning the byte order back to red first. Alpha 0
    // gives black instead of a division by 0, and the cap at 255 guards against a colour byte
    // above its alpha.
    for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i) {
        const unsigned a = bgra[i * 4 + 3];
        alpha[i] = static_cast<unsigned char>(a);
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + c] = a == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (bgra[i * 4 + 2 - c] * 255u + a / 2) / a));
    }
    wxBitmap result(image, 32);
    result.SetScaleFactor(bitmap.GetScaleFactor());
    return result;
}

}  // namespace vorn::gui::wx
