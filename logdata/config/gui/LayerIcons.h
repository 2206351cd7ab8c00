#pragma once
// The icons of the layer positions: a rounded swatch of the style's own
// colour, with the position's number (position + 1) in black or white by
// the colour's brightness, drawn at a window's scale. The lane legend draws
// the same numbered swatch into a device context.

#include "framework/gui/controls/Icon.h"
#include "logdata/config/Layers.h"

#include <cstdint>
#include <vector>

class wxBitmap;
class wxDC;
class wxPoint;

namespace yev {

// 16 x scalePercent / 100 pixels square.
int layerIconSize(int scalePercent);
void drawSwatch(int scalePercent, wxBitmap& bitmap, uint32_t colour);
void drawNumberedSwatch(int scalePercent, wxBitmap& bitmap, uint32_t position, uint32_t colour);
void drawLegendSwatch(int scalePercent, wxDC& dc, uint32_t position, const wxPoint& point, uint32_t colour);

struct LayerIconRecord {
    vorn::gui::wx::Icon numbered;
    vorn::gui::wx::Icon plain;
    uint32_t drawnColour = 0xFF000000u;  // opaque black
    int drawnScale = 0;
};

// The icons of the positions of one yev::Layers, redrawn when a style's
// colour or the scale changed since they were drawn.
class LayerIcons {
public:
    LayerIcons(Layers& layers, int scalePercent) : m_layers(layers), m_scale(scalePercent) {}

    void setScalePercent(int scalePercent) { m_scale = scalePercent; }
    // Refreshes every record up to the position first.
    const LayerIconRecord& icons(uint32_t position);
    // The numbered icon of the layer's position in the current set; an
    // empty icon for a layer not in it.
    vorn::gui::wx::Icon iconFor(const Layer* layer);

private:
    Layers& m_layers;
    int m_scale;
    std::vector<LayerIconRecord> m_records;
};

}  // namespace yev
