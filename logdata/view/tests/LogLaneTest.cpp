/*
 * Exercises a LogLane against a host that supplies real channel, palette and layer models and
 * counts the notices the lane sends back. The list, settings, zoom, legend and archive tests
 * change the lane directly and compare those counters or the stored values before and after. The
 * plotting tests also start a LogViewAsync worker on an in-memory channel, request plots, spin
 * until the results have arrived, and then check the fitted range or single pixels of a memory
 * buffer. For those the host's worker, lookup, layer set and range must be in place before the
 * trace is added, and the worker is declared before the host so that it outlives it.
 */
#include "logdata/view/LaneStroke.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/LogTrace.h"
#include "logdata/view/TraceLayerPlot.h"
#include "logdata/view/tests/ViewTestChannels.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "logdata/config/ChannelSettings.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/Layers.h"
#include "logdata/config/Palette.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <memory>
#include <thread>
#include <vector>

namespace yev {
namespace {

// The canvas side of a lane: the real models of a view, counting what the
// lane tells it.
struct TestHost : LogLaneHost {
    ChannelsModel* channelsModel() override { return &model; }
    const Palette* palette() override { return &paletteModel; }
    Layers* layers() override { return &layerStyles; }
    LayerSet* layerSet() override { return set.get(); }
    LogViewAsync* worker() override { return async; }
    RangeVariant visibleRange() override { return range; }
    void repaint() override { ++repaints; }
    void viewSettingsChanged() override { ++settingsChanges; }
    void lanesChanged() override { ++laneChanges; }
    void laneChanged(LogLane*) override { ++laneSettingChanges; }
    bool showLegends() override { return legends; }
    void traceChanged(LogTrace*) override { ++traceChanges; }
    // With a lookup set, the plot takes its channel from the test's own function, and async must
    // then point to a worker. Without one the default of the base class applies.
    std::unique_ptr<TraceLayerPlot> createLayerPlot(const LayerPtr& layer) override {
        if (lookup) return std::make_unique<TraceLayerPlot>(*async, lookup);
        return LogLaneHost::createLayerPlot(layer);
    }

    // The limits are stored as given, even when reversed. Calling it again for a known name
    // overwrites that channel's limits, which the range test uses to change them under a lane.
    void know(const wchar_t* name, double low, double high) {
        model.items.push_back(vorn::String(name));
        ChannelSettings& s = model.settings(vorn::String(name));
        s.limitMinimum = BoundSetting{true, low, 0};
        s.limitMaximum = BoundSetting{true, high, 0};
    }

