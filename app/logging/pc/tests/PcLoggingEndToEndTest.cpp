// PC logging from the view against the simulated ECU through the real comms
// engine: two channels listed, Start, a value changed in the ECU, Add Marker
// and Stop clicked, notes typed into the completion dialog; the log reads
// back the simulator's values under the channels' names.
#include "app/automation/simulator/fixture/SimFixture.h"
#include "app/automation/simulator/fixture/SimRig.h"
#include "app/logging/pc/PcLoggingCompleteDialog.h"
#include "app/logging/pc/PcLoggingControls.h"
#include "app/logging/pc/PcLoggingPanel.h"
#include "app/logging/pc/base/PcLoggingHandler.h"
#include "app/logging/pc/format/VloReader.h"
#include "app/mediator/Session.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"
#include "logdata/formats/VloSampleStreams.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace vorn {
namespace {

namespace fx = vorncom::simfixture;
using namespace std::chrono_literals;
using testing_support::runLoopUntil;

std::string utf8(const wxString& s) { return std::string(s.utf8_str()); }

// Moves the real pointer and clicks. The click lands wherever the pointer is, so the event loop
// runs until the pointer is reported at the centre; the window has to be on screen and uncovered.
void click(wxWindow* window) {
    const wxPoint centre = window->GetScreenRect().GetPosition() + window->GetSize() / 2;
    wxUIActionSimulator mouse;
    mouse.MouseMove(centre);
    runLoopUntil([&] { return wxGetMousePosition() == centre; });
    mouse.MouseClick();
}

// Finds the dialog among the top-level windows, since the test does not open it itself. Null while
// none is shown, which lets the caller poll for it.
PCLoggingCompleteDialog* completionDialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<PCLoggingCompleteDialog*>(w); d && d->IsShown()) return d;
    return nullptr;
}

