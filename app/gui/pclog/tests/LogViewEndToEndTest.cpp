// A PC log recorded from the simulated ECU through the real comms engine,
// shown in two log view panels of one log context: a click in one view
// places the cursor of both, and a math channel defined on the log plots in
// both and replots in both when redefined. The same log in the playback
// panel: a click in its log view while stopped starts playback paused there.
#include "app/base/pclog/PcLoggingHandler.h"
#include "app/base/session/Session.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "app/gui/pclog/LogTransportPanel.h"
#include "app/gui/pclog/LogViewPanel.h"
#include "app/gui/pclog/PcLoggingCompleteDialog.h"
#include "app/gui/pclog/PcLoggingControls.h"
#include "app/gui/pclog/PcLoggingPanel.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/services/system/Uuid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/context/LogContextImpl.h"
#include "logdata/files/LogFile.h"
#include "logdata/formats/LogFileTypes.h"
#include "logdata/maths/MathChannel.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/LogTrace.h"
#include "logdata/view/gui/LogTracePanel.h"

#include <gtest/gtest.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace fx = vorncom::simfixture;
using namespace std::chrono_literals;
using testing_support::runLoopUntil;

// Moves the real pointer and clicks there, so the press takes the toolkit's whole input path. The
// ASSERT needs a void function and on failure leaves only this helper; the calling test then runs
// on to its own wait.
void clickAt(const wxPoint& screen) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(screen);
    // The simulated move arrives asynchronously; a click sent before it would land at the old
    // pointer position.
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == screen; }));
    mouse.MouseClick();
}

// Aims at the centre: the top left corner in screen coordinates plus half the size.
void click(wxWindow* window) { clickAt(window->GetScreenRect().GetPosition() + window->GetSize() / 2); }

// The logging code opens the dialog itself and hands the test no pointer, so it is looked up among
// the top level windows. Returns null while none is shown, which lets a wait poll it.
PCLoggingCompleteDialog* completionDialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<PCLoggingCompleteDialog*>(w); d && d->IsShown()) return d;
    return nullptr;
}

// A quarter into the plot of the view, half way down its canvas.
wxPoint quarterInto(LogViewPanel& view) {
    // The plot starts right of the margin: with a margin of 60 and a plot 400 wide, x is 60 + 100
    // = 160. On a log starting at 0 that is a quarter of its time.
    yev::LogTracePanel* canvas = view.view().lanePanel();
    return canvas->ClientToScreen(
        wxPoint(canvas->marginWidth() + canvas->plotWidth() / 4, canvas->GetClientSize().GetHeight() / 2));
}

