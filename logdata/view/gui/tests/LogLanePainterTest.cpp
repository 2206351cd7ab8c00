// A lane painted onto a real bitmap under Xvfb, from points a real worker
// plotted, with a few pixels checked.
#include "logdata/view/gui/LogLanePainter.h"

#include "framework/core/ColourGroups.h"
#include "framework/core/SmartColour.h"
#include "logdata/config/ChannelSettings.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/Layers.h"
#include "logdata/config/Palette.h"
#include "logdata/view/LaneStroke.h"
#include "logdata/view/LogTrace.h"
#include "logdata/view/LogViewAsync.h"
#include "logdata/view/TraceLayerPlot.h"
#include "logdata/testsupport/ViewTestChannels.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace yev {
namespace {

struct PainterHost : LogLaneHost {
    ChannelsModel* channelsModel() override { return &model; }
    const Palette* palette() override { return &paletteModel; }
    Layers* layers() override { return nullptr; }
    LayerSet* layerSet() override { return set.get(); }
    LogViewAsync* worker() override { return async; }
    RangeVariant visibleRange() override {
        if (onRange) onRange();
        return range;
    }
    void repaint() override {}
    void viewSettingsChanged() override {}
    void lanesChanged() override {}
    void traceChanged(LogTrace*) override {}
    std::unique_ptr<TraceLayerPlot> createLayerPlot(const LayerPtr&) override {
        return std::make_unique<TraceLayerPlot>(*async, lookup);
    }

    void know(const wchar_t* name, double low, double high) {
        model.items.push_back(vorn::String(name));
        ChannelSettings& s = model.settings(vorn::String(name));
        s.limitMinimum = BoundSetting{true, low, 0};
        s.limitMaximum = BoundSetting{true, high, 0};
    }

    ChannelsModel model;
    Palette paletteModel;
    LayerSetPtr set;
    LogViewAsync* async = nullptr;
    TraceLayerPlot::SourceLookup lookup;
    RangeVariant range;
    // Called each time a lane asks for the range (as it asks for its plots).
    std::function<void()> onRange;
};

bool evenSegments(TimeSegmentQuery& r, LogFile*) {
    const TimeRange t = *r.viewRange.time();
    r.columnTimes.clear();
    for (int32_t k = 0; k <= r.columns; ++k)
        r.columnTimes.push_back(t.start + TimeValue((t.end - t.start).count * k / r.columns));
    return true;
}

// Plot jobs run on worker threads; the test yields until they are done.
bool spinUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Theme entries the painter must find by name.
struct Theme {
    Theme() {
        define(alarm, L"GraphAlarm");
        define(text, L"GraphText");
        define(marginText, L"GraphMarginText");
        define(axis, L"GraphAxis");
        define(legend, L"GraphLegend");
        define(highlight, L"GraphLaneHighlight");
    }
    static void define(vorn::SmartColour& colour, const wchar_t* name) {
        vorn::definePreference(colour, vorn::String(name));
    }
    vorn::SmartColour alarm{vorn::ColourRgba{0, 0, 255, 255}};
    vorn::SmartColour text{vorn::ColourRgba{0, 160, 0, 255}};
    vorn::SmartColour marginText{vorn::ColourRgba{0, 0, 0, 255}};
    vorn::SmartColour axis{vorn::ColourRgba{0, 0, 128, 255}};
    vorn::SmartColour legend{vorn::ColourRgba{0, 255, 0, 255}};
    vorn::SmartColour highlight{vorn::ColourRgba{255, 0, 0, 255}};
};

// A log of one channel over 20 s, drawn in lanes 300 pixels wide with a
// 60-pixel margin: plot rectangles 240 x 100 at x 60.
struct LaneScene {
    explicit LaneScene(std::vector<double> values)
        : channel(new viewtest::GateChannel({}, std::move(values), 100000000, 0)), worker(2, evenSegments) {
        worker.start();
        host.async = &worker;
        host.know(L"ch", 0, 100);
        host.lookup = [this](const vorn::String& name) {
            TraceLayerPlot::Source s;
            s.ready = true;
            if (name == vorn::String("ch")) s.channel = LogChannelPtr(channel.get());
            return s;
        };
        host.set = LayerSetPtr(new LayerSet(vorn::String(L"set")));
        host.set->layers.items.push_back(LayerPtr(new Layer(nullptr, -1)));
        host.range = RangeVariant(TimeRange(TimeValue(0), TimeValue(int64_t(20) * 1000000000)));
        request.style.viewRange = host.range;
        request.font = *wxNORMAL_FONT;
    }
    LogTrace* addTrace(LogLane& lane, const wchar_t* name, wxColour colour) {
        LogTraceInfoConfig config;
        config.channel = vorn::String(name);
        config.colourOverride = true;
        config.userColour.setColour(vorn::ColourRgba{colour.Red(), colour.Green(), colour.Blue(), 255});
        config.drawAlarmBounds = false;
        return lane.addTrace(config);
    }
    bool paint(LogLane& lane) {
        wxMemoryDC dc(bitmap);
        if (!painted) {
            dc.SetBackground(wxBrush(wxColour(128, 128, 128)));
            dc.Clear();
            painted = true;
        }
        const bool pending = painter.paint(dc, lane, request);
        dc.SelectObject(wxNullBitmap);
        image = bitmap.ConvertToImage();
        return pending;
    }
    wxColour at(int x, int y) const { return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)); }
    // Another painter and bitmap for the same lane, with the scene's request.
    struct Fresh {
        explicit Fresh(LaneScene& s) : scene(s) {}
        void paint(LogLane& lane) {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(wxColour(128, 128, 128)));
            dc.Clear();
            LanePaintRequest request = scene.request;
            painter.paint(dc, lane, request);
            dc.SelectObject(wxNullBitmap);
            image = bitmap.ConvertToImage();
        }
        LaneScene& scene;
        LogLanePainter painter;
        wxBitmap bitmap{300, 232, 24};
        wxImage image;
    };

    Theme theme;
    vorn::RCPtr<viewtest::GateChannel> channel;
    LogViewAsync worker;
    PainterHost host;
    LanePaintRequest request;
    LogLanePainter painter;
    wxBitmap bitmap{300, 232, 24};
    wxImage image;
    bool painted = false;
};

