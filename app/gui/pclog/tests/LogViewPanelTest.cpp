// The log view panel in a real frame over a real log context and a small
// PC log: the graph painted in it, the legend entry's menu and its
// commands, the host's menu with the lane highlighted, the view registry,
// the layout archive, and the panel inside the log transport panel.
#include "app/gui/pclog/LogViewPanel.h"

#include "app/base/core/ClassRegistries.h"
#include "app/gui/pclog/LogTraceModel.h"
#include "app/gui/pclog/LogTransportPanel.h"
#include "app/testsupport/pclog/PlaybackLogs.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/SmartColour.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Menu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"
#include "logdata/config/context/LogContextImpl.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/formats/LogFileTypes.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/LogTrace.h"
#include "logdata/view/gui/ChannelPropertiesDialog.h"
#include "logdata/view/gui/LogTracePanel.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopUntil;

// Hears which channel the context's views are told is picked.
struct PickListener : GuardedObject, EventHandler<yev::events::ChannelSelected> {
    // A null channel is kept as an empty name, so a notification that clears the pick would show
    // up in the list too.
    void handle(const yev::events::ChannelSelected& e) override {
        picked.push_back(e.channel ? e.channel->name() : String());
    }
    // In the order heard, one entry for each event.
    std::vector<String> picked;
};

// Gives each test a freshly written log, a context with that log open and one panel already
// showing its range. Tests reach further panels through makePanel(), which also books them for
// deletion.
class LogViewPanelTest : public ::testing::Test {
protected:
    // A fatal failure in here skips the test body, but TearDown still runs.
    void SetUp() override {
        yev::registerLogFormats();
        // "Speed" climbs, "Load" holds: 1 s at 10 ms.
        playbacktest::LogChannelPlan speed{"Speed", {}};
        playbacktest::LogChannelPlan load{"Load", {}};
        // The upper bound is included: 101 samples at 0, 10, ... 1000 ms, so the log ends at
        // exactly the 1000000000 ns the first test expects.
        for (uint64_t i = 0; i <= 100; ++i) {
            speed.samples.push_back({i * 10, i});
            load.samples.push_back({i * 10, 40});
        }
        logPath = String::FromUTF8(folder.file("small.ZolPcLog").c_str());
        ASSERT_TRUE(playbacktest::writePlaybackLog(logPath, {speed, load}));
        context = std::make_unique<yev::LogContextImpl>();
        file = context->openFiles().openLogFile(logPath);
        ASSERT_TRUE(file);
        // Opening finishes in the event loop; a panel made earlier would have no range to wait
        // for.
        ASSERT_TRUE(runLoopUntil([&] { return file->isOpen(); }, 10s));
        panel = makePanel();
    }

    void TearDown() override {
        // Loops over a copy of the list, so that a dialog leaving the list as it is deleted cannot
        // upset the iteration.
        for (yev::ChannelPropertiesDialog* d : std::vector(yev::ChannelPropertiesDialog::openDialogs())) delete d;
        // The panels hold a plain pointer to the context, so they go before it.
        for (LogViewPanel* p : panels) delete p;
        file.reset();
        context->openFiles().closeAll();
        // Last, after the panels, the file handle and the open files that depend on it.
        context.reset();
    }

    // Adds a panel below those already in the frame, sharing its height, and returns once the
    // panel has a time range that is not empty.
    LogViewPanel* makePanel() {
        auto* p = new LogViewPanel(top.frame);
        panels.push_back(p);
        // Only the first panel makes the sizer; replacing it later would drop the panels already
        // placed.
        if (!top.frame->GetSizer()) top.frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        top.frame->GetSizer()->Add(p, 1, wxEXPAND);
        top.frame->Layout();
        p->setContext(context.get());
        EXPECT_TRUE(runLoopUntil([&] {
            const yev::RangeVariant range = p->range();
            // Null while the range is not one of time, so it is tested before the end is read.
            const yev::TimeRange* t = range.time();
            return t && t->end.count > 0;
        }));
        return p;
    }

    // True when no lane is still plotting. Null lanes are passed over, and a panel without lanes
    // counts as plotted.
    bool plotted(LogViewPanel& p) {
        for (std::size_t k = 0; k < p.laneCount(); ++k)
            if (yev::LogLane* l = p.view().lane(k); l && l->isPlotting()) return false;
        return true;
    }