    ChannelsModel model;
    Palette paletteModel;
    Layers layerStyles;
    LayerSetPtr set;
    // Not owned; the worker has to outlive the host and the lanes that use it.
    LogViewAsync* async = nullptr;
    TraceLayerPlot::SourceLookup lookup;
    RangeVariant range;
    // Running totals that are never reset, so most tests remember a count and compare the
    // difference.
    int repaints = 0;
    int settingsChanges = 0;
    int laneChanges = 0;
    int traceChanges = 0;
    int laneSettingChanges = 0;
    bool legends = true;
};

LogTraceInfoConfig traceOf(const wchar_t* channel) {
    LogTraceInfoConfig c;
    c.channel = vorn::String(channel);
    return c;
}

TEST(LogLaneTest, TraceListRefusesDuplicatesAndUnknownChannels) {
    TestHost host;
    host.know(L"RPM", 0, 8000);
    host.know(L"Speed", 0, 300);
    LogLanePtr lane(new LogLane(&host));

    EXPECT_TRUE(lane->addChannel(vorn::String(L"RPM")));
    EXPECT_FALSE(lane->addChannel(vorn::String(L"RPM")));
    EXPECT_FALSE(lane->addChannel(vorn::String(L"Nowhere")));
    EXPECT_TRUE(lane->addChannel(vorn::String(L"Speed")));
    ASSERT_EQ(lane->traces().size(), 2u);
    // Two of the four calls succeeded, and the refused ones told the host nothing.
    EXPECT_EQ(host.settingsChanges, 2);

    LogTrace* speed = lane->traces()[1].get();
    EXPECT_EQ(speed->traceIndex(), 1);
    // A null trace is answered with -1, like one the lane does not hold.
    EXPECT_EQ(lane->traceIndex(nullptr), -1);
    EXPECT_EQ(speed->config().kind, 0);

    // Removing a trace the lane does not hold changes nothing it must tell.
    LogTracePtr stranger(new LogTrace());
    lane->removeTrace(stranger.get());
    EXPECT_EQ(host.laneChanges, 0);
    EXPECT_EQ(stranger->traceIndex(), -1);

    // This second reference keeps the trace alive once the lane lets go of it; the raw pointer
    // alone would dangle in the checks that follow.
    LogTracePtr kept(speed);
    lane->removeTrace(speed);
    EXPECT_EQ(lane->traces().size(), 1u);
    EXPECT_EQ(host.laneChanges, 1);
    EXPECT_EQ(kept->traceIndex(), 1 - 2);  // -1: no longer held

    // The name is free again after the removal, so the duplicate check does not stand in the way.
    lane->addChannel(vorn::String(L"Speed"));
    LogTrace* rpm = lane->traces()[0].get();
    lane->removeAllTracesBut(rpm);
    ASSERT_EQ(lane->traces().size(), 1u);
    EXPECT_EQ(lane->traces()[0].get(), rpm);
}

TEST(LogLaneTest, AttachingKeepsTraceKindAndAnnouncesOnce) {
    TestHost host;
    host.know(L"RPM", 8000, 500);  // reversed on purpose
    LogLanePtr lane(new LogLane(&host));
    LogTraceInfoConfig laneEntry = traceOf(L"RPM");
    // Kind 1 belongs to the lane's own record. A trace given such a record must keep its kind 0,
    // both when attaching and in setConfig.
    laneEntry.kind = 1;

    int changes = 0;
    LogTracePtr trace(new LogTrace());
    trace->changed.connect([&](LogTrace*) { ++changes; });
    trace->attachToLane(lane.get(), laneEntry);
    EXPECT_EQ(trace->config().kind, 0);
    EXPECT_EQ(changes, 1);  // range, plots and colour inside one scope
    EXPECT_EQ(host.traceChanges, 1);
    // The limits were given as 8000 and 500; the trace puts them in order.
    EXPECT_EQ(trace->config().minimum, 500);
    EXPECT_EQ(trace->config().maximum, 8000);

    trace->setConfig(laneEntry);
    EXPECT_EQ(trace->config().kind, 0);
    EXPECT_EQ(changes, 2);
}

TEST(LogLaneTest, RenameTouchesOnlyTheExactName) {
    TestHost host;
    LogLanePtr lane(new LogLane(&host));
    // Unlike addChannel, addTrace takes repeated names and names the model does not know, which is
    // what this test needs.
    for (const wchar_t* name : {L"Oil", L"oil", L"Oil Temp", L"Oil"}) lane->addTrace(traceOf(name));
    // Both traces named Oil change, while the one differing in case and the one that merely begins
    // with the name stay. The result says whether any trace matched.
    EXPECT_TRUE(lane->renameChannel(vorn::String(L"Oil"), vorn::String(L"Oil P")));
    std::vector<vorn::String> names;
    for (const LogTracePtr& t : lane->traces()) names.push_back(t->config().channel);
    EXPECT_EQ(names, (std::vector<vorn::String>{vorn::String(L"Oil P"), vorn::String(L"oil"),
                                                vorn::String(L"Oil Temp"), vorn::String(L"Oil P")}));
    EXPECT_FALSE(lane->renameChannel(vorn::String(L"Gone"), vorn::String(L"X")));
}

TEST(LogLaneTest, SettingsTellTheCanvasOnlyOfRealChangesAndOncePerScope) {
    TestHost host;
    LogLanePtr lane(new LogLane(&host));
    struct Step {
        const char* what;
        std::function<void(LogLane&)> apply;
        int notices;
    };
    // The steps run in order on a single lane, so each starts from what the earlier ones left. The
    // steps expecting zero notices also pin the defaults: legends shown, several axes, a user
    // range of 0 to 1.
    const Step steps[] = {
        {"legend already shown", [](LogLane& l) { l.setShowLegend(true); }, 0},
        {"legend hidden", [](LogLane& l) { l.setShowLegend(false); }, 1},
        {"layer legend unchanged", [](LogLane& l) { l.setShowLayerLegend(true); }, 0},
        {"delta legend", [](LogLane& l) { l.setShowDeltaLegend(true); }, 1},
        {"multi axis unchanged", [](LogLane& l) { l.setMultiAxis(true); }, 0},
        {"auto range off", [](LogLane& l) { l.setAutoMinMax(false); }, 1},
        {"user range unchanged", [](LogLane& l) { l.setUserRange(0.0, 1.0); }, 0},
        {"user range", [](LogLane& l) { l.setUserRange(-5.0, 5.0); }, 1},
    };
    for (const Step& step : steps) {
        const int before = host.laneSettingChanges;
        step.apply(*lane);
        EXPECT_EQ(host.laneSettingChanges - before, step.notices) << step.what;
        // A depth above zero here would mean that a setter left its scope open, and later notices
        // would be held back.
        EXPECT_EQ(lane->changeDepth(), 0) << step.what;
    }

    // A whole record in one scope: several changes, one notice.
    LogTraceInfoConfig record;
    // Filling the record from the lane first limits the changes to the fields set below. All of
    // them differ from the lane's state at this point, for example a user minimum of 2 against -5.
    lane->settings(record);
    record.showLegend = true;
    record.multiAxis = false;
    record.autoMinMax = true;
    record.userMinimum = 2.0;
    const int before = host.laneSettingChanges;
    lane->applySettings(record);
    EXPECT_EQ(host.laneSettingChanges - before, 1);
    EXPECT_TRUE(lane->showLegend());
    EXPECT_FALSE(lane->multiAxis());
    EXPECT_TRUE(lane->autoMinMax());
    {
        // Nested scopes count up, and the notice waits for the outermost one to close. The
        // setter's own scope has already ended when the depth is read, hence 2.
        LogLane::ChangeScope outer(*lane);
        LogLane::ChangeScope inner(*lane);
        lane->setMultiAxis(true);
        EXPECT_EQ(lane->changeDepth(), 2);
    }
    // One notice for the record and one for the nested scopes, although the second change passed
    // through several scopes.
    EXPECT_EQ(host.laneSettingChanges - before, 2);
}

TEST(LogLaneTest, NameFiltersRemoveExactNamesOnly) {
    struct Case {
        const char* what;
        bool keepNamed;
        std::vector<const wchar_t*> left;
        bool removed;
    };
    const Case cases[] = {
        {"remove", false, {L"oil", L"Oil Temp"}, true},
        {"remove all but this", true, {L"Oil", L"Oil"}, true},
    };
    for (const Case& c : cases) {
        TestHost host;
        LogLanePtr lane(new LogLane(&host));
        for (const wchar_t* name : {L"Oil", L"oil", L"Oil Temp", L"Oil"}) lane->addTrace(traceOf(name));
        const int changes = host.laneChanges;
        const vorn::String oil(L"Oil");
        // Both calls take the same name and return whether they removed something; keepNamed only
        // picks which side of the match goes.
        EXPECT_EQ(c.keepNamed ? lane->removeTracesNotNamed(oil) : lane->removeTracesNamed(oil), c.removed) << c.what;
        std::vector<vorn::String> names;
        for (const LogTracePtr& t : lane->traces()) names.push_back(t->config().channel);
        std::vector<vorn::String> expected;
        for (const wchar_t* n : c.left) expected.push_back(vorn::String(n));
        EXPECT_EQ(names, expected) << c.what;
        // Two traces go in either case, yet the host hears of it once.
        EXPECT_EQ(host.laneChanges - changes, 1) << c.what;
    }

    // Nothing to remove: the lane is left alone and nobody is told.
    TestHost host;
    LogLanePtr lane(new LogLane(&host));
    lane->addTrace(traceOf(L"Oil"));
    lane->addTrace(traceOf(L"Oil"));
    const int changes = host.laneChanges;
    EXPECT_FALSE(lane->removeTracesNotNamed(vorn::String(L"Oil")));
    EXPECT_FALSE(lane->removeTracesNamed(vorn::String(L"Water")));
    EXPECT_EQ(lane->traces().size(), 2u);
    EXPECT_EQ(host.laneChanges, changes);
}

TEST(LogLaneTest, LegendHoverFollowsTheMouseWhileTheLegendShows) {
    TestHost host;
    LogLanePtr lane(new LogLane(&host));
    lane->addTrace(traceOf(L"A"));
    lane->addTrace(traceOf(L"B"));
    lane->buildLegendRows(1);
    ASSERT_EQ(lane->legendRows().size(), 2u);
    // Stands in for painting, which is what normally gives the rows their rectangles. Row 0 covers
    // y from 5 to 17 and row 1 from 17 to 29, so the point (20, 20) falls on B.
    for (int i = 0; i < 2; ++i) {
        LaneLegendRow& r = lane->legendRows()[std::size_t(i)];
        r.x = 10;
        r.y = 5 + 12 * i;
        r.width = 40;
        r.height = 12;
    }
    const int repaints = host.repaints;
    const LaneLegendRow* under = lane->updateHover(20, 20, false);
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->key, vorn::String(L"B"));
    EXPECT_EQ(lane->hoveredRow(), under);
    EXPECT_EQ(host.repaints - repaints, 1);
    lane->updateHover(21, 20, false);
    EXPECT_EQ(host.repaints - repaints, 1) << "no change, no repaint";

