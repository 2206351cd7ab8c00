// The PC logging windows under Xvfb with the real toolkit: the controls'
// paths, counter and label throttles, the view's start rule and its
// configuration file (one save a second after the last change, none while
// loading, a damaged file kept), the completion dialog typed into and
// closed as a user would, and the file name template dialog.
#include "app/base/core/ClassRegistries.h"
#include "app/base/core/PcLoggingServices.h"
#include "app/base/session/Session.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/gui/pclog/LogFileNameFormatDialog.h"
#include "app/gui/pclog/PcLogging.h"
#include "app/gui/pclog/PcLoggingCompleteDialog.h"
#include "app/gui/pclog/PcLoggingControls.h"
#include "app/gui/pclog/PcLoggingPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Settings.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/MemorySettings.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"
#include "framework/testsupport/TopLevelMapWatch.h"
#include "logdata/formats/VloSampleStreams.h"
#include "logdata/formats/vlo/VloReader.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>

namespace vorn {
namespace {

using testing_support::runLoopUntil;

// The copy into std::string outlives the temporary buffer that utf8_str() returns, so the result
// can be kept or searched.
std::string utf8(const wxString& s) { return std::string(s.utf8_str()); }

// Clicks the middle of a window with a real pointer event: one at (100, 40) sized 80x20 is hit at
// (140, 50). The window has to be on screen already, since its screen rectangle is read once at
// the start.
void clickOn(wxWindow* window) {
    const wxPoint centre = window->GetScreenRect().GetPosition() + window->GetSize() / 2;
    wxUIActionSimulator mouse;
    mouse.MouseMove(centre);
    // The move reaches the toolkit only as the loop runs, so the click waits until the pointer is
    // reported at the target. Sent at once, it could land where the pointer was before.
    runLoopUntil([&] { return wxGetMousePosition() == centre; });
    mouse.MouseClick();
}

// Runs the loop until every delegate posted before has run (they run in
// order).
bool drainPosted() {
    // The flag is shared with the delegate, not a plain local, because the wait can time out and
    // the delegate may still run after this function has returned.
    auto done = std::make_shared<bool>(false);
    postDelegate([done] { *done = true; });
    return runLoopUntil([done] { return *done; });
}

// Reads the bytes untranslated, so a comparison sees exactly what was written. A file that can't
// be opened reads as an empty string.
String readFile(const String& path) {
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return String::FromUTF8(std::string(std::istreambuf_iterator<char>(in), {}));
}

// The folder given here does not exist yet: only its temporary parent does. Setting it must
// succeed all the same, and preparing a path is what is later checked to have made it.
TEST(PCLoggingControls, NamesTheNextLogInTheFolderAndCountsPreparedLogs) {
    testing_support::TestFrame top("controls", wxSize(600, 300));
    testing_support::TempFolder folder("calvix-pclog-controls");
    auto* controls = new PCLoggingControls(top.frame);
    const String dir = String::FromUTF8((folder.path() / "runs" / "today").string());
    ASSERT_TRUE(controls->setFolder(dir));

    EXPECT_EQ(utf8(controls->fileNameFormat()), "%datetime%");
    const String byDate = controls->logFilePath();
    EXPECT_EQ(utf8(wxFileName(byDate).GetPath()), utf8(dir));
    // Only the length is compared, as the text depends on the time of the run: 19 characters of
    // date and time plus 9 of extension make 28.
    EXPECT_EQ(utf8(wxFileName(byDate).GetFullName()).size(), std::string("2024-03-07-09-05-03.ZolPcLog").size());

    controls->setFileNameFormat(String("run_%counter%"));
    // The counter is static and so shared by all controls in the process. The test therefore
    // checks growth from the value found here, for example 7 to 9, and not a fixed number.
    const uint32_t before = PCLoggingControls::logCounter();
    // No file is written between the two calls, so the names differ through the counter alone and
    // not because the first name was found taken.
    const String first = controls->prepareLogPath();
    const String second = controls->prepareLogPath();
    EXPECT_NE(utf8(first), utf8(second)) << "the counter grows by one per prepared log";
    EXPECT_EQ(PCLoggingControls::logCounter(), before + 2);
    EXPECT_TRUE(wxFileName::DirExists(dir)) << "the folders are made";

    // The folder set above is still in force, which is what makes this a check that an absolute
    // name wins over it. The extension is still added.
    controls->setFileNameFormat(String("/tmp/elsewhere/abs"));
    EXPECT_EQ(utf8(controls->logFilePath()), "/tmp/elsewhere/abs.ZolPcLog") << "an absolute name ignores the folder";
    controls->setFileNameFormat(String("rel"));
    // Clearing the folder is accepted. The trouble shows only when a relative name has to be
    // turned into a path, and it is reported as an empty path.
    ASSERT_TRUE(controls->setFolder(String()));
    EXPECT_TRUE(controls->prepareLogPath().isEmpty()) << "no folder for a relative name: no path";
}

TEST(PCLoggingControls, LabelsRefreshAtMostEvery100MsAndFreeSpaceEvery10s) {
    testing_support::TestFrame top("throttle", wxSize(600, 300));
    auto* controls = new PCLoggingControls(top.frame);
    int64_t clock = 0;
    // The controls read this variable as their time in milliseconds, so the ten-second limit is
    // tested without waiting.
    controls->setClock([&] { return clock; });
    // Both labels are written at time 0, which starts both limits there: the queue label is next
    // due at 100 and the free space at 10000.
    controls->updateStatusLabels();
    controls->updateFreeSpace();
    const wxString freeText = controls->freeSpaceLabel()->GetLabel();
    EXPECT_NE(utf8(freeText).find("Free disk space for selected folder: "), std::string::npos) << utf8(freeText);

    // Each row is a time and the labels that must be rewritten then. The limits include their end:
    // 99 is too early and 100 is due. Each rewrite starts its own limit anew, so at 150 only 50 ms
    // have passed. At 10000 the free space is due, but the queue label was written 1 ms before; at
    // 10050 it is 51 ms old, and at 10100 it is 101 ms old and due.
    const struct {
        int64_t at;
        bool queue;
        bool freeSpace;
    } ticks[] = {{50, false, false}, {99, false, false}, {100, true, false}, {150, false, false},
                 {9999, true, false}, {10000, false, true}, {10050, false, false}, {10100, true, false}};
    for (const auto& t : ticks) {
        // The marker makes a rewrite visible even when the new text would equal the old one. Both
        // labels are marked again for each row, so a rewrite is not credited to a later time.
        controls->queueLabel()->SetLabel("stale");
        controls->freeSpaceLabel()->SetLabel("stale");
        clock = t.at;
        controls->updateStatus();
        EXPECT_EQ(controls->queueLabel()->GetLabel() != "stale", t.queue) << t.at;
        EXPECT_EQ(controls->freeSpaceLabel()->GetLabel() != "stale", t.freeSpace) << t.at;
    }
    // The row at 10100 rewrote this label, so it holds real text and not the marker.
    EXPECT_EQ(utf8(controls->queueLabel()->GetLabel()), "Queue: 0");
}

// Gives each test a fresh panel in a frame, with a clock the test moves by hand and no
// configuration file left from before. The map watch is built from the frame, so it has to stay
// declared after it.
class PCLoggingView : public ::testing::Test {
protected:
    testing_support::TestFrame top{"view", wxSize(700, 500)};
    testing_support::TopLevelMapWatch frameMap{top.frame};
    PCLoggingPanel* panel = nullptr;
    // Milliseconds as the panel sees them. They stand still until a test changes them, so no save
    // falls due through real time passing.
    int64_t clock = 0;

