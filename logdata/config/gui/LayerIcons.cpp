/*
 * Draws the layer swatches into transparent bitmaps and keeps finished icons per layer position.
 * Drawing follows a fixed order: make the bitmap, paint while a memory DC holds it, and set its
 * scale factor after the DC is gone. LayerIcons::icons compares each record with the current
 * colour and scale and redraws only what differs; iconFor finds a layer's position and takes its
 * icon from there.
 */
#include "logdata/config/gui/LayerIcons.h"

#include "framework/core/SmartColour.h"
#include "logdata/config/Palette.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <algorithm>
#include <memory>

namespace yev {

namespace {

wxColour wxFromPacked(uint32_t packed) {
    const vorn::ColourRgba c = vorn::unpackRgba(packed);
    return wxColour(c.red, c.green, c.blue, c.alpha);
}

wxBitmap transparentBitmap(int size) {
    wxImage image(size, size);
    image.InitAlpha();
    // InitAlpha makes an image without a mask opaque, so the alpha values are cleared explicitly.
    std::fill_n(image.GetAlpha(), std::size_t(size) * std::size_t(size), static_cast<unsigned char>(0));
    return wxBitmap(image, 32);
}

void paintSwatch(wxGraphicsContext& gc, int scalePercent, int x, int y, uint32_t colour) {
    const int size = layerIconSize(scalePercent);
    // The inset is cut to whole pixels while the radius keeps its fraction: 125 percent gives 2
    // and 2.5. At 150 percent a 24 pixel icon gets an inset of 3 and a swatch of 18.
    const int inset = 2 * scalePercent / 100;
    const double radius = 2.0 * scalePercent / 100.0;
    gc.SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc.SetBrush(wxBrush(wxFromPacked(colour)));
    gc.SetPen(wxPen(*wxBLACK, 1));
    // Edges on the pixel borders: half a pixel outside the pixel centres.
    gc.DrawRoundedRectangle(x + inset, y + inset, size - 2 * inset, size - 2 * inset, radius);
}

void paintNumber(wxGraphicsContext& gc, int scalePercent, int x, int y, uint32_t position, uint32_t colour) {
    const int size = layerIconSize(scalePercent);
    const vorn::ColourRgba c = vorn::unpackRgba(colour);
    // The weights add up to 1, so the brightness lies between 0 and 255. Pure yellow gives about
    // 226 and a black digit, pure blue about 29 and a white one. Alpha plays no part.
    const double luma = 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // The digit's height is 60 percent of the icon, cut to whole pixels: 9 for 16. Width 0 leaves
    // the width to the font, and the minimum of 1 keeps the height from becoming 0.
    font.SetPixelSize(wxSize(0, std::max(1, size * 60 / 100)));
    gc.SetFont(font, luma > 127 ? *wxBLACK : *wxWHITE);
    const wxString text = wxString::Format("%u", unsigned(position + 1));
    double w = 0, h = 0;
    gc.GetTextExtent(text, &w, &h);
    gc.DrawText(text, x + (size - w) / 2, y + (size - h) / 2);
}

// Every pixel inside the rectangle shrunk by 3 x p / 100 becomes opaque, so
// that the anti-aliased digit does not show the background through it.
void makeInsideOpaque(wxBitmap& bitmap, int scalePercent) {
    wxImage image = bitmap.ConvertToImage();
    if (!image.HasAlpha()) return;
    // At 100 percent the inset is 3, so pixels 3 to 12 of 16 become opaque in each direction,
    // while the rounded corners and the edge keep their alpha.
    const int inset = 3 * scalePercent / 100;
    for (int y = inset; y < image.GetHeight() - inset; ++y)
        for (int x = inset; x < image.GetWidth() - inset; ++x) image.SetAlpha(x, y, 255);
    bitmap = wxBitmap(image, 32);
}

// The factor tells wxWidgets the logical size: 24 pixels at 150 percent count as 16.
void finish(wxBitmap& bitmap, int scalePercent) { bitmap.SetScaleFactor(scalePercent / 100.0); }

}  // namespace

// Cut to whole pixels, 20 at 125 percent; at least 1, so that a bitmap can be made even for scale
// 0.
int layerIconSize(int scalePercent) { return std::max(1, 16 * scalePercent / 100); }

void drawSwatch(int scalePercent, wxBitmap& bitmap, uint32_t colour) {
    bitmap = transparentBitmap(layerIconSize(scalePercent));
    {
        // The block ends the graphics context and then the DC, which lets go of the bitmap before
        // it is used further. If no context can be made, the bitmap stays transparent.
        wxMemoryDC dc(bitmap);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) paintSwatch(*gc, scalePercent, 0, 0, colour);
    }
    finish(bitmap, scalePercent);
}

void drawNumberedSwatch(int scalePercent, wxBitmap& bitmap, uint32_t position, uint32_t colour) {
    bitmap = transparentBitmap(layerIconSize(scalePercent));
    {
        wxMemoryDC dc(bitmap);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) {
            paintSwatch(*gc, scalePercent, 0, 0, colour);
            paintNumber(*gc, scalePercent, 0, 0, position, colour);
        }
    }
    // Must come before finish(), because it replaces the bitmap with one made from an image, which
    // would lose the scale factor.
    makeInsideOpaque(bitmap, scalePercent);
    finish(bitmap, scalePercent);
}

void drawLegendSwatch(int scalePercent, wxDC& dc, uint32_t position, const wxPoint& point, uint32_t colour) {
    wxBitmap bitmap;
    drawNumberedSwatch(scalePercent, bitmap, position, colour);
    // With a factor of 1 the bitmap's pixels count as DC units, so 24 pixels at 150 percent are
    // drawn 24 units wide and not 16.
    bitmap.SetScaleFactor(1.0);
    dc.DrawBitmap(bitmap, point, true);
}

const LayerIconRecord& LayerIcons::icons(uint32_t position) {
    // Growing the vector can move the records, so a returned reference holds only until a call
    // with a higher position.
    if (m_records.size() <= position) m_records.resize(std::size_t(position) + 1);
    for (uint32_t p = 0; p <= position; ++p) {
        LayerIconRecord& record = m_records[p];
        const uint32_t colour = packedColour(*m_layers.styleColour(p));
        // A new record has no icon yet and is always drawn. A scale set through setScalePercent
        // takes effect here, on the next request.
        if (!record.numbered.hasSource() || record.drawnColour != colour || record.drawnScale != m_scale) {
            wxBitmap numbered, plain;
            drawNumberedSwatch(m_scale, numbered, p, colour);
            drawSwatch(m_scale, plain, colour);
            record.numbered = vorn::gui::wx::Icon(numbered);
            record.plain = vorn::gui::wx::Icon(plain);
            record.drawnColour = colour;
            record.drawnScale = m_scale;
        }
    }
    return m_records[position];
}

vorn::gui::wx::Icon LayerIcons::iconFor(const Layer* layer) {
    LayerModel* model = m_layers.currentLayerModel();
    if (!layer || !model) return vorn::gui::wx::Icon();
    // Layers are compared by address, and the index in the current model is the position.
    for (int i = 0; i < model->count(); ++i)
        if (model->items[std::size_t(i)].get() == layer) return icons(uint32_t(i)).numbered;
    return vorn::gui::wx::Icon();
}

}  // namespace yev
