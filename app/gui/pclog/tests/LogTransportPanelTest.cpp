// The log transport panel under the real toolkit: a small PC log chosen in
// it plays into a session of the simulated ECU through the real comms
// facade, and the panel's buttons, its configuration dialog, its two files
// and its error texts behave as a user sees them.
#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/core/PcLoggingServices.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/pclog/LogChannelMappingPanel.h"
#include "app/gui/pclog/LogTraceModel.h"
#include "app/gui/pclog/LogTransportConfigDialog.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/ScreenPoints.h"
#include "app/gui/pclog/LogTransportPanel.h"
#include "app/gui/pclog/LogViewPanel.h"
#include "app/gui/pclog/PcLogging.h"
#include "app/gui/pclog/tests/UserSettingsScope.h"
#include "app/testsupport/pclog/PlaybackLogs.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/Parameter.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Model.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/FileBrowseLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"
#include "logdata/config/gui/LogViewOptionsPanel.h"
#include "logdata/files/LogFile.h"
#include "logdata/formats/LogFileTypes.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/LogTrace.h"
#include "logdata/view/gui/LogLaneConfigPanel.h"
#include "logdata/view/gui/LogViewImpl.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace fx = vorncom::simfixture;
using namespace std::chrono_literals;
using testing_support::runLoopUntil;

// The conversion is to UTF-8 and not to the locale's encoding, so comparisons with the literals
// below give the same result under any locale.
std::string utf8(const wxString& s) { return std::string(s.utf8_str()); }

// The window as it stands on the screen.
wxBitmap grab(wxWindow* window) {
    // Paints whatever is still waiting to be drawn first. The copy below reads the screen, so a
    // change not yet painted would be missing from the picture.
    window->Update();
    const wxRect rect = window->GetScreenRect();
    wxBitmap shot(rect.GetSize());
    wxMemoryDC target(shot);
    wxScreenDC screen;
    target.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    // Takes the bitmap out of the memory DC before it is handed back; wxWidgets does not allow a
    // bitmap that is still selected into a DC to be used freely elsewhere.
    target.SelectObject(wxNullBitmap);
    return shot;
}

// Creates the folder with any missing parents, then writes the picture as a PNG. A failed write is
// an EXPECT, so it fails the test but lets the steps after it run.
void saveScreenshot(const wxBitmap& bitmap, const char* name) {
    const wxString folder(PCLOG_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(bitmap.ConvertToImage().SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG));
}

// The loop button's top-left pixel, where the icon leaves the background.
wxColour cornerOf(wxWindow* button) {
    const wxImage image = grab(button).ConvertToImage();
    return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
}

wxPoint centreOf(wxWindow* window) { return window->GetScreenRect().GetPosition() + window->GetSize() / 2; }

// Clicks with the real pointer, as a user would, so the window has to be visible, enabled and not
// covered by another one. The click's effect arrives through the event loop later. That is why
// callers follow it with runLoopUntil and do not check straight away.
void click(wxWindow* window) {
    // Under a window manager a frame just mapped is placed a moment later:
    // the click waits until the server has the window where the toolkit has it.
    wxWindow* top = wxGetTopLevelParent(window);
    // Four conditions hold together before the pointer moves: the control is shown, it is enabled,
    // its top-level window has been placed, and the server's window under the control's centre
    // covers that whole top-level window. The last one catches another window lying on top or a
    // frame still at its old place.
    runLoopUntil([&] {
        return window->IsShownOnScreen() && window->IsEnabled() && testing_support::placedOnScreen(top) &&
               testing_support::topWindowRectAt(centreOf(window)).Contains(top->GetScreenRect());
    });
    // The centre is worked out after the wait, since the frame may have moved while the loop ran.
    // A point taken earlier could lie outside the control by now.
    const wxPoint centre = centreOf(window);
    wxUIActionSimulator mouse;
    mouse.MouseMove(centre);
    // A simulated click lands wherever the pointer is at that moment, and the simulated move takes
    // effect a little later. Without this wait the click could go to the old position.
    runLoopUntil([&] { return wxGetMousePosition() == centre; });
    mouse.MouseClick();
}

// What the simulated ECU's listeners hear of one channel: value by time.
struct Probe {
    Probe(vorncom::CommsApi& api, vorncom::Parameter* channel) : api(api) {
        // The callback keeps a pointer to this Probe and writes into its map, so a Probe has to
        // stay at one address for as long as it listens. Copying one would leave the callback
        // writing into the first object, and both destructors would remove the listener.
        callback = std::make_shared<vorncom::DataListenerCallback>([this, channel](const vorncom::DataNotification& n) {
            // Turns the notified bytes back into the channel's own value, so tests compare plain
            // numbers such as 120 and not raw ECU data. The map is keyed by time: a second
            // notification with the same time replaces the first value.
            heard[n.timeUs] = channel->fromEcuRaw(vorncom::EcuRaw::fromBytes(n.bytes, int(n.range.size))).toDouble();
        });
        listener.callback = callback;
        listener.range = channel->dataRef();
        listener.passive = true;
        api.listeners().add(listener);
        api.updateListeners();
    }
    // Unregisters before the map and the callback are destroyed, so no notification can arrive for
    // a dead object. The API has to outlive the Probe, which holds here because a Probe is a local
    // of a test body and the simulator is a member of the fixture.
    ~Probe() {
        api.listeners().remove(listener);
        api.updateListeners();
    }
    // The comparison is exact, with no tolerance. The values looked for, such as 120, 300 and 330,
    // are whole numbers that a double holds exactly; a scaled value with an inexact fraction would
    // need a different test.
    bool heardValue(double value) const {
        for (const auto& [time, v] : heard)
            if (v == value) return true;
        return false;
    }
    vorncom::CommsApi& api;
    std::shared_ptr<vorncom::DataListenerCallback> callback;
    vorncom::DataListener listener;
    std::map<uint64_t, double> heard;
};

