// The log-map builder dialog's steps over a definition with a 4 x 3 map and
// its log map, with a real calibration and fakes of the log, the preview
// plot, the log view and the builder.

#include "app/base/browser/LogMapBuilderSteps.h"

#include "app/base/browser/tests/BrowserFixture.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/LogMap.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <map>

using vorn::String;

namespace {

String S(const char* text) { return String::FromUTF8(text); }

// Stands in for the loaded log. Tests change its members between steps to play a log that is
// missing or has other channels.
struct FakeLog : ILogMapBuilderLog {
    bool loaded = true;
    // In nanoseconds, and deliberately no whole number of milliseconds, so that cutting it off
    // shows.
    std::pair<int64_t, int64_t> range{0, 12345678901};
    std::vector<String> layer;
    // Counts rewrites of the layer, which tells an update that left the log view alone from one
    // that wrote the same channels again.
    int clears = 0;
    bool isLoaded() const override { return loaded; }
    std::pair<int64_t, int64_t> timeRange() const override { return range; }
    void clearFirstLayer() override {
        ++clears;
        layer.clear();
    }
    void addToFirstLayer(const String& channel) override { layer.push_back(channel); }
};

// Writes down each call as a line of text, so that a test can check the order as well as the
// arguments. The point size is kept apart and does not appear among the calls.
struct FakePlot : ILogMapPreviewPlot {
    std::vector<std::string> calls;
    std::shared_ptr<const yev::LogMapBuilderOptions> options;
    int pointSize = 0;
    void setOptions(std::shared_ptr<const yev::LogMapBuilderOptions> o) override {
        options = std::move(o);
        calls.push_back("options");
    }
    void setChannels(const String& x, const String& y, const String& value) override {
        calls.push_back("channels " + vorn::toUtf8(x) + "," + vorn::toUtf8(y) + "," + vorn::toUtf8(value));
    }
    void setAutomaticSettings(bool on) override { calls.push_back(on ? "auto on" : "auto off"); }
    void setPointSize(int pixels) override { pointSize = pixels; }
    void resetAxisViews() override { calls.push_back("reset"); }
    void setTimeRange(int64_t start, int64_t end) override {
        calls.push_back("range " + std::to_string(start) + ".." + std::to_string(end));
    }
    void setGradientPreference(const String& key) override { calls.push_back("gradient " + vorn::toUtf8(key)); }
};

struct FakeView : ILogViewWindow {
    int raised = 0;
    // Every channel list the window received, oldest first.
    std::vector<std::vector<String>> given;
    void showAndRaise() override { ++raised; }
    void setChannels(const std::vector<String>& channels) override { given.push_back(channels); }
};

// Records the axes and the time range it is given and computes nothing. Its entries depend on
// their number alone, so a value found in a cell tells which entry was written there.
struct FakeBuilder : ILogMapBuilder {
    std::vector<double> first, second;
    std::pair<int64_t, int64_t> accumulated{-1, -1};
    int setups = 0;
    void setup(const yev::LogMapBuilderOptions&, ILogMapBuilderLog&) override { ++setups; }
    void setAxes(const std::vector<double>& a, const std::vector<double>& b) override {
        first = a;
        second = b;
    }
    void accumulate(int64_t start, int64_t end) override { accumulated = {start, end}; }
    // Entry k: mean 100 + k, weight k.
    std::pair<double, double> entry(std::size_t k) const override { return {100.0 + double(k), double(k)}; }
};

struct StepsWorld {
    browser_test::BrowserWorld world;
    FakeLog log;
    FakePlot plot;
    FakeBuilder builder;
    std::vector<std::unique_ptr<FakeView>> views;
    std::vector<String> errors;
    std::vector<int64_t> formatted;
    int busy = 0;
    // Must stay the last member. Its initializer calls context(), which hands out the addresses of
    // the members above, and members are built in the order of declaration. The addresses also
    // mean that a StepsWorld must not be copied or moved.
    LogMapBuilderSteps steps{context(), world.lambda, world.calibration.get()};