TEST(PCLoggingEndToEnd, TheViewLogsTheSimulatedEcuAndTheLogReadsBack) {
    testing_support::TempFolder folder("calvix-pclog-e2e");
    // Removes the panel's stored configuration so that no channel from an earlier run is listed
    // and Start begins disabled. A missing file is no error for remove.
    std::filesystem::remove(PCLoggingPanel::configFilePath().utf8_string());
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition();
    // Declared outside the scopes below because the log is read after the panel, session and
    // simulator are gone.
    String path;
    {
        fx::SimEcu sim(definition);
        ASSERT_EQ(sim.open(), 0u);
        {
            // The session uses the simulator's ECU, so it sits in an inner scope and ends first.
            Session session(&sim.ecu(), nullptr, Session::kPrivate);
            testing_support::TestFrame top("pc logging end to end", wxSize(700, 500));
            PCLoggingPanel* panel = PCLoggingPanel::instance(top.frame);
            top.frame->SetSizer(new wxBoxSizer(wxVERTICAL));
            top.frame->GetSizer()->Add(panel, 1, wxEXPAND);
            top.frame->Layout();
            panel->setSession(&session);
            EXPECT_FALSE(panel->controls()->startEnabled()) << "no channel yet";
            ASSERT_TRUE(panel->addChannel(String("Map Value")));
            ASSERT_TRUE(panel->addChannel(String("Run Time")));
            ASSERT_TRUE(panel->controls()->setFolder(String::FromUTF8(folder.path().string())));
            // The placeholder is replaced when the log is prepared: the name checked below is
            // "e2e_SIMFIXTR.ZolPcLog", with the name the reader later reports as the ECU type.
            panel->setFilenameFormat(String("e2e_%name%"));
            ASSERT_TRUE(runLoopUntil([&] { return panel->controls()->startEnabled(); }, 10s));

            // Collects each announced state, so the check further down sees the whole sequence and
            // not just the final state.
            std::vector<int> states;
            SignalConnection watch = panel->controls()->stateChanged.connect([&](PCLoggingState s) { states.push_back(int(s)); });
            click(panel->controls()->startButton());
            ASSERT_TRUE(runLoopUntil([&] { return panel->controls()->state() == PCLoggingState::Started; }, 10s));
            path = panel->controls()->lastPreparedLog();
            EXPECT_EQ(utf8(wxFileName(path).GetFullName()), "e2e_SIMFIXTR.ZolPcLog");

            // Lets 200 ms of log go by before the write, so that samples with the old value exist
            // for the check of the first record.
            ASSERT_TRUE(runLoopUntil([&] { return panel->handler().status().elapsedUs > 200000; }, 10s));
            const uint8_t changed[] = {0x5A, 0xA5};
            const uint64_t id = sim.queueWrite(fx::kMapValue, changed, 2);
            ASSERT_TRUE(runLoopUntil([&] { return sim.mediator.finished(id); }, 10s));
            // Read only once the write has finished, so the next 200 ms lie wholly after it and
            // the last record must hold the new value.
            const uint64_t after = panel->handler().status().elapsedUs;
            ASSERT_TRUE(runLoopUntil([&] { return panel->handler().status().elapsedUs > after + 200000; }, 10s));
            click(panel->controls()->markerButton());
            const uint64_t marked = panel->handler().status().elapsedUs;
            // Leaves the loop time to handle the marker click before Stop is pressed.
            ASSERT_TRUE(runLoopUntil([&] { return panel->handler().status().elapsedUs > marked + 100000; }, 10s));
            click(panel->controls()->stopButton());

            ASSERT_TRUE(runLoopUntil([&] { return completionDialog() != nullptr; }, 10s));
            // The guarded pointer turns null when the dialog is destroyed, which is what the wait
            // after the OK click relies on.
            GuardedPtr<PCLoggingCompleteDialog> dialog = completionDialog();
            EXPECT_EQ(panel->controls()->state(), PCLoggingState::Stopped);
            EXPECT_EQ(states, (std::vector<int>{1, 2, 0}));
            // Simulated keys go to whichever window has the focus, so it must be on the notes
            // field before typing.
            ASSERT_TRUE(testing_support::focusAndWait(dialog->notesEdit()));
            wxUIActionSimulator keys;
            keys.Text("simulated run");
            // Keystrokes arrive through the event loop; clicking OK before they are all in would
            // store a shortened note.
            ASSERT_TRUE(runLoopUntil([&] { return utf8(dialog->notesEdit()->GetValue()) == "simulated run"; }));
            click(dialog->okButton());
            ASSERT_TRUE(runLoopUntil([&] { return !dialog; }));
            // The signal belongs to the panel's controls, so the connection is cut before the
            // panel is deleted, and the panel goes while its session and frame still exist.
            watch.disconnect();
            delete panel;
        }
        sim.api().disconnect(true);
    }

    // Opened only after the logging side has been taken down, so the reader sees the finished
    // file.
    VloChannelReader reader(yev::makeVloReaderStreamFor);
    ASSERT_TRUE(reader.open(path)) << utf8(reader.errorText());
    EXPECT_EQ(utf8(reader.notes), "simulated run");
    EXPECT_EQ(utf8(reader.ecuType), "SIMFIXTR");
    ASSERT_EQ(reader.markers().size(), 1u);
    ASSERT_EQ(reader.streamCount(), 2u);
    bool sawMap = false;
    for (std::size_t i = 0; i < reader.streamCount(); ++i) {
        VloReaderStream& s = reader.stream(i);
        const uint64_t n = s.index().recordCount;
        ASSERT_GT(n, 2u);
        std::vector<uint64_t> values(n), times(n);
        s.seekTick(0);
        // Reading exactly n records makes front and back below the first and last of the whole
        // stream.
        ASSERT_EQ(s.readWidth(8, values.data(), times.data(), uint32_t(n)), n);
        // Equal neighbouring times are allowed; only a step backwards fails.
        for (uint64_t k = 1; k < n; ++k) EXPECT_GE(times[k], times[k - 1]);
        // "Run Time" is checked for record count and time order only; the values below belong to
        // "Map Value".
        if (s.index().source.srcName != String("Map Value")) continue;
        sawMap = true;
        // The definition is big-endian: the log holds the value in its own
        // byte order, first as the calibration's pattern, then as written.
        const uint64_t pattern = (uint64_t(fx::patternByte(fx::kMapValue)) << 8) | fx::patternByte(fx::kMapValue + 1);
        EXPECT_EQ(values.front(), pattern);
        EXPECT_EQ(values.back(), 0x5AA5u);
        // Sample times are divided by 1000 to compare with the marker's milliseconds; a first
        // sample at 1500 counts as 1, so the marker must be at 2 or later.
        EXPECT_GT(reader.markers()[0].timeMs, times.front() / 1000);
    }
    // Without this, a log lacking a "Map Value" stream would skip the value checks and still pass.
    EXPECT_TRUE(sawMap);
    // Leaves no stored configuration behind for the next run.
    std::filesystem::remove(PCLoggingPanel::configFilePath().utf8_string());
}

}  // namespace
}  // namespace vorn
