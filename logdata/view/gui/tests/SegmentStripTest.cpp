// The X headers first: ScreenPixels.h removes their short macro names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "framework/testsupport/ScreenPixels.h"
#include "logdata/view/gui/SegmentStrip.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/DragDrop.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"
#include "logdata/config/context/LogContextImpl.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace yev {
namespace {

using vorn::testing_support::runLoopUntil;
using vorn::testing_support::ScreenPixels;
using vorn::testing_support::TestFrame;

TimeValue sec(double s) { return TimeValue(int64_t(s * 1e9)); }
TimeRange seconds(double a, double b) { return TimeRange(sec(a), sec(b)); }

// The main layer of a log with three 4 s laps, each split into a left
// turn, a straight and a right turn.
class Track : public SegmentStripHost {
public:
    std::vector<LogDataLap> laps;
    bool open = true;
    int32_t mainLap = -1;
    std::vector<int32_t> mainLapsSet;

    Track() {
        for (int k = 0; k < 3; ++k) {
            const double s = 4.0 * k;
            laps.push_back(LogDataLap{sec(s), sec(s + 4), {sec(s), sec(s + 1.5), sec(s + 3)}});
        }
    }
    bool stripSources(StripSources& sources, int32_t& lap) override {
        if (!open) return false;
        sources.laps = &laps;
        sources.lapName = [](int32_t k) { return vorn::String::Format(L"Lap %d", k + 1); };
        sources.segments = {{vorn::String("Turn 1"), 0.0, 1}, {vorn::String("Straight"), 100.0, 0},
                            {vorn::String("Turn 3"), 300.0, 2}};
        lap = mainLap;
        return true;
    }
    void setMainLap(int32_t lap) override {
        mainLapsSet.push_back(lap);
        mainLap = lap;
    }
};

// What the context announces to its views.
class Listener : public vorn::GuardedObject,
                 public vorn::EventHandler<events::SelectionTime>,
                 public vorn::EventHandler<events::ViewTime> {
public:
    std::vector<RangeVariant> selections, views;
    void handle(const events::SelectionTime& e) override { selections.push_back(*e.range); }
    void handle(const events::ViewTime& e) override { views.push_back(*e.range); }
};

struct StripWorld {
    TestFrame frame{"strip", wxSize(640, 120)};
    LogContextImpl context;
    Track track;
    Listener listener;
    SegmentStrip* strip = nullptr;

    StripWorld() {
        context.addListener(&listener);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        strip = new SegmentStrip(frame.frame);
        sizer->Add(strip, 0, wxEXPAND);
        sizer->AddStretchSpacer(1);
        frame.frame->SetSizer(sizer);
        strip->SetMinSize(wxSize(1, 40));
        frame.frame->Layout();
        strip->setHost(&track);
        strip->setContext(&context);
        strip->setMargins(40, 17);
        // 3 s to 11 s: the first lap starts before the view, the last ends
        // after it.
        strip->setRanges({seconds(0, 12), seconds(3, 11)});
        EXPECT_TRUE(runLoopUntil([&] { return strip->IsShownOnScreen() && strip->GetClientSize().y == 40; }));
        strip->Update();
        EXPECT_TRUE(runLoopUntil([&] { return !strip->itemsStale(); }));
    }
    ~StripWorld() {
        strip->setContext(nullptr);
        context.removeListener(&listener);
    }
    wxPoint screen(int x, int y) const { return strip->ClientToScreen(wxPoint(x, y)); }
    // The middle of an item's box in a row.
    wxPoint centreOf(const StripItem& item, int row) const {
        const int x0 = std::max(item.x0, 40);
        const int x1 = std::min(item.x1, strip->GetClientSize().x - 17);
        return wxPoint((x0 + x1) / 2, row == 0 ? 10 : 30);
    }
};

void saveScreenshot(wxWindow* window, const char* name) {
    const wxString folder(VORN_LOG_VIEW_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(ScreenPixels(window).image().SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG));
}

// Two presses in quick succession, each handled before the next as a hand
// gives them; the first one's drag ends before the second press.
void doubleClick(wxUIActionSimulator& sim) {
    auto& drags = vorn::gui::wx::DragEventHandler::instance();
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return drags.handler() == nullptr; }));
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return drags.handler() == nullptr; }));
}

std::string utf8(const vorn::String& s) { return std::string(wxString(s).utf8_str()); }

