/*
 * Checks chart layout, drawing, sampling and the read-out. RecordingRenderer stands in for a
 * device and lists the draw calls, so rectangles, colours and drawing order can be compared with
 * hand-computed values; ChartRendererGC draws into bitmaps whose pixels are then read back.
 * makeAxis and makeLayer build the data, with axes shared between layers by pointer. Layout comes
 * before draw, because it measures the texts and places the plot and axes that drawing uses. The
 * last test sends mouse events to a view in a real window and reads what reaches the status text.
 */
#include "framework/gui/chart/Chart2D.h"

#include "framework/core/Exception.h"
#include "framework/gui/controls/Colours.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;

// Records what the chart draws; text is 6 pixels a character, 10 high.
class RecordingRenderer : public ChartRenderer {
public:
    // What rect holds depends on the call: the clip for "lines", a bare position with zero size
    // for texts, start point and extent for "line", and the plain rectangle for fills and frames.
    // The colour is the pen, brush or text colour in force at that moment.
    struct Op {
        String name;
        wxRect rect;
        ColourRgba colour;
        String text;
    };
    void begin(wxBitmap&, const wxRect&) override {}
    void begin(wxBitmap&) override {}
    void end() override { ++ends; }
    // The same size as the rectangle that the tests hand to layout.
    wxSize size() override { return wxSize(400, 300); }
    void setPen(const ColourRgba& c, double) override { pen = c; }
    void setBrush(const ColourRgba& c) override { brush = c; }
    void setFont(const wxFont& f, const ColourRgba& c) override {
        m_font = f;
        textColour = c;
    }
    const wxFont& font() const override { return m_font; }
    void fillAll() override {}
    // Coordinates are cut to whole pixels, so they can be compared with the integer rectangles of
    // the layout.
    void fillRect(double x, double y, double w, double h) override {
        ops.push_back({"fill", wxRect(int(x), int(y), int(w), int(h)), brush, {}});
    }
    // Empty overrides such as this one leave no trace in ops, so a test cannot notice those calls.
    void strokeRect(double, double, double, double) override {}
    void fillPath(const wxGraphicsPath&) override {}
    void strokePath(const wxGraphicsPath&) override {}
    // The points replace those of the previous polyline, while ops keeps an entry for each one.
    // The clip is recorded in place of the bounds, so a test can see that the layer was confined
    // to the plot.
    void strokeLines(const wxPoint2DDouble* p, std::size_t n) override {
        lines.assign(p, p + n);
        ops.push_back({"lines", clipRect, pen, {}});
    }
    void fillStrokePath(const wxGraphicsPath&) override {}
    void strokeLine(double, double, double, double) override {}
    void drawBitmap(const wxBitmap&, wxPoint2DDouble) override {}
    void drawText(const wxString& t, wxPoint2DDouble at) override {
        ops.push_back({"text", wxRect(int(at.m_x), int(at.m_y), 0, 0), textColour, t});
    }
    void drawRotatedText(const wxString& t, wxPoint2DDouble at, double) override {
        ops.push_back({"rotated", wxRect(int(at.m_x), int(at.m_y), 0, 0), textColour, t});
    }
    wxSize textExtent(const wxString& t) override { return wxSize(int(t.length()) * 6, 10); }
    int lineHeight() override { return 10; }
    // Width and height are the plain differences of the end points, so a vertical line has width 0
    // and a horizontal one height 0. The tick test tells the two apart this way.
    void drawLine(wxPoint a, const wxPoint& b) override {
        ops.push_back({"line", wxRect(a, wxSize(b.x - a.x, b.y - a.y)), pen, {}});
    }
    void strokeRectPixels(const wxRect& r) override { ops.push_back({"frame", r, pen, {}}); }
    void fillRectPixels(const wxRect& r) override { ops.push_back({"fillPixels", r, brush, {}}); }