    // A rebuild keeps the hover of the same trace.
    lane->buildLegendRows(1);
    // The row is looked up afresh, since the pointer taken before the rebuild may no longer be
    // valid.
    EXPECT_TRUE(lane->legendRows()[1].hovered);
    EXPECT_EQ(lane->rowAt(20, 20), nullptr) << "rebuilt rows have no rectangle until painted";

    // The rectangle is put back so that the null results below come from the legend switches and
    // not from a row without a place.
    LaneLegendRow& b = lane->legendRows()[1];
    b.x = 10;
    b.y = 17;
    b.width = 40;
    b.height = 12;
    host.legends = false;
    EXPECT_EQ(lane->hoveredRow(), nullptr);
    EXPECT_EQ(lane->rowAt(20, 20), nullptr);
    host.legends = true;
    // The host's switch and the lane's own must both be on for a row to be found.
    lane->setShowLegend(false);
    EXPECT_EQ(lane->rowAt(20, 20), nullptr);
    lane->setShowLegend(true);
    EXPECT_NE(lane->rowAt(20, 20), nullptr);

    // With the last argument true the mouse has left the lane, and the position no longer counts.
    lane->updateHover(0, 0, true);
    EXPECT_EQ(lane->hoveredRow(), nullptr) << "leaving clears every row";
}

TEST(LogLaneTest, ValueRangeZoomAndAxisRanges) {
    TestHost host;
    LogLanePtr lane(new LogLane(&host));
    // The odd start values show that both results are written even for a lane without traces.
    double lo = -5, hi = -5;
    lane->valueRange(lo, hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 1.0);

    host.know(L"A", -10, 20);
    host.know(L"B", 0, 50);
    lane->addChannel(vorn::String(L"A"));
    lane->addChannel(vorn::String(L"B"));
    lane->valueRange(lo, hi);
    // The range spans all traces: the lower limit comes from A, the upper one from B.
    EXPECT_EQ(lo, -10);
    EXPECT_EQ(hi, 50);

    // The limits change: the lane reads them again.
    host.know(L"B", 0, 80);
    lane->valueRange(lo, hi);
    EXPECT_EQ(hi, 80);

    // The user range takes effect only with the automatic range off.
    lane->setAutoMinMax(false);
    lane->setUserRange(100, 200);
    lane->visibleRange(lo, hi);
    EXPECT_EQ(lo, 100);
    EXPECT_EQ(hi, 200);

    struct Zoom {
        double zoom, offset, wantLow, wantHigh;
    };
    // The visible height is zoom * span, and the offset slides it from the top (0) to the bottom
    // (1). For zoom 0.25 and offset 0.5 on 100 to 200, the top is 200 - 0.5 * 0.75 * 100 = 162.5
    // and the bottom lies 25 below, at 137.5.
    for (const Zoom& z : {Zoom{0.5, 1.0, 100, 150}, Zoom{0.5, 0.0, 150, 200}, Zoom{0.25, 0.5, 137.5, 162.5}}) {
        lane->onSliderChanged(z.zoom, z.offset);
        lane->visibleRange(lo, hi);
        EXPECT_DOUBLE_EQ(lo, z.wantLow) << z.zoom << " " << z.offset;
        EXPECT_DOUBLE_EQ(hi, z.wantHigh) << z.zoom << " " << z.offset;
    }
    // An empty or NaN zoom is refused.
    lane->onSliderChanged(0.0, 0.5);
    // NaN compares false with any bound, so it is refused only if the check is written with that
    // in mind. The last good zoom, 0.25, must survive both calls.
    lane->onSliderChanged(std::nan(""), 0.5);
    EXPECT_EQ(lane->verticalZoom(), 0.25);
    lane->resetZoom();
    EXPECT_EQ(lane->verticalZoom(), 1.0);

    struct Axis {
        double mul, offset, wantLow, wantHigh;
    };
    // A multiplier of 50 percent doubles the span of 0 to 10 to 20, and an offset of 50 percent
    // then moves the range down by half of the new span, to -10 to 10. A multiplier of zero cannot
    // be divided by and leaves the range as it was, offset included.
    for (const Axis& a : {Axis{100, 0, 0, 10}, Axis{50, 0, 0, 20}, Axis{50, 50, -10, 10}, Axis{0, 30, 0, 10}}) {
        LogTraceInfoConfig t;
        t.percentMul = a.mul;
        t.percentOffset = a.offset;
        double l = 0, h = 10;
        LogLane::traceAxisRange(t, l, h);
        EXPECT_DOUBLE_EQ(l, a.wantLow) << a.mul << " " << a.offset;
        EXPECT_DOUBLE_EQ(h, a.wantHigh) << a.mul << " " << a.offset;
    }
}

TEST(LogLaneTest, GeometryLeavesSliderAndMargins) {
    TestHost host;
    LogLanePtr lane(new LogLane(&host));
    lane->setRect(LaneRect{0, 40, 800, 100}, 12);
    // The slider's 12 columns come off the left side of the rectangle; the plot then loses 8 rows
    // at the top and 8 at the bottom, 100 - 16 = 84.
    EXPECT_EQ(lane->drawRect(), (LaneRect{12, 40, 788, 100}));
    EXPECT_EQ(lane->plotRect(), (LaneRect{12, 48, 788, 84}));
    lane->setRect(LaneRect{0, 0, 800, 10}, 12);
    // 10 rows are fewer than the 16 of the margins; the height stops at zero instead of going
    // negative.
    EXPECT_EQ(lane->plotRect().height, 0);
}

// The same serialize call saves or loads, depending on the archive's mode. The inner block closes
// the lane element before the text is taken, so the text holds a complete element.
vorn::String saveLane(LogLane& lane) {
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        vorn::ArchiveElement e(out, L"lane");
        lane.serialize(out);
    }
    vorn::String text;
    out.toString(text, false);
    return text;
}

