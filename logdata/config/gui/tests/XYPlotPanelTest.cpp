// The XY plot panel over a small real log on the X server: the default
// channels, the points it shows after the worker published them, and a
// click on the plot moving the log cursor to the time of the nearest point.
#include "logdata/config/gui/XYPlotPanel.h"

#include "framework/core/Gradient.h"
#include "framework/core/ColourGroups.h"
#include "framework/core/SmartColour.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "logdata/config/gui/tests/ContextLogFixture.h"
#include "logdata/config/RangeVariant.h"
#include "logdata/config/Ranges.h"
#include "logdata/files/OpenLogFilesModel.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/imagpng.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace yev {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::ScreenPixels;

void saveScreenshot(wxWindow* window, const char* name) {
    const wxString folder(VORN_LOG_CONFIG_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const wxImage image = ScreenPixels(window).image();
    EXPECT_TRUE(image.SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG));
}

// The graph colours the program's colour table gives, fixed here so that
// the screen can be read back: white plot, grey margin, green cursor.
void defineGraphColours() {
    static bool defined = false;
    if (defined) return;
    defined = true;
    struct Entry {
        const wchar_t* name;
        vorn::ColourRgba value;
    };
    static std::vector<std::unique_ptr<vorn::SmartColour>> colours;
    for (const Entry& e : {Entry{L"GraphBackground", {255, 255, 255, 255}}, Entry{L"GraphMarginBackground", {128, 128, 128, 255}},
                           Entry{L"GraphCursor", {0, 200, 0, 255}}, Entry{L"GraphAxis", {0, 0, 0, 255}},
                           Entry{L"GraphMajorGrid", {230, 230, 230, 255}}, Entry{L"GraphMinorGrid", {240, 240, 240, 255}},
                           Entry{L"GraphText", {0, 0, 0, 255}}, Entry{L"GraphMarginText", {0, 0, 0, 255}}}) {
        colours.push_back(std::make_unique<vorn::SmartColour>(e.value));
        vorn::definePreference(*colours.back(), vorn::String(e.name));
    }
}

bool near(const wxColour& c, int r, int g, int b) {
    return c.IsOk() && std::abs(c.Red() - r) < 40 && std::abs(c.Green() - g) < 40 && std::abs(c.Blue() - b) < 40;
}

// Samples one a second: (x, y) = (0, 0), (2, 40), (4, 80), the middle
// sample's value 5 on a range 0..10.
std::vector<guitest::Channel> plotChannels() {
    return {{"Lateral g", {0, 2, 4}}, {"Engine Spd", {0, 40, 80}}, {"LF Wheel Spd", {0, 5, 10}}};
}

struct XYPlotPanelTest : ::testing::Test {
    // Outlives the panel, which keeps a plain pointer to its context.
    guitest::ContextLog log{plotChannels()};
    wxFrame* frame = nullptr;
    XYPlotPanel* panel = nullptr;

    void make() {
        defineGraphColours();
        frame = new wxFrame(nullptr, wxID_ANY, "xy", wxPoint(40, 40), wxSize(420, 380));
        panel = new XYPlotPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        runLoopUntil([] { return wxTopLevelWindows.empty(); }, 2s);
    }
    bool published() {
        XYImage image;
        return !panel->isBusy() && panel->thread()->image(image) && !image.isEmpty() &&
               image.width == panel->plotRect().width && image.height == panel->plotRect().height;
    }
};

