/*
 * Shows a popup list of labelled, optionally iconed actions that scrolls when it has more rows
 * than fit. The frame sizes itself from its panel's entries, so they are added before popupAt is
 * called. Mouse and key events reach the frame's filter methods first, which pass them to the
 * panel and report whether it used them. The panel turns them into a highlighted row, a current
 * row for the keyboard and a pressed row, and running a row's action dismisses the menu. Painting
 * draws the visible rows over a highlight image that is cached between paints.
 */
#include "framework/gui/popup/ScrolledMenu.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/popup/PlacePopupWindow.h"
#include "framework/gui/shell/App.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <agg_basics.h>
#include <agg_conv_stroke.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>

#include <algorithm>
#include <utility>

namespace vorn::gui::wx {

namespace {

using MenuPixels = agg::pixfmt_rgb24;
using MenuBase = agg::renderer_base<MenuPixels>;

// Fills what the rasterizer holds with a top-to-bottom gradient over
// [top, bottom], keeping the colours' own alpha.
void fillMenuGradient(agg::rasterizer_scanline_aa<>& ras, MenuBase& base, const agg::rgba8& first,
                      const agg::rgba8& last, double top, double bottom) {
    using Interpolator = agg::span_interpolator_linear<>;
    using Colours = agg::pod_auto_array<agg::rgba8, 256>;
    using Span = agg::span_gradient<agg::rgba8, Interpolator, agg::gradient_y, Colours>;
    Colours colours;
    // Dividing by 255 makes entry 0 exactly the first colour and entry 255 exactly the last.
    for (unsigned i = 0; i < 256; ++i) colours[i] = first.gradient(last, i / 255.0);
    // The gradient runs from y = 0 of its own space: shift it to the top.
    agg::trans_affine toGradient = agg::trans_affine_translation(0, -top);
    // The interpolator keeps a pointer to the transform, and the span keeps pointers to its parts,
    // so all of them must live until the rendering below is done.
    Interpolator interpolator(toGradient);
    agg::gradient_y function;
    // The distance is kept at 1 or more for shapes with hardly any height. With top 2 and bottom
    // 19 it is 17: y = 2 gets the first colour and y = 19 the last.
    Span span(interpolator, function, colours, 0, std::max(1.0, bottom - top));
    agg::span_allocator<agg::rgba8> allocator;
    agg::scanline_u8 sl;
    agg::render_scanlines_aa(ras, sl, base, allocator, span);
}

agg::rgba8 menuRgba(const wxColour& c) { return agg::rgba8(c.Red(), c.Green(), c.Blue(), 255); }

}  // namespace

ScrolledMenuPanel::ScrolledMenuPanel(ScrolledMenu* menu)
    : ScrolledWindow(menu, wxVSCROLL | wxBORDER_NONE | wxWANTS_CHARS, wxS("panel")), m_menu(menu) {
    // 24 pixels at 100 percent, 36 at 150. It must be set before SetScrollRate, which uses it.
    m_rowHeight = 24 * dpiScalePercent(this) / 100;
    // The system no longer erases the background, so onPaint has to fill the whole client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ScrolledMenuPanel::onPaint, this);
    Bind(wxEVT_SIZE, &ScrolledMenuPanel::onSize, this);
    // One vertical scroll unit is one row; goTo relies on this when it converts pixels to scroll
    // positions.
    SetScrollRate(1, m_rowHeight);
    SetBackgroundColour(themeColour(15));
    SetForegroundColour(themeColour(18));
}

void ScrolledMenuPanel::addEntry(ScrolledMenuEntry entry) {
    m_entries.push_back(std::move(entry));
    updateVirtualSize();
}

void ScrolledMenuPanel::updateVirtualSize() {
    // Clamped to zero while the client area is narrower than a scroll bar, as it can be before the
    // first layout.
    const int width = std::max(0, GetClientSize().x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
    SetVirtualSize(width, contentHeight());
}

void ScrolledMenuPanel::onSize(wxSizeEvent& event) {
    updateVirtualSize();
    event.Skip();
}

// The widest label plus room for the scroll bar and icon column, with a scaled minimum. At 100
// percent and a 17-pixel scroll bar, a 300-pixel label gives 359 and a 100-pixel one 268.
int ScrolledMenuPanel::preferredWidth() {
    const int percent = dpiScalePercent(this);
    wxClientDC dc(this);
    // Labels must be measured in the font onPaint draws them with.
    dc.SetFont(GetFont());
    const int extra = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) + 42 * percent / 100;
    int width = 268 * percent / 100;
    for (const ScrolledMenuEntry& entry : m_entries)
        width = std::max(width, dc.GetTextExtent(entry.label).x + extra);
    return width;
}

// Takes a client y and returns the row under it, or -1. With 24-pixel rows scrolled down by 48, y
// = 30 becomes 78, which is row 3.
int ScrolledMenuPanel::hitTest(int y) const {
    int startX = 0, startY = 0;
    CalcUnscrolledPosition(0, y, &startX, &startY);
    // Tested before dividing, because integer division would turn a small negative position into
    // row 0.
    if (startY < 0 || m_rowHeight <= 0) return -1;
    const int index = startY / m_rowHeight;
    return index < int(m_entries.size()) ? index : -1;
}

void ScrolledMenuPanel::activate(int index) {
    // An entry without an action does nothing and leaves the menu open.
    if (index < 0 || index >= int(m_entries.size()) || !m_entries[size_t(index)].action) return;
    // The action may close or destroy the menu itself.
    GuardedPtr<ScrolledMenu> menu(m_menu);
    // A copy, because destroying the panel during the call would destroy the stored function while
    // it runs. After the call no member may be touched, just the guarded pointer.
    const std::function<void()> action = m_entries[size_t(index)].action;
    action();
    if (ScrolledMenu* alive = menu.get()) alive->dismiss();
}

void ScrolledMenuPanel::highlight(int index) {
    if (index == m_highlighted) return;
    m_highlighted = index;
    Refresh();
}

void ScrolledMenuPanel::setHover(int index) {
    m_hover = index;
    // Leaving the rows clears the highlight but keeps the current row, so the arrow keys go on
    // from the last row pointed at.
    if (index >= 0) m_current = index;
    highlight(index);
}

void ScrolledMenuPanel::goTo(int index) {
    const int count = int(m_entries.size());
    if (count == 0) return;
    // Clamping makes Up on the first row and Page Down near the end stop at the edge instead of
    // wrapping.
    index = std::clamp(index, 0, count - 1);
    m_current = index;
    highlight(index);
    // The least scrolling that shows the whole row.
    int viewX = 0, viewY = 0;
    CalcUnscrolledPosition(0, 0, &viewX, &viewY);
    const int height = GetClientSize().y;
    const int top = index * m_rowHeight;
    const int bottom = top + m_rowHeight;
    int newTop = viewY;
    if (top < viewY)
        newTop = top;
    else if (bottom > viewY + height)
        newTop = bottom - height;
    // Rounds up to whole rows so the target's bottom is not cut off. In a 100-pixel view at the
    // top with 24-pixel rows, row 4 ends at 120, so newTop is 20 and the view scrolls one row. The
    // -1 leaves the horizontal position alone.
    if (newTop != viewY) Scroll(-1, (newTop + m_rowHeight - 1) / m_rowHeight);
}

void ScrolledMenuPanel::handleMouse(wxMouseEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOTION) {
        const int hit = hitTest(event.GetY());
        setHover(hit);
        // Dragging off the pressed row cancels the press, and coming back does not restore it.
        if (hit != m_pressed) m_pressed = -1;
    } else if (type == wxEVT_LEAVE_WINDOW) {
        setHover(-1);
    } else if (type == wxEVT_LEFT_DOWN) {
        m_pressed = hitTest(event.GetY());
        setHover(m_pressed);
    } else if (type == wxEVT_LEFT_UP) {
        if (m_pressed >= 0) activate(m_pressed);
    } else {
        event.Skip();
    }
}