// The assertion leaves only this helper: if the element is not there, the lane keeps its defaults
// and the caller carries on.
void loadLane(LogLane& lane, const vorn::String& text) {
    vorn::ArchiveXml in(vorn::Archive::Load);
    in.fromString(text);
    vorn::ArchiveElement e(in, L"lane");
    ASSERT_TRUE(e.entered());
    lane.serialize(in);
}

TEST(LogLaneTest, LaneKeysAndTracesRoundTrip) {
    TestHost host;
    LogLanePtr lane(new LogLane(&host));
    LogTraceInfoConfig a = traceOf(L"A");
    // This and the settings below differ from the defaults, so a key that was not saved or not
    // loaded would show.
    a.axisColumn = 1;
    lane->addTrace(a);
    lane->addTrace(traceOf(L"B"));
    lane->onSliderChanged(0.5, 0.25);
    lane->setLayoutProportion(2.0);
    lane->setMultiAxis(false);
    lane->setShowDeltaLegend(true);
    lane->setAutoMinMax(false);
    lane->setUserRange(-3, 7);
    const vorn::String text = saveLane(*lane);

    TestHost other;
    LogLanePtr back(new LogLane(&other));
    loadLane(*back, text);
    ASSERT_EQ(back->traces().size(), 2u) << text.ToStdString();
    EXPECT_EQ(back->traces()[0]->config().channel, vorn::String(L"A"));
    EXPECT_EQ(back->traces()[0]->config().axisColumn, 1);
    EXPECT_EQ(back->traces()[1]->config().channel, vorn::String(L"B"));
    EXPECT_EQ(back->verticalZoom(), 0.5);
    EXPECT_EQ(back->verticalOffset(), 0.25);
    EXPECT_EQ(back->layoutProportion(), 2.0);
    EXPECT_FALSE(back->multiAxis());
    EXPECT_TRUE(back->showDeltaLegend());
    EXPECT_FALSE(back->autoMinMax());
    LogTraceInfoConfig s;
    back->settings(s);
    // The lane's own record has kind 1, while its traces have kind 0.
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(s.userMinimum, -3);
    EXPECT_EQ(s.userMaximum, 7);

    // Out-of-range lane keys keep their defaults, the rest loads.
    LogLanePtr damaged(new LogLane(&other));
    // Zoom 0, offset 7 and proportion -1 are each refused on their own; the keys after them,
    // multi_axis and the trace, must still be read.
    loadLane(*damaged, vorn::String(L"<lane><vzoom>0</vzoom><voffset>7</voffset><layout_proportion>-1"
                                    L"</layout_proportion><multi_axis>0</multi_axis><trace><channel>C</channel>"
                                    L"</trace></lane>"));
    EXPECT_EQ(damaged->verticalZoom(), 1.0);
    EXPECT_EQ(damaged->verticalOffset(), 0.0);
    EXPECT_EQ(damaged->layoutProportion(), 1.0);
    EXPECT_FALSE(damaged->multiAxis());
    ASSERT_EQ(damaged->traces().size(), 1u);
    EXPECT_EQ(damaged->traces()[0]->config().channel, vorn::String(L"C"));
}