    // Two traces in the first lane, painted so that their legend rows have
    // their places.
    yev::LogLane* twoTraces(LogViewPanel& p) {
        yev::LogLane* lane = p.firstLane();
        EXPECT_NE(lane, nullptr);
        if (!lane) return nullptr;
        EXPECT_TRUE(lane->addChannel(String("Speed")));
        EXPECT_TRUE(lane->addChannel(String("Load")));
        p.refreshLanes();
        EXPECT_TRUE(runLoopUntil([&] {
            // Paints at once instead of waiting for a paint event, since the rows get their places
            // in painting.
            p.view().lanePanel()->Update();
            // The count is tested before the second row is read, and a width above 0 shows that
            // the row has been laid out.
            return plotted(p) && lane->legendRows().size() == 2 && lane->legendRows()[1].width > 0;
        }));
        return lane;
    }

    // The item chosen as the toolkit would.
    static void choose(gui::wx::MenuPopup& menu, int id) {
        // The command goes straight to the menu, which need not be on screen, and is handled
        // before this returns.
        wxCommandEvent chosen(wxEVT_MENU, id);
        chosen.SetEventObject(&menu);
        menu.ProcessEvent(chosen);
    }

    // Declared first and so destroyed last, after TearDown has closed the log file in it.
    testing_support::TempFolder folder{"calvix-log-view-panel"};
    testing_support::TestFrame top{"log view panel", wxSize(640, 420)};
    String logPath;
    std::unique_ptr<yev::LogContextImpl> context;
    yev::LogFilePtr file;
    // Each panel from makePanel(), deleted in TearDown. A test must not delete one of these
    // itself.
    std::vector<LogViewPanel*> panels;
    // The one SetUp makes; also the first entry of the list above.
    LogViewPanel* panel = nullptr;
};

TEST_F(LogViewPanelTest, HostsTheGraphOfTheContextsLogOnTheMarginBackground) {
    EXPECT_EQ(panel->context(), context.get());
    const yev::RangeVariant range = panel->range();
    const yev::TimeRange* t = range.time();
    ASSERT_NE(t, nullptr);
    // Ranges count nanoseconds: 100 steps of 10 ms make 1 s.
    EXPECT_EQ(t->end.count, 1000000000) << "the view covers the whole second of the log";
    EXPECT_EQ(panel->GetBackgroundColour(), gui::wx::toWxColour(SmartColour("Preferences/GraphMarginBackground")));
    EXPECT_FALSE(panel->view().showLapStrip());
    EXPECT_FALSE(panel->view().showSegmentStrip());
    // The canvas is a direct child of the panel, with no window in between.
    EXPECT_EQ(panel->view().lanePanel()->GetParent(), panel);
    ASSERT_NE(twoTraces(*panel), nullptr);
    EXPECT_EQ(panel->firstLane()->legendRows()[0].name.Contains("Speed"), true);

    // Lanes pass through to the view.
    panel->addLane();
    // A new panel starts with one lane, so adding one makes two.
    EXPECT_EQ(panel->laneCount(), 2u);
    panel->removeAllLanes();
    EXPECT_EQ(panel->laneCount(), 0u);
    // With no lanes left the first lane is null, so callers have to check it.
    EXPECT_EQ(panel->firstLane(), nullptr);

    // The cursor is placed without being signalled back.
    int signalled = 0;
    panel->cursorChanged().connect([&](const yev::LogCursor&) { ++signalled; });
    // Half way into the log. A host that set the cursor in answer to the signal would call itself
    // again if this signalled.
    panel->setCursor(yev::TimeValue(500000000));
    EXPECT_EQ(panel->view().cursor().time.count, 500000000);
    EXPECT_EQ(signalled, 0);

    // Hiding hides the lane window and lets go of the latched flash.
    panel->view().latchFlash(String("Speed"));
    panel->Show(false);
    EXPECT_FALSE(panel->view().lanePanel()->IsShown());
    EXPECT_TRUE(panel->view().latchedFlashChannel().empty());
    panel->Show(true);
    EXPECT_TRUE(panel->view().lanePanel()->IsShown());
}

