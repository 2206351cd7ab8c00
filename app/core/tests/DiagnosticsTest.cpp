// Help > Diagnostics: the window follows the main frame's session, its
// report holds the entries its check boxes and the session allow, in order,
// and a second report in the same second keeps the first; the report's
// screen picture shows what the screen shows.

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/LogFiles.h"
#include "app/base/core/StatusMessages.h"
#include "app/base/core/TemporaryFiles.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/DiagnosticsFrame.h"
#include "app/core/DiagnosticsReport.h"
#include "app/core/HelpCommands.h"
#include "app/core/StartUpHooks.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/pclog/CommsLogPanel.h"
#include "app/gui/pclog/CommsMonitorPanel.h"
#include "app/testsupport/frame/FrameTestSettings.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/Stacking.h"
#include "framework/gui/files/ShellMenus.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/services/streams/ZipReader.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vorn::String;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
namespace gw = vorn::gui::wx;

class RecordingShell : public gw::ShellLauncher {
public:
    bool launch(const std::vector<std::string>& arguments) override {
        calls.push_back(arguments);
        return true;
    }
    std::vector<std::vector<std::string>> calls;
};

struct Entry {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<Entry> readZip(const String& path) {
    std::vector<Entry> entries;
    vorn::ZipReader zip;
    if (!zip.open(path)) return entries;
    for (unsigned i = 0; i < zip.count(); ++i) {
        vorn::ZipEntryInfo info;
        zip.goTo(i);
        zip.currentInfo(info);
        Entry entry{std::string(info.name.ToUTF8()), {}};
        zip.extract(i, entry.bytes);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::string> names(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const Entry& e : entries) out.push_back(e.name);
    return out;
}

class Diagnostics : public ::testing::Test {
protected:
    void SetUp() override {
        m_frameSettings.emplace(m_folder);
        vorn::setAppFolderOverride(4, vorn::fromNativePath(m_folder.file("documents")));
        m_oldShell = gw::ShellLauncher::install(&m_shell);
        // This run's log file.
        m_oldLog = logFilePath;
        logFilePath = vorn::fromNativePath(m_folder.file("20261220T030000-1.log"));
        std::ofstream(m_folder.file("20261220T030000-1.log")) << "a log line\n";

        m_definition = new vorncom::Vyn();
        m_definition->setName(String("DIAGTEST"));
        vorncom::setVynOpener([this](const vorncom::EcuIdentity&) { return m_definition; });
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->SetSize(40, 40, 640, 480);
        m_frame->Show();
        runLoopFor(std::chrono::milliseconds(50));
    }
    void TearDown() override {
        if (m_frame) {
            if (EcuMediator* mediator = m_frame->ecuMediator()) mediator->setModified(false);
            m_frame->Destroy();
        }
        // The frame takes its diagnostics window with it; on a busy machine
        // that can take longer than one short turn, and a window left over
        // would be the next test's window until it went.
        runLoopUntil([this] { return !m_frame && diagnosticsWindow() == nullptr; }, std::chrono::seconds(5));
        vorncom::setVynOpener({});
        gw::ShellLauncher::install(m_oldShell);
        logFilePath = m_oldLog;
        vorn::setAppFolderOverride(4, String());
        m_frameSettings.reset();
    }
    // Opens a calibration of the test definition, whose session the window shows.
    void openCalibration() {
        auto calibration = vorncom::Calibration::create(m_definition.get());
        const String path = vorn::fromNativePath(m_folder.file("tune.ZolTune"));
        ASSERT_EQ(calibration->save(path), vorncom::kCalibrationOk);
        ASSERT_TRUE(m_frame->openFile(path));
    }
    DiagnosticsFrame* openWindow() {
        gw::ActionEventArgs event;
        m_frame->actions()->helpDiagnostics.trigger(event);
        DiagnosticsFrame* window = diagnosticsWindow();
        if (window) runLoopUntil([window] { return window->IsShownOnScreen(); }, std::chrono::seconds(5));
        return window;
    }
    static void untickAll(DiagnosticsFrame* window) {
        for (gw::CheckBox* box : {window->checkApplicationLog(), window->checkStatusLog(), window->checkCommsLog(),
                                  window->checkCalibration(), window->checkApplicationScreenshot()})
            box->SetValue(false);
    }