TEST(LogLanePainterTest, CopiesRgbaBytesInTheirOrderToARealBitmap) {
    const std::vector<uint8_t> rgba = {200, 50, 10, 255, 10, 200, 50, 255, 50, 10, 200, 255, 1, 2, 3, 255};
    wxBitmap bitmap(8, 8, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        LogLanePainter::copyToDevice(dc, rgba.data(), 2, 2, 3, 4);
    }
    const wxImage image = bitmap.ConvertToImage();
    const auto rgb = [&](int x, int y) {
        return std::vector<int>{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    };
    EXPECT_EQ(rgb(3, 4), (std::vector<int>{200, 50, 10}));
    EXPECT_EQ(rgb(4, 4), (std::vector<int>{10, 200, 50}));
    EXPECT_EQ(rgb(3, 5), (std::vector<int>{50, 10, 200}));
    EXPECT_EQ(rgb(4, 5), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(rgb(2, 4), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(rgb(5, 5), (std::vector<int>{255, 255, 255}));
}

// 30 then 80 of 0..100 with an alarm above 70, the main layer from column
// 20 to 220, a magenta marker at column 100, and an empty lane below.
TEST(LogLanePainterTest, PaintsTraceAlarmShadingMarkersAxisAndLegend) {
    std::vector<double> values;
    for (int i = 0; i < 200; ++i) values.push_back(i < 100 ? 30.0 : 80.0);
    LaneScene scene(values);
    scene.host.model.setAlarmLimits(vorn::String(L"ch"), BoundSetting{}, BoundSetting{true, 70, 0});
    LogLanePtr lane(new LogLane(&scene.host));
    LogLanePtr empty(new LogLane(&scene.host));
    lane->setRect(LaneRect{0, 0, 300, 116}, 60);
    empty->setRect(LaneRect{0, 116, 300, 116}, 60);
    lane->setMultiAxis(false);
    LogTrace* trace = scene.addTrace(*lane, L"ch", wxColour(255, 0, 0));
    lane->requestPlots();
    ASSERT_TRUE(spinUntil([&] {
        double a = 0, b = 0;
        return trace->dataExtent(a, b) && trace->layerSampleCount(0) > 0;
    }));

    scene.request.style.shadeNonPrimary = true;
    scene.request.style.mainStartColumn = 20;
    scene.request.style.mainEndColumn = 220;
    scene.request.showMarkers = true;
    scene.request.markers = {{100, wxColour(255, 0, 255)}, {100, wxColour(0, 255, 255)}};
    scene.request.verticalGrid = {{30, false}, {45, true}};
    EXPECT_FALSE(scene.paint(*lane));
    EXPECT_FALSE(scene.paint(*empty));

    // 30 on 100 rows is row 70 of the plot, 8 below the lane's top.
    EXPECT_EQ(scene.at(100, 78), wxColour(255, 0, 0)) << "the trace's colour at a known column";
    EXPECT_EQ(scene.at(100, 60), *wxWHITE) << "background where nothing is drawn";
    const wxColour alarm = scene.at(200, 60);
    EXPECT_EQ(alarm.Blue(), 255) << "alarm shading in the theme's colour";
    EXPECT_NEAR(alarm.Red(), 128, 3);
    const wxColour shaded = scene.at(65, 60);
    EXPECT_LT(shaded.Red(), 255) << "outside the main layer is shaded";
    EXPECT_GT(shaded.Red(), 240);

    // Grid lines lie under the curves: the view's ticks as columns, the
    // value axis's ticks as rows.
    int major = 0, minor = 0, rows = 0;
    for (int y = 8; y < 108; ++y) {
        major += scene.at(90, y) == wxColour(200, 200, 200);
        minor += scene.at(105, y) == wxColour(230, 230, 230);
        const wxColour c = scene.at(100, y);
        rows += c == wxColour(200, 200, 200) || c == wxColour(230, 230, 230);
    }
    EXPECT_GT(major, 80);
    EXPECT_GT(minor, 80);
    EXPECT_GT(rows, 1);
    EXPECT_EQ(scene.at(90, 78), wxColour(255, 0, 0)) << "the trace over the grid";

    // The first marker at a column wins; dashes of 4 on and 4 off.
    EXPECT_EQ(scene.at(160, 9), wxColour(255, 0, 255));
    EXPECT_NE(scene.at(160, 13), wxColour(255, 0, 255));
    EXPECT_EQ(scene.at(160, 17), wxColour(255, 0, 255));

    // The axis line just left of the plot, in the theme's axis colour, and
    // labels in the margin text colour.
    EXPECT_EQ(scene.at(59, 50), wxColour(0, 0, 128));
    int labelPixels = 0;
    for (int y = 8; y < 108; ++y)
        for (int x = 0; x < 50; ++x)
            if (const wxColour c = scene.at(x, y); c.Red() < 90 && c.Green() < 90 && c.Blue() < 90) ++labelPixels;
    EXPECT_GT(labelPixels, 10);

    // The legend box in the top right corner: green over the alarm's blue.
    ASSERT_FALSE(lane->legendRows().empty());
    const LaneLegendRow& row = lane->legendRows()[0];
    EXPECT_EQ(lane->rowAt(row.x + 1, row.y + 1), &row);
    const wxColour box = scene.at(row.x + row.width - 4, row.y + 2);
    EXPECT_GT(box.Green(), box.Red());
    EXPECT_TRUE(scene.painter.legendArea().Contains(row.x + 1, row.y + 1));

#ifdef VORN_LOG_VIEW_SCREENSHOT_FOLDER
    const wxString folder(VORN_LOG_VIEW_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(scene.image.SaveFile(folder + "/log-lanes.png", wxBITMAP_TYPE_PNG));
#endif

    // The empty lane shows only its background.
    EXPECT_EQ(scene.at(100, 116 + 60), *wxWHITE);
    EXPECT_EQ(scene.at(59, 116 + 60), wxColour(128, 128, 128)) << "no axis without traces";
}

// One axis column per trace of a multi-axis lane; a trace scaled to 0
// percent keeps its column but draws no axis.
TEST(LogLanePainterTest, MultiAxisColumnsInTraceColours) {
    LaneScene scene(std::vector<double>(200, 50.0));
    scene.host.know(L"B", 0, 10);
    scene.host.know(L"C", -5, 5);
    LogLanePtr lane(new LogLane(&scene.host));
    lane->setRect(LaneRect{0, 0, 300, 116}, 60);
    scene.addTrace(*lane, L"ch", wxColour(0, 0, 255));
    LogTrace* hidden = scene.addTrace(*lane, L"B", wxColour(0, 255, 0));
    LogTraceInfoConfig config = hidden->config();
    config.percentMul = 0.0;
    hidden->setConfig(config);
    scene.addTrace(*lane, L"C", wxColour(255, 128, 0));
    scene.paint(*lane);

    wxMemoryDC measure;
    measure.SetFont(*wxNORMAL_FONT);
    const int step = measure.GetTextExtent(wxString(L"0123456789.")).GetHeight() + 8;
    EXPECT_EQ(scene.at(59, 50), wxColour(0, 0, 255)) << "column 0";
    EXPECT_EQ(scene.at(59 - 2 * step, 50), wxColour(255, 128, 0)) << "column 2, after the hidden trace's column";
    for (int y = 0; y < 116; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_NE(scene.at(x, y), wxColour(0, 255, 0)) << x << "," << y;
}

// In a short lane each axis draws only the labels that fit whole in the
// lane's plot height, spaced so that none runs into the next.
TEST(LogLanePainterTest, AShortLanesAxesDrawOnlyWholeLabelsThatDoNotOverlap) {
    struct Case {
        int height;
        bool multi;
    };
    const Case cases[] = {{160, true}, {100, true}, {60, true}, {160, false}, {40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.height << (c.multi ? " multi" : " single"));
        LaneScene scene(std::vector<double>(200, 50.0));
        scene.host.know(L"RPM", 0, 8000);
        LogLanePtr lane(new LogLane(&scene.host));
        lane->setRect(LaneRect{0, 0, 300, c.height}, 60);
        scene.addTrace(*lane, L"ch", wxColour(255, 128, 0));
        scene.addTrace(*lane, L"RPM", wxColour(0, 128, 255));
        lane->setMultiAxis(c.multi);
        scene.paint(*lane);
        const LaneRect& plot = lane->plotRect();
        const std::vector<wxRect>& labels = scene.painter.axisLabelRects();
        for (const wxRect& r : labels) {
            EXPECT_GE(r.y, plot.y) << r.x << "," << r.y << " " << r.width << "x" << r.height;
            EXPECT_LE(r.GetBottom(), plot.y + plot.height - 1) << r.x << "," << r.y << " " << r.width << "x" << r.height;
            EXPECT_GE(r.x, 0);
            for (const wxRect& other : labels) {
                if (&other == &r) continue;
                EXPECT_FALSE(r.Intersects(other)) << r.y << " and " << other.y;
            }
        }
        // Each axis still shows at least one value.
        EXPECT_GE(labels.size(), c.multi ? 2u : 1u);
    }
}

// A lane a drag hovers fades from alpha 16 at the top to 80 at the
// bottom; a hovered legend row takes the same gradient.
TEST(LogLanePainterTest, HighlightGradientsOverTheLaneAndTheHoveredRow) {
    LaneScene scene(std::vector<double>(200, 50.0));
    LogLanePtr lane(new LogLane(&scene.host));
    lane->setRect(LaneRect{0, 0, 300, 116}, 60);
    LogTrace* trace = scene.addTrace(*lane, L"ch", wxColour(0, 0, 255));
    // No grid rows to blend with.
    LogTraceInfoConfig config = trace->config();
    config.drawHLines = false;
    trace->setConfig(config);
    lane->setShowLegend(false);
    lane->setHighlighted(true);
    scene.paint(*lane);
    const wxColour top = scene.at(100, 8);
    const wxColour bottom = scene.at(100, 107);
    EXPECT_EQ(top.Red(), 255);
    EXPECT_NEAR(top.Green(), 255 - 16, 2);
    EXPECT_LT(bottom.Green(), 255 - 70);
    EXPECT_GT(bottom.Green(), 255 - 82);

    lane->setHighlighted(false);
    lane->setShowLegend(true);
    scene.paint(*lane);
    ASSERT_EQ(lane->legendRows().size(), 1u);
    const LaneLegendRow row = lane->legendRows()[0];
    const int x = row.x + row.width - 6;
    const int y = row.y + row.height - 1;
    const wxColour plain = scene.at(x, y);
    lane->updateHover(row.x + 1, row.y + 1, false);
    scene.paint(*lane);
    const wxColour hovered = scene.at(x, y);
    EXPECT_GT(hovered.Red(), plain.Red() + 20) << "the hovered row is tinted with the highlight colour";
    EXPECT_LT(hovered.Green(), plain.Green());
}

// What the painter puts on the device is the lane's kept picture with the
// legend over it: outside the legend's box the same pixels as the legend
// replayed over a whole copy of the picture, and everywhere the same as a
// fresh paint of the lane (its picture dropped, so that it is stroked anew):
// after a stroke, after a hover that keeps the plot, with the lane
// highlighted (the legend then reaches every row) and after a stroke of a
// new range.
TEST(LogLanePainterTest, TheLanesBitmapIsItsPictureWithTheLegendReplayedOverIt) {
    std::vector<double> values;
    for (int i = 0; i < 200; ++i) values.push_back(50.0 + 40.0 * std::sin(i * 0.2));
    LaneScene scene(values);
    LogLanePtr lane(new LogLane(&scene.host));
    lane->setRect(LaneRect{0, 0, 300, 116}, 60);
    LogTrace* trace = scene.addTrace(*lane, L"ch", wxColour(0, 0, 255));
    lane->setShowLegend(true);
    lane->requestPlots();
    ASSERT_TRUE(spinUntil([&] {
        double a = 0, b = 0;
        return trace->dataExtent(a, b) && trace->layerSampleCount(0) > 0;
    }));
    const LanePlotImage& image = lane->plotImage();
    const auto check = [&](const char* round, bool wholeRows) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(image.complete);
        const std::vector<uint8_t>& pixels = scene.painter.keptPixels(*lane);
        ASSERT_EQ(pixels.size(), std::size_t(image.width) * std::size_t(image.height) * 4);
        ASSERT_FALSE(image.legendOps.empty());
        int32_t top = 0, bottom = 0;
        LaneStroker::rowsReached(image.legendOps, image.height, top, bottom);
        EXPECT_EQ(wholeRows, top == 0 && bottom == image.height) << top << ".." << bottom;
        std::vector<uint8_t> expected = pixels;
        LaneStroker stroker;
        stroker.attach(expected.data(), image.width, image.height, image.width * 4);
        stroker.replay(image.legendOps);
        EXPECT_NE(expected, pixels) << "the legend shows";
        const LaneRect& plot = lane->plotRect();
        ASSERT_EQ(plot.width, image.width);
        ASSERT_EQ(plot.height, image.height);
        const wxRect legend = scene.painter.legendArea();
        ASSERT_FALSE(legend.IsEmpty());
        const wxImage shown = scene.image;
        int differences = 0, compared = 0;
        for (int32_t y = 0; y < plot.height; ++y)
            for (int32_t x = 0; x < plot.width; ++x) {
                if (legend.Contains(plot.x + x, plot.y + y)) continue;
                ++compared;
                const std::size_t i = (std::size_t(y) * std::size_t(plot.width) + std::size_t(x)) * 4;
                differences += shown.GetRed(plot.x + x, plot.y + y) != expected[i] ||
                               shown.GetGreen(plot.x + x, plot.y + y) != expected[i + 1] ||
                               shown.GetBlue(plot.x + x, plot.y + y) != expected[i + 2];
            }
        EXPECT_GT(compared, plot.width * plot.height / 2);
        EXPECT_EQ(differences, 0);
        // A fresh paint of the same lane by another painter, the kept
        // picture put back afterwards.
        const LanePlotImage kept = lane->plotImage();
        lane->plotImage() = LanePlotImage();
        LaneScene::Fresh fresh(scene);
        fresh.paint(*lane);
        lane->plotImage() = kept;
        differences = 0;
        for (int32_t y = plot.y; y < plot.y + plot.height; ++y)
            for (int32_t x = plot.x; x < plot.x + plot.width; ++x)
                differences += shown.GetRed(x, y) != fresh.image.GetRed(x, y) ||
                               shown.GetGreen(x, y) != fresh.image.GetGreen(x, y) ||
                               shown.GetBlue(x, y) != fresh.image.GetBlue(x, y);
        EXPECT_EQ(differences, 0);
    };

    scene.paint(*lane);
    const uint64_t strokes = image.strokes;
    EXPECT_GE(strokes, 1u);
    EXPECT_FALSE(image.pixelsKept) << "the new picture went straight into the bitmap";
    check("stroked", false);

    ASSERT_FALSE(lane->legendRows().empty());
    const LaneLegendRow row = lane->legendRows()[0];
    lane->updateHover(row.x + 1, row.y + 1, false);
    scene.paint(*lane);
    EXPECT_EQ(image.strokes, strokes) << "the plot is kept";
    check("hovered", false);

    lane->setHighlighted(true);
    scene.paint(*lane);
    EXPECT_EQ(image.strokes, strokes);
    check("highlighted", true);
    lane->setHighlighted(false);

    scene.host.range = RangeVariant(TimeRange(TimeValue(int64_t(2) * 1000000000), TimeValue(int64_t(9) * 1000000000)));
    scene.request.style.viewRange = scene.host.range;
    lane->requestPlots();
    ASSERT_TRUE(spinUntil([&] {
        lane->requestPlots();
        return !lane->waitsForPlots();
    }));
    scene.paint(*lane);
    EXPECT_GT(image.strokes, strokes) << "a new range is stroked";
    EXPECT_EQ(image.viewRange, scene.host.range);
    check("a new range", false);
}

TEST(LogLanePainterTest, GeneratingPreviewWhileATracesPlotIsPending) {
    LaneScene scene(std::vector<double>(200, 50.0));
    scene.channel->close();
    LogLanePtr lane(new LogLane(&scene.host));
    lane->setRect(LaneRect{0, 0, 300, 116}, 60);
    scene.addTrace(*lane, L"ch", wxColour(255, 0, 0));
    lane->setShowLegend(false);
    EXPECT_TRUE(scene.paint(*lane));
    int notice = 0;
    for (int y = 13; y < 40; ++y)
        for (int x = 65; x < 240; ++x)
            if (scene.at(x, y) == wxColour(0, 160, 0)) ++notice;
    EXPECT_GT(notice, 20) << "\"Generating Preview...\" in the theme's text colour";

    scene.channel->open();
    LogTrace* trace = lane->traces()[0].get();
    ASSERT_TRUE(spinUntil([&] {
        lane->requestPlots();
        return !trace->isPlotting() && trace->layerSampleCount(0) > 0;
    }));
    EXPECT_FALSE(scene.paint(*lane));
    for (int y = 13; y < 40; ++y)
        for (int x = 65; x < 240; ++x) ASSERT_NE(scene.at(x, y), wxColour(0, 160, 0)) << x << "," << y;
}

}  // namespace
}  // namespace yev

namespace yev {
namespace {

// A step from 20 to 80 at 10 s in a lane of fixed range 0..100: the plot
// is 240 x 100 at (60, 8), so 20 lies on row 88 and 80 on row 28.
struct StepLane {
    StepLane() : scene(values()) {
        lane = LogLanePtr(new LogLane(&scene.host));
        lane->setRect(LaneRect{0, 0, 300, 116}, 60);
        lane->setShowLegend(false);
        lane->setMultiAxis(false);
        lane->setAutoMinMax(false);
        lane->setUserRange(0, 100);
        scene.addTrace(*lane, L"ch", wxColour(255, 0, 0));
    }
    static std::vector<double> values() {
        std::vector<double> v(200, 20.0);
        std::fill(v.begin() + 100, v.end(), 80.0);
        return v;
    }
    void show(double fromSeconds, double toSeconds) {
        scene.host.range =
            RangeVariant(TimeRange(TimeValue(int64_t(fromSeconds * 1e9)), TimeValue(int64_t(toSeconds * 1e9))));
        scene.request.style.viewRange = scene.host.range;
    }
    bool plotted() {
        LogTrace* trace = lane->traces()[0].get();
        return spinUntil([&] {
            lane->requestPlots();
            return !trace->isPlotting() && trace->layerSampleCount(0) > 0;
        });
    }
    // Red within a pixel of the row at the column of a time.
    bool redAt(double seconds, int row) const {
        const TimeRange& t = *scene.host.range.time();
        const double share = (seconds * 1e9 - double(t.start.count)) / double((t.end - t.start).count);
        const int x = 60 + int(share * 240);
        for (int y = row - 1; y <= row + 1; ++y) {
            const wxColour c = scene.at(x, y);
            if (c.Red() > 200 && c.Green() < 90 && c.Blue() < 90) return true;
        }
        return false;
    }
    bool backgroundColumn(int x) const {
        for (int y = 8; y < 108; ++y)
            if (scene.at(x, y) != scene.request.background) return false;
        return true;
    }
    LaneScene scene;
    LogLanePtr lane;
};

// A zoom or a pan while the worker is held: the lane shows its last
// picture moved to the new range at once, blank where that picture did not
// reach, without stroking anything; once the plot lands, the exact one.
TEST(LogLanePainterTest, ANewRangeShowsTheLastPictureMovedUntilItsPlotLands) {
    struct Case {
        const char* what;
        double from, to;
        // Times of the two levels inside the new range, and a column the
        // last picture did not cover (0 when it covered all).
        double low, high;
        int uncovered;
    };
    for (const Case& c : {Case{"zoomed in around the step", 5.0, 15.0, 7.5, 12.5, 0},
                          Case{"zoomed out to twice the range", 0.0, 40.0, 5.0, 15.0, 60 + 200},
                          Case{"panned by a quarter", 5.0, 25.0, 8.0, 14.0, 60 + 230}}) {
        SCOPED_TRACE(c.what);
        StepLane s;
        s.show(0.0, 20.0);
        ASSERT_TRUE(s.plotted());
        EXPECT_FALSE(s.scene.paint(*s.lane));
        ASSERT_TRUE(s.redAt(5.0, 88) && s.redAt(15.0, 28)) << "the whole log first";
        const uint64_t strokes = s.lane->plotImage().strokes;
        EXPECT_GE(strokes, 1u);

        s.scene.channel->close();
        s.show(c.from, c.to);
        // The paint asks for the new range and shows the old picture moved.
        EXPECT_FALSE(s.scene.paint(*s.lane)) << "no \"Generating Preview...\" over the moved picture";
        ASSERT_TRUE(spinUntil([&] { return s.scene.channel->hasWaiter(); })) << "the new plot is held";
        EXPECT_TRUE(s.lane->isPlotting());
        EXPECT_EQ(s.lane->plotImage().strokes, strokes);
        EXPECT_EQ(s.lane->plotImage().stretches, 1u);
        EXPECT_TRUE(s.redAt(c.low, 88)) << "20 at its height, moved";
        EXPECT_TRUE(s.redAt(c.high, 28)) << "80 at its height, moved";
        if (c.uncovered) {
            EXPECT_TRUE(s.backgroundColumn(c.uncovered)) << "past the last picture";
        }

        s.scene.channel->open();
        ASSERT_TRUE(s.plotted());
        EXPECT_FALSE(s.scene.paint(*s.lane));
        EXPECT_EQ(s.lane->plotImage().strokes, strokes + 1) << "the plot that landed is stroked";
        EXPECT_EQ(s.lane->plotImage().stretches, 1u);
        EXPECT_TRUE(s.redAt(c.low, 88)) << "20 at its height, plotted";
        EXPECT_TRUE(s.redAt(c.high, 28)) << "80 at its height, plotted";

        // Painted again with nothing changed: shown from the image.
        EXPECT_FALSE(s.scene.paint(*s.lane));
        EXPECT_EQ(s.lane->plotImage().strokes, strokes + 1);
        EXPECT_TRUE(s.redAt(c.high, 28));
    }
}

// A plot that lands while its lane paints, after the picture was recorded
// from the old plot moved: the paint strokes the plot that landed, not the
// moved picture as if it were the new one, and stretches nothing. The
// lane's second look at its plots (the host's range asked again) is where
// the worker is let go and its answer waited for.
TEST(LogLanePainterTest, APlotThatLandsWhileTheLanePaintsIsStrokedInThatPaint) {
    StepLane s;
    s.show(0.0, 20.0);
    ASSERT_TRUE(s.plotted());
    EXPECT_FALSE(s.scene.paint(*s.lane));
    const uint64_t strokes = s.lane->plotImage().strokes;

    s.scene.channel->close();
    s.show(5.0, 15.0);
    int asked = 0;
    s.scene.host.onRange = [&] {
        if (++asked != 2) return;
        EXPECT_TRUE(spinUntil([&] { return s.scene.channel->hasWaiter(); }));
        s.scene.channel->open();
        // Finished and filed, not yet taken by the lane.
        EXPECT_TRUE(spinUntil([&] { return s.scene.worker.counts().done > 0; }));
    };
    EXPECT_FALSE(s.scene.paint(*s.lane));
    s.scene.host.onRange = {};
    EXPECT_EQ(asked, 2) << "the lane looked at its plots again before drawing";
    EXPECT_FALSE(s.lane->isPlotting());
    EXPECT_EQ(s.lane->plotImage().strokes, strokes + 1) << "the plot that landed is stroked";
    EXPECT_EQ(s.lane->plotImage().stretches, 0u);
    EXPECT_TRUE(s.lane->plotImage().viewRange == s.scene.host.range);
    EXPECT_TRUE(s.redAt(7.5, 88)) << "20 at its height, plotted";
    EXPECT_TRUE(s.redAt(12.5, 28)) << "80 at its height, plotted";

    // Painted again with nothing changed: shown from the image.
    EXPECT_FALSE(s.scene.paint(*s.lane));
    EXPECT_EQ(s.lane->plotImage().strokes, strokes + 1);
}

// A plot whose job finished but which the lane has not taken yet still
// counts as awaited: its points are not in the lane, so what the lane would
// draw is only the old plot moved.
TEST(LogLanePainterTest, AFinishedPlotNotYetTakenIsStillAwaited) {
    StepLane s;
    s.show(0.0, 20.0);
    ASSERT_TRUE(s.plotted());
    EXPECT_FALSE(s.lane->waitsForPlots());
    // Held until the request has looked for a finished job, which it would
    // take at once if the worker were quicker than that look.
    s.scene.channel->close();
    s.show(5.0, 15.0);
    s.lane->requestPlots();
    const TraceLayerPlot& plot = s.lane->traces()[0]->layerPlot(0);
    ASSERT_TRUE(plot.job());
    ASSERT_TRUE(spinUntil([&] { return s.scene.channel->hasWaiter(); }));
    s.scene.channel->open();
    ASSERT_TRUE(spinUntil([&] { return plot.job()->isFinished() && s.scene.worker.counts().done > 0; }));
    EXPECT_TRUE(plot.current().points.empty());
    EXPECT_TRUE(s.lane->waitsForPlots());
    s.lane->requestPlots();
    EXPECT_FALSE(plot.current().points.empty());
    EXPECT_FALSE(s.lane->waitsForPlots());
}

// The picture handed to the device through the bitmap's own surface shows
// every pixel as the toolkit's own conversion of the same bytes does, for a
// bitmap made for it and for one reused at the same size.
TEST(LogLanePainterTest, APictureCopiedToItsBitmapMatchesTheToolkitsConversionPixelForPixel) {
    constexpr int kWidth = 97, kHeight = 61;
    // Noise, then its inverse into the same bitmap.
    std::vector<uint8_t> rgba(std::size_t(kWidth) * kHeight * 4);
    uint32_t seed = 12345;
    for (uint8_t& b : rgba) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    // Each bitmap drawn inside a black frame, as the canvas draws it.
    const auto drawn = [&](const wxBitmap& bitmap) {
        wxBitmap target(kWidth + 4, kHeight + 4, 24);
        {
            wxMemoryDC dc(target);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            dc.DrawBitmap(bitmap, 2, 2, false);
        }
        return target.ConvertToImage();
    };
    wxBitmap bitmap;
    for (const char* round : {"a new bitmap", "the bitmap reused"}) {
        SCOPED_TRACE(round);
        wxImage reference(kWidth, kHeight, false);
        for (int i = 0; i < kWidth * kHeight; ++i)
            for (int c = 0; c < 3; ++c) reference.GetData()[i * 3 + c] = rgba[std::size_t(i) * 4 + std::size_t(c)];
        const wxImage expected = drawn(wxBitmap(reference));
        LogLanePainter::toBitmap(rgba.data(), kWidth, kHeight, bitmap);
        ASSERT_TRUE(bitmap.IsOk());
        ASSERT_EQ(bitmap.GetWidth(), kWidth);
        ASSERT_EQ(bitmap.GetHeight(), kHeight);
        const wxImage image = drawn(bitmap);
        int differences = 0;
        for (int i = 0; i < (kWidth + 4) * (kHeight + 4) * 3; ++i)
            differences += image.GetData()[i] != expected.GetData()[i];
        EXPECT_EQ(differences, 0);
        for (uint8_t& b : rgba) b = uint8_t(255 - b);
    }
}

// The picture written straight into a memory device's bitmap shows the same
// pixels as the picture's own bitmap drawn there under the same clip: the
// whole picture, one clipped to a part, one reaching past the bitmap's edge,
// with a legend band, and on a device with a moved origin (which takes the
// picture's own bitmap).
TEST(LogLanePainterTest, APictureWrittenIntoTheDevicesBitmapMatchesItsOwnBitmapDrawnThere) {
    constexpr int kWidth = 53, kHeight = 37;
    std::vector<uint8_t> rgba(std::size_t(kWidth) * kHeight * 4), band(rgba.size());
    uint32_t seed = 777;
    for (uint8_t& b : rgba) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    for (std::size_t i = 0; i < band.size(); ++i) band[i] = uint8_t(255 - rgba[i]);
    struct Case {
        const char* name;
        wxPoint at;
        wxRect clip;  // empty: none
        int32_t top, bottom;
        wxPoint origin;
    };
    const Case cases[] = {
        {"whole", {5, 7}, {}, 0, 0, {0, 0}},
        {"clipped", {5, 7}, {12, 10, 20, 15}, 0, 0, {0, 0}},
        {"past the edge", {60, 50}, {}, 0, 0, {0, 0}},
        {"with a band", {3, 4}, {0, 0, 40, 30}, 9, 21, {0, 0}},
        {"a moved origin", {5, 7}, {10, 10, 30, 20}, 2, 6, {4, 3}},
    };
    const auto frame = [&](const Case& c, const std::function<void(wxDC&)>& draw) {
        wxBitmap target(90, 70, 24);
        {
            wxMemoryDC dc(target);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            dc.SetDeviceOrigin(c.origin.x, c.origin.y);
            if (!c.clip.IsEmpty()) dc.SetClippingRegion(c.clip);
            draw(dc);
            dc.DestroyClippingRegion();
        }
        return target.ConvertToImage();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxImage expected = frame(c, [&](wxDC& dc) {
            wxBitmap own;
            LogLanePainter::toBitmap(rgba.data(), band.data(), c.top, c.bottom, kWidth, kHeight, own);
            dc.DrawBitmap(own, c.at.x, c.at.y, false);
        });
        LogLanePainter painter;
        const wxImage written = frame(c, [&](wxDC& dc) {
            painter.toDevice(dc, rgba.data(), band.data(), c.top, c.bottom, kWidth, kHeight, c.at.x, c.at.y);
        });
        int differences = 0, changed = 0;
        for (int i = 0; i < 90 * 70 * 3; ++i) {
            differences += written.GetData()[i] != expected.GetData()[i];
            changed += expected.GetData()[i] != 0;
        }
        EXPECT_GT(changed, 0);
        EXPECT_EQ(differences, 0);
    }
}

}  // namespace
}  // namespace yev