    void SetUp() override {
        // The file goes before the panel is made, so that the panel can't pick up settings from an
        // earlier test. Removing a file that isn't there is no error.
        std::filesystem::remove(PCLoggingPanel::configFilePath().utf8_string());
        panel = PCLoggingPanel::instance(top.frame);
        panel->setClock([this] { return clock; });
        top.frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        top.frame->GetSizer()->Add(panel, 1, wxEXPAND);
        top.frame->Layout();
    }
    void TearDown() override {
        // The panel is deleted by hand while its parent still lives; a window takes itself off its
        // parent's list, so the frame does not delete it again. The instance must then be gone, or
        // the next test would be handed a dead panel. The file is removed last, so one written
        // during the deletion goes too.
        delete panel;
        EXPECT_EQ(PCLoggingPanel::existing(), nullptr);
        std::filesystem::remove(PCLoggingPanel::configFilePath().utf8_string());
    }
};

// Each way of starting must refuse by returning false, and so must changing the list when there is
// no row to remove or no calibration to search.
TEST_F(PCLoggingView, StartNeedsAConnectedEcuAndAChannel) {
    EXPECT_EQ(PCLoggingPanel::instance(top.frame), panel) << "one view per process";
    EXPECT_FALSE(panel->canStart());
    EXPECT_FALSE(panel->controls()->startEnabled());
    EXPECT_FALSE(panel->requestStart());
    EXPECT_FALSE(panel->startLogging()) << "no session";
    EXPECT_FALSE(panel->removeChannel(0));
    EXPECT_FALSE(panel->addChannel(String("RPM"))) << "no calibration to find it in";
    EXPECT_EQ(panel->channelCount(), 0u);
}

TEST_F(PCLoggingView, ChangesAreSavedOnceASecondAfterTheLastAndReadBack) {
    const String file = PCLoggingPanel::configFilePath();
    // Typed as a user would: each key is a change.
    gui::wx::TextEdit* field = panel->controls()->formatEdit()->textField();
    // Simulated keys go to whichever window has the focus, so typing before the field has it would
    // be lost.
    ASSERT_TRUE(testing_support::focusAndWait(field));
    field->SelectAll();
    wxUIActionSimulator keys;
    keys.Text("log_%counter%");
    ASSERT_TRUE(runLoopUntil([&] { return utf8(field->GetValue()) == "log_%counter%"; }));
    // The typing happened at time 0 and the folder changes at 400. The second has to be counted
    // from the later change.
    clock = 400;
    panel->controls()->setFolder(String("/tmp/pclog-folder"));
    EXPECT_TRUE(panel->savePending());
    // 1400 - 400 is exactly 1000 ms, which is not yet enough: the save needs more than a second,
    // so it comes at 1401.
    clock = 1400;
    panel->onAnimTimer();
    // A save posted by the tick would run before this returns, so a missing file means that none
    // was asked for, not that it is still on its way.
    ASSERT_TRUE(drainPosted());
    EXPECT_FALSE(wxFileName::FileExists(file)) << "not a second since the last change";
    clock = 1401;
    panel->onAnimTimer();
    ASSERT_TRUE(runLoopUntil([&] { return wxFileName::FileExists(file); }));
    EXPECT_FALSE(panel->savePending());
    const String saved = readFile(file);
    EXPECT_NE(utf8(saved).find("filename_format=\"log_%counter%\""), std::string::npos) << utf8(saved);
    EXPECT_NE(utf8(saved).find("folder=\"/tmp/pclog-folder\""), std::string::npos) << utf8(saved);

    // Loading applies what is there, keeps what is empty, and schedules no save.
    {
        // The stream lives in its own block so that the text is flushed and the file closed before
        // the panel reads it.
        std::ofstream out(file.utf8_string(), std::ios::trunc);
        out << "<?xml version=\"1.0\"?>\n<pc_logging_config filename_format=\"other\" folder=\"\"/>\n";
    }
    // The filled attribute replaces "log_%counter%" with "other", while the empty folder leaves
    // the one set earlier. If applying these counted as a change, loading the file would lead to
    // writing it again.
    panel->loadConfig();
    EXPECT_EQ(utf8(panel->filenameFormat()), "other");
    EXPECT_EQ(utf8(panel->folder()), "/tmp/pclog-folder");
    EXPECT_FALSE(panel->savePending());
}

TEST_F(PCLoggingView, HiddenWithNothingToSaveItLetsGoOfTheTimerAndAChangeBringsItBack) {
    ASSERT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen(); }));
    EXPECT_TRUE(panel->followsTimer()) << "shown, the status follows the ticks";
    // Hidden before the server's map has come back, the frame would be
    // taken for shown again when it comes.
    ASSERT_TRUE(runLoopUntil([&] { return frameMap.mapped(); }));
    // With no change pending, being hidden is the one thing that differs from the check above, so
    // it must be enough to stop the ticks.
    top.frame->Hide();
    EXPECT_TRUE(runLoopUntil([&] { return !panel->followsTimer(); })) << "hidden with nothing to do";
    // A change waits to be saved: the ticks come back and save it.
    clock = 100;
    // The ticks have to be back as soon as the setter returns, though the frame is still hidden;
    // otherwise nothing would be left to notice that the save is due.
    panel->controls()->setFolder(String("/tmp/pclog-hidden"));
    EXPECT_TRUE(panel->followsTimer());
    // 1200 - 100 is 1100 ms, past the second. The test does not call onAnimTimer() here: the save
    // has to come from the real timer, which the panel then lets go of again.
    clock = 1200;
    EXPECT_TRUE(runLoopUntil([&] { return !panel->savePending(); })) << "the change is saved while hidden";
    EXPECT_TRUE(runLoopUntil([&] { return !panel->followsTimer(); }));
    top.frame->Show();
}