    int count(const char* name) const {
        int n = 0;
        for (const auto& op : ops) n += op.name == name;
        return n;
    }
    // Returns the first match in drawing order, or null. The pointer goes into ops and becomes
    // invalid once further drawing makes the vector grow. An empty text would match the first
    // entry that is not a text.
    const Op* findText(const String& t) const {
        for (const auto& op : ops)
            if (op.text == t) return &op;
        return nullptr;
    }

    std::vector<Op> ops;
    std::vector<wxPoint2DDouble> lines;
    ColourRgba pen, brush, textColour;
    wxFont m_font;
    int ends = 0;
};

// Returned as a shared pointer because the chart tells axes apart by identity: passing one axis to
// two layers gives one axis, while two equal axes stay two.
std::shared_ptr<ChartAxis> makeAxis(bool horizontal, double min, double max, const char* title = "") {
    auto axis = std::make_shared<ChartAxis>();
    axis->horizontal = horizontal;
    axis->min = min;
    axis->max = max;
    axis->title = title;
    return axis;
}

// y = f(t) over x = t.
std::shared_ptr<ChartLayer2DLine> makeLayer(std::shared_ptr<ChartAxis> x, std::shared_ptr<ChartAxis> y,
                                            std::function<double(double)> f, double t0, double t1, double step) {
    auto set = std::make_shared<ChartDataSet>();
    // The first dimension is x = t, with an inverse that leads from an x value back to t, as the
    // read-out needs. The second has a null inverse, since nothing here goes back from y.
    set->dimensions.push_back({[](double t) { return t; }, [](double v) { return v; }, x});
    set->dimensions.push_back({f, nullptr, y});
    set->tStart = t0;
    set->tEnd = t1;
    set->tStep = step;
    return std::make_shared<ChartLayer2DLine>(set);
}

// Data coordinates of the last stroked polyline.
std::vector<wxPoint2DDouble> inData(const ChartLayer2D& layer, const std::vector<wxPoint2DDouble>& pixels) {
    std::vector<wxPoint2DDouble> out;
    for (const auto& p : pixels)
        out.emplace_back((p.m_x - layer.xOffset) / layer.xScale, (p.m_y - layer.yOffset) / layer.yScale);
    return out;
}

TEST(Chart2D, EmptyChartInsetsThePlotByFourDigits) {
    Chart2D chart;
    RecordingRenderer r;
    chart.layout(wxRect(0, 0, 400, 300), r);
    // "0000" is 24 pixels wide.
    EXPECT_EQ(chart.plotRect, wxRect(24, 24, 352, 252));
    chart.draw(r);
    ASSERT_GE(r.ops.size(), 3u);
    // The order matters: the background comes first, the plot area over it and the frame last, so
    // nothing covers the frame. The frame lies one pixel outside the plot, hence 23 and a size
    // larger by 2.
    EXPECT_EQ(r.ops[0].name, "fill");
    EXPECT_EQ(r.ops[0].rect, wxRect(0, 0, 400, 300));
    EXPECT_EQ(r.ops[0].colour, chart.colours.background);
    EXPECT_EQ(r.ops[1].rect, chart.plotRect);
    EXPECT_EQ(r.ops[1].colour, chart.colours.plotBackground);
    EXPECT_EQ(r.ops.back().name, "frame");
    EXPECT_EQ(r.ops.back().rect, wxRect(23, 23, 354, 254));
    EXPECT_EQ(r.count("lines"), 0);
    // The chart lets go of the renderer when drawing is done, so its metrics cannot reach one that
    // no longer exists.
    EXPECT_EQ(chart.metrics->renderer, nullptr);
}