TEST(LogLaneTest, ArchiveWritesTheTableInOrderAndMissingOrUnknownKeysKeepDefaults) {
    TestHost host;
    LogLanePtr lane(new LogLane(&host));
    // One trace is needed for the trace element at the end of the key list to be written.
    lane->addTrace(traceOf(L"A"));
    const std::string text = saveLane(*lane).ToStdString();
    std::size_t last = 0;
    for (const char* key : {"<layout_proportion>", "<vzoom>", "<voffset>", "<show_legend>", "<show_layer_legend>",
                            "<show_delta_legend>", "<multi_axis>", "<auto_minmax>", "<user_minimum>",
                            "<user_maximum>", "<trace>"}) {
        // The search starts from the beginning each time, so the position found is that of the
        // key's first occurrence. The angle bracket keeps a key from matching inside a longer
        // name.
        const std::size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key << " in " << text;
        EXPECT_GT(at, last) << key << " out of order in " << text;
        last = at;
    }

    LogLanePtr partial(new LogLane(&host));
    // The keys come in a different order than they are written, with an unknown one and an
    // unreadable number among them.
    loadLane(*partial, vorn::String(L"<lane><voffset>0.75</voffset><colour>7</colour><vzoom>x</vzoom>"
                                    L"<show_legend>0</show_legend></lane>"));
    EXPECT_EQ(partial->verticalOffset(), 0.75);
    EXPECT_EQ(partial->verticalZoom(), 1.0) << "a value that does not read keeps the default";
    EXPECT_FALSE(partial->showLegend());
    EXPECT_TRUE(partial->multiAxis());
    EXPECT_TRUE(partial->autoMinMax());
    EXPECT_EQ(partial->layoutProportion(), 1.0);
    EXPECT_TRUE(partial->traces().empty());
    double low = 0, high = 0;
    partial->valueRange(low, high);
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 1.0) << "no traces: 0 to 1";
}

// Polls on the calling thread until the condition holds and returns false after 30 seconds. The
// condition is tested before the clock, so a result that is already there returns at once.
bool spinUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Gives the worker its column times: columns + 1 boundaries for that many columns. The product is
// formed before the division, so rounding does not add up; 100 columns over the tests' 20 *
// 1000000000 view are 200000000 wide and hold two samples each. The view must be a time range, as
// it is dereferenced unchecked.
bool evenSegments(TimeSegmentQuery& r, LogFile*) {
    const TimeRange t = *r.viewRange.time();
    r.columnTimes.clear();
    for (int32_t k = 0; k <= r.columns; ++k)
        r.columnTimes.push_back(t.start + TimeValue((t.end - t.start).count * k / r.columns));
    return true;
}