TEST_F(PCLoggingView, ADamagedConfigurationKeepsTheDefaultsAndTheFile) {
    const String file = PCLoggingPanel::configFilePath();
    const std::string damaged = "<pc_logging_config filename_format=\"x\" <<<";
    {
        std::ofstream out(file.utf8_string(), std::ios::trunc);
        out << damaged;
    }
    // Taken before loading, so the check holds whatever the default format is.
    const String format = panel->filenameFormat();
    panel->loadConfig();
    EXPECT_EQ(utf8(panel->filenameFormat()), utf8(format));
    // Far beyond a second, so a save scheduled by the failed load would be due at this tick and
    // would run in the drain below. The file must still hold the damaged text byte for byte.
    clock = 5000;
    panel->onAnimTimer();
    ASSERT_TRUE(drainPosted());
    EXPECT_EQ(utf8(readFile(file)), damaged) << "not overwritten until the user changes something";
}

// Points at a settings object on the stack of the dialog test and is reached through the accessor
// below, so it is of use only until that test takes the accessor off.
ISettings* g_settings = nullptr;
ISettings* testSettings() { return g_settings; }

// Runs the dialog twice: once with notes and the export ticked, then with neither, so that both
// values of the stored choice are seen to be written and the first is seen to be read back.
TEST(PCLoggingCompleteDialog, TypedNotesGoIntoTheClosedLogAndTheExportChoiceIsKept) {
    testing_support::TempFolder folder("calvix-pclog-notes");
    testing_support::MemorySettings settings;
    g_settings = &settings;
    setAppSettingsAccessor(&testSettings);
    String opened;
    // Stands in for opening the export, and records the path so that the test can tell which file
    // was passed on.
    PCLoggingCompleteDialog::setExportOpener([&](const String& path) { opened = path; });

    const String path = String::FromUTF8((folder.path() / "run.ZolPcLog").string());
    auto writer = std::make_unique<VloWriter>();
    ASSERT_TRUE(writer->open(path));
    // The dialog takes over the open writer, and the test keeps no hold on it. The guarded pointer
    // is needed because the dialog also ends its own life after OK.
    GuardedPtr<PCLoggingCompleteDialog> dialog = new PCLoggingCompleteDialog(nullptr, std::move(writer));
    // The settings object is still empty, so this is the choice without a stored value.
    EXPECT_FALSE(dialog->exportCheck()->GetValue());
    dialog->Show();
    ASSERT_TRUE(testing_support::focusAndWait(dialog->notesEdit()));
    wxUIActionSimulator keys;
    keys.Text("wet track");
    ASSERT_TRUE(runLoopUntil([&] { return utf8(dialog->notesEdit()->GetValue()) == "wet track"; }));
    clickOn(dialog->exportCheck());
    ASSERT_TRUE(runLoopUntil([&] { return dialog->exportCheck()->GetValue(); }));
    clickOn(dialog->okButton());
    // The pointer turns null when the dialog is destroyed. The file, the setting and the opened
    // path are looked at only after that.
    ASSERT_TRUE(runLoopUntil([&] { return !dialog; }));

    EXPECT_EQ(utf8(opened), utf8(path)) << "the export opens the file just closed";
    // The fallback is the opposite of what is expected, so the value can only come from a stored
    // setting. The second round does the same with true.
    EXPECT_TRUE(settings.value(String(PCLoggingCompleteDialog::kExportSetting), Variant(false)).toBool());
    VloChannelReader reader(yev::makeVloReaderStreamFor);
    ASSERT_TRUE(reader.open(path)) << utf8(reader.errorText());
    // Read back from the file and not from the dialog, which proves that the notes were written
    // before the log was closed.
    EXPECT_EQ(utf8(reader.notes), "wet track");

    // The next dialog starts checked; an empty note leaves no notes stream.
    const String second = String::FromUTF8((folder.path() / "second.ZolPcLog").string());
    writer = std::make_unique<VloWriter>();
    ASSERT_TRUE(writer->open(second));
    dialog = new PCLoggingCompleteDialog(nullptr, std::move(writer));
    EXPECT_TRUE(dialog->exportCheck()->GetValue());
    // Unticked directly, without a click: the dialog has to take the state of the box when OK is
    // pressed.
    dialog->exportCheck()->SetValue(false);
    dialog->Show();
    clickOn(dialog->okButton());
    ASSERT_TRUE(runLoopUntil([&] { return !dialog; }));
    EXPECT_FALSE(settings.value(String(PCLoggingCompleteDialog::kExportSetting), Variant(true)).toBool());
    VloChannelReader again(yev::makeVloReaderStreamFor);
    ASSERT_TRUE(again.open(second));
    EXPECT_TRUE(again.notes.isEmpty());

    // The opener refers to a local string and the accessor leads to local settings, so both are
    // taken off before those go out of scope.
    PCLoggingCompleteDialog::setExportOpener(nullptr);
    setAppSettingsAccessor(nullptr);
}