void ScrolledMenuPanel::handleKeyDown(wxKeyEvent& event) {
    const int page = m_rowHeight > 0 ? GetClientSize().y / m_rowHeight : 1;
    switch (event.GetKeyCode()) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            // Uses the highlighted row, not the current one: after the pointer has left the rows,
            // Return does nothing until a row is highlighted again.
            if (m_highlighted >= 0) activate(m_highlighted);
            break;
        case WXK_HOME: goTo(0); break;
        case WXK_END: goTo(int(m_entries.size()) - 1); break;
        case WXK_UP: goTo(m_current - 1); break;
        case WXK_DOWN: goTo(m_current + 1); break;
        case WXK_PAGEUP: goTo(m_current - page); break;
        case WXK_PAGEDOWN: goTo(m_current + page); break;
        default: event.Skip(); break;
    }
}

// Paints three layers from the inside out: a translucent gradient fill, an inner ring and an outer
// ring. Both sizes must be positive, which onPaint checks first.
void ScrolledMenuPanel::renderHighlight(int width, int height, const wxColour& background) {
    ++m_highlightRenders;
    // Three bytes per pixel with no row padding, matching the width * 3 stride given to the
    // rendering buffer.
    m_highlightBuffer.assign(size_t(width) * size_t(height) * 3, 0);
    agg::rendering_buffer buffer(m_highlightBuffer.data(), unsigned(width), unsigned(height), width * 3);
    MenuPixels pixels(buffer);
    MenuBase base(pixels);
    // The image replaces the row's own background under it.
    base.clear(menuRgba(background));
    const bool dark = App::isDarkTheme();
    const agg::rgba8 fillTop = dark ? agg::rgba8(51, 51, 52, 210) : agg::rgba8(229, 239, 249, 210);
    // In the dark theme both ends of each gradient are equal, so the fill and inner ring come out
    // flat.
    const agg::rgba8 fillBottom = dark ? agg::rgba8(51, 51, 52, 210) : agg::rgba8(199, 222, 249, 210);
    const agg::rgba8 innerTop = dark ? agg::rgba8(51, 51, 52, 210) : agg::rgba8(234, 241, 249, 210);
    const agg::rgba8 innerBottom = dark ? agg::rgba8(51, 51, 52, 210) : agg::rgba8(229, 239, 249, 210);
    const agg::rgba8 outer = dark ? agg::rgba8(51, 51, 52, 230) : agg::rgba8(118, 163, 219, 230);
    const double w = width, h = height;
    agg::rasterizer_scanline_aa<> ras;
    ras.gamma(agg::gamma_none());
    {
        // The max calls keep the right and bottom edges from crossing the left and top ones in a
        // very small image.
        agg::rounded_rect shape(2, 2, std::max(2.0, w - 2), std::max(2.0, h - 2), 0);
        ras.reset();
        ras.add_path(shape);
        fillMenuGradient(ras, base, fillTop, fillBottom, 2, h - 2);
    }
    {
        // A one-pixel stroke centred on 1.5 covers exactly the pixels from 1 to 2, so the straight
        // edges stay sharp. The outer ring at 0.5 covers 0 to 1 in the same way.
        agg::rounded_rect shape(1.5, 1.5, std::max(1.5, w - 1.5), std::max(1.5, h - 1.5), 1);
        shape.normalize_radius();
        agg::conv_stroke<agg::rounded_rect> stroke(shape);
        stroke.width(1.0);
        ras.reset();
        ras.add_path(stroke);
        fillMenuGradient(ras, base, innerTop, innerBottom, 1.5, h - 1.5);
    }
    {
        agg::rounded_rect shape(0.5, 0.5, std::max(0.5, w - 0.5), std::max(0.5, h - 0.5), 2);
        shape.normalize_radius();
        agg::conv_stroke<agg::rounded_rect> stroke(shape);
        stroke.width(1.0);
        ras.reset();
        ras.add_path(stroke);
        agg::scanline_u8 sl;
        agg::render_scanlines_aa_solid(ras, sl, base, outer);
    }
    // The last argument says the image does not own the bytes; they stay with m_highlightBuffer.
    wxImage image(width, height, m_highlightBuffer.data(), true);
    m_highlightBitmap = wxBitmap(image.Copy(), 24);
}

