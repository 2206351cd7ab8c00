// The log view in a real frame over a real log context and a small log:
// lanes painted on the screen, channels dropped on lanes and gaps, the
// wheel, the zoom bar dragged and double-clicked, cursor keys, a cursor
// shared by two views of one context, the view's archive, legend entries
// under the pointer, the flash of a channel and the autoscroll of a drag.
// The X headers first: ScreenPixels.h removes their short macro names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "framework/testsupport/ScreenPixels.h"
#include "logdata/view/gui/LogViewImpl.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/chart/ZoomScrollBar.h"
#include "framework/gui/controls/NameListClipboardData.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/DragDrop.h"
#include "framework/services/system/Uuid.h"
#include "framework/services/threads/Timer.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"
#include "logdata/config/context/LogContextImpl.h"
#include "logdata/config/gui/LogViewOptionsPanel.h"
#include "logdata/files/DataChannels.h"
#include "logdata/files/InternalChannels.h"
#include "logdata/files/LimitsQueue.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/maths/MathChannel.h"
#include "logdata/testsupport/ConfigLogSource.h"
#include "logdata/view/LimitsThread.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/TraceLayerPlot.h"
#include "logdata/view/gui/LaneSlider.h"
#include "logdata/view/gui/LogRuler.h"
#include "logdata/view/gui/LogTracePanel.h"
#include "logdata/view/gui/SegmentStrip.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace yev {
namespace {

using vorn::testing_support::focusAndWait;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::ScreenPixels;
using vorn::testing_support::TempFolder;
using vorn::testing_support::TestFrame;

constexpr int kCode = 87;
constexpr int kSamples = 200;
constexpr int64_t kPeriod = 10000000;  // 10 ms: the log lasts 1.99 s

vorn::String text(const std::string& s) { return vorn::String::FromUTF8(s.c_str()); }

// The test log's channels, and math channels of the maths library's own
// kind.
class Kinds : public configtest::Kinds {
public:
    LogChannelPtr makeMathChannel(LogDataSource& source, const LogChannelInfoPtr& definition) override {
        return LogChannelPtr(new MathChannel(definition, &source));
    }
    bool redefine(LogChannel& channel, const LogChannelInfoPtr& definition) override {
        auto* maths = dynamic_cast<MathChannel*>(&channel);
        return maths && maths->updateDefinition(definition);
    }
};

// Reads of "Ramp" wait while the gate is shut: a test holds a plot on its
// way with it. Shut by a test's Hold, which opens it again when it ends.
class ReadGate {
public:
    static ReadGate& instance() {
        static ReadGate gate;
        return gate;
    }
    void shut() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_shut = true;
        m_waiting = 0;
    }
    void open() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_shut = false;
        }
        m_wake.notify_all();
    }
    // The toolkit's thread never waits: it runs the loop the test waits in.
    void pass() {
        if (wxIsMainThread()) return;
        std::unique_lock<std::mutex> hold(m_lock);
        if (!m_shut) return;
        ++m_waiting;
        m_wake.wait(hold, [this] { return !m_shut; });
    }
    int waiting() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_waiting;
    }
    struct Hold {
        Hold() { instance().shut(); }
        ~Hold() { instance().open(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_shut = false;
    int m_waiting = 0;
};

// Two channels at 100 Hz: "Flat" holds 25, "Ramp" climbs 0 to 99.5. The
// limits threads of the process compute what the log does not know; a flat
// channel's range stays empty, so its file never stops processing.
class SmallLog : public configtest::ConfigLog {
public:
    SmallLog(LogDataSourceHost* host, Kinds& kinds) : ConfigLog(host, kinds, &LimitsQueue::instance()) {
        logDuration = TimeValue((kSamples - 1) * kPeriod);
        for (uint32_t channel = 0; channel < 2; ++channel) {
            configtest::Record r;
            r.info = configtest::doubleChannel(vorn::String(channel == 0 ? "Flat" : "Ramp"), kSamples);
            r.info->rate = SampleRate::fromNanoseconds(uint64_t(kPeriod));
            for (int i = 0; i < kSamples; ++i) {
                r.times.push_back(int64_t(i) * kPeriod);
                r.values.push_back(channel == 0 ? 25.0 : double(i) / 2.0);
            }
            records.push_back(std::move(r));
        }
    }
    void displayName(vorn::String& out) override { out = vorn::String("small"); }
    uint32_t readSamples(uint32_t index, SampleBlock& block, uint64_t& next) override {
        if (index == 1) ReadGate::instance().pass();
        return ConfigLog::readSamples(index, block, next);
    }
};

struct ViewWorld {
    TempFolder folder{"calvix-log-view"};
    Kinds kinds;
    std::unique_ptr<LogContextImpl> context;
    TestFrame frame{"log view", wxSize(640, 420)};
    std::vector<std::unique_ptr<LogViewImpl>> views;
    LogFilePtr file;

    explicit ViewWorld(int viewCount = 1) {
        LimitsThread::install();
        registerLogDataSource(kCode, [this](LogDataSourceHost* host) -> LogDataSourcePtr {
            return LogDataSourcePtr(new SmallLog(host, kinds));
        });
        setLogTypeDetector([](const vorn::String&) { return kCode; });
        context = std::make_unique<LogContextImpl>();
        auto* column = new wxBoxSizer(wxVERTICAL);
        for (int i = 0; i < viewCount; ++i) {
            auto* host = new wxPanel(frame.frame);
            column->Add(host, 1, wxEXPAND);
            views.push_back(std::make_unique<LogViewImpl>(host));
        }
        frame.frame->SetSizer(column);
        frame.frame->Layout();
        folder.put("small.log", "x");
        file = context->openFiles().openLogFile(text(folder.file("small.log")));
        EXPECT_TRUE(runLoopUntil([&] { return file->isOpen(); }));
        for (auto& v : views) v->setLogContext(context.get());
        EXPECT_TRUE(runLoopUntil([&] {
            const TimeRange* t = views[0]->viewRange().time();
            return t && t->end.count == (kSamples - 1) * kPeriod;
        }));
    }
    ~ViewWorld() {
        views.clear();
        file.reset();
        context->openFiles().closeAll();
        context.reset();
        registerLogDataSource(kCode, {});
        setLogTypeDetector({});
    }
    LogViewImpl& view(int i = 0) { return *views[std::size_t(i)]; }
    LogTracePanel& panel(int i = 0) { return *view(i).lanePanel(); }
    // Screen point of a client point of the panel.
    wxPoint screen(const wxPoint& p, int i = 0) { return panel(i).ClientToScreen(p); }
    bool plotted(int i = 0) {
        for (std::size_t k = 0; k < view(i).laneCount(); ++k)
            if (LogLane* l = view(i).lane(k); l && l->isPlotting()) return false;
        return true;
    }
};

// One notch of the wheel at the pointer: X buttons 4 (up) and 5 (down).
void turnWheel(bool up) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const unsigned button = up ? 4 : 5;
    XTestFakeButtonEvent(display, button, 1, 0);
    XTestFakeButtonEvent(display, button, 0, 0);
    XFlush(display);
    XCloseDisplay(display);
}

void pointAt(wxUIActionSimulator& input, const wxPoint& screen) {
    input.MouseMove(screen);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == screen; }));
}

// Whether the lane's plots have all landed in its picture of the range the
// view shows, the panel painted first.
bool laneSettled(ViewWorld& w, LogLane* lane) {
    w.panel().Update();
    return w.plotted() && lane->plotImage().strokes > 0 && lane->plotImage().viewRange == w.view().viewRange() &&
           !lane->waitsForPlots();
}

// The paints still queued, handed to the screen.
void paintQueued(ViewWorld& w, int passes = 3) {
    for (int i = 0; i < passes; ++i) {
        wxTheApp->Yield();
        w.panel().Update();
    }
}

// The bytes in which two pictures differ; -1 when their sizes do.
int differingBytes(const wxImage& a, const wxImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return -1;
    int n = 0;
    for (int i = 0; i < a.GetWidth() * a.GetHeight() * 3; ++i) n += a.GetData()[i] != b.GetData()[i];
    return n;
}

// The panel's own pixels: the windows over it (the lanes' sliders, made in
// the panel's host) are blanked, as they paint themselves, in their own
// time: on a loaded machine a slider placed again may not be back on the
// screen yet.
wxImage panelPixels(wxWindow& panel, wxImage picture) {
    const wxRect screen = panel.GetScreenRect();
    const auto blank = [&](const wxWindow* over) {
        if (over == &panel || !over->IsShown()) return;
        wxRect r = over->GetScreenRect().Intersect(screen);
        if (r.IsEmpty()) return;
        r.Offset(-screen.GetPosition());
        picture.SetRGB(r, 0, 0, 0);
    };
    for (const wxWindow* child : panel.GetChildren()) blank(child);
    if (const wxWindow* host = panel.GetParent())
        for (const wxWindow* sibling : host->GetChildren()) blank(sibling);
    return picture;
}

// What the screen showed is what a fresh paint of the lane (its kept
// picture dropped, so everything is stroked anew) puts there.
void expectAFreshPaintShows(ViewWorld& w, LogLane* lane, const wxImage& shown) {
    lane->plotImage() = LanePlotImage();
    w.panel().refreshOverlay();
    w.view().repaint();
    ASSERT_TRUE(runLoopUntil([&] { return laneSettled(w, lane); }));
    int lastDifference = -1;
    EXPECT_TRUE(runLoopUntil([&] {
        w.panel().Update();
        lastDifference =
            differingBytes(panelPixels(w.panel(), shown), panelPixels(w.panel(), ScreenPixels(&w.panel()).image()));
        return lastDifference == 0;
    })) << lastDifference << " bytes differ from a fresh paint";
}

// The middle of the zoom bar's thumb on the screen.
wxPoint thumbCentre(vorn::gui::wx::ZoomScrollBar2* bar) {
    const wxRect thumb = bar->thumbRect();
    return bar->ClientToScreen(wxPoint(thumb.x + thumb.width / 2, thumb.y + thumb.height / 2));
}

// Waits until the zoom bar has laid out a thumb.
void waitForThumb(vorn::gui::wx::ZoomScrollBar2* bar) {
    ASSERT_TRUE(runLoopUntil([&] {
        bar->Update();
        return bar->thumbRect().width > 0;
    }));
}

LogTraceInfoConfig redTrace(const char* channel) {
    LogTraceInfoConfig c;
    c.channel = vorn::String(channel);
    c.colourOverride = true;
    c.userColour.setColour(vorn::ColourRgba{255, 0, 0, 255});
    c.drawAlarms = false;
    c.drawAlarmBounds = false;
    return c;
}

// The first lane with a ramp over a fixed range on one axis, the view on
// the first half of the log, and no stand-in however late a plot comes.
LogLane* rampLaneOverHalf(ViewWorld& w, int64_t& half) {
    LogLane* lane = w.view().lane(0);
    lane->setAutoMinMax(false);
    lane->setUserRange(0, 100);
    lane->setMultiAxis(false);
    EXPECT_NE(lane->addTrace(redTrace("Ramp")), nullptr);
    w.panel().setStandInDelay(600000);
    half = w.view().viewRange().time()->end.count / 2;
    w.view().setViewRange(RangeVariant(TimeRange(TimeValue(0), TimeValue(half))));
    return lane;
}

