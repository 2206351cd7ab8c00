#pragma once
// Paints one lane of a log view onto a device context: the background, the
// vertical value axes with their grid lines, the plot area drawn
// anti-aliased into an RGBA buffer and copied to the device, the legend,
// the dashed marker lines and the "Generating Preview..." notice. Colours
// come from the theme by name. GUI thread only.

#include "logdata/view/LaneStroke.h"
#include "logdata/view/LogLane.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class wxDC;

namespace yev {

// The theme's graph colours a lane reads, resolved once per paint; a name
// the theme does not know keeps the fallback given here.
struct LaneThemeColours {
    wxColour marginText{255, 255, 255};
    wxColour text{0, 0, 0};
    wxColour axis{0, 0, 0};
    wxColour minorGrid{230, 230, 230};
    wxColour majorGrid{200, 200, 200};
    wxColour zeroGrid{128, 128, 128};
    wxColour laneHighlight{51, 153, 255};
    wxColour legend{255, 255, 224};
    wxColour legendText{0, 0, 0};
    wxColour selection{51, 153, 255};
    wxColour alarm{255, 0, 0};
    wxColour alarmBounds{255, 0, 0};
    wxColour flash{255, 0, 255};
    wxColour lapMarker{0, 0, 0};

    static LaneThemeColours fromTheme();
};

// A dashed vertical line over a lane at a column of its plot rectangle.
struct LaneMarkerLine {
    int32_t column = 0;
    wxColour colour;
};

// What one paint of a lane needs of its view beyond the lane itself.
struct LanePaintRequest {
    // The view's range, selection, shading and flashing; its colours are
    // filled from the theme by the painter.
    LanePaintStyle style;
    wxColour background{255, 255, 255};
    wxFont font;
    // Columns of the plot rectangle where the view's horizontal axis has
    // ticks, and whether each is minor.
    struct GridColumn {
        int32_t column = 0;
        bool minor = false;
    };
    std::vector<GridColumn> verticalGrid;
    bool showMarkers = false;
    std::vector<LaneMarkerLine> markers;
    // Layers drawn: 1 without layers.
    uint32_t layerCount = 1;
    // The part of the canvas being repainted; empty means all of it.
    wxRect update;
    // The caller holds what the lane's last paint drew onto its device:
    // when nothing the paint reads changed, the painter draws nothing and
    // says so in unchanged.
    bool keepsRow = false;
    bool unchanged = false;
    // Set by a paint that draws while the caller keeps the row: its margin
    // (left of the lane's draw rectangle, where the value axes stand) came
    // out as the last paint drew it and is left alone, by the hook too.
    bool marginKept = false;
    // A lane whose plot must be drawn again is left for a later paint (and
    // deferred says so), so that repaints asked for in a burst stroke once.
    bool deferPlots = false;
    bool deferred = false;
    // Called once the painter knows it draws, before it draws; covered is
    // then the part of the lane its picture covers whole (empty for none),
    // which the hook need not clear.
    std::function<void(wxDC&)> beforeDrawing;
    wxRect covered;
};

class LogLanePainter {
public:
    LogLanePainter() = default;
    LogLanePainter(const LogLanePainter&) = delete;
    LogLanePainter& operator=(const LogLanePainter&) = delete;

    // Where the last paint drew the axes' labels, in the device's pixels.
    const std::vector<wxRect>& axisLabelRects() const { return m_axisLabels; }

    // True when a trace had nothing to show yet while still plotting.
    bool paint(wxDC& dc, LogLane& lane, LanePaintRequest& request);

    // The RGBA buffer (bytes red, green, blue, alpha) onto the device at
    // (x, y), opaque.
    static void copyToDevice(wxDC& dc, const uint8_t* rgba, int32_t width, int32_t height, int32_t x, int32_t y);
    // The same into bitmap, made again only when its size differs.
    static void toBitmap(const uint8_t* rgba, int32_t width, int32_t height, wxBitmap& bitmap);
    // The same, rows [top, bottom) taken from band (of rgba's layout).
    static void toBitmap(const uint8_t* rgba, const uint8_t* band, int32_t top, int32_t bottom, int32_t width,
                         int32_t height, wxBitmap& bitmap);