TEST(SegmentStripWindow, LapsAndSegmentsAreBoxedUnderTheVisibleRange) {
    StripWorld w;
    const auto& laps = w.strip->laps();
    ASSERT_EQ(laps.size(), 3u);
    EXPECT_EQ(utf8(laps[0].label), "Lap 1");
    EXPECT_EQ(utf8(laps[0].shortLabel), "L1");
    // Clipped to the view: the first lap starts before it, the last ends
    // after it.
    EXPECT_EQ(laps[0].x0, -1);
    EXPECT_EQ(laps[2].x1, w.strip->plotWidth() + 40);
    EXPECT_EQ(laps[1].range, RangeVariant(seconds(4, 8)));
    // Three segments a lap, the last ending at the lap's end.
    ASSERT_EQ(w.strip->segments().size(), 9u);
    EXPECT_EQ(utf8(w.strip->segments()[2].label), "Turn 3");
    EXPECT_EQ(w.strip->segments()[2].range, RangeVariant(seconds(3, 4)));

    // Without an open main file both rows are empty.
    w.track.open = false;
    w.strip->relayout();
    w.strip->Update();
    ASSERT_TRUE(runLoopUntil([&] { return !w.strip->itemsStale(); }));
    EXPECT_TRUE(w.strip->laps().empty());
    EXPECT_TRUE(w.strip->segments().empty());

    // A layer change that leaves the main layer reuses the rows; one that
    // changes it rebuilds them.
    w.track.open = true;
    w.context.handle(events::LayersChanged{false});
    EXPECT_FALSE(w.strip->itemsStale());
    w.context.handle(events::LayersChanged{true});
    EXPECT_TRUE(w.strip->itemsStale());
}

