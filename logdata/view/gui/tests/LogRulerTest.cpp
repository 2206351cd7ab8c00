// The X headers first: ScreenPixels.h removes their short macro names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "framework/testsupport/ScreenPixels.h"
#include "logdata/view/gui/LogRuler.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/shell/DragDrop.h"
#include "framework/services/system/DateTime.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"
#include "logdata/view/LogViewRange.h"

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace yev {
namespace {

using vorn::testing_support::runLoopUntil;
using vorn::testing_support::ScreenPixels;
using vorn::testing_support::TestFrame;

TimeRange seconds(double a, double b) {
    return TimeRange(TimeValue(int64_t(a * 1e9)), TimeValue(int64_t(b * 1e9)));
}

// The view's side of the range arithmetic, as the log view wires it: no
// context, a 100 s log, and every applied range handed to the ruler.
class ViewHost : public LogViewRangeHost {
public:
    RangeVariant own;
    Ruler* ruler = nullptr;
    RangeVariant ownRange(int) const override { return own; }
    void setOwnRange(const RangeVariant& r, int) override { own = r; }
    std::optional<TimeRange> mainLayerTimeExtent() const override { return seconds(0, 100); }
    void rangeApplied(const RangeVariant& base, const RangeVariant& view) override {
        if (ruler) ruler->setRanges({base, view});
    }
};

// A frame holding one ruler with a 40-pixel title margin and a 17-pixel
// right margin, showing 0 to 10 s.
struct RulerWorld {
    TestFrame frame{"ruler", wxSize(640, 120)};
    Ruler* ruler = nullptr;

    RulerWorld() {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        ruler = new Ruler(frame.frame);
        sizer->Add(ruler, 0, wxEXPAND);
        sizer->AddStretchSpacer(1);
        frame.frame->SetSizer(sizer);
        ruler->SetMinSize(wxSize(1, 40));
        frame.frame->Layout();
        ruler->setMargins(40, 17);
        ruler->setRanges({seconds(0, 100), seconds(0, 10)});
        EXPECT_TRUE(runLoopUntil([&] { return ruler->IsShownOnScreen() && ruler->GetClientSize().y == 40; }));
        ruler->Update();
    }
    wxPoint screen(int x, int y) const { return ruler->ClientToScreen(wxPoint(x, y)); }
};

void saveScreenshot(wxWindow* window, const char* name) {
    const wxString folder(VORN_LOG_VIEW_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(ScreenPixels(window).image().SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG));
}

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

// The pointer straight to a screen point, one motion, as a hand moves it.
void movePointer(const wxPoint& screen) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, screen.x, screen.y, 0);
    XFlush(display);
    XCloseDisplay(display);
}

TEST(RulerWindow, TicksAreLabelledInMinutesAndSecondsAndInHoursPastTheFirstHour) {
    RulerWorld w;
    const std::regex minutes(R"(\d+:\d\d)");
    const std::vector<vorn::String> short_ = w.ruler->labels();
    ASSERT_GE(short_.size(), 2u);
    EXPECT_EQ(std::string(wxString(short_.front()).utf8_str()), "0:00");
    for (const vorn::String& label : short_)
        EXPECT_TRUE(std::regex_match(std::string(wxString(label).utf8_str()), minutes)) << wxString(label);

    w.ruler->setRanges({seconds(0, 8000), seconds(3700, 3760)});
    const std::regex hours(R"(1h\d\d:\d\d)");
    const std::vector<vorn::String> long_ = w.ruler->labels();
    ASSERT_GE(long_.size(), 2u);
    for (const vorn::String& label : long_)
        EXPECT_TRUE(std::regex_match(std::string(wxString(label).utf8_str()), hours)) << wxString(label);

    // A distance axis writes plain numbers.
    w.ruler->setRanges({DistanceRange(0, 5000), DistanceRange(0, 500)});
    const std::vector<vorn::String> metres = w.ruler->labels();
    ASSERT_GE(metres.size(), 2u);
    EXPECT_EQ(std::string(wxString(metres.front()).utf8_str()), "0");
    for (const vorn::String& label : metres)
        EXPECT_TRUE(std::regex_match(std::string(wxString(label).utf8_str()), std::regex(R"(\d+)"))) << wxString(label);

    // A plot narrower than a pixel keeps the layout it had.
    const double step = w.ruler->ticks().step;
    w.ruler->setMargins(400, 400);
    EXPECT_EQ(w.ruler->ticks().step, step);
}