    vorn::testing_support::TempFolder m_folder;
    std::optional<FrameTestSettings> m_frameSettings;
    RecordingShell m_shell;
    gw::ShellLauncher* m_oldShell = nullptr;
    String m_oldLog;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> m_definition;
    wxWeakRef<AppMainFrame> m_frame;
};

TEST(DiagnosticsReportName, ASecondReportInTheSameSecondKeepsTheFirst) {
    vorn::testing_support::TempFolder folder;
    const String dir = vorn::fromFsPath(folder.path());
    const wxDateTime when(20, wxDateTime::Dec, 2026, 3, 4, 5);
    const String first = diagnosticsReportPath(dir, when);
    EXPECT_EQ(vorn::fileName(first), String("diagnostic-20261220T030405.zip"));
    std::ofstream(vorn::toFsPath(first)) << "x";
    const String second = diagnosticsReportPath(dir, when);
    EXPECT_EQ(vorn::fileName(second), String("diagnostic-20261220T030405-2.zip"));
    std::ofstream(vorn::toFsPath(second)) << "x";
    EXPECT_EQ(vorn::fileName(diagnosticsReportPath(dir, when)), String("diagnostic-20261220T030405-3.zip"));
}

TEST_F(Diagnostics, WithoutASessionTheReportHoldsTheVersionAndTheLog) {
    DiagnosticsFrame* window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle(), "Diagnostics");
    EXPECT_EQ(openWindow(), window) << "the command shows the same window again";
    window->setSession(nullptr);
    const String path = window->saveReport();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(vorn::fileName(path).StartsWith("diagnostic-"));
    EXPECT_EQ(vorn::fileName(vorn::directoryOf(path)), String("Diagnostics"));
    const std::vector<Entry> entries = readZip(path);
    ASSERT_EQ(names(entries), (std::vector<std::string>{"version.txt", "20261220T030000-1.log"}));
    EXPECT_EQ(std::string(entries[0].bytes.begin(), entries[0].bytes.end()), "Calvix\n" CALVIX_PROJECT_VERSION "\n");
    EXPECT_EQ(std::string(entries[1].bytes.begin(), entries[1].bytes.end()), "a log line\n");

    untickAll(window);
    EXPECT_EQ(names(readZip(window->saveReport())), (std::vector<std::string>{"version.txt"}));
}

// The button tells where the report went: the folder opener may be missing
// or show nothing, and the user is to send the file on.
TEST_F(Diagnostics, TheSaveButtonSaysWhereTheReportWasWritten) {
    DiagnosticsFrame* window = openWindow();
    ASSERT_NE(window, nullptr);
    std::string text;
    {
        vorn::AutomationCallScope call;
        wxCommandEvent click(wxEVT_BUTTON, window->saveButton()->GetId());
        click.SetEventObject(window->saveButton());
        window->saveButton()->GetEventHandler()->ProcessEvent(click);
        text = call.text();
    }
    const std::string lead = "The diagnostics report was saved as:\n";
    ASSERT_EQ(text.rfind(lead, 0), 0u) << text;
    const std::string path = text.substr(lead.size());
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    EXPECT_EQ(std::filesystem::path(path).parent_path().filename(), "Diagnostics");
    ASSERT_EQ(m_shell.calls.size(), 1u) << "its folder is opened as well";
    EXPECT_EQ(m_shell.calls[0].back(), std::filesystem::path(path).parent_path().string());
}

TEST_F(Diagnostics, WithASessionEveryTickedPartIsWrittenInOrder) {
    openCalibration();
    DiagnosticsFrame* window = openWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->session(), m_frame->session()) << "the window shows the frame's session";
    EcuMediator& mediator = *m_frame->ecuMediator();
    mediator.onReadSerialNumber(String("SN-0042"));
    mediator.statusMessages().post(String("Link up"), 0);

