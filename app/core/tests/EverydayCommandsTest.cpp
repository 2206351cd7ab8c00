// The main frame's everyday commands: the recent calibrations in the File
// menu and the drop-downs, files dropped on the frame or named on the
// command line, the edit and tab commands, the docked undo history, tab
// buttons, packages, encrypted calibrations and the PC-log export jobs.

#include "app/base/core/AppCommandHistory.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/CalibrationEncryption.h"
#include "app/core/FileDrops.h"
#include "app/core/LoggingCommands.h"
#include "app/core/PackageCommands.h"
#include "app/core/RecentFilesMenu.h"
#include "app/core/StatusBar.h"
#include "app/core/TabButtons.h"
#include "app/core/commands/FrameCommands.h"
#include "app/gui/docking/WorkspaceDockArea.h"
#include "app/gui/layouts/LayoutHierarchyPanel.h"
#include "app/gui/layouts/QvPackage.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/pclog/LogTransportPanel.h"
#include "app/gui/pclog/LogViewPanel.h"
#include "app/gui/pclog/PcLogging.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/UndoHistoryPanel.h"
#include "app/testsupport/frame/FrameTestSettings.h"
#include "framework/gui/controls/FileBrowseLabel.h"
#include "logdata/formats/vlo/VloWriter.h"

#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Command.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Menu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/formats/LogFileTypes.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/aui/auibar.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef CALVIX_TEST_ACCESS_KEY
#define CALVIX_TEST_ACCESS_KEY "{00000000-0000-4000-8000-000000000000}"
#endif

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
namespace gw = vorn::gui::wx;

// Binary mode keeps line endings as they are, so two files compare byte for byte. A file that
// cannot be opened gives an empty string and no error, which is why the tests check fileExists
// separately where a file must be present.
std::string readFile(const String& path) {
    std::ifstream in(vorn::toFsPath(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The labels of a menu's items ("-" for a separator).
std::vector<String> itemLabels(wxMenu* menu) {
    // GetItemLabel keeps the mnemonic marker, so expected labels must be written with their
    // ampersand, as in "&1: one.ZolTune". Separators have no text of their own and become "-",
    // which lets one comparison cover the order and the grouping of a menu.
    std::vector<String> labels;
    for (wxMenuItem* item : menu->GetMenuItems())
        labels.push_back(item->IsSeparator() ? String("-") : String(item->GetItemLabel()));
    return labels;
}

// ---- headless tables ----------------------------------------------------------------

TEST(RecentCalibrationFiles, KeepTenNewestFirstAndTellCaseApart) {
    vorn::testing_support::TempFolder folder;
    vorn::RecentFiles list;
    // The list writes itself to this path on add, as the last check shows, so the path has to be
    // set before the first add and points into the temporary folder.
    list.filePath = vorn::fromNativePath(folder.file("recent_files.xml"));
    // Each row: the path added, then the list expected from the front.
    struct Step {
        const char* add;
        std::vector<const char*> front;
    };
    // The rows build on each other: each one starts from the list the row before it left, so a row
    // cannot be moved or removed alone.
    const Step steps[] = {
        {"/c/a.ZolTune", {"/c/a.ZolTune"}},
        {"/c/b.ZolTune", {"/c/b.ZolTune", "/c/a.ZolTune"}},
        {"/c/a.ZolTune", {"/c/a.ZolTune", "/c/b.ZolTune"}},  // moved to the top, not doubled
        {"/c/A.ZolTune", {"/c/A.ZolTune", "/c/a.ZolTune", "/c/b.ZolTune"}},  // case makes another entry
    };
    for (const Step& step : steps) {
        list.add(String(step.add));
        // The size is compared twice. This check stops the test when entries are missing, before
        // they are read one by one; the exact comparison after the loop then rejects surplus
        // entries, such as a path that was doubled instead of moved.
        ASSERT_GE(list.files.size(), step.front.size()) << step.add;
        for (size_t i = 0; i < step.front.size(); ++i) EXPECT_EQ(list.file(int(i)), String(step.front[i])) << step.add;
        EXPECT_EQ(list.files.size(), step.front.size()) << step.add;
    }
    // The rows above left three entries, A, a and b. Eight more make eleven, one over the limit,
    // so b, the oldest, falls out. n7 is then at index 0, n0 at 7, A at 8 and a at 9.
    for (int i = 0; i < 8; ++i) list.add(String::Format("/c/n%d.ZolTune", i));
    ASSERT_EQ(list.files.size(), 10u) << "the eleventh entry pushed the oldest out";
    EXPECT_EQ(list.file(9), String("/c/a.ZolTune"));
    EXPECT_EQ(list.file(10), String()) << "past the end";
    EXPECT_TRUE(vorn::fileExists(list.filePath)) << "written at once";
}

TEST(RecentCalibrationFiles, DropDownAndMenuLabelsAreNumberedFromOne) {
    // The index counts from zero and the label from one. The drop-down label shows the file name
    // after a colon, while the File menu's label further down shows the full path without one, so
    // the two functions cannot stand in for each other.
    EXPECT_EQ(recentCalibrationLabel(0, String("/cal/one.ZolTune")), String("&1: one.ZolTune"));
    EXPECT_EQ(recentCalibrationLabel(9, String("/cal/ten.ZolTune")), String("&10: ten.ZolTune"))
        << "the tenth's mnemonic is its first digit";
    EXPECT_EQ(recentFileCommandLabel(2, String("/cal/x.ZolTune")), String("&3 /cal/x.ZolTune"));
    // A new ActionEventArgs carries no tool-bar event. With neither a bar nor an event there is no
    // tool rectangle to place a list under, and the default position reports that.
    gw::ActionEventArgs menuEvent;
    EXPECT_EQ(dropDownPosition(nullptr, menuEvent), wxDefaultPosition) << "no tool without a tool-bar event";
}

TEST(DroppedFiles, TheKindComesFromTheExtensionInAnyCase) {
    // None and Other are different answers. A name without an extension, like README, gives None
    // and openFile ignores it silently; an extension that no owner takes, like .txt, gives Other
    // and openFile refuses it with a message. The drop test below checks both outcomes.
    const std::pair<const char*, DropKind> rows[] = {
        {"/d/t.ZolTune", DropKind::Calibration},     {"/d/T.ZOLTUNE", DropKind::Calibration},
        {"/d/old.cal", DropKind::Calibration},       {"/d/p.CalvixPkg", DropKind::Package},
        {"/d/p.QVPKG", DropKind::Package},           {"/d/a.ZolAspect", DropKind::Aspect},
        {"/d/a.zolaspectx", DropKind::Aspect},       {"/d/a.aspect", DropKind::Aspect},
        {"/d/a.aspectx", DropKind::Aspect},          {"/d/e.vornedx", DropKind::DefinitionExtension},
        {"/d/e.ZOLEDX", DropKind::DefinitionExtension}, {"/d/e.breledx", DropKind::DefinitionExtension},
        {"/d/l.ZolLayout", DropKind::Layout},        {"/d/l.vxt", DropKind::Layout},
        {"/d/c.cvt", DropKind::ConversionTemplate},  {"/d/f.FIN", DropKind::Firmware},
        {"/d/shortcut.lnk", DropKind::Other},        {"/d/notes.txt", DropKind::Other},
        {"/d/README", DropKind::None},
    };
    for (const auto& [path, kind] : rows) EXPECT_EQ(dropKindOfName(String(path)), kind) << path;
}

TEST(EncryptedCalibrations, ProposedNames) {
    const std::string access = CALVIX_TEST_ACCESS_KEY;
    // A GUID is 36 characters with its hyphens, and the two braces make 38. A build that defines
    // its own key has to keep this form.
    ASSERT_EQ(access.size(), 38u) << "a GUID with braces";
    std::string nearly = access;
    // This makes a key that differs from the access key in letter case alone. If the key is lower
    // case already, the first loop changes nothing and upper case is used instead. The assertion
    // afterwards needs the key to contain at least one letter.
    for (char& c : nearly) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (nearly == access)
        for (char& c : nearly) c = char(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_NE(nearly, access);
    // Encrypting: "sec" appended, or the access key's own extension.
    EXPECT_EQ(cal_encryption::proposedEncryptedName(String("/cal/a.ZolTune"), "ordinary key", access),
              String("/cal/a.ZolTunesec"));
    // The access key changes more than the ending. An ordinary key keeps the folder and appends to
    // the whole name, giving "/cal/a.ZolTunesec"; the access key drops the folder and replaces the
    // extension, giving "a.zcalsec".
    EXPECT_EQ(cal_encryption::proposedEncryptedName(String("/cal/a.ZolTune"), access, access), String("a.zcalsec"));
    EXPECT_EQ(cal_encryption::proposedEncryptedName(String("/cal/a.ZolTune"), nearly, access),
              String("/cal/a.ZolTunesec"))
        << "the access key compares byte for byte";
    // Here the key and the access key are equal because both are empty. A plain comparison would
    // choose the .zcalsec name, so the function has to rule out an empty access key first.
    EXPECT_EQ(cal_encryption::proposedEncryptedName(String("/cal/a.ZolTune"), "", ""), String("/cal/a.ZolTunesec"))
        << "a build without an access key takes no key for it";
    // Decrypting.
    const std::pair<const char*, const char*> rows[] = {
        {"/cal/a.ZolTunesec", "a.ZolTune"},
        {"/cal/a.binsec", "a.bin"},
        {"/cal/a.bin", "a.decrypted.bin"},
        {"/cal/a.ZOLTUNESEC", "a.decrypted.ZOLTUNESEC"},
        {"/cal/x.zcalsec", "x.zcal"},
    };
    // The proposals carry no folder. A lower-case "sec" at the end is cut off, so "a.binsec"
    // becomes "a.bin". The ending is matched with its case: "a.ZOLTUNESEC" does not count as
    // encrypted and, like "a.bin", gets ".decrypted" before its extension, so the proposal differs
    // from the source name.
    for (const auto& [path, proposal] : rows)
        EXPECT_EQ(cal_encryption::proposedDecryptedName(String(path)), String(proposal)) << path;
}

TEST(TabButtonFiles, NamesFollowTheDefinitionAndLabelsDropEveryExtension) {
    // The spaces around the definition name are trimmed before it goes into the file name. An
    // empty version, two lines further down, leaves out its dot as well, so no double dot appears
    // before "vtb".
    EXPECT_EQ(tabButtonsFileName(String("  ZX10 "), String("1.02")), String("tab_buttons.ZX10.1.02.vtb"));
    EXPECT_EQ(tabButtonsFileName(String("ZX10"), String("1.03")), String("tab_buttons.ZX10.1.03.vtb"));
    EXPECT_EQ(tabButtonsFileName(String("ZX10"), String()), String("tab_buttons.ZX10.vtb"));
    // The label ends at the first dot, not the last: "a.b.ZolLayout" gives "a", where removing
    // just the extension would have given "a.b".
    EXPECT_EQ(tabButtonLabel(String("/layouts/a.b.ZolLayout")), String("a"));
    EXPECT_EQ(tabButtonLabel(String("/layouts/Idle.ZolLayout")), String("Idle"));
}

// ---- export jobs: a fake job whose worker is held open ------------------------------

class HeldJob : public PcLogExportJob {
public:
    // The worker sleeps until m_released is set, so the job counts as running for as long as the
    // test wants and no timing is involved.
    HeldJob() {
        m_worker = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate covers two cases: a wake-up without a cause, and a release that came
            // before this thread reached the wait. In the second case the wait returns at once.
            m_changed.wait(lock, [this] { return m_released; });
            m_finished = true;
        });
    }
    // A test that stops early at an ASSERT still gets here with the worker asleep. It must be
    // released before the join, or the join would block forever, and it must be joined before the
    // member goes away, because destroying a joinable std::thread ends the program. After finish()
    // or wait() it is no longer joinable.
    ~HeldJob() override {
        release();
        if (m_worker.joinable()) m_worker.join();
    }
    // Lets the worker end, and raises the signal on the GUI thread.
    void finish() {
        // The order matters: the worker is released and joined first, so isFinished() already
        // answers true when finished() is raised. The job list reacts to that signal by dropping
        // the job, which the test sees as a smaller size right after this call.
        release();
        if (m_worker.joinable()) m_worker.join();
        finished();
    }
    bool isFinished() const override { return m_finished; }
    // This blocks until another thread calls releaseOnceWaitedFor() or release(); calling it with
    // nobody to release the worker hangs. Raising m_waiting first is what lets the releasing
    // thread know that the wait has really begun.
    bool wait() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_waiting = true;
        }
        // The worker and the releasing thread sleep on the same condition variable with different
        // predicates. Notifying a single thread could wake the worker, which would go back to
        // sleep while the releasing thread never hears of the wait.
        m_changed.notify_all();
        if (m_worker.joinable()) m_worker.join();
        return true;
    }
    // Blocks until someone waits, then lets the worker end.
    void releaseOnceWaitedFor() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_waiting; });
        m_released = true;
        // The lock is given up before the notification, so the woken worker can take the mutex
        // straight away.
        lock.unlock();
        m_changed.notify_all();
    }

