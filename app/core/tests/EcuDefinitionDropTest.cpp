// Packed ECU definitions dropped on the main frame: the package test, the
// prompt that comes after the drop, one installation into a temporary store
// when the user accepts, nothing once the frame is gone.

#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/core/EcuDefinitionDrop.h"
#include "app/core/StartUpHooks.h"
#include "app/testsupport/frame/FrameTestSettings.h"
#include "ecu/definition/files/EcuInstall.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TaskButton.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

using vorn::String;
using vorn::gui::wx::CustomDialog;
using vorn::gui::wx::TaskDialog;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Counts the task dialogs that appear while it runs.
class DialogWatch : public wxTimer {
public:
    // The timer repeats every 10 ms as long as the object lives, so it looks at the window list
    // only while an event loop is running.
    DialogWatch() { Start(10); }
    void Notify() override {
        // A dialog that stays open is counted again on each tick, so the number tells none from
        // some and is not a count of distinct dialogs.
        for (wxWindow* w : wxTopLevelWindows)
            if (dynamic_cast<TaskDialog*>(w)) ++seen;
    }
    int seen = 0;
};

// Each test gets its own temporary folder and definition store. The tests create the main frame
// themselves, because some of them need the package file to exist first.
class EcuDefinitionDropFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The pictures and help texts the program registers at start-up.
        m_frameSettings.emplace(m_folder);
        // The program code reaches the store through the global setter below, while the fixture
        // keeps ownership.
        m_store = std::make_unique<vorncom::EcuInstallHandler>(vorn::fromNativePath(m_folder.file("defs")),
                                                               vorn::fromNativePath(m_folder.file("user")));
        qvcore::setEcuDefinitionStore(m_store.get());
    }
    void TearDown() override {
        // The weak reference is null when a test has already deleted the frame or never made one,
        // so the frame is not deleted twice.
        if (m_frame) delete m_frame.get();
        // Events still queued by the frame run here, while the store is registered. The global
        // pointer is cleared only afterwards, before the fixture destroys the store it points to.
        runLoopFor(20ms);
        qvcore::setEcuDefinitionStore(nullptr);
        m_frameSettings.reset();
    }
    // A definition package packed from a small A2L file.
    String package(const char* name) {
        const std::string a2l = m_folder.file("engine.a2l");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the packer reads it. The ECU name DROPPED is the one later expected as
        // the manifest key.
        std::ofstream(a2l) << "/begin PROJECT P \"\" /begin MODULE M \"\" /begin MOD_PAR \"\" ECU \"DROPPED\" "
                              "/end MOD_PAR /end MODULE /end PROJECT";
        const String destination = vorn::fromNativePath(m_folder.file(name));
        // An ASSERT cannot be used in a function that returns a value, so the path is returned
        // even if packing failed.
        EXPECT_TRUE(vorncom::packEcuDefinition(vorn::fromNativePath(a2l), destination));
        return destination;
    }
    // Adds up the versions of all entries instead of counting the entries: one ECU with two
    // versions gives 2. The manifest is reloaded under the lock first, so that an installation
    // written to disc is seen.
    int installations() {
        auto lock = m_store->lock();
        m_store->reloadIfChanged();
        int count = 0;
        for (const auto& [name, versions] : m_store->manifest().entries) count += int(versions.size());
        return count;
    }
    bool drop(const String& path) {
        wxArrayString files;
        files.Add(path);
        // Calls the drop target directly, without a real drag, so the result is known before the
        // event loop runs again.
        return m_frame->fileDropTarget()->OnDropFiles(20, 20, files);
    }

    // Members are destroyed in reverse order, so the folder outlives the settings and the store
    // that were built on its paths.
    TempFolder m_folder;
    std::optional<FrameTestSettings> m_frameSettings;
    std::unique_ptr<vorncom::EcuInstallHandler> m_store;
    wxWeakRef<AppMainFrame> m_frame;
};

using EcuDefinitionDrop = EcuDefinitionDropFixture;
using EcuDefinitionDropInput = EcuDefinitionDropFixture;