// A channel whose values run 20..60 with a gap, plotted for real by the
// worker, in a lane whose range is 0..100.
TEST(LogLanePlotTest, FitToDataShowsExactlyThePlottedValues) {
    std::vector<double> values;
    // The first sample is the gap. From there i % 50 reaches both ends, 0 giving 20 and 49 giving
    // 60, so the extent is exact and not just close.
    for (int i = 0; i < 200; ++i) values.push_back(i == 0 ? std::nan("") : 20.0 + 40.0 * (i % 50) / 49.0);
    vorn::RCPtr<viewtest::GateChannel> channel(new viewtest::GateChannel({}, values, 100000000, 0));
    LogViewAsync worker(2, evenSegments);
    worker.start();

    TestHost host;
    host.async = &worker;
    host.know(L"ch", 0, 100);
    host.lookup = [&](const vorn::String& name) {
        // Ready without a channel means that the lookup is finished and found none, which is the
        // answer for any other name.
        TraceLayerPlot::Source s;
        s.ready = true;
        if (name == vorn::String("ch")) s.channel = LogChannelPtr(channel.get());
        return s;
    };
    host.set = LayerSetPtr(new LayerSet(vorn::String(L"set")));
    // The single layer has to be there before the channel is added: the trace is expected to have
    // its one layer plot right after that.
    host.set->layers.items.push_back(LayerPtr(new Layer(nullptr, -1)));
    host.range = RangeVariant(TimeRange(TimeValue(0), TimeValue(int64_t(20) * 1000000000)));

    LogLanePtr lane(new LogLane(&host));
    lane->setRect(LaneRect{0, 0, 100, 60}, 0);
    lane->addChannel(vorn::String(L"ch"));
    LogTrace* trace = lane->traces()[0].get();
    ASSERT_EQ(trace->layerPlotCount(), 1u);
    lane->requestPlots();
    // The plot is made on another thread. Both the extent and the sample count are waited for, as
    // the checks below use both.
    ASSERT_TRUE(spinUntil([&] {
        double a = 0, b = 0;
        return trace->dataExtent(a, b) && trace->layerSampleCount(0) > 0;
    }));
    // Layer 1 does not exist; asking for it gives an empty answer instead of an access out of
    // range.
    EXPECT_EQ(trace->layerSampleCount(1), 0);
    std::vector<TracePoint> points;
    EXPECT_FALSE(trace->plotLayer(1, 60, 100, points, host.range, 0, 100));

    lane->fitToData();
    // Showing 20 to 60 of 0 to 100 takes a zoom of 40 / 100. The top must then sit at 100 - offset
    // * 0.6 * 100 = 60, which makes the offset 2 / 3.
    EXPECT_NEAR(lane->verticalZoom(), 0.4, 1e-9);
    EXPECT_NEAR(lane->verticalOffset(), 2.0 / 3.0, 1e-9);
    double lo = 0, hi = 0;
    lane->visibleRange(lo, hi);
    EXPECT_NEAR(lo, 20, 1e-9);
    EXPECT_NEAR(hi, 60, 1e-9);

    // No alarm limits: no alarm columns; with a maximum at 50 some columns break it.
    std::vector<TracePoint> alarms;
    EXPECT_FALSE(trace->alarmColumns(100, alarms, host.range));
    // Plots are not requested again: the limit applies to the data already plotted as soon as the
    // columns are asked for.
    host.model.setAlarmLimits(vorn::String(L"ch"), BoundSetting{}, BoundSetting{true, 50, 0});
    EXPECT_TRUE(trace->alarmColumns(100, alarms, host.range));
    EXPECT_FALSE(alarms.empty());
    EXPECT_LT(alarms.size(), 100u);
}

// A trace at 30 for the first half of the view and at 80 for the second,
// with an alarm above 70, painted beside an empty lane.
TEST(LogLanePlotTest, PaintsTraceColourAlarmShadingAndEmptyLanes) {
    std::vector<double> values;
    for (int i = 0; i < 200; ++i) values.push_back(i < 100 ? 30.0 : 80.0);
    vorn::RCPtr<viewtest::GateChannel> channel(new viewtest::GateChannel({}, values, 100000000, 0));
    LogViewAsync worker(2, evenSegments);
    worker.start();

    TestHost host;
    host.async = &worker;
    host.know(L"ch", 0, 100);
    host.model.setAlarmLimits(vorn::String(L"ch"), BoundSetting{}, BoundSetting{true, 70, 0});
    host.lookup = [&](const vorn::String& name) {
        TraceLayerPlot::Source s;
        s.ready = true;
        if (name == vorn::String("ch")) s.channel = LogChannelPtr(channel.get());
        return s;
    };
    host.set = LayerSetPtr(new LayerSet(vorn::String(L"set")));
    host.set->layers.items.push_back(LayerPtr(new Layer(nullptr, -1)));
    host.range = RangeVariant(TimeRange(TimeValue(0), TimeValue(int64_t(20) * 1000000000)));

    LogLanePtr lane(new LogLane(&host));
    LogLanePtr empty(new LogLane(&host));
    lane->setRect(LaneRect{0, 0, 100, 76}, 0);
    empty->setRect(LaneRect{0, 76, 100, 76}, 0);
    lane->setMultiAxis(false);
    LogTraceInfoConfig config;
    config.channel = vorn::String(L"ch");
    config.colourOverride = true;
    config.userColour.setColour(vorn::ColourRgba{255, 0, 0, 255});
    // Without this a bound line would be drawn at 70, across the area whose shading is sampled
    // below.
    config.drawAlarmBounds = false;
    LogTrace* trace = lane->addTrace(config);
    lane->requestPlots();
    ASSERT_TRUE(spinUntil([&] {
        double a = 0, b = 0;
        return trace->dataExtent(a, b) && trace->layerSampleCount(0) > 0;
    }));

    const int32_t w = lane->plotRect().width;
    const int32_t h = lane->plotRect().height;
    // 76 rows less the two margins of 8; the row numbers below depend on it.
    ASSERT_EQ(h, 60);
    std::vector<uint8_t> pixels(std::size_t(w * h * 4), 0);
    LaneStroker stroker;
    stroker.attach(pixels.data(), w, h, w * 4);
    LanePaintStyle style;
    // Colours are packed with red in the lowest byte, so the alarm value is opaque red and its
    // bytes in the buffer run red, green, blue, alpha.
    style.background = 0xFFFFFFFFu;
    style.alarm = 0xFF0000FFu;
    style.viewRange = host.range;
    lane->paintPlot(stroker, style);
    const auto px = [&](int32_t x, int32_t y) { return &pixels[std::size_t((y * w + x) * 4)]; };

    // 30 of 0..100 on 60 rows is row 42; 80 is row 12.
    EXPECT_EQ(px(20, 42)[0], 255);
    // White has full red as well, so the low green value is what tells the line from the
    // background.
    EXPECT_LT(px(20, 42)[1], 100);
    EXPECT_EQ(px(80, 12)[0], 255);
    EXPECT_LT(px(80, 12)[1], 100);
    // Alarm shading behind the second half only.
    EXPECT_EQ(px(20, 20)[1], 255);
    // Red at half strength over white leaves the red byte at 255 and halves the green one to about
    // 128.
    EXPECT_NEAR(px(80, 40)[1], 128, 3);
    EXPECT_EQ(px(80, 40)[0], 255);

    // Starting from zero shows that the background is painted even when there is no trace and the
    // call returns false.
    std::vector<uint8_t> blank(pixels.size(), 0);
    stroker.attach(blank.data(), w, h, w * 4);
    EXPECT_FALSE(empty->paintPlot(stroker, style));
    for (std::size_t i = 0; i < blank.size(); ++i) ASSERT_EQ(blank[i], 255) << i;

    // A lane too short for a plot area draws nothing at all.
    lane->setRect(LaneRect{0, 0, 100, 12}, 0);
    EXPECT_EQ(lane->plotRect().height, 0);
    LaneStroker none;
    // There is no buffer behind this stroker, so the call must return before it touches a pixel.
    none.attach(nullptr, lane->plotRect().width, lane->plotRect().height, 0);
    EXPECT_FALSE(lane->paintPlot(none, style));
}