private:
    void release() {
        {
            // The flag changes under the mutex. Otherwise it could be set between the worker's
            // check of its predicate and its going to sleep, and the notification would be lost.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    bool m_waiting = false;
    // Atomic because isFinished() reads it from another thread without taking the mutex.
    std::atomic<bool> m_finished{false};
    // Started in the constructor body, when the mutex, the condition variable and the flags it
    // uses have been constructed.
    std::thread m_worker;
};

TEST(ExportJobs, EachLeavesTheListWhenItFinishesAndWaitingTakesTheRest) {
    ExportJobList jobs;
    vorn::RefCountedGuardedPtr<PcLogExportJob> first(new HeldJob), second(new HeldJob), third(new HeldJob);
    jobs.track(first);
    jobs.track(second);
    jobs.track(third);
    ASSERT_EQ(jobs.size(), 3u);

    // The middle job finishes first, which shows that the list removes the job that raised the
    // signal and not simply its first or last entry.
    static_cast<HeldJob*>(second.get())->finish();
    EXPECT_EQ(jobs.size(), 2u) << "the finished one left; the running ones stay";
    EXPECT_TRUE(jobs.contains(first.get()));
    EXPECT_TRUE(jobs.contains(third.get()));
    static_cast<HeldJob*>(first.get())->finish();
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs.contains(third.get()));

    // Closing waits for the export still running.
    auto* running = static_cast<HeldJob*>(third.get());
    // waitForAll() blocks the calling thread, so the release has to come from a second one. That
    // thread holds the job back until wait() has been called on it. If the list did not wait for
    // the job, the join below would never return, so a pass means that the wait took place.
    std::thread releaser([running] { running->releaseOnceWaitedFor(); });
    jobs.waitForAll();
    releaser.join();
    EXPECT_TRUE(running->isFinished());
    EXPECT_EQ(jobs.size(), 0u);
    runLoopFor(10ms);  // the references let go after the sweeps
}

// ---- the frame ----------------------------------------------------------------------