// Gives each test a simulated ECU, a session on it, one short log on disk and a frame to put the
// panel in. Members are destroyed in reverse order, so the frame goes first, then the session, and
// the simulator after it. LogTransportEndToEnd below is an alias of this class: its tests share
// the fixture but are reported under a suite name of their own.
class LogTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        yev::registerLogFormats();
        // The panel writes its settings file when it is destroyed and reads it back on its first
        // session, and it keeps mappings in the other file when the log changes. Files left by an
        // earlier test would therefore change this one. Removing a file that does not exist is not
        // an error.
        std::filesystem::remove(LogTransportPanel::settingsFilePath().utf8_string());
        std::filesystem::remove(LogTransportPanel::mappingsFilePath().utf8_string());
        // "Run Time" feeds the ECU channel of that name; the values are ticks/10 + 100.
        playbacktest::LogChannelPlan plan{"Run Time", {}};
        // Fifty samples ten milliseconds apart: times 0 to 490 and values 100 to 149. The value
        // tells the time it was played from. At 200 ms, i is 20 and the value is 120, which the
        // cursor test relies on.
        for (uint64_t i = 0; i < 50; ++i) plan.samples.push_back({i * 10, 100 + i});
        logPath = String::FromUTF8(folder.file("played.ZolPcLog").c_str());
        ASSERT_TRUE(playbacktest::writePlaybackLog(logPath, {plan}));
        // Zero is the success value of open. A failed ASSERT in SetUp skips the test body, but
        // TearDown still runs, so TearDown has to cope with a missing panel and an empty session.
        ASSERT_EQ(sim.open(), 0u);
        // A borrowed pointer into the simulator's definition, valid as long as the simulator is.
        // Tests compare links with it by address, which tells this very channel from another one
        // with the same name.
        runTime = findMappedChannel(sim.definition.get(), String("Run Time"));
        ASSERT_NE(runTime, nullptr);
        session = std::make_unique<Session>(&sim.ecu(), nullptr, Session::kPrivate);
    }

    // The panel is the single instance of the process, here given the frame as its parent. The
    // sizer lays it out over the frame, so its buttons have a real size and place for the pointer
    // to hit. The session is set last, and that is when saved settings are read. SetSizer discards
    // the frame's previous sizer, so a test may delete the panel and call this again.
    LogTransportPanel* makePanel() {
        LogTransportPanel* panel = LogTransportPanel::instance(top.frame);
        top.frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        top.frame->GetSizer()->Add(panel, 1, wxEXPAND);
        top.frame->Layout();
        panel->setSession(session.get());
        return panel;
    }

    // Loading goes on in the event loop after chooseLog returns, so this runs the loop for up to
    // ten seconds. False means the wanted log did not become the current one in that time, either
    // because it was slow or because it was refused. With the same path already loaded, the
    // condition is met at once.
    bool loadLog(LogTransportPanel* panel, const String& path) {
        panel->chooseLog(path);
        // The log before stays loaded until the new one has loaded.
        return runLoopUntil([&] { return panel->isLogLoaded() && panel->fileName() == path; }, 10s);
    }

    void TearDown() override {
        // The panel holds a bare pointer to the session, so it is deleted before the session is
        // released. Asking for the existing instance, and not for a new one, means a test that
        // made no panel or deleted its own gets nothing to delete here.
        if (LogTransportPanel* panel = LogTransportPanel::existing()) delete panel;
        session.reset();
    }

    testing_support::TempFolder folder{"calvix-transport"};
    String logPath;
    fx::SimEcu sim{fx::makeDefinition()};
    // Not owned; it belongs to the simulator's definition.
    vorncom::Parameter* runTime = nullptr;
    std::unique_ptr<Session> session;
    testing_support::TestFrame top{"log transport", wxSize(700, 400)};
};

using LogTransportEndToEnd = LogTransportTest;

// The remembered log folder is the folder the next choice starts in, for
// the transport panel as for the other windows that choose logs.
TEST_F(LogTransportTest, AChosenLogsFolderIsWhereTheNextChoiceStarts) {
    pclogtest::UserSettingsScope scope;
    const String folderOfLog = String(wxFileName(wxString(logPath)).GetPath());
    ::appSettings().user.lastLog = String();
    std::vector<String> startFolders;
    // Takes the place of the native file dialog, which a test could not operate. It notes the
    // folder the dialog would have opened in, then answers as if the user had picked the played
    // log and pressed OK. The chooser in use before is kept and put back at the end.
    const gui::wx::FileDialogChooser previous = gui::wx::setFileDialogChooser(
        [&](gui::wx::FileDialog& fileDialog, gui::wx::FileDialogChoice& choice) {
            startFolders.push_back(String(fileDialog.GetDirectory()));
            choice.paths = {logPath};
            choice.directory = folderOfLog;
            return int(wxID_OK);
        });
    LogTransportPanel* panel = makePanel();
    click(panel->chooser()->browseButton());
    ASSERT_TRUE(runLoopUntil([&] { return panel->isLogLoaded(); }, 10s));
    EXPECT_EQ(::appSettings().user.lastLog, folderOfLog) << "the chosen log's folder, not the file";
    // The same log is picked a second time, because what counts is the folder the dialog starts
    // in. The first start folder is recorded but not checked; the second one has to be the folder
    // remembered from the first choice.
    click(panel->chooser()->browseButton());
    ASSERT_TRUE(runLoopUntil([&] { return startFolders.size() == 2; }, 30s));
    EXPECT_EQ(startFolders[1], folderOfLog);
    gui::wx::setFileDialogChooser(previous);
}