    const String path = window->saveReport();
    const std::vector<Entry> entries = readZip(path);
    const std::vector<std::string> expected = {"version.txt",      "serial.txt",          "ecu_identity.json",
                                               "comms_log.vcap.xz", "DIAGTEST.ZolTune",    "screenshot.png",
                                               "screenshot.print.png", "status_log.txt", "20261220T030000-1.log"};
    ASSERT_EQ(names(entries), expected);
    EXPECT_EQ(std::string(entries[1].bytes.begin(), entries[1].bytes.end()), "SN-0042");
    vorncom::EcuIdentity identity;
    EXPECT_TRUE(identity.parseJson(std::string(entries[2].bytes.begin(), entries[2].bytes.end())));
    EXPECT_EQ(identity.toJson(), m_frame->session()->identity().toJson());
    const std::string status(entries[7].bytes.begin(), entries[7].bytes.end());
    EXPECT_NE(status.find("Link up\r\n"), std::string::npos) << status;
    ASSERT_FALSE(m_shell.calls.empty()) << "the report's folder is opened";
    bool revealed = false;
    for (const std::string& argument : m_shell.calls.back())
        revealed = revealed || argument == std::string(vorn::directoryOf(path).ToUTF8());
    EXPECT_TRUE(revealed) << "the reveal was handed the report's folder";
    EXPECT_FALSE(vorn::fileExists(vorn::joinPath(vorn::directoryOf(path), String("status_log.txt"))));