    // The RGBA buffer, rows [top, bottom) from band, onto the device at
    // (x, y), opaque and within the device's clipping box: straight into
    // the bitmap of a memory device without a transformation, else through
    // a bitmap of its own.
    void toDevice(wxDC& dc, const uint8_t* rgba, const uint8_t* band, int32_t top, int32_t bottom, int32_t width,
                  int32_t height, int32_t x, int32_t y);

    // The legend's outer box of the last paint, in canvas coordinates.
    const wxRect& legendArea() const { return m_legendArea; }

    // The lane's picture as RGBA pixels (its image's), made from its calls
    // when the last paint put it straight onto the device.
    const std::vector<uint8_t>& keptPixels(LogLane& lane);

private:
    struct AxisSpec {
        double minimum = 0.0;
        double maximum = 1.0;
        int32_t column = 0;
        bool drawAxis = true;
        bool drawHLines = true;
        // Pixel extent of the axis.
        int32_t top = 0;
        int32_t bottom = 0;
        wxColour colour;
        bool own = false;
    };
    // The calls of the plot picture (background, grid, the lane's plot)
    // into m_ops; true when a trace had nothing to show yet.
    bool recordPlot(LogLane& lane, const LanePaintRequest& request, const LaneThemeColours& theme,
                    LanePaintStyle& style);
    // The recorded calls onto the device through the lane's image: shown
    // again when they are the image's, else drawn and kept, or, when they
    // were recorded while the lane waited for plots of a new range
    // (waiting), the image moved and stretched to it (true then).
    bool showPlot(wxDC& dc, LogLane& lane, const LanePaintStyle& style, bool waiting);
    // The image's pixels made from its calls, unless they are kept.
    void keepPixels(LanePlotImage& image);
    void beginRow(wxDC& dc, LogLane& lane, LanePaintRequest& request, const wxRect& plotArea, bool covered,
                  const std::wstring& marginKey);
    void drawAxes(wxDC& dc, LogLane& lane, const LanePaintRequest& request, const LaneThemeColours& theme);
    void drawAxis(wxDC& dc, LogLane& lane, const AxisSpec& axis, const LanePaintRequest& request,
                  const LaneThemeColours& theme);
    // Box, highlight and swatches into the buffer (origin at the plot
    // rectangle); texts after the copy.
    void layoutLegend(wxDC& dc, LogLane& lane, const LanePaintRequest& request);
    void paintLegendPixels(LogLane& lane, const LaneThemeColours& theme);
    void paintLegendTexts(wxDC& dc, LogLane& lane, const LaneThemeColours& theme);

    // The grid under the plot: drawn into the buffer after its background,
    // so the anti-aliased layers lie over it. Rows in canvas coordinates.
    void paintGridPixels(LogLane& lane, const LanePaintRequest& request, const LaneThemeColours& theme);
    struct GridRow {
        int32_t y = 0;
        bool minor = false;
        bool zero = false;
    };
    std::vector<GridRow> m_gridRows;
    // Off while the axes are only measured (grid rows and the key).
    bool m_drawing = true;
    std::wstring m_key;
    void keyOf(LogLane& lane, const LanePaintRequest& request, const LaneThemeColours& theme, bool pending);

    // The device's extent of text in its font, kept by the device's kind,
    // scale and font: a lane's legend and axes measure the same few texts at
    // every paint.
    void textExtent(wxDC& dc, const wxString& text, wxCoord& width, wxCoord& height);
    std::unordered_map<std::wstring, wxSize> m_extents;

    LaneStroker m_stroker;
    std::vector<uint8_t> m_pixels;
    std::vector<StrokeOp> m_ops;
    std::vector<StrokeOp> m_legendOps;
    wxBitmap m_scratch;
    std::vector<wxRect> m_gridRects;
    std::vector<wxRect> m_axisLabels;
    ColumnMarks m_markerColumns;
    wxRect m_legendArea;
    // Legend layout of the current paint.
    struct LegendLayout {
        bool layered = false;
        bool delta = false;
        int32_t rowHeight = 0;
        int32_t nameX = 0;
        int32_t valueX = 0;
        int32_t layerX = 0;
        int32_t deltaX = 0;
        wxRect box;
    } m_legend;
};

}  // namespace yev