// In a configuration the top entries stand for lanes and their children for traces. The panel
// starts with two lanes and "Speed" and "Load" in the first, so the lane count alone would not
// show a replacement; the single remaining trace does.
TEST_F(LogViewPanelTest, ATraceConfigurationReplacesTheLanesAndTraces) {
    twoTraces(*panel);
    panel->addLane();
    yev::LogTraceModel configuration;
    yev::LogTraceInfoConfig laneEntry;
    // Fixed limits differ from the automatic ones, which shows that the lane's own settings are
    // carried over too.
    laneEntry.autoMinMax = false;
    laneEntry.userMinimum = -5;
    laneEntry.userMaximum = 5;
    // Kept because it is the parent under which the trace is added.
    auto first = configuration.addNode(laneEntry);
    yev::LogTraceInfoConfig trace;
    trace.kind = 0;
    trace.channel = String("Load");
    configuration.addNode(trace, first.get());
    // A top entry without children: it must still give a lane, just an empty one.
    configuration.addNode(yev::LogTraceInfoConfig());
    panel->setTraceConfiguration(configuration);
    ASSERT_EQ(panel->laneCount(), 2u);
    yev::LogLane* top = panel->view().lane(0);
    ASSERT_EQ(top->traces().size(), 1u);
    EXPECT_EQ(top->traces()[0]->config().channel, String("Load"));
    EXPECT_FALSE(top->autoMinMax());
    EXPECT_TRUE(panel->view().lane(1)->traces().empty());

    // An empty configuration leaves one empty lane, unlike removeAllLanes(), which leaves none.
    panel->setTraceConfiguration(*yev::makeEmptyTraceConfiguration());
    ASSERT_EQ(panel->laneCount(), 1u);
    EXPECT_TRUE(panel->firstLane()->traces().empty());
}

TEST_F(LogViewPanelTest, TheLegendMenuOffersItsItemsInOrderWithTheirStates) {
    yev::LogLane* lane = twoTraces(*panel);
    ASSERT_NE(lane, nullptr);
    // A reference into the lane's own rows, good as long as the lane does not lay its legend out
    // again.
    const yev::LaneLegendRow& row = lane->legendRows()[1];
    // The hit test returns the address of the lane's row itself, not a copy, hence the comparison
    // of pointers.
    ASSERT_EQ(panel->legendRowAt(wxPoint(row.x + 1, row.y + 1)), &row);
    // Beyond the row's lower right corner by 40 in both directions, where no entry lies.
    EXPECT_EQ(panel->legendRowAt(wxPoint(row.x + row.width + 40, row.y + row.height + 40)), nullptr);

    gui::wx::MenuPopup menu(row.name);
    // Fills the menu without showing it, so the items can be read without a menu loop.
    panel->buildLegendMenu(menu, row);
    struct Expected {
        int id;
        const char* label;
        bool checkable;
        bool checked;
    };
    // The states are those of an untouched trace: nothing latched, both kinds of limits drawn. The
    // checked value counts only for checkable items.
    const std::vector<Expected> expected{
        {6000, "Remove", false, false},
        {6001, "Remove all but this", false, false},
        {6003, "Channel Properties...", false, false},
        {6004, "Latch Flash", true, false},
        {6005, "Show Limits", true, true},
        {6006, "Show Limit Boundaries", true, true},
        {wxID_SEPARATOR, "", false, false},
        {6007, "Delete lane", false, false},
        {6008, "Insert lane before", false, false},
        {6009, "Insert lane after", false, false},
    };
    // If "Remove" were missing, the loop below would empty the list and the size check would fail,
    // so the indexing further down stays in bounds.
    std::vector<wxMenuItem*> items;
    for (wxMenuItem* item : menu.GetMenuItems())
        if (item != menu.titleItem()) items.push_back(item);
    // The title and its separator come first.
    while (!items.empty() && items.front()->GetId() != 6000) items.erase(items.begin());
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        // A separator is told by its kind alone; it has no label or check state to compare.
        if (expected[i].id == wxID_SEPARATOR) {
            EXPECT_TRUE(items[i]->IsSeparator());
            continue;
        }
        EXPECT_EQ(items[i]->GetId(), expected[i].id);
        EXPECT_EQ(items[i]->GetItemLabelText(), wxString(expected[i].label));
        EXPECT_EQ(items[i]->IsCheckable(), expected[i].checkable);
        if (expected[i].checkable) {
            EXPECT_EQ(items[i]->IsChecked(), expected[i].checked);
        }
    }
    // The ids jump from 6001 to 6003, and the one between must not be offered.
    EXPECT_EQ(menu.FindItem(6002), nullptr);
}

