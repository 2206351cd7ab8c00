/*
 * Paints a wire's colours into a table cell as an image built pixel by pixel and framed by an
 * outline. draw asks the model for the wire behind an index and hands it to drawWireSwatch, or
 * fills the cell itself when there is none. The swatch rectangle is kept in units of the device
 * context, while stripe periods and the outline offset are in bitmap pixels, which are
 * contentScale times finer.
 */
#include "ecu/definition/gui/PinoutModelRenderer.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>

namespace vorncom {

namespace {

// Blends a framework colour over an opaque background by its alpha.
void blendInto(unsigned char* rgb, uint32_t colour) {
    // Alpha sits in the top byte and red in the lowest, so byte i of the colour matches byte i of
    // the RGB pixel.
    const unsigned alpha = (colour >> 24) & 0xFF;
    for (int i = 0; i < 3; ++i) {
        const unsigned c = (colour >> (8 * i)) & 0xFF;
        // Adding 127 rounds to nearest: 201 at alpha 128 over 100 gives 38428 / 255 = 150.7,
        // stored as 151.
        rgb[i] = static_cast<unsigned char>((c * alpha + rgb[i] * (255 - alpha) + 127) / 255);
    }
}

}  // namespace

bool PinoutModelRenderer::draw(wxDC& dc, const wxRect& cell, const vorn::ModelIndex& index,
                               const wxColour& background, double contentScale) const {
    PinoutModel* model = m_model.get();
    const PinWire* wire = model ? model->wireAt(index) : nullptr;
    if (!wire) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(background));
        dc.DrawRectangle(cell);
        return false;
    }
    drawWireSwatch(dc, cell, *wire, background, contentScale);
    return true;
}

void drawWireSwatch(wxDC& dc, const wxRect& cell, const PinWire& wire, const wxColour& background,
                    double contentScale) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(cell);
    if (wire.colours.empty()) return;

    const int scale = vorn::gui::wx::dcScalePercent(dc);
    const int margin = scale * 5 / 100;
    wxRect swatch(cell.x + margin, cell.y, std::max(cell.width - 2 * margin, 0), cell.height);
    // The swatch is at most two thirds of a character high and centred: a character height of 15
    // gives a limit of 10, so in a cell 20 high the swatch starts 5 lower.
    const int limit = dc.GetCharHeight() * 2 / 3;
    if (swatch.height > limit) {
        swatch.y += (swatch.height - limit) / 2;
        swatch.height = limit;
    }
    if (swatch.width <= 0 || swatch.height <= 0) return;

    const double pixelScale = contentScale > 0 ? contentScale : 1.0;
    const int width = std::max(1, static_cast<int>(std::lround(swatch.width * pixelScale)));
    const int height = std::max(1, static_cast<int>(std::lround(swatch.height * pixelScale)));
    const double outline = pixelScale * scale / 100.0;

    // Stripe geometry in bitmap pixels: the period and the direction along
    // which the colours change.
    const bool striped = wire.colours.size() > 1 && wire.pattern != PinWire::Solid;
    double period = 0, turn = 0;
    switch (wire.pattern) {
    case PinWire::Diagonal:
        period = scale * 20 / 100 * pixelScale;
        turn = 45;
        break;
    case PinWire::Transverse:
        period = scale * 30 / 100 * pixelScale;
        turn = 90;
        break;
    // Line lands here too. With turn 0 the colours change down the height; a pattern other than
    // Line repeats them twice over it.
    default: period = height / 2.0; break;
    }
    if (period < 1) period = 1;
    const double radians = turn * 3.14159265358979323846 / 180.0;
    const double alongY = std::cos(radians), alongX = std::sin(radians);
    const std::vector<WireStripe> table = wireStripeTable(wire);

    wxImage image(width, height);
    unsigned char* data = image.GetData();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* rgb = data + 3 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
            rgb[0] = background.Red();
            rgb[1] = background.Green();
            rgb[2] = background.Blue();
            uint32_t colour = wire.colours.front();
            if (striped) {
                const double p = (x + 0.5) * alongX + (y + 0.5) * alongY;
                if (wire.pattern == PinWire::Line) {
                    // The colours once across one period after the outline.
                    if (p < outline)
                        colour = wire.colours.front();
                    else if (p >= outline + period)
                        colour = wire.colours.back();
                    else
                        colour = wireStripeColour(table, static_cast<int>((p - outline) / period * 256.0));
                } else {
                    // The phase stays below the period, so the table position stays within 0 to
                    // 255: with a transverse period of 30, x = 40 has phase 10.5 and position 89.
                    const double phase = std::fmod(p, period);
                    colour = wireStripeColour(table, static_cast<int>(phase / period * 256.0));
                }
            }
            blendInto(rgb, colour);
        }
    }
    // The scale tells wx how much finer the bitmap is than the device units, so it covers the
    // swatch instead of growing by contentScale.
    dc.DrawBitmap(wxBitmap(image, -1, pixelScale), swatch.x, swatch.y);

    const wxColour outlineColour = vorn::gui::wx::contrastingTextColour(background);
    // Dividing by pixelScale returns to device units; at 150 percent the width is 1.5, rounded to
    // 2. The frame comes after the bitmap, which would otherwise cover it.
    dc.SetPen(wxPen(outlineColour, std::max(1, static_cast<int>(std::lround(outline / pixelScale)))));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(swatch);
}

}  // namespace vorncom
