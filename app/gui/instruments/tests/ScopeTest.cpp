// The oscilloscope's drawing surface in a real window under Xvfb: a sine
// swept in both scope types (its trace, the cursor and the time labels), a
// trace that stays on its axis at amplitude 2, the axes and the legend
// giving up their room on a low plot, repaints only on the animation tick
// and only when something changed, and the history that follows channels
// by identity and parameter.

#include "app/gui/instruments/Scope.h"

#include "app/testsupport/tables/ItemGridWorld.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <cmath>
#include <limits>
#include <cstdlib>

using vorn::Scope;
using vorn::ScopeChannelInfo;
using vorn::String;
using vorn::testing_support::runLoopUntil;

namespace {

constexpr vorn::ColourRgba kTraceGreen{0, 150, 0, 255};

struct ScopeWorld {
    tables_test::ItemGridWorld world;
    vorn::testing_support::TestFrame frame;
    Scope* scope;

    explicit ScopeWorld(wxSize client) : frame("scope", wxSize(client.x + 40, client.y + 60)) {
        frame.frame->SetClientSize(client);
        scope = new Scope(frame.frame);
        scope->SetSize(client);
        frame.frame->Layout();
        EXPECT_TRUE(runLoopUntil([&] { return scope->renderCount() > 0 && !scope->isDirty(); }));
    }

    ScopeChannelInfo channel(vorncom::Parameter* parameter, double minimum, double maximum,
                             vorn::ColourRgba colour = kTraceGreen) const {
        ScopeChannelInfo c;
        c.parameter.set(parameter);
        c.minimum = vorncom::Var(minimum);
        c.maximum = vorncom::Var(maximum);
        c.colour = vorn::SmartColour(colour);
        return c;
    }