    // The pictures: the screen copy shows the frame as the screen does.
    wxMemoryInputStream stream(entries[5].bytes.data(), entries[5].bytes.size());
    wxImage shot(stream, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(shot.GetSize(), m_frame->GetScreenRect().GetSize());
    window->Hide();
    m_frame->Raise();
    runLoopFor(std::chrono::milliseconds(100));
    const String again = window->saveReport();
    const std::vector<Entry> second = readZip(again);
    ASSERT_GE(second.size(), 6u);
    wxMemoryInputStream secondStream(second[5].bytes.data(), second[5].bytes.size());
    wxImage frameShot(secondStream, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(frameShot.IsOk());
    vorn::testing_support::ScreenPixels screen(m_frame);
    ASSERT_TRUE(screen.ok());
    const wxSize size = frameShot.GetSize();
    for (const wxPoint p : {wxPoint(size.x / 2, size.y / 2), wxPoint(10, size.y - 10), wxPoint(size.x - 10, 10)}) {
        const wxColour c = screen.at(p.x, p.y);
        EXPECT_NEAR(frameShot.GetRed(p.x, p.y), c.Red(), 8) << p.x << "," << p.y;
        EXPECT_NEAR(frameShot.GetGreen(p.x, p.y), c.Green(), 8) << p.x << "," << p.y;
        EXPECT_NEAR(frameShot.GetBlue(p.x, p.y), c.Blue(), 8) << p.x << "," << p.y;
    }
    EXPECT_NE(again, path) << "a second report in the same second keeps the first";
    EXPECT_TRUE(vorn::fileExists(path));
}

TEST_F(Diagnostics, UntickedBoxesLeaveOnlyTheSessionsIdentity) {
    openCalibration();
    DiagnosticsFrame* window = openWindow();
    ASSERT_NE(window, nullptr);
    m_frame->ecuMediator()->onReadSerialNumber(String("SN-7"));
    untickAll(window);
    EXPECT_EQ(names(readZip(window->saveReport())),
              (std::vector<std::string>{"version.txt", "serial.txt", "ecu_identity.json"}));
    // Without a serial number there is no serial entry.
    m_frame->ecuMediator()->onReadSerialNumber(String());
    EXPECT_EQ(names(readZip(window->saveReport())), (std::vector<std::string>{"version.txt", "ecu_identity.json"}));
}

TEST_F(Diagnostics, AFailedCalibrationSaveIsPostedAndTheReportGoesOn) {
    openCalibration();
    DiagnosticsFrame* window = openWindow();
    ASSERT_NE(window, nullptr);
    // A file where the calibration's folder belongs makes its save fail.
    const std::filesystem::path blocker = vorn::toFsPath(temporaryFolder()) / "cal";
    std::filesystem::remove_all(blocker);
    std::ofstream(blocker) << "not a folder";
    const std::vector<std::string> written = names(readZip(window->saveReport()));
    std::filesystem::remove(blocker);
    const std::vector<std::string> expected = {"version.txt",    "ecu_identity.json",    "comms_log.vcap.xz",
                                               "screenshot.png", "screenshot.print.png", "status_log.txt",
                                               "20261220T030000-1.log"};
    EXPECT_EQ(written, expected) << "the other entries are still written";
    const StatusMessage* last = m_frame->ecuMediator()->statusMessages().lastMessage();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::string(last->text.ToUTF8()).rfind("Failed to save calibration, code ", 0), 0u) << last->text;
    EXPECT_EQ(last->level, 3);
}

TEST_F(Diagnostics, TheWindowKeepsItsLayoutHelpAndFollowsTheStatusEnd) {
    DiagnosticsFrame* window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(vorn::helpIdOf(window->saveButton()), "DiagnosticsFrame/saveButton");
    EXPECT_EQ(vorn::helpIdOf(window->checkCalibration()), "DiagnosticsFrame/checkCalibration");
    EXPECT_EQ(vorn::helpIdOf(window->statusGrid()), "DiagnosticsFrame/status");
    for (gw::CheckBox* box : {window->checkApplicationLog(), window->checkStatusLog(), window->checkCommsLog(),
                              window->checkCalibration(), window->checkApplicationScreenshot()})
        EXPECT_TRUE(box->GetValue());
    EXPECT_TRUE(window->emailLink()->GetURL().StartsWith("mailto:"));
    EXPECT_TRUE(window->emailLink()->GetURL().EndsWith("?subject=Tech%20Support%20Query"));

    StatusMessageModel& messages = m_frame->ecuMediator()->statusMessages();
    for (int i = 0; i < 200; ++i) messages.addMessage(String::Format("Message %d", i), 0);
    gw::ModelGridAuto* grid = window->statusGrid();
    EXPECT_TRUE(runLoopUntil([grid] { return grid->isScrolledToBottom(); })) << "the grid follows new messages";
    grid->scrollTo(0, 0);
    EXPECT_TRUE(runLoopUntil([window] { return !window->followsStatusEnd(); })) << "scrolled up, it still follows";
    messages.addMessage(String("One more"), 0);
    runLoopFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(grid->isScrolledToBottom()) << "once the user scrolled up the grid stays";

    wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    runLoopFor(std::chrono::milliseconds(100));
    vorn::testing_support::ScreenPixels screen(window);
    if (screen.ok())
        screen.image().SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/diagnostics-window.png", wxBITMAP_TYPE_PNG);

    // The geometry is kept when the window goes.
    window->SetSize(60, 70, 520, 540);
    window->Destroy();
    // A busy machine may take longer than one short turn to destroy it.
    EXPECT_TRUE(runLoopUntil([] { return diagnosticsWindow() == nullptr; }, std::chrono::seconds(30)));
    EXPECT_FALSE(m_frameSettings->settings().value(String("DiagnosticsFrame/geometry")).toString().empty());
}

// Escape, typed on the keyboard into the window, closes it as it closes the
// About box.
TEST_F(Diagnostics, EscapeClosesTheWindow) {
    DiagnosticsFrame* window = openWindow();
    ASSERT_NE(window, nullptr);
    vorn::testing_support::PointerFocus pointer(window);
    window->Raise();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(window->saveButton()));
    wxUIActionSimulator().Char(WXK_ESCAPE);
    EXPECT_TRUE(runLoopUntil([] { return diagnosticsWindow() == nullptr; }, std::chrono::seconds(5)))
        << "Escape left the window open";
}