void ScrolledMenuPanel::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxColour background = themeColour(4);
    const wxColour text = themeColour(7);
    const wxColour line = blendColours(themeColour(16), background, 0.25);
    const wxColour lightLine = themeColour(20);
    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    // From here on drawing uses unscrolled coordinates, so row i sits at i * m_rowHeight wherever
    // the view is.
    DoPrepareDC(dc);
    dc.SetTextForeground(text);
    dc.SetFont(GetFont());

    const int percent = dpiScalePercent(this);
    const int iconColumn = 30 * percent / 100;
    // Drawn at x = 2 and one pixel below the row's top, this leaves two pixels free at each side,
    // one above and two below.
    const int highlightWidth = client.x - 4;
    const int highlightHeight = m_rowHeight - 3;
    if (highlightWidth > 0 && highlightHeight > 0 &&
        (!m_highlightBitmap.IsOk() || m_highlightBitmap.GetWidth() != highlightWidth ||
         m_highlightBitmap.GetHeight() != highlightHeight))
        renderHighlight(highlightWidth, highlightHeight, background);

    int viewX = 0, viewY = 0;
    CalcUnscrolledPosition(0, 0, &viewX, &viewY);
    // Limits drawing to rows in view: scrolled by 48 in a 100-pixel client with 24-pixel rows,
    // that is 2 to 6. With no entries last is -1 and the loop does not run.
    const int first = std::max(0, viewY / std::max(1, m_rowHeight));
    const int last = std::min(int(m_entries.size()) - 1, (viewY + client.y) / std::max(1, m_rowHeight));
    const int textHeight = dc.GetTextExtent(wxS("A")).y;
    for (int i = first; i <= last; ++i) {
        const int y = i * m_rowHeight;
        dc.SetPen(wxPen(line));
        dc.DrawLine(iconColumn, y, iconColumn, y + m_rowHeight);
        dc.SetPen(wxPen(lightLine));
        dc.DrawLine(iconColumn + 1, y, iconColumn + 1, y + m_rowHeight);
        // Opaque, so it is drawn after the column lines it covers and before the icon and label
        // that go on top.
        if (i == m_highlighted && m_highlightBitmap.IsOk()) dc.DrawBitmap(m_highlightBitmap, 2, y + 1);
        const ScrolledMenuEntry& entry = m_entries[size_t(i)];
        if (entry.icon.IsOk())
            dc.DrawBitmap(entry.icon, (iconColumn - entry.icon.GetWidth()) / 2,
                          y + (m_rowHeight - entry.icon.GetHeight()) / 2, true);
        dc.DrawText(entry.label, iconColumn + 8, y + (m_rowHeight - textHeight) / 2);
    }
}