// Records what the logging services were asked.
class RecordingLogging : public PcLoggingServices {
public:
    // Tests switch this answer through the frame member. While it is false, the start command asks
    // whether logging should be set up and does not call startRecording().
    bool frameExists() override { return frame; }
    void showFrame(wxWindow*) override { calls.push_back("show"); }
    void startRecording() override { calls.push_back("start"); }
    // The stop command consults this first: with recorded false, stopRecording() is not reached
    // and calls stays empty.
    bool stopEnabled() override { return recorded; }
    void stopRecording() override { calls.push_back("stop"); }
    void addMarker() override { calls.push_back("marker"); }
    String choosePcLogFile(wxWindow*) override { return String(); }
    void openExport(wxWindow*, const String&) override { calls.push_back("export"); }
    wxWindow* createTransportPanel(wxWindow*, Session*) override { return nullptr; }
    void togglePlayback(wxWindow*) override {}
    void rewind(wxWindow*) override {}
    void seek(wxWindow*, int64_t) override {}
    void setRunning(wxWindow*, bool) override {}
    void loadFile(wxWindow*, const String&) override {}
    // Of all extensions, .qlog alone gets a kind other than zero here. The drop test uses run.qlog
    // for the row that must reach the log player.
    int logFileKind(const String& path) override { return vorn::fileExtension(path) == String(".qlog") ? 3 : 0; }

    bool frame = false;
    bool recorded = false;
    // Holds the requests in the order they came. The tests compare the whole vector, so an extra
    // call or a swapped order fails as well as a missing one.
    std::vector<std::string> calls;
};

// One undoable step that counts.
class CountingCommand : public vorn::Command {
public:
    // The command keeps a reference, so the integer has to outlive each undo and redo. TearDown
    // clears the command history, so no command stays there that refers to a finished test's local
    // variable.
    explicit CountingCommand(int& value) : m_value(value) {}
    void redo() override { ++m_value; }
    void undo() override { --m_value; }
    String text() const override { return String("count"); }

private:
    int& m_value;
};

// Each test gets a real main frame. Around it, the application folders point into a temporary
// folder, the definition opener returns one definition, the logging services record their calls
// and the file dialogs are answered from a queue. Tests fill m_answers before triggering a command
// and read m_dialogs and m_logging afterwards.
class EverydayCommands : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings = std::make_unique<FrameTestSettings>(m_folder);
        appSettings().recentCalibrations.files.clear();
        vorn::setAppFolderOverride(1, vorn::fromNativePath(m_folder.file("appdata")));
        vorn::setAppFolderOverride(4, vorn::fromNativePath(m_folder.file("documents")));
        // Kept so that TearDown can put it back; the tests open and save calibrations inside the
        // temporary folder.
        m_lastCal = appSettings().user.lastCal;
        appSettings().user.lastCal = vorn::fromFsPath(m_folder.path());
        m_definition = new vorncom::Vyn();
        m_definition->setName(String("EVERYDAY"));
        // The opener ignores the identity it is asked for and returns the shared definition. A
        // calibration written by a test therefore finds its definition when opened, and a later
        // change to m_definition, such as a new version, reaches the frame as well.
        vorncom::setVynOpener([this](const vorncom::EcuIdentity&) { return m_definition; });
        m_logging = std::make_shared<RecordingLogging>();
        setPcLoggingServices(m_logging);
        // This has to come before makeFrame(), because the frame decides while it is built whether
        // the File menu offers the encryption commands. A test that sets the key and needs those
        // menu entries must rebuild the frame.
        m_environment.unset("QVV4_CAL_ENCRYPT_KEY");
        makeFrame();
        // Replaces the real file dialogs. Each one is first recorded, then answered with the front
        // of m_answers, which is used up; with no answer left the dialog counts as cancelled. The
        // recorded list therefore also shows the dialogs that were cancelled.
        m_previousChooser = gw::setFileDialogChooser([this](gw::FileDialog& dialog, gw::FileDialogChoice& choice) {
            m_dialogs.push_back({String(dialog.GetMessage()), String(dialog.GetDirectory()),
                                 String(dialog.GetFilename()), String(dialog.GetWildcard())});
            if (m_answers.empty()) return int(wxID_CANCEL);
            choice.paths.push_back(m_answers.front());
            // The chosen directory is derived from the answer's path, so code that remembers the
            // folder sees the same as after a choice by hand.
            choice.directory = vorn::parentPath(m_answers.front());
            m_answers.erase(m_answers.begin());
            return int(wxID_OK);
        });
    }
    // The chooser, the calibration browser and the drop handlers go first: they hold references to
    // the fixture or to local variables of a test body that has already ended, and destroyFrame()
    // runs the event loop. The settings object goes last, after the values in appSettings() have
    // been restored.
    void TearDown() override {
        gw::setFileDialogChooser(m_previousChooser);
        cal_encryption::setCalibrationBrowser({});
        setFileDropHandlers({});
        destroyFrame();
        setPcLoggingServices(nullptr);
        vorncom::setVynOpener({});
        vorn::commandHistory().clear();
        appSettings().user.lastCal = m_lastCal;
        appSettings().user.lastPackageFolder = String();
        appSettings().recentCalibrations.files.clear();
        vorn::setAppFolderOverride(1, String());
        vorn::setAppFolderOverride(4, String());
        m_settings.reset();
    }
    void makeFrame() {
        // There is no delete for this pointer. A top-level window belongs to the toolkit and is
        // removed through Destroy(), and m_frame is a weak reference that follows it.
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->Show();
    }
    void destroyFrame() {
        if (!m_frame) return;
        m_frame->ecuMediator()->setModified(false);
        // Destroy() on a top-level window only schedules the deletion; the event loop has to run
        // for it to happen. Once the window is gone the weak reference is null, so a second call
        // returns at the first line. Tests use that to rebuild the frame and still have TearDown
        // run.
        m_frame->Destroy();
        runLoopFor(20ms);
    }
    EcuMediator& mediator() { return *m_frame->ecuMediator(); }
    AppActions& actions() { return *m_frame->actions(); }
    // The event starts as handled, so the result is true unless the action's handler clears the
    // flag. A true result therefore does not prove that something happened: the drop-down command
    // without a tool-bar event returns true and does nothing.
    bool trigger(gw::Action& action) {
        gw::ActionEventArgs event;
        event.handled = true;
        event.action = &action;
        action.trigger(event);
        return event.handled;
    }
    String file(const std::string& name) const { return vorn::fromNativePath(m_folder.file(name)); }
    String writeCalibration(const std::string& name) {
        auto calibration = vorncom::Calibration::create(m_definition.get());
        const String path = file(name);
        // EXPECT and not ASSERT, because the fatal form can be used only in functions that return
        // void. After a failed save the path is still returned, and the test goes on to fail where
        // it opens the file.
        EXPECT_EQ(calibration->save(path), vorncom::kCalibrationOk);
        return path;
    }
    String put(const std::string& name, const std::string& content) {
        m_folder.put(name, content);
        return file(name);
    }

    // Opens the File menu with a click on the menu bar, takes the picture
    // of the frame with the menu over it, then closes it with Escape.
    // With a submenu row, the keyboard walks down to it and opens it.
    void pictureFileMenu(const char* name, int submenuRow = -1) {
        // Both counters include submenus that raise these events, so opens ends up as the number
        // of menus to close again. The handlers skip the event, which lets the frame's own
        // handlers see it too.
        int opens = 0, closes = 0;
        auto opened = [&](wxMenuEvent& event) {
            ++opens;
            event.Skip();
        };
        auto shut = [&](wxMenuEvent& event) {
            ++closes;
            event.Skip();
        };
        m_frame->Bind(wxEVT_MENU_OPEN, opened);
        m_frame->Bind(wxEVT_MENU_CLOSE, shut);
        m_frame->Raise();
        runLoopFor(50ms);
        const wxRect bar = m_frame->GetMenuBar()->GetScreenRect();
        wxUIActionSimulator input;
        // Fifteen pixels from the left edge of the bar lies on its first title, the File menu.
        input.MouseMove(bar.x + 15, bar.y + bar.height / 2);
        input.MouseClick();
        EXPECT_TRUE(runLoopUntil([&] { return opens > 0; }, 30s)) << "the File menu opened";
        runLoopFor(200ms);
        if (submenuRow >= 0) {
            // The row counts from zero and the loop includes it: row 2 sends Down three times, the
            // first press landing on the top entry. The pauses let the menu follow each key before
            // the next one arrives.
            for (int row = 0; row <= submenuRow; ++row) {
                input.Char(WXK_DOWN);
                runLoopFor(30ms);
            }
            input.Char(WXK_RIGHT);
            runLoopFor(300ms);
        }
        wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        vorn::testing_support::ScreenPixels screen(m_frame->GetScreenRect());
        // The picture is an extra: when the screen cannot be read, no file is written and the test
        // continues.
        if (screen.ok())
            screen.image().SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG);
        // One Escape per open menu, each once the one before has closed.
        for (int left = opens; left > 0; --left) {
            const int before = closes;
            input.Char(WXK_ESCAPE);
            runLoopUntil([&] { return closes > before; }, 3s);
        }
        runLoopFor(100ms);
        // The handlers refer to local counters, so they must be off the frame before this function
        // returns. Unbind finds a lambda by the very object that was bound, which is why both are
        // kept in named variables.
        m_frame->Unbind(wxEVT_MENU_OPEN, opened);
        m_frame->Unbind(wxEVT_MENU_CLOSE, shut);
    }

    // The fields are filled by position in the chooser lambda of SetUp, so their order must match
    // the order there.
    struct DialogSeen {
        String title, directory, file, wildcard;
    };

    // Declared first and so destroyed last, after the settings object that was given this folder.
    vorn::testing_support::TempFolder m_folder;
    vorn::testing_support::ScopedEnvironment m_environment;
    std::unique_ptr<FrameTestSettings> m_settings;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> m_definition;
    std::shared_ptr<RecordingLogging> m_logging;
    wxWeakRef<AppMainFrame> m_frame;
    gw::FileDialogChooser m_previousChooser;
    std::vector<DialogSeen> m_dialogs;
    // One entry is used for each dialog, front first. A command that opens two dialogs needs two
    // entries in the order in which the dialogs appear.
    std::vector<String> m_answers;
    String m_lastCal;
};

