// The comms monitor against the simulated ECU through the real comms
// engine: the live capture fills with the session's frames, the monitor
// lists them decoded as the ECU protocol and exports them as HTML and text.
#include "app/base/core/StatusMessages.h"
#include "app/base/pclog/CommsRecordTexts.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "app/gui/pclog/CommsLogPanel.h"
#include "app/gui/pclog/CommsMonitorPanel.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/services/capture/CaptureLogger.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>
#include <wx/sizer.h>

#include <chrono>
#include <fstream>
#include <string>

namespace vorn {
namespace {

namespace fx = vorncom::simfixture;
using namespace std::chrono_literals;
using testing_support::runLoopUntil;

// Reads in binary so that line ends stay as written. A file that cannot be opened gives an empty
// string, which the searches then report as failures.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file dialog opened from now on is answered with this path until another chooser is set.
// For "/tmp/x/live.html" the directory becomes "/tmp/x".
void chooseNext(const std::string& path) {
    gui::wx::setFileDialogChooser([path](gui::wx::FileDialog&, gui::wx::FileDialogChoice& choice) {
        choice.paths = {String::FromUTF8(path.c_str())};
        choice.directory = String::FromUTF8(path.substr(0, path.rfind('/')).c_str());
        return int(wxID_OK);
    });
}

TEST(CommsMonitorEndToEnd, ShowsTheSimulatedEcusFramesDecodedAndExportsThem) {
    testing_support::TempFolder folder("calvix-comms-e2e");
    CommsCapture& live = commsCapture();
    ASSERT_TRUE(live.file && live.logger);
    // The live capture is shared by the whole process, so it is emptied before the test and again
    // at its end.
    live.file->reset();
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition();
    {
        fx::SimEcu sim(definition);
        // Routes the simulator's traffic into the live capture, the one the monitor shows when no
        // file is open.
        sim.mediator.traffic = live.logger;
        ASSERT_EQ(sim.open(), 0u);
        const uint8_t bytes[] = {0x5A, 0xA5};
        const uint64_t id = sim.queueWrite(fx::kMapValue, bytes, 2);
        ASSERT_TRUE(runLoopUntil([&] { return sim.mediator.finished(id); }, 10s));
        // The write being finished does not mean its frames are recorded yet. Two records are the
        // least that can hold both a request and a reply.
        ASSERT_TRUE(runLoopUntil([&] { return live.file->recordCount() >= 2; }, 10s));

        testing_support::TestFrame top("comms monitor end to end", wxSize(900, 400));
        CommsMonitorPanel* monitor = CommsMonitorPanel::instance(top.frame);
        top.frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        top.frame->GetSizer()->Add(monitor, 1, wxEXPAND);
        top.frame->Layout();
        ASSERT_TRUE(runLoopUntil([&] { return monitor->list()->GetClientSize().y > 100; }));
        // With no capture file open the monitor falls back to the live one, which the next line
        // checks.
        monitor->closeCapture();
        EXPECT_EQ(monitor->currentCapture(), live.file);
        // Scrolls to the top, since recordAt() counts from the first row drawn and the list
        // otherwise follows the tail.
        monitor->SetScrollPos(wxVERTICAL, 0, true);
        monitor->list()->Update();
        ASSERT_TRUE(runLoopUntil([&] { return !monitor->list()->canvas().isDirty(); }));

        // The session's frames are the ECU protocol's, sent and received.
        int vcp = 0, sent = 0, received = 0;
        for (int64_t i = 0; i < monitor->list()->rowsPerPage(); ++i) {
            const std::optional<vcap::Record> record = monitor->list()->recordAt(i);
            // The page may have more rows than there are records, so the first empty row ends the
            // loop.
            if (!record) break;
            if (commsProtocolName(*record) != String("VCP")) continue;
            ++vcp;
            const String command = commsCommandText(*record);
            EXPECT_FALSE(command.empty());
            // Type 1 is a sent frame and type 2 a received one.
            if (record->type() == 1) ++sent;
            if (record->type() == 2) ++received;
        }
        EXPECT_GT(vcp, 0);
        EXPECT_GT(sent, 0);
        EXPECT_GT(received, 0);

        chooseNext(folder.file("live.html"));
        // The same call writes HTML here and text below; only the chosen file's extension differs.
        monitor->saveOrExport(true);
        chooseNext(folder.file("live.txt"));
        monitor->saveOrExport(true);
        gui::wx::setFileDialogChooser({});
        // Deleted ahead of its parent frame. A deleted child leaves its parent's list in wx, so
        // the frame does not delete it a second time.
        delete monitor;
        sim.api().disconnect(true);
    }
    const std::string html = readText(folder.file("live.html"));
    EXPECT_NE(html.find("<html"), std::string::npos) << html.substr(0, 300);
    EXPECT_NE(html.find("m-tx"), std::string::npos);
    const std::string text = readText(folder.file("live.txt"));
    EXPECT_NE(text.find("TX"), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("RX"), std::string::npos);
    live.file->reset();
}

}  // namespace
}  // namespace vorn