TEST_F(LogViewPanelTest, TheLegendMenusCommandsActOnTheirTraceAndLane) {
    yev::LogLane* lane = twoTraces(*panel);
    ASSERT_NE(lane, nullptr);
    // Built anew for each command, so that its check marks reflect the current state. The rows are
    // read at the time of the call, so the index must fit the legend as last painted. A temporary
    // menu lives until the command has been handled.
    const auto menuFor = [&](std::size_t traceIndex) {
        auto menu = std::make_unique<gui::wx::MenuPopup>();
        panel->buildLegendMenu(*menu, lane->legendRows()[traceIndex]);
        return menu;
    };
    // Plain pointers, kept to tell the traces apart by address. The one for "Speed" is not used
    // once that trace is removed.
    yev::LogTrace* speed = lane->traces()[0].get();
    yev::LogTrace* load = lane->traces()[1].get();

    // "Show Limits" and "Show Limit Boundaries" flip only the clicked trace.
    choose(*menuFor(1), LogViewPanel::kShowLimits);
    EXPECT_FALSE(load->config().drawAlarms);
    EXPECT_TRUE(load->config().drawAlarmBounds);
    EXPECT_TRUE(speed->config().drawAlarms);
    choose(*menuFor(1), LogViewPanel::kShowLimitBoundaries);
    EXPECT_FALSE(load->config().drawAlarmBounds);
    EXPECT_TRUE(speed->config().drawAlarmBounds);
    {
        // A menu built after the change shows the item unchecked, and choosing it again brings the
        // limits back.
        auto again = menuFor(1);
        EXPECT_FALSE(again->FindItem(LogViewPanel::kShowLimits)->IsChecked());
        choose(*again, LogViewPanel::kShowLimits);
        EXPECT_TRUE(load->config().drawAlarms);
    }

    // Lanes around the entry's own.
    choose(*menuFor(0), LogViewPanel::kInsertLaneBefore);
    // The new lane takes index 0 and pushes the entry's lane to 1.
    ASSERT_EQ(panel->laneCount(), 2u);
    EXPECT_EQ(panel->view().lane(1), lane);
    choose(*menuFor(0), LogViewPanel::kInsertLaneAfter);
    // This one lands at index 2, so the entry's lane keeps its index between the two.
    ASSERT_EQ(panel->laneCount(), 3u);
    EXPECT_EQ(panel->view().lane(1), lane);
    EXPECT_TRUE(panel->view().lane(2)->traces().empty());

    // "Channel Properties..." opens the dialog for the entry's channel.
    const std::size_t dialogs = yev::ChannelPropertiesDialog::openDialogs().size();
    choose(*menuFor(1), LogViewPanel::kChannelProperties);
    // The list of open dialogs is static, so the count is compared with the one before and the
    // newest is taken from the back.
    ASSERT_EQ(yev::ChannelPropertiesDialog::openDialogs().size(), dialogs + 1);
    yev::ChannelPropertiesDialog* dialog = yev::ChannelPropertiesDialog::openDialogs().back();
    ASSERT_EQ(dialog->channels().size(), 1u);
    EXPECT_EQ(dialog->channels()[0]->name(), String("Load"));

    // Removing: all but this, then this, then its lane.
    choose(*menuFor(1), LogViewPanel::kRemoveAllButThis);
    // The second row was clicked, so "Load" stays and is the same object as before.
    ASSERT_EQ(lane->traces().size(), 1u);
    EXPECT_EQ(lane->traces()[0].get(), load);
    // "Speed" now comes back behind "Load": row 0 is "Load" and row 1 is "Speed", the reverse of
    // the start.
    lane->addChannel(String("Speed"));
    panel->refreshLanes();
    // The next menu picks its row by index, so the legend has to be painted with both rows first.
    ASSERT_TRUE(runLoopUntil([&] {
        panel->view().lanePanel()->Update();
        return lane->legendRows().size() == 2;
    }));
    // Row 0 is "Load" by now, which is why "Speed" is the trace that remains.
    choose(*menuFor(0), LogViewPanel::kRemove);
    ASSERT_EQ(lane->traces().size(), 1u);
    EXPECT_EQ(lane->traces()[0]->config().channel, String("Speed"));
    // Waits until the removed trace's row is gone; until then index 0 could still be its row.
    ASSERT_TRUE(runLoopUntil([&] {
        panel->view().lanePanel()->Update();
        return lane->legendRows().size() == 1;
    }));
    // Three lanes become two. The lane may be gone after this, so its pointer is only compared,
    // never followed.
    choose(*menuFor(0), LogViewPanel::kDeleteLane);
    EXPECT_EQ(panel->laneCount(), 2u);
    for (std::size_t i = 0; i < panel->laneCount(); ++i) EXPECT_NE(panel->view().lane(i), lane);
}

