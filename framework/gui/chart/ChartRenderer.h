/*
 * Separates what a chart draws from how it reaches a bitmap. Callers bracket their output with
 * begin and end, set pen, brush and font as current state, and then issue shapes that use that
 * state. Coordinates given as double go to the graphics context, while the calls taking wxPoint or
 * wxRect work on whole pixels. The interface itself stores nothing but the last clip rectangle.
 */
#pragma once
// The drawing interface of the charts, and its implementation on an
// off-screen bitmap: anti-aliased shapes, paths and text through a graphics
// context on a memory DC; the pixel-exact frame and grid lines through the
// DC itself after the context has been flushed.
#include "framework/core/Variant.h"

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/geometry.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include <cstddef>
#include <memory>

namespace vorn::gui::wx {

class ChartRenderer {
public:
    virtual ~ChartRenderer() = default;
    // Starts a pass whose context output is limited to clip. The bitmap stays selected in the DC
    // until end, and wxWidgets does not allow it to be selected into another DC meanwhile.
    virtual void begin(wxBitmap& target, const wxRect& clip) = 0;
    virtual void begin(wxBitmap& target) = 0;
    virtual void end() = 0;
    virtual wxSize size() = 0;
    virtual void setPen(const ColourRgba& colour, double width) = 0;
    virtual void setBrush(const ColourRgba& colour) = 0;
    virtual void setFont(const wxFont& font, const ColourRgba& colour) = 0;
    virtual const wxFont& font() const = 0;
    virtual void fillAll() = 0;
    virtual void fillRect(double x, double y, double width, double height) = 0;
    virtual void strokeRect(double x, double y, double width, double height) = 0;
    virtual void fillPath(const wxGraphicsPath& path) = 0;
    virtual void strokePath(const wxGraphicsPath& path) = 0;
    virtual void strokeLines(const wxPoint2DDouble* points, std::size_t count) = 0;
    virtual void fillStrokePath(const wxGraphicsPath& path) = 0;
    virtual void strokeLine(double x1, double y1, double x2, double y2) = 0;
    virtual void drawBitmap(const wxBitmap& bitmap, wxPoint2DDouble at) = 0;
    virtual void drawText(const wxString& text, wxPoint2DDouble at) = 0;
    virtual void drawRotatedText(const wxString& text, wxPoint2DDouble at, double radians) = 0;
    // Measures with the font last passed to setFont, so set the font before measuring.
    virtual wxSize textExtent(const wxString& text) = 0;
    virtual int lineHeight() = 0;
    virtual void drawLine(wxPoint from, const wxPoint& to) = 0;
    virtual void strokeRectPixels(const wxRect& rect) = 0;
    virtual void fillRectPixels(const wxRect& rect) = 0;
    // The base only records the rectangle; an override has to call it to keep clipRect current,
    // and must do the real clipping itself.
    virtual void setClip(const wxRect& rect) { clipRect = rect; }
    // Does nothing by default, so a renderer without a transform need not override it.
    virtual void setOffset(wxPoint2DDouble) {}

    // Written by setClip alone. The clip passed to begin is not recorded here.
    wxRect clipRect;
};

// Owns the DC and the context, hence not copyable. Before the first begin there is no context: the
// setters and textExtent cope with that, but the fill, stroke and draw calls use the context
// unchecked.
class ChartRendererGC : public ChartRenderer {
public:
    ChartRendererGC();
    ~ChartRendererGC() override;
    ChartRendererGC(const ChartRendererGC&) = delete;
    ChartRendererGC& operator=(const ChartRendererGC&) = delete;

    void begin(wxBitmap& target, const wxRect& clip) override;
    void begin(wxBitmap& target) override;
    void end() override;
    wxSize size() override;
    void setPen(const ColourRgba& colour, double width) override;
    void setBrush(const ColourRgba& colour) override;
    void setFont(const wxFont& font, const ColourRgba& colour) override;
    // Returns the font exactly as it was set, even if invalid; the fallback to the normal font
    // happens only while drawing or measuring.
    const wxFont& font() const override { return m_font; }
    void fillAll() override;
    void fillRect(double x, double y, double width, double height) override;
    void strokeRect(double x, double y, double width, double height) override;
    void fillPath(const wxGraphicsPath& path) override;
    void strokePath(const wxGraphicsPath& path) override;
    void strokeLines(const wxPoint2DDouble* points, std::size_t count) override;
    void fillStrokePath(const wxGraphicsPath& path) override;
    void strokeLine(double x1, double y1, double x2, double y2) override;
    void drawBitmap(const wxBitmap& bitmap, wxPoint2DDouble at) override;
    void drawText(const wxString& text, wxPoint2DDouble at) override;
    void drawRotatedText(const wxString& text, wxPoint2DDouble at, double radians) override;
    wxSize textExtent(const wxString& text) override;
    int lineHeight() override;
    void drawLine(wxPoint from, const wxPoint& to) override;
    void strokeRectPixels(const wxRect& rect) override;
    void fillRectPixels(const wxRect& rect) override;
    void setClip(const wxRect& rect) override;
    void setOffset(wxPoint2DDouble offset) override;

    // Lent, not handed over: the pointer is null before the first begin, and the next begin
    // destroys the context it refers to.
    wxGraphicsContext* context() const { return m_gc.get(); }

private:
    void beginDrawing(wxBitmap& target);
    void prepareText();
    void applyPen();

    // Declared before m_gc so that it is destroyed after the context that draws on it.
    wxMemoryDC m_dc;
    std::unique_ptr<wxGraphicsContext> m_gc;
    wxFont m_font;
    // Pen for the DC calls, also the source of the colour when applyPen builds the context's pen.
    wxPen m_pen;
    wxBrush m_brush;
    // Exact width for the context, because wxPen holds whole numbers only.
    double m_penWidth = 1;
    wxColour m_textColour = *wxBLACK;
};

}  // namespace vorn::gui::wx