// Opened as the side bar's button opens it, after the click, from the main
// window that holds the keyboard: the window takes the focus, so Escape
// typed at once closes it.
TEST_F(Diagnostics, OpenedAfterAClickInTheMainWindowItTakesTheKeyboard) {
    vorn::testing_support::PointerFocus pointer(m_frame);
    ASSERT_TRUE(vorn::testing_support::focusIntoAndWait(m_frame));
    // A button of the main window's own: the command runs once the click has
    // been handled, as the side bar's buttons run theirs.
    auto* button = new gw::Panel(m_frame);
    button->SetSize(m_frame->GetClientSize().x / 2, m_frame->GetClientSize().y / 2, 60, 40);
    gw::restackOnTop(button);
    button->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
        event.Skip();
        m_frame->CallAfter([this] {
            gw::ActionEventArgs args;
            m_frame->actions()->helpDiagnostics.trigger(args);
        });
    });
    ASSERT_TRUE(runLoopUntil([button] { return button->IsShownOnScreen(); }, std::chrono::seconds(30)));
    const wxPoint onButton = button->GetScreenRect().GetPosition() + wxPoint(20, 20);
    vorn::testing_support::movePointerTo(onButton);
    ASSERT_EQ(vorn::testing_support::topWindowRectAt(onButton).Contains(onButton), true);
    wxUIActionSimulator().MouseClick();
    ASSERT_TRUE(runLoopUntil([] { return diagnosticsWindow() && diagnosticsWindow()->IsShownOnScreen(); },
                             std::chrono::seconds(30)));
    EXPECT_TRUE(runLoopUntil([] { return vorn::testing_support::focusReached(diagnosticsWindow()); },
                             std::chrono::seconds(30)))
        << "the keyboard stayed with the main window";
    wxUIActionSimulator().Char(WXK_ESCAPE);
    EXPECT_TRUE(runLoopUntil([] { return diagnosticsWindow() == nullptr; }, std::chrono::seconds(30)))
        << "Escape left the window open";
}

// Help > Diagnostics shows the live comms beside the status messages, in a
// monitor of the window's own: the views' comms monitor stays where it is.
TEST_F(Diagnostics, TheCommsPaneShowsTheLiveCaptureInAMonitorOfItsOwn) {
    const DiagnosticsFrame::CommsPaneFactory before = DiagnosticsFrame::setCommsPaneFactory({});
    installDiagnosticsCommsMonitor();
    ASSERT_NO_FATAL_FAILURE(openCalibration());
    DiagnosticsFrame* window = openWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->commsLabel(), nullptr);
    EXPECT_EQ(window->commsLabel()->GetLabel(), "Comms");
    auto* monitor = dynamic_cast<vorn::CommsMonitorPanel*>(window->commsWindow());
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(runLoopUntil([monitor] { return monitor->IsShownOnScreen(); }, std::chrono::seconds(30)));
    EXPECT_EQ(vorn::helpIdOf(monitor), "DiagnosticsFrame/comms");
    EXPECT_EQ(vorn::helpIdOf(window->commsLabel()), "DiagnosticsFrame/commsLabel");
    EXPECT_NE(vorn::CommsMonitorPanel::existing(), monitor) << "not the process's monitor";
    ASSERT_TRUE(commsCapture().file);
    EXPECT_EQ(monitor->currentCapture(), commsCapture().file);
    EXPECT_EQ(monitor->list()->capture(), commsCapture().file) << "the list shows the live traffic";
    window->Destroy();
    EXPECT_TRUE(runLoopUntil([] { return diagnosticsWindow() == nullptr; }, std::chrono::seconds(30)));
    DiagnosticsFrame::setCommsPaneFactory(before);
}

}  // namespace