TEST_F(XYPlotPanelTest, TakesTheDefaultChannelsOnlyWhenTheLogHasAllThree) {
    make();
    {
        guitest::ContextLog log{{{"Lateral g", {0, 1}}, {"Engine Spd", {0, 1}}}};
        panel->setLogContext(log.context.get());
        EXPECT_TRUE(panel->xAxis().channel.empty());
        EXPECT_TRUE(panel->yAxis().channel.empty());
        panel->setLogContext(nullptr);
    }
    panel->setLogContext(log.context.get());
    EXPECT_EQ(panel->xAxis().channel, "Lateral g");
    EXPECT_EQ(panel->yAxis().channel, "Engine Spd");
    EXPECT_EQ(panel->zAxis().channel, "LF Wheel Spd");
    // The channels' view limits, which cover the recorded values.
    EXPECT_LE(panel->xAxis().minimum, 0.0);
    EXPECT_GE(panel->xAxis().maximum, 4.0);
    EXPECT_LE(panel->yAxis().minimum, 0.0);
    EXPECT_GE(panel->yAxis().maximum, 80.0);

    // Each option change is signalled once; an unchanged one not at all.
    int changes = 0;
    panel->changed.connect([&] { ++changes; });
    panel->setMarkerSize(3.0);
    panel->setDensity(true);
    EXPECT_EQ(changes, 0);
    panel->setMarkerSize(5.0);
    panel->setPlainScatter();
    DataRangeSpec fixed;
    fixed.source = DataRangeSpec::FixedRange;
    fixed.custom = TimeRange(TimeValue(0), TimeValue(guitest::kSecond));
    panel->setRange(fixed);
    panel->setRange(fixed);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(panel->rangeHandler().range(), fixed.custom);
    panel->setLogContext(nullptr);
}

TEST_F(XYPlotPanelTest, TheRangeFollowsTheFirstSelectionOrStaysFixed) {
    DataRangeHandler handler;
    std::vector<TimeRange> signalled;
    handler.rangeChanged.connect([&](const TimeRange& r) { signalled.push_back(r); });
    handler.setLogContext(log.context.get());
    // No selection yet: empty, and going from empty to empty says nothing.
    EXPECT_FALSE(handler.range().start < handler.range().end);
    EXPECT_TRUE(signalled.empty());

    const TimeRange selected(TimeValue(guitest::kSecond), TimeValue(2 * guitest::kSecond));
    log.context->ranges().setSelection(RangeVariant(selected));
    ASSERT_TRUE(runLoopUntil([&] { return handler.range() == selected; }, 30s));
    EXPECT_EQ(signalled, std::vector<TimeRange>{selected});

    DataRangeSpec fixed;
    fixed.source = DataRangeSpec::FixedRange;
    fixed.custom = TimeRange(TimeValue(0), TimeValue(guitest::kSecond / 2));
    EXPECT_TRUE(handler.setSpec(fixed));
    EXPECT_FALSE(handler.setSpec(fixed));
    EXPECT_EQ(handler.range(), fixed.custom);
    // The selection no longer moves a fixed range.
    log.context->ranges().setSelection(RangeVariant(TimeRange(TimeValue(0), TimeValue(3 * guitest::kSecond))));
    runLoopUntil([&] { return log.context->ranges().firstSelectionTime().end == TimeValue(3 * guitest::kSecond); }, 3s);
    EXPECT_EQ(handler.range(), fixed.custom);
    EXPECT_EQ(signalled.size(), 2u);
    handler.setLogContext(nullptr);
    EXPECT_FALSE(handler.range().start < handler.range().end);
}