ScrolledMenu::ScrolledMenu(wxWindow* parent)
    : TransientFrame(parent, wxBORDER_NONE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR) {
    m_panel = new ScrolledMenuPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_panel, 1, wxEXPAND | wxALL, 1);
    SetSizer(sizer);
    // The frame's colour shows as the one-pixel border around the panel.
    SetBackgroundColour(themeColour(21));
    SetForegroundColour(themeColour(18));
}

void ScrolledMenu::addEntry(const String& label, const wxBitmap& icon, std::function<void()> action) {
    m_panel->addEntry(ScrolledMenuEntry{label, icon, std::move(action)});
}

void ScrolledMenu::popupAt(const wxRect& anchor) {
    const int width = m_panel->preferredWidth();
    const int rows = std::min(visibleRows, int(m_panel->entries().size()));
    // The extra 2 pixels are the border above and below the panel: five 24-pixel rows make 122.
    const int height = m_panel->rowHeight() * rows + 2;
    SetMinSize(wxSize(width, height));
    // The width must be applied before placePopupWindow, which reads it back from the window.
    // Neither call shows the menu.
    SetSize(width, height);
    placePopupWindow(this, height, anchor);
}

int ScrolledMenu::filterMouseEvent(wxMouseEvent& event) {
    // Positions are relative to the window an event was sent to, so just the panel's own events
    // can be hit-tested.
    if (event.GetEventObject() != m_panel) return -1;
    // Clearing the flag first makes GetSkipped tell what the panel decided.
    event.Skip(false);
    m_panel->handleMouse(event);
    // The action may have destroyed the menu by now, so this reads nothing but the event.
    return event.GetSkipped() ? -1 : 1;
}

int ScrolledMenu::filterKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_TAB) {
        // Tab closes the menu and is still passed on, so it can do its usual work elsewhere.
        dismiss();
        return -1;
    }
    event.Skip(false);
    m_panel->handleKeyDown(event);
    return event.GetSkipped() ? -1 : 1;
}

// Reports every key release as handled, including that of a key whose press was passed on.
int ScrolledMenu::filterKeyUp(wxKeyEvent&) { return 1; }

}  // namespace vorn::gui::wx