// Once the lane has settled and its paints are out, every part of the
// panel painted from then on is collected in sent.
void collectPaintsAfterSettling(ViewWorld& w, LogLane* lane, wxRect& sent) {
    w.view().repaint();
    ASSERT_TRUE(runLoopUntil([&] { return laneSettled(w, lane); }));
    paintQueued(w);
    w.panel().Bind(wxEVT_PAINT, [&w, &sent](wxPaintEvent& e) {
        sent.Union(w.panel().GetUpdateRegion().GetBox());
        e.Skip();
    });
}

wxColour rgb(uint32_t c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void saveScreenshot(wxWindow* window, const char* name) {
    const wxString folder(VORN_LOG_VIEW_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(ScreenPixels(window).image().SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG));
}

TEST(LogViewWindowTest, TwoLanesOverASmallLogPaintTheTraceAndAnEmptyBackground) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    ASSERT_EQ(view.laneCount(), 1u);
    EXPECT_EQ(view.zoomBar()->GetToolTipText(), wxString(LogViewImpl::kZoomBarTip));
    LogLane* lane = view.lane(0);
    lane->setAutoMinMax(false);
    lane->setUserRange(0, 100);
    lane->setMultiAxis(false);
    ASSERT_NE(lane->addTrace(redTrace("Flat")), nullptr);
    view.addLane();
    ASSERT_EQ(view.laneCount(), 2u);
    view.repaint();
    ASSERT_TRUE(runLoopUntil([&] { return w.plotted(); }));
    // Both lanes share the height.
    const LaneRect& top = view.lane(0)->laneRect();
    const LaneRect& bottom = view.lane(1)->laneRect();
    EXPECT_EQ(top.y, 0);
    EXPECT_EQ(bottom.y, top.height);
    EXPECT_NEAR(top.height, bottom.height, 1);
    // Each lane's slider stands in the margin, just left of its plot, which
    // starts where the ruler's does.
    for (std::size_t i = 0; i < 2; ++i) {
        LaneSlider* slider = w.panel().slider(view.lane(i));
        ASSERT_NE(slider, nullptr);
        ASSERT_NE(slider->bar(), nullptr);
        const wxRect r = slider->bar()->GetRect();
        EXPECT_EQ(r.GetRight() + 1, w.panel().GetPosition().x + view.xMargin());
        EXPECT_EQ(r.y, w.panel().GetPosition().y + view.lane(i)->drawRect().y);
        EXPECT_TRUE(slider->bar()->IsShown());
    }
    EXPECT_EQ(view.lane(0)->drawRect().x, view.xMargin());
    EXPECT_EQ(view.lane(0)->drawRect().width, view.ruler()->plotWidth());

    const LaneRect& plot = view.lane(0)->plotRect();
    // 25 of 0..100: a quarter up the plot area of the first lane.
    const int traceY = plot.y + int(std::lround(plot.height * 0.75));
    const int column = plot.x + plot.width / 2;
    const auto redNear = [&](const ScreenPixels& px) {
        for (int dy = -2; dy <= 2; ++dy) {
            const wxColour c = px.at(column, traceY + dy);
            if (c.IsOk() && c.Red() > 200 && c.Green() < 90 && c.Blue() < 90) return true;
        }
        return false;
    };
    const bool red = runLoopUntil([&] {
        w.panel().Update();
        return redNear(ScreenPixels(&w.panel()));
    });
    saveScreenshot(&w.panel(), "log-view-lanes.png");
    ASSERT_TRUE(red) << "no trace at " << column << ", " << traceY << " proc " << w.file->isProcessing() << " samples "
                     << view.lane(0)->traces()[0]->layerSampleCount(0) << " dirty " << w.panel().IsShownOnScreen();
    ScreenPixels pixels(&w.panel());
    // Away from the trace, and in the whole empty lane, the lane background.
    const wxColour background = rgb(w.panel().laneBackgroundColour());
    EXPECT_EQ(pixels.at(column, plot.y + 4), background);
    const LaneRect& empty = view.lane(1)->plotRect();
    EXPECT_EQ(pixels.at(empty.x + empty.width / 2, empty.y + empty.height / 2), background);
}

TEST(LogViewWindowTest, DroppedChannelsLandOnTheLaneOrInANewLaneInTheGap) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    view.addLane();
    ASSERT_EQ(view.laneCount(), 2u);
    int changes = 0;
    view.lanesChanged.connect([&] { ++changes; });
    LogTracePanel& panel = w.panel();

    // The drag goes through the panel's own drop events with a name list.
    struct Source : vorn::gui::wx::IDragSource {
        explicit Source(std::vector<vorn::String> names) : data(names) {}
        void onDragSourceEnd(bool) override {}
        wxDataObject* dataObject() override { return &data; }
        vorn::gui::wx::NameListClipboardData data;
    };
    const auto drop = [&](const wxPoint& client, std::vector<vorn::String> names) {
        Source source(std::move(names));
        vorn::gui::wx::DragInfo info;
        info.position = panel.ClientToScreen(client);
        info.source = &source;
        vorn::gui::wx::DragDropEvent over(&info, vorn::gui::wx::EVT_DRAG_OVER);
        panel.ProcessWindowEvent(over);
        vorn::gui::wx::DragDropEvent dropped(&info, vorn::gui::wx::EVT_DRAG_DROP);
        panel.ProcessWindowEvent(dropped);
        return dropped.result();
    };
    const LaneRect first = view.lane(0)->laneRect();
    EXPECT_EQ(drop(wxPoint(100, first.y + first.height / 2), {vorn::String("Flat"), vorn::String("Ramp")}),
              wxDragCopy);
    ASSERT_EQ(view.lane(0)->traces().size(), 2u);
    EXPECT_EQ(view.lane(0)->traces()[1]->config().channel, vorn::String("Ramp"));
    // A name the log does not have, or one shown already, adds nothing.
    drop(wxPoint(100, first.y + first.height / 2), {vorn::String("Flat"), vorn::String("Nope")});
    EXPECT_EQ(view.lane(0)->traces().size(), 2u);

    // On the join between the lanes: a new lane between them.
    LogLane* second = view.lane(1);
    const int join = view.lane(1)->laneRect().y;
    EXPECT_EQ(panel.separatorAt(wxPoint(100, join)), 0);
    drop(wxPoint(100, join), {vorn::String("Ramp")});
    ASSERT_EQ(view.laneCount(), 3u);
    EXPECT_EQ(view.lane(2), second);
    ASSERT_EQ(view.lane(1)->traces().size(), 1u);
    EXPECT_EQ(view.lane(1)->traces()[0]->config().channel, vorn::String("Ramp"));
    EXPECT_GT(changes, 0);
    EXPECT_EQ(panel.dropInsertIndex(), -1);

    // Removing every lane one by one leaves one empty lane.
    while (view.laneCount() > 1) view.removeLane(view.lane(0));
    view.removeLane(view.lane(0));
    ASSERT_EQ(view.laneCount(), 1u);
    EXPECT_TRUE(view.lane(0)->traces().empty());
}

TEST(LogViewWindowTest, TheWheelZoomsAroundTheCursorAndArrowKeysMoveIt) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogTracePanel& panel = w.panel();
    // The snap step of the context is a sample (10 ms).
    view.setCursorAt(AxisValue(TimeValue(1000000000)));
    ASSERT_EQ(view.cursor().time.count, 1000000000);
    const TimeRange before = *view.viewRange().time();

    // One notch up over the plot: e^-1 around the cursor.
    wxUIActionSimulator input;
    pointAt(input, w.screen(wxPoint(200, 50)));
    turnWheel(true);
    ASSERT_TRUE(runLoopUntil([&] { return !(*view.viewRange().time() == before); }));
    const TimeRange zoomed = *view.viewRange().time();
    const double k = std::exp(-1.0);
    EXPECT_NEAR(double(zoomed.end.count - zoomed.start.count), k * double(before.end.count - before.start.count),
                2.0);
    EXPECT_NEAR(double(1000000000 - zoomed.start.count), k * 1000000000.0, 2.0);
    // The other way, zooming out stops at the whole log.
    for (int i = 0; i < 3; ++i) turnWheel(false);
    ASSERT_TRUE(runLoopUntil([&] { return *view.viewRange().time() == before; }));

    // Keys: a Right press moves one pixel, at least one snap step; the
    // speed grows while held and a release resets it.
    ASSERT_TRUE(focusAndWait(&panel));
    const int64_t start = view.cursor().time.count;
    const int64_t pixel = (before.end.count - before.start.count) / view.range().rulerWidth;
    const int64_t step = std::max(pixel, view.range().snapStep().time.count);
    input.Char(WXK_RIGHT);
    ASSERT_TRUE(runLoopUntil([&] { return view.cursor().time.count != start; }));
    EXPECT_GT(view.cursor().time.count, start);
    EXPECT_LE(view.cursor().time.count, start + step + view.range().snapStep().time.count);
    EXPECT_EQ(panel.arrowSpeed(), 1.0);
    input.Char(WXK_LEFT);
    ASSERT_TRUE(runLoopUntil([&] { return view.cursor().time.count == start; }));
    // "." moves a sample, Home with Ctrl to the start of the data.
    // "." moves one sample of the main layer's file, its base period.
    const int64_t sample = view.range().snapStep().time.count;
    ASSERT_GT(sample, 0);
    input.Char('.');
    ASSERT_TRUE(runLoopUntil([&] { return view.cursor().time.count == start + sample; }))
        << view.cursor().time.count << " from " << start;
    input.Char(WXK_HOME, wxMOD_CONTROL);
    ASSERT_TRUE(runLoopUntil([&] { return view.cursor().time.count == 0; }));
    // "+" zooms in by the first step, 0.2, around the cursor at 0.
    input.Char('z');
    ASSERT_TRUE(runLoopUntil([&] { return !(*view.viewRange().time() == before); }));
    EXPECT_EQ(view.viewRange().time()->start.count, 0);
    EXPECT_NEAR(double(view.viewRange().time()->end.count), std::exp(-0.2) * double(before.end.count), 2.0);
    EXPECT_EQ(panel.zoomStep(), 0.0);
}