TEST_F(EverydayCommands, ThreeOpenedCalibrationsFillTheFileMenuAndTheDropDown) {
    const String one = writeCalibration("one.ZolTune"), two = writeCalibration("two.ZolTune"),
                 three = writeCalibration("three.ZolTune");
    for (const String& path : {one, two, three}) ASSERT_TRUE(m_frame->openFile(path)) << path;
    mediator().setModified(false);

    gw::MenuPopup* recent = m_frame->recentCalibrationsMenu();
    ASSERT_NE(recent, nullptr);
    // The files were opened as one, two, three, so the list runs the other way, and these labels
    // carry the full path.
    EXPECT_EQ(itemLabels(recent), (std::vector<String>{String("&1 ") + three, String("&2 ") + two, String("&3 ") + one}))
        << "newest first";

    pictureFileMenu("recent-calibrations-file-menu.png", 2);

    // Choosing the third entry opens it again and moves it to the top.
    gw::Action& third = actions().recentFiles[2];
    // The menu entry and the action share an id, so triggering the action below does what choosing
    // the entry does.
    EXPECT_EQ(recent->FindItemByPosition(2)->GetId(), third.id());
    trigger(third);
    EXPECT_EQ(mediator().calibrationFileName(), one);
    EXPECT_EQ(itemLabels(recent)[0], String("&1 ") + one);
    const size_t before = appSettings().recentCalibrations.files.size();
    // The valid positions are 0 to 9, so 10 is the first one past the ten entries. The call must
    // neither open a file nor change the list.
    m_frame->commands().file().openRecentFile(10);
    EXPECT_EQ(appSettings().recentCalibrations.files.size(), before) << "k of 10 does nothing";

    // The open drop-down lists the same files under its command.
    gw::MenuPopup popup;
    int commands = 0;
    std::vector<String> opened;
    fillRecentCalibrationsPopup(popup, String("Open Calibration..."), [&] { ++commands; },
                                [&](const String& path) { opened.push_back(path); });
    // Opening the third entry again left the order one, three, two. The command and the separator
    // take positions 0 and 1, so the first file is at position 2, where its help text is read
    // next.
    EXPECT_EQ(itemLabels(&popup), (std::vector<String>{"Open Calibration...", "-", "&1: one.ZolTune",
                                                       "&2: three.ZolTune", "&3: two.ZolTune"}));
    EXPECT_EQ(String(popup.FindItemByPosition(2)->GetHelp()), one) << "the full path as help";

    // Without a tool-bar event (a menu or a shortcut) the drop-downs do nothing.
    const size_t dialogs = m_dialogs.size();
    EXPECT_TRUE(trigger(actions().openCalibrationDropdown));
    EXPECT_EQ(m_dialogs.size(), dialogs);

    // The arrow of the tool opens the list under the tool; the picture is
    // taken while it is open, then Escape closes it.
    gw::AuiToolBar* bar = m_frame->toolBar();
    ASSERT_NE(bar, nullptr);
    gw::Action& dropDown = actions().openCalibrationDropdown;
    // The event is built by hand with the real tool's rectangle, since the drop-down takes its
    // place on the screen from the tool-bar event. The kDropDownPart flag set below tells the
    // action that the arrow was pressed and not the button itself.
    wxAuiToolBarEvent press(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, dropDown.id());
    press.SetEventObject(bar);
    press.SetItemRect(bar->GetToolRect(dropDown.id()));
    gw::ActionEventArgs args;
    args.action = &dropDown;
    args.toolbarEvent = &press;
    args.flags = gw::ActionEventArgs::kDropDownPart;
    wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    bool pictured = false;
    wxTimer shot;
    // The open list keeps trigger() from returning, so the picture and the Escape have to come
    // from a timer that fires meanwhile. The timer repeats: the flag limits it to one picture,
    // while Escape is sent again if the first did not close the list. Were no list to open,
    // trigger() would return before the first 400 ms and pictured would stay false.
    shot.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!pictured) {
            pictured = true;
            const wxRect frame = m_frame->GetScreenRect();
            vorn::testing_support::ScreenPixels screen(wxRect(frame.x, frame.y, frame.width, frame.height));
            if (screen.ok())
                screen.image().SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/recent-calibrations-dropdown.png",
                                        wxBITMAP_TYPE_PNG);
        }
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    shot.Start(400);
    dropDown.trigger(args);
    shot.Stop();
    EXPECT_TRUE(pictured) << "the list was open";
}

TEST_F(EverydayCommands, AnEmptyEntryEndsTheDropDown) {
    vorn::RecentFiles& recent = appSettings().recentCalibrations;
    // The entry behind the gap must not appear: the list stops at the empty path and does not skip
    // it. With no files at all, further down, the command and its separator remain.
    recent.files = {String("/cal/a.ZolTune"), String(), String("/cal/b.ZolTune")};
    gw::MenuPopup popup;
    fillRecentCalibrationsPopup(popup, String("Send Calibration to ECU..."), [] {}, [](const String&) {});
    EXPECT_EQ(itemLabels(&popup), (std::vector<String>{"Send Calibration to ECU...", "-", "&1: a.ZolTune"}));
    recent.files.clear();
    gw::MenuPopup empty;
    fillRecentCalibrationsPopup(empty, String("Open Calibration..."), [] {}, [](const String&) {});
    EXPECT_EQ(itemLabels(&empty), (std::vector<String>{"Open Calibration...", "-"}));
}