TEST_F(LogTransportEndToEnd, AChosenLogPlaysStopsRewindsAndClosesThroughTheButtons) {
    LogTransportPanel* panel = makePanel();
    EXPECT_TRUE(panel->looping()) << "looping is on when the panel is made";
    EXPECT_TRUE(panel->handler().loop());
    // Made before the log is loaded, so it listens from the very first sample played. It is a
    // local, so it stops listening before TearDown deletes the panel.
    Probe probe(sim.api(), runTime);
    ASSERT_TRUE(loadLog(panel, logPath));
    EXPECT_EQ(panel->fileName(), logPath);
    ASSERT_EQ(panel->mappings().size(), 1u);
    EXPECT_EQ(panel->mappings()[0].linked, runTime) << "the defaults link by name";

    // The configuration dialog's grid edits the multiplier; OK closes it.
    click(panel->configureButton());
    ASSERT_TRUE(runLoopUntil([&] { return panel->configDialog() && panel->configDialog()->IsShown(); }));
    {
        // It opens at a size that shows its content, and the lanes page's
        // picture buttons carry pictures and say what they do.
        LogTransportConfigDialog* dialog = panel->configDialog();
        for (wxWindow* page : std::initializer_list<wxWindow*>{dialog->lanesPage(), dialog->mappingsPage()}) {
            const wxSize need = page->GetBestSize();
            const wxSize has = page->GetSize();
            EXPECT_GE(has.x, need.x) << "a page is " << has.x << " wide, its content needs " << need.x;
            EXPECT_GE(has.y, need.y) << "a page is " << has.y << " high, its content needs " << need.y;
        }
        yev::LogLaneConfigPanel* lanes = dialog->lanesPage();
        for (wxButton* button : {lanes->addLaneButton(), lanes->addChannelButton()}) {
            EXPECT_TRUE(button->GetBitmap().IsOk() && button->GetBitmap().GetWidth() > 1) << "a picture";
            EXPECT_FALSE(button->GetToolTipText().IsEmpty()) << "a tool tip";
        }
        for (const char* picture : {"add-lane.png", "log-channel-add.png"})
            EXPECT_TRUE(gui::wx::findPngSilently(String(picture)).hasSource()) << picture << " is shipped";
        EXPECT_EQ(utf8(lanes->addLaneButton()->GetToolTipText()), "Add Lane");
        EXPECT_EQ(utf8(lanes->addChannelButton()->GetToolTipText()), "Add Channels...");
    }
    LogChannelMappingPanel* page = panel->configDialog()->mappingsPage();
    ASSERT_EQ(page->model().count(), 1);
    EXPECT_EQ(utf8(page->model().text(ModelIndex(0, 1), DisplayRole)), "Run Time");
    // Column 1 of the mapping grid is the linked channel, column 2 the multiplier and column 3 the
    // offset. Text that is not a number is refused by setData, and the offset checked below is
    // still zero. The edits show up in the panel's own mappings while the dialog is open, before
    // OK.
    ASSERT_TRUE(page->model().setData(ModelIndex(0, 2), DisplayRole, Variant(String("3"))));
    EXPECT_FALSE(page->model().setData(ModelIndex(0, 3), DisplayRole, Variant(String("two")))) << "not a number";
    EXPECT_EQ(panel->mappings()[0].multiplier, 3.0);
    EXPECT_EQ(panel->mappings()[0].offset, 0.0);
    // The lanes page puts the played channel into the panel's own log view,
    // and the options page edits that view.
    panel->configDialog()->lanesPage()->addChannels({String("Run Time")});
    // A reference into the panel's view, not into the dialog, so it stays usable after the dialog
    // has closed.
    yev::LogViewImpl& view = panel->logView()->view();
    ASSERT_GE(view.laneCount(), 1u);
    bool shown = false;
    for (std::size_t i = 0; i < view.laneCount(); ++i)
        for (const auto& trace : view.lane(i)->traces()) shown = shown || trace->config().channel == String("Run Time");
    EXPECT_TRUE(shown) << "the added channel is a trace of the transport panel's view";
    ASSERT_NE(panel->configDialog()->optionsPage(), nullptr);
    const bool markers = view.showMarkers();
    // The options page has index 2, after the lanes and the mappings. A page that is not selected
    // is not on the screen, and a pointer click needs its check box there, so the page is selected
    // and waited for first.
    panel->configDialog()->tabs()->select(2);
    vorn::gui::wx::CheckBox* box = panel->configDialog()->optionsPage()->checkBox(yev::LogViewOptionsPanel::ShowMarkers);
    ASSERT_TRUE(runLoopUntil([&] { return box->IsShownOnScreen(); }));
    click(box);
    // The setting is compared with its value before the click, so the check holds whether markers
    // start out shown or hidden.
    ASSERT_TRUE(runLoopUntil([&] { return view.showMarkers() != markers; }));
    click(panel->configDialog()->okButton());
    // The panel's dialog pointer turns null once the dialog is gone. Pointers into the dialog's
    // pages, such as the check box above, must not be used after this.
    ASSERT_TRUE(runLoopUntil([&] { return !panel->configDialog(); }));

    // The log is about half a second long. Looping is still on here, so playback starts over at
    // the end and cannot run out before Stop is clicked.
    click(panel->playButton());
    ASSERT_TRUE(runLoopUntil([&] { return panel->playing(); }, 10s));
    EXPECT_FALSE(panel->playButton()->IsEnabled());
    EXPECT_TRUE(panel->stopButton()->IsEnabled());
    EXPECT_TRUE(sim.api().anyHandlerActive()) << "the session counts as live while the log plays";
    // The sample at 100 ms has the value 110; with the multiplier 3 and the offset 0 it reaches
    // the listener as 330. The unscaled log ends at 149, so 330 can be heard only if the
    // multiplier edited in the dialog was applied.
    ASSERT_TRUE(runLoopUntil([&] { return probe.heardValue(3.0 * 110); }, 10s)) << "scaled values reach the ECU's listeners";

    click(panel->stopButton());
    ASSERT_TRUE(runLoopUntil([&] { return !panel->playing(); }));
    // Stop pauses the handler and does not end it, so the position is kept for the next Play. Even
    // so, the API reports no active handler while paused, and the session no longer counts as
    // live.
    EXPECT_TRUE(panel->handler().isPaused());
    EXPECT_TRUE(panel->playButton()->IsEnabled());
    EXPECT_FALSE(sim.api().anyHandlerActive());

    click(panel->rewindButton());
    ASSERT_TRUE(runLoopUntil([&] { return utf8(panel->positionLabel()->GetLabel()) == "00:00.000"; }));
    EXPECT_TRUE(probe.heardValue(300.0)) << "rewinding while paused shows the first sample";

    saveScreenshot(grab(panel), "log_transport_looping.png");
    // The highlighted form on the screen: the corner shows the fill.
    EXPECT_NE(cornerOf(panel->loopButton()), cornerOf(panel->rewindButton()));
    click(panel->loopButton());
    ASSERT_TRUE(runLoopUntil([&] { return !panel->looping(); }));
    EXPECT_FALSE(panel->handler().loop());
    // The button's own picture: the highlight's fill is gone from its corner.
    const wxImage plain = panel->loopButton()->GetBitmap().ConvertToImage();
    ASSERT_TRUE(plain.IsOk());
    EXPECT_TRUE(plain.HasAlpha() && plain.GetAlpha(0, 0) == 0) << "no highlight fill once looping is off";
    saveScreenshot(grab(panel), "log_transport_not_looping.png");

    // Play resumes the paused playback.
    click(panel->playButton());
    ASSERT_TRUE(runLoopUntil([&] { return panel->playing(); }));
    EXPECT_FALSE(panel->handler().isPaused());

    // Closing works directly, without the event loop, so the checks follow at once. It ends
    // playback, clears the chooser's path and closes the handler.
    panel->closeLog();
    EXPECT_FALSE(panel->isLogLoaded());
    EXPECT_FALSE(panel->playing());
    EXPECT_TRUE(panel->chooser()->path().empty());
    EXPECT_FALSE(panel->handler().isOpen());
    // Calling play without a log has to be harmless: it returns without starting anything.
    panel->play();
    EXPECT_FALSE(panel->playing()) << "after Close there is nothing to play";
}