TEST(RulerWindow, TheWheelOverTheRulerZoomsAroundThePointedTime) {
    RulerWorld w;
    ViewHost host;
    host.ruler = w.ruler;
    LogViewRange range(host);
    range.rulerWidth = w.ruler->plotWidth();
    range.setViewRange(seconds(0, 10));
    w.ruler->wheelTurned.connect([&](int32_t a, int32_t rotation, int32_t x, int32_t y) {
        range.onAxisMouse(a, rotation, x, y);
    });

    const int x = 40 + w.ruler->plotWidth() / 4;
    wxUIActionSimulator sim;
    sim.MouseMove(w.screen(x, 20));
    ASSERT_TRUE(runLoopUntil([] { return true; }));
    turnWheel(true);
    ASSERT_TRUE(runLoopUntil([&] { return range.viewRange() != RangeVariant(seconds(0, 10)); }));

    // One notch is 120: e^(-1.2) of the span, the pointed time keeping its
    // place in the range, and the ruler showing what the view shows.
    const double span = range.viewRange().spanSeconds();
    EXPECT_NEAR(span, 10.0 * std::exp(-1.2), 1e-6);
    const AxisValue pointed = range.cursor().toAxisValue();
    EXPECT_NEAR(pointed.asDouble(), 10.0 * double(x - 40) / double(w.ruler->plotWidth()), 0.05);
    EXPECT_NEAR(range.viewRange().invLerp(pointed), RangeVariant(seconds(0, 10)).invLerp(pointed), 1e-3);
    EXPECT_EQ(w.ruler->visibleRange(), range.viewRange());

    turnWheel(false);
    ASSERT_TRUE(runLoopUntil([&] { return range.viewRange().spanSeconds() > 9.0; }));
    EXPECT_NEAR(range.viewRange().spanSeconds(), 10.0, 1e-6);
}

struct Step {
    int dx, dy, x, y;
};

TEST(RulerWindow, ADragReportsStepsWithThePointerHeldOnTheScreen) {
    RulerWorld w;
    std::vector<AxisValue> clicks;
    std::vector<Step> steps;
    w.ruler->clicked.connect([&](const AxisValue& v) { clicks.push_back(v); });
    w.ruler->dragged.connect([&](int32_t dx, int32_t dy, int32_t x, int32_t y) { steps.push_back({dx, dy, x, y}); });
    auto& drags = vorn::gui::wx::DragEventHandler::instance();

    const wxPoint press = w.screen(200, 20);
    wxUIActionSimulator sim;
    sim.MouseMove(press);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == press; }));
    sim.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return drags.handler() == w.ruler; }));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], w.ruler->valueAt(200));

    // The first movement starts the drag: the pointer goes to the middle of
    // the work area, hidden, and the drag icon shows.
    movePointer(press + wxPoint(1, 0));
    ASSERT_TRUE(runLoopUntil([&] { return w.ruler->dragIconShown(); }));
    const wxRect area = w.ruler->dragArea();
    const int middle = (2 * area.y + area.height - 1) / 2;
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition().y == middle; }))
        << wxGetMousePosition().y << " " << middle << " " << area.y << "+" << area.height;
    EXPECT_TRUE(w.ruler->pointerHidden());
    EXPECT_EQ(area.height, wxDisplay(0u).GetClientArea().height - 20);

    // Sideways: the steps add up to the movement, x from the left margin.
    steps.clear();
    movePointer(wxPoint(press.x + 61, middle));
    ASSERT_TRUE(runLoopUntil([&] { return !steps.empty() && steps.back().x == 200 + 61 - 40; }));
    int sum = 0;
    for (const Step& s : steps) sum += s.dx;
    EXPECT_EQ(sum, 60);

    // Past the bottom of the area the pointer jumps back to the middle; the
    // jump is no step, so the next movement counts from the middle.
    steps.clear();
    const int below = area.GetBottom() + 5;
    movePointer(wxPoint(press.x + 61, below));
    ASSERT_TRUE(runLoopUntil([&] { return !steps.empty() && wxGetMousePosition().y == middle; }));
    EXPECT_EQ(steps.front().dy, below - middle);
    steps.clear();
    movePointer(wxPoint(press.x + 61, middle + 20));
    ASSERT_TRUE(runLoopUntil([&] {
        int dy = 0;
        for (const Step& s : steps) dy += s.dy;
        return dy == 20;
    }));

    // Release: the pointer comes back to the row it was pressed on.
    sim.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return drags.handler() == nullptr && wxGetMousePosition().y == press.y; }));
    EXPECT_FALSE(w.ruler->dragIconShown());
    EXPECT_FALSE(w.ruler->pointerHidden());
    EXPECT_EQ(clicks.size(), 1u);
}

