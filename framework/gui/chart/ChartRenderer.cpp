/*
 * Paints charts into a caller's bitmap along two routes that share one memory DC: a graphics
 * context for shapes, paths and text, and the DC itself for whole-pixel lines and rectangles. A
 * drawing pass runs from begin to end, and the drawing calls in between need the context that
 * begin creates. Pen, brush, font and text colour are kept in members and handed over again before
 * each shape or text, because a fill or a text leaves a transparent pen behind and a stroke leaves
 * a transparent brush.
 */
#include "framework/gui/chart/ChartRenderer.h"

#include "framework/gui/controls/Colours.h"

#include <wx/region.h>

namespace vorn::gui::wx {

ChartRendererGC::ChartRendererGC() : m_brush(*wxBLACK_BRUSH) {}

// The context draws on m_dc, so it goes first; then the caller's bitmap is deselected if a pass
// was left open.
ChartRendererGC::~ChartRendererGC() {
    m_gc.reset();
    if (m_dc.GetSelectedBitmap().IsOk()) m_dc.SelectObject(wxNullBitmap);
}

void ChartRendererGC::beginDrawing(wxBitmap& target) {
    // The bitmap has to be selected before the context is created, since the context takes its
    // drawing surface from the DC.
    m_dc.SelectObject(target);
    std::unique_ptr<wxGraphicsContext> fresh(wxGraphicsContext::Create(m_dc));
    m_gc = std::move(fresh);
    m_gc->ResetClip();
}

void ChartRendererGC::begin(wxBitmap& target, const wxRect& clip) {
    beginDrawing(target);
    m_gc->Clip(wxRegion(clip));
}

void ChartRendererGC::begin(wxBitmap& target) { beginDrawing(target); }

void ChartRendererGC::end() {
    // What the context drew must be in the bitmap before it is released.
    if (m_gc) m_gc->Flush();
    m_dc.SelectObject(wxNullBitmap);
}

wxSize ChartRendererGC::size() { return m_dc.GetSize(); }

// Stores the pen twice: m_pen with a whole-number width for the DC, m_penWidth with the exact
// width for the context. A width of 1.5 strokes 1.5 wide through the context but 1 wide in
// drawLine. It may be called before begin, as applyPen builds the context's pen again later.
void ChartRendererGC::setPen(const ColourRgba& colour, double width) {
    wxGraphicsPenInfo info(toWxColour(colour), width, wxPENSTYLE_SOLID);
    m_pen = wxPen(toWxColour(colour), int(width), wxPENSTYLE_SOLID);
    m_pen.SetCap(wxCAP_PROJECTING);
    m_pen.SetJoin(wxJOIN_MITER);
    if (m_gc) m_gc->SetPen(m_gc->CreatePen(info.Cap(wxCAP_PROJECTING).Join(wxJOIN_MITER)));
    m_penWidth = width;
}

void ChartRendererGC::setBrush(const ColourRgba& colour) { m_brush = wxBrush(toWxColour(colour), wxBRUSHSTYLE_SOLID); }

void ChartRendererGC::setFont(const wxFont& font, const ColourRgba& colour) {
    m_font = font;
    m_textColour = toWxColour(colour);
    if (m_gc && m_font.IsOk()) m_gc->SetFont(m_font, m_textColour);
}

// Rebuilds the context's pen from the colour in m_pen and the unrounded m_penWidth. Projecting
// caps lengthen an open line by half its width at both ends: a 2 wide line from x 10 to 20 covers
// 9 to 21.
void ChartRendererGC::applyPen() {
    wxGraphicsPenInfo info(m_pen.GetColour(), m_penWidth, wxPENSTYLE_SOLID);
    m_gc->SetPen(m_gc->CreatePen(info.Cap(wxCAP_PROJECTING).Join(wxJOIN_MITER)));
}

void ChartRendererGC::fillAll() {
    const wxSize s = size();
    // Goes through the context, so a clip or offset in force also limits or shifts this fill.
    fillRect(0, 0, s.x, s.y);
}

void ChartRendererGC::fillRect(double x, double y, double width, double height) {
    m_gc->SetPen(*wxTRANSPARENT_PEN);
    m_gc->SetBrush(m_brush);
    m_gc->DrawRectangle(x, y, width, height);
}

void ChartRendererGC::strokeRect(double x, double y, double width, double height) {
    applyPen();
    m_gc->SetBrush(*wxTRANSPARENT_BRUSH);
    m_gc->DrawRectangle(x, y, width, height);
}

void ChartRendererGC::fillPath(const wxGraphicsPath& path) {
    m_gc->SetPen(*wxTRANSPARENT_PEN);
    m_gc->SetBrush(m_brush);
    // Under the winding rule an inner loop that runs in the same direction as the outer one is
    // filled too, not cut out as a hole.
    m_gc->DrawPath(path, wxWINDING_RULE);
}

void ChartRendererGC::strokePath(const wxGraphicsPath& path) {
    applyPen();
    m_gc->SetBrush(*wxTRANSPARENT_BRUSH);
    m_gc->DrawPath(path, wxWINDING_RULE);
}

void ChartRendererGC::strokeLines(const wxPoint2DDouble* points, std::size_t count) {
    if (count == 0) return;
    applyPen();
    m_gc->SetBrush(*wxTRANSPARENT_BRUSH);
    m_gc->StrokeLines(count, points);
}

void ChartRendererGC::fillStrokePath(const wxGraphicsPath& path) {
    applyPen();
    m_gc->SetBrush(m_brush);
    m_gc->DrawPath(path, wxWINDING_RULE);
}

void ChartRendererGC::strokeLine(double x1, double y1, double x2, double y2) {
    applyPen();
    m_gc->SetBrush(*wxTRANSPARENT_BRUSH);
    m_gc->StrokeLine(x1, y1, x2, y2);
}

void ChartRendererGC::drawBitmap(const wxBitmap& bitmap, wxPoint2DDouble at) {
    const double w = bitmap.IsOk() ? bitmap.GetWidth() : 0;
    const double h = bitmap.IsOk() ? bitmap.GetHeight() : 0;
    if (!bitmap.IsOk()) return;
    m_gc->DrawBitmap(bitmap, at.m_x, at.m_y, w, h);
}

// Sets the font on every call because a context made by a later begin does not know a font chosen
// earlier. An invalid m_font falls back to the normal font, as it does in textExtent, so measured
// and drawn text agree.
void ChartRendererGC::prepareText() {
    m_gc->SetBrush(*wxTRANSPARENT_BRUSH);
    m_gc->SetPen(*wxTRANSPARENT_PEN);
    m_gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    m_gc->SetFont(m_font.IsOk() ? m_font : *wxNORMAL_FONT, m_textColour);
}

void ChartRendererGC::drawText(const wxString& text, wxPoint2DDouble at) {
    prepareText();
    m_gc->DrawText(text, at.m_x, at.m_y);
}

// The angle is in radians and grows counter-clockwise: pi/2 makes the text read upwards from the
// given point.
void ChartRendererGC::drawRotatedText(const wxString& text, wxPoint2DDouble at, double radians) {
    prepareText();
    m_gc->DrawText(text, at.m_x, at.m_y, radians);
}

wxSize ChartRendererGC::textExtent(const wxString& text) {
    if (!m_gc) {
        // No context before the first begin: measure on a screen-compatible DC.
        wxMemoryDC dc;
        dc.SetFont(m_font.IsOk() ? m_font : *wxNORMAL_FONT);
        return dc.GetTextExtent(text);
    }
    m_gc->SetFont(m_font.IsOk() ? m_font : *wxNORMAL_FONT, m_textColour);
    double w = 0, h = 0;
    m_gc->GetTextExtent(text, &w, &h);
    // Fractions are cut off, so a width of 41.7 is reported as 41.
    return wxSize(int(w), int(h));
}

// The sample has a tall digit and a letter with a descender; only the height of the current font
// is used.
int ChartRendererGC::lineHeight() { return textExtent("8y").y; }

void ChartRendererGC::drawLine(wxPoint from, const wxPoint& to) {
    // The context may still hold shapes that have not reached the bitmap. Flushing first keeps the
    // painting order, so this line lands on top of what was drawn before it.
    m_gc->Flush();
    m_dc.SetPen(m_pen);
    m_dc.SetBrush(*wxTRANSPARENT_BRUSH);
    m_dc.DrawLine(from, to);
}

void ChartRendererGC::strokeRectPixels(const wxRect& rect) {
    m_gc->Flush();
    m_dc.SetPen(m_pen);
    m_dc.SetBrush(*wxTRANSPARENT_BRUSH);
    m_dc.DrawRectangle(rect);
}

void ChartRendererGC::fillRectPixels(const wxRect& rect) {
    m_gc->Flush();
    m_dc.SetPen(*wxTRANSPARENT_PEN);
    m_dc.SetBrush(m_brush);
    m_dc.DrawRectangle(rect);
}

void ChartRendererGC::setClip(const wxRect& rect) {
    ChartRenderer::setClip(rect);
    if (!m_gc) return;
    // Clip intersects with the region already set. Without the reset, moving from columns 0-100 to
    // 150-200 would leave nothing visible.
    m_gc->ResetClip();
    m_gc->Clip(wxRegion(rect));
}

void ChartRendererGC::setOffset(wxPoint2DDouble offset) {
    if (!m_gc) return;
    wxGraphicsMatrix matrix = m_gc->CreateMatrix();
    matrix.Translate(offset.m_x, offset.m_y);
    // Replaces the transform instead of adding to it: two calls with (5, 0) shift by 5, not 10,
    // and (0, 0) removes the shift.
    m_gc->SetTransform(matrix);
}

}  // namespace vorn::gui::wx