// However the manager frames it, and however often it opens, the dialog
// keeps the size that shows its pages: the lanes page's buttons keep their
// height and each page its content.
TEST_F(LogTransportEndToEnd, TheConfigurationDialogOpensWholeEachTime) {
    LogTransportPanel* panel = makePanel();
    ASSERT_TRUE(loadLog(panel, logPath));
    // Each round opens a new dialog and closes it again, so a size carried over or lost between
    // openings would show up in a later round. The trace message names the round that failed.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("opening " + std::to_string(round + 1));
        click(panel->configureButton());
        ASSERT_TRUE(runLoopUntil([&] { return panel->configDialog() && panel->configDialog()->IsShownOnScreen(); }, 10s))
            << "Configure at " << centreOf(panel->configureButton()).x << "," << centreOf(panel->configureButton()).y
            << " enabled " << panel->configureButton()->IsEnabled() << ", pointer at " << wxGetMousePosition().x << ","
            << wxGetMousePosition().y << ", frame at " << top.frame->GetScreenRect().x << "," << top.frame->GetScreenRect().y
            << " " << top.frame->GetSize().x << "x" << top.frame->GetSize().y << ", the server's window there "
            << testing_support::topWindowRectAt(centreOf(panel->configureButton())).x << ","
            << testing_support::topWindowRectAt(centreOf(panel->configureButton())).y << " dialog "
            << (panel->configDialog() ? "made" : "none");
        LogTransportConfigDialog* dialog = panel->configDialog();
        yev::LogLaneConfigPanel* lanes = dialog->lanesPage();
        // Used as a wait condition, because the window manager may resize and move the frame for
        // some time after it is mapped. It holds once the lanes page has at least its best size,
        // the add button has a height, the dialog has at least its minimum size, and the server's
        // window under Ok covers the dialog.
        const auto whole = [&] {
            const wxSize need = lanes->GetBestSize();
            const wxSize has = lanes->GetSize();
            return has.x >= need.x && has.y >= need.y && lanes->addChannelButton()->GetSize().y > 0 &&
                   dialog->GetSize().x >= dialog->GetMinSize().x && dialog->GetSize().y >= dialog->GetMinSize().y &&
                   // and the server has the frame where the toolkit has it, so a click lands on its Ok.
                   testing_support::topWindowRectAt(centreOf(dialog->okButton())).Contains(dialog->GetScreenRect());
        };
        EXPECT_TRUE(runLoopUntil(whole, 10s))
            << "the lanes page is " << lanes->GetSize().x << "x" << lanes->GetSize().y << ", its content needs "
            << lanes->GetBestSize().x << "x" << lanes->GetBestSize().y << ", the dialog is " << dialog->GetSize().x
            << "x" << dialog->GetSize().y << ", at least " << dialog->GetMinSize().x << "x" << dialog->GetMinSize().y;
        // Checked apart from the present size: a large dialog could show the page whole and still
        // allow itself to be made too small. The minimum has to cover the page's content in both
        // directions.
        const wxSize least = dialog->GetMinSize();
        EXPECT_GE(least.x, lanes->GetBestSize().x) << "the manager is told the least size that shows the page";
        EXPECT_GE(least.y, lanes->GetBestSize().y);
        click(dialog->okButton());
        // The failure text reads from the dialog pointer, and it is built only if the wait failed,
        // that is, while the panel still has its dialog. After a success the pointer is stale, and
        // the next round fetches a new one.
        ASSERT_TRUE(runLoopUntil([&] { return !panel->configDialog(); }, 10s))
            << "Ok at " << centreOf(dialog->okButton()).x << "," << centreOf(dialog->okButton()).y << ", the server's window there "
            << testing_support::topWindowRectAt(centreOf(dialog->okButton())).x << ","
            << testing_support::topWindowRectAt(centreOf(dialog->okButton())).y;
    }
}

TEST_F(LogTransportTest, ACursorMovedWhileStoppedStartsPausedThereAndShowsTheValue) {
    LogTransportPanel* panel = makePanel();
    Probe probe(sim.api(), runTime);
    ASSERT_TRUE(loadLog(panel, logPath));
    // Declared before the connection that fills it, and filled while seekMilliseconds runs, since
    // the event loop is not run between the seek and the check.
    std::vector<uint32_t> statuses;
    SignalConnection watch =
        session->commsStatusChanged.connect([&](const vorncom::CommsStatus& s) { statuses.push_back(s.word); });
    // Nothing plays yet, so the seek itself has to start the handler and pause it at the new
    // place. It does so within the call, and the state, the label and the delivered value are
    // checked without waiting.
    panel->seekMilliseconds(200);
    // Views re-read whether the ECU is live on the start and on the pause.
    EXPECT_GE(statuses.size(), 2u);
    // The words were recorded during the start and the pause and are compared with the status
    // afterwards. Listeners must therefore have been given the final word both times, not one that
    // was true only for a moment.
    for (uint32_t word : statuses) EXPECT_EQ(word, sim.api().statusWord());
    EXPECT_TRUE(panel->handler().isRunning());
    // Running and paused hold together here, while playing is false: the panel counts as playing
    // only when the handler moves on.
    EXPECT_TRUE(panel->handler().isPaused());
    EXPECT_FALSE(panel->playing());
    EXPECT_EQ(utf8(panel->positionLabel()->GetLabel()), "00:00.200");
    // 200 ms is sample 20, so the value is 100 + 20 = 120 under the default mapping. The log is
    // not scaled in this test.
    EXPECT_TRUE(probe.heardValue(120.0)) << "the sample at 200 ms is delivered at once";
}

TEST_F(LogTransportTest, PlayWithoutALinkDoesNothingAndDuplicatesWarnUntilTheDialogAcknowledges) {
    LogTransportPanel* panel = makePanel();
    playbacktest::LogChannelPlan first{"Run Time", {{0, 1}, {10, 2}}};
    playbacktest::LogChannelPlan second{"Hours", {{0, 3}, {10, 4}}};
    const String twoChannels = String::FromUTF8(folder.file("two.ZolPcLog").c_str());
    ASSERT_TRUE(playbacktest::writePlaybackLog(twoChannels, {first, second}));
    ASSERT_TRUE(loadLog(panel, twoChannels));
    // With an empty list no channel of the log leads anywhere, so play returns without starting,
    // and without a box to answer.
    panel->setMappings({});
    panel->play();
    EXPECT_FALSE(panel->playing());

    LogChannelMapping a, b;
    a.source = String("Run Time");
    b.source = String("Hours");
    // Two sources into one ECU channel would overwrite each other's values during playback. This
    // is the duplicate case that play refuses until it has been acknowledged.
    a.linked = b.linked = runTime;
    panel->setMappings({a, b});
    {
        // While this scope is open, the boxes the panel raises leave their text in it and the
        // calls return with nobody there to click. The block ends the scope, so the next one
        // collects only its own text.
        AutomationCallScope scope;
        panel->play();
        EXPECT_FALSE(panel->playing());
        EXPECT_NE(scope.text().find("Duplicate Channel Mappings"), std::string::npos) << scope.text();
        // The warning lists one line per clashing mapping, the source first and the ECU channel
        // after the arrow, in the order of the mappings.
        EXPECT_NE(scope.text().find("Run Time => Run Time\nHours => Run Time\n"), std::string::npos);
    }
    panel->openConfiguration();
    ASSERT_NE(panel->configDialog(), nullptr);
    {
        AutomationCallScope scope;
        // Accepting the dialog with duplicates in it shows the warning once more and then counts
        // as the user's consent. Calling play alone does not give that consent.
        panel->configDialog()->accept();
        EXPECT_NE(scope.text().find("Duplicate Channel Mappings"), std::string::npos) << "OK warns too";
    }
    EXPECT_TRUE(panel->duplicatesAcknowledged());
    panel->play();
    EXPECT_TRUE(panel->playing()) << "acknowledged duplicates no longer block";
    panel->stop();
    // The list is the same as before, and the acknowledgement is still dropped. Any replacement
    // counts, whether or not it changes something, so code that sets mappings and wants to keep
    // the consent has to set it again afterwards.
    panel->setMappings(panel->mappings());
    EXPECT_FALSE(panel->duplicatesAcknowledged()) << "a replacement asks again";
}