TEST_F(LogViewPanelTest, LatchFlashLatchesMovesAndClearsAndTellsTheContext) {
    yev::LogLane* lane = twoTraces(*panel);
    ASSERT_NE(lane, nullptr);
    PickListener listener;
    // The listener is a local while the context lives until TearDown, so it is taken off again at
    // the end of the test.
    context->addListener(&listener);
    // Returns whether the item was checked before it was chosen, that is, whether that channel
    // held the latch.
    const auto latch = [&](std::size_t traceIndex) {
        gui::wx::MenuPopup menu;
        panel->buildLegendMenu(menu, lane->legendRows()[traceIndex]);
        const bool wasChecked = menu.FindItem(LogViewPanel::kLatchFlash)->IsChecked();
        choose(menu, LogViewPanel::kLatchFlash);
        return wasChecked;
    };
    // Three choices in a row: "Speed" latches, "Load" takes the latch over, "Load" again lets go
    // of it.
    EXPECT_FALSE(latch(0));
    EXPECT_EQ(panel->view().latchedFlashChannel(), String("Speed"));
    EXPECT_FALSE(latch(1)) << "another channel's item is not checked";
    EXPECT_EQ(panel->view().latchedFlashChannel(), String("Load")) << "the latch moves";
    EXPECT_TRUE(latch(1));
    EXPECT_TRUE(panel->view().latchedFlashChannel().empty()) << "the latched channel's item clears it";
    // Three commands but two notifications: clearing the latch tells the context nothing, or an
    // empty third name would be here.
    EXPECT_EQ(listener.picked, (std::vector<String>{String("Speed"), String("Load")}));

    // Without a context the item only clears.
    panel->view().latchFlash(String("Speed"));
    // With a context, choosing the item of "Load" while "Speed" is latched would move the latch,
    // as above. Without one the same choice has to leave nothing latched.
    panel->setContext(nullptr);
    latch(1);
    EXPECT_TRUE(panel->view().latchedFlashChannel().empty());
    context->removeListener(&listener);
}

// There are two ways for a row to have no lane: it has no trace at all, or its trace belongs to
// none. Both must end in the same exception.
TEST_F(LogViewPanelTest, ALegendEntryWithoutALaneIsRefused) {
    yev::LaneLegendRow noTrace;
    noTrace.name = String("Speed");
    // Held here because the row only guards its trace; without this owner the second case would
    // turn into the first.
    RefCountedGuardedPtr<yev::LogTrace> loose(new yev::LogTrace());
    yev::LaneLegendRow noLane;
    noLane.name = String("Speed");
    noLane.trace = vorn::GuardedPtr<yev::LogTrace>(loose.get());
    for (const yev::LaneLegendRow* row : {&noTrace, &noLane}) {
        gui::wx::MenuPopup menu;
        try {
            panel->buildLegendMenu(menu, *row);
            // Reached only when the call returns normally.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), String("LogViewPanel::onLegendContextMenu invalid lane pointer"));
        }
        // The refusal comes before the first item is added, so the caller is not left with half a
        // menu.
        EXPECT_EQ(menu.FindItem(6000), nullptr) << "nothing is offered";
    }
}

