#pragma once
// A small line chart: layers that each draw one data set as a polyline,
// framed by generated axes on any side of a rectangle. The chart knows no
// window; it lays itself out into a rectangle and draws through a
// ChartRenderer. Chart2DView shows one chart in a panel with the data
// coordinates under the mouse in the main frame's status bar.
#include "framework/core/String.h"
#include "framework/core/Variant.h"
#include "framework/gui/chart/AxisTickGen.h"
#include "framework/gui/chart/ChartRenderer.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/Canvas.h"

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/geometry.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vorn::gui::wx {

struct ChartAxis : AxisRange {
    String title;
    bool horizontal = true;
    bool timeLabels = false;
    bool oppositeSide = false;
    bool gridLines = true;
    bool showLabels = true;
    bool showTitle = true;
    bool rotateLabels = false;
    bool rotateTitle = false;
    int32_t reserved[3] = {-1, -1, -1};
    ColourRgba reservedColours[3] = {{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}};
};

struct ChartDataDimension {
    std::function<double(double)> value;
    std::function<double(double)> inverse;
    std::shared_ptr<ChartAxis> axis;
};

class ChartDataSet {
public:
    ChartDataSet();
    virtual ~ChartDataSet() = default;

    String name;
    std::vector<ChartDataDimension> dimensions;
    double tStart = 0;
    double tEnd = 0;
    ColourRgba colour;
    double tStep = 1.0;

    // The first dimension on a horizontal axis, and on a vertical one.
    const ChartDataDimension* xDimension() const;
    const ChartDataDimension* yDimension() const;
};

class Chart2D;

class ChartLayer2D {
public:
    explicit ChartLayer2D(std::shared_ptr<ChartDataSet> set) : dataSet(std::move(set)) {}
    virtual ~ChartLayer2D() = default;
    virtual void draw(Chart2D& chart, ChartRenderer& renderer) = 0;

    std::shared_ptr<ChartDataSet> dataSet;
    double xScale = 1.0;
    double xOffset = 0;
    double yScale = 1.0;
    double yOffset = 0;
    std::vector<wxPoint2DDouble> points;
    double lineWidth = 2.0;
    bool straightLines = true;
};

class ChartLayer2DLine : public ChartLayer2D {
public:
    using ChartLayer2D::ChartLayer2D;
    void draw(Chart2D& chart, ChartRenderer& renderer) override;
    // The data coordinates of a client pixel, x rounded to the X axis's
    // resolution.
    std::pair<double, double> valueAt(const wxPoint& point) const;

    // The polyline handed to the renderer: points, or, when there are more
    // points than pixel columns, per column the first, lowest, highest and
    // last point, which strokes the same pixels.
    std::vector<wxPoint2DDouble> stroked;
    // Off: always stroke every point (the benchmark's peer).
    bool decimate = true;
};

struct Chart2DColours {
    Chart2DColours();
    ColourRgba background;
    ColourRgba plotBackground;
    ColourRgba text;
    ColourRgba minorGrid;
    ColourRgba majorGrid;
    ColourRgba zeroLine;
    ColourRgba ticks;
    ColourRgba frame;
};

struct ChartAxisLayout {
    std::shared_ptr<ChartAxis> axis;
    wxRect outerRect;
    wxRect ticksRect;
    wxRect titleRect;
    int32_t majorTickLength = 5;
    int32_t minorTickLength = 3;
    int32_t gap = 5;
    int32_t labelWidth = 0;
    int32_t labelHeight = 0;
    int32_t titleWidth = 0;
    int32_t titleHeight = 0;
    AxisTickGen ticks;
    wxFont labelFont;
    wxFont titleFont;
};

class Chart2D {
public:
    Chart2D();
    virtual ~Chart2D();
    Chart2D(const Chart2D&) = delete;
    Chart2D& operator=(const Chart2D&) = delete;

    virtual void clearLayers();
    virtual void addLayer(std::shared_ptr<ChartLayer2D> layer);
    virtual void rebuildAxes(ChartRenderer& renderer);
    virtual void invalidate();
    virtual void layout(const wxRect& rect, ChartRenderer& renderer);
    virtual void draw(ChartRenderer& renderer);
    virtual void drawBackground(ChartRenderer& renderer);
    virtual void drawOverlay(ChartRenderer& renderer);
    virtual void drawPlotArea(ChartRenderer& renderer);
    virtual void drawAxisTitles(ChartRenderer& renderer);
    virtual void drawLayers(ChartRenderer& renderer);
    virtual void drawFrame(ChartRenderer& renderer);
    virtual void layoutAxes(ChartRenderer& renderer);
    virtual void measureAxes(ChartRenderer& renderer);
    virtual void measureAxis(ChartRenderer& renderer, ChartAxisLayout& axis);
    virtual void drawAxis(ChartRenderer& renderer, ChartAxisLayout& axis);
    virtual void drawAxisTitle(ChartRenderer& renderer, ChartAxisLayout& axis);

    bool hasPlotArea() const { return plotRect.width > 0 && plotRect.height > 0; }
    // The axis record of a client axis, or null.
    ChartAxisLayout* layoutOf(const ChartAxis* axis) const;

    wxRect rect;
    wxRect plotRect;
    std::vector<std::shared_ptr<ChartLayer2D>> layers;
    Chart2DColours colours;
    wxFont normalFont;
    wxFont boldFont;
    int32_t reserved[2] = {-1, -1};
    int32_t axisGap = -1;
    std::vector<std::unique_ptr<ChartAxisLayout>> bottomAxes, topAxes, leftAxes, rightAxes;
    std::vector<ChartAxisLayout*> allAxes, xAxes, yAxes;
    std::shared_ptr<ChartAxisTickGenMetrics> metrics;
    String scratch;
    bool dirty = true;

protected:
    // Binds the renderer into the metrics for one call and restores the
    // previous binding when the call ends, also through an exception.
    class Binding {
    public:
        Binding(Chart2D& chart, ChartRenderer& renderer);
        ~Binding();
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

    private:
        ChartAxisTickGenMetrics& m_metrics;
        ChartRenderer* m_previous;
    };

private:
    void configureTicks();
    template <class F>
    void forEachSide(F f);
};

// Where Chart2DView writes its read-out: the main frame's status field 0 by
// default (nothing when there is no status bar); tests record it.
using StatusTextSink = std::function<void(const String&)>;
void setChartStatusTextSink(StatusTextSink sink);
void setChartStatusText(const String& text);

class Chart2DView : public Panel {
public:
    explicit Chart2DView(wxWindow* parent);
    ~Chart2DView() override;

    void addLayer(std::shared_ptr<ChartLayer2D> layer);
    void refreshChart();
    Chart2D& chart() { return m_chart; }
    Canvas& canvas() { return m_canvas; }
    // The read-out for a client point; empty outside the plot.
    String readOut(const wxPoint& point) const;

private:
    void paint(wxBitmap& bitmap);
    void onMotion(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);

    Canvas m_canvas;
    Chart2D m_chart;
    std::unique_ptr<ChartRenderer> m_renderer;
};

}  // namespace vorn::gui::wx
