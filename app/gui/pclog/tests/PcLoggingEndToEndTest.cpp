// PC logging from the view against the simulated ECU through the real comms
// engine: three channels listed, Start, a value changed in the ECU, Add
// Marker and Stop clicked, notes typed into the completion dialog and the
// export asked for there; the log reads back the simulator's values under
// the channels' names, and so does the STF log the export dialogs write.
#include "app/base/core/PcLoggingServices.h"
#include "app/base/pclog/PcLoggingHandler.h"
#include "app/base/session/Session.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "app/gui/pclog/PcLogging.h"
#include "app/gui/pclog/PcLoggingCompleteDialog.h"
#include "app/gui/pclog/PcLoggingControls.h"
#include "app/gui/pclog/PcLoggingExportDialog.h"
#include "app/gui/pclog/PcLoggingPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"
#include "logdata/formats/StfFile.h"
#include "logdata/formats/VloSampleStreams.h"
#include "logdata/formats/vlo/VloReader.h"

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

// Two tests drive the logging view with pointer and key input against a simulated ECU, then open
// the recorded file from disk. Both build from the outside in: definition, simulator, session,
// then the window. They tear down in the opposite order, because the view points at the session
// and the session at the simulator's ECU. Effects of a click or a queued write arrive through the
// event loop, so the tests wait with runLoopUntil before going on. The handler's elapsed time, in
// microseconds, serves as the clock that spaces writes, markers and stops. The log's path is kept
// outside the inner scope, so the file is read after the recording side has gone.
std::string utf8(const wxString& s) { return std::string(s.utf8_str()); }

// Aims at the window's centre in screen coordinates: a window at (100, 50) sized 80 by 20 is
// clicked at (140, 60). It returns without waiting for the click to be handled, so callers wait
// for its effect. The window must already be laid out and on screen.
void click(wxWindow* window) {
    const wxPoint centre = window->GetScreenRect().GetPosition() + window->GetSize() / 2;
    wxUIActionSimulator mouse;
    mouse.MouseMove(centre);
    // The pointer move is asynchronous; a click sent before it arrives would land at the old
    // position.
    runLoopUntil([&] { return wxGetMousePosition() == centre; });
    mouse.MouseClick();
}

// Hidden dialogs are skipped, so null means that none is showing at the moment, which lets callers
// poll it. The pointer is not owned, and the callers keep it in a GuardedPtr because the dialog
// goes away after OK.
PCLoggingCompleteDialog* completionDialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<PCLoggingCompleteDialog*>(w); d && d->IsShown()) return d;
    return nullptr;
}