// True once every dialog has been destroyed. The event-loop watch may fire
// inside a modal loop that is ending; only here, back in the test's own
// loop, may the test's loop end.
bool dialogsGone() {
    for (wxWindow* w : wxTopLevelWindows)
        if (dynamic_cast<wxDialog*>(w)) return false;
    return true;
}

// The pixels are read from the screen and not from the window, so the window must be visible, and
// whatever covers it ends up in the picture.
void saveScreenshot(wxWindow* window, const char* name) {
    const wxRect r = window->GetScreenRect();
    wxBitmap bitmap(r.width, r.height);
    {
        // This scope ends before the bitmap is saved, so that the memory context has released it
        // by then.
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    }
    fs::create_directories(CALVIX_SCREENSHOT_FOLDER);
    wxInitAllImageHandlers();
    EXPECT_TRUE(bitmap.SaveFile(std::string(CALVIX_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG));
}

}  // namespace

TEST_F(EcuDefinitionDrop, OnlyDefinitionPackagesAreTaken) {
    // The extension is compared without regard to case and must be the last one of the file name:
    // a dot in a folder name, a further ".bak" or a name without a dot does not count. None of
    // these files is created, so taking a drop does not depend on the file being there.
    struct Case {
        const char* path;
        bool taken;
    } cases[] = {{"/tmp/a/engine.ecudef", true},     {"/tmp/a/engine.ECUDEF", true},  {"engine.ZolEcudef", true},
                 {"/x/engine.wuxecudef", true},       {"/x/engine.vyn", false},        {"/x/engine.a2l", false},
                 {"/x/engine.ecudef.bak", false},     {"/x/ecudef", false},            {"/x/engine.xecudef", false},
                 {"/x.ecudef/engine", false}};
    m_frame = new AppMainFrame(App::mainFrameContext());
    DialogWatch watch;
    for (const Case& c : cases) {
        EXPECT_EQ(qvcore::isEcuDefinitionPackage(String(c.path)), c.taken) << c.path;
        EXPECT_EQ(qvcore::HandleDropEcuDefinition(m_frame.get(), String(c.path)), c.taken) << c.path;
    }
    // The frame goes before the posted prompts run: none of them shows.
    delete m_frame.get();
    // At one look every 10 ms this gives the watch about thirty chances to see a prompt.
    runLoopFor(300ms);
    EXPECT_EQ(watch.seen, 0);
    EXPECT_EQ(installations(), 0);
}