TEST(LogViewWindowTest, ASeparatorDragIsClampedAndShiftArrowsSelectUntilEscape) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    view.addLane();
    LogTracePanel& panel = w.panel();
    ASSERT_TRUE(runLoopUntil([&] { return view.lane(1)->laneRect().y > 0; }));
    // Drag the join between the two lanes to the very top: the upper lane
    // keeps 10 % of their combined weight.
    wxUIActionSimulator input;
    const int join = view.lane(1)->laneRect().y;
    pointAt(input, w.screen(wxPoint(200, join)));
    input.MouseDown();
    for (int y : {join - 10, join / 2, 5, 0, -15}) pointAt(input, w.screen(wxPoint(200, y)));
    input.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return vorn::gui::wx::DragEventHandler::instance().handler() == nullptr; }));
    const double upper = view.lane(0)->layoutProportion(), lower = view.lane(1)->layoutProportion();
    EXPECT_NEAR(upper / (upper + lower), 0.1, 1e-9);
    EXPECT_NEAR(upper + lower, 2.0, 1e-9);
    EXPECT_NEAR(view.lane(0)->laneRect().height, 0.1 * panel.GetClientSize().y, 1.0);

    // Shift+Right selects from the cursor to where it moves; Escape clears.
    int selections = 0;
    view.selectionChanged.connect([&] { ++selections; });
    view.setCursorAt(AxisValue(TimeValue(500000000)));
    ASSERT_TRUE(focusAndWait(&panel));
    input.Char(WXK_RIGHT, wxMOD_SHIFT);
    ASSERT_TRUE(runLoopUntil([&] { return selections > 0; }));
    const TimeRange* selected = view.selection().time();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->start.count, 500000000);
    EXPECT_EQ(selected->end, view.cursor().time);
    const int before = selections;
    input.Char(WXK_ESCAPE);
    ASSERT_TRUE(runLoopUntil([&] { return selections > before; }));
    EXPECT_FALSE(view.selection().time()->start < view.selection().time()->end);
    // The same selection again raises nothing.
    const int settled = selections;
    view.handle(events::SelectionTime{});
    EXPECT_EQ(selections, settled);
}

TEST(LogViewWindowTest, HeldKeysSpeedUpCtrlWheelZoomsALaneAndTheCursorLineStaysInThePlot) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogTracePanel& panel = w.panel();
    ASSERT_TRUE(focusAndWait(&panel));
    wxUIActionSimulator input;
    // A held arrow repeats its press without a release: 1.1, 1.21, 1.331.
    for (int i = 0; i < 3; ++i) input.KeyDown(WXK_RIGHT);
    ASSERT_TRUE(runLoopUntil([&] { return std::abs(panel.arrowSpeed() - 1.331) < 1e-9; }));
    input.KeyUp(WXK_RIGHT);
    ASSERT_TRUE(runLoopUntil([&] { return panel.arrowSpeed() == 1.0; }));
    // With Alt the first press moves int((1.1 - 1) x 100 + 1) = 11 samples.
    view.setCursorAt(AxisValue(TimeValue(500000000)));
    const int64_t sample = view.range().snapStep().time.count;
    input.Char(WXK_RIGHT, wxMOD_ALT);
    ASSERT_TRUE(runLoopUntil([&] { return view.cursor().time.count != 500000000; }));
    EXPECT_EQ(view.cursor().time.count, 500000000 + 11 * sample);
    // A held "z": zoom steps 0.2, 0.21, 0.22, each applied around the cursor.
    view.setCursorAt(AxisValue(TimeValue(0)));
    const TimeRange all = *view.viewRange().time();
    for (int i = 0; i < 3; ++i) input.KeyDown('Z');
    ASSERT_TRUE(runLoopUntil([&] { return std::abs(panel.zoomStep() - 0.22) < 1e-9; }));
    input.KeyUp('Z');
    ASSERT_TRUE(runLoopUntil([&] { return panel.zoomStep() == 0.0; }));
    EXPECT_NEAR(double(view.viewRange().time()->end.count), std::exp(-0.63) * double(all.end.count), 4.0);

    // Ctrl with the wheel zooms the lane under the pointer, not the view.
    const TimeRange shown = *view.viewRange().time();
    LogLane* lane = view.lane(0);
    pointAt(input, w.screen(wxPoint(200, lane->laneRect().height / 2)));
    input.KeyDown(WXK_CONTROL);
    turnWheel(true);
    ASSERT_TRUE(runLoopUntil([&] { return lane->verticalZoom() < 1.0; }));
    input.KeyUp(WXK_CONTROL);
    EXPECT_NEAR(lane->verticalZoom(), 0.875, 1e-9);
    EXPECT_EQ(*view.viewRange().time(), shown);

    // A cursor from the context outside the visible range draws no line.
    view.setViewRange(RangeVariant(TimeRange(TimeValue(500000000), TimeValue(900000000))));
    view.setCursor(LogCursor(AxisValue(TimeValue(100000000))));
    EXPECT_EQ(panel.cursorLineX(), -1);
    view.setCursor(LogCursor(AxisValue(TimeValue(1500000000))));
    EXPECT_EQ(panel.cursorLineX(), -1);
    view.setCursor(LogCursor(AxisValue(TimeValue(700000000))));
    EXPECT_NEAR(panel.cursorLineX(), panel.marginWidth() + panel.plotWidth() / 2, 1);
}

TEST(LogViewWindowTest, ARightDragPansTheRangeAndAStripClickPlacesTheCursor) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogTracePanel& panel = w.panel();
    const int64_t end = (kSamples - 1) * kPeriod;
    view.setViewRange(RangeVariant(TimeRange(TimeValue(end / 2), TimeValue(end))));
    // Dragging right by a quarter of the plot shows a quarter of the span
    // earlier.
    wxUIActionSimulator input;
    const int quarter = panel.plotWidth() / 4;
    const wxPoint from = w.screen(wxPoint(panel.marginWidth() + 2 * quarter, 30));
    pointAt(input, from);
    input.MouseDown(wxMOUSE_BTN_RIGHT);
    for (int dx : {10, quarter / 2, quarter}) pointAt(input, from + wxPoint(dx, 0));
    input.MouseUp(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(runLoopUntil([&] { return vorn::gui::wx::DragEventHandler::instance().handler() == nullptr; }));
    const TimeRange panned = *view.viewRange().time();
    EXPECT_EQ(panned.end.count - panned.start.count, end / 2);
    EXPECT_NEAR(double(panned.start.count), end / 2 - double(quarter) / panel.plotWidth() * (end / 2), end / 400.0);

    // A click in the segment strip puts the cursor at its time.
    SegmentStrip* strip = view.segmentStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_GT(strip->GetSize().y, 0);
    EXPECT_EQ(strip->leftMargin(), view.xMargin());
    const int x = strip->plotWidth() / 3;
    pointAt(input, strip->ClientToScreen(wxPoint(strip->leftMargin() + x, strip->GetClientSize().y / 2)));
    input.MouseClick();
    const AxisValue expected = strip->valueAt(strip->leftMargin() + x);
    ASSERT_TRUE(runLoopUntil([&] { return std::abs(view.cursor().time.count - expected.time().count) <= kPeriod; }))
        << view.cursor().time.count << " for " << expected.time().count;
}

TEST(LogViewWindowTest, DraggingAViewBoxEdgeSetsTheSharedRange) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogTracePanel& panel = w.panel();
    const int64_t end = (kSamples - 1) * kPeriod;
    // The view shows the whole log on its own; the box is the context's
    // shared range, 1 s to the end.
    view.setTrackGlobalViewRange(false);
    view.setViewRange(RangeVariant(TimeRange(TimeValue(0), TimeValue(end))));
    view.setShowViewBox(true);
    w.context->ranges().setView(RangeVariant(TimeRange(TimeValue(1000000000), TimeValue(end))));
    ASSERT_EQ(*view.viewRange().time(), TimeRange(TimeValue(0), TimeValue(end)));
    const int left = panel.marginWidth() + int(view.xOf(AxisValue(TimeValue(1000000000))));

    wxUIActionSimulator input;
    pointAt(input, w.screen(wxPoint(left + 2, 40)));
    ASSERT_TRUE(runLoopUntil([&] { return panel.viewBoxEdge() == 0; }));
    input.MouseDown();
    const int target = panel.marginWidth() + int(view.xOf(AxisValue(TimeValue(500000000))));
    for (int x : {left - 10, (left + target) / 2, target}) pointAt(input, w.screen(wxPoint(x, 40)));
    input.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return vorn::gui::wx::DragEventHandler::instance().handler() == nullptr; }));
    const RangeVariant sharedRange = w.context->ranges().view(0);
    const TimeRange* shared = sharedRange.time();
    ASSERT_NE(shared, nullptr);
    EXPECT_NEAR(double(shared->start.count), 500000000.0, double(end) / panel.plotWidth() * 2);
    EXPECT_NEAR(double(shared->end.count), double(end), double(end) / panel.plotWidth() * 2);
    // The view's own range stays.
    EXPECT_EQ(*view.viewRange().time(), TimeRange(TimeValue(0), TimeValue(end)));
}

TEST(LogViewWindowTest, TheWheelOverTheRulerPutsTheCursorThereAndZoomsAroundIt) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    Ruler* ruler = view.ruler();
    ASSERT_NE(ruler, nullptr);
    const TimeRange before = *view.viewRange().time();
    // The ruler and the lanes share the horizontal mapping.
    EXPECT_EQ(ruler->leftMargin(), view.xMargin());
    EXPECT_EQ(ruler->plotWidth(), w.panel().plotWidth());
    wxUIActionSimulator input;
    const int x = ruler->plotWidth() / 2;
    pointAt(input, ruler->ClientToScreen(wxPoint(ruler->leftMargin() + x, ruler->GetClientSize().y / 2)));
    turnWheel(true);
    ASSERT_TRUE(runLoopUntil([&] { return !(*view.viewRange().time() == before); }));
    const TimeRange zoomed = *view.viewRange().time();
    const double at = double(view.cursor().time.count);
    EXPECT_NEAR(at, double(before.end.count) * x / view.range().rulerWidth, double(before.end.count) / 100.0);
    // 120 of rotation is e^-1.2 on both sides of the cursor.
    const double k = std::exp(-1.2);
    EXPECT_NEAR(double(zoomed.end.count - zoomed.start.count), k * double(before.end.count), 2.0);
    EXPECT_NEAR(at - double(zoomed.start.count), k * at, 2.0);
    // The cursor line of the lanes stands under the pointer.
    EXPECT_NEAR(w.panel().cursorLineX(), view.xMargin() + int(view.xOf(view.cursor().toAxisValue())), 1);
    // Out again: the range never leaves the log.
    for (int i = 0; i < 3; ++i) turnWheel(false);
    ASSERT_TRUE(runLoopUntil([&] { return *view.viewRange().time() == before; }));

    // The ruler's title follows the plot mode; the mode the view has already
    // changes nothing.
    EXPECT_EQ(ruler->title(), vorn::String("Time"));
    w.context->handle(events::PlotModeChanged{0});
    EXPECT_EQ(*view.viewRange().time(), before);
    w.context->handle(events::PlotModeChanged{1});
    EXPECT_EQ(view.plotMode(), 1);
    EXPECT_EQ(ruler->title(), vorn::String("[m]"));
    w.context->handle(events::PlotModeChanged{0});
    EXPECT_EQ(ruler->title(), vorn::String("Time"));
    EXPECT_EQ(*view.viewRange().time(), before);
}