TEST(PCLoggingEndToEnd, TheViewLogsTheSimulatedEcuAndTheLogReadsBack) {
    testing_support::TempFolder folder("calvix-pclog-e2e");
    // A configuration left by another test in this program would bring its own channels and
    // folder, and the check for a disabled Start below would fail. remove returns false for an
    // absent file instead of throwing, so a first run passes here too.
    std::filesystem::remove(PCLoggingPanel::configFilePath().utf8_string());
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition();
    // Filled while the view exists and read after the view, session and simulator have gone out of
    // scope.
    String path, stfPath;
    // Routes an export asked for in the completion dialog to the export dialog. The opener is
    // shared by the whole program, so the test clears it at its end.
    PCLoggingCompleteDialog::setExportOpener([](const String& log) { PCLoggingExportDialog::showFor(log); });
    {
        fx::SimEcu sim(definition);
        ASSERT_EQ(sim.open(), 0u);
        {
            // The session borrows the ECU's address. Its scope lies inside the simulator's, so it
            // is destroyed first and the disconnect after the brace finds no session left.
            Session session(&sim.ecu(), nullptr, Session::kPrivate);
            testing_support::TestFrame top("pc logging end to end", wxSize(700, 500));
            PCLoggingPanel* panel = PCLoggingPanel::instance(top.frame);
            top.frame->SetSizer(new wxBoxSizer(wxVERTICAL));
            top.frame->GetSizer()->Add(panel, 1, wxEXPAND);
            // Gives the panel its size and position; the clicks further down are computed from the
            // buttons' screen rectangles.
            top.frame->Layout();
            panel->setSession(&session);
            EXPECT_FALSE(panel->controls()->startEnabled()) << "no channel yet";
            ASSERT_TRUE(panel->addChannel(String("Map Value")));
            ASSERT_TRUE(panel->addChannel(String("Run Time")));
            ASSERT_TRUE(panel->addChannel(String("COMOK")));
            ASSERT_TRUE(panel->controls()->setFolder(String::FromUTF8(folder.path().string())));
            // %name% is replaced by the ECU's name, so "e2e_%name%" gives "e2e_SIMFIXTR", and the
            // log's extension follows it.
            panel->setFilenameFormat(String("e2e_%name%"));
            ASSERT_TRUE(runLoopUntil([&] { return panel->controls()->startEnabled(); }, 10s));

            std::vector<int> states;
            // Connected before Start is clicked so that the first change is caught as well. The
            // lambda refers to the local vector, which is declared earlier and so outlives the
            // connection.
            SignalConnection watch = panel->controls()->stateChanged.connect([&](PCLoggingState s) { states.push_back(int(s)); });
            click(panel->controls()->startButton());
            ASSERT_TRUE(runLoopUntil([&] { return panel->controls()->state() == PCLoggingState::Started; }, 10s));
            path = panel->controls()->lastPreparedLog();
            EXPECT_EQ(utf8(wxFileName(path).GetFullName()), "e2e_SIMFIXTR.ZolPcLog");

            // 200000 µs is 0.2 s of recording before the ECU is written to, so the first samples
            // hold the untouched calibration.
            ASSERT_TRUE(runLoopUntil([&] { return panel->handler().status().elapsedUs > 200000; }, 10s));
            const uint8_t changed[] = {0x5A, 0xA5};
            // The write is only queued here. Its id is polled until the simulator reports it
            // finished; otherwise the waiting time below could start before the value has changed.
            const uint64_t id = sim.queueWrite(fx::kMapValue, changed, 2);
            ASSERT_TRUE(runLoopUntil([&] { return sim.mediator.finished(id); }, 10s));
            // Taken after the write has finished, so the next 0.2 s of samples hold the new value
            // and the last one in the log must be 0x5AA5.
            const uint64_t after = panel->handler().status().elapsedUs;
            ASSERT_TRUE(runLoopUntil([&] { return panel->handler().status().elapsedUs > after + 200000; }, 10s));
            click(panel->controls()->markerButton());
            // Another 0.1 s passes between Add Marker and Stop, so that the two clicks do not
            // follow directly on each other.
            const uint64_t marked = panel->handler().status().elapsedUs;
            ASSERT_TRUE(runLoopUntil([&] { return panel->handler().status().elapsedUs > marked + 100000; }, 10s));
            click(panel->controls()->stopButton());

            ASSERT_TRUE(runLoopUntil([&] { return completionDialog() != nullptr; }, 10s));
            // Turns null when the dialog is destroyed, which is what the wait after OK tests; a
            // plain pointer would dangle there.
            GuardedPtr<PCLoggingCompleteDialog> dialog = completionDialog();
            EXPECT_EQ(panel->controls()->state(), PCLoggingState::Stopped);
            // 2 is reached with Started and 0 with Stopped; 1 is the state passed through on the
            // way to Started. A repeated or missing announcement would change the list.
            EXPECT_EQ(states, (std::vector<int>{1, 2, 0}));
            // Simulated keys go to whichever window has the focus, so typing must not begin before
            // the notes field has it.
            ASSERT_TRUE(testing_support::focusAndWait(dialog->notesEdit()));
            wxUIActionSimulator keys;
            keys.Text("simulated run");
            // Key events arrive one by one; the whole text has to be in the field before the
            // dialog is closed, since the log's notes are compared in full.
            ASSERT_TRUE(runLoopUntil([&] { return utf8(dialog->notesEdit()->GetValue()) == "simulated run"; }));
            ASSERT_TRUE(dialog->exportCheck()->IsShown()) << "an export is there to be asked for";
            click(dialog->exportCheck());
            ASSERT_TRUE(runLoopUntil([&] { return dialog->exportCheck()->GetValue(); }));
            click(dialog->okButton());
            ASSERT_TRUE(runLoopUntil([&] { return !dialog; }));

            // The export dialog opens on the log just closed, its output beside it.
            PCLoggingExportDialog* exporter = nullptr;
            // The dialog opens some time after OK, so the list of top-level windows is searched
            // again on each pass until it is visible.
            ASSERT_TRUE(runLoopUntil([&] {
                for (wxWindow* w : wxTopLevelWindows)
                    if (auto* d = dynamic_cast<PCLoggingExportDialog*>(w); d && d->IsShownOnScreen()) exporter = d;
                return exporter != nullptr;
            }));
            EXPECT_EQ(exporter->rows().size(), 3u);
            stfPath = exporter->outputEdit()->textField()->text();
            // The proposed name keeps the log's base name and changes the extension from ZolPcLog
            // to ZolLog.
            EXPECT_EQ(utf8(wxFileName(stfPath).GetFullName()), "e2e_SIMFIXTR.ZolLog");
            // An accepted export dialog is destroyed, so exporter is not used after this click;
            // the output path was copied before it.
            click(exporter->okButton());
            ASSERT_TRUE(runLoopUntil([] { return PCLoggingExportDialog::lastProgressDialog() != nullptr; }));
            GuardedPtr<PCLoggingExportProgressDialog> progress = PCLoggingExportDialog::lastProgressDialog();
            ASSERT_TRUE(runLoopUntil([&] { return progress->isFinished(); }, 20s));
            EXPECT_EQ(utf8(progress->message()->unwrappedText()), "Exported successfully.");
            progress->Destroy();
            // The connection goes first, so that deleting the panel cannot reach the lambda. The
            // panel goes while the session it was given still exists, and deleting a child window
            // also takes it out of its parent, so the frame does not delete it again.
            watch.disconnect();
            delete panel;
        }
        sim.api().disconnect(true);
    }

    VloChannelReader reader(yev::makeVloReaderStreamFor);
    ASSERT_TRUE(reader.open(path)) << utf8(reader.errorText());
    EXPECT_EQ(utf8(reader.notes), "simulated run");
    EXPECT_EQ(utf8(reader.ecuType), "SIMFIXTR");
    ASSERT_EQ(reader.markers().size(), 1u);
    ASSERT_EQ(reader.streamCount(), 3u);
    bool sawMap = false;
    for (std::size_t i = 0; i < reader.streamCount(); ++i) {
        VloReaderStream& s = reader.stream(i);
        const uint64_t n = s.index().recordCount;
        // With more than two records, the first and the last are different samples, which the
        // comparison of old and new value needs.
        ASSERT_GT(n, 2u);
        std::vector<uint64_t> values(n), times(n);
        s.seekTick(0);
        // Values are widened to eight bytes each to fit the uint64_t buffer, whatever the
        // channel's own size. The return value is the number of records read and must cover them
        // all.
        ASSERT_EQ(s.readWidth(8, values.data(), times.data(), uint32_t(n)), n);
        // Equal neighbouring times are accepted; only a step backwards fails.
        for (uint64_t k = 1; k < n; ++k) EXPECT_GE(times[k], times[k - 1]);
        if (s.index().source.srcName != String("Map Value")) continue;
        sawMap = true;
        // The definition is big-endian: the log holds the value in its own
        // byte order, first as the calibration's pattern, then as written.
        const uint64_t pattern = (uint64_t(fx::patternByte(fx::kMapValue)) << 8) | fx::patternByte(fx::kMapValue + 1);
        EXPECT_EQ(values.front(), pattern);
        EXPECT_EQ(values.back(), 0x5AA5u);
        // Sample times are in microseconds and marker times in milliseconds, hence the division:
        // 2500 µs counts as 2 ms.
        EXPECT_GT(reader.markers()[0].timeMs, times.front() / 1000);
    }
    // The loop skips other names, so without this flag a log lacking the channel would pass with
    // its values never compared.
    EXPECT_TRUE(sawMap);

    // The STF log through the log reader: every channel resampled, the
    // marker and the notes kept.
    yev::stf::File stf;
    ASSERT_TRUE(stf.open(stfPath)) << utf8(stf.errorText());
    EXPECT_EQ(stf.sourceCount(), 3u);
    EXPECT_EQ(stf.runRecords().size(), 1u);
    // The typed notes must close the processing text on a line of their own; what stands before
    // them is left open.
    EXPECT_TRUE(stf.processingText().EndsWith(String("\r\nsimulated run"))) << utf8(stf.processingText());
    bool sawMapInStf = false;
    for (const auto& source : stf.sources()) {
        // In the export the source carries the channel's name with "_SRC" appended.
        if (source->info()->name != String("Map Value_SRC")) continue;
        sawMapInStf = true;
        ASSERT_TRUE(source->hasData());
        const uint64_t n = source->elementCount();
        ASSERT_GT(n, 2u);
        std::vector<uint8_t> raw;
        // Reads one element, the last. Indexes start at 0, and the check on n above keeps n - 1
        // from wrapping around on an empty channel.
        ASSERT_TRUE(source->readElements(*stf.session(), n - 1, 1, raw));
        // Two-byte values are stored with their bytes exchanged, under a
        // big-endian store type: 5A A5 reads back as written.
        ASSERT_EQ(raw.size(), 2u);
        EXPECT_EQ(raw[0], 0x5A);
        EXPECT_EQ(raw[1], 0xA5);
    }
    EXPECT_TRUE(sawMapInStf);
    PCLoggingCompleteDialog::setExportOpener(nullptr);
    std::filesystem::remove(PCLoggingPanel::configFilePath().utf8_string());
}