TEST_F(XYPlotPanelTest, ShowsThePointsAndAClickMovesTheCursorToTheNearestOne) {
    make();
    panel->setLogContext(log.context.get());
    panel->setPlainScatter();
    panel->setMarkerSize(5.0);
    panel->setPointGradient(
        vorn::Gradient(vorn::SmartColour(vorn::ColourRgba{0, 0, 255, 255}), vorn::SmartColour(vorn::ColourRgba{255, 0, 0, 255})));
    frame->Show();
    frame->Raise();
    ASSERT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen() && published(); }, 10s));
    const wxRect plot = panel->plotRect();
    ASSERT_GT(plot.width, 50);
    ASSERT_GT(plot.height, 50);

    // The middle sample (2, 40) is drawn in the colour of the middle of the
    // gradient (its value 5 lies mid-range when the range is 0..10); a pixel
    // away from every point shows the plot's background.
    XYRenderSettings axes;
    axes.width = plot.width;
    axes.height = plot.height;
    axes.xMinimum = panel->xAxis().minimum;
    axes.xMaximum = panel->xAxis().maximum;
    axes.yMinimum = panel->yAxis().minimum;
    axes.yMaximum = panel->yAxis().maximum;
    const wxPoint middle(plot.x + xyPixelIndex(xyPixelX(axes, 2)), plot.y + xyPixelIndex(xyPixelY(axes, 40)));
    const double z = (5 - panel->zAxis().minimum) / (panel->zAxis().maximum - panel->zAxis().minimum);
    XYImage image;
    ASSERT_TRUE(panel->thread()->image(image));
    EXPECT_EQ(image.timeOf(middle.x - plot.x, middle.y - plot.y), TimeValue(guitest::kSecond));
    panel->Refresh();
    panel->Update();
    const wxPoint empty(plot.x + plot.width / 4, plot.y + plot.height / 4);
    ASSERT_TRUE(runLoopUntil(
        [&] {
            ScreenPixels screen(panel);
            const wxColour c = screen.at(middle.x, middle.y);
            return c.IsOk() && std::abs(c.Red() - 255 * z) < 40 && std::abs(c.Blue() - 255 * (1 - z)) < 40 &&
                   c.Green() < 40;
        },
        5s));
    {
        ScreenPixels screen(panel);
        const wxColour point = screen.at(middle.x, middle.y);
        const wxColour background = screen.at(empty.x, empty.y);
        EXPECT_NE(point, background);
        EXPECT_FALSE(std::abs(background.Red() - 255 * z) < 40 && std::abs(background.Blue() - 255 * (1 - z)) < 40 &&
                     background.Green() < 40);
    }
    saveScreenshot(panel, "xy-plot-panel.png");

    // A click in an empty spot beside the last sample (4, 80) moves the
    // cursor to its time.
    const wxPoint last(plot.x + xyPixelIndex(xyPixelX(axes, 4)), plot.y + xyPixelIndex(xyPixelY(axes, 80)));
    auto* files = dynamic_cast<OpenLogFilesModel*>(&log.context->logFileModel());
    ASSERT_NE(files, nullptr);
    // The cursor's values come from the files' layer records, which the
    // context's owner hands them.
    files->setLayers({LogLayerRecord{0, vorn::GuardedPtr<LogFile>(log.file.get()), TimeValue(0), TimeValue(0),
                                     TimeValue(0), 0}});
    wxUIActionSimulator sim;
    sim.MouseMove(panel->ClientToScreen(wxPoint(last.x - 6, last.y + 6)));
    sim.MouseClick();
    EXPECT_TRUE(runLoopUntil([&] { return files->cursor().time == TimeValue(2 * guitest::kSecond); }, 30s))
        << files->cursor().time.count;
    // The cross-hair goes through the last sample, with a gap around it.
    EXPECT_TRUE(runLoopUntil(
        [&] {
            ScreenPixels screen(panel);
            return near(screen.at(plot.x + 4, last.y), 0, 200, 0) && near(screen.at(last.x, plot.GetBottom() - 4), 0, 200, 0);
        },
        5s));
    {
        ScreenPixels screen(panel);
        EXPECT_FALSE(near(screen.at(last.x - 2, last.y), 0, 200, 0));
        EXPECT_TRUE(near(screen.at(empty.x, empty.y), 255, 255, 255));
        EXPECT_TRUE(near(screen.at(2, 2), 128, 128, 128));
    }
    saveScreenshot(panel, "xy-plot-panel-cursor.png");
    // In the margin below and left of the plot: the point is clamped into
    // the plot, whose nearest drawn pixel is the first sample's.
    sim.MouseMove(panel->ClientToScreen(wxPoint(plot.x - 4, plot.GetBottom() + 4)));
    sim.MouseClick();
    EXPECT_TRUE(runLoopUntil([&] { return files->cursor().time == TimeValue(0); }, 30s)) << files->cursor().time.count;
    panel->setLogContext(nullptr);
}

}  // namespace
}  // namespace yev