TEST(LogViewWindowTest, TheZoomBarDragsTheRangeAndItsDoubleClickTogglesAllAndTheMainLayer) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    vorn::gui::wx::ZoomScrollBar2* bar = view.zoomBar();
    const TimeRange all = *view.viewRange().time();
    EXPECT_EQ(bar->total(), all.end.count - all.start.count);
    EXPECT_EQ(bar->page(), bar->total());
    // Half the log shown, from its start.
    view.setViewRange(RangeVariant(TimeRange(TimeValue(0), TimeValue(all.end.count / 2))));
    ASSERT_EQ(bar->page(), all.end.count / 2);
    ASSERT_NO_FATAL_FAILURE(waitForThumb(bar));

    wxUIActionSimulator input;
    const wxPoint from = thumbCentre(bar);
    input.MouseMove(from);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == from; }));
    input.MouseDown();
    for (int dx = 10; dx <= 60; dx += 10) {
        input.MouseMove(from + wxPoint(dx, 0));
        const wxPoint at = from + wxPoint(dx, 0);
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == at; }));
    }
    input.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return view.viewRange().time()->start.count > 0; }));
    ASSERT_TRUE(runLoopUntil([&] { return vorn::gui::wx::DragEventHandler::instance().handler() == nullptr; }));
    const TimeRange dragged = *view.viewRange().time();
    EXPECT_EQ(dragged.end.count - dragged.start.count, all.end.count / 2);
    EXPECT_EQ(bar->position(), dragged.start.count);

    // Not everything shown: a double click zooms to all; shown all, it
    // zooms to the main layer's own range. The click reaches the bar as its
    // toolkit event (a simulated double click under Xvfb arrives while the
    // drag tracker still holds the first press).
    const auto doubleClick = [&] {
        wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
        const wxRect t = bar->thumbRect();
        dclick.SetPosition(wxPoint(t.x + t.width / 2, t.y + t.height / 2));
        bar->GetEventHandler()->ProcessEvent(dclick);
    };
    doubleClick();
    ASSERT_EQ(*view.viewRange().time(), all);
    EXPECT_EQ(bar->page(), bar->total());
    // The main layer is the whole log: a second double click keeps all.
    doubleClick();
    EXPECT_EQ(*view.viewRange().time(), all);
    EXPECT_EQ(bar->page(), bar->total());
}

// What the screen shows of a lane with its legend, after a zoom-bar drag
// step and after a cursor move, is what a fresh paint of the lane (its kept
// picture dropped, so everything is stroked anew) puts there, pixel for pixel.
TEST(LogViewWindowTest, TheScreenAfterADragStepAndACursorMoveIsAFreshPaintsPicture) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogLane* lane = view.lane(0);
    ASSERT_NE(lane->addTrace(redTrace("Ramp")), nullptr);
    lane->setShowLegend(true);
    const TimeRange all = *view.viewRange().time();
    view.setViewRange(RangeVariant(TimeRange(TimeValue(0), TimeValue(all.end.count / 2))));
    view.setCursorAt(AxisValue(TimeValue(1000000000)));
    view.repaint();
    ASSERT_TRUE(runLoopUntil([&] { return laneSettled(w, lane); }));
    ASSERT_FALSE(lane->legendRows().empty());
    // The screen as it is, then as a fresh paint leaves it.
    const auto matchesAFreshPaint = [&](const char* after) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(runLoopUntil([&] { return laneSettled(w, lane); }));
        paintQueued(w, 1);
        expectAFreshPaintShows(w, lane, ScreenPixels(&w.panel()).image());
    };

    vorn::gui::wx::ZoomScrollBar2* bar = view.zoomBar();
    ASSERT_NO_FATAL_FAILURE(waitForThumb(bar));
    wxUIActionSimulator input;
    const wxPoint from = thumbCentre(bar);
    pointAt(input, from);
    input.MouseDown();
    // The first move starts the drag; the range moves with the next ones.
    for (int dx = 4; dx <= 40 && view.viewRange().time()->start.count == 0; dx += 4) {
        pointAt(input, from + wxPoint(dx, 0));
        runLoopUntil([&] { return view.viewRange().time()->start.count > 0; }, std::chrono::milliseconds(300));
    }
    ASSERT_GT(view.viewRange().time()->start.count, 0);
    matchesAFreshPaint("a drag step");
    input.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return vorn::gui::wx::DragEventHandler::instance().handler() == nullptr; }));

    const TimeRange shown = *view.viewRange().time();
    view.setCursorAt(AxisValue(TimeValue(shown.start.count + (shown.end - shown.start).count / 3)));
    matchesAFreshPaint("a cursor move");
}

// A lane drawn again whose value axes did not change (the range moved)
// leaves its margin as it was and sends only the rest of its row to the
// screen; one whose axes changed (its values rescaled) sends the margin too.
// Either way the screen is what a fresh paint of the whole panel puts there.
TEST(LogViewWindowTest, ALaneDrawnAgainSendsItsMarginOnlyWhenItsAxesChanged) {
    // What the paints showed; it outlives the panel whose paints add to it.
    wxRect sent;
    ViewWorld w;
    LogViewImpl& view = w.view();
    int64_t half = 0;
    // No stand-in (a whole redraw) while a plot is late on a loaded machine.
    LogLane* lane = rampLaneOverHalf(w, half);
    view.setCursorAt(AxisValue(TimeValue(half / 2 + half / 4)));
    ASSERT_NO_FATAL_FAILURE(collectPaintsAfterSettling(w, lane, sent));
    ASSERT_GT(lane->laneRect().x, 0) << "a margin left of the lane";
    struct Case {
        const char* change;
        std::function<void()> make;
        bool marginSent;
    };
    const Case cases[] = {
        {"the range moved", [&] { view.setViewRange(RangeVariant(TimeRange(TimeValue(half / 4), TimeValue(half / 4 + half)))); },
         false},
        {"the values rescaled", [&] { lane->setUserRange(0, 50); }, true},
        {"the range moved back", [&] { view.setViewRange(RangeVariant(TimeRange(TimeValue(0), TimeValue(half)))); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const uint64_t strokes = lane->plotImage().strokes;
        sent = wxRect();
        c.make();
        ASSERT_TRUE(runLoopUntil([&] { return laneSettled(w, lane) && lane->plotImage().strokes > strokes; }));
        paintQueued(w);
        ASSERT_FALSE(sent.IsEmpty());
        // The lane's slider sits on the margin's right end, and the panel
        // under it may be exposed when the slider is placed again; the
        // axes' labels stand left of it.
        if (c.marginSent)
            EXPECT_EQ(sent.x, 0);
        else
            EXPECT_GE(sent.x, lane->laneRect().x);
        expectAFreshPaintShows(w, lane, ScreenPixels(&w.panel()).image());
    }
}

// A plot on its way of which a part came back (the plotting thread
// publishes what it has so far) leaves the lane's picture as it was and the
// panel unpainted; once the plot lands, only the lane's rows right of the
// margin go to the screen, and the screen is what a fresh paint gives.
TEST(LogViewWindowTest, APlotWithPartOfItsPointsBackKeepsTheLaneUntilItLandsAndSendsOnlyTheLane) {
    wxRect sent;
    ViewWorld w;
    LogViewImpl& view = w.view();
    int64_t half = 0;
    LogLane* lane = rampLaneOverHalf(w, half);
    ASSERT_NO_FATAL_FAILURE(collectPaintsAfterSettling(w, lane, sent));
    ASSERT_GT(lane->laneRect().x, 0) << "a margin left of the lane";
    const uint64_t strokes = lane->plotImage().strokes;
    const TraceLayerPlot& plot = lane->traces().at(0)->layerPlot(0);
    {
        ReadGate::Hold hold;
        view.setViewRange(RangeVariant(TimeRange(TimeValue(half / 4), TimeValue(half / 4 + half))));
        ASSERT_TRUE(runLoopUntil([&] { return ReadGate::instance().waiting() > 0; })) << "the plot is held";
        ASSERT_TRUE(plot.job());
        // What a plotting thread publishes of a plot it is still making.
        TracePlotData part;
        for (int32_t column = 0; column < 40; ++column) part.points.emplace_back(column, 10.0 + column);
        std::thread([&, job = plot.job()] { view.worker().publishPartial(job, part); }).join();
        ASSERT_TRUE(runLoopUntil([&] {
            w.panel().Update();
            return !plot.current().points.empty();
        })) << "the part is taken";
        paintQueued(w, 5);
        EXPECT_TRUE(lane->isPlotting());
        EXPECT_EQ(lane->plotImage().strokes, strokes) << "nothing stroked while the plot is on its way";
        EXPECT_TRUE(sent.IsEmpty() || sent.x >= lane->laneRect().x) << "the panel is not painted again whole";
    }
    ASSERT_TRUE(runLoopUntil([&] { return laneSettled(w, lane) && lane->plotImage().strokes > strokes; }));
    paintQueued(w);
    EXPECT_EQ(lane->plotImage().strokes, strokes + 1) << "the plot's own picture, once";
    ASSERT_FALSE(sent.IsEmpty());
    EXPECT_GE(sent.x, lane->laneRect().x) << "the margin stays as it was";
    expectAFreshPaintShows(w, lane, ScreenPixels(&w.panel()).image());
}

TEST(LogViewWindowTest, ARealDoubleClickOnTheZoomBarsThumbShowsAllAgain) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    vorn::gui::wx::ZoomScrollBar2* bar = view.zoomBar();
    const TimeRange all = *view.viewRange().time();
    view.setViewRange(RangeVariant(TimeRange(TimeValue(all.end.count / 4), TimeValue(all.end.count / 2))));
    ASSERT_TRUE(runLoopUntil([&] {
        bar->Update();
        return bar->page() == all.end.count / 4 && bar->thumbRect().width > 0;
    }));
    // The first press's drag of the thumb holds the pointer's grab, and the
    // second press's drag holds it again: the double click must still reach
    // the bar.
    wxUIActionSimulator input;
    pointAt(input, thumbCentre(bar));
    input.MouseDblClick();
    ASSERT_TRUE(runLoopUntil([&] { return *view.viewRange().time() == all; }))
        << view.viewRange().time()->start.count << ".." << view.viewRange().time()->end.count;
    EXPECT_EQ(bar->page(), bar->total());
    ASSERT_TRUE(runLoopUntil([&] { return vorn::gui::wx::DragEventHandler::instance().handler() == nullptr; }));
}

TEST(LogViewWindowTest, ACursorMovedInOneViewShowsInTheOtherOfTheSameContext) {
    ViewWorld w(2);
    LogViewImpl& a = w.view(0);
    LogViewImpl& b = w.view(1);
    std::vector<int64_t> seenByA;
    a.cursorChanged.connect([&](LogCursor c) { seenByA.push_back(c.time.count); });
    // A click in the first view's plot.
    wxUIActionSimulator input;
    LogTracePanel& panel = w.panel(0);
    const int x = panel.marginWidth() + panel.plotWidth() / 4;
    const wxPoint at = w.screen(wxPoint(x, 20), 0);
    input.MouseMove(at);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == at; }));
    input.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return b.cursor().time.count > 0; }));
    EXPECT_EQ(b.cursor().time, a.cursor().time);
    EXPECT_NEAR(double(a.cursor().time.count), (kSamples - 1) * kPeriod / 4.0, 2.0 * kPeriod);
    // The first view raised its change once, not again for the echo.
    EXPECT_EQ(seenByA.size(), 1u);
    // The cursor line of the second view stands at the same column.
    EXPECT_EQ(w.panel(1).cursorLineX(), w.panel(0).cursorLineX());

    // A second context detaches the first: its cursor no longer arrives.
    LogContextImpl other;
    b.setLogContext(&other);
    const TimeValue kept = b.cursor().time;
    a.setCursorAt(AxisValue(TimeValue(1500000000)));
    EXPECT_EQ(b.cursor().time, kept);
    b.setLogContext(nullptr);
}