// Alarm bound lines at the channel's enabled limits, placed on the lane's
// range: 70 and 20 of 0..100 on 60 rows are rows 18 and 48.
TEST(LogLaneTest, AlarmBoundLinesAtTheEnabledLimitsOnly) {
    TestHost host;
    host.know(L"ch", 0, 100);
    LogLanePtr lane(new LogLane(&host));
    lane->setRect(LaneRect{0, 0, 100, 76}, 0);
    lane->setMultiAxis(false);
    LogTraceInfoConfig config = traceOf(L"ch");
    config.drawAlarmBounds = true;
    // Shading off, so the bound lines are the only alarm marks in the picture. No worker or layer
    // set is needed, as the lines come from the model's limits alone.
    config.drawAlarms = false;
    lane->addTrace(config);
    const int32_t w = lane->plotRect().width;
    const int32_t h = lane->plotRect().height;
    ASSERT_EQ(h, 60);
    LanePaintStyle style;
    style.alarmBounds = 0xFFFF0000u;
    std::vector<uint8_t> pixels;
    const auto paint = [&] {
        pixels.assign(std::size_t(w * h * 4), 0);
        LaneStroker stroker;
        stroker.attach(pixels.data(), w, h, w * 4);
        lane->paintPlot(stroker, style);
    };
    const auto blueRows = [&] {
        std::vector<int32_t> rows;
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* p = &pixels[std::size_t((y * w + 50) * 4)];
            // A white pixel also has blue at 255; the check on red leaves out the background.
            if (p[2] == 255 && p[0] < 200) rows.push_back(y);
        }
        return rows;
    };
    struct Case {
        BoundSetting minimum, maximum;
        std::vector<int32_t> rows;
    };
    // The second case keeps the value 20 but disables it, so the enabled flag decides and not the
    // number.
    const Case cases[] = {
        {BoundSetting{true, 20, 0}, BoundSetting{true, 70, 0}, {18, 48}},
        {BoundSetting{false, 20, 0}, BoundSetting{true, 70, 0}, {18}},
        {BoundSetting{}, BoundSetting{}, {}},
    };
    for (const Case& c : cases) {
        host.model.setAlarmLimits(vorn::String(L"ch"), c.minimum, c.maximum);
        paint();
        EXPECT_EQ(blueRows(), c.rows);
    }
}