TEST_F(LogTransportTest, TheMappingPageShowsOneRowPerChannelNameAndItsEditsReachTheHandler) {
    LogTransportPanel* panel = makePanel();
    playbacktest::LogChannelPlan run{"Run Time", {{0, 1}, {10, 2}}};
    playbacktest::LogChannelPlan hours{"Hours", {{0, 3}, {10, 4}}};
    const String path = String::FromUTF8(folder.file("repeated.ZolPcLog").c_str());
    // Three channels are written, two of them with the same name. Mappings are found by name, so
    // the repeated one shares a single mapping and the log yields two.
    ASSERT_TRUE(playbacktest::writePlaybackLog(path, {run, hours, run}));
    ASSERT_TRUE(loadLog(panel, path));
    ASSERT_EQ(panel->mappings().size(), 2u) << "a repeated channel name gets one default mapping";
    click(panel->configureButton());
    ASSERT_TRUE(runLoopUntil([&] { return panel->configDialog() && panel->configDialog()->IsShown(); }));
    // Lanes come first; the mappings are the second page.
    EXPECT_TRUE(panel->configDialog()->lanesPage()->IsShownOnScreen());
    panel->configDialog()->tabs()->select(1);
    LogChannelMappingPanel* page = panel->configDialog()->mappingsPage();
    ASSERT_TRUE(runLoopUntil([&] { return page->IsShownOnScreen(); }));
    ASSERT_EQ(page->model().count(), 2);

    // The page keeps the last mapping of each shown channel, and none of a
    // channel the log does not have.
    LogChannelMapping early, late, absent;
    early.source = late.source = String("Hours");
    early.multiplier = 2;
    late.multiplier = 5;
    absent.source = String("Nope");
    // The page has the rows Run Time and Hours, in the log's order. Of the two Hours entries the
    // later one wins, so its multiplier is 5; the entry for Nope has no row and is dropped. Run
    // Time was not in the list, so its row comes back unlinked and not missing.
    page->setMappings({early, late, absent});
    const LogChannelMappings shown = page->mappings();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].source, String("Run Time"));
    EXPECT_EQ(shown[0].linked, nullptr);
    EXPECT_EQ(shown[1].multiplier, 5.0);

    struct LinkCase {
        const char* typed;
        bool taken;
        bool linked;
    };
    // The cases build on each other, so their order matters. The first links row 1 in spite of the
    // lower-case spelling. The second name is unknown and is refused, and the link from the first
    // case stays. The empty text is accepted and takes the link away.
    for (const LinkCase& c : {LinkCase{"run time", true, true}, LinkCase{"No Such Channel", false, true},
                              LinkCase{"", true, false}}) {
        EXPECT_EQ(page->setLinked(1, String(c.typed)), c.taken) << c.typed;
        EXPECT_EQ(panel->mappings()[1].linked != nullptr, c.linked) << c.typed;
        // The stored name is the channel's own spelling, "Run Time", and not the typed "run time".
        // It is emptied together with the link.
        EXPECT_EQ(panel->mappings()[1].parameter, c.linked ? String("Run Time") : String()) << c.typed;
    }
    EXPECT_FALSE(panel->duplicatesAcknowledged()) << "an edit asks again";

    EXPECT_GE(page->grid()->GetSize().y, page->FromDIP(240)) << "the grid fills the page";
    click(page->clearButton());
    // Clearing empties the panel's list, while the page goes on listing the log's channels. The
    // two sizes differ on purpose: the panel holds mappings, the page holds one row per channel.
    ASSERT_TRUE(runLoopUntil([&] { return panel->mappings().empty(); }));
    EXPECT_EQ(page->model().count(), 2) << "the rows stay, unlinked";
    EXPECT_EQ(page->mappings()[0].linked, nullptr);
    panel->play();
    EXPECT_FALSE(panel->playing()) << "nothing linked, nothing played";

    click(page->resetButton());
    ASSERT_TRUE(runLoopUntil([&] { return panel->mappings().size() == 2u; }));
    EXPECT_EQ(panel->mappings()[0].linked, runTime);
    EXPECT_EQ(page->mappings()[0].linked, runTime);

    // Saved and read back through the page, the handler gets the same list.
    ASSERT_TRUE(page->setMultiplier(0, String("0.5")));
    ASSERT_TRUE(page->setOffset(0, String("-7")));
    const String file = String::FromUTF8(folder.file("page.vxcs").c_str());
    page->saveFile(file);
    // A copy, since the panel's list is emptied by the next line. Clearing before the file is read
    // also makes sure the values compared below come from the file and were not simply left in
    // place.
    const LogChannelMappings saved = panel->mappings();
    page->clearMappings();
    page->loadFile(file);
    // The file keeps a linked mapping under its channel's name.
    for (const LogChannelMappings& read : {panel->mappings(), page->mappings()}) {
        // An ASSERT, because the loop below indexes both lists and must not run past the shorter
        // one.
        ASSERT_EQ(read.size(), saved.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].source, saved[i].source) << i;
            EXPECT_EQ(read[i].linked, saved[i].linked) << i;
            EXPECT_EQ(read[i].parameter, saved[i].linked ? String(saved[i].linked->name()) : saved[i].parameter) << i;
            EXPECT_EQ(read[i].multiplier, saved[i].multiplier) << i;
            EXPECT_EQ(read[i].offset, saved[i].offset) << i;
        }
    }
    EXPECT_EQ(panel->mappings()[0].linked, runTime) << "the read names are linked again";
    EXPECT_EQ(panel->mappings()[0].multiplier, 0.5);
    EXPECT_EQ(panel->mappings()[0].offset, -7.0);
}

TEST_F(LogTransportTest, TheTwoErrorTexts) {
    LogTransportPanel* panel = makePanel();
    const String broken = String::FromUTF8(folder.file("broken.ZolPcLog").c_str());
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the panel opens the file.
    std::ofstream(broken.utf8_string()) << "not a log";
    {
        AutomationCallScope scope;
        panel->chooseLog(broken);
        ASSERT_TRUE(runLoopUntil([&] { return !scope.text().empty(); }, 10s));
        // rfind with position 0 looks at the start of the text only, so this asks whether the
        // message begins with the prefix. The rest of the message is left open.
        EXPECT_EQ(scope.text().rfind("Log Playback Error: ", 0), 0u) << scope.text();
    }
    EXPECT_FALSE(panel->isLogLoaded());
    EXPECT_TRUE(panel->fileName().empty());
    EXPECT_EQ(panel->context().logFileCount(), 0u) << "the context is emptied";

    ASSERT_TRUE(loadLog(panel, logPath));
    // Opened after the load, so it holds nothing but the text of the stop. The comparison below is
    // for the whole text.
    AutomationCallScope scope;
    // Reports a stop with an error straight to the handler's stopped, so the test needs no real
    // read failure. The box is raised within the call, and no event loop is run before the check.
    panel->handler().stopped(String("disk gone"));
    EXPECT_EQ(scope.text(), "Log playback stopped with error:\ndisk gone");
    EXPECT_FALSE(panel->playing());
}