TEST(LogFileNameFormatDialog, InsertsTheSelectedTokenAndShowsTheExample) {
    LogFileNameFormatDialog dialog(nullptr, nullptr);
    dialog.Show();
    // Nothing is selected in the token list yet, so there is nothing to insert.
    EXPECT_FALSE(dialog.insertButton()->IsEnabled());
    dialog.setFormat(String("run_"));
    EXPECT_EQ(utf8(dialog.exampleLabel()->GetLabel()), "Example: run_.ZolPcLog");
    // Puts the caret after "run_", where the expected text has the token.
    dialog.formatField()->SetInsertionPointEnd();
    // Row 20 is the %counter% row, as the text after the click shows. Adding or moving tokens
    // above it means changing this index.
    dialog.grid()->setSelection(vorn::ModelSelection(vorn::ModelIndex(20, 0)));
    ASSERT_TRUE(runLoopUntil([&] { return dialog.insertButton()->IsEnabled(); }));
    clickOn(dialog.insertButton());
    ASSERT_TRUE(runLoopUntil([&] { return utf8(dialog.getFormat()) == "run_%counter%"; }));
    // The example has to follow an inserted token as it follows setFormat(), and shows the counter
    // padded to four digits.
    EXPECT_EQ(utf8(dialog.exampleLabel()->GetLabel()), "Example: run_0000.ZolPcLog");
}