// A flat red trace at row 30 of a 60-row plot, flashed at its peak
// towards green: the rows just beside the line take the flash colour,
// the line keeps its own.
TEST(LogLanePlotTest, AFlashingChannelGetsAWiderUnderStroke) {
    vorn::RCPtr<viewtest::GateChannel> channel(
        new viewtest::GateChannel({}, std::vector<double>(200, 50.0), 100000000, 0));
    LogViewAsync worker(2, evenSegments);
    worker.start();
    TestHost host;
    host.async = &worker;
    host.know(L"ch", 0, 100);
    host.lookup = [&](const vorn::String&) {
        TraceLayerPlot::Source s;
        s.ready = true;
        s.channel = LogChannelPtr(channel.get());
        return s;
    };
    host.set = LayerSetPtr(new LayerSet(vorn::String(L"set")));
    host.set->layers.items.push_back(LayerPtr(new Layer(nullptr, -1)));
    host.range = RangeVariant(TimeRange(TimeValue(0), TimeValue(int64_t(20) * 1000000000)));
    LogLanePtr lane(new LogLane(&host));
    lane->setRect(LaneRect{0, 0, 100, 76}, 0);
    LogTraceInfoConfig config = traceOf(L"ch");
    config.colourOverride = true;
    config.userColour.setColour(vorn::ColourRgba{255, 0, 0, 255});
    LogTrace* trace = lane->addTrace(config);
    lane->requestPlots();
    ASSERT_TRUE(spinUntil([&] {
        double a = 0, b = 0;
        return trace->dataExtent(a, b) && trace->layerSampleCount(0) > 0;
    }));

    const int32_t w = lane->plotRect().width;
    const int32_t h = lane->plotRect().height;
    LanePaintStyle style;
    style.viewRange = host.range;
    style.flash = 0xFF00FF00u;
    std::vector<uint8_t> pixels;
    // Clears the buffer first, so that a stroke from an earlier phase cannot leak into the next
    // check.
    const auto paint = [&](const wchar_t* flashing, double phase) {
        pixels.assign(std::size_t(w * h * 4), 0);
        LaneStroker stroker;
        stroker.attach(pixels.data(), w, h, w * 4);
        style.flashChannel = vorn::String(flashing);
        style.flashPhase = phase;
        lane->paintPlot(stroker, style);
    };
    const auto px = [&](int32_t x, int32_t y) { return &pixels[std::size_t((y * w + x) * 4)]; };
    // Finds the line while a different channel flashes, so no under-stroke can mislead the search.
    // If several rows match, the lowest on the screen is kept.
    int32_t row = -1;
    paint(L"other", 0.25);
    for (int32_t y = 0; y < h; ++y)
        if (px(50, y)[1] < 100) row = y;
    // Also guarantees that row - 1 is inside the buffer.
    ASSERT_GE(row, 1);
    EXPECT_EQ(px(50, row - 1)[1], 255) << "no under-stroke for another channel";
    EXPECT_EQ(px(50, row - 1)[0], 255);

    paint(L"ch", 0.25);
    EXPECT_GT(px(50, row)[0], 200) << "the line keeps its colour";
    // Green over white lowers the red byte. Either neighbour will do, because the stroke need not
    // spread evenly over whole rows.
    const bool beside = px(50, row - 1)[0] < 200 || px(50, row + 1)[0] < 200;
    EXPECT_TRUE(beside) << "green beside the line";

    // Phase 0.25 is the peak of a pulse and 0.5 the point where it has faded to nothing.
    paint(L"ch", 0.5);
    EXPECT_EQ(px(50, row - 1)[0], 255) << "between pulses the under-stroke is clear";
    EXPECT_EQ(px(50, row + 1)[0], 255);
}

TEST(LogLaneTest, LegendRowsWithAndWithoutAModel) {
    TestHost host;
    host.know(L"RPM", 0, 8000);
    LogLanePtr lane(new LogLane(&host));
    LogTraceInfoConfig rpm = traceOf(L"RPM");
    rpm.colourOverride = true;
    rpm.userColour.setColour(vorn::ColourRgba{10, 20, 30, 255});
    lane->addTrace(rpm);
    lane->setShowDeltaLegend(true);

    // Two layers are needed for the layer and delta texts, and the delta legend was switched on
    // above.
    lane->buildLegendRows(2);
    ASSERT_EQ(lane->legendRows().size(), 1u);
    const LaneLegendRow& row = lane->legendRows()[0];
    EXPECT_EQ(row.key, vorn::String(L"RPM"));
    EXPECT_EQ(row.name, host.model.nameWithUnits(vorn::String(L"RPM")));
    EXPECT_FALSE(row.noLayerValues);
    EXPECT_EQ(row.colour, vorn::packRgba(vorn::ColourRgba{10, 20, 30, 255}));
    EXPECT_EQ(row.value, host.model.cursorValueText(vorn::String(L"RPM"), 0));
    EXPECT_TRUE(row.delta.StartsWith(vorn::String(L"\u0394 "))) << row.delta.ToStdString();

    // One layer: no layer or delta texts.
    lane->buildLegendRows(1);
    EXPECT_TRUE(lane->legendRows()[0].layerValue.empty());
    EXPECT_TRUE(lane->legendRows()[0].delta.empty());

    // Without a channels model every value reads "-".
    struct NoModel : TestHost {
        // Replaces only the model; the other answers stay those of the ordinary test host.
        ChannelsModel* channelsModel() override { return nullptr; }
    } bare;
    LogLanePtr orphan(new LogLane(&bare));
    orphan->addTrace(traceOf(L"RPM"));
    orphan->buildLegendRows(2);
    const LaneLegendRow& o = orphan->legendRows()[0];
    // With no model to add units, the name is the bare channel name.
    EXPECT_EQ(o.name, vorn::String(L"RPM"));
    EXPECT_EQ(o.value, vorn::String(L"-"));
    EXPECT_EQ(o.layerValue, vorn::String(L"-"));
    EXPECT_EQ(o.delta, vorn::String(L"-"));
}

}  // namespace
}  // namespace yev