// Choosing another log asks about the mappings of the log chosen, once it
// has loaded: asked while it loads, the question would be about the log
// being left, and the load's own boxes would stack on it.
TEST_F(LogTransportTest, AnotherLogIsAskedAboutItsDefaultMappingsOnceItHasLoaded) {
    testing_support::ColourThemeMode dark{gui::wx::App::DarkColourTheme};
    LogTransportPanel* panel = makePanel();
    ASSERT_TRUE(loadLog(panel, logPath));
    vorncom::Parameter* mapValue = findMappedChannel(sim.definition.get(), String("Map Value"));
    ASSERT_NE(mapValue, nullptr);
    // "Run Time" played into another channel: kept in the fixed file.
    LogChannelMappings mine = panel->mappings();
    ASSERT_EQ(mine.size(), 1u);
    mine[0].linked = mapValue;
    mine[0].parameter = String(mapValue->name());
    panel->setMappings(mine);

    const String otherPath = String::FromUTF8(folder.file("other.ZolPcLog").c_str());
    ASSERT_TRUE(playbacktest::writePlaybackLog(
        otherPath, {{"Run Time", {{0, 1}, {10, 2}}}, {"Map Value", {{0, 5}, {10, 6}}}}));
    // A snapshot of the box's text and the panel's state, taken while the question is open.
    // Reading the panel afterwards would not show which log was current when the user was asked.
    struct Asked {
        std::string text;
        String fileName;
        std::vector<String> channels;
    };
    std::vector<Asked> asked;
    using Box = testing_support::ModalDriver<gui::wx::CustomDialog>;
    // The recording step comes before the steps that press Yes, because Yes closes the box and its
    // label is gone with it. The driver works through the steps in order while the modal box runs
    // its own loop.
    std::vector<Box::Step> steps{[&](gui::wx::CustomDialog* box) {
        asked.push_back({utf8(box->bodyLabel()->GetLabel()), panel->fileName(), panel->channelNames()});
    }};
    for (Box::Step& step : Box::clickId(wxID_YES)) steps.push_back(step);
    Box yes(steps);
    panel->chooseLog(otherPath);
    EXPECT_TRUE(asked.empty()) << "nothing is asked before the log has loaded";
    // Waits for three things: the question was recorded, the box driver has finished, and the new
    // log is current. The mappings are checked after the answer has been applied, not while the
    // box is still closing.
    ASSERT_TRUE(runLoopUntil([&] { return !asked.empty() && !Box::running() && panel->fileName() == otherPath; }, 10s));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Set log playback channel mappings to defaults?");
    EXPECT_EQ(asked[0].fileName, otherPath) << "asked about the log chosen";
    EXPECT_EQ(asked[0].channels, (std::vector<String>{String("Run Time"), String("Map Value")}));
    // Yes gives the chosen log's defaults: each channel into its namesake.
    const LogChannelMappings& now = panel->mappings();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].linked, runTime);
    EXPECT_EQ(now[1].linked, mapValue);
    EXPECT_EQ(now, panel->defaultMappings());
}

// A damaged file chosen while a log plays gives the load's error and costs
// nothing: the log before stays loaded, shown and mapped as it was.
TEST_F(LogTransportTest, ADamagedLogChosenKeepsTheLogBefore) {
    // Three channels of 5000 samples each make a file large enough to be cut in half and still
    // hold real log data. The intact file is used again at the end.
    std::vector<playbacktest::LogChannelPlan> plans;
    for (const char* name : {"Run Time", "Engine Hours", "Spare"}) {
        playbacktest::LogChannelPlan plan{name, {}};
        for (uint64_t i = 0; i < 5000; ++i) plan.samples.push_back({i, i % 1000});
        plans.push_back(plan);
    }
    const std::string whole = folder.file("whole.ZolPcLog");
    ASSERT_TRUE(playbacktest::writePlaybackLog(String::FromUTF8(whole.c_str()), plans));
    const std::string cut = folder.file("cut.ZolPcLog");
    std::filesystem::copy_file(whole, cut);
    std::filesystem::resize_file(cut, std::filesystem::file_size(whole) / 2);
    const std::string noise = folder.file("noise.ZolPcLog");
    {
        // The block closes the stream, so the file is complete before the panel reads it.
        std::ofstream out(noise, std::ios::binary);
        uint32_t state = 0x9E3779B9u;
        for (int i = 0; i < 64 * 1024; ++i) {
            // A small fixed generator in place of a random source, so every run writes the same
            // bytes and a failure can be repeated. The 32-bit unsigned arithmetic wraps around by
            // definition of the language. The top byte is written because the low bits of such a
            // generator repeat after a short cycle.
            state = state * 1664525u + 1013904223u;
            out.put(char(state >> 24));
        }
    }
    const std::string empty = folder.file("empty.ZolPcLog");
    std::ofstream(empty, std::ios::binary).close();

    LogTransportPanel* panel = makePanel();
    ASSERT_TRUE(loadLog(panel, logPath));
    LogChannelMappings mine = panel->mappings();
    // A multiplier other than the default, so that mappings reset to their defaults by a failed
    // load would be noticed.
    mine[0].multiplier = 2.5;
    panel->setMappings(mine);
    ASSERT_TRUE(panel->logView()->firstLane()->addChannel(String("Run Time")));
    // Set after setMappings, which clears the acknowledgement. The other way round there would be
    // nothing left to keep.
    panel->setDuplicatesAcknowledged(true);
    // Moving the cursor while stopped starts the handler, as the next line confirms. The failed
    // loads below thus meet a playback in progress and not an idle panel.
    panel->cursorMoved(yev::TimeValue(200000000));
    ASSERT_TRUE(panel->handler().isRunning());
    // Kept for comparing addresses: closing the log and opening it again would restore the name
    // and the mappings, but it would be a different object.
    yev::LogFile* before = panel->currentLog();

    // The three files are tried one after another on the same panel with nothing set up again in
    // between. Each failure therefore has to leave the state whole for the next one.
    for (const std::string& bad : {cut, noise, empty}) {
        SCOPED_TRACE(bad);
        // A new scope for each file, so the wait below ends on this file's error and not on text
        // from the one before.
        AutomationCallScope scope;
        panel->chooseLog(String::FromUTF8(bad.c_str()));
        ASSERT_TRUE(runLoopUntil([&] { return !scope.text().empty(); }, 10s));
        EXPECT_EQ(scope.text().rfind("Log Playback Error: ", 0), 0u) << scope.text();
        EXPECT_NE(scope.text().find(bad), std::string::npos) << "the error names the file: " << scope.text();
        EXPECT_TRUE(panel->isLogLoaded());
        EXPECT_EQ(panel->currentLog(), before) << "the same open log, not a reload";
        EXPECT_EQ(panel->context().logFileCount(), 1u) << "the bad file does not stay open";
        EXPECT_EQ(panel->fileName(), logPath);
        EXPECT_EQ(panel->chooser()->path(), logPath) << "the chooser shows the log that is loaded";
        EXPECT_EQ(panel->mappings(), mine);
        EXPECT_TRUE(panel->duplicatesAcknowledged()) << "the answered warning stays answered";
        EXPECT_TRUE(panel->handler().isRunning()) << "playback keeps its log";
        EXPECT_EQ(panel->logView()->firstLane()->traces().size(), 1u);
    }
    // The program goes on: the log before plays, and another log loads.
    panel->play();
    EXPECT_TRUE(panel->playing());
    panel->stop();
    // Takes the box that may come up when a log is changed while its mappings are edited; without
    // it the load would wait for somebody to answer.
    AutomationCallScope quiet;
    // This is the file the cut copy was made from. That it loads shows the earlier refusal came
    // from the cutting and not from the way the file was written.
    ASSERT_TRUE(loadLog(panel, String::FromUTF8(whole.c_str())));
    EXPECT_EQ(panel->fileName(), String::FromUTF8(whole.c_str()));
    EXPECT_EQ(panel->context().logFileCount(), 1u) << "the log before is closed once the new one loaded";
}

