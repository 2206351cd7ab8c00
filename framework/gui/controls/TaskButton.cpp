/*
 * Paints a button with an icon, a title, a note and an extra text into a bitmap handed over by the
 * canvas. The constructor chooses fonts and colours, then measures, then attaches draw to the
 * canvas. Measuring also splits the note into lines and records their height, both of which draw
 * relies on. Mouse and focus events merely request a redraw; draw then picks the background from
 * the pointer and focus state, using AGG for the light theme and plain wx drawing for the dark
 * one.
 */
#include "framework/gui/controls/TaskButton.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/FontSelection.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/shell/App.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/settings.h>

#include <agg_basics.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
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

// Alpha is fixed at 255, so any transparency in the wx colour is dropped.
agg::rgba8 taskRgba(const wxColour& c) { return agg::rgba8(c.Red(), c.Green(), c.Blue(), 255); }

// A vertical gradient from top at y = 0 to bottom at y = end.
class VerticalGradient {
public:
    // The end is kept at 1 or more because a very low button would pass zero or a negative h - 2.
    // Dividing by 255 makes entry 0 exactly the top colour and entry 255 exactly the bottom one.
    VerticalGradient(const wxColour& top, const wxColour& bottom, double end) : m_end(std::max(1.0, end)) {
        const agg::rgba8 a = taskRgba(top);
        const agg::rgba8 b = taskRgba(bottom);
        for (unsigned i = 0; i < 256; ++i) m_colours[i] = a.gradient(b, i / 255.0);
    }

    // Fills whatever shape the caller has already put into the rasterizer.
    template <class Rasterizer, class Base>
    void render(Rasterizer& ras, Base& base) {
        using Interpolator = agg::span_interpolator_linear<>;
        using Colours = agg::pod_auto_array<agg::rgba8, 256>;
        using Span = agg::span_gradient<agg::rgba8, Interpolator, agg::gradient_y, Colours>;
        // With no transformation the gradient runs in bitmap coordinates, not from the shape's top
        // edge: at h = 42 the end is 40, so a fill starting at y = 2 begins 5 % along.
        agg::trans_affine identity;
        Interpolator interpolator(identity);
        agg::gradient_y function;
        Span span(interpolator, function, m_colours, 0, m_end);
        agg::span_allocator<agg::rgba8> allocator;
        agg::scanline_u8 sl;
        agg::render_scanlines_aa(ras, sl, base, allocator, span);
    }

private:
    agg::pod_auto_array<agg::rgba8, 256> m_colours;
    double m_end;
};

// Keeps a rectangle valid when the button is too small for its insets.
void orderedRect(double& a, double& b) {
    // For w = 3 the fill would run from 2 to 1; swapped, it runs from 1 to 2.
    if (a > b) std::swap(a, b);
}

// Draws on an image copy of the bitmap and assigns the result back, so no DC may have the bitmap
// selected during the call.
void drawLightPlate(wxBitmap& bitmap, int w, int h, const TaskButton::Plate& plate) {
    wxImage image = bitmap.ConvertToImage();
    // The row step comes from the image's full width because w may be smaller; w and h then
    // confine drawing to the button's part. wxImage stores packed RGB bytes, matching
    // pixfmt_rgb24.
    agg::rendering_buffer buffer(image.GetData(), unsigned(w), unsigned(h), image.GetWidth() * 3);
    agg::pixfmt_rgb24 format(buffer);
    agg::renderer_base<agg::pixfmt_rgb24> base(format);
    agg::rasterizer_scanline_aa<> ras;

    // Fill: square corners, (2, 2) to (w - 2, h - 2).
    {
        double x1 = 2, y1 = 2, x2 = w - 2, y2 = h - 2;
        orderedRect(x1, x2);
        orderedRect(y1, y2);
        agg::path_storage rect;
        rect.move_to(x1, y1);
        rect.line_to(x2, y1);
        rect.line_to(x2, y2);
        rect.line_to(x1, y2);
        rect.close_polygon();
        ras.reset();
        ras.add_path(rect);
        VerticalGradient(plate.fillTop, plate.fillBottom, h - 2).render(ras, base);
    }
    // Inner line: radius 1, shaded top to bottom.
    {
        // Half-pixel coordinates put a line of width 1 exactly on one pixel column: centred at 1.5
        // it covers 1 to 2. The outer line at 0.5 covers 0 to 1 and the fill starts at 2, so the
        // three meet without overlapping.
        double x1 = 1.5, y1 = 1.5, x2 = w - 1.5, y2 = h - 1.5;
        orderedRect(x1, x2);
        orderedRect(y1, y2);
        agg::rounded_rect shape(x1, y1, x2, y2, 1);
        // Reduces the radius when the rectangle is too small for it.
        shape.normalize_radius();
        agg::conv_stroke<agg::rounded_rect> line(shape);
        line.width(1.0);
        ras.reset();
        ras.add_path(line);
        VerticalGradient(plate.lineTop, plate.lineBottom, h - 2).render(ras, base);
    }
    // Outer line: radius 2 in the border colour.
    {
        double x1 = 0.5, y1 = 0.5, x2 = w - 0.5, y2 = h - 0.5;
        orderedRect(x1, x2);
        orderedRect(y1, y2);
        agg::rounded_rect shape(x1, y1, x2, y2, 2);
        shape.normalize_radius();
        agg::conv_stroke<agg::rounded_rect> line(shape);
        line.width(1.0);
        ras.reset();
        ras.add_path(line);
        agg::scanline_u8 sl;
        agg::render_scanlines_aa_solid(ras, sl, base, taskRgba(plate.border));
    }
    bitmap = wxBitmap(image, 24);
}

}  // namespace