vorn::String saveView(LogViewImpl& view) {
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        vorn::ArchiveElement e(out, L"view");
        view.serialize(out);
    }
    vorn::String text;
    out.toString(text, false);
    return text;
}

void loadView(LogViewImpl& view, const vorn::String& text) {
    vorn::ArchiveXml in(vorn::Archive::Load);
    in.fromString(text);
    vorn::ArchiveElement e(in, L"view");
    ASSERT_TRUE(e.entered());
    view.serialize(in);
}

TEST(LogViewWindowTest, TheArchiveRoundTripsAndMissingOrBadKeysKeepTheirDefaults) {
    ViewWorld w(2);
    LogViewImpl& a = w.view(0);
    a.setTrackGlobalViewRange(false);
    a.setShowMarkers(false);
    a.setShowViewBox(true);
    a.setShowSamplePoints(false);
    a.setXMargin(33);
    a.lane(0)->addChannel(vorn::String("Flat"));
    a.addLane()->addChannel(vorn::String("Ramp"));
    a.setViewRange(RangeVariant(TimeRange(TimeValue(200000000), TimeValue(700000000))));
    ASSERT_EQ(a.viewRange().time()->start.count, 200000000);
    const vorn::String saved = saveView(a);

    LogViewImpl& b = w.view(1);
    loadView(b, saved);
    EXPECT_FALSE(b.trackGlobalViewRange());
    EXPECT_FALSE(b.showMarkers());
    EXPECT_TRUE(b.showViewBox());
    EXPECT_FALSE(b.showSamplePoints());
    EXPECT_EQ(b.xMargin(), 33);
    ASSERT_EQ(b.laneCount(), 2u);
    EXPECT_EQ(b.lane(1)->traces()[0]->config().channel, vorn::String("Ramp"));
    EXPECT_EQ(*b.viewRange().time(), *a.viewRange().time());
    EXPECT_EQ(saveView(b), saved);

    // No range, zoom 0.5 at offset 0.5 of the whole log; unknown and
    // out-of-range keys keep what the view had; no lanes element keeps lanes.
    ViewWorld fresh;
    LogViewImpl& c = fresh.view();
    const int margin = c.xMargin();
    loadView(c, vorn::String(L"<view><hzoom>0.5</hzoom><hoffset>0.5</hoffset>"
                             L"<track_global_view_range>false</track_global_view_range>"
                             L"<xmargin>-4</xmargin><show_markers>maybe</show_markers><colour>1</colour></view>"));
    const int64_t end = (kSamples - 1) * kPeriod;
    EXPECT_NEAR(double(c.viewRange().time()->start.count), end * 0.25, 2.0);
    EXPECT_NEAR(double(c.viewRange().time()->end.count), end * 0.75, 2.0);
    EXPECT_TRUE(c.showMarkers());
    EXPECT_EQ(c.xMargin(), margin);
    EXPECT_EQ(c.laneCount(), 1u);

    // A lanes element without lanes leaves none.
    loadView(c, vorn::String(L"<view><lanes/></view>"));
    EXPECT_EQ(c.laneCount(), 0u);
}

TEST(LogViewWindowTest, MarkersInsideARangeTakeTheirTypesColours) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    std::deque<PlottedMarker> markers(3);
    markers[0].marker.markerClass = 7;
    markers[0].marker.time = TimeValue(100);
    markers[1].marker.markerClass = 255;
    markers[1].marker.time = TimeValue(200);
    markers[2].marker.markerClass = 0;
    markers[2].marker.time = TimeValue(900);
    view.setMarkers(markers);
    std::vector<MarkerEntry> out;
    view.markersIn(RangeVariant(TimeRange(TimeValue(50), TimeValue(500))), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].index, 0);
    EXPECT_EQ(out[0].colour, 0xFFFF00FFu);  // magenta
    EXPECT_EQ(out[1].index, 1);
    EXPECT_EQ(out[1].colour, 0xFFFFFF00u);  // cyan
    view.setShowMarkers(false);
    view.markersIn(RangeVariant(TimeRange(TimeValue(50), TimeValue(500))), out);
    EXPECT_TRUE(out.empty());
}

TEST(LogViewWindowTest, TheOptionsPageClickedOverAViewChangesThatView) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    ASSERT_TRUE(view.showMarkers());
    ASSERT_TRUE(view.showSegmentStrip());
    TestFrame page("view options", wxSize(360, 420));
    auto* panel = new LogViewOptionsPanel(page.frame, view);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    page.frame->SetSizer(sizer);
    page.frame->Layout();
    ASSERT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen(); }));
    using Option = LogViewOptionsPanel::Option;
    EXPECT_TRUE(panel->checkBox(Option::ShowMarkers)->GetValue());
    EXPECT_FALSE(panel->checkBox(Option::ShowViewBox)->GetValue()) << "the page shows the view's own options";

    wxUIActionSimulator input;
    auto click = [&](Option option) {
        const wxRect r = panel->checkBox(option)->GetScreenRect();
        pointAt(input, wxPoint(r.x + 6, r.y + r.height / 2));
        input.MouseClick();
    };
    click(Option::ShowMarkers);
    ASSERT_TRUE(runLoopUntil([&] { return !view.showMarkers(); }));
    click(Option::ShowSegmentStrip);
    ASSERT_TRUE(runLoopUntil([&] { return !view.showSegmentStrip(); }));
    click(Option::ShowViewBox);
    ASSERT_TRUE(runLoopUntil([&] { return view.showViewBox(); }));
    EXPECT_TRUE(view.trackGlobalViewRange()) << "only the clicked options moved";
    EXPECT_TRUE(view.showLegends());
}

// A clock that moves only when the test moves it.
struct FakeClock : vorn::TickSource {
    uint32_t ms = 1000;
    uint32_t milliseconds() const override { return ms; }
    vorn::LocalTimeOfDay localTime() const override { return {}; }
};

TEST(LogViewWindowTest, APressOnALegendEntryFlashesItsChannelAndOpensTheEntrysMenuThere) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogTracePanel& panel = w.panel();
    LogLane* lane = view.lane(0);
    ASSERT_NE(lane->addTrace(redTrace("Flat")), nullptr);
    ASSERT_NE(lane->addTrace(redTrace("Ramp")), nullptr);
    view.repaint();
    ASSERT_TRUE(runLoopUntil([&] { return w.plotted() && lane->legendRows().size() == 2; }));
    std::vector<wxPoint> menus;
    view.host()->Bind(wxEVT_CONTEXT_MENU, [&](wxContextMenuEvent& e) { menus.push_back(e.GetPosition()); });

    // Over the second entry it is the item under the pointer and hovered.
    // A copy: the rows are rebuilt at every paint.
    const LaneLegendRow row = lane->legendRows()[1];
    ASSERT_EQ(row.name, vorn::String("Ramp"));
    const wxPoint at(row.x + row.width / 2, row.y + row.height / 2);
    ASSERT_NE(panel.itemAt(at), nullptr);
    EXPECT_EQ(panel.itemAt(at)->name, row.name);
    EXPECT_EQ(panel.itemAt(wxPoint(panel.marginWidth() + panel.plotWidth() / 2, lane->laneRect().height - 3)),
              nullptr);
    const LogCursor cursor = view.cursor();
    wxUIActionSimulator input;
    pointAt(input, w.screen(at));
    ASSERT_TRUE(runLoopUntil([&] { return lane->hoveredRow() && lane->hoveredRow()->name == row.name; }));

    // A press picks the channel through the context, which flashes it, and
    // opens the entry's menu at the pointer; the cursor stays.
    input.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return !menus.empty(); }));
    EXPECT_EQ(menus.front(), w.screen(at));
    EXPECT_EQ(panel.flashingChannel(), vorn::String("Ramp"));
    EXPECT_EQ(view.cursor(), cursor);

    // Leaving the panel takes the hover away.
    pointAt(input, panel.GetScreenRect().GetBottomRight() + wxPoint(20, 20));
    ASSERT_TRUE(runLoopUntil([&] { return lane->hoveredRow() == nullptr; }));
}

// The legend's value of a lane's first row, NaN when it reads as none.
double legendValue(LogLane* lane) {
    if (lane->legendRows().empty()) return std::nan("");
    double value = 0;
    return wxString(lane->legendRows().front().value).ToCDouble(&value) ? value : std::nan("");
}

TEST(LogViewWindowTest, TheLegendsFollowTheCursorOnceItsValuesArrive) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    ASSERT_NE(view.lane(0)->addTrace(redTrace("Ramp")), nullptr);
    LogLane* flat = view.addLane();
    ASSERT_NE(flat->addTrace(redTrace("Flat")), nullptr);
    LogLane* ramp = view.lane(0);
    view.repaint();
    ASSERT_TRUE(runLoopUntil([&] { return w.plotted() && legendValue(ramp) == 0.0 && legendValue(flat) == 25.0; }));
    // Nothing else redraws the lanes: the values arriving for the cursor
    // must bring the legends up to date by themselves.
    for (const double seconds : {1.0, 1.5, 0.25}) {
        view.setCursorAt(AxisValue(TimeValue(int64_t(seconds * 1e9))));
        EXPECT_TRUE(runLoopUntil([&] { return std::abs(legendValue(ramp) - seconds * 50.0) < 0.51; }))
            << seconds << " s shows " << legendValue(ramp);
        EXPECT_EQ(legendValue(flat), 25.0);
    }
}

