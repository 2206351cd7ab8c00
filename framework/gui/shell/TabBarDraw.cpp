// The tab bar's drawing primitives: the colour sets of its two looks, one
// tab or button in each look, and the soft side shadows of the gradient look.
#include "framework/gui/shell/TabBar.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconEffects.h"

// The blur's buffer growth trips GCC's use-after-free analysis inside AGG.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
#include <agg_renderer_base.h>
#include <agg_blur.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rendering_buffer.h>
#pragma GCC diagnostic pop

#include <wx/dc.h>
#include <wx/image.h>

#include <algorithm>
#include <vector>

namespace vorn::gui::wx {

namespace {

// Darkens by a fifth, so 255 becomes 204; both looks derive their shaded palette with it.
wxColour tabBarTowardBlack(const wxColour& c) { return blendColours(c, *wxBLACK, 0.2); }


// Content rectangle and icon placement shared by both looks: the icon is
// drawn (when shown) and the remaining content rectangle returned.
wxRect tabBarPlaceIcon(wxDC& dc, wxWindow* window, const TabBarItem& tab, const wxRect& r, const wxBitmap& bitmap) {
    const int dpi = dpiScalePercent(window);
    wxRect c = r;
    // With dpi 100, a tab 100 wide and 24 high at (0, 0) leaves content from (4, 2), 92 by 20. A
    // 16 pixel icon takes 20 of that width: on the left the content then starts at 24, on the
    // right the icon sits at 79; either way 72 remain.
    c.Deflate(dpi * 4 / 100, dpi * 2 / 100);
    if (bitmap.IsOk()) {
        const int w = bitmap.GetWidth() + 4;
        int x;
        if (tab.info.iconOnRight) {
            x = r.x + r.width - bitmap.GetWidth() - 5;
        } else {
            x = r.x + 2;
            c.x += w;
        }
        // A narrow tab can end up with a zero or negative width here, so callers test it before
        // drawing the label.
        c.width -= w;
        const int y = r.y + (r.height - bitmap.GetHeight()) / 2;
        // The icon's space stays reserved while iconShown is false, so the label does not shift.
        if (tab.iconShown) dc.DrawBitmap(bitmap, x, y, false);
    }
    // Drops the clip the caller set for fill and icon; the caller has to intersect its own clip
    // back in before drawing the label.
    dc.DestroyClippingRegion();
    return c;
}

}  // namespace

TabBar::GradientColours TabBar::buildGradientColours() {
    GradientColours colours;
    auto& a = colours.palette[0];
    a.normalLower = wxColour(204, 204, 204);
    a.normalUpper = wxColour(221, 221, 221);
    a.hoverLower = wxColour(221, 221, 221);
    a.hoverUpper = wxColour(238, 238, 238);
    a.selected = wxColour(255, 255, 255);
    auto& b = colours.palette[1];
    b.normalLower = tabBarTowardBlack(a.normalLower);
    b.normalUpper = tabBarTowardBlack(a.normalUpper);
    b.hoverLower = tabBarTowardBlack(a.hoverLower);
    b.hoverUpper = tabBarTowardBlack(a.hoverUpper);
    b.selected = tabBarTowardBlack(a.selected);
    return colours;
}

// A snapshot of the window background and the theme, to be rebuilt when either changes. The shaded
// palette gets no selectedText, as drawFlatTab reads that from the first one only.
TabBar::FlatColours TabBar::buildFlatColours(wxWindow* window) {
    FlatColours colours;
    auto& a = colours.palette[0];
    a.normal = window->GetBackgroundColour();
    a.selected = themeColour(13);
    a.hover = blendColours(a.normal, a.selected, 0.5);
    a.selectedText = themeColour(14);
    auto& b = colours.palette[1];
    b.normal = tabBarTowardBlack(a.normal);
    b.hover = tabBarTowardBlack(a.hover);
    b.selected = tabBarTowardBlack(a.selected);
    return colours;
}

// hoverAmount weighs the hover colours against the normal ones; a selected tab ignores it. The
// label uses whatever font the caller has set on the DC.
void TabBar::drawGradientTab(wxDC& dc, const TabBarItem& tab, bool selected, const wxRect& clip,
                             const GradientColours& colours) {
    const auto& p = colours.palette[tab.shaded ? 1 : 0];
    wxColour lower, upper;
    if (selected) {
        lower = upper = p.selected;
    } else {
        lower = blendColours(p.normalLower, p.hoverLower, tab.hoverAmount);
        upper = blendColours(p.normalUpper, p.hoverUpper, tab.hoverAmount);
    }
    const wxColour mid = blendColours(lower, upper, 0.5);
    const wxRect r = tabRect(tab);
    dc.SetClippingRegion(clip);
    dc.SetTextForeground(tab.enabled ? contrastingTextColour(mid) : themeColour(17));
    // wxNORTH runs from lower at the bottom to upper at the top. The edge columns start one pixel
    // down, which leaves the two top corners unpainted: for a tab at (10, 0), 50 wide, the pixels
    // (10, 0) and (59, 0) keep what was there.
    dc.GradientFillLinear(wxRect(r.x + 1, r.y, r.width - 2, r.height), lower, upper, wxNORTH);
    dc.GradientFillLinear(wxRect(r.x, r.y + 1, 1, r.height - 1), lower, upper, wxNORTH);
    dc.GradientFillLinear(wxRect(r.x + r.width - 1, r.y + 1, 1, r.height - 1), lower, upper, wxNORTH);
    const wxRect c = tabBarPlaceIcon(dc, this, tab, r, tab.info.icon.bitmap(this));
    if (c.width > 0) {
        dc.SetClippingRegion(c.Intersect(clip));
        dc.DrawText(wxString(tabLabel(tab)), c.x, c.y);
        dc.DestroyClippingRegion();
    }
}

void TabBar::drawFlatTab(wxDC& dc, const TabBarItem& tab, bool selected, const wxRect& clip,
                         const FlatColours& colours) {
    const auto& a = colours.palette[0];
    const auto& p = colours.palette[tab.shaded ? 1 : 0];
    wxColour fill = selected ? p.selected : blendColours(p.normal, p.hover, tab.hoverAmount);
    wxColour text;
    if (!tab.enabled) {
        text = themeColour(17);
        // Fades toward the plain background, even for a shaded tab.
        fill = blendColours(fill, a.normal, 0.5);
    } else if (selected && !tab.shaded) {
        text = a.selectedText;
    } else {
        text = contrastingTextColour(fill);
    }
    const wxRect r = tabRect(tab);
    dc.SetClippingRegion(clip);
    dc.SetTextForeground(text);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(r);
    wxBitmap bitmap;
    // A disabled tab without an icon source keeps an invalid bitmap, so no icon space is taken
    // from its label.
    if (tab.enabled)
        bitmap = tab.info.icon.bitmap(this);
    else if (tab.info.icon.hasSource())
        bitmap = makeColourizedIcon(tab.info.icon, themeColour(17)).bitmap(this);
    const wxRect c = tabBarPlaceIcon(dc, this, tab, r, bitmap);
    if (c.width > 0) {
        dc.SetClippingRegion(c.Intersect(clip));
        const wxString label(tabLabel(tab));
        const int height = dc.GetTextExtent(label).y;
        // Stands the text one pixel above the content's bottom edge: with content on rows 2 to 21,
        // text 14 high covers rows 7 to 20.
        dc.DrawText(label, c.x, c.y + c.height - 1 - height);
        dc.DestroyClippingRegion();
    }
}

void TabBar::drawGradientButton(wxDC& dc, const TabBarItem& b, const GradientColours& colours) {
    // A pressed button takes the selected fill.
    drawGradientTab(dc, b, b.pressed, wxRect(GetClientSize()), colours);
}

void TabBar::drawFlatButton(wxDC& dc, const TabBarItem& b, const FlatColours& colours) {
    drawFlatTab(dc, b, b.pressed, wxRect(GetClientSize()), colours);
}

TabBar::ShadowCache TabBar::buildShadows(int clientHeight, int itemHeight) {
    const int H = std::max(clientHeight, 1);
    // Six spare pixels around the bar give the blur, of radius 6, room to fade out.
    const int width = 18, height = H + 12;
    std::vector<agg::int8u> pixels(size_t(width) * size_t(height) * 4, 0);
    // With H and itemHeight both 30 the bar fills rows 6 to 41 of 42. The slices keep rows 0 to
    // 29, so the shadow fades at the top but is cut off at full strength at the bottom.
    const int top = std::max(H - itemHeight + 6, 0);
    const int bottom = std::min(itemHeight + 12, height);
    for (int y = top; y < bottom; ++y)
        for (int x = 6; x < 12; ++x) pixels[(size_t(y) * width + size_t(x)) * 4 + 3] = 255;
    agg::rendering_buffer buffer(pixels.data(), unsigned(width), unsigned(height), width * 4);
    agg::pixfmt_rgba32 format(buffer);
    agg::stack_blur_rgba32(format, 6, 6);
    auto slice = [&](int first) {
        wxImage image(6, H);
        image.InitAlpha();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < 6; ++x) {
                image.SetRGB(x, y, 0, 0, 0);
                image.SetAlpha(x, y, pixels[(size_t(y) * width + size_t(first + x)) * 4 + 3]);
            }
        return wxBitmap(image, 32);
    };
    ShadowCache cache;
    cache.left = slice(0);
    cache.right = slice(11);
    cache.middle = slice(6);
    return cache;
}

void TabBar::drawTabShadow(wxDC& dc, const TabBarItem& tab, ShadowCache& cache) {
    const int clientHeight = GetClientSize().y;
    const wxRect r = tabRect(tab);
    // Only the client height is compared, so one cache has to serve tabs of equal height.
    if (!cache.left.IsOk() || cache.left.GetHeight() != clientHeight)
        cache = buildShadows(clientHeight, r.height);
    // For a tab at x 100, 80 wide, the left slice covers columns 95 to 100 and the right one 179
    // to 184, each overlapping the tab by one column.
    dc.DrawBitmap(cache.left, r.x - 5, 0, false);
    dc.DrawBitmap(cache.right, r.x + r.width + 5 - cache.right.GetWidth(), 0, false);
}

}  // namespace vorn::gui::wx