TEST(SegmentStripWindow, HoveringAndADoubleClickChooseTheLapUnderThePointer) {
    StripWorld w;
    std::vector<RangeVariant> chosen;
    std::vector<int> lapsChosen;
    std::vector<AxisValue> clicks;
    w.strip->rangeChosen.connect([&](const RangeVariant& r) { chosen.push_back(r); });
    w.strip->lapChosen.connect([&](int lap) { lapsChosen.push_back(lap); });
    w.strip->clicked.connect([&](const AxisValue& v) { clicks.push_back(v); });

    const wxPoint at = w.centreOf(w.strip->laps()[1], 0);
    const wxColour before = ScreenPixels(w.strip).at(at.x, 3);
    wxUIActionSimulator sim;
    sim.MouseMove(w.screen(at.x, at.y));
    ASSERT_TRUE(runLoopUntil([&] { return w.strip->hoverRow() == 0 && w.strip->hoverItem() == 1; }));
    // The hovered box is darkened by a tenth toward black.
    const wxColour expected = vorn::gui::wx::blendColours(before, wxColour(0, 0, 0), 0.1);
    wxColour seen;
    ASSERT_TRUE(runLoopUntil([&] {
        seen = ScreenPixels(w.strip).at(at.x, 3);
        return seen == expected;
    })) << seen.GetAsString().utf8_str() << " " << expected.GetAsString().utf8_str();
    saveScreenshot(w.strip, "segment-strip-hover.png");

    doubleClick(sim);
    ASSERT_TRUE(runLoopUntil([&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen.back(), RangeVariant(seconds(4, 8)));
    ASSERT_EQ(lapsChosen, std::vector<int>{1});
    // The press is the ruler's click too.
    ASSERT_FALSE(clicks.empty());
    EXPECT_EQ(clicks.front(), w.strip->valueAt(at.x));

    // A segment's double click chooses its range and no lap.
    const wxPoint seg = w.centreOf(w.strip->segments()[4], 1);
    sim.MouseMove(w.screen(seg.x, seg.y));
    ASSERT_TRUE(runLoopUntil([&] { return w.strip->hoverRow() == 1 && w.strip->hoverItem() == 4; }));
    doubleClick(sim);
    ASSERT_TRUE(runLoopUntil([&] { return chosen.size() >= 2; }));
    EXPECT_EQ(chosen.back(), RangeVariant(seconds(5.5, 7)));
    EXPECT_EQ(lapsChosen.size(), 1u);

    // Leaving the window ends the hover.
    sim.MouseMove(w.frame.frame->ClientToScreen(wxPoint(300, 100)));
    ASSERT_TRUE(runLoopUntil([&] { return w.strip->hoverRow() == -1; }));
}

// Presses keys through the X server's test extension, one a tick, once the
// popup menu of the window has opened and run its loop a few ticks.
class MenuKeys : public wxTimer {
public:
    MenuKeys(wxWindow* window, std::vector<KeySym> keys) : m_window(window), m_keys(std::move(keys)) {
        m_window->Bind(wxEVT_MENU_OPEN, &MenuKeys::onOpen, this);
        m_window->Bind(wxEVT_MENU_CLOSE, &MenuKeys::onClose, this);
        Start(50);
    }
    ~MenuKeys() override {
        m_window->Unbind(wxEVT_MENU_OPEN, &MenuKeys::onOpen, this);
        m_window->Unbind(wxEVT_MENU_CLOSE, &MenuKeys::onClose, this);
    }
    bool closed() const { return m_closed; }
    void Notify() override {
        if (!m_open || ++m_ticks < 4) return;
        if (m_next >= m_keys.size()) {
            Stop();
            return;
        }
        Display* display = XOpenDisplay(nullptr);
        if (!display) return;
        const KeyCode code = XKeysymToKeycode(display, m_keys[m_next++]);
        XTestFakeKeyEvent(display, code, 1, 0);
        XTestFakeKeyEvent(display, code, 0, 0);
        XFlush(display);
        XCloseDisplay(display);
    }

private:
    void onOpen(wxMenuEvent& event) {
        m_open = true;
        event.Skip();
    }
    void onClose(wxMenuEvent& event) {
        m_closed = true;
        event.Skip();
    }
    wxWindow* m_window;
    std::vector<KeySym> m_keys;
    std::size_t m_next = 0;
    bool m_open = false;
    bool m_closed = false;
    int m_ticks = 0;
};

std::vector<std::string> menuLabels(wxMenu& menu) {
    std::vector<std::string> out;
    for (wxMenuItem* item : menu.GetMenuItems())
        if (!item->IsSeparator()) out.push_back(std::string(item->GetItemLabelText().utf8_str()));
    return out;
}

TEST(SegmentStripWindow, TheMenuSetsALapAsMainLayerZoomsAndSelects) {
    StripWorld w;
    const wxPoint at = w.centreOf(w.strip->laps()[2], 0);
    wxUIActionSimulator sim;
    sim.MouseMove(w.screen(at.x, at.y));
    ASSERT_TRUE(runLoopUntil([&] { return w.strip->hoverRow() == 0 && w.strip->hoverItem() == 2; }));

    {
        std::unique_ptr<wxMenu> menu(w.strip->makeMenu());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menuLabels(*menu), (std::vector<std::string>{"Lap 3", "Set as Main Layer", "Zoom", "Select"}));
    }

    // A right click opens the menu at the pointer; Down to the title, Down
    // past it and Return choose "Set as Main Layer".
    {
        MenuKeys keys(w.strip, {XK_Down, XK_Down, XK_Return});
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        ASSERT_TRUE(runLoopUntil([&] { return !w.track.mainLapsSet.empty(); }));
    }
    EXPECT_EQ(w.track.mainLapsSet, std::vector<int32_t>{2});
    // The new main lap leaves the other laps darker once the layers say so.
    w.context.handle(events::LayersChanged{true});
    w.strip->Update();
    ASSERT_TRUE(runLoopUntil([&] { return !w.strip->itemsStale(); }));
    const wxPoint other = w.centreOf(w.strip->laps()[1], 0);
    const wxColour back = w.strip->GetBackgroundColour();
    ASSERT_TRUE(runLoopUntil([&] {
        return ScreenPixels(w.strip).at(other.x, 3) == vorn::gui::wx::blendColours(back, wxColour(0, 0, 0), 0.05);
    }));

    // A segment's menu has no main-layer entry; "Select" makes its range the
    // context's selection, "Zoom" its view.
    const wxPoint seg = w.centreOf(w.strip->segments()[3], 1);
    sim.MouseMove(w.screen(seg.x, seg.y));
    ASSERT_TRUE(runLoopUntil([&] { return w.strip->hoverRow() == 1 && w.strip->hoverItem() == 3; }));
    std::unique_ptr<wxMenu> menu(w.strip->makeMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuLabels(*menu), (std::vector<std::string>{"Turn 1", "Zoom", "Select"}));
    {
        MenuKeys keys(w.strip, {XK_Down, XK_Down, XK_Down, XK_Return});
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        ASSERT_TRUE(runLoopUntil([&] { return !w.listener.selections.empty(); }));
        EXPECT_EQ(w.listener.selections.back(), RangeVariant(seconds(4, 5.5)));
        ASSERT_TRUE(runLoopUntil([&] { return keys.closed(); }));
    }
    // A click in place once that menu has gone opens it again, also when it
    // comes soon enough after the last to be taken for a double click.
    {
        MenuKeys keys(w.strip, {XK_Down, XK_Down, XK_Return});
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        ASSERT_TRUE(runLoopUntil([&] { return !w.listener.views.empty(); }));
        EXPECT_EQ(w.listener.views.back(), RangeVariant(seconds(4, 5.5)));
    }
    EXPECT_EQ(w.track.mainLapsSet.size(), 1u);

    // Away from every box nothing opens.
    sim.MouseMove(w.screen(20, 10));
    ASSERT_TRUE(runLoopUntil([&] { return w.strip->hoverItem() == -1; }));
    EXPECT_EQ(w.strip->makeMenu(), nullptr);
}

TEST(SegmentStripWindow, EachRowTakesItsShareOfTheMinimumHeight) {
    StripWorld w;
    w.strip->showSegmentStrip(true);
    const int both = w.strip->GetMinSize().y;
    EXPECT_GT(both, 0);
    w.strip->showSegmentStrip(false);
    EXPECT_EQ(w.strip->GetMinSize().y * 2, both);
    w.strip->showLapStrip(false);
    EXPECT_EQ(w.strip->GetMinSize().y, 0);
    w.strip->showLapStrip(true);
    EXPECT_EQ(w.strip->flags(), uint32_t(SegmentStrip::ShowLaps));
}

}  // namespace
}  // namespace yev