TEST_F(EcuDefinitionDropInput, ThePromptComesAfterTheDropAndAcceptingInstallsOnce) {
    const String path = package("engine.ecudef");
    m_frame = new AppMainFrame(App::mainFrameContext());
    m_frame->Show();
    ASSERT_TRUE(runLoopUntil([&] { return m_frame->IsShownOnScreen(); }));

    bool promptChecked = false;
    ModalDriver<TaskDialog> prompt(
        {[&](TaskDialog* dialog) {
             EXPECT_EQ(dialog->GetTitle(), "Calvix");
             EXPECT_EQ(dialog->GetParent(), m_frame.get());
             EXPECT_EQ(dialog->mainInstructionLabel()->unwrappedText(), "Install ECU definition file?");
             EXPECT_EQ(dialog->contentLabel()->unwrappedText(), wxString(path)) << "the full path";
             auto* link = dynamic_cast<vorn::gui::wx::TaskButton*>(dialog->FindWindow(wxID_OK));
             // A failure here leaves only this lambda. The flag below then stays false, and the
             // test fails on it after the wait.
             ASSERT_NE(link, nullptr);
             EXPECT_EQ(link->task().label, String("Install engine.ecudef")) << "the file name only";
             EXPECT_EQ(link->task().note, String("File will be archived in the ECU definition store."));
             EXPECT_TRUE(link->task().icon.hasSource());
             EXPECT_NE(dialog->FindWindow(wxID_CANCEL), nullptr);
             saveScreenshot(dialog, "ecu-definition-prompt.png");
             promptChecked = true;
             // The pointer is moved in this step and the click follows in the next one, aimed at
             // the middle of the link.
             const wxRect r = link->GetScreenRect();
             wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
         },
         [](TaskDialog*) { wxUIActionSimulator().MouseClick(); }});
    // The installer reports the installation.
    ModalDriver<CustomDialog> report(ModalDriver<CustomDialog>::clickId(wxID_OK));

    // Both drivers have to exist before the drop, because the dialogs open as soon as the loop
    // runs.
    EXPECT_TRUE(drop(path));
    EXPECT_EQ(ModalDriver<TaskDialog>::running(), nullptr) << "nothing is shown inside the drop";
    // The store is locked and read only once the prompt has been checked, as the conditions are
    // evaluated from left to right.
    EXPECT_TRUE(runLoopUntil([&] { return promptChecked && installations() == 1 && dialogsGone(); }, 20s));
    // Extra time in which a second installation would still show up in the count below.
    runLoopFor(200ms);
    EXPECT_TRUE(promptChecked);
    EXPECT_EQ(installations(), 1);
    {
        auto lock = m_store->lock();
        // This must stop the test on an empty manifest, since the next line dereferences the first
        // entry. The manifest was reloaded by the count just above.
        ASSERT_EQ(m_store->manifest().entries.size(), 1u);
        EXPECT_EQ(m_store->manifest().entries.begin()->first, String("DROPPED"));
    }
    for (wxWindow* w : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<TaskDialog*>(w), nullptr) << "the prompt is gone";
}

TEST_F(EcuDefinitionDropInput, ChoosingCancelInstallsNothing) {
    const String path = package("engine.ZolEcudef");
    m_frame = new AppMainFrame(App::mainFrameContext());
    m_frame->Show();
    ASSERT_TRUE(runLoopUntil([&] { return m_frame->IsShownOnScreen(); }));
    bool shown = false;
    auto steps = ModalDriver<TaskDialog>::clickId(wxID_CANCEL);
    // Put in front of the click, so the flag is set while the dialog is still open.
    steps.insert(steps.begin(), [&](TaskDialog*) { shown = true; });
    ModalDriver<TaskDialog> prompt(steps);
    EXPECT_TRUE(drop(path));
    // Without the flag the wait would end at once, because no dialog exists yet right after the
    // drop.
    EXPECT_TRUE(runLoopUntil([&] { return shown && dialogsGone(); }, 20s));
    runLoopFor(200ms);
    EXPECT_EQ(installations(), 0);
}

TEST_F(EcuDefinitionDropInput, ACorruptPackageIsReportedAndNothingIsInstalled) {
    const std::string path = m_folder.file("broken.ecudef");
    std::ofstream(path, std::ios::binary) << "this is no definition archive";
    m_frame = new AppMainFrame(App::mainFrameContext());
    m_frame->Show();
    ASSERT_TRUE(runLoopUntil([&] { return m_frame->IsShownOnScreen(); }));
    // Accepts the installation, so the content of the file is examined only after the prompt; the
    // drop itself goes by the name.
    ModalDriver<TaskDialog> prompt(ModalDriver<TaskDialog>::clickId(wxID_OK));
    bool reported = false;
    auto steps = ModalDriver<CustomDialog>::clickId(wxID_OK);
    // The flag is set only if the error box has a parent window, so a box without one makes the
    // wait below run out and the test fail.
    steps.insert(steps.begin(), [&](CustomDialog* box) { reported = box->GetParent() != nullptr; });
    ModalDriver<CustomDialog> error(steps);
    EXPECT_TRUE(drop(vorn::fromNativePath(path)));
    EXPECT_TRUE(runLoopUntil([&] { return reported && dialogsGone(); }, 20s));
    EXPECT_TRUE(reported) << "the failure is shown";
    EXPECT_EQ(installations(), 0);
    EXPECT_TRUE(fs::exists(path)) << "the dropped file is left alone";
}