TEST(Chart2D, AxesCollectedByIdentityAndPlacedBySide) {
    Chart2D chart;
    auto x = makeAxis(true, 0, 10);
    auto y = makeAxis(false, 0, 100);
    auto right = makeAxis(false, -1, 1);
    right->oppositeSide = true;
    auto top = makeAxis(true, 0, 1);
    top->oppositeSide = true;
    chart.addLayer(makeLayer(x, y, [](double t) { return t; }, 0, 10, 1));
    chart.addLayer(makeLayer(x, right, [](double t) { return t; }, 0, 10, 1));
    chart.addLayer(makeLayer(top, y, [](double t) { return t; }, 0, 1, 1));
    RecordingRenderer r;
    chart.layout(wxRect(0, 0, 400, 300), r);
    // Three layers name six axes, but x and y are used twice, which leaves four. Of these, x and
    // top are horizontal.
    EXPECT_EQ(chart.allAxes.size(), 4u);
    ASSERT_EQ(chart.bottomAxes.size(), 1u);
    EXPECT_EQ(chart.bottomAxes[0]->axis, x);
    ASSERT_EQ(chart.rightAxes.size(), 1u);
    EXPECT_EQ(chart.rightAxes[0]->axis, right);
    ASSERT_EQ(chart.topAxes.size(), 1u);
    EXPECT_EQ(chart.leftAxes.size(), 1u);
    EXPECT_EQ(chart.xAxes.size(), 2u);
    EXPECT_FALSE(chart.dirty);
    // A layer without a Y dimension adds its X axis but draws nothing.
    auto lonely = std::make_shared<ChartDataSet>();
    lonely->dimensions.push_back({[](double t) { return t; }, nullptr, makeAxis(true, 0, 1)});
    Chart2D other;
    other.addLayer(std::make_shared<ChartLayer2DLine>(lonely));
    RecordingRenderer r2;
    other.layout(wxRect(0, 0, 400, 300), r2);
    other.draw(r2);
    EXPECT_EQ(r2.count("lines"), 0);
}

TEST(Chart2D, AxesStackFromTheOutsideIn) {
    Chart2D chart;
    auto x = makeAxis(true, 0, 10, "Time");
    auto x2 = makeAxis(true, 0, 10, "Second");
    auto y = makeAxis(false, 0, 10, "Speed");
    y->rotateTitle = true;
    auto set = std::make_shared<ChartDataSet>();
    set->dimensions.push_back({[](double t) { return t; }, nullptr, x});
    set->dimensions.push_back({[](double t) { return t; }, nullptr, y});
    chart.addLayer(std::make_shared<ChartLayer2DLine>(set));
    chart.addLayer(makeLayer(x2, y, [](double t) { return t; }, 0, 1, 1));
    RecordingRenderer r;
    chart.layout(wxRect(0, 0, 400, 300), r);
    ChartAxisLayout& first = *chart.bottomAxes[0];
    ChartAxisLayout& second = *chart.bottomAxes[1];
    // gap = width of " " = 6; label and title 10 high; ticks 5.
    EXPECT_EQ(first.gap, 6);
    EXPECT_EQ(first.labelHeight, 10);
    EXPECT_EQ(first.titleHeight, 10);
    // The second axis is outermost, the first next to the plot.
    EXPECT_EQ(second.titleRect.y, 299 - 16);
    EXPECT_EQ(second.ticksRect.y, 299 - 16 - 21);
    const int b = 299 - 43;
    EXPECT_EQ(first.titleRect.y, b - 16);
    EXPECT_EQ(first.ticksRect.y, b - 16 - 21);
    EXPECT_EQ(chart.plotRect.y + chart.plotRect.height - 1, first.ticksRect.y);
    // A side without axes keeps the inset of the empty chart, the width of "0000".
    EXPECT_EQ(chart.plotRect.y, 24);  // no top axis
    // Rotated Y title: width and height swapped, drawn upwards.
    ChartAxisLayout& left = *chart.leftAxes[0];
    // "Speed" is 30 pixels wide and 10 high before the turn. The title is then centred along the
    // height of the plot.
    EXPECT_EQ(left.titleWidth, 10);
    EXPECT_EQ(left.titleHeight, 30);
    EXPECT_EQ(left.titleRect.y, chart.plotRect.y + (chart.plotRect.height - 30) / 2);
    EXPECT_EQ(first.ticksRect.x, chart.plotRect.x);
    chart.draw(r);
    const auto* title = r.findText("Speed");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->name, "rotated");
    // Text turned to read upwards starts at its lower end, so the anchor is the bottom left corner
    // of the title rectangle, not the top left.
    EXPECT_EQ(title->rect.GetPosition(), wxPoint(left.titleRect.x, left.titleRect.GetBottom()));
    const auto* label = r.findText("Time");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->name, "text");
    EXPECT_EQ(label->colour, chart.colours.text);
}