TEST_F(EverydayCommands, DroppedFilesGoToTheirOwnersByKind) {
    std::vector<std::string> taken;
    FileDropHandlers recorders;
    // The recorder checks the extension itself and returns false for other files, which leaves
    // them to their proper owners. If it took each file, the other rows would record "definition".
    recorders.installDefinition = [&](const String& path) {
        if (vorn::fileExtension(path) != String(".zolecudef")) return false;
        taken.push_back("definition");
        return true;
    };
    recorders.openCalibration = [&](const String&) {
        taken.push_back("calibration");
        return true;
    };
    recorders.openAspect = [&](const String&) { taken.push_back("aspect"); };
    recorders.uploadFirmware = [&](const String&) { taken.push_back("firmware"); };
    recorders.playLogFile = [&](const String&) { taken.push_back("log"); };
    setFileDropHandlers(recorders);
    std::vector<String> packages;
    m_frame->setPackageOpener([&](const String& path) { packages.push_back(path); });

    const std::pair<std::string, const char*> rows[] = {
        {"d.zolecudef", "definition"}, {"t.ZOLTUNE", "calibration"}, {"a.ZolAspect", "aspect"},
        {"f.fin", "firmware"},         {"run.qlog", "log"},
    };
    for (const auto& [name, owner] : rows) {
        taken.clear();
        wxArrayString files;
        files.Add(put(name, "fixture"));
        // The second file is a real calibration, so opening it would add "calibration" to the
        // record. That makes the comparison with a single owner fail, in the calibration row too,
        // where the entry would appear twice.
        files.Add(writeCalibration("second.ZolTune"));
        m_frame->openFiles(0, 0, files);
        EXPECT_EQ(taken, std::vector<std::string>{owner}) << name << ": the first file only";
    }

    // A package installs from a copy; the dropped file stays as it was.
    const String package = put("p.CalvixPkg", "package bytes");
    EXPECT_TRUE(m_frame->openFile(package));
    // The package opener runs from the event loop after openFile() has returned, so its result has
    // to be waited for.
    ASSERT_TRUE(runLoopUntil([&] { return !packages.empty(); }, 30s));
    EXPECT_NE(packages[0], package);
    EXPECT_EQ(readFile(packages[0]), "package bytes");
    EXPECT_EQ(readFile(package), "package bytes");

    // Unknown kinds are refused by name; a file without extension is ignored.
    vorn::AutomationCallScope automation;
    EXPECT_FALSE(m_frame->openFile(put("notes.txt", "x")));
    EXPECT_EQ(automation.text(), "You cannot drop files of type '.txt' onto Calvix");
    // Cleared so that the next check sees just what the next file produces; otherwise the refusal
    // of notes.txt would still be there when README is expected to say nothing.
    vorn::lastAutomationError() = String();
    EXPECT_FALSE(m_frame->openFile(put("README", "x")));
    EXPECT_EQ(automation.text(), "");
    // A layout needs an open calibration.
    EXPECT_FALSE(m_frame->openFile(put("l.ZolLayout", "<template/>")));
    EXPECT_EQ(automation.text(), "Could not load layout - you do not have an open calibration.");
}

TEST_F(EverydayCommands, ExtensionsAreImportedOnlyWhenTheQuestionSaysImport) {
    std::vector<String> imported;
    FileDropHandlers recorders;
    // The recorder would note an import that went ahead in spite of the Cancel answer, which is
    // what the empty list at the end rules out.
    recorders.importExtension = [&](const String& path) { imported.push_back(path); };
    setFileDropHandlers(recorders);
    vorn::AutomationCallScope automation;  // the question is answered Cancel
    EXPECT_FALSE(m_frame->openFile(put("more.ZolEdx", "extension")));
    EXPECT_EQ(automation.text(),
              "Import ECU Definition Extension\n\nImport into current calibration file?\nFile: 'more.ZolEdx'?");
    EXPECT_TRUE(imported.empty());
}