// A cursor move changes the legends' values and the cursor line only: no
// lane strokes its traces again, and the screen shows the line at its new
// place over the trace still drawn at its height.
TEST(LogViewWindowTest, ACursorMoveRedrawsTheLegendsAndTheLineButStrokesNoLaneAgain) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogLane* ramp = view.lane(0);
    ASSERT_NE(ramp->addTrace(redTrace("Ramp")), nullptr);
    LogLane* flat = view.addLane();
    ASSERT_NE(flat->addTrace(redTrace("Flat")), nullptr);
    flat->setAutoMinMax(false);
    flat->setUserRange(0, 100);
    flat->setMultiAxis(false);
    view.repaint();
    ASSERT_TRUE(runLoopUntil([&] {
        w.panel().Update();
        return w.plotted() && legendValue(ramp) == 0.0 && legendValue(flat) == 25.0;
    }));
    // Whatever came in while the plots landed is drawn before counting: a
    // plot that finished is taken by the next paint, so the lanes are
    // painted until no plot of theirs is on its way or waits to be taken.
    auto plotsTaken = [&] {
        for (LogLane* lane : {ramp, flat})
            for (const LogTracePtr& trace : lane->traces())
                if (trace)
                    for (std::size_t layer = 0; layer < trace->layerPlotCount(); ++layer)
                        if (trace->layerPlot(layer).job()) return false;
        return true;
    };
    ASSERT_TRUE(runLoopUntil([&] {
        view.repaint();
        w.panel().Update();
        return w.plotted() && plotsTaken();
    }));
    view.repaint();
    w.panel().Update();
    const uint64_t rampStrokes = ramp->plotImage().strokes, flatStrokes = flat->plotImage().strokes;
    EXPECT_GE(rampStrokes, 1u);
    EXPECT_GE(flatStrokes, 1u);
    const LaneRect& plot = flat->plotRect();
    const int traceY = plot.y + int(std::lround(plot.height * 0.75));
    const wxColour cursor = rgb(w.panel().cursorColour());
    for (const double seconds : {1.0, 0.5}) {
        view.setCursorAt(AxisValue(TimeValue(int64_t(seconds * 1e9))));
        ASSERT_TRUE(runLoopUntil([&] {
            w.panel().Update();
            return std::abs(legendValue(ramp) - seconds * 50.0) < 0.51;
        })) << seconds << " s shows " << legendValue(ramp);
        EXPECT_EQ(ramp->plotImage().strokes, rampStrokes) << seconds;
        EXPECT_EQ(flat->plotImage().strokes, flatStrokes) << seconds;
        const int x = w.panel().cursorLineX();
        ASSERT_GE(x, plot.x);
        ScreenPixels pixels(&w.panel());
        EXPECT_EQ(pixels.at(x, plot.y + 4), cursor) << "the line at " << seconds << " s";
        // 25 of 0..100, within a pixel, away from the line.
        const int column = x > plot.x + plot.width / 2 ? plot.x + 20 : plot.x + plot.width - 20;
        bool red = false;
        for (int dy = -1; dy <= 1; ++dy) {
            const wxColour c = pixels.at(column, traceY + dy);
            red = red || (c.Red() > 200 && c.Green() < 90 && c.Blue() < 90);
        }
        EXPECT_TRUE(red) << "the flat trace at its height at " << seconds << " s";
    }
}

// The last plot of a new range coming back strokes its lane at once, before
// any paint: with the panel frozen (no paint reaches it) the lane's picture
// is the new range's, stroked once, and the paint that comes once the panel
// thaws shows it without stroking again.
TEST(LogViewWindowTest, TheLastPlotBackStrokesItsLaneBeforeThePaint) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogLane* lane = view.lane(0);
    ASSERT_NE(lane->addTrace(redTrace("Ramp")), nullptr);
    view.repaint();
    ASSERT_TRUE(runLoopUntil([&] {
        w.panel().Update();
        return w.plotted() && lane->plotImage().strokes > 0 && lane->plotImage().viewRange == view.viewRange() &&
               !lane->waitsForPlots();
    }));
    int paints = 0;
    w.panel().Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
        ++paints;
        e.Skip();
    });
    int ready = 0;
    view.worker().tracesReady.connect([&] { ++ready; });
    const uint64_t strokes = lane->plotImage().strokes;
    const TimeRange all = *view.viewRange().time();
    const RangeVariant half(TimeRange(TimeValue(0), TimeValue(all.end.count / 2)));
    w.panel().Freeze();
    view.setViewRange(half);
    EXPECT_TRUE(runLoopUntil([&] { return ready > 0 && w.plotted() && lane->plotImage().viewRange == half; }))
        << "the picture is the new range's without a paint";
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(lane->plotImage().strokes, strokes + 1);
    w.panel().Thaw();
    EXPECT_TRUE(runLoopUntil([&] {
        w.panel().Update();
        return paints > 0;
    }));
    EXPECT_EQ(lane->plotImage().strokes, strokes + 1) << "the paint only shows it";
}

// One notch of the wheel over a plotted lane: the view asks its worker for
// one plot of the new range, and the lane strokes one picture for it, the
// plot's own (a picture of the old plot moved to the new range is only
// ever stretched, never stroked as if it were the new plot). The screen
// shows the ramp at the new range, and the rows above and below the plot
// keep the lane background.
TEST(LogViewWindowTest, AWheelStepStrokesItsLaneOnceFromItsOnePlot) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogLane* lane = view.lane(0);
    lane->setAutoMinMax(false);
    lane->setUserRange(0, 100);
    lane->setMultiAxis(false);
    lane->setShowLegend(false);
    ASSERT_NE(lane->addTrace(redTrace("Ramp")), nullptr);
    int ready = 0;
    view.worker().tracesReady.connect([&] { ++ready; });
    view.setCursorAt(AxisValue(TimeValue(1000000000)));
    view.repaint();
    const TimeRange before = *view.viewRange().time();
    ASSERT_TRUE(runLoopUntil([&] {
        w.panel().Update();
        return w.plotted() && lane->plotImage().strokes > 0 && lane->plotImage().viewRange == view.viewRange();
    }));
    view.repaint();
    w.panel().Update();
    wxUIActionSimulator input;
    pointAt(input, w.screen(wxPoint(200, 50)));
    const uint64_t strokes = lane->plotImage().strokes;
    const int readyBefore = ready;

    turnWheel(true);
    ASSERT_TRUE(runLoopUntil([&] { return !(*view.viewRange().time() == before); }));
    ASSERT_TRUE(runLoopUntil([&] {
        w.panel().Update();
        return w.plotted() && ready > readyBefore && lane->plotImage().viewRange == view.viewRange();
    }));
    // Whatever else was queued is drawn before counting.
    for (int i = 0; i < 3; ++i) {
        wxTheApp->Yield();
        w.panel().Update();
    }
    EXPECT_EQ(ready, readyBefore + 1) << "one plot of the new range";
    EXPECT_EQ(lane->plotImage().strokes, strokes + 1) << "one picture stroked, the plot's own";

    // 1 s of the ramp is 50 of 0..100: half way up the plot at the cursor.
    const TimeRange zoomed = *view.viewRange().time();
    const LaneRect& plot = lane->plotRect();
    const double share = double(1000000000 - zoomed.start.count) / double((zoomed.end - zoomed.start).count);
    const int x = plot.x + int(share * plot.width) + 3;
    const int y = plot.y + plot.height / 2;
    ScreenPixels pixels(&w.panel());
    bool red = false;
    for (int dy = -3; dy <= 3; ++dy) {
        const wxColour c = pixels.at(x, y + dy);
        red = red || (c.Red() > 200 && c.Green() < 90 && c.Blue() < 90);
    }
    EXPECT_TRUE(red) << "the ramp at 50 beside the cursor, " << x << ", " << y;
    const wxColour background = rgb(w.panel().laneBackgroundColour());
    const LaneRect& draw = lane->drawRect();
    EXPECT_EQ(pixels.at(draw.x + draw.width / 3, draw.y + 3), background) << "above the plot";
    EXPECT_EQ(pixels.at(draw.x + draw.width / 3, draw.y + draw.height - 4), background) << "below the plot";
}

// A wheel step whose plot is held on its way: within the stand-in delay the
// lane keeps its picture (none of the old plot stretched to the new range
// is drawn, which would take the thread the plot is delivered to), and the
// plot's own picture is stroked once it lands. Past the delay, the
// stretched stand-in shows while the plot is still held.
TEST(LogViewWindowTest, ALaneKeepsItsPictureWhileItsPlotIsOnItsWayUntilTheStandInDelay) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogLane* lane = view.lane(0);
    lane->setAutoMinMax(false);
    lane->setUserRange(0, 100);
    lane->setMultiAxis(false);
    lane->setShowLegend(false);
    ASSERT_NE(lane->addTrace(redTrace("Ramp")), nullptr);
    view.setCursorAt(AxisValue(TimeValue(1000000000)));
    view.repaint();
    ASSERT_TRUE(runLoopUntil([&] {
        w.panel().Update();
        return w.plotted() && lane->plotImage().strokes > 0 && lane->plotImage().viewRange == view.viewRange();
    }));
    wxUIActionSimulator input;
    pointAt(input, w.screen(wxPoint(200, 50)));
    EXPECT_EQ(w.panel().standInDelay(), 16) << "a frame";

    struct Case {
        int delay;
        bool standIn;  // the stand-in shows before the plot lands
    };
    for (const Case c : {Case{600000, false}, Case{0, true}}) {
        SCOPED_TRACE(c.delay);
        w.panel().setStandInDelay(c.delay);
        const TimeRange before = *view.viewRange().time();
        const uint64_t strokes = lane->plotImage().strokes;
        const uint64_t stretches = lane->plotImage().stretches;
        {
            ReadGate::Hold hold;
            turnWheel(true);
            ASSERT_TRUE(runLoopUntil([&] { return !(*view.viewRange().time() == before); }));
            ASSERT_TRUE(runLoopUntil([&] { return ReadGate::instance().waiting() > 0; })) << "the plot is held";
            if (c.standIn) {
                ASSERT_TRUE(runLoopUntil([&] {
                    w.panel().Update();
                    return lane->plotImage().stretches > stretches;
                }));
            } else {
                for (int i = 0; i < 5; ++i) {
                    wxTheApp->Yield();
                    w.panel().Update();
                }
                EXPECT_EQ(lane->plotImage().stretches, stretches) << "no stand-in within the delay";
            }
            EXPECT_TRUE(lane->isPlotting());
            EXPECT_EQ(lane->plotImage().strokes, strokes) << "nothing stroked while the plot is on its way";
        }
        ASSERT_TRUE(runLoopUntil([&] {
            w.panel().Update();
            return w.plotted() && lane->plotImage().viewRange == view.viewRange();
        }));
        EXPECT_EQ(lane->plotImage().strokes, strokes + 1) << "the plot's own picture, once";
        EXPECT_EQ(lane->plotImage().stretches, stretches + (c.standIn ? 1u : 0u));
    }
}

