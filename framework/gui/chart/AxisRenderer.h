#pragma once
// One axis of a plot drawn with a plain wxDC: grid lines across the plot,
// tick marks just outside it, labels beyond the ticks; and the space the
// labels and ticks take, so the owner can shrink its plot rectangle.
#include "framework/core/String.h"
#include "framework/gui/chart/AxisTickGen.h"
#include "framework/gui/controls/CoreTypes.h"

#include <wx/gdicmn.h>

#include <functional>

class wxDC;

namespace vorn::gui::wx {

struct AxisRendererStyle {
    AxisRendererStyle();
    bool horizontal = true;
    bool oppositeSide = false;
    bool gridLines = true;
    bool showLabels = true;
    int32_t minorTickLength = 2;
    int32_t majorTickLength = 4;
    int32_t labelGap = 2;
    SmartColour minorGridColour;
    SmartColour majorGridColour;
    SmartColour tickColour;
};

class AxisRenderer {
public:
    AxisRenderer();
    virtual ~AxisRenderer() = default;

    void setRange(double min, double max);
    void setMinorGridColour(const SmartColour& colour) { style.minorGridColour = colour; }
    void setMajorGridColour(const SmartColour& colour) { style.majorGridColour = colour; }
    void setTickColour(const SmartColour& colour) { style.tickColour = colour; }

    bool configureTicks(wxDC& dc, const wxRect& plot);
    void drawMinorGrid(wxDC& dc, const wxRect& plot);
    void drawMajorGrid(wxDC& dc, const wxRect& plot);
    void drawTicks(wxDC& dc, const wxRect& plot);
    void draw(wxDC& dc, const wxRect& plot);
    wxRect measure(wxDC& dc, const wxRect& plot);

    AxisRange range;
    bool timeLabels = false;
    AxisRendererStyle style;
    String scratch;
    AxisTickGen ticks;

private:
    struct WalkedTick {
        int x, y, x0, y0, length;
        bool labelled;
        wxRect label;
    };
    void drawGrid(wxDC& dc, const wxRect& plot, bool minor);
    void walk(wxDC& dc, const wxRect& plot, const std::function<void(const WalkedTick&)>& visit);
};

}  // namespace vorn::gui::wx