TEST_F(LogViewPanelTest, ARightClickOnEmptyLaneSpaceShowsTheHostsMenuWithTheLaneHighlighted) {
    // A second lane lets the test show that only the lane under the pointer is highlighted.
    // Neither lane has a trace, so no legend entry lies in the way.
    panel->addLane();
    panel->refreshLanes();
    yev::LogTracePanel* canvas = panel->view().lanePanel();
    yev::LogLane* second = panel->view().lane(1);
    int hostMenus = 0;
    bool highlightedMeanwhile = false;
    // Context menu events travel up the parent windows until one handles them, so the frame plays
    // the host here. The highlight is read inside the handler because it is gone once the event is
    // done.
    top.frame->Bind(wxEVT_CONTEXT_MENU, [&](wxContextMenuEvent&) {
        ++hostMenus;
        highlightedMeanwhile = second->highlighted() && !panel->view().lane(0)->highlighted();
    });
    const yev::LaneRect r = second->plotRect();
    // The event carries screen coordinates, while the lane's rectangle is relative to the canvas.
    const wxPoint screen = canvas->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    // The event as the toolkit sends it for a right click on the canvas.
    wxContextMenuEvent click(wxEVT_CONTEXT_MENU, canvas->GetId(), screen);
    click.SetEventObject(canvas);
    // Handled before the call returns, so the results can be checked right after it.
    canvas->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(hostMenus, 1);
    EXPECT_TRUE(highlightedMeanwhile);
    EXPECT_FALSE(second->highlighted()) << "the highlight ends with the menu";
}

TEST_F(LogViewPanelTest, ARightClickOnALegendEntryShowsItsMenuTitledWithTheEntry) {
    yev::LogLane* lane = twoTraces(*panel);
    ASSERT_NE(lane, nullptr);
    const yev::LaneLegendRow& row = lane->legendRows()[1];
    // Copied before the menu runs its loop, during which the legend may be laid out again.
    const String title = row.name;
    int hostMenus = 0;
    top.frame->Bind(wxEVT_CONTEXT_MENU, [&](wxContextMenuEvent&) { ++hostMenus; });
    bool opened = false;
    wxString shownTitle;
    bool hasRemove = false;
    // The title and items are noted while the menu is open, since it may no longer exist once the
    // event returns. Skipping the event lets other handlers see it too.
    panel->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        if (wxMenu* m = e.GetMenu()) {
            opened = true;
            shownTitle = m->GetTitle();
            hasRemove = m->FindItem(LogViewPanel::kRemove) != nullptr;
        }
        e.Skip();
    });
    // The menu runs its own loop: it is closed from there once it shows,
    // or after a bound when it never does.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Queues itself again until the menu is open or the time is up. It is a std::function because
    // a lambda cannot name itself.
    std::function<void()> closeWhenShown = [&] {
        if (opened || std::chrono::steady_clock::now() > deadline) {
            wxUIActionSimulator().Char(WXK_ESCAPE);
            return;
        }
        wxTheApp->CallAfter(closeWhenShown);
    };
    // Queued ahead of the event, because the call that sends it does not return while the menu is
    // up.
    wxTheApp->CallAfter(closeWhenShown);
    yev::LogTracePanel* canvas = panel->view().lanePanel();
    wxContextMenuEvent click(wxEVT_CONTEXT_MENU, canvas->GetId(), canvas->ClientToScreen(wxPoint(row.x + 1, row.y + 1)));
    click.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(opened);
    EXPECT_EQ(shownTitle, wxString(title));
    EXPECT_TRUE(hasRemove);
    // The event must stop at the panel for a legend entry; over empty lane space it goes on to the
    // frame.
    EXPECT_EQ(hostMenus, 0) << "the host's menu is not shown over a legend entry";
}