TEST_F(LogTransportTest, TheSettingsFileAndTheFixedMappingsFileRoundTrip) {
    {
        LogTransportPanel* panel = makePanel();
        ASSERT_TRUE(loadLog(panel, logPath));
        LogChannelMappings mappings = panel->mappings();
        mappings[0].multiplier = 2.5;
        mappings[0].offset = -1;
        panel->setMappings(mappings);
        // Another log: the current mappings are kept in the fixed file.
        playbacktest::LogChannelPlan other{"Engine Hours", {{0, 1}, {10, 2}}};
        const String otherPath = String::FromUTF8(folder.file("other.ZolPcLog").c_str());
        ASSERT_TRUE(playbacktest::writePlaybackLog(otherPath, {other}));
        AutomationCallScope scope;
        ASSERT_TRUE(loadLog(panel, otherPath));
        EXPECT_EQ(panel->fileName(), otherPath);
        // Deleting the panel is what writes the settings file read further down. It also frees the
        // single instance, so makePanel builds a new panel later instead of returning this one.
        delete panel;
    }
    const String mappingsFile = LogTransportPanel::mappingsFilePath();
    // Read outside any panel and with a null second argument, so the checks below go by the stored
    // channel name and not by a linked channel.
    const LogChannelMappings kept = loadMappings(mappingsFile, nullptr);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].source, String("Run Time"));
    EXPECT_EQ(kept[0].parameter, String("Run Time"));
    EXPECT_EQ(kept[0].multiplier, 2.5);
    EXPECT_EQ(kept[0].offset, -1.0);

    // The layout saved on destruction reads back on the first session.
    const String settings = LogTransportPanel::settingsFilePath();
    ASSERT_TRUE(std::filesystem::exists(settings.utf8_string()));
    {
        // Opened in a block of its own, so the archive lets go of the file before it is
        // overwritten below. The elements are destroyed before the archive they belong to.
        ArchiveXml archive(settings, Archive::Load);
        ArchiveElement root(archive, L"log_transport_setup");
        ASSERT_TRUE(bool(root));
        ArchiveElement playback(archive, L"log_playback");
        ASSERT_TRUE(bool(playback));
        ArchiveElement view(archive, L"log_view");
        EXPECT_TRUE(bool(view));
    }
    LogTransportPanel* again = makePanel();
    EXPECT_EQ(again->session(), session.get());
    // An empty string means success; a failure comes back as its message, as the damaged file
    // below shows.
    EXPECT_TRUE(again->loadSettings().empty());

    // A damaged file names itself and changes nothing.
    std::ofstream(settings.utf8_string(), std::ios::trunc) << "<log_transport_setup><log_playback";
    const String error = again->loadSettings();
    EXPECT_NE(utf8(error).find(utf8(settings)), std::string::npos) << utf8(error);
    // Damaged before the log is loaded, so the load has to manage with an unreadable mappings file
    // as well. It still ends with one mapping, linked by name.
    std::ofstream(mappingsFile.utf8_string(), std::ios::trunc) << "<log_channel_setup><channels><mapping";
    {
        AutomationCallScope scope;
        ASSERT_TRUE(loadLog(again, logPath));
    }
    // A copy to compare with after the failed read, taken from the defaults the load has just
    // given.
    const LogChannelMappings before = again->mappings();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].linked, runTime) << "reading the settings kept the session";
    {
        AutomationCallScope scope;
        // A file that cannot be read is reported in a box that names it, and the present mappings
        // are left alone. They are not cleared first and then lost when the reading fails.
        again->loadMappingsFile(mappingsFile);
        EXPECT_NE(scope.text().find(utf8(mappingsFile)), std::string::npos) << scope.text();
    }
    EXPECT_EQ(again->mappings(), before) << "the user's mappings stay";
}

TEST_F(LogTransportTest, TheServicesAndTheViewRegistryReachTheOnePanel) {
    std::shared_ptr<PcLoggingServices> services = makePcLoggingServices();
    EXPECT_TRUE(services->offersPlayback());
    // The services hand out a plain window, so callers need not know the panel's class; the test
    // casts it to look inside. The registry and a second request have to give the same address, as
    // there is one panel in the process.
    wxWindow* window = services->createTransportPanel(top.frame, session.get());
    ASSERT_NE(window, nullptr);
    auto* panel = dynamic_cast<LogTransportPanel*>(window);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->session(), session.get());
    EXPECT_EQ(ViewRegistry::instance().create(String("LogTransportPanel"), top.frame), window);
    EXPECT_EQ(services->createTransportPanel(top.frame, session.get()), window) << "one per process";

    // Loading is the one request here that finishes later and needs the event loop. Toggle, stop,
    // seek and rewind are checked directly after the call.
    services->loadFile(window, logPath);
    ASSERT_TRUE(runLoopUntil([&] { return panel->isLogLoaded(); }, 10s));
    services->togglePlayback(window);
    EXPECT_TRUE(panel->playing());
    services->setRunning(window, false);
    EXPECT_FALSE(panel->playing());
    services->seek(window, 300);
    EXPECT_EQ(utf8(panel->positionLabel()->GetLabel()), "00:00.300");
    services->rewind(window);
    EXPECT_EQ(utf8(panel->positionLabel()->GetLabel()), "00:00.000");

    // Docked, the panel's caption offers Configure once.
    RCPtr<DockedWindowInfo> info(new DockedWindowInfo(panel, String("Log Transport"), gui::wx::Icon(), 0));
    // Called twice with the same information, as can happen when a docked window is moved about.
    // The caption button must not be added a second time.
    panel->dockedWindowChanged(nullptr, info.get());
    panel->dockedWindowChanged(nullptr, info.get());
    ASSERT_EQ(info->captionButtons.size(), 1u);
    EXPECT_EQ(utf8(info->captionButtons[0]->toolTip()), "Configure...");
}