    // One sample per bucket over a whole sweep, starting at t0.
    void sweep(std::size_t channelIndex, uint64_t t0, const std::function<double(uint32_t)>& value) {
        const uint32_t n = scope->bucketCount();
        for (uint32_t i = 0; i < n; ++i) scope->addSample(channelIndex, t0 + i * scope->bucketInterval(), value(i));
    }
};

wxColour at(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// How far the pixel is from the colour, summed over the channels.
int distance(const wxColour& a, const wxColour& b) {
    return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) + std::abs(a.Blue() - b.Blue());
}

// The centre row of a line of the colour crossing column x (its smoothed
// edges weighed by how near they come to the colour), or -1 when nothing
// there is nearer to the colour than the background's grid lines are.
double rowOf(const wxImage& image, int x, const wxColour& colour, int fromY, int toY) {
    const int full = distance(vorn::gui::wx::themeColour(5), colour);
    double sum = 0.0;
    double weight = 0.0;
    for (int y = std::max(0, fromY); y < std::min(image.GetHeight(), toY); ++y) {
        const int w = full - distance(at(image, x, y), colour) - full / 4;
        if (w <= 0) continue;
        sum += double(w) * y;
        weight += w;
    }
    return weight < full / 4 ? -1.0 : sum / weight;
}

void keep(const wxImage& image, const String& name) {
#ifdef VORN_INSTRUMENTS_SCREENSHOT_FOLDER
    const wxString folder = wxT(VORN_INSTRUMENTS_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    image.SaveFile(folder + wxT("/") + name + wxT(".png"), wxBITMAP_TYPE_PNG);
#else
    (void)image;
    (void)name;
#endif
}

TEST(ScopeWindow, ASineSweepsAcrossThePlotInBothScopeTypes) {
    struct Case {
        ScopeType type;
        const char* firstLabels[3];
        bool cursor;
    };
    for (const Case& c : {Case{kScopeNormal, {"0", "100", "200"}, true},
                          Case{kScopeScrollFromRight, {"0", "-100", "-200"}, false}}) {
        SCOPED_TRACE(int(c.type));
        ScopeWorld w(wxSize(420, 260));
        w.scope->setScopeType(c.type);
        w.scope->setChannels({w.channel(w.world.rpm, -1.0, 1.0)});
        (void)w.scope->snapshot();  // lays the plot out and sizes the rings
        const uint32_t n = w.scope->bucketCount();
        ASSERT_GT(n, 100u);
        EXPECT_EQ(w.scope->bucketInterval(), 3333u);
        const double period = 120.0;  // buckets
        auto sine = [&](uint32_t i) { return std::sin(2.0 * M_PI * i / period); };
        // Most of a sweep: the cursor stands inside the plot, away from its edges.
        const uint32_t written = n * 3 / 4;
        for (uint32_t i = 0; i < written; ++i) w.scope->addSample(0, 1'000'000 + i * 3333u, sine(i));
        EXPECT_EQ(w.scope->currentIndex(), written - 1);
        const wxImage image = w.scope->snapshot();
        keep(image, c.type == kScopeNormal ? "scope-sine-normal" : "scope-sine-scroll");
        ASSERT_EQ(w.scope->timeLabels().size(), std::size_t((420 - 1) / 30 + 1));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(w.scope->timeLabels()[std::size_t(i)], String(c.firstLabels[i]));

        const ScopeRect plot = w.scope->plotRect();
        const wxColour green(0, 150, 0);
        const int h = plot.height;
        // Normal: bucket i at x = i; scrolling: the newest at the right edge.
        for (uint32_t i : {10u, 30u, 60u, 95u, 140u}) {
            SCOPED_TRACE(i);
            const int x = c.type == kScopeNormal ? plot.x + int(i) : plot.x + int(n - 1 - (written - 1 - i));
            auto yOf = [&](uint32_t b) { return plot.y + h - h * (sine(b) + 1.0) / 2.0 + 0.5; };
            const double row = rowOf(image, x, green, plot.y, plot.y + h);
            ASSERT_GE(row, 0);
            // A steep line covers as many rows in a column as it falls there.
            EXPECT_NEAR(row, yOf(i), 1.5 + std::abs(yOf(i + 1) - yOf(i)));
        }
        // The trace has the sine's period: equal values one period apart.
        const int x0 = plot.x + 20;
        if (c.type == kScopeNormal) {
            EXPECT_NEAR(rowOf(image, x0, green, plot.y, plot.y + h), rowOf(image, x0 + 120, green, plot.y, plot.y + h),
                        1);
        }
        // The red cursor at the current bucket, only when sweeping.
        const int cursorX = plot.x + int((written - 1) * uint32_t(plot.width) / n);
        const double cursorRow = rowOf(image, cursorX, wxColour(255, 0, 0), plot.y, plot.y + h);
        EXPECT_EQ(cursorRow >= 0, c.cursor);
        // Whatever the type, no red pixel stands elsewhere in a plain column.
        EXPECT_LT(rowOf(image, plot.x + 45, wxColour(255, 0, 0), plot.y + 1, plot.y + h - 1), 0);
    }
}

// New samples redraw only the traces, over the frame, grid, axes and legend
// kept from the last full render: the old trace is gone, everything outside
// the plot is as it was, and a renamed channel still renews its legend.
TEST(ScopeWindow, NewSamplesAreDrawnOverTheKeptFrameAndARenamedChannelRenewsTheLegend) {
    ScopeWorld w(wxSize(360, 240));
    w.scope->setChannels({w.channel(w.world.rpm, 0.0, 10.0)});
    (void)w.scope->snapshot();  // lays the plot out and sizes the rings
    const ScopeRect plot = w.scope->plotRect();
    const wxColour green(0, 150, 0);
    const auto rowAt = [&](double value) { return plot.y + plot.height - plot.height * value / 10.0; };
    w.sweep(0, 1'000'000, [](uint32_t) { return 2.0; });
    const wxImage low = w.scope->snapshot();
    const int x = plot.x + plot.width / 3;
    EXPECT_NEAR(rowOf(low, x, green, plot.y, plot.y + plot.height), rowAt(2.0), 1.5);

    const int renders = w.scope->renderCount();
    w.sweep(0, 1'000'000 + uint64_t(w.scope->bucketCount()) * w.scope->bucketInterval(), [](uint32_t) { return 8.0; });
    const wxImage high = w.scope->snapshot();
    EXPECT_EQ(w.scope->renderCount(), renders + 1);
    EXPECT_NEAR(rowOf(high, x, green, plot.y, plot.y + plot.height), rowAt(8.0), 1.5) << "the new trace";
    EXPECT_LT(rowOf(high, x, green, int(rowAt(2.0)) - 3, int(rowAt(2.0)) + 4), 0) << "the old one is gone";
    int differing = 0;
    for (int py = 0; py < high.GetHeight(); ++py)
        for (int px = 0; px < high.GetWidth(); ++px) {
            const bool inPlot = px >= plot.x && px < plot.x + plot.width && py >= plot.y && py < plot.y + plot.height;
            if (!inPlot && distance(at(low, px, py), at(high, px, py)) != 0) ++differing;
        }
    EXPECT_EQ(differing, 0) << "outside the plot nothing changed";

    ASSERT_EQ(w.scope->legend().size(), 1u);
    EXPECT_EQ(w.scope->legend()[0].name, String("RPM"));
    w.world.rpm->setName(String("Engine Speed"));
    w.scope->addSample(0, 1'000'000 + 2 * uint64_t(w.scope->bucketCount()) * w.scope->bucketInterval(), 5.0);
    (void)w.scope->snapshot();
    EXPECT_EQ(w.scope->legend()[0].name, String("Engine Speed"));
    w.world.rpm->setName(String("RPM"));
}

TEST(ScopeWindow, AtAmplitudeTwoTheTraceStillMeetsItsAxis) {
    // A flat trace at a few values of the channel's range lies where the
    // channel's axis puts that value, whatever the amplitude.
    for (double amplitude : {1.0, 2.0}) {
        for (double value : {1.0, 0.0, -0.5}) {
            SCOPED_TRACE(testing::Message() << "amplitude " << amplitude << " value " << value);
            ScopeWorld w(wxSize(360, 300));
            w.scope->setScopeType(kScopeScrollFromRight);
            w.scope->setDrawLegend(false);
            w.scope->setAmplitude(amplitude);
            w.scope->setChannels({w.channel(w.world.rpm, -1.0, 1.0)});
            (void)w.scope->snapshot();
            w.sweep(0, 5'000'000, [&](uint32_t) { return value; });
            const wxImage image = w.scope->snapshot();
            keep(image, wxString::Format("scope-amplitude-%g-%g", amplitude, value));
            const ScopeRect plot = w.scope->plotRect();
            ASSERT_TRUE(w.scope->axesDrawn());
            const wxColour green(0, 150, 0);
            // The axis line one pixel left of the plot: its ends in the plot.
            const int axisX = plot.x - 1;
            int top = -1;
            int bottom = -1;
            for (int y = plot.y; y < plot.y + plot.height; ++y)
                if (distance(at(image, axisX, y), green) < 60) {
                    if (top < 0) top = y;
                    bottom = y;
                }
            ASSERT_GE(top, 0);
            const double row = rowOf(image, plot.x + plot.width / 2, green, plot.y - 1, plot.y + plot.height + 1);
            ASSERT_GE(row, 0);
            // On the axis's scale: its top is the maximum, its end the minimum.
            EXPECT_NEAR(row, top + (bottom - top) * (1.0 - value) / 2.0, 2);
            if (amplitude == 2.0) {
                // Twice the range: the channel's axis takes half the plot.
                EXPECT_NEAR(bottom - top, plot.height / 2, 3);
            }
        }
    }
}

TEST(ScopeWindow, APlotBelowTenPixelsGivesUpItsAxesAndItsLegend) {
    struct Case {
        int height;
        bool axes;
        bool legend;
        bool drawAxes;
        bool drawLegend;
    };
    const wxColour text = vorn::gui::wx::themeColour(8);
    for (const Case& c : {Case{24, false, false, true, false}, Case{240, true, false, true, false},
                          Case{24, false, false, false, true}, Case{240, false, true, false, true},
                          Case{240, true, true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " axes " << c.drawAxes << " legend "
                                        << c.drawLegend);
        ScopeWorld w(wxSize(300, c.height));
        w.scope->setDrawAxes(c.drawAxes);
        w.scope->setDrawLegend(c.drawLegend);
        w.scope->setChannels({w.channel(w.world.rpm, 0.0, 100.0)});
        const wxImage image = w.scope->snapshot();
        EXPECT_EQ(w.scope->axesDrawn(), c.axes);
        EXPECT_EQ(w.scope->legendDrawn(), c.legend);
        const ScopeRect plot = w.scope->plotRect();
        if (!c.axes && !c.legend) {
            EXPECT_EQ(plot, (ScopeRect{0, 0, 300, c.height}));
        }
        // Text (labels, caption, legend names) shows only where it has room.
        bool textShown = false;
        for (int y = 0; y < image.GetHeight() && !textShown; ++y)
            for (int x = 0; x < image.GetWidth() && !textShown; ++x)
                textShown = distance(at(image, x, y), text) < 40;
        EXPECT_EQ(textShown, c.axes || c.legend);
    }
}

TEST(ScopeWindow, AnIdleScopeIsNotRedrawnAndANewSampleIsDrawnOnTheNextTick) {
    ScopeWorld w(wxSize(300, 200));
    w.scope->setChannels({w.channel(w.world.rpm, 0.0, 10.0)});
    ASSERT_TRUE(runLoopUntil([&] { return !w.scope->isDirty(); }));
    vorn::RefCountedGuardedPtr<vorn::gui::wx::AnimTimer> timer = vorn::gui::wx::AnimTimer::instance();
    ASSERT_TRUE(timer.get());
    int ticks = 0;
    vorn::SignalConnection counting = timer->tick.connect([&] { ++ticks; });
    const int renders = w.scope->renderCount();
    ASSERT_TRUE(runLoopUntil([&] { return ticks >= 5; }));
    EXPECT_EQ(w.scope->renderCount(), renders);

    // A sample marks the scope dirty without painting; the tick paints.
    w.scope->addSample(0, 1000, 5.0);
    EXPECT_TRUE(w.scope->isDirty());
    EXPECT_EQ(w.scope->renderCount(), renders);
    ASSERT_TRUE(runLoopUntil([&] { return !w.scope->isDirty(); }));
    EXPECT_EQ(w.scope->renderCount(), renders + 1);
    counting.disconnect();
}

TEST(ScopeWindow, ChangingTheChannelsKeepsTheHistoryOfChannelsWithTheSameIdentityAndParameter) {
    ScopeWorld w(wxSize(300, 200));
    const ScopeChannelInfo rpm = w.channel(w.world.rpm, 0.0, 10.0);
    const ScopeChannelInfo load = w.channel(w.world.load, 0.0, 10.0);
    const ScopeChannelInfo coolant = w.channel(w.world.coolant, 0.0, 10.0);
    w.scope->setChannels({rpm, load, coolant});
    (void)w.scope->snapshot();
    for (uint32_t i = 0; i < 50; ++i)
        for (std::size_t c = 0; c < 3; ++c) w.scope->addSample(c, 2'000'000 + i * 3333u, double(c * 100 + i));
    const std::vector<vorn::ScopeBucket> rpmRing = w.scope->rings()[0];
    const std::vector<vorn::ScopeBucket> coolantRing = w.scope->rings()[2];
    ASSERT_TRUE(rpmRing[49].hasData);

    // Another identity for the same parameter is another channel.
    ScopeChannelInfo stranger = rpm;
    stranger.identity = vorn::Uuid(vorn::Uuid::Create);
    // The same identity now on another parameter starts afresh, too.
    ScopeChannelInfo moved = coolant;
    moved.parameter.set(w.world.load);
    w.scope->setChannels({rpm, coolant, stranger, moved});
    ASSERT_EQ(w.scope->rings().size(), 4u);
    auto same = [](const std::vector<vorn::ScopeBucket>& a, const std::vector<vorn::ScopeBucket>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].hasData != b[i].hasData || a[i].minimum != b[i].minimum || a[i].last != b[i].last) return false;
        return true;
    };
    EXPECT_TRUE(same(w.scope->rings()[0], rpmRing));
    EXPECT_TRUE(same(w.scope->rings()[1], coolantRing));
    for (std::size_t c : {2u, 3u})
        for (const vorn::ScopeBucket& b : w.scope->rings()[c]) EXPECT_FALSE(b.hasData);
}

TEST(ScopeWindow, TheTimePerDivisionResizesTheRingsAtOnceAndANarrowerScopeKeepsTheNewestColumns) {
    ScopeWorld w(wxSize(400, 200));
    w.scope->setChannels({w.channel(w.world.rpm, 0.0, 1000.0)});
    (void)w.scope->snapshot();
    w.scope->setMsPerDiv(50.0);
    EXPECT_EQ(w.scope->bucketInterval(), 1666u);
    const uint32_t n = w.scope->bucketCount();
    for (uint32_t i = 0; i < n - 10; ++i) w.scope->addSample(0, 10'000'000 + i * 1666u, double(i));
    const double newest = double(n - 11);
    w.frame.frame->SetClientSize(wxSize(200, 200));
    w.scope->SetSize(wxSize(200, 200));
    ASSERT_TRUE(runLoopUntil([&] { return w.scope->bucketCount() < n && !w.scope->isDirty(); }));
    const std::vector<vorn::ScopeBucket>& ring = w.scope->rings()[0];
    ASSERT_EQ(ring.size(), w.scope->bucketCount());
    EXPECT_EQ(ring[w.scope->currentIndex()].last, newest);
    // The columns before the newest are the samples just before it, in order.
    EXPECT_EQ(ring[w.scope->currentIndex() - 1].last, newest - 1);
}

TEST(ScopeWindow, RangesAndPercentagesOutOfAllProportionDrawNoAxisAndKeepTheTraceOnThePlot) {
    struct Case {
        const char* name;
        double minimum;
        double maximum;
        double percentHeight;
        double percentOffset;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{"infinite maximum", 0.0, inf, 100.0, 0.0}, Case{"no number", nan, 1.0, 100.0, 0.0},
                          Case{"huge range", -1e300, 1e300, 100.0, 0.0},
                          Case{"huge percentages", 0.0, 1.0, 1e300, -1e300}}) {
        SCOPED_TRACE(c.name);
        ScopeWorld w(wxSize(300, 200));
        ScopeChannelInfo channel = w.channel(w.world.rpm, c.minimum, c.maximum);
        channel.percentHeight = c.percentHeight;
        channel.percentOffset = c.percentOffset;
        w.scope->setChannels({channel});
        (void)w.scope->snapshot();
        w.sweep(0, 1'000'000, [](uint32_t i) { return double(i % 7); });
        const wxImage image = w.scope->snapshot();
        ASSERT_TRUE(image.IsOk());
        // Nothing of the channel's colour outside the plot and its axis column.
        const ScopeRect plot = w.scope->plotRect();
        const wxColour green(0, 150, 0);
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = plot.x + plot.width + 1; x < image.GetWidth(); ++x)
                ASSERT_GT(distance(at(image, x, y), green), 60) << x << "," << y;
    }
}

}  // namespace