// A math channel over "Ramp" redefined with the same key: once its lane
// shows the new definition's trace, the legend at the cursor shows no value
// of the old definition in any picture, and then the new one's.
TEST(LogViewWindowTest, ARedefinedMathChannelsLegendShowsTheNewValueAtTheCursorWithItsTrace) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogDataSource* source = w.file->dataSource();
    ASSERT_NE(source, nullptr);
    const vorn::Uuid key(vorn::Uuid::Create);
    const vorn::String name("Scaled Ramp");
    const auto define = [&](double factor) {
        LogChannelInfoPtr definition(new LogChannelInfo());
        prepareForMaths(*definition, name);
        definition->script = text("'Ramp' * " + std::to_string(factor));
        definition->channelId = key;
        vorn::String message;
        const bool taken = source->setMathsChannelsC({definition}, &message);
        return taken && message.empty();
    };
    ASSERT_TRUE(define(2.0));
    ChannelsModel* channels = view.channelsModel();
    ASSERT_TRUE(runLoopUntil([&] { return channels && channels->findRow(name); }));
    LogLane* lane = view.lane(0);
    lane->setAutoMinMax(false);
    lane->setUserRange(0, 400);
    lane->setMultiAxis(false);
    ASSERT_NE(lane->addTrace(redTrace("Scaled Ramp")), nullptr);
    // Ramp is 50 at one second.
    view.setCursorAt(AxisValue(TimeValue(1000000000)));
    view.repaint();
    const LaneRect& plot = lane->plotRect();
    // Whether the screen shows the trace at the height of the definition's
    // value a few columns right of the cursor line.
    const auto traceAt = [&](double factor) {
        const int x = w.panel().cursorLineX() + 3;
        const double seconds = view.valueAtX(x - view.xMargin()).asDouble();
        const double value = 50.0 * seconds * factor;
        const int y = plot.y + int(std::lround(plot.height * (1.0 - value / 400.0)));
        ScreenPixels shot(&w.panel());
        // The line is smoothed: red over the background or a grid line.
        for (int dy = -3; dy <= 3; ++dy) {
            const wxColour c = shot.at(x, y + dy);
            if (c.IsOk() && c.Red() > 120 && c.Red() > 2 * c.Green() && c.Red() > 2 * c.Blue()) return true;
        }
        return false;
    };
    double before = std::nan("");
    for (const double factor : {2.0, 4.0, 1.0, 6.0, 3.0}) {
        if (factor != 2.0) {
            ASSERT_TRUE(define(factor)) << factor;
        }
        const double expected = 50.0 * factor;
        // Each picture that has the new trace is looked at: its legend is
        // read as the picture shows it, until it shows the new value. On its
        // way it may show none, or the main layer's stand-in for a channel
        // read before its evaluation had samples, but never the old value.
        std::vector<double> legends;
        const bool drawn = runLoopUntil([&] {
            if (!w.plotted() || !traceAt(factor)) return false;
            legends.push_back(legendValue(lane));
            return std::abs(legends.back() - expected) <= 0.51;
        }, std::chrono::seconds(15));
        if (!drawn) saveScreenshot(&w.panel(), "log-view-redefined-maths.png");
        ASSERT_TRUE(drawn) << "factor " << factor << ": no trace of the definition at the cursor with its value "
                           << expected << ", the legend shows " << legendValue(lane);
        for (const double shown : legends)
            EXPECT_TRUE(std::isnan(shown) || std::isnan(before) || std::abs(shown - before) > 0.51)
                << "factor " << factor << ": the old definition's " << shown << " beside the new trace";
        before = expected;
    }
}

TEST(LogViewWindowTest, AFlashRunsOneRoundUnlessLatchedAndShowsAroundTheCurve) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogTracePanel& panel = w.panel();
    FakeClock clock;
    panel.setClock(clock);
    LogLane* lane = view.lane(0);
    lane->setAutoMinMax(false);
    lane->setUserRange(0, 100);
    lane->setMultiAxis(false);
    lane->setShowLegend(false);
    ASSERT_NE(lane->addTrace(redTrace("Flat")), nullptr);
    ASSERT_NE(lane->addTrace(redTrace("Ramp")), nullptr);
    view.repaint();
    ASSERT_TRUE(runLoopUntil([&] { return w.plotted(); }));
    EXPECT_EQ(panel.flashPhase(), 1.0) << "no flash";

    // The screen beside the flat curve before any flash.
    const LaneRect& plot = lane->plotRect();
    const int traceY = plot.y + int(std::lround(plot.height * 0.75));
    const int column = plot.x + plot.width / 2;
    const auto around = [&] {
        panel.Update();
        ScreenPixels px(&panel);
        std::vector<uint32_t> out;
        for (int dy = -3; dy <= 3; ++dy) {
            const wxColour c = px.at(column, traceY + dy);
            out.push_back(uint32_t(c.Red()) | uint32_t(c.Green()) << 8 | uint32_t(c.Blue()) << 16);
        }
        return out;
    };
    std::vector<uint32_t> plain;
    ASSERT_TRUE(runLoopUntil([&] {
        plain = around();
        return std::any_of(plain.begin(), plain.end(), [](uint32_t c) { return (c & 0xFF) > 200 && (c >> 8 & 0xFF) < 90; });
    })) << "the red curve is on the screen";

    // One round of 1.25 s, then the flash ends by itself.
    panel.flash(vorn::String("Flat"));
    EXPECT_EQ(panel.flashingChannel(), vorn::String("Flat"));
    EXPECT_EQ(panel.flashPhase(), 0.0);
    clock.ms += 1000;
    panel.flashTick();
    EXPECT_NEAR(panel.flashPhase(), 0.8, 1e-12);
    clock.ms += 300;
    panel.flashTick();
    EXPECT_TRUE(panel.flashingChannel().empty());
    EXPECT_EQ(panel.flashPhase(), 1.0);

    // The latched channel keeps flashing, its phase wrapping into [0, 1).
    view.latchFlash(vorn::String("Flat"));
    EXPECT_EQ(panel.flashingChannel(), vorn::String("Flat"));
    clock.ms += 1500;
    panel.flashTick();
    EXPECT_NEAR(panel.flashPhase(), 0.2, 1e-12);
    EXPECT_EQ(panel.flashingChannel(), vorn::String("Flat"));

    // A quarter into a round the pulse is full: the curve is drawn wider in
    // the flash colour, so the pixels beside the line change.
    clock.ms += 62;
    ASSERT_NEAR(panel.flashPhase(), 0.25, 0.001);
    panel.repaint();
    ASSERT_TRUE(runLoopUntil([&] { return around() != plain; })) << "the flash shows beside the curve";
    saveScreenshot(&panel, "log-view-flash.png");

    // Another channel lets go of the latch and starts a round of its own;
    // one that no lane shows ends the flash, and the curve looks as before.
    panel.flash(vorn::String("Ramp"));
    EXPECT_TRUE(view.latchedFlashChannel().empty());
    EXPECT_EQ(panel.flashingChannel(), vorn::String("Ramp"));
    EXPECT_EQ(panel.flashPhase(), 0.0);
    panel.flash(vorn::String("Nowhere"));
    EXPECT_TRUE(panel.flashingChannel().empty());
    EXPECT_TRUE(panel.keepFlashingChannel().empty());
    ASSERT_TRUE(runLoopUntil([&] { return around() == plain; })) << "the flash leaves nothing behind";
}

TEST(LogViewWindowTest, ACursorDragLeftOfThePlotScrollsAfterHalfASecondAndFollowsThePointer) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogTracePanel& panel = w.panel();
    FakeClock clock;
    panel.setClock(clock);
    ASSERT_GT(panel.marginWidth(), LogTracePanel::kSliderWidth + 4);
    const int64_t end = (kSamples - 1) * kPeriod;
    view.setViewRange(RangeVariant(TimeRange(TimeValue(end / 2), TimeValue(end * 3 / 4))));
    const TimeRange shown = *view.viewRange().time();
    const double perPixel = double(shown.end.count - shown.start.count) / view.range().rulerWidth;

    wxUIActionSimulator input;
    const int y = view.lane(0)->laneRect().height / 2;
    pointAt(input, w.screen(wxPoint(panel.marginWidth() + panel.plotWidth() / 2, y)));
    input.MouseDown();
    pointAt(input, w.screen(wxPoint(panel.marginWidth() + panel.plotWidth() / 4, y)));
    EXPECT_EQ(panel.autoscrollOverflow(), 0);
    // Out to the left: 2 - margin pixels over, no scrolling for 500 ms.
    pointAt(input, w.screen(wxPoint(2, y)));
    ASSERT_TRUE(runLoopUntil([&] { return panel.autoscrollOverflow() != 0; }));
    const int overflow = panel.autoscrollOverflow();
    EXPECT_EQ(overflow, 2 - panel.marginWidth());
    clock.ms += 300;
    panel.autoscrollTick();
    EXPECT_EQ(*view.viewRange().time(), shown);

    // At 700 ms: 400 ms since the last frame scroll 4 x the overflow, and
    // the cursor follows to the plot's left edge.
    clock.ms += 400;
    panel.autoscrollTick();
    const TimeRange first = *view.viewRange().time();
    EXPECT_NEAR(double(first.start.count), double(shown.start.count) + 4.0 * overflow * perPixel, perPixel);
    EXPECT_EQ(first.end.count - first.start.count, shown.end.count - shown.start.count);
    EXPECT_NEAR(double(view.cursor().time.count), double(first.start.count), double(kPeriod) + perPixel);
    // A long frame scrolls at most 600 ms' worth.
    clock.ms += 5000;
    panel.autoscrollTick();
    EXPECT_NEAR(double(view.viewRange().time()->start.count), double(first.start.count) + 6.0 * overflow * perPixel,
                perPixel);

    // Back inside, and after the release, frames scroll nothing.
    pointAt(input, w.screen(wxPoint(panel.marginWidth() + 10, y)));
    ASSERT_TRUE(runLoopUntil([&] { return panel.autoscrollOverflow() == 0; }));
    const TimeRange inside = *view.viewRange().time();
    clock.ms += 1000;
    panel.autoscrollTick();
    EXPECT_EQ(*view.viewRange().time(), inside);
    input.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return vorn::gui::wx::DragEventHandler::instance().handler() == nullptr; }));
    EXPECT_EQ(panel.autoscrollOverflow(), 0);
}

TEST(LogViewWindowTest, ACursorDragSelectsFromThePressAndShiftClickExtendsIt) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogTracePanel& panel = w.panel();
    view.setCursorAt(AxisValue(TimeValue(100000000)));
    const int64_t step = view.range().snapStep().time.count;
    const double perPixel = double(view.viewRange().time()->end.count) / view.range().rulerWidth;
    const double near = double(step) + perPixel;
    const int y = view.lane(0)->laneRect().height / 2;
    const int x1 = panel.plotWidth() / 2, x2 = panel.plotWidth() * 3 / 4, x3 = panel.plotWidth() / 4;
    const auto timeAt = [&](int x) { return double(view.valueAtX(x).time().count); };

    wxUIActionSimulator input;
    pointAt(input, w.screen(wxPoint(panel.marginWidth() + x1, y)));
    input.MouseDown();
    pointAt(input, w.screen(wxPoint(panel.marginWidth() + (x1 + x2) / 2, y)));
    pointAt(input, w.screen(wxPoint(panel.marginWidth() + x2, y)));
    input.MouseUp();
    // The X server hands the press and release over later: no drag handler
    // alone is also what comes before the press.
    const bool dropped = runLoopUntil([&] {
        const TimeRange* t = view.selection().time();
        return vorn::gui::wx::DragEventHandler::instance().handler() == nullptr && t &&
               std::abs(double(t->end.count) - timeAt(x2)) <= near;
    });
    // What the view was left with, for a failure under load.
    const TimeRange* left = view.selection().time();
    ASSERT_TRUE(dropped) << "drag handler " << (vorn::gui::wx::DragEventHandler::instance().handler() ? "held" : "none")
                         << ", selection "
                         << (left ? std::to_string(left->start.count) + " to " + std::to_string(left->end.count)
                                  : std::string("none"))
                         << ", press at " << timeAt(x1) << ", release at " << timeAt(x2);
    const TimeRange* dragged = view.selection().time();
    ASSERT_NE(dragged, nullptr);
    EXPECT_NEAR(double(dragged->start.count), timeAt(x1), near) << "from the press, not the earlier cursor";
    EXPECT_NEAR(double(dragged->end.count), timeAt(x2), near);

    // Shift with a click on the other side: from the press to there.
    pointAt(input, w.screen(wxPoint(panel.marginWidth() + x3, y)));
    input.KeyDown(WXK_SHIFT);
    input.MouseClick();
    input.KeyUp(WXK_SHIFT);
    ASSERT_TRUE(runLoopUntil([&] {
        const TimeRange* t = view.selection().time();
        return t && std::abs(double(t->start.count) - timeAt(x3)) <= near;
    }));
    EXPECT_NEAR(double(view.selection().time()->end.count), timeAt(x1), near);
}