// The menu's Close is the application's close command, named as its page
// names it, and closes the log.
TEST_F(LogTransportTest, TheMenusCloseIsTheCloseLogCommand) {
    LogTransportPanel* panel = makePanel();
    ASSERT_TRUE(loadLog(panel, logPath));
    gui::wx::MenuPopup menu;
    panel->addContextMenuItems(menu, MenuStyleOwn, nullptr);
    gui::wx::MenuItem* close = nullptr;
    // The item is looked up by its help id, so neither its position nor its wording matters for
    // finding it. The wording is then checked by itself.
    for (wxMenuItem* item : menu.GetMenuItems())
        if (auto* own = dynamic_cast<gui::wx::MenuItem*>(item); own && own->helpId() == "actions/context/closeLog")
            close = own;
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(String(close->GetItemLabelText()), String("Close Log"));
    ASSERT_TRUE(close->IsEnabled());
    // The event carries the item's id and is given to the menu directly, so the command runs
    // without the menu being opened on the screen. This local hides the click helper for the rest
    // of the test.
    wxCommandEvent click(wxEVT_MENU, close->GetId());
    menu.ProcessEvent(click);
    EXPECT_FALSE(panel->isLogLoaded());
}

TEST_F(LogTransportTest, TheViewActionsActOnTheEmbeddedLogView) {
    LogTransportPanel* panel = makePanel();
    ASSERT_TRUE(loadLog(panel, logPath));
    yev::LogViewImpl& view = panel->logView()->view();
    ASSERT_GE(view.laneCount(), 1u);
    yev::LogLane* lane = view.lane(0);
    ASSERT_TRUE(lane->addChannel(String("Run Time")));
    // The view's time range is optional and stays empty until there is something to show. It is
    // dereferenced on the next line, so the wait has to succeed first; it also lets the lane
    // finish its plot.
    ASSERT_TRUE(runLoopUntil([&] { return view.viewRange().time() && !lane->isPlotting(); }, 10s));
    const yev::TimeRange all = *view.viewRange().time();
    ASSERT_LT(all.start, all.end);
    gui::wx::ActionEventArgs args;
    // Returns whether the panel took the action, not whether anything changed. Zooming to a
    // selection that does not exist is still taken and returns true.
    const auto act = [&](const char* id) { return panel->onContextAction(id, false, args); };

    // The three range actions: to the selection, back to all, to the main layer.
    const yev::TimeRange part(yev::TimeValue(all.start.count + (all.end.count - all.start.count) / 4),
                              yev::TimeValue(all.start.count + (all.end.count - all.start.count) / 2));
    EXPECT_TRUE(act("actions/context/zoomToSelection"));
    EXPECT_EQ(*view.viewRange().time(), all) << "no selection, no zoom";
    view.setSelection(yev::RangeVariant(part));
    // The selection is waited for before the zoom action reads it; acting too early would be the
    // case without a selection again.
    ASSERT_TRUE(runLoopUntil([&] { return view.selection().time() && *view.selection().time() == part; }));
    EXPECT_TRUE(act("actions/context/zoomToSelection"));
    EXPECT_EQ(*view.viewRange().time(), part);
    EXPECT_TRUE(act("actions/context/zoomToAll"));
    EXPECT_EQ(*view.viewRange().time(), all);
    // Zooms in once more, because the view shows the whole log at this point and the next action
    // would have nothing to change.
    view.setViewRange(yev::RangeVariant(part));
    EXPECT_TRUE(act("actions/context/zoomToMainLayer"));
    EXPECT_EQ(*view.viewRange().time(), all) << "the main layer is the whole log";

    // Expand fits the lane to its data inside a wide user range; un-expand
    // gives back the whole range.
    lane->setAutoMinMax(false);
    lane->setUserRange(0.0, 1000.0);
    ASSERT_TRUE(runLoopUntil([&] { return !lane->isPlotting(); }, 10s));
    EXPECT_TRUE(act("actions/context/verticalExpandAll"));
    EXPECT_LT(lane->verticalZoom(), 0.2);
    EXPECT_TRUE(act("actions/context/verticalUnExpandAll"));
    EXPECT_EQ(lane->verticalZoom(), 1.0);

    // The palette dialog of the panel's own context.
    struct Dialog : yev::PaletteDialogWindow {
        int shown = 0;
        int showInFront() override { return ++shown; }
    } dialog;
    yev::Palette* shownPalette = nullptr;
    // The maker is set for the whole class and refers to locals of this test. It is taken out
    // again right after the action, so that nothing calls it once those locals are gone.
    yev::LogContextImpl::setPaletteDialogMaker([&](yev::Palette& palette) -> yev::PaletteDialogWindow* {
        shownPalette = &palette;
        return &dialog;
    });
    EXPECT_TRUE(act("actions/context/editPalette"));
    yev::LogContextImpl::setPaletteDialogMaker({});
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(shownPalette, &panel->context().palette());

    // Other actions are not the panel's; Close Log lets go of the log.
    EXPECT_FALSE(act("actions/context/siteLock"));
    EXPECT_TRUE(act("actions/context/closeLog"));
    EXPECT_FALSE(panel->isLogLoaded());
    EXPECT_TRUE(panel->chooser()->path().empty());
}

TEST(LogTraceModel, DragsMoveNodesButNeverIntoTheirOwnSubtree) {
    yev::LogTraceModel model;
    // Left at its defaults, this configuration makes a lane; a trace has its kind set to 0 and
    // names a channel. A node added without a parent goes to the top level, one added with a
    // parent goes below it.
    yev::LogTraceInfoConfig lane;
    yev::LogTraceInfoConfig trace;
    trace.kind = 0;
    trace.channel = String("Run Time");
    auto first = model.addNode(lane);
    auto second = model.addNode(lane);
    auto inFirst = model.addNode(trace, first.get());
    EXPECT_EQ(model.flags(model.indexOfNode(first.get())), uint32_t(ItemSelectable | ItemEditable | ItemEnabled));

    // Asks for the first lane to be put into its own trace. Carried out, it would make the lane
    // its own descendant and cut both off from the tree. The request has to be refused before
    // anything is taken out, so the counts below are those from before.
    MoveRequest intoOwnTrace;
    intoOwnTrace.items = ModelSelection(model.indexOfNode(first.get()));
    intoOwnTrace.target = model.indexOfNode(inFirst.get());
    intoOwnTrace.position = MoveRequest::Into;
    EXPECT_FALSE(model.moveItems(intoOwnTrace));
    EXPECT_EQ(model.rowCount(ModelIndex()), 2);
    EXPECT_EQ(first->childCount(), 1);

    // An ordinary move between lanes, to show that the refusal above is not a general one. The
    // trace leaves the first lane and arrives in the second with its channel name.
    MoveRequest traceToSecond;
    traceToSecond.items = ModelSelection(model.indexOfNode(inFirst.get()));
    traceToSecond.target = model.indexOfNode(second.get());
    traceToSecond.position = MoveRequest::Into;
    EXPECT_TRUE(model.moveItems(traceToSecond));
    EXPECT_EQ(first->childCount(), 0);
    ASSERT_EQ(second->childCount(), 1);
    EXPECT_EQ(utf8(model.text(model.indexOfNode(second->children[0].get()), DisplayRole)), "Run Time");

    // Even the empty configuration has one row at the top level, so a caller does not start from a
    // bare tree.
    auto empty = yev::makeEmptyTraceConfiguration();
    EXPECT_EQ(empty->rowCount(ModelIndex()), 1);
}

}  // namespace
}  // namespace vorn