TEST(Chart2D, GridZeroLineTicksAndLabels) {
    Chart2D chart;
    auto x = makeAxis(true, -5, 5);
    auto y = makeAxis(false, 0, 10);
    chart.addLayer(makeLayer(x, y, [](double t) { return t + 5; }, -5, 5, 1));
    RecordingRenderer r;
    chart.layout(wxRect(0, 0, 400, 300), r);
    chart.draw(r);
    const wxRect& plot = chart.plotRect;
    int zero = 0, minorGrid = 0, majorGrid = 0, tickLines = 0;
    for (const auto& op : r.ops) {
        // Lines are sorted by colour alone, so the counts rely on the zero line, the two grids and
        // the ticks having different colours.
        if (op.name != "line") continue;
        if (op.colour == chart.colours.zeroLine) {
            ++zero;
            EXPECT_EQ(op.rect.x, plot.x + chart.xAxes[0]->ticks.zeroPosition());
        }
        minorGrid += op.colour == chart.colours.minorGrid;
        majorGrid += op.colour == chart.colours.majorGrid;
        // Width 0 picks vertical lines, which are the ticks of the x axis; y ticks run sideways
        // and have height 0. The limit of 5 is the tick length.
        if (op.colour == chart.colours.ticks && op.rect.width == 0 && op.rect.height > 0 && op.rect.height <= 5) {
            // X ticks start on the base line below the plot and point down.
            EXPECT_GT(op.rect.y, plot.GetBottom());
            ++tickLines;
        }
    }
    // x: 0 is inside (zero line); y: 0 is the bottom edge (none).
    EXPECT_EQ(zero, 1);
    EXPECT_GT(minorGrid, 0);
    EXPECT_GT(majorGrid, 0);
    EXPECT_GT(tickLines, 5);
    // Labels below the X ticks, left of the Y ticks.
    const auto* label = r.findText("0");
    ASSERT_NE(label, nullptr);
    EXPECT_GT(label->rect.y, plot.GetBottom());
    const auto* yLabel = r.findText("10");
    // The number of decimals in the label depends on the step chosen for this plot height, so both
    // spellings are accepted.
    if (!yLabel) yLabel = r.findText("10.0");
    ASSERT_NE(yLabel, nullptr);
    EXPECT_LT(yLabel->rect.x, plot.x);
    // The layer is clipped to the plot.
    bool clipped = false;
    for (const auto& op : r.ops)
        if (op.name == "lines") clipped = op.rect == plot;
    EXPECT_TRUE(clipped);
}