    LogMapBuilderContext context() {
        LogMapBuilderContext c;
        c.log = &log;
        c.plot = &plot;
        c.builder = &builder;
        // The test owns the window and the steps receive a plain pointer, so a test can destroy
        // the window as a user closing it would.
        c.makeLogView = [this] {
            views.push_back(std::make_unique<FakeView>());
            return views.back().get();
        };
        c.showError = [this](const String& text) { errors.push_back(text); };
        // Runs the work at once and counts it, so everything is written when onApply returns, and
        // a count of 0 proves that no building began.
        c.whileBusy = [this](const std::function<void()>& run) {
            ++busy;
            run();
        };
        // Returns a fixed text and keeps the argument, as the tests are about the time passed in
        // and not about its formatting.
        c.timeValueText = [this](int64_t ns) {
            formatted.push_back(ns);
            return String(L"12.345 s");
        };
        // Scales the point size of 3 to 4.5, which is cut to 4.
        c.dpiScalePercent = 150;
        return c;
    }
    float cellValue(int x, int y, int* count = nullptr, uint8_t* state = nullptr) {
        // The start values remain when the calibration supplies nothing, so -1 marks a cell
        // without a value.
        float value = -1;
        int c = -1;
        uint8_t s = 0;
        world.calibration->getLogMapCell(world.lambda, x, y, &value, &c, &s);
        if (count) *count = c;
        if (state) *state = s;
        return value;
    }
};

}  // namespace

TEST(LogMapBuilderSteps, TheDurationIsCutToWholeMilliseconds) {
    StepsWorld w;
    EXPECT_EQ(w.steps.durationLabel(), String(L"\u0394T 12.345 s"));
    ASSERT_EQ(w.formatted.size(), 1u);
    // 12345678901 ns are 12345 whole milliseconds, which makes 12345000000 ns.
    EXPECT_EQ(w.formatted[0], 12345000000) << "the 678 901 ns below a millisecond are dropped";
}

TEST(LogMapBuilderSteps, ThePreviewAndTheLogViewFollowTheOptions) {
    StepsWorld w;
    w.steps.options.xChannel = S("RPM");
    w.steps.options.valueChannel = S("Lambda");
    w.steps.updateOptions();
    // The y channel is not set and is passed on as an empty text, so the plot gets all three
    // positions. The channel list for the log view leaves empty ones out.
    EXPECT_EQ(w.plot.calls, (std::vector<std::string>{"options", "channels RPM,,Lambda", "auto off", "reset",
                                                      "range 0..12345678901", "gradient Preferences/MapGrid"}));
    EXPECT_EQ(w.plot.pointSize, 4) << "3 at 150 %";
    ASSERT_TRUE(w.plot.options);
    EXPECT_EQ(w.plot.options->xChannel, S("RPM"));
    EXPECT_EQ(w.steps.logViewChannels(), (std::vector<String>{S("RPM"), S("Lambda")}));
    EXPECT_EQ(w.log.layer, (std::vector<String>{S("RPM"), S("Lambda")}));
    EXPECT_EQ(w.log.clears, 1);

    // Only the window size changed: the log view is left alone.
    w.steps.options.windowSize = 9;
    w.steps.updateOptions();
    // The layer is rewritten only when the list of channels differs from the one before, so the
    // count stays at 1.
    EXPECT_EQ(w.log.clears, 1);
    EXPECT_NE(w.plot.options->windowSize, 0) << "the preview takes every change";

    // The filters' channels come last, in order.
    w.steps.options.filters[2].channel = S("Coolant");
    w.steps.options.yChannel = S("Load");
    w.steps.updateOptions();
    // The channel typed into the third filter follows x, y and value, and the filters without a
    // channel leave no gaps.
    EXPECT_EQ(w.steps.logViewChannels(), (std::vector<String>{S("RPM"), S("Load"), S("Lambda"), S("Coolant")}));
    EXPECT_EQ(w.log.clears, 2);

    // Closing or without a log: nothing.
    const std::size_t calls = w.plot.calls.size();
    w.steps.closing = true;
    w.steps.updateOptions();
    // Reset before the log is taken away, so that the second call is stopped by the missing log
    // alone.
    w.steps.closing = false;
    w.log.loaded = false;
    w.steps.updateOptions();
    EXPECT_EQ(w.plot.calls.size(), calls);
}