TaskButton::TaskButton(wxWindow* parent, wxWindowID id, const TaskButtonRecord& task)
    : Button(parent, wxString(), wxBORDER_NONE, id), m_task(task) {
    // GTK has no text-style classes of a visual style: "Segoe UI" where it
    // is installed, else the parent's font, at the sizes of the main
    // instruction and notes.
    if (isFontFaceInstalled("Segoe UI"))
        m_labelFont = wxFont(wxFontInfo(12)
                                 .Family(wxFONTFAMILY_SWISS)
                                 .Style(wxFONTSTYLE_NORMAL)
                                 .Weight(wxFONTWEIGHT_NORMAL)
                                 .FaceName("Segoe UI"));
    if (!m_labelFont.IsOk()) {
        m_labelFont = parent->GetFont();
        m_labelFont.SetPointSize(12);
    }
    m_noteFont = m_labelFont;
    m_noteFont.SetPointSize(9);
    m_extraFont = m_noteFont;

    const bool dark = App::isDarkTheme();
    m_labelColour = dark ? wxColour(122, 192, 255) : wxColour(0, 51, 153);
    m_noteColour = dark ? themeColour(8) : wxColour(0, 51, 153);
    m_extraColour = dark ? themeColour(8) : wxColour(0, 0, 0);

    // An empty handler that does not skip the event stops wx from erasing the background, which
    // would flicker under a button that paints its whole area.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_SET_FOCUS, &TaskButton::onFocus, this);
    Bind(wxEVT_KILL_FOCUS, &TaskButton::onFocus, this);
    // Every mouse event passes on; entering and leaving also repaint.
    Bind(wxEVT_ENTER_WINDOW, &TaskButton::onMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &TaskButton::onMouse, this);

    // Needs the fonts set above, and must run before the first draw because it fills m_noteLines
    // and m_noteLineHeight.
    const wxSize size = computeSize();
    SetMinSize(size);
    SetSize(size);
    m_canvas.attach(this, this, &TaskButton::draw);
}

// Adds fixed margins to the measured texts. A 200 by 21 title without icon or note gives a width
// of 10 + 200 + 42 = 252; a 32 pixel icon adds 37. A note 230 wide raises the text part from 242
// to 254, the larger of 200 + 42 and 230 + 24.
wxSize TaskButton::computeSize() {
    int w = 10;
    int h = 10;
    const wxBitmap icon = m_task.icon.bitmap(static_cast<wxWindow*>(this));
    if (icon.IsOk()) w += icon.GetLogicalWidth() + 5;
    wxScreenDC dc;
    dc.SetFont(m_labelFont);
    const wxSize title = dc.GetTextExtent(m_task.label);
    h += title.y;
    int c = title.x + 42;
    // Emptied first, otherwise a second call would append the lines again.
    m_noteLines.clear();
    if (!m_task.note.empty()) {
        h += 5;
        dc.SetFont(m_noteFont);
        int nw = 0, nh = 0;
        dc.GetMultiLineTextExtent(m_task.note, &nw, &nh, &m_noteLineHeight);
        h += nh;
        // The escape character 0 turns escaping off, so backslashes in the note stay as they are.
        for (const wxString& line : wxSplit(m_task.note, '\n', 0)) m_noteLines.push_back(String(line));
        c = std::max(c, nw + 24);
    }
    w += c;
    // Half a line of the font selected last: the note font if there is a note, else the label
    // font.
    h += dc.GetCharHeight() / 2;
    return wxSize(w, h);
}