// Reaches the panel in three ways, through the grid's hook, the services and the view registry,
// and expects the same object each time.
TEST(PcLoggingRegistration, TheViewTheServicesAndAddToPcLoggingReachOnePanel) {
    std::filesystem::remove(PCLoggingPanel::configFilePath().utf8_string());
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = vorncom::simfixture::makeDefinition();
    vorncom::Ecu ecu;
    ecu.setVyn(definition.get());
    Session session(&ecu, nullptr, Session::kPrivate);
    WorkPageHooks saved = workPageHooks();
    WorkPageHooks hooks = saved;
    // Only this hook is replaced; the copy keeps the others. It refers to the local session, so
    // the saved set must be put back before the test ends.
    hooks.currentSession = [&] { return &session; };
    setWorkPageHooks(hooks);
    // Comes after setWorkPageHooks(), which replaces the whole set and would drop anything the
    // registration had put there.
    registerPcLogging();
    PcLoggingServices* services = pcLoggingServices();
    ASSERT_NE(services, nullptr);
    EXPECT_FALSE(services->frameExists());

    // A channel grid's "Add to PC Logging" makes the view in its frame.
    vorncom::Parameter* channel = definition->findChannelByName(String("Map Value"));
    ASSERT_NE(channel, nullptr);
    // Asks for the hooks anew, because the local copy was taken before the registration.
    workPageHooks().addLoggingChannels({channel});
    PCLoggingFrame* frame = pcLoggingFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(services->frameExists());
    EXPECT_EQ(frame->panel()->session(), &session) << "the frame's view takes the current session";
    ASSERT_EQ(frame->panel()->channelCount(), 1u);
    EXPECT_EQ(utf8(frame->panel()->channelName(0)), "Map Value");
    // The ECU is not connected: nothing to start, stop or mark.
    EXPECT_FALSE(frame->panel()->controls()->startEnabled());
    // Must do nothing and not fail: with no connected ECU no recording begins, so there is still
    // nothing to stop.
    services->startRecording();
    EXPECT_FALSE(services->stopEnabled());

    // Layouts create the same view by its class name.
    testing_support::TestFrame page("page", wxSize(600, 400));
    const ViewCreator* creator = ViewRegistry::instance().entry(String("PCLoggingPanel"));
    ASSERT_NE(creator, nullptr);
    // The creator hands out the panel that exists and moves it to the new parent. The floating
    // frame still answers with it, although it is no longer its child.
    EXPECT_EQ((*creator)(page.frame), frame->panel());
    EXPECT_EQ(frame->panel()->GetParent(), page.frame);

    // The panel now sits in the page, so destroying the floating frame would not remove it; it is
    // deleted first, by hand.
    delete frame->panel();
    frame->Destroy();
    // Destroy() on a top-level window only marks it for deletion, which happens when the loop is
    // next idle, hence the wait.
    ASSERT_TRUE(runLoopUntil([] { return pcLoggingFrame() == nullptr; }));
    setPcLoggingServices(nullptr);
    setWorkPageHooks(saved);
    std::filesystem::remove(PCLoggingPanel::configFilePath().utf8_string());
}