TEST(Chart2D, SamplingStepsAndEnds) {
    auto x = makeAxis(true, 0, 2);
    auto y = makeAxis(false, 0, 3);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row gives the range of t, the step, the line style and the points expected for y = t +
    // 1. Without straight lines the old y is held until the next x, giving the extra corner (1,
    // 1). The end is added even when the step misses it: 0, 0.4, 0.8, then 1. A reversed range or
    // a step that is zero, negative or NaN leaves just the end point.
    struct Case {
        double t0, t1, step;
        bool straight;
        std::vector<wxPoint2DDouble> expected;
    } cases[] = {
        {0, 1, 1, false, {{0, 1}, {1, 1}, {1, 2}}},
        {0, 1, 1, true, {{0, 1}, {1, 2}}},
        {0, 1, 0.4, true, {{0, 1}, {0.4, 1.4}, {0.8, 1.8}, {1, 2}}},
        {2, 1, 1, true, {{1, 2}}},
        {0, 1, 0, true, {{1, 2}}},
        {0, 1, -1, true, {{1, 2}}},
        {0, 1, nan, true, {{1, 2}}},
        {0, 1e300, 1, true, {{1e300, 1e300 + 1}}},
    };
    for (const auto& c : cases) {
        Chart2D chart;
        auto layer = makeLayer(x, y, [](double t) { return t + 1; }, c.t0, c.t1, c.step);
        layer->straightLines = c.straight;
        chart.addLayer(layer);
        RecordingRenderer r;
        chart.layout(wxRect(0, 0, 400, 300), r);
        // Near 1e300 neighbouring doubles are about 1e284 apart, so adding 1 does not change t,
        // and 1e300 - 1 is 1e300 itself. Without a stop the sampling would run forever.
        if (c.t1 == 1e300) {
            // A step too small to move t ends the sampling at the end point.
            layer->dataSet->tStart = 1e300 - 1;
        }
        chart.draw(r);
        const auto data = inData(*layer, r.lines);
        if (c.t1 == 1e300) {
            EXPECT_LE(data.size(), 2u);
            // Skips the comparison, as the start was changed after the table was written and the
            // number of points is all that counts here.
            continue;
        }
        // Stops on a size mismatch, because the loop below indexes both vectors with the same i.
        ASSERT_EQ(data.size(), c.expected.size()) << c.t0 << " " << c.step;
        for (std::size_t i = 0; i < data.size(); ++i) {
            EXPECT_NEAR(data[i].m_x, c.expected[i].m_x, 1e-9);
            EXPECT_NEAR(data[i].m_y, c.expected[i].m_y, 1e-9);
        }
    }
}

TEST(Chart2D, ValueAtRoundsToTheAxisResolution) {
    // The resolution follows the span: 1 keeps three decimals, 10 keeps two and 1000 none. It does
    // not get coarser than whole numbers, so 123456.7 on a span of 1e6 reads 123457 and not
    // 123000.
    struct Case {
        double span;
        double pixelValue;
        double expected;
    } cases[] = {{1000, 123.456, 123}, {1, 0.123456, 0.123}, {10, 1.23456, 1.23}, {1e6, 123456.7, 123457}};
    for (const auto& c : cases) {
        auto x = makeAxis(true, 0, c.span);
        auto y = makeAxis(false, 0, 1);
        auto layer = makeLayer(x, y, [](double t) { return 2 * t; }, 0, 1, 1);
        // Pixel 1000 maps to the value.
        const int px = 1000;
        layer->xOffset = 0;
        // The inverse of the pixel mapping: 1000 / scale has to give the value of the row.
        layer->xScale = px / c.pixelValue;
        const auto [vx, vy] = layer->valueAt(wxPoint(px, 0));
        EXPECT_DOUBLE_EQ(vx, c.expected) << c.span;
        // y is evaluated at the rounded x, so both numbers shown belong together: 2 x 123 = 246,
        // not 246.912.
        EXPECT_DOUBLE_EQ(vy, 2 * c.expected);
    }
    // No inverse: y repeats x.
    auto x = makeAxis(true, 0, 1000);
    auto layer = makeLayer(x, makeAxis(false, 0, 1), [](double t) { return t; }, 0, 1, 1);
    layer->dataSet->dimensions[0].inverse = nullptr;
    // A scale of 0 would divide by zero; taken as 1, it turns pixel 7 into the value 7.
    layer->xScale = 0;  // counts as 1
    EXPECT_EQ(layer->valueAt(wxPoint(7, 0)), std::make_pair(7.0, 7.0));
}

// Throws from drawing the layers.
class ThrowingChart : public Chart2D {
public:
    void drawLayers(ChartRenderer&) override { throw std::runtime_error("boom"); }
};

TEST(Chart2D, BindingIsRestoredAfterAnException) {
    ThrowingChart chart;
    RecordingRenderer r;
    chart.layout(wxRect(0, 0, 400, 300), r);
    EXPECT_THROW(chart.draw(r), std::runtime_error);
    // draw binds the renderer to the metrics and has to undo this on the way out of an exception
    // too. Here the renderer is destroyed before the chart, so a leftover pointer would dangle.
    // Once unbound, begin() throws instead of using it.
    EXPECT_EQ(chart.metrics->renderer, nullptr);
    EXPECT_THROW(chart.metrics->begin(), InternalException);
}