// The Logging menu's services over the floating frame: closing the frame
// while it records keeps the recording (and the state the status bar shows)
// until Logging > Stop PC Logging ends it with the completion dialog, and
// the set-up stays there for the next Start.
TEST(PCLoggingEndToEnd, ClosingTheFrameKeepsTheRecordingAndTheSetUpForTheMenu) {
    testing_support::TempFolder folder("calvix-pclog-close");
    std::filesystem::remove(PCLoggingPanel::configFilePath().utf8_string());
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition();
    fx::SimEcu sim(definition);
    ASSERT_EQ(sim.open(), 0u);
    String path;
    {
        Session session(&sim.ecu(), nullptr, Session::kPrivate);
        testing_support::TestFrame top("pc logging main", wxSize(300, 200));
        // The hooks are shared by the whole program. A copy is kept and only currentSession is
        // replaced, so the other hooks go on working during the test.
        WorkPageHooks saved = workPageHooks();
        WorkPageHooks hooks = saved;
        // Refers to the local session, so the saved hooks must be back in place before this scope
        // ends.
        hooks.currentSession = [&] { return &session; };
        setWorkPageHooks(hooks);
        registerPcLogging();
        PcLoggingServices* services = pcLoggingServices();
        ASSERT_NE(services, nullptr);

        // Logging > PC Logging > Configure PC Logging.
        services->showFrame(top.frame);
        // Guarded so that a hidden frame can be told from a destroyed one after Close.
        GuardedPtr<PCLoggingFrame> frame(pcLoggingFrame());
        ASSERT_TRUE(frame);
        ASSERT_TRUE(runLoopUntil([&] { return frame->IsShownOnScreen(); }));
        PCLoggingPanel* panel = frame->panel();
        ASSERT_TRUE(panel->addChannel(String("Map Value")));
        ASSERT_TRUE(panel->controls()->setFolder(String::FromUTF8(folder.path().string())));
        panel->setFilenameFormat(String("close_%name%"));
        ASSERT_TRUE(runLoopUntil([&] { return panel->controls()->startEnabled(); }, 10s));
        std::vector<int> states;
        SignalConnection watch =
            panel->controls()->stateChanged.connect([&](PCLoggingState s) { states.push_back(int(s)); });

        // Logging > PC Logging > Start PC Logging, then the window closed.
        services->startRecording();
        ASSERT_TRUE(runLoopUntil([&] { return panel->controls()->state() == PCLoggingState::Started; }, 10s));
        path = panel->controls()->lastPreparedLog();
        frame->Close();
        // Either outcome ends the wait, so a destroyed frame is reported at once by the next
        // assertion and not by a timeout.
        ASSERT_TRUE(runLoopUntil([&] { return !frame || !frame->IsShown(); }));
        ASSERT_TRUE(frame) << "closing hides the frame";
        EXPECT_TRUE(services->frameExists());
        EXPECT_TRUE(services->stopEnabled()) << "the recording goes on";
        EXPECT_EQ(states, (std::vector<int>{1, 2})) << "no stop was announced";
        // 0.3 s must go by on the recording's own clock with the window hidden. A recording that
        // had stopped would not get there, and the span check on the log at the end uses the same
        // figure.
        const uint64_t closedAt = panel->handler().status().elapsedUs;
        ASSERT_TRUE(runLoopUntil([&] { return panel->handler().status().elapsedUs > closedAt + 300000; }, 10s));
        EXPECT_EQ(completionDialog(), nullptr);

        // Logging > PC Logging > Stop PC Logging ends it as the Stop button does.
        services->stopRecording();
        ASSERT_TRUE(runLoopUntil([&] { return completionDialog() != nullptr; }, 10s));
        GuardedPtr<PCLoggingCompleteDialog> dialog = completionDialog();
        EXPECT_EQ(states, (std::vector<int>{1, 2, 0}));
        click(dialog->okButton());
        ASSERT_TRUE(runLoopUntil([&] { return !dialog; }));

        // Start PC Logging again finds the set-up: it records, it does not ask.
        EXPECT_TRUE(services->frameExists());
        // A new name for the second recording: again_SIMFIXTR instead of close_SIMFIXTR. The path
        // read back at the end still means the first log.
        panel->setFilenameFormat(String("again_%name%"));
        services->startRecording();
        ASSERT_TRUE(runLoopUntil([&] { return panel->controls()->state() == PCLoggingState::Started; }, 10s));
        panel->requestStop();
        ASSERT_TRUE(runLoopUntil([&] { return panel->controls()->state() == PCLoggingState::Stopped; }, 10s));
        services->showFrame(top.frame);
        EXPECT_EQ(pcLoggingFrame(), frame.get()) << "the same frame comes back";
        ASSERT_TRUE(runLoopUntil([&] { return frame->IsShownOnScreen(); }));
        // The channel was added once, before the first recording; finding it here shows that
        // closing, stopping and starting again left the list alone.
        ASSERT_EQ(frame->panel()->channelCount(), 1u);
        EXPECT_EQ(utf8(frame->panel()->channelName(0)), "Map Value");

        watch.disconnect();
        // The panel goes while the session lives, then the frame. Destroy only schedules the
        // frame's deletion, so the loop runs until pcLoggingFrame() gives null, and the services
        // and hooks are reset after that.
        delete frame->panel();
        frame->Destroy();
        ASSERT_TRUE(runLoopUntil([] { return pcLoggingFrame() == nullptr; }));
        setPcLoggingServices(nullptr);
        setWorkPageHooks(saved);
    }
    sim.api().disconnect(true);

    // What was recorded while the window was closed is in the log.
    VloChannelReader reader(yev::makeVloReaderStreamFor);
    ASSERT_TRUE(reader.open(path)) << utf8(reader.errorText());
    ASSERT_EQ(reader.streamCount(), 1u);
    VloReaderStream& s = reader.stream(0);
    const uint64_t n = s.index().recordCount;
    ASSERT_GT(n, 2u);
    std::vector<uint64_t> values(n), times(n);
    s.seekTick(0);
    ASSERT_EQ(s.readWidth(8, values.data(), times.data(), uint32_t(n)), n);
    EXPECT_GT(times.back() - times.front(), 300000u) << "samples span the time the window was closed";
    std::filesystem::remove(PCLoggingPanel::configFilePath().utf8_string());
}

}  // namespace
}  // namespace vorn