TEST(LogViewEndToEnd, ARecordedSimulatorLogSharesItsCursorAcrossViewsAndPositionsPlayback) {
    yev::registerLogFormats();
    testing_support::TempFolder folder("calvix-log-view-e2e");
    // Settings kept on disk by an earlier run would change what the panels start with. They go
    // before either panel is made; removing a file that is not there is no error.
    std::filesystem::remove(PCLoggingPanel::configFilePath().utf8_string());
    std::filesystem::remove(LogTransportPanel::settingsFilePath().utf8_string());
    std::filesystem::remove(LogTransportPanel::mappingsFilePath().utf8_string());
    // Declared before the session, which holds a pointer to its ECU, so that it is destroyed after
    // it.
    fx::SimEcu sim(fx::makeDefinition());
    ASSERT_EQ(sim.open(), 0u);
    Session session(&sim.ecu(), nullptr, Session::kPrivate);
    String path;
    {
        testing_support::TestFrame top("record", wxSize(700, 500));
        PCLoggingPanel* logging = PCLoggingPanel::instance(top.frame);
        top.frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        top.frame->GetSizer()->Add(logging, 1, wxEXPAND);
        top.frame->Layout();
        logging->setSession(&session);
        // The only channel asked for here; the views below plot it and the math channel is
        // computed from it.
        ASSERT_TRUE(logging->addChannel(String("Run Time")));
        ASSERT_TRUE(logging->controls()->setFolder(String::FromUTF8(folder.path().string())));
        logging->setFilenameFormat(String("view_%name%"));
        ASSERT_TRUE(runLoopUntil([&] { return logging->controls()->startEnabled(); }, 10s));
        click(logging->controls()->startButton());
        ASSERT_TRUE(runLoopUntil([&] { return logging->controls()->state() == PCLoggingState::Started; }, 10s));
        // Read once logging has started, as the name of the file comes from the format set above.
        // It outlives this block for the two that follow.
        path = logging->controls()->lastPreparedLog();
        // At least 0.4 s is recorded, which leaves room above the 0.3 s (300000000 ns) that the
        // later waits ask of the log's range.
        ASSERT_TRUE(runLoopUntil([&] { return logging->handler().status().elapsedUs > 400000; }, 10s));
        click(logging->controls()->stopButton());
        ASSERT_TRUE(runLoopUntil([&] { return completionDialog() != nullptr; }, 10s));
        // The guarded pointer turns null when the dialog is destroyed, so the wait below sees it
        // really gone and not just hidden.
        GuardedPtr<PCLoggingCompleteDialog> dialog = completionDialog();
        click(dialog->okButton());
        ASSERT_TRUE(runLoopUntil([&] { return !dialog; }));
        // Deleted while its frame still lives: a child window takes itself out of its parent, so
        // the frame does not destroy it again.
        delete logging;
    }
    ASSERT_TRUE(std::filesystem::exists(path.utf8_string()));

    // Two views of one context over the recorded log.
    {
        // Declared ahead of the frame, so the context outlives the views that point to it.
        yev::LogContextImpl context;
        yev::LogFilePtr file = context.openFiles().openLogFile(path);
        ASSERT_TRUE(file);
        // The file handle comes back before the log is open; the opening finishes while the event
        // loop runs.
        ASSERT_TRUE(runLoopUntil([&] { return file->isOpen(); }, 10s));
        testing_support::TestFrame top("two views", wxSize(640, 480));
        auto* column = new wxBoxSizer(wxVERTICAL);
        LogViewPanel* a = new LogViewPanel(top.frame);
        LogViewPanel* b = new LogViewPanel(top.frame);
        column->Add(a, 1, wxEXPAND);
        column->Add(b, 1, wxEXPAND);
        top.frame->SetSizer(column);
        top.frame->Layout();
        for (LogViewPanel* v : {a, b}) {
            v->setContext(&context);
            ASSERT_TRUE(runLoopUntil([&] {
                // The range may hold no time range yet, in which case time() is null and the wait
                // goes on.
                const yev::RangeVariant r = v->range();
                return r.time() && r.time()->end.count > 300000000;
            }, 10s));
            ASSERT_TRUE(v->firstLane()->addChannel(String("Run Time")));
            v->refreshLanes();
        }
        clickAt(quarterInto(*a));
        // Only the first view was clicked. The second can get a cursor time above 0 only through
        // the context they share.
        ASSERT_TRUE(runLoopUntil([&] { return b->view().cursor().time.count > 0; }, 30s));
        EXPECT_EQ(b->view().cursor().time, a->view().cursor().time);
        const double end = double(a->range().time()->end.count);
        // For a log of 400 ms the click should land at 100 ms, give or take 20 ms for pixel
        // rounding and layout.
        EXPECT_NEAR(double(a->view().cursor().time.count), end / 4.0, end / 20.0);
        EXPECT_EQ(b->view().lanePanel()->cursorLineX(), a->view().lanePanel()->cursorLineX());

        // A math channel defined on the log gets a lane in each view, and
        // both replot it when it is redefined.
        const Uuid key(Uuid::Create);
        // Each call builds a fresh channel info and hands over a list holding just that one. The
        // error text is printed only when the call fails.
        const auto define = [&](const char* script) {
            yev::LogChannelInfoPtr maths(new yev::LogChannelInfo());
            yev::prepareForMaths(*maths, String("Scaled"));
            maths->script = String(script);
            maths->channelId = key;
            String error;
            EXPECT_TRUE(file->dataSource()->setMathsChannelsC({maths}, &error)) << error.utf8_string();
        };
        // The short log's run time may stay 0: the offset keeps the values apart.
        define("('Run Time' + 10) * 2");
        // The channel has to be in the context's model before the lanes look it up by name.
        ASSERT_TRUE(runLoopUntil([&] { return context.channelsModel().findRow(String("Scaled")) != nullptr; }, 10s));
        std::vector<RefCountedGuardedPtr<yev::LogLane>> lanes;
        for (LogViewPanel* v : {a, b}) {
            yev::LogLane* lane = v->addLane();
            ASSERT_TRUE(lane && lane->addChannel(String("Scaled")));
            lanes.emplace_back(lane);
            v->refreshLanes();
        }
        // The largest plotted value of the first trace of a lane; NaN while
        // it plots.
        const auto largest = [](yev::LogLane* lane) {
            // NaN also stands for a missing lane, a lane without traces and a trace without an
            // extent, so callers need only one test for "not ready".
            double low = 0, high = 0;
            if (!lane || lane->traces().empty() || !lane->traces().front()->dataExtent(low, high)) return std::nan("");
            return high;
        };
        // Compares both "Scaled" lanes with the run time plotted in the first view. A largest run
        // time of 0 gives 20 for factor 2 and 30 for factor 3; the 1 % tolerance is far smaller
        // than that gap, so a stale plot cannot pass for the new one.
        const auto scaledBy = [&](double factor) {
            const double expected = (largest(a->firstLane()) + 10) * factor;
            if (std::isnan(expected)) return false;
            // The comparison is negated on purpose: with NaN the "<=" is false, so a lane that is
            // still plotting counts as not matching.
            for (const auto& lane : lanes)
                if (!(std::abs(largest(lane.get()) - expected) <= 0.01 * expected)) return false;
            return true;
        };
        // Called only when an expectation fails, to show the values the wait ended with.
        const auto seen = [&] {
            return "run time " + std::to_string(largest(a->firstLane())) + ", scaled " + std::to_string(largest(lanes[0].get())) +
                   " and " + std::to_string(largest(lanes[1].get()));
        };
        EXPECT_TRUE(runLoopUntil([&] { return scaledBy(2.0); }, 10s)) << seen();
        define("('Run Time' + 10) * 3");
        EXPECT_TRUE(runLoopUntil([&] { return scaledBy(3.0); }, 10s)) << seen();
        // The views go first, then the file handle, then the context's open files, so no view is
        // left over a closed log.
        delete a;
        delete b;
        file.reset();
        context.openFiles().closeAll();
    }

    // The playback panel's log view positions playback.
    {
        testing_support::TestFrame top("playback", wxSize(700, 400));
        LogTransportPanel* transport = LogTransportPanel::instance(top.frame);
        top.frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        top.frame->GetSizer()->Add(transport, 1, wxEXPAND);
        top.frame->Layout();
        transport->setSession(&session);
        transport->chooseLog(path);
        // Choosing a log only starts the loading; the log view is asked for once it is done.
        ASSERT_TRUE(runLoopUntil([&] { return transport->isLogLoaded(); }, 10s));
        LogViewPanel* view = transport->logView();
        ASSERT_NE(view, nullptr);
        // The view works on the panel's own context, not on the one of the block above.
        EXPECT_EQ(view->context(), &transport->context());
        ASSERT_TRUE(runLoopUntil([&] {
            const yev::RangeVariant r = view->range();
            return r.time() && r.time()->end.count > 300000000;
        }, 10s));
        // Checked before and after the click, so that a panel already playing could not be
        // mistaken for one started by it.
        EXPECT_FALSE(transport->playing());
        clickAt(quarterInto(*view));
        // The click alone opens the playback handler; nothing here calls a start command.
        ASSERT_TRUE(runLoopUntil([&] { return transport->handler().isOpen(); }, 30s));
        EXPECT_FALSE(transport->playing()) << "the click starts playback paused";
        // The label is compared with the text made from the cursor's time, which ties the playback
        // position to the place clicked.
        EXPECT_EQ(transport->positionLabel()->GetLabel(),
                  wxString(LogTransportPanel::positionText(view->view().cursor().time)));
        EXPECT_GT(view->view().cursor().time.count, 0);
        transport->rewind();
        EXPECT_EQ(view->view().cursor().time.count, 0);
        transport->closeLog();
        // Closing the log leaves one empty lane, not a view without lanes.
        EXPECT_EQ(view->laneCount(), 1u);
        EXPECT_TRUE(view->firstLane()->traces().empty());
        delete transport;
    }
    // Comes after the last panel using the session is deleted.
    sim.api().disconnect(true);
}

}  // namespace
}  // namespace vorn