TEST_F(EverydayCommands, ADroppedLayoutOpensForTheSessionWhenAskedTo) {
    ASSERT_TRUE(m_frame->openFile(writeCalibration("layout.ZolTune")));
    vorn::MainDocumentPanel* area = m_frame->documentArea();
    ASSERT_NE(area, nullptr);
    area->clearTabs();
    area->addWorkPage(String("Dash"));
    area->addWorkPage(String("Fuel"));
    const String layout = file("two.ZolLayout");
    // The layout is saved with two tabs, and the area is then reduced to a single tab named Other.
    // The count tells the outcomes apart: 1 means nothing was opened, 2 that the tabs were
    // replaced, and 3 would mean that they were added.
    ASSERT_TRUE(m_frame->saveLayout(layout));
    area->clearTabs();
    area->addWorkPage(String("Other"));

    // The handler takes one answer for each question and reads the front without a check, so there
    // must be as many answers as openings that ask.
    std::vector<int> answers = {wxID_CANCEL, wxID_OPEN};
    FileDropHandlers recorders;
    recorders.askLayoutAction = [&](const String&) {
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    setFileDropHandlers(recorders);
    EXPECT_FALSE(m_frame->openFile(layout)) << "cancelled";
    EXPECT_EQ(area->tabCount(), 1);
    EXPECT_TRUE(m_frame->openFile(layout));
    ASSERT_EQ(area->tabCount(), 2) << "the layout's tabs replace the open ones";
    EXPECT_EQ(area->tabTitle(area->tabAt(0)), String("Dash"));
    mediator().setModified(false);
}

TEST_F(EverydayCommands, ConversionTemplatesInstallAndACancelledConflictCopiesNothing) {
    vorn::AutomationCallScope automation;
    const String source = put("t.cvt", "new template");
    ASSERT_TRUE(m_frame->openFile(source));
    const String installed = vorn::joinPath(conversionTemplateFolder(), String("t.cvt"));
    EXPECT_EQ(readFile(installed), "new template");
    EXPECT_EQ(automation.text(), "Installed conversion template");

    std::vector<String> asked;
    FileDropHandlers conflicts;
    // The handler receives the full destination path, and what it returns here means that the user
    // cancelled. The path is recorded to show that the question was asked once and about the
    // installed file.
    conflicts.resolveConflict = [&](const String& destination) {
        asked.push_back(destination);
        return String();
    };
    setFileDropHandlers(conflicts);
    vorn::lastAutomationError() = String();
    // The source gets other bytes than the installed copy, so an overwrite would show in the
    // comparison below.
    put("t.cvt", "newer template");
    EXPECT_FALSE(m_frame->openFile(source));
    EXPECT_EQ(asked, std::vector<String>{installed});
    EXPECT_EQ(readFile(installed), "new template") << "cancelled: nothing copied";
    EXPECT_EQ(automation.text(), "") << "and nothing said";
}

TEST_F(EverydayCommands, TheCommandLineOpensTheCalibrationFirstThenTheLayout) {
    const String calibration = writeCalibration("start.ZolTune");
    const String layout = put("start.ZolLayout", "<template/>");
    std::vector<std::string> order;
    FileDropHandlers recorders;
    recorders.openCalibration = [&](const String& path) {
        order.push_back("calibration");
        // The calibration is really opened here, not just recorded, because a layout is refused
        // while no calibration is open and askLayoutAction would then not be reached.
        return mediator().open(path, false);
    };
    recorders.askLayoutAction = [&](const String&) {
        order.push_back("layout");
        return int(wxID_CANCEL);
    };
    setFileDropHandlers(recorders);
    // The arguments belong to the start-up of a frame, so the test uses a new one and sets them
    // before the event loop runs. The layout is passed first on purpose: the expected order then
    // cannot come from the order of the arguments.
    destroyFrame();
    makeFrame();
    m_frame->setArguments({layout, calibration});
    ASSERT_TRUE(runLoopUntil([&] { return m_frame && m_frame->startUpFinished(); }, 30s));
    EXPECT_EQ(order, (std::vector<std::string>{"calibration", "layout"}));
}

TEST_F(EverydayCommands, EditCommandsWithoutAViewStayUnhandled) {
    for (gw::Action* action : {&actions().editCut, &actions().editCopy, &actions().editPaste, &actions().editDelete,
                               &actions().selectAll, &actions().selectNone, &actions().selectRow,
                               &actions().selectColumn}) {
        // The focus goes to the frame itself, so no view inside it can take the command. The
        // handler then clears the handled flag, which makes trigger() return false.
        m_frame->SetFocus();
        EXPECT_FALSE(trigger(*action)) << action->helpId();
    }
}

TEST_F(EverydayCommands, UndoAndRedoFollowTheHistory) {
    int value = 0;
    m_frame->updateActionStates();
    EXPECT_FALSE(actions().undo.isEnabled());
    EXPECT_FALSE(actions().redo.isEnabled());
    std::unique_ptr<vorn::Command> edit = std::make_unique<CountingCommand>(value);
    // The edit is carried out by hand, because addCommand() only records it. If it ran the command
    // again, value would be 2 and a single undo would leave 1 instead of the 0 expected below.
    edit->redo();
    vorn::commandHistory().addCommand(edit);
    // No call to updateActionStates() stands between the edit and this check: the actions have to
    // follow the history by themselves.
    EXPECT_TRUE(actions().undo.isEnabled()) << "after an edit";
    EXPECT_FALSE(actions().redo.isEnabled());
    trigger(actions().undo);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(actions().undo.isEnabled());
    EXPECT_TRUE(actions().redo.isEnabled());
    trigger(actions().redo);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(actions().undo.isEnabled());
}

TEST_F(EverydayCommands, TheTenTabCommandsSelectTabsOneToTenOfTwelve) {
    ASSERT_TRUE(m_frame->openFile(writeCalibration("tabs.ZolTune")));
    vorn::MainDocumentPanel* area = m_frame->documentArea();
    ASSERT_NE(area, nullptr);
    area->clearTabs();
    for (int i = 0; i < 12; ++i) area->addWorkPage(String::Format("Tab %d", i + 1));
    ASSERT_EQ(area->tabCount(), 12);
    // Starting from the last tab makes the first command visibly change the selection. If tab 1
    // were selected already, a command that did nothing would pass.
    area->selectTabIndex(11);
    for (int k = 1; k <= 10; ++k) {
        gw::Action& tab = actions().viewTabs[k - 1];
        EXPECT_EQ(tab.accelerator().GetFlags(), wxACCEL_CTRL);
        // The remainder turns the tenth command into the key 0: k = 9 gives '9' and k = 10 gives
        // '0'. Tabs 11 and 12 have no command of their own.
        EXPECT_EQ(tab.accelerator().GetKeyCode(), '0' + k % 10) << "Ctrl+1 to Ctrl+9, then Ctrl+0";
        trigger(tab);
        EXPECT_EQ(area->currentTabIndex(), k - 1) << k;
    }
    mediator().setModified(false);
}

TEST_F(EverydayCommands, TheLockCommandLocksTheDocumentArea) {
    ASSERT_TRUE(m_frame->openFile(writeCalibration("lock.ZolTune")));
    vorn::MainDocumentPanel* area = m_frame->documentArea();
    ASSERT_NE(area, nullptr);
    trigger(actions().lock);
    // The same command switches both ways, and its check mark follows the area's state.
    EXPECT_TRUE(area->isLocked());
    EXPECT_TRUE(actions().lock.isChecked());
    trigger(actions().lock);
    EXPECT_FALSE(area->isLocked());
    mediator().setModified(false);
}

TEST_F(EverydayCommands, TheUndoHistoryIsDockedOnceAndActivatedAfterwards) {
    auto panelsInWorkspace = [&] {
        std::vector<vorn::UndoHistoryPanel*> found;
        // Walks the whole window tree below the frame, so a second panel is found wherever it
        // might have been docked. The std::function is needed because the lambda calls itself.
        std::function<void(wxWindow*)> walk = [&](wxWindow* window) {
            if (auto* panel = dynamic_cast<vorn::UndoHistoryPanel*>(window)) found.push_back(panel);
            for (wxWindow* child : window->GetChildren()) walk(child);
        };
        walk(m_frame.get());
        return found;
    };
    trigger(actions().undoHistory);
    const std::vector<vorn::UndoHistoryPanel*> panels = panelsInWorkspace();
    ASSERT_EQ(panels.size(), 1u);
    vorn::DockComponent* docked = m_frame->dockArea()->findComponentOfWindow(panels[0]);
    ASSERT_NE(docked, nullptr);
    trigger(actions().undoHistory);
    // The same pointers are compared, not just the count, so a panel that was closed and made anew
    // would fail as well.
    EXPECT_EQ(panelsInWorkspace(), panels) << "no second panel";
    EXPECT_EQ(m_frame->dockArea()->findComponentOfWindow(panels[0]), docked) << "activated, not docked again";
}

TEST_F(EverydayCommands, TheLayoutHierarchyDocksBesideTheDocumentsOnce) {
    ASSERT_TRUE(m_frame->openFile(writeCalibration("tree.ZolTune")));
    trigger(actions().layoutHierarchy);
    vorn::LayoutHierarchyPanel* panel = vorn::LayoutHierarchyPanel::instance();
    ASSERT_NE(panel, nullptr);
    vorn::DockComponent* docked = m_frame->dockArea()->findComponentOfWindow(panel);
    ASSERT_NE(docked, nullptr);
    trigger(actions().layoutHierarchy);
    EXPECT_EQ(vorn::LayoutHierarchyPanel::instance(), panel);
    // The same component means that the panel kept its place; docking it again could have put it
    // into another one.
    EXPECT_EQ(m_frame->dockArea()->findComponentOfWindow(panel), docked) << "activated, not docked again";
    mediator().setModified(false);
}

TEST_F(EverydayCommands, TabButtonsBelongToTheDefinitionAndItsVersion) {
    EXPECT_TRUE(m_frame->tabButtonsFilePath().empty()) << "no definition";
    EXPECT_EQ(m_frame->newTabButtons(), nullptr);
    trigger(actions().layoutFileButtons);
    EXPECT_EQ(m_frame->tabButtons(), nullptr) << "editing without a calibration does nothing";

    // The version is set before the calibration is opened because it is part of the file name that
    // is checked next.
    m_definition->setVersion(String("1.02"));
    ASSERT_TRUE(m_frame->openFile(writeCalibration("tb.ZolTune")));
    const String path = m_frame->tabButtonsFilePath();
    EXPECT_EQ(vorn::fileName(path), String("tab_buttons.EVERYDAY.1.02.vtb"));
    EXPECT_EQ(vorn::fileName(vorn::parentPath(path)), String("tab_buttons"));

    // A saved set comes back with its buttons on the tool bar.
    TabButtons* set = m_frame->newTabButtons();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->ecuName, String("EVERYDAY"));
    EXPECT_EQ(set->ecuVersion, String("1.02"));
    // The layout's name has two dots on purpose: the button's label further down must be "Engine",
    // cut at the first one.
    set->buttons.insert(-1, TabButtonItem{file("Engine.setup.ZolLayout"), {}, {}});
    m_frame->saveTabButtons();
    ASSERT_TRUE(vorn::fileExists(path));
    // The set in memory is replaced by a new one and the tool bar rebuilt from it. The button that
    // appears after loadTabButtons() can then only come from the saved file.
    m_frame->newTabButtons();
    m_frame->rebuildTabButtons();
    EXPECT_TRUE(m_frame->tabButtonActions().empty());
    m_frame->loadTabButtons();
    ASSERT_EQ(m_frame->tabButtonActions().size(), 1u);
    EXPECT_EQ(m_frame->tabButtonActions()[0]->label(), String("Engine"));
    EXPECT_NE(m_frame->toolBar()->FindTool(m_frame->tabButtonActions()[0]->id()), nullptr);

    // Another version has a file of its own: none, so no buttons.
    m_definition->setVersion(String("1.03"));
    // The path now ends in 1.03.vtb, where nothing was saved. Loading must also clear the buttons
    // of the version before, not just find none to add.
    m_frame->loadTabButtons();
    EXPECT_TRUE(m_frame->tabButtonActions().empty());
    mediator().setModified(false);
}