TEST(LogMapBuilderSteps, ViewLogShowsOneWindowAndANewOneAfterItWasClosed) {
    StepsWorld w;
    w.steps.options.xChannel = S("RPM");
    w.steps.updateOptions();
    w.steps.onViewLog();
    ASSERT_EQ(w.views.size(), 1u);
    EXPECT_EQ(w.views[0]->raised, 1);
    // One list with one channel: the window is given its channels once when it is made.
    EXPECT_EQ(w.views[0]->given, (std::vector<std::vector<String>>{{S("RPM")}}));
    w.steps.onViewLog();
    EXPECT_EQ(w.views.size(), 1u) << "the same window";
    EXPECT_EQ(w.views[0]->raised, 2);
    // A change of channels reaches the open window.
    w.steps.options.valueChannel = S("Lambda");
    w.steps.updateOptions();
    EXPECT_EQ(w.views[0]->given.back(), (std::vector<String>{S("RPM"), S("Lambda")}));

    // Destroys the window but keeps its place in the vector, so the next window is number 1. The
    // steps must notice that their window is gone and not use the old pointer.
    w.views[0].reset();  // the user closed it
    w.steps.onViewLog();
    ASSERT_EQ(w.views.size(), 2u);
    // The new window starts with the present channels and does not wait for the next change of
    // options.
    EXPECT_EQ(w.views[1]->given, (std::vector<std::vector<String>>{{S("RPM"), S("Lambda")}}));
}

TEST(LogMapBuilderSteps, ApplyChecksTheLogAndTheChannelThenWritesEveryCellAsCalculated) {
    StepsWorld w;
    w.log.loaded = false;
    // The channel is missing as well at this point, but only the log is reported: the checks run
    // in order and stop at the first that fails.
    EXPECT_FALSE(w.steps.onApply());
    w.log.loaded = true;
    EXPECT_FALSE(w.steps.onApply()) << "the log map has no log channel yet";
    w.world.lambda->logParam = w.world.rpm->vynIndex();
    const int mapIndex = w.world.lambda->baseMapIndex;
    // Names no map of this definition, so the axes cannot be found. The real index is kept to be
    // put back once the three errors are checked.
    w.world.lambda->baseMapIndex = 99;
    EXPECT_FALSE(w.steps.onApply());
    EXPECT_EQ(w.errors, (std::vector<String>{S("No log file selected"), S("LogMap has no log channel"),
                                             S("LogMap has invalid axes")}));
    EXPECT_EQ(w.busy, 0) << "nothing was built";
    EXPECT_FLOAT_EQ(w.cellValue(0, 0), -1.0f) << "nothing written";
    w.world.lambda->baseMapIndex = mapIndex;

    ASSERT_TRUE(w.steps.onApply());
    EXPECT_EQ(w.busy, 1);
    // The map's x axis has 4 breakpoints and its y axis 3. Without swapping, x goes to the builder
    // first.
    EXPECT_EQ(w.builder.first, (std::vector<double>{0, 500, 1000, 1500}));
    EXPECT_EQ(w.builder.second, (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(w.builder.accumulated, (std::pair<int64_t, int64_t>{0, 12345678901}));
    // The cell takes its value from the entry's mean and its count from the entry's weight. Entry
    // 6 has mean 106 and weight 6.
    int count = 0;
    uint8_t state = 0;
    // Cell (x 2, y 1) is entry 2 + 1 x 4.
    EXPECT_FLOAT_EQ(w.cellValue(2, 1, &count, &state), 106.0f);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(state, 3);
    // The last cell, 3 + 2 x 4 = 11, shows that the writing reaches the end of the 12 entries.
    EXPECT_FLOAT_EQ(w.cellValue(3, 2), 111.0f);
}

TEST(LogMapBuilderSteps, SwappedAxesFeedTheBuilderTheSecondAxisFirstAndWriteTheMapsOwnCells) {
    StepsWorld w;
    w.world.lambda->logParam = w.world.rpm->vynIndex();
    // Swapping changes the order in which the builder sees the axes, not the layout of the map
    // that is written.
    w.steps.axesSwapped = true;
    ASSERT_TRUE(w.steps.onApply());
    EXPECT_EQ(w.builder.first, (std::vector<double>{10, 20, 30})) << "axis 1's 3 breakpoints first";
    EXPECT_EQ(w.builder.second, (std::vector<double>{0, 500, 1000, 1500}));
    // Builder entry j + i x 3 (j along the map's y, i along its x) lands in
    // the map's cell (x i, y j).
    EXPECT_FLOAT_EQ(w.cellValue(2, 1), float(100 + 1 + 2 * 3));
    // Entry 0 + 3 x 3 = 9 gives 109 here. Reading the entries in the unswapped order would take
    // entry 3 and give 103.
    EXPECT_FLOAT_EQ(w.cellValue(3, 0), float(100 + 0 + 3 * 3));
}
