/*
 * Drives LogViewRange against a fake host and checks how the visible range and cursor react to
 * zooming, scrolling, snapping, the zoom bar and a shared context range. The host answers the
 * view's queries from public fields and records or counts what the view reports back, so a test
 * sets fields, calls the view and reads both sides. Positions are time in nanoseconds or distance,
 * chosen by plotMode. State carries over between the steps of a test, so the order of its calls
 * matters.
 */
#include "logdata/view/LogViewRange.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace yev {
namespace {

TimeRange ns(int64_t a, int64_t b) { return TimeRange(TimeValue(a), TimeValue(b)); }
TimeValue t(int64_t v) { return TimeValue(v); }
LogCursor timeCursor(int64_t v) { return LogCursor(AxisValue(TimeValue(v))); }

// A view with a small log context: the context's range and cursor are
// plain fields, the own range is stored at once.
class Host : public LogViewRangeHost {
public:
    bool context = true;
    RangeVariant contextRange;
    // Counts writes even when the range is equal, so a test can tell a refused range from one
    // stored again.
    int contextRangeSets = 0;
    RangeVariant own;
    // The default of 10 s is the zoom base that most expected ranges below are clamped to.
    std::optional<TimeRange> extent = ns(0, 10'000'000'000);
    std::optional<TimeRange> shown;
    // In order: enabled, mode, divisor. Snapping starts switched off, so tests that don't set it
    // see cursors unrounded.
    SnapSettings snapSettingsValue{false, 1, 1};
    // Zero stands for no samples: sampleIndexAt() then returns nothing instead of dividing by it.
    int64_t period = 0;
    std::optional<std::vector<TimeRange>> laps;
    // sent holds cursors passed to the context, signalled those passed to listeners; the two are
    // compared to see which path a cursor took.
    std::vector<LogCursor> sent;
    std::vector<LogCursor> signalled;
    int applied = 0;
    int barChanges = 0;
    // Re-entry from a listener that answers the cursor at once.
    LogViewRange* echo = nullptr;

    bool hasContext() const override { return context; }
    RangeVariant contextViewRange(int) const override { return contextRange; }
    void setContextViewRange(const RangeVariant& r) override {
        contextRange = r;
        ++contextRangeSets;
    }
    RangeVariant ownRange(int) const override { return own; }
    void setOwnRange(const RangeVariant& r, int) override { own = r; }
    std::optional<TimeRange> mainLayerTimeExtent() const override { return extent; }
    std::optional<TimeRange> mainLayerShownRange() const override { return shown; }
    TimeRange contextTimeExtent() const override { return extent.value_or(TimeRange()); }
    DistanceRange contextDistanceExtent() const override { return DistanceRange(0.0, 5000.0); }
    const SnapSettings* snapSettings() const override { return &snapSettingsValue; }
    int64_t mainLayerSamplePeriod() const override { return period; }
    std::optional<int64_t> sampleIndexAt(TimeValue time) const override {
        if (period <= 0) return std::nullopt;
        // Truncates to the sample at or before the time: 1234 with a period of 100 gives 12.
        return time.count / period;
    }
    TimeValue sampleTime(int64_t index) const override { return TimeValue(index * period); }
    std::optional<std::vector<TimeRange>> mainLayerLaps() const override { return laps; }
    // One unit of distance is worth 1e6 ns, and timeToDistance() is the inverse, so 0.00003
    // corresponds to 30 ns.
    TimeValue distanceToTime(double d) const override { return TimeValue(int64_t(d * 1e6)); }
    double timeToDistance(TimeValue time) const override { return double(time.count) / 1e6; }
    void rangeApplied(const RangeVariant&, const RangeVariant&) override { ++applied; }
    void zoomBarChanged(int64_t, int64_t, int64_t) override { ++barChanges; }
    void cursorChanged(const LogCursor& c) override {
        signalled.push_back(c);
        // Calls back into the view while it is still notifying, one nanosecond further on. This
        // ends only because the view does not notify again for the nested call.
        if (echo) echo->setCursorAt(AxisValue(TimeValue(c.time.count + 1)));
    }
    void sendCursorToContext(const LogCursor& c) override { sent.push_back(c); }
};

// host is declared before view because view is initialised from it. The constructor sets the ruler
// width first, then stores the visible range through the host as its own range.
struct Fixture {
    Host host;
    LogViewRange view{host};
    Fixture(TimeRange visible = ns(0, 10'000'000'000), int width = 1000) {
        view.rulerWidth = width;
        view.setViewRange(visible);
    }
};

TEST(LogViewRangeTest, ZoomAroundScalesBothSidesClampsToBaseAndKeepsTheMinimumSpan) {
    struct Case {
        const char* what;
        TimeRange visible;
        int64_t point;
        double x;
        TimeRange expected;
    };
    // Each side of the point is scaled by exp(-x). For x = 1.2 the factor is about 0.301: around 6
    // s in 2..8 s, the 4 s on the left become about 1.205 s and the 2 s on the right about 0.602
    // s.
    const double in = std::exp(-1.2);
    const int64_t l = int64_t(4'000'000'000.0 * in), r = int64_t(2'000'000'000.0 * in);
    // In the 150 ns row the point 1030 lies 30/150 = 20% into the range; at the minimum span of
    // 100 ns that is 20 ns, hence 1010..1110.
    const Case cases[] = {
        {"in around a point", ns(2'000'000'000, 8'000'000'000), 6'000'000'000, 1.2,
         ns(6'000'000'000 - l, 6'000'000'000 + r)},
        {"out by the inverse factor, inside the base", ns(4'000'000'000, 6'000'000'000), 5'000'000'000, -1.2,
         ns(5'000'000'000 - int64_t(1e9 / in), 5'000'000'000 + int64_t(1e9 / in))},
        {"out past the base ends at the base", ns(1'000'000'000, 9'000'000'000), 5'000'000'000, -3.0,
         ns(0, 10'000'000'000)},
        {"at the right end the start moves back", ns(9'000'000'000, 10'000'000'000), 10'000'000'000, -0.5,
         ns(10'000'000'000 - int64_t(1e9 * std::exp(0.5)), 10'000'000'000)},
        {"150 ns zoomed hard stops at 100 ns, the point keeping its place", ns(1000, 1150), 1030, 10.0,
         ns(1010, 1110)},
        {"a huge zoom out shows the whole base", ns(1000, 1150), 1000, -1000.0, ns(0, 10'000'000'000)},
    };
    for (const Case& c : cases) {
        Fixture f(c.visible);
        f.view.zoomAround(AxisValue(t(c.point)), c.x);
        EXPECT_EQ(f.view.viewRange(), RangeVariant(c.expected)) << c.what;
    }
}

TEST(LogViewRangeTest, WheelOverTheRulerMovesTheCursorThenZoomsAroundIt) {
    // With 1001 pixels there are 1000 steps across the ruler, so pixel 500 is exactly 5 s: the
    // mouse mapping puts the range's end on the last pixel.
    Fixture f(ns(0, 10'000'000'000), 1001);
    f.view.onAxisMouse(0, 120, 500, 0);
    EXPECT_EQ(f.view.cursor().time.count, 5'000'000'000);
    // A wheel delta of 120 zooms in by 1.2, leaving about 1.506 s of the 5 s on each side of the
    // cursor.
    const double k = std::exp(-1.2);
    const int64_t side = int64_t(5'000'000'000.0 * k);
    EXPECT_EQ(f.view.viewRange(), RangeVariant(ns(5'000'000'000 - side, 5'000'000'000 + side)));
    ASSERT_EQ(f.host.sent.size(), 1u);
    EXPECT_EQ(f.host.sent[0].time.count, 5'000'000'000);

    // Read before the next wheel step, which changes the range.
    const TimeValue end = f.view.viewRange().time()->end;
    f.view.onAxisMouse(0, -120, 5000, 0);  // x past the ruler is its last pixel
    EXPECT_EQ(f.view.cursor().time, end);
    // Back out by the inverse factor: the whole base, less the truncations.
    EXPECT_EQ(f.view.viewRange().time()->start.count, 0);
    // Growing around the right end would put the start near -3.49 s. The range is shifted to begin
    // at 0 instead of being cut, so the full 10 s span comes back; the tolerance covers the
    // rounding to whole nanoseconds.
    EXPECT_NEAR(double(f.view.viewRange().time()->end.count), 1e10, 10.0);
    EXPECT_EQ(f.host.sent.size(), 2u);
}

TEST(LogViewRangeTest, ZoomRefusesRangesThatCannotBeMapped) {
    Fixture f(ns(0, 1000));
    const RangeVariant before = f.view.viewRange();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An empty range and one of zero length are both refused with false, and the previous range
    // stays.
    EXPECT_FALSE(f.view.setViewRange(RangeVariant()));
    EXPECT_FALSE(f.view.setViewRange(ns(500, 500)));
    f.view.zoomAround(AxisValue(t(500)), nan);
    f.view.applyZoomOffset(nan, 0.5);
    // A zero bar length would also give a zero-length range.
    f.view.onZoomBarRange(10, 0, 100);
    // Position plus length would exceed the largest int64_t, so this too must leave the range
    // alone.
    f.view.onZoomBarRange(std::numeric_limits<int64_t>::max() - 1, 10, 100);
    EXPECT_EQ(f.view.viewRange(), before);

    f.view.plotMode = 1;
    f.view.distanceExtent = DistanceRange(0.0, 100.0);
    EXPECT_FALSE(f.view.setViewRange(DistanceRange(nan, 5.0)));
    EXPECT_FALSE(f.view.setViewRange(DistanceRange(1.0, std::numeric_limits<double>::infinity())));

    LogViewRange empty(f.host);
    // Clearing the own range leaves the second view with nothing visible. Zooming then throws,
    // unlike the NaN factor above, which is ignored when a range exists.
    f.host.own = RangeVariant();
    EXPECT_THROW(empty.minimumRange(), vorn::Exception);
    EXPECT_THROW(empty.zoomAround(AxisValue(t(1)), 1.0), vorn::Exception);
    // Nothing to map onto yet: no division, no move.
    empty.rulerWidth = 0;
    empty.scrollByPixels(10);
    empty.moveCursorByPixels(3);
    EXPECT_EQ(empty.cursorPixel(timeCursor(5)), 0.0);
    EXPECT_TRUE(empty.viewRange().isEmpty());
}

TEST(LogViewRangeTest, ScrollCentreAndDistanceZoomStayInsideTheBase) {
    // 2 s over 100 pixels makes one pixel worth 20 ms, so 50 pixels scroll by 1 s. Scrolling
    // divides by the whole width, not by width - 1 as the mouse mapping does.
    Fixture f(ns(1'000'000'000, 3'000'000'000), 100);
    f.view.scrollByPixels(50);
    EXPECT_EQ(f.view.viewRange(), RangeVariant(ns(2'000'000'000, 4'000'000'000)));
    // 1000 pixels are worth 20 s, far past the base. The range stops at the edge and keeps its 2 s
    // span.
    f.view.scrollByPixels(-1000);
    EXPECT_EQ(f.view.viewRange(), RangeVariant(ns(0, 2'000'000'000)));
    f.view.setCursorAt(AxisValue(t(1'900'000'000)));
    f.view.scrollByPixels(1000);
    EXPECT_EQ(f.view.viewRange(), RangeVariant(ns(8'000'000'000, 10'000'000'000)));
    // Centring on 9.5 s would give 8.5..10.5 s, so the range is pushed back to end at 10 s.
    f.view.setCursor(timeCursor(9'500'000'000));
    f.view.centreOnCursor();
    EXPECT_EQ(f.view.viewRange(), RangeVariant(ns(8'000'000'000, 10'000'000'000)));
    f.view.setCursor(timeCursor(5'000'000'000));
    f.view.centreOnCursor();
    EXPECT_EQ(f.view.viewRange(), RangeVariant(ns(4'000'000'000, 6'000'000'000)));

    Host host;
    LogViewRange d(host);
    d.plotMode = 1;
    d.distanceExtent = DistanceRange(0.0, 100.0);
    // The span of 0.00015 would shrink by exp(-5), but distance zoom stops at its own minimum of
    // 0.0001.
    d.setViewRange(DistanceRange(10.0, 10.00015));
    d.zoomAround(AxisValue(10.0), 5.0);
    ASSERT_NE(d.viewRange().distance(), nullptr);
    EXPECT_NEAR(d.viewRange().distance()->end - d.viewRange().distance()->start, 0.0001, 1e-12);
    d.zoomAround(AxisValue(10.00005), -20.0);
    EXPECT_EQ(d.viewRange(), RangeVariant(DistanceRange(0.0, 100.0)));
}

TEST(LogViewRangeTest, SnapRoundsToTheStepAndOnePixelMovesAtLeastOneStep) {
    struct Case {
        int32_t mode;
        uint32_t divisor;
        int64_t period;
        // Tick spacing is in seconds while steps are in nanoseconds: 0.000001 is 1000 ns, and
        // divided by 4 it gives 250.
        double tick;
        int64_t step;
    };
    const Case steps[] = {
        {1, 1, 10, 0.5, 10},           // mode 1: the sample period
        {1, 1, 0, 0.5, 1},             // no open file: 1 ns
        {0, 4, 10, 0.000001, 250},     // the tick divided
        {0, 0, 10, 0.000001, 1000},    // divisor 0: no division
        {0, 1, 7, 0.0, 7},             // no tick: the sample period
    };
    for (const Case& c : steps) {
        // A new fixture for each row keeps settings from leaking into the next.
        Fixture f;
        f.host.snapSettingsValue = SnapSettings{true, c.mode, c.divisor};
        f.host.period = c.period;
        f.view.tickSpacing = c.tick;
        EXPECT_EQ(f.view.snapStep().time.count, c.step) << c.mode << "/" << c.divisor << "/" << c.period;
    }

    Fixture f(ns(0, 3000), 1000);  // one pixel is worth 3 ns
    f.host.snapSettingsValue = SnapSettings{true, 1, 1};
    f.host.period = 10;
    // Halfway values round up: 5 goes to 10 and 15 to 20, while 4 falls back to 0.
    for (auto [in, out] : {std::pair<int64_t, int64_t>{14, 10}, {15, 20}, {5, 10}, {4, 0}}) {
        f.view.setCursor(timeCursor(in));
        EXPECT_EQ(f.view.cursor().time.count, out) << in;
    }
    f.view.setCursor(timeCursor(20));
    // One pixel is worth 3 ns, which snapping at a step of 10 would round back to 20. The move is
    // therefore raised to a full step.
    f.view.moveCursorByPixels(1);
    EXPECT_EQ(f.view.cursor().time.count, 30);
    f.view.moveCursorByPixels(-1);
    EXPECT_EQ(f.view.cursor().time.count, 20);
    f.view.moveCursorByPixels(10);  // 30 ns is more than a step: moves by its worth
    EXPECT_EQ(f.view.cursor().time.count, 50);
    // Only the three key moves were sent to the context; the setCursor() calls were not.
    EXPECT_EQ(f.host.sent.size(), 3u);

    // Snap off: the tick spacing, and the cursor as it is.
    f.host.snapSettingsValue.enabled = false;
    // With snapping off the step is the plain tick, 0.25 s, but setCursor() no longer rounds to
    // it.
    f.view.tickSpacing = 0.25;
    EXPECT_EQ(f.view.snapStep().time.count, 250'000'000);
    f.view.setCursor(timeCursor(14));
    EXPECT_EQ(f.view.cursor().time.count, 14);

    // Distance: 1 mm in mode 1, and a zero step leaves the cursor alone.
    Host host;
    host.snapSettingsValue = SnapSettings{true, 1, 1};
    LogViewRange d(host);
    d.plotMode = 1;
    LogCursor c;
    // With a step of 0.001, 1.2346 lies nearer to 1.235 than to 1.234.
    c.setDistance(1.2346);
    EXPECT_NEAR(d.snap(c).distance, 1.235, 1e-12);
    host.snapSettingsValue = SnapSettings{false, 0, 0};
    d.tickSpacing = 0.0;
    EXPECT_EQ(d.snap(c).distance, 1.2346);
}

TEST(LogViewRangeTest, CursorIsClampedAndSentOnlyWhenItChanges) {
    Fixture f(ns(1000, 2000), 100);
    // setCursorAt() clamps to the visible range 1000..2000, not to the 10 s base.
    f.view.setCursorAt(AxisValue(t(5000)));
    EXPECT_EQ(f.view.cursor().time.count, 2000);
    f.view.setCursorAt(AxisValue(t(-5)));
    EXPECT_EQ(f.view.cursor().time.count, 1000);
    // The cursor is already at 1000, so neither the context nor the listeners hear of it again:
    // both counts stay at two.
    f.view.setCursorAt(AxisValue(t(1000)));
    EXPECT_EQ(f.host.sent.size(), 2u);
    EXPECT_EQ(f.host.signalled.size(), 2u);

    // A cursor from the context is shown, never sent back.
    f.view.setCursor(timeCursor(1500));
    EXPECT_EQ(f.host.sent.size(), 2u);
    // The cursor lies halfway through the 1000 ns range, and the pixel is taken from the whole
    // width: 500 * 100 / 1000 = 50.
    EXPECT_EQ(f.view.cursorPixel(f.view.cursor()), 50.0);

    // A listener answering within the notification does not send again.
    f.host.echo = &f.view;
    f.view.setCursorAt(AxisValue(t(1700)));
    EXPECT_EQ(f.host.sent.size(), 3u);
    // The nested call did move the cursor, by one to 1701. Had it notified in turn, the echo would
    // have carried on up to the clamp at 2000.
    EXPECT_EQ(f.view.cursor().time.count, 1701);
    f.host.echo = nullptr;

    // Keys move within the base, not the visible range.
    f.view.moveCursorByPixels(2'000'000'000);
    // One pixel is worth 10 ns here, so the move amounts to 20 s and stops at the end of the base,
    // well outside the visible 1000..2000.
    EXPECT_EQ(f.view.cursor().time.count, 10'000'000'000);
    f.host.period = 100;
    f.view.setCursor(timeCursor(1234));
    // Counts whole samples from the one containing the cursor: index 12 plus 3 is 15, so the
    // cursor lands on 1500 and not on 1534.
    f.view.moveCursorBySamples(3);
    EXPECT_EQ(f.view.cursor().time.count, 1500);
    f.view.moveCursorBySamples(-1000);
    EXPECT_EQ(f.view.cursor().time.count, 0);
    // Without a context only the clamp applies.
    f.host.context = false;
    f.view.setCursor(timeCursor(1234));
    f.view.moveCursorBySamples(3);
    EXPECT_EQ(f.view.cursor().time.count, 1234);
}

TEST(LogViewRangeTest, ZoomBarFollowsTheRangeAndItsDoubleClickToggles) {
    Fixture f(ns(2'000'000'000, 4'000'000'000));
    EXPECT_EQ(f.view.zoomBarPosition(), 2'000'000'000);
    EXPECT_EQ(f.view.zoomBarLength(), 2'000'000'000);
    EXPECT_EQ(f.view.zoomBarTotal(), 10'000'000'000);
    // Zoom is the visible share of the base, 2 s of 10 s. Offset is the start divided by the room
    // left to move in: 2 / (10 - 2) = 0.25.
    EXPECT_DOUBLE_EQ(f.view.zoom(), 0.2);
    EXPECT_DOUBLE_EQ(f.view.offset(), 0.25);
    const int changes = f.host.barChanges;
    // Nothing moved since the last update, so the host is not told again.
    f.view.updateZoomBar();
    EXPECT_EQ(f.host.barChanges, changes);

    // The arguments are position, length and total. The total equals the base here, so position
    // and length are plain nanoseconds.
    f.view.onZoomBarRange(1'000'000'000, 500'000'000, 10'000'000'000);
    EXPECT_EQ(f.view.viewRange(), RangeVariant(ns(1'000'000'000, 1'500'000'000)));

    f.host.shown = ns(3'000'000'000, 7'000'000'000);
    // The first double click shows the whole base. With the base already shown, the second goes to
    // the range the main layer reports as shown.
    f.view.onZoomBarDoubleClick();
    EXPECT_EQ(f.view.viewRange(), RangeVariant(ns(0, 10'000'000'000)));
    EXPECT_EQ(f.view.zoomBarLength(), f.view.zoomBarTotal());
    f.view.onZoomBarDoubleClick();
    EXPECT_EQ(f.view.viewRange(), RangeVariant(ns(3'000'000'000, 7'000'000'000)));

    // Half of the base is 5 s, and half of the remaining 5 s puts the start at 2.5 s.
    f.view.applyZoomOffset(0.5, 0.5);
    EXPECT_EQ(f.view.viewRange(), RangeVariant(ns(2'500'000'000, 7'500'000'000)));

    // Distance positions are scaled into the bar's integers.
    f.view.plotMode = 1;
    f.view.distanceExtent = DistanceRange(0.0, 5000.0);
    // A total of 5,000,000,000 stands for a distance of 5000, so 1,000,000 bar units make one unit
    // of distance: the length 2,500,000 becomes 2.5.
    f.view.onZoomBarRange(1'000'000'000, 2'500'000, 5'000'000'000);
    EXPECT_EQ(f.view.viewRange(), RangeVariant(DistanceRange(1000.0, 1002.5)));
    EXPECT_EQ(f.view.zoomBarPosition(), 1'000'000'000);
    EXPECT_EQ(f.view.zoomBarTotal(), 5'000'000'000);

    // Without a context the bar shows 0, 1, 2 and the main layer is not there.
    f.host.context = false;
    f.view.plotMode = 0;
    f.view.setViewRange(ns(0, 5'000'000'000));
    EXPECT_EQ(f.view.zoomBarPosition(), 0);
    EXPECT_EQ(f.view.zoomBarLength(), 1);
    EXPECT_EQ(f.view.zoomBarTotal(), 2);
    // host.shown is still set, so it is the absent context that makes this do nothing.
    f.view.zoomToMainLayer();
    EXPECT_EQ(f.view.viewRange(), RangeVariant(ns(0, 5'000'000'000)));
}

TEST(LogViewRangeTest, TrackingTheGlobalRangeGoesThroughTheContext) {
    Fixture f;
    // The fixture set its range before tracking began, which is why the own range still holds the
    // full 10 s after the next call.
    f.view.trackGlobalViewRange = true;
    f.view.setViewRange(ns(100, 900));
    EXPECT_EQ(f.host.contextRange, RangeVariant(ns(100, 900)));
    EXPECT_EQ(f.view.viewRange(), RangeVariant(ns(100, 900)));
    EXPECT_EQ(f.host.own, RangeVariant(ns(0, 10'000'000'000)));

    // A range of the other kind is not handed to the context.
    f.view.setViewRange(DistanceRange(1.0, 2.0));
    // Still the single write from the first setViewRange().
    EXPECT_EQ(f.host.contextRangeSets, 1);

    // Another view moved the shared range.
    f.host.contextRange = ns(200, 300);
    const int applied = f.host.applied;
    // Takes over the context's range, applies it once and copies it to the own range. A further
    // syncRange() finds no difference and returns false.
    f.view.syncFromContext();
    EXPECT_EQ(f.view.viewRange(), RangeVariant(ns(200, 300)));
    EXPECT_EQ(f.host.applied, applied + 1);
    EXPECT_FALSE(f.view.syncRange());

    // The own range followed, so stopping tracking keeps what is shown.
    EXPECT_EQ(f.host.own, RangeVariant(ns(200, 300)));
    f.view.trackGlobalViewRange = false;
    EXPECT_FALSE(f.view.syncRange());
    EXPECT_TRUE(f.view.setViewRange(ns(400, 500)));
    EXPECT_EQ(f.host.own, RangeVariant(ns(400, 500)));
    // With tracking off the shared range keeps the value the other view gave it.
    EXPECT_EQ(f.host.contextRange, RangeVariant(ns(200, 300)));

    // Tracking with no context to track follows the own range.
    f.view.trackGlobalViewRange = true;
    f.host.context = false;
    EXPECT_TRUE(f.view.setViewRange(ns(600, 700)));
    EXPECT_EQ(f.host.own, RangeVariant(ns(600, 700)));
    EXPECT_EQ(f.host.contextRangeSets, 1);
}

TEST(LogViewRangeTest, BaseAndLapsFollowTheMainLayer) {
    Host host;
    LogViewRange v(host);
    EXPECT_EQ(v.zoomBase(), RangeVariant(ns(0, 10'000'000'000)));
    host.extent.reset();
    // Without an extent the base falls back to the first second, so there is still something to
    // zoom in.
    EXPECT_EQ(v.zoomBase(), RangeVariant(ns(0, 1'000'000'000)));
    v.plotMode = 2;
    EXPECT_EQ(v.zoomBase(), RangeVariant(ns(0, 0)));
    v.plotMode = 0;
    host.extent = ns(0, 100);

    // With no laps a lap start carries no time, and every lookup gives index 0.
    EXPECT_FALSE(v.lapStart(0).hasTime);
    EXPECT_EQ(v.lapIndexAt(timeCursor(50)), 0);
    host.laps = std::vector<TimeRange>{ns(0, 30), ns(30, 60), ns(60, 90)};
    struct Case {
        int64_t at;
        int index;
    };
    // A lap includes its start and excludes its end: 29 is in lap 0, 30 in lap 1. From 90 on, past
    // the last lap, the index equals the number of laps.
    for (const Case& c : {Case{0, 0}, Case{29, 0}, Case{30, 1}, Case{89, 2}, Case{90, 3}, Case{500, 3}})
        EXPECT_EQ(v.lapIndexAt(timeCursor(c.at)), c.index) << c.at;
    EXPECT_EQ(v.lapStart(-1).time.count, 0);
    EXPECT_EQ(v.lapStart(1).time.count, 30);
    // Indexes outside the laps fall back to the extent: the start of lap 3 is the extent's end,
    // 100, not the last lap's end at 90.
    EXPECT_EQ(v.lapStart(3).time.count, 100);
    EXPECT_EQ(v.lapEnd(2).time.count, 90);
    EXPECT_EQ(v.lapEnd(-1).time.count, 100);

    // Laps stay stored as times. In distance mode the cursor is converted to time for the lookup,
    // and the lap's limits are converted back.
    v.plotMode = 1;
    v.distanceExtent = DistanceRange(0.0, 1.0);
    LogCursor d;
    d.setDistance(0.00004);  // 40 ns
    EXPECT_EQ(v.lapIndexAt(d), 1);
    EXPECT_FALSE(v.lapStart(1).timeBased);
    EXPECT_DOUBLE_EQ(v.lapStart(1).distance, 0.00003);
    // Index 7 has no lap, so the end of distanceExtent is used.
    EXPECT_DOUBLE_EQ(v.lapEnd(7).distance, 1.0);
}

}  // namespace
}  // namespace yev