TEST_F(EverydayCommands, PackagesStartInTheLastFolderOrTheDefaultOne) {
    const String gone = file("gone");
    // This folder is never created, so the remembered path is set but cannot be used. That is the
    // case in which packageStartFolder() has to fall back.
    appSettings().user.lastPackageFolder = gone;
    const String fallback = packageStartFolder();
    EXPECT_EQ(fallback, vorn::joinPath(vorn::appDocumentsFolder(false), String("Packages")));
    EXPECT_TRUE(wxFileName::DirExists(fallback)) << "made when missing";

    std::vector<String> installed;
    m_frame->setPackageOpener([&](const String& path) { installed.push_back(path); });
    const String older = put("old.qvpkg", "package");
    // One answer for two dialogs: the first trigger uses it up, so the second one near the end is
    // cancelled.
    m_answers = {older};
    trigger(actions().installPackage);
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0].title, String("Install Package File"));
    EXPECT_EQ(m_dialogs[0].directory, fallback);
    EXPECT_EQ(m_dialogs[0].wildcard, String("Package Files *.CalvixPkg|*.CalvixPkg;*.qvpkg"))
        << "one filter offers both extensions";
    EXPECT_EQ(installed, std::vector<String>{older});
    // The folder of the chosen file is remembered, and the second dialog below starts there
    // instead of in the default folder.
    EXPECT_EQ(appSettings().user.lastPackageFolder, vorn::fromFsPath(m_folder.path()));

    // Without a calibration the package sees no definition.
    const auto& hooks = vorn::layouts::packageHooks();
    ASSERT_TRUE(bool(hooks.openDefinitionIdentity));
    EXPECT_TRUE(hooks.openDefinitionIdentity().empty());

    // A cancelled dialog installs nothing and keeps the folder.
    trigger(actions().installPackage);
    EXPECT_EQ(m_dialogs.size(), 2u);
    EXPECT_EQ(m_dialogs[1].directory, vorn::fromFsPath(m_folder.path()));
    EXPECT_EQ(installed.size(), 1u);
}

TEST_F(EverydayCommands, PcLoggingAsksBeforeSettingUpAndStopNeedsARecording) {
    vorn::AutomationCallScope automation;  // the question is answered No
    trigger(actions().pcLoggingStart);
    EXPECT_EQ(automation.text(), "PC Logging has not been configured.\nSet up logging now?");
    EXPECT_TRUE(m_logging->calls.empty()) << "No opens nothing";
    // From here on the services report a logging frame, so the start command no longer asks and
    // goes straight to startRecording().
    m_logging->frame = true;
    trigger(actions().pcLoggingStop);
    EXPECT_TRUE(m_logging->calls.empty()) << "stop is disabled with nothing recorded";
    m_logging->recorded = true;
    trigger(actions().pcLoggingStart);
    trigger(actions().pcLoggingStop);
    trigger(actions().pcLoggingAddMarker);
    EXPECT_EQ(m_logging->calls, (std::vector<std::string>{"start", "stop", "marker"}));
}

TEST_F(EverydayCommands, ThePcLoggingPaneStartsAndStopsLoggingThroughItsCommands) {
    m_logging->frame = true;
    m_logging->recorded = true;
    PcLoggingStatePane* pane = m_frame->statusBar()->pcLoggingStatePane();
    ASSERT_NE(pane, nullptr);
    m_frame->Raise();
    // Each double click at a point of its own, so that the toolkit does not
    // take the second for the end of a triple click.
    const auto doubleClick = [&](int x) {
        // ASSERT leaves just this lambda when it fails, not the test. The position is read only
        // once the pane is on the screen, since its rectangle is where the simulated mouse goes.
        ASSERT_TRUE(runLoopUntil([&] { return pane->IsShownOnScreen(); }, 30s));
        const wxRect r = pane->GetScreenRect();
        wxUIActionSimulator input;
        // The argument counts quarters of the pane's width: 1 clicks a quarter of the way in and 3
        // three quarters.
        input.MouseMove(r.x + r.width * x / 4, r.y + r.height / 2);
        runLoopFor(50ms);
        input.MouseDblClick();
    };
    doubleClick(1);
    EXPECT_TRUE(runLoopUntil([&] { return !m_logging->calls.empty(); }, 30s));
    EXPECT_EQ(m_logging->calls, (std::vector<std::string>{"start"})) << "state 0: the start command";

    // The logging side reports that it records; the pane shows it, and its
    // double click now stops.
    m_frame->pcLoggingStateChanged(2);
    EXPECT_EQ(pane->state(), 2);
    EXPECT_EQ(pane->look().text, String("PC Logging ON"));
    doubleClick(3);
    EXPECT_TRUE(runLoopUntil([&] { return m_logging->calls.size() > 1; }, 30s));
    EXPECT_EQ(m_logging->calls, (std::vector<std::string>{"start", "stop"}));

    // Without the logging services the pane's double click does nothing.
    setPcLoggingServices(nullptr);
    // With the state back at 0 and no services set, the frame's start and stop calls must return
    // without using them. The recorder still exists through m_logging, so a stray call would show
    // as a third entry.
    m_frame->pcLoggingStateChanged(0);
    m_frame->startPcLogging();
    m_frame->stopPcLogging();
    EXPECT_EQ(m_logging->calls.size(), 2u);
}

TEST_F(EverydayCommands, PlayLogFileDocksTheOneTransportPanelAndHandsItTheFile) {
    // The program's own logging services, which make the real panel.
    setPcLoggingServices(vorn::makePcLoggingServices());
    const String path = vorn::fromNativePath(m_folder.file("dropped.ZolPcLog"));
    // No file is written at this path. The test covers the docking of the panel and the handing
    // over of the path, neither of which needs a readable log.
    playLogFile(*m_frame, path);
    vorn::LogTransportPanel* panel = vorn::LogTransportPanel::existing();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->chooser()->path(), path);
    EXPECT_EQ(panel->session(), m_frame->session());
    // Asking for the panel again must return the one that playLogFile() made.
    EXPECT_EQ(showLogTransportPanel(*m_frame), panel) << "one panel, docked once";
    EXPECT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen(); }, 30s));
}