// The last colours serve focus without the pointer; draw does not ask for a plate when neither
// applies.
TaskButton::Plate TaskButton::lightPlate(bool hover, bool focused) {
    if (hover && focused)
        return {wxColour(125, 162, 206), wxColour(221, 236, 253), wxColour(194, 220, 253), wxColour(235, 244, 253),
                wxColour(219, 234, 253)};
    if (hover)
        return {wxColour(185, 215, 252), wxColour(253, 254, 255), wxColour(243, 248, 255), wxColour(253, 254, 255),
                wxColour(243, 248, 255)};
    return {wxColour(218, 218, 218), wxColour(249, 249, 249), wxColour(241, 241, 241), wxColour(251, 251, 252),
            wxColour(241, 241, 241)};
}

void TaskButton::onMouse(wxMouseEvent& event) {
    event.Skip();
    if (event.Entering() || event.Leaving()) {
        // Set before the redraw, since draw reads it to choose the background.
        m_pointerOver = event.Entering();
        m_canvas.redraw(true);
    }
}

// Gaining and losing focus both end here. The event's type is not examined because draw asks wx
// for the focused window itself.
void TaskButton::onFocus(wxFocusEvent& event) {
    event.Skip();
    m_canvas.redraw(true);
}

void TaskButton::draw(wxBitmap& bitmap) {
    m_focused = wxWindow::FindFocus() == this;
    const bool dark = App::isDarkTheme();
    // The canvas's buffer may be larger than the button.
    const int w = std::min(GetClientSize().x, bitmap.GetWidth());
    const int h = std::min(GetClientSize().y, bitmap.GetHeight());
    {
        // The block ends this DC before drawLightPlate converts and replaces the bitmap; the texts
        // then get a DC of their own on the result.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(dark ? themeColour(12) : *wxWHITE));
        dc.Clear();
        if (dark && (m_pointerOver || m_focused)) {
            // Focus chooses the outline and the pointer chooses the fill. With the pointer alone
            // both use colour 16, so no separate outline shows.
            dc.SetPen(wxPen(themeColour(m_focused ? 13 : 16), 1));
            dc.SetBrush(wxBrush(themeColour(m_pointerOver ? 16 : 15)));
            dc.DrawRectangle(0, 0, w, h);
        }
    }
    if (!dark && (m_pointerOver || m_focused)) drawLightPlate(bitmap, w, h, lightPlate(m_pointerOver, m_focused));

    wxMemoryDC dc(bitmap);
    dc.SetFont(m_labelFont);
    dc.SetTextForeground(m_labelColour);
    const int s = defaultSpacing();
    const wxSize title = dc.GetTextExtent(m_task.label);
    int textX = s;
    const wxBitmap icon = m_task.icon.bitmap(static_cast<wxWindow*>(this));
    if (icon.IsOk()) {
        const int bw = icon.GetLogicalWidth();
        const int bh = icon.GetLogicalHeight();
        // Centres the icon on the title line, not on the button: with s = 5, a title 21 high and
        // an icon 16 high, y is 10.5 + 5 - 8 = 7.5, cut to 7.
        dc.DrawBitmap(icon, s, static_cast<int>(title.y / 2.0 + s - bh / 2.0), true);
        textX = s + bw + s;
    }
    dc.DrawText(m_task.label, textX, s);
    // One spacing above the title and one below it: with s = 5 and a title 21 high, the next text
    // starts at 31.
    int y = title.y + 2 * s;
    if (!m_task.note.empty()) {
        dc.SetFont(m_noteFont);
        dc.SetTextForeground(m_noteColour);
        // Drawn line by line at textX, so the note lines up under the title, with the line height
        // computeSize measured.
        for (const String& line : m_noteLines) {
            dc.DrawText(line, textX, y);
            y += m_noteLineHeight;
        }
        y += s;
    }
    // Starts at y, which is below the note plus one spacing, or directly in the note's place when
    // there is none.
    if (!m_task.extra.empty()) {
        dc.SetFont(m_extraFont);
        dc.SetTextForeground(m_extraColour);
        dc.DrawText(m_task.extra, textX, y);
    }
}

}  // namespace vorn::gui::wx