// Here a real left click opens the menu, where the test above sends the context menu event.
TEST_F(LogViewPanelTest, APressOnALegendEntryOpensItsMenuWhoseChannelPropertiesOpensTheDialog) {
    yev::LogLane* lane = twoTraces(*panel);
    ASSERT_NE(lane, nullptr);
    // A copy, not a reference: it is still read after the menu has closed.
    const yev::LaneLegendRow row = lane->legendRows()[1];
    ASSERT_EQ(row.name, String("Load"));
    // Set from the open menu and followed only while that menu is up; afterwards it is just tested
    // for null.
    wxMenu* shown = nullptr;
    wxString title;
    panel->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        // Other menus that might open are passed over by asking for the item this test needs.
        if (e.GetMenu() && e.GetMenu()->FindItem(LogViewPanel::kChannelProperties)) {
            shown = e.GetMenu();
            title = shown->GetTitle();
        }
        e.Skip();
    });
    // The menu runs its own loop: once it shows, "Channel Properties..." is
    // chosen in it as the toolkit would and the menu closed; after a bound
    // it is closed anyway.
    const std::size_t dialogs = yev::ChannelPropertiesDialog::openDialogs().size();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    std::function<void()> chooseWhenShown = [&] {
        if (shown) {
            wxCommandEvent chosen(wxEVT_MENU, LogViewPanel::kChannelProperties);
            chosen.SetEventObject(shown);
            shown->ProcessEvent(chosen);
            // The command sent above does not take the menu off the screen, so Escape ends its
            // loop.
            wxUIActionSimulator().Char(WXK_ESCAPE);
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            wxUIActionSimulator().Char(WXK_ESCAPE);
            return;
        }
        wxTheApp->CallAfter(chooseWhenShown);
    };
    yev::LogTracePanel* canvas = panel->view().lanePanel();
    const wxPoint at = canvas->ClientToScreen(wxPoint(row.x + row.width / 2, row.y + row.height / 2));
    wxUIActionSimulator mouse;
    mouse.MouseMove(at);
    // As the menu opens under the pointer's position, the click has to wait until the move has
    // arrived.
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == at; }));
    // Queued before the click, so it is already running when the menu starts its own loop.
    wxTheApp->CallAfter(chooseWhenShown);
    mouse.MouseClick();
    // The 6 s are longer than the 5 s after which the menu is closed anyway, so a failed choice
    // ends the menu first and then this wait.
    ASSERT_TRUE(runLoopUntil([&] { return yev::ChannelPropertiesDialog::openDialogs().size() > dialogs; }, 6s))
        << "menu shown " << (shown != nullptr);
    EXPECT_EQ(title, wxString(row.name));
    yev::ChannelPropertiesDialog* dialog = yev::ChannelPropertiesDialog::openDialogs().back();
    ASSERT_EQ(dialog->channels().size(), 1u);
    EXPECT_EQ(dialog->channels()[0]->name(), String("Load"));
}

TEST_F(LogViewPanelTest, TheViewRegistryMakesANewPanelForEachName) {
    // The same name twice must give two panels, as several views can be open at once; a shared
    // instance would fail the comparison below.
    wxWindow* a = ViewRegistry::instance().create(String("LogViewPanel"), top.frame);
    wxWindow* b = ViewRegistry::instance().create(String("LogViewPanel"), top.frame);
    ASSERT_NE(dynamic_cast<LogViewPanel*>(a), nullptr);
    ASSERT_NE(dynamic_cast<LogViewPanel*>(b), nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetParent(), top.frame);
    // The way back, from a panel to the name under which it was created.
    EXPECT_EQ(ViewRegistry::instance().classNameForWriting(*a), String("LogViewPanel"));
    // These came from the registry and not from makePanel(), so TearDown does not know them.
    delete a;
    delete b;
}

TEST_F(LogViewPanelTest, TheLayoutArchiveBringsBackTheLanesAndTraces) {
    twoTraces(*panel);
    yev::LogLane* lower = panel->addLane();
    // "Load" is in both lanes, so traces restored into the wrong lane would show in the lists
    // compared below.
    ASSERT_TRUE(lower->addChannel(String("Load")));
    ArchiveXml out(Archive::Save);
    {
        // The element ends with this block, which has to happen before the archive is turned into
        // text.
        ArchiveElement e(out, L"log_view");
        panel->serialize(out);
    }
    String text;
    out.toString(text, false);

    // This panel already has a lane of its own. Loading must replace it: two lanes are expected,
    // not three.
    LogViewPanel* other = makePanel();
    ArchiveXml in(Archive::Load);
    // Only the text passes from one panel to the other, so whatever comes back was really written.
    in.fromString(text);
    {
        ArchiveElement e(in, L"log_view");
        ASSERT_TRUE(e);
        // The same method saves and loads; the mode of the archive decides which.
        other->serialize(in);
    }
    ASSERT_EQ(other->laneCount(), 2u);
    // The channel names in trace order, so a changed order fails as well as a missing trace.
    const auto channels = [](yev::LogLane* lane) {
        std::vector<String> names;
        for (const auto& t : lane->traces()) names.push_back(t->config().channel);
        return names;
    };
    EXPECT_EQ(channels(other->view().lane(0)), (std::vector<String>{String("Speed"), String("Load")}));
    EXPECT_EQ(channels(other->view().lane(1)), (std::vector<String>{String("Load")}));
}

}  // namespace
}  // namespace vorn