LogDataMarker marker(int64_t ns, const char* name, uint8_t kind) {
    LogDataMarker m;
    m.time = TimeValue(ns);
    m.name = vorn::String(name);
    m.kind = kind;
    return m;
}

TEST(RulerWindow, MarkersDrawOneGlyphPerColumnAndTheTipNamesTheLastEntryThere) {
    RulerWorld w;
    std::vector<LogDataMarker> markers = {marker(2'000'000'000, "first", 1), marker(2'000'000'001, "second", 255),
                                          marker(6'000'000'000, "stamped", 3)};
    // 12:34:56.7 on no date, then the same time on 29 Dec 2026.
    markers[2].date = vorn::DateTime(0, ((12 * 60 + 34) * 60 + 56) * 1'000'000'000LL + 700'000'000LL);
    const uint32_t magenta = 0xFFFF00FFu, cyan = 0xFFFFFF00u;
    int provided = 0;
    w.ruler->setMarkerProvider([&](const RangeVariant& range, std::vector<MarkerEntry>& out) {
        ++provided;
        for (std::size_t i = 0; i < markers.size(); ++i)
            if (rangeContains(range, AxisValue(markers[i].time)))
                out.push_back({int32_t(i), AxisValue(markers[i].time), i == 1 ? cyan : magenta});
    });
    w.ruler->setMarkerInfo([&](int32_t index, LogDataMarker& out) {
        if (index < 0 || std::size_t(index) >= markers.size()) return false;
        out = markers[std::size_t(index)];
        return true;
    });
    ASSERT_TRUE(runLoopUntil([&] { return provided > 0 && w.ruler->markerEntries().size() == 3; }));
    w.ruler->Update();

    const int x2 = w.ruler->xOf(AxisValue(TimeValue(2'000'000'000)));
    ASSERT_EQ(x2, w.ruler->xOf(AxisValue(TimeValue(2'000'000'001))));
    const MarkerGlyph g = markerGlyph(40);
    EXPECT_EQ(g.width, 11);
    EXPECT_EQ(g.height, 35);

    // The first entry's magenta wins the column, blended at alpha 144 over
    // the ruler's background.
    const wxColour back = vorn::gui::wx::themeColour(5);
    const auto blend = [](int b, int c) { return b + (c - b) * 144 / 255; };
    wxColour seen;
    ASSERT_TRUE(runLoopUntil([&] {
        // Left of the centre: the column itself carries the 2 s tick line.
        seen = ScreenPixels(w.ruler).at(x2 - 2, g.top + g.height / 2);
        return seen.IsOk() && seen != back;
    }));
    EXPECT_NEAR(seen.Red(), blend(back.Red(), 255), 3);
    EXPECT_NEAR(seen.Green(), blend(back.Green(), 0), 3);
    EXPECT_NEAR(seen.Blue(), blend(back.Blue(), 255), 3);
    // Left of the glyph the background stays.
    EXPECT_EQ(ScreenPixels(w.ruler).at(x2 - g.width, g.top + g.height / 2), back);
    saveScreenshot(w.ruler, "log-ruler-markers.png");

    // The pointer over that column: the later entry's tip.
    wxUIActionSimulator sim;
    sim.MouseMove(w.screen(x2, 20));
    ASSERT_TRUE(runLoopUntil([&] { return w.ruler->GetToolTip() != nullptr; }));
    const std::string tip(w.ruler->GetToolTip()->GetTip().utf8_str());
    EXPECT_EQ(tip.rfind("Beacon\n", 0), 0u) << tip;
    EXPECT_NE(tip.find(" - second"), std::string::npos) << tip;

    // A wall-clock stamp without a date shows as a time of day, with a date
    // in front once it has one.
    const int x6 = w.ruler->xOf(AxisValue(TimeValue(6'000'000'000)));
    sim.MouseMove(w.screen(x6, 20));
    ASSERT_TRUE(runLoopUntil([&] {
        return w.ruler->GetToolTip() && w.ruler->GetToolTip()->GetTip().Contains("stamped");
    }));
    std::string stamped(w.ruler->GetToolTip()->GetTip().utf8_str());
    EXPECT_NE(stamped.find("\n12:34:56.7\n"), std::string::npos) << stamped;
    markers[2].date = vorn::DateTime(2461404u /* 29 Dec 2026 */, markers[2].date.timeOfDayNs());
    w.ruler->updateToolTip(x6);
    stamped = std::string(w.ruler->GetToolTip()->GetTip().utf8_str());
    EXPECT_NE(stamped.find("\n29/12/2026 12:34:56.7\n"), std::string::npos) << stamped;

    // Away from every glyph the tip empties.
    w.ruler->updateToolTip(45);
    EXPECT_TRUE(w.ruler->GetToolTip() == nullptr || w.ruler->GetToolTip()->GetTip().empty());
}

// Whether any pixel of the left margin, short of its border lines, differs
// from the background.
bool marginInked(Ruler& ruler) {
    const wxColour back = vorn::gui::wx::themeColour(5);
    const ScreenPixels pixels(&ruler);
    for (int y = 0; y < ruler.GetClientSize().y - 1; ++y)
        for (int x = 0; x < ruler.leftMargin() - 1; ++x)
            if (pixels.at(x, y) != back) return true;
    return false;
}

TEST(RulerWindow, TheTitleIsDrawnInTheLeftMarginOnly) {
    RulerWorld w;
    ASSERT_TRUE(runLoopUntil([&] { return ScreenPixels(w.ruler).at(45, 30) == vorn::gui::wx::themeColour(5); }));
    EXPECT_FALSE(marginInked(*w.ruler));
    w.ruler->setTitle(vorn::String("Time"));
    ASSERT_TRUE(runLoopUntil([&] { return marginInked(*w.ruler); }));
    // Clipped to the margin: between the margin's lines and the first
    // tick's label (4 pixels right of it) a long title leaves no ink.
    w.ruler->setTitle(vorn::String("WWWWWWWWWWWWWWWW"));
    w.ruler->Update();
    ASSERT_TRUE(runLoopUntil([&] { return marginInked(*w.ruler); }));
    const ScreenPixels pixels(w.ruler);
    for (int y = 2; y < 30; ++y)
        for (int x = 42; x < 44; ++x) EXPECT_EQ(pixels.at(x, y), vorn::gui::wx::themeColour(5)) << x << "," << y;
    w.ruler->setTitle(vorn::String());
    ASSERT_TRUE(runLoopUntil([&] { return !marginInked(*w.ruler); }));
}

TEST(RulerWindow, ValuesMapToColumnsBetweenTheMargins) {
    RulerWorld w;
    const int32_t width = w.ruler->plotWidth();
    EXPECT_EQ(width, w.ruler->GetClientSize().x - 57);
    EXPECT_EQ(w.ruler->xOf(AxisValue(TimeValue(-1))), -1);
    EXPECT_EQ(w.ruler->xOf(AxisValue(TimeValue(11'000'000'000))), width + 40);
    EXPECT_EQ(w.ruler->xOf(AxisValue(TimeValue(0))), 40);
    EXPECT_EQ(w.ruler->valueAt(40 + width - 1), AxisValue(TimeValue(10'000'000'000)));
}

}  // namespace
}  // namespace yev