TEST_F(EverydayCommands, PlayLogFileShowsThePlayedLogInTheTransportPanelsLogView) {
    setPcLoggingServices(vorn::makePcLoggingServices());
    yev::registerLogFormats();
    // A PC log of one channel over half a second, written by the program's writer.
    const String path = vorn::fromNativePath(m_folder.file("shown.ZolPcLog"));
    {
        vorn::VloWriter writer;
        ASSERT_TRUE(writer.open(path));
        vorn::VloSourceChannel source;
        source.srcName = String("ObjSpeed");
        vorn::VloOutputChannel output;
        output.name = "Speed";
        source.outputs.push_back(output);
        vorn::VloChannelSpec spec;
        spec.typeCode = 2;
        spec.offsetSize = vorn::kVloAutomaticOffsetSize;
        // Numerator and denominator make one tick a thousandth of a second, so the last tick, 500,
        // lies at half a second. The range check at the end expects the same moment in
        // nanoseconds, 500000000; changing the tick or the loop changes that number too.
        spec.tickNumerator = 1;
        spec.tickDenominator = 1000;
        spec.description = source.toXml();
        spec.source = source;
        const std::size_t c = writer.addChannel(spec);
        for (uint64_t tick = 0; tick <= 500; tick += 10) {
            // The tick itself is the sample value, low byte first. At tick 500, which is 0x1F4,
            // the first two bytes are 0xF4 and 0x01.
            const uint8_t bytes[8] = {uint8_t(tick), uint8_t(tick >> 8), 0, 0, 0, 0, 0, 0};
            ASSERT_TRUE(writer.channel(c).writeSample(tick, bytes));
        }
        // The log has to be complete on disk before playLogFile() opens it.
        writer.close();
    }
    playLogFile(*m_frame, path);
    vorn::LogTransportPanel* panel = vorn::LogTransportPanel::existing();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return panel->isLogLoaded(); }, 10s));
    vorn::LogViewPanel* view = panel->logView();
    ASSERT_NE(view, nullptr);
    // The view must use the panel's own context, compared here by address, so that both work on
    // the same log.
    EXPECT_EQ(view->context(), &panel->context());
    EXPECT_TRUE(runLoopUntil([&] {
        const yev::RangeVariant range = view->range();
        // The range is a variant and need not hold a time range yet, so time() is tested before it
        // is read. Waiting on the condition allows for a view that takes on the log's span a
        // moment after loading.
        return range.time() && range.time()->end.count == 500000000;
    }, 5s)) << "the view spans the played log";
    EXPECT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }, 30s));
}

// ---- encrypted calibrations ------------------------------------------------------------

class EncryptedCalibrationCommands : public EverydayCommands {
protected:
    void SetUp() override {
        EverydayCommands::SetUp();
        // Encrypting picks its source through this browser and not through a file dialog, so its
        // title lands in m_browsed and the file comes from m_source. The fixture's TearDown
        // removes the browser again.
        cal_encryption::setCalibrationBrowser([this](wxWindow*, const String& title) {
            m_browsed.push_back(title);
            return m_source;
        });
    }
    std::vector<String> m_browsed;
    String m_source;
};

TEST_F(EncryptedCalibrationCommands, TheFileMenuOffersThemOnlyWithAKey) {
    // The order counts: the loop ends with the key unset and a frame built without it, which is
    // the state that the two triggers after the loop need.
    for (const bool set : {true, false}) {
        SCOPED_TRACE(set);
        if (set)
            m_environment.set("QVV4_CAL_ENCRYPT_KEY", "menu key");
        else
            m_environment.unset("QVV4_CAL_ENCRYPT_KEY");
        // The menu is settled when the frame is built, so changing the variable alone would not
        // show in it.
        destroyFrame();
        makeFrame();
        const std::vector<String> labels = itemLabels(m_frame->GetMenuBar()->GetMenu(0));
        const bool encrypt = std::find(labels.begin(), labels.end(), String("&Encrypt Cal...")) != labels.end();
        const bool decrypt = std::find(labels.begin(), labels.end(), String("&Decrypt Cal...")) != labels.end();
        EXPECT_EQ(encrypt, set);
        EXPECT_EQ(decrypt, set);
        if (set) pictureFileMenu("encrypt-commands.png");
    }
    // Without the key both commands return at once.
    trigger(actions().encryptCalibration);
    trigger(actions().decryptCalibration);
    EXPECT_TRUE(m_browsed.empty());
    EXPECT_TRUE(m_dialogs.empty());
}

TEST_F(EncryptedCalibrationCommands, ARoundTripGivesTheSameCalibration) {
    m_environment.set("QVV4_CAL_ENCRYPT_KEY", "round trip key");
    m_source = writeCalibration("fixture.ZolTune");
    vorn::AutomationCallScope automation;
    const String secured = file("fixture.ZolTunesec");
    // Encrypting opens one file dialog, for the output. Decrypting opens two, for the source and
    // then the output, so three have been seen after both.
    m_answers = {secured};
    trigger(actions().encryptCalibration);
    ASSERT_EQ(m_browsed, std::vector<String>{String("Select calibration to encrypt")});
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0].title, String("Save Encrypted Calibration"));
    EXPECT_EQ(m_dialogs[0].file, String("fixture.ZolTunesec"));
    EXPECT_EQ(automation.text(), std::string("Secure calibration written to:\n") + vorn::toNativePath(secured));
    ASSERT_TRUE(vorn::fileExists(secured));
    EXPECT_NE(readFile(secured), readFile(m_source)) << "enciphered";

    const String plain = file("back.ZolTune");
    m_answers = {secured, plain};
    trigger(actions().decryptCalibration);
    ASSERT_EQ(m_dialogs.size(), 3u);
    EXPECT_EQ(m_dialogs[1].title, String("Decrypt Calibration"));
    EXPECT_EQ(m_dialogs[2].title, String("Save Decrypted Calibration"));
    EXPECT_EQ(m_dialogs[2].file, String("fixture.ZolTune"));
    ASSERT_TRUE(vorn::fileExists(plain));
    vorncom::CalibrationMessages messages;
    auto original = vorncom::Calibration::loadFile(m_source, messages);
    auto decrypted = vorncom::Calibration::loadFile(plain, messages);
    ASSERT_TRUE(original && decrypted);
    const String again = file("again.ZolTune");
    // The decrypted file is compared with the original after that has been loaded and saved once
    // more, so both sides are files written from a loaded calibration.
    ASSERT_EQ(original->save(again), vorncom::kCalibrationOk);
    EXPECT_EQ(readFile(plain), readFile(again)) << "the same calibration";

    // A wrong key reads nothing and writes nothing.
    m_environment.set("QVV4_CAL_ENCRYPT_KEY", "another key");
    vorn::lastAutomationError() = String();
    const String never = file("never.ZolTune");
    // The second answer must stay unused. Loading fails after the first dialog, so the count rises
    // from three to four and not to five.
    m_answers = {secured, never};
    trigger(actions().decryptCalibration);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for the beginning of the text. The reason that follows it is left open.
    EXPECT_EQ(automation.text().rfind("Failed to load calibration: ", 0), 0u) << automation.text();
    EXPECT_EQ(m_dialogs.size(), 4u) << "no save dialog";
    EXPECT_FALSE(vorn::fileExists(never));
}

TEST_F(EncryptedCalibrationCommands, AFailedWriteLeavesNoOutputAndTheSourceIntact) {
    m_environment.set("QVV4_CAL_ENCRYPT_KEY", "write key");
    auto calibration = vorncom::Calibration::create(m_definition.get());
    const String secured = file("w.ZolTunesec");
    // The key is the one set in the environment above, so the file loads without trouble and the
    // failure comes from the writing step that the test is about.
    ASSERT_TRUE(calibration->saveEncrypted(secured, "write key", 9));
    const std::string before = readFile(secured);
    // The parent folders do not exist, and the command must not create them: the save fails and no
    // file is left behind.
    const String unwritable = file("missing/folder/w.ZolTune");
    vorn::AutomationCallScope automation;
    m_answers = {secured, unwritable};
    trigger(actions().decryptCalibration);
    EXPECT_EQ(automation.text(), "Failed to write calibration");
    EXPECT_FALSE(vorn::fileExists(unwritable));
    EXPECT_EQ(readFile(secured), before);
}

}  // namespace
