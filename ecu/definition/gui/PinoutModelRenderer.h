#pragma once
// Draws the cells of the pin-out table: the "Wire" column as a swatch of the
// wire's colours (solid, or striped diagonally, across, along, or once as a
// line), every other cell as its background for the grid to write its text
// on. The framework has no grid cell renderer base yet, so this is a small
// renderer of its own over a wxDC; a grid calls draw for each cell.

#include "ecu/definition/PinoutModel.h"
#include "framework/core/GuardedPtr.h"

#include <wx/colour.h>
#include <wx/gdicmn.h>

class wxDC;

namespace vorncom {

class PinoutModelRenderer : public vorn::RCObject {
public:
    // The model may be null: then every cell is only its background.
    explicit PinoutModelRenderer(PinoutModel* model) : m_model(model) {}

    // Fills the cell with the background and, for a Wire cell whose pin
    // still exists, draws the wire's swatch; false when there was no swatch
    // to draw (the grid then renders the cell's text itself).
    bool draw(wxDC& dc, const wxRect& cell, const vorn::ModelIndex& index, const wxColour& background,
              double contentScale = 1.0) const;

private:
    vorn::GuardedPtr<PinoutModel> m_model;
};

// The swatch of one wire in a cell, drawn over the cell's background.
void drawWireSwatch(wxDC& dc, const wxRect& cell, const PinWire& wire, const wxColour& background,
                    double contentScale = 1.0);

}  // namespace vorncom