// A quick drag on a busy machine: the toolkit merges the queued motions, so
// the one that starts the drag is the only one before the release.
TEST(LogViewWindowTest, AQuickDragWhoseMotionsCameAsOneStillSelects) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogTracePanel& panel = w.panel();
    view.setCursorAt(AxisValue(TimeValue(100000000)));
    const double perPixel = double(view.viewRange().time()->end.count) / view.range().rulerWidth;
    const double near = double(view.range().snapStep().time.count) + perPixel;
    const int y = view.lane(0)->laneRect().height / 2;
    const int x1 = panel.plotWidth() / 2, x2 = panel.plotWidth() * 3 / 4;
    const auto timeAt = [&](int x) { return double(view.valueAtX(x).time().count); };
    wxWindow* top = wxGetTopLevelParent(&panel);
    const auto mouse = [&](wxEventType type, int x) {
        wxMouseEvent event(type);
        event.SetEventObject(&panel);
        event.SetPosition(wxPoint(panel.marginWidth() + x, y));
        if (type == wxEVT_LEFT_DOWN) {
            panel.GetEventHandler()->ProcessEvent(event);
            return;
        }
        // The drag's tracker sits on the top window's handler chain.
        event.SetEventObject(top);
        event.SetPosition(top->ScreenToClient(w.screen(wxPoint(panel.marginWidth() + x, y))));
        top->GetEventHandler()->ProcessEvent(event);
    };
    mouse(wxEVT_LEFT_DOWN, x1);
    ASSERT_NE(vorn::gui::wx::DragEventHandler::instance().handler(), nullptr) << "the press starts a drag";
    mouse(wxEVT_MOTION, x2);
    mouse(wxEVT_LEFT_UP, x2);
    EXPECT_EQ(vorn::gui::wx::DragEventHandler::instance().handler(), nullptr);
    const TimeRange* selected = view.selection().time();
    ASSERT_NE(selected, nullptr);
    EXPECT_NEAR(double(selected->start.count), timeAt(x1), near);
    EXPECT_NEAR(double(selected->end.count), timeAt(x2), near);
    EXPECT_NEAR(double(view.cursor().time.count), timeAt(x2), near) << "the cursor followed the pointer";
}

TEST(LogViewWindowTest, ASelectionEdgeDragsAloneAndCtrlDragsTheWholeSelection) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogTracePanel& panel = w.panel();
    const double perPixel = double(view.viewRange().time()->end.count) / view.range().rulerWidth;
    const double near = double(view.range().snapStep().time.count) + 2 * perPixel;
    const auto xAt = [&](int64_t t) { return panel.marginWidth() + int(std::lround(view.xOf(AxisValue(TimeValue(t))))); };
    const int y = view.lane(0)->laneRect().height / 2;
    view.setCursorAt(AxisValue(TimeValue(200000000)));
    view.setSelection(RangeVariant(TimeRange(TimeValue(500000000), TimeValue(1000000000))));
    ASSERT_TRUE(runLoopUntil([&] { return view.selection().time() && view.selection().time()->end.count == 1000000000; }));

    // What the pointer is over: the cursor line, an edge, the inside.
    wxUIActionSimulator input;
    struct Place {
        int64_t time;
        int mode;
        bool nearCursor;
        wxStockCursor shape;
    };
    for (const Place& c : {Place{200000000, -1, true, wxCURSOR_IBEAM}, Place{500000000, 0, false, wxCURSOR_IBEAM},
                           Place{1000000000, 1, false, wxCURSOR_IBEAM}, Place{750000000, 2, false, wxCURSOR_ARROW},
                           Place{1500000000, -1, false, wxCURSOR_ARROW}}) {
        pointAt(input, w.screen(wxPoint(xAt(c.time), y)));
        ASSERT_TRUE(runLoopUntil([&] { return panel.selectionEditMode() == c.mode; })) << c.time;
        EXPECT_EQ(panel.nearCursorLine(), c.nearCursor) << c.time;
        EXPECT_EQ(panel.pointerShape(), c.shape) << c.time;
    }

    // The end edge dragged out to 1.5 s; the start stays.
    pointAt(input, w.screen(wxPoint(xAt(1000000000), y)));
    input.MouseDown();
    pointAt(input, w.screen(wxPoint(xAt(1250000000), y)));
    pointAt(input, w.screen(wxPoint(xAt(1500000000), y)));
    input.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return vorn::gui::wx::DragEventHandler::instance().handler() == nullptr; }));
    ASSERT_NE(view.selection().time(), nullptr);
    EXPECT_EQ(view.selection().time()->start.count, 500000000);
    EXPECT_NEAR(double(view.selection().time()->end.count), 1500000000.0, near);

    // With Ctrl a drag from inside moves both ends by the pointer's way
    // (pressed away from the last press, which would make a double click).
    const TimeRange before = *view.selection().time();
    pointAt(input, w.screen(wxPoint(xAt(1200000000), y)));
    ASSERT_TRUE(runLoopUntil([&] { return panel.selectionEditMode() == 2; }));
    input.KeyDown(WXK_CONTROL);
    input.MouseDown();
    pointAt(input, w.screen(wxPoint(xAt(1100000000), y)));
    pointAt(input, w.screen(wxPoint(xAt(1000000000), y)));
    input.MouseUp();
    input.KeyUp(WXK_CONTROL);
    ASSERT_TRUE(runLoopUntil([&] { return vorn::gui::wx::DragEventHandler::instance().handler() == nullptr; }));
    EXPECT_NEAR(double(view.selection().time()->start.count), double(before.start.count) - 200000000.0, near);
    EXPECT_NEAR(double(view.selection().time()->end.count), double(before.end.count) - 200000000.0, near);

    // A plain press inside clears it.
    pointAt(input, w.screen(wxPoint(xAt(900000000), y)));
    input.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] {
        const TimeRange* t = view.selection().time();
        return !t || !(t->start < t->end);
    }));
}

// A marker being moved: where the view's drags put it.
struct MovedMarker : LogCursorObject {
    AxisValue at;
    int moves = 0;
    AxisValue position() const override { return at; }
    void moveTo(const AxisValue& position) override {
        at = position;
        ++moves;
    }
};

TEST(LogViewWindowTest, APressWithAnActiveCursorObjectDragsItByThePointersWayAndTheCursorFollows) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogTracePanel& panel = w.panel();
    const double perPixel = double(view.viewRange().time()->end.count) / view.lane(0)->plotRect().width;
    const double near = double(view.range().snapStep().time.count) + 2 * perPixel;
    const auto xAt = [&](int64_t t) { return panel.marginWidth() + int(std::lround(view.xOf(AxisValue(TimeValue(t))))); };
    const int y = view.lane(0)->laneRect().height / 2;
    view.setSelection(RangeVariant(TimeRange(TimeValue(1200000000), TimeValue(1600000000))));
    auto marker = std::make_unique<MovedMarker>();
    marker->at = AxisValue(TimeValue(500000000));
    view.setActiveCursorObject(marker.get());

    // Pressed away from the marker at 1 s and dragged a quarter second on:
    // the marker moves a quarter second from where it was, the cursor stays
    // under the pointer and the selection is left alone.
    wxUIActionSimulator input;
    pointAt(input, w.screen(wxPoint(xAt(1000000000), y)));
    input.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return std::abs(double(view.cursor().time.count) - 1e9) <= near; }))
        << view.cursor().time.count;
    pointAt(input, w.screen(wxPoint(xAt(1100000000), y)));
    pointAt(input, w.screen(wxPoint(xAt(1250000000), y)));
    input.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return vorn::gui::wx::DragEventHandler::instance().handler() == nullptr; }));
    EXPECT_GT(marker->moves, 0);
    ASSERT_TRUE(marker->at.isTime());
    EXPECT_NEAR(marker->at.asDouble(), 0.75, 2 * perPixel / 1e9);
    EXPECT_NEAR(double(view.cursor().time.count), 1250000000.0, near);
    ASSERT_NE(view.selection().time(), nullptr);
    EXPECT_EQ(*view.selection().time(), TimeRange(TimeValue(1200000000), TimeValue(1600000000)));

    // Once the object is gone, a drag is the cursor's own again.
    marker.reset();
    EXPECT_EQ(view.activeCursorObject(), nullptr);
    pointAt(input, w.screen(wxPoint(xAt(400000000), y)));
    input.MouseDown();
    pointAt(input, w.screen(wxPoint(xAt(500000000), y)));
    pointAt(input, w.screen(wxPoint(xAt(600000000), y)));
    input.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return vorn::gui::wx::DragEventHandler::instance().handler() == nullptr; }));
    EXPECT_NEAR(double(view.cursor().time.count), 600000000.0, near);
}

TEST(LogViewWindowTest, CtrlOverTheSelectionShowsTheResizePointerAndAltTheArrowUntilReleased) {
    ViewWorld w;
    LogViewImpl& view = w.view();
    LogTracePanel& panel = w.panel();
    const auto xAt = [&](int64_t t) { return panel.marginWidth() + int(std::lround(view.xOf(AxisValue(TimeValue(t))))); };
    const int y = view.lane(0)->laneRect().height / 2;
    view.setCursorAt(AxisValue(TimeValue(200000000)));
    view.setSelection(RangeVariant(TimeRange(TimeValue(500000000), TimeValue(1000000000))));
    ASSERT_TRUE(focusAndWait(&panel));
    wxUIActionSimulator input;
    struct Case {
        int64_t time;
        int key;
        wxStockCursor before, held;
    };
    // Inside the selection Ctrl shows that all of it would move; Alt shows
    // the arrow even by the cursor line; Ctrl by the cursor line keeps the
    // I-beam. Each release gives back the pointer of the place.
    for (const Case& c : {Case{750000000, WXK_CONTROL, wxCURSOR_ARROW, wxCURSOR_SIZEWE},
                          Case{200000000, WXK_ALT, wxCURSOR_IBEAM, wxCURSOR_ARROW},
                          Case{200000000, WXK_CONTROL, wxCURSOR_IBEAM, wxCURSOR_IBEAM}}) {
        const wxPoint at = w.screen(wxPoint(xAt(c.time), y));
        pointAt(input, at + wxPoint(1, 0));
        pointAt(input, at);
        ASSERT_TRUE(runLoopUntil([&] { return panel.shownPointer() == c.before; })) << c.time << " " << c.key;
        input.KeyDown(c.key);
        EXPECT_TRUE(runLoopUntil([&] { return panel.shownPointer() == c.held; })) << c.time << " " << c.key;
        input.KeyUp(c.key);
        EXPECT_TRUE(runLoopUntil([&] { return panel.shownPointer() == c.before; })) << c.time << " " << c.key;
    }
}

}  // namespace
}  // namespace yev