// What the automation server asks of the view, through the services: the
// channel list by name against the definition, the rows' rates, and the
// close that only hides the floating frame.
TEST(PcLoggingRegistration, TheServicesHandTheViewToAutomation) {
    std::filesystem::remove(PCLoggingPanel::configFilePath().utf8_string());
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = vorncom::simfixture::makeDefinition();
    vorncom::Ecu ecu;
    ecu.setVyn(definition.get());
    Session session(&ecu, nullptr, Session::kPrivate);
    WorkPageHooks saved = workPageHooks();
    WorkPageHooks hooks = saved;
    hooks.currentSession = [&] { return &session; };
    setWorkPageHooks(hooks);
    registerPcLogging();
    PcLoggingServices* services = pcLoggingServices();
    ASSERT_NE(services, nullptr);
    // Registering makes neither a frame nor a view, so a caller must expect null here, and closing
    // has to be harmless.
    EXPECT_EQ(services->view(), nullptr);
    services->closeView();  // nothing to close

    testing_support::TestFrame top("main", wxSize(600, 400));
    services->showFrame(top.frame);
    PCLoggingFrame* frame = pcLoggingFrame();
    ASSERT_NE(frame, nullptr);
    PcLoggingView* view = services->view();
    // The cast turns the panel pointer into one to its interface before comparing, as the two can
    // differ in address within the same object.
    ASSERT_EQ(view, static_cast<PcLoggingView*>(frame->panel()));

    // Each step works on the list the one before it left, so the order matters. A row at or past
    // the end appends without a gap: row 9 in a list of two becomes row 2. An unknown name, or
    // removing row 3 of three, returns false and leaves the list as it was.
    const struct {
        const char* step;
        std::function<bool()> act;
        bool result;
        std::vector<std::string> list;
    } steps[] = {
        {"append", [&] { return view->addChannel(String("Map Value")); }, true, {"Map Value"}},
        {"append unknown", [&] { return view->addChannel(String("No Such Channel")); }, false, {"Map Value"}},
        {"set at the count", [&] { return view->setChannel(1, String("Run Time")); }, true, {"Map Value", "Run Time"}},
        {"set a row", [&] { return view->setChannel(0, String("COMOK")); }, true, {"COMOK", "Run Time"}},
        {"set unknown", [&] { return view->setChannel(0, String("Nothing")); }, false, {"COMOK", "Run Time"}},
        {"set far past", [&] { return view->setChannel(9, String("Stat Prog EE")); }, true,
         {"COMOK", "Run Time", "Stat Prog EE"}},
        {"remove past", [&] { return view->removeChannel(3); }, false, {"COMOK", "Run Time", "Stat Prog EE"}},
        {"remove", [&] { return view->removeChannel(1); }, true, {"COMOK", "Stat Prog EE"}},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(s.act(), s.result) << s.step;
        // A wrong length stops the test here, before the names are read by index.
        ASSERT_EQ(view->channelCount(), s.list.size()) << s.step;
        for (std::size_t i = 0; i < s.list.size(); ++i) EXPECT_EQ(utf8(view->channelName(int(i))), s.list[i]) << s.step;
    }
    // Two rows are left, so 2 is the first index past the end; it gives an empty name, not a
    // failure.
    EXPECT_EQ(utf8(view->channelName(2)), "");
    EXPECT_EQ(view->channelRate(1), 3) << "the grid's default rate";
    view->setChannelRate(1, 6);
    EXPECT_EQ(view->channelRate(1), 6);
    // The state is 0 while nothing is being logged, and the refused start below leaves the log
    // file name empty.
    EXPECT_EQ(view->loggingState(), 0);
    EXPECT_FALSE(view->requestStart()) << "the ECU is not connected";
    EXPECT_TRUE(utf8(view->logFileName()).empty());
    view->clearChannels();
    EXPECT_EQ(view->channelCount(), 0u);

    // Closing keeps the frame and its set-up, hidden.
    ASSERT_TRUE(runLoopUntil([&] { return frame->IsShown(); }));
    // The frame was waited for until shown, so its being hidden afterwards is the work of this
    // call.
    services->closeView();
    ASSERT_TRUE(runLoopUntil([&] { return !frame->IsShown(); }));
    // The same pointer as before: closing must not destroy the view, which a client may still
    // hold.
    EXPECT_EQ(services->view(), view);

    // The panel goes before its frame, and the hooks are put back only once the frame is really
    // gone.
    delete frame->panel();
    frame->Destroy();
    ASSERT_TRUE(runLoopUntil([] { return pcLoggingFrame() == nullptr; }));
    setPcLoggingServices(nullptr);
    setWorkPageHooks(saved);
    std::filesystem::remove(PCLoggingPanel::configFilePath().utf8_string());
}

}  // namespace
}  // namespace vorn