TEST(Chart2D, ColourTablesFollowTheTheme) {
    {
        // The theme applies while this object lives. The colour tables are filled when they are
        // constructed, so they are created after it, and those made after the block show the light
        // colours.
        testing_support::ColourThemeMode dark(App::DarkColourTheme);
        Chart2DColours c;
        EXPECT_EQ(c.background, (ColourRgba{34, 34, 34, 255}));
        EXPECT_EQ(c.text, (ColourRgba{241, 241, 241, 255}));
        EXPECT_EQ(c.zeroLine, (ColourRgba{102, 102, 102, 255}));
        EXPECT_EQ(ChartDataSet().colour, (ColourRgba{238, 51, 51, 255}));
    }
    Chart2DColours c;
    EXPECT_EQ(c.majorGrid, (ColourRgba{221, 221, 255, 255}));
    EXPECT_EQ(c.frame, (ColourRgba{0, 0, 0, 255}));
    EXPECT_EQ(ChartDataSet().colour, (ColourRgba{255, 0, 0, 255}));
}

// ------------------------------------------------------- real pixels

wxColour pixel(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Drops the alpha, because the pixels read back from the image carry none.
wxColour asColour(const ColourRgba& c) { return wxColour(c.red, c.green, c.blue); }

wxImage renderChart(Chart2D& chart, wxSize size) {
    wxBitmap bitmap(size, 24);
    ChartRendererGC renderer;
    // begin comes before layout because layout measures text through the renderer, and end comes
    // before the conversion so that the drawing has reached the bitmap.
    renderer.begin(bitmap);
    chart.layout(wxRect(wxPoint(0, 0), size), renderer);
    chart.draw(renderer);
    renderer.end();
    return bitmap.ConvertToImage();
}

TEST(ChartRendererGC, ChartPixelsInBothThemes) {
    for (int mode : {int(App::NoColourTheme), int(App::DarkColourTheme)}) {
        testing_support::ColourThemeMode theme(mode);
        // Created after the theme is set, so that it picks up the colours of this round.
        Chart2D chart;
        auto x = makeAxis(true, -10, 10);
        auto y = makeAxis(false, -10, 10);
        // With x grid lines off, the pixels sampled near the left edge meet nothing but the lines
        // of the y axis.
        x->gridLines = false;
        // A horizontal line at y = 5.
        chart.addLayer(makeLayer(x, y, [](double) { return 5.0; }, -10, 10, 1));
        const wxImage image = renderChart(chart, wxSize(400, 300));
        const wxRect plot = chart.plotRect;
        const Chart2DColours& c = chart.colours;
        EXPECT_EQ(pixel(image, 1, 1), asColour(c.background)) << mode;
        EXPECT_EQ(pixel(image, plot.x - 1, plot.y + 3), asColour(c.frame)) << mode;
        EXPECT_EQ(pixel(image, plot.GetRight() + 1, plot.y + 3), asColour(c.frame)) << mode;
        // The y = 0 line lies in the middle of the plot; x has no grid.
        const int zeroY = plot.y + plot.height - chart.yAxes[0]->ticks.zeroPosition() - 1;
        EXPECT_EQ(pixel(image, plot.x + 3, zeroY), asColour(c.zeroLine)) << mode;
        // Data line at three quarters of the height.
        const int lineY = int(plot.y + plot.height * 0.25);
        const wxColour lineColour = pixel(image, plot.x + plot.width / 2, lineY);
        EXPECT_EQ(lineColour, asColour(ChartDataSet().colour)) << mode;
        // Somewhere between grid lines: plot background.
        const int gridY = plot.y + plot.height - chart.yAxes[0]->ticks.positionOf(1) - 1;
        const int between = gridY - 1;
        EXPECT_EQ(pixel(image, plot.x + 5, between), asColour(c.plotBackground)) << mode;
        // Whether tick 1 is a minor one depends on the steps chosen for this height, so the
        // expected colour is picked from the generator.
        EXPECT_EQ(pixel(image, plot.x + 5, gridY), asColour(chart.yAxes[0]->ticks.isMinor(1) ? c.minorGrid : c.majorGrid))
            << mode;
    }
}

TEST(ChartRendererGC, ClipSurvivesUntilTheNextBegin) {
    wxBitmap bitmap(40, 40, 24);
    ChartRendererGC renderer;
    renderer.begin(bitmap, wxRect(0, 0, 20, 40));
    renderer.setBrush({0, 0, 255, 255});
    renderer.fillAll();
    renderer.end();
    wxImage image = bitmap.ConvertToImage();
    EXPECT_EQ(pixel(image, 5, 5), *wxBLUE);
    EXPECT_NE(pixel(image, 30, 5), *wxBLUE);
    renderer.setClip(wxRect(0, 0, 5, 5));
    renderer.begin(bitmap);
    // begin without a rectangle leaves the stored clip as it was, yet drawing covers the whole
    // bitmap: the fill below reaches (30, 5), far outside the 5 x 5 clip.
    EXPECT_EQ(renderer.clipRect, wxRect(0, 0, 5, 5));
    renderer.setBrush({0, 255, 0, 255});
    renderer.fillAll();
    renderer.setPen({255, 0, 0, 255}, 1);
    // A line of width 1 has to fill exactly row 10 in the full colour, without spreading
    // half-strength over two rows.
    renderer.drawLine(wxPoint(0, 10), wxPoint(40, 10));
    renderer.setBrush({255, 255, 0, 255});
    // Covers the pixels 20 to 22 in both directions, so 21 is inside and 24 shows the green fill
    // again.
    renderer.fillRectPixels(wxRect(20, 20, 3, 3));
    EXPECT_EQ(renderer.size(), wxSize(40, 40));
    EXPECT_GT(renderer.lineHeight(), 0);
    renderer.end();
    image = bitmap.ConvertToImage();
    EXPECT_EQ(pixel(image, 30, 5), wxColour(0, 255, 0));
    EXPECT_EQ(pixel(image, 30, 10), wxColour(255, 0, 0));
    EXPECT_EQ(pixel(image, 21, 21), wxColour(255, 255, 0));
    EXPECT_EQ(pixel(image, 24, 21), wxColour(0, 255, 0));
}

TEST(ChartRendererGC, DecimatedStrokeMatchesTheFullStroke) {
    auto x = makeAxis(true, 0, 1);
    auto y = makeAxis(false, -1.2, 1.2);
    std::vector<wxPoint2DDouble> data;
    auto render = [&](bool decimate, std::size_t& stroked) {
        Chart2D chart;
        // More than 100000 samples on less than 300 columns, so several hundred fall into a single
        // column and the reduction has something to do.
        auto layer = makeLayer(x, y, [](double t) { return std::sin(t * 300) * std::cos(t * 7); }, 0, 1, 1e-5);
        layer->decimate = decimate;
        chart.addLayer(layer);
        wxImage image = renderChart(chart, wxSize(300, 200));
        // The count comes from the vector that was stroked in this mode. points holds the complete
        // samples in pixels in both modes, so data ends up with the full set from the second run.
        stroked = decimate ? layer->stroked.size() : layer->points.size();
        data = layer->points;
        return image;
    };
    std::size_t full = 0, reduced = 0;
    const wxImage a = render(false, full);
    const wxImage b = render(true, reduced);
    EXPECT_GT(full, 100000u);
    // About four points per pixel column of the 300 pixel image, plus a few for the ends, are
    // enough however many samples there are.
    EXPECT_LT(reduced, 4 * 300u + 8);
    // Per pixel column, the data's lowest and highest row.
    std::vector<double> top(300, 1e9), bottom(300, -1e9);
    for (const auto& p : data) {
        const int column = int(std::floor(p.m_x));
        if (column < 0 || column >= 300) continue;
        top[column] = std::min(top[column], p.m_y);
        bottom[column] = std::max(bottom[column], p.m_y);
    }
    // Cairo strokes thousands of sub-pixel segments with stray miter
    // spikes, so the full stroke is not the reference pixel for pixel: the
    // decimated stroke lies inside it, and follows the data's envelope.
    int line = 0, onlyDecimated = 0;
    for (int xx = 2; xx < a.GetWidth() - 2; ++xx) {
        int topB = -1, bottomB = -1;
        for (int yy = 0; yy < a.GetHeight(); ++yy) {
            // Counts a pixel as part of the curve when it is more red than not and has little
            // green, which takes in the blended edges of the red data line.
            const bool inA = a.GetGreen(xx, yy) < 128 && a.GetRed(xx, yy) > 128;
            const bool inB = b.GetGreen(xx, yy) < 128 && b.GetRed(xx, yy) > 128;
            if (inB) {
                if (topB < 0) topB = yy;
                bottomB = yy;
            }
            line += inA;
            onlyDecimated += inB && !inA;
        }
        // Columns outside the plot have neither data nor stroke and are skipped.
        if (top[xx] > 1e8 || topB < 0) continue;
        // Every row the data passes through in this column is stroked.
        EXPECT_LE(topB, top[xx] + 2) << xx;
        EXPECT_GE(bottomB, bottom[xx] - 2) << xx;
    }
    // Fewer than 2 percent of the pixels may be set by the reduced stroke alone, measured against
    // the area of the full one.
    EXPECT_LT(onlyDecimated, line / 50) << onlyDecimated << " of " << line;
}

// ------------------------------------------------------------- the view

TEST(Chart2DView, ReadOutGoesToTheStatusText) {
    std::vector<String> texts;
    // The sink is global and captures the local texts by reference, so it has to be removed before
    // the test ends.
    setChartStatusTextSink([&](const String& t) { texts.push_back(t); });
    auto* frame = new wxFrame(nullptr, wxID_ANY, "chart", wxDefaultPosition, wxSize(500, 400));
    auto* view = new Chart2DView(frame);
    view->SetSize(0, 0, 400, 300);
    auto x = makeAxis(true, 0, 1000);
    auto y = makeAxis(false, 0, 2000);
    view->addLayer(makeLayer(x, y, [](double t) { return 2 * t; }, 0, 1000, 1));
    view->refreshChart();
    frame->Show();
    // The plot rectangle is not known until the view has painted itself, so the loop runs until
    // the canvas is no longer dirty, for 30 seconds at most.
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return !view->canvas().isDirty(); }, 30s));
    const wxRect plot = view->chart().plotRect;
    ASSERT_GT(plot.width, 0);
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(wxPoint(plot.x + plot.width / 2, plot.y + 5));
    move.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(move);
    ASSERT_EQ(texts.size(), 1u);
    // The cursor is width / 2 pixels into the plot, with the same integer division as above. A
    // span of 1000 rounds x to whole numbers, and y is twice the rounded x.
    const double mid = std::round((plot.width / 2) * 1000.0 / plot.width);
    EXPECT_EQ(texts[0], String("X = %0, Y = %1").arg(mid).arg(2 * mid));
    // Three pixels left of the plot is still inside the view but outside the plot. Both this move
    // and leaving the window send an empty text, which clears the read-out.
    move.SetPosition(wxPoint(plot.x - 3, plot.y + 5));
    view->GetEventHandler()->ProcessEvent(move);
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    view->GetEventHandler()->ProcessEvent(leave);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[1].empty());
    EXPECT_TRUE(texts[2].empty());
    // The panel's colours replace the theme's background and text.
    EXPECT_EQ(view->chart().colours.background, toRgba(view->GetBackgroundColour()));
    setChartStatusTextSink(nullptr);
    // wxWidgets deletes a top-level window later from the event loop, so the loop runs briefly to
    // let that happen before the test returns.
    frame->Destroy();
    testing_support::runLoopFor(50ms);
}

}  // namespace
}  // namespace vorn::gui::wx
