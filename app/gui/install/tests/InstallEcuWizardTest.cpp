// The "Install ECU" wizard under a real display, searching real folders:
// automatic mode closing or accepting by itself, the settings page's folder
// rules, a refresh during a search, and the search through to an installed
// and loaded definition.

#include "app/gui/install/InstallEcuWizard.h"

#include "app/base/install/InstallRequests.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/install/DefinitionPrompts.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/VynFile.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DirBrowseEdit.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/ProgressDialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qvcore {
namespace {

namespace fs = std::filesystem;
namespace gw = vorn::gui::wx;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::EcuIdentity;
using Driver = vorn::testing_support::ModalDriver<InstallEcuSearchFlow>;

String S(const fs::path& path) { return vorn::fromFsPath(path); }

// Sends real pointer input to the centre of the window: left edge 200 and width 100 give x 250.
// The window must be visible and uncovered there, and its handler runs only when the event loop
// next takes events, so callers can't expect the effect on return.
void clickWindow(wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    wxUIActionSimulator ui;
    ui.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    ui.MouseClick();
}

// Goes by what is on the screen, so the window must be showing. The folder and the image handlers
// are set up on each call, which lets any test call this first.
void saveShot(wxWindow* window, const std::string& name) {
    const wxString folder(VORN_INSTALL_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxInitAllImageHandlers();
    const wxImage image = vorn::testing_support::ScreenPixels(window).image();
    EXPECT_TRUE(image.SaveFile(folder + "/" + name + ".png", wxBITMAP_TYPE_PNG));
}

// A search that waits at every file until the test lets it go on, and
// stops there when asked.
class HeldSearch : public InstallEcuSearch {
public:
    // Stopping has to happen here, while the mutex and the condition variable still exist. In the
    // base destructor they would already be gone, and the virtual call to stopRequest would no
    // longer reach the override that wakes the waiting search.
    ~HeldSearch() override { stop(); }
    // The flag stays set, so one call lets the search through the current file and all later ones.
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }
    // Atomic because the driver steps read it from the GUI thread without taking the mutex.
    std::atomic<bool> waiting{false};

protected:
    // The base goes first so that stopRequested() holds when the waiter checks again. Taking the
    // mutex before notifying keeps the wake-up from falling between the waiter's check and its
    // sleep, where it would be lost and the search would hang.
    void stopRequest() override {
        InstallEcuSearch::stopRequest();
        std::lock_guard lock(m_mutex);
        m_wake.notify_all();
    }
    bool fits(const String& path, const EcuIdentity& identity) override {
        std::unique_lock lock(m_mutex);
        waiting = true;
        // Waiting gives up the mutex, so release() and stopRequest() can get in. Either condition
        // ends the wait, and the file is then handed to the real check in both cases.
        m_wake.wait(lock, [&] { return m_released || stopRequested(); });
        waiting = false;
        return InstallEcuSearch::fits(path, identity);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
};

// Each test gets its own temporary tree: "defs" and "user" for the store, "searched" for the files
// to be found, and "cache" for loading. The wizard finds "searched" through the application
// settings, where the constructor enters it as the last "vyn" folder.
class InstallWizard : public ::testing::Test {
protected:
    InstallWizard() {
        store = std::make_unique<vorncom::EcuInstallHandler>(S(folder.path() / "defs"), S(folder.path() / "user"));
        fs::create_directories(folder.path() / "defs");
        fs::create_directories(searched);
        ::appSettings().user.setLastFolder(String("vyn"), S(searched));
        options.parent = frame.frame;
        options.store = store.get();
        options.cacheFolder = S(folder.path() / "cache");
    }
    // The two hooks are global, so they are cleared for the next test, which may expect none.
    // Destroy() only schedules a top-level window for deletion, so events are then pumped until no
    // such window and no progress dialog is left. This runs in the destructor body, while the
    // store and the frame that those windows were given are still alive.
    ~InstallWizard() override {
        setDefinitionSearchFlow(nullptr);
        setAutomaticDefinitionSearch(nullptr);
        runLoopUntil([] {
            for (wxWindow* w : wxTopLevelWindows)
                if (wxTheApp->IsScheduledForDestruction(w) || dynamic_cast<gw::ProgressDialog*>(w)) return false;
            return true;
        });
    }
    // Makes a definition that has little beyond its identity. With littleEndian set, the file
    // keeps the same name and version but differs in content, which is how tests get two distinct
    // files for one identity. The parent folders are created, and the temporary stream closes
    // within its statement, so the file is complete on return.
    fs::path writeVyn(const fs::path& path, const char* ecu, const char* version, bool littleEndian = false) {
        vorncom::Vyn vyn;
        vorncom::VynFileData data;
        vyn.setName(String(ecu));
        vyn.setVersion(String(version));
        if (littleEndian) vyn.setBigEndian(false);
        fs::create_directories(path.parent_path());
        const auto bytes = vorncom::writeVyn(vyn, data);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Gives the paths in row order, as UTF-8.
    static std::vector<std::string> resultPaths(const InstallEcuPageSearch& page) {
        std::vector<std::string> out;
        for (const VynSearchResult& r : page.results().items) out.push_back(vorn::toUtf8(r.installed.originalPath));
        return out;
    }

    // Comes first because the searched path is built from it, and so it is also destroyed last,
    // after the store and the frame.
    vorn::testing_support::TempFolder folder{"install-wizard"};
    const fs::path searched = folder.path() / "searched";
    std::unique_ptr<vorncom::EcuInstallHandler> store;
    vorn::testing_support::TestFrame frame{"install wizard", wxSize(300, 200)};
    VynOpenOptions options;
    // Matches files written with "ENGINE" and "1.20"; any other name or version is a file the
    // search should pass over.
    const EcuIdentity engine = EcuIdentity::fromNameAndVersion(String("ENGINE"), String("1.20"));
};

TEST_F(InstallWizard, TheDefaultPathsAreTheStoreThenTheLastFolderEachOnce) {
    EXPECT_EQ(defaultSearchPaths(*store), (std::vector<String>{store->definitionsFolder(), S(searched)}));
    ::appSettings().user.setLastFolder(String("vyn"), store->definitionsFolder().Upper());
    // The last folder is now the store's own path in capitals. Paths are compared without regard
    // to case, so one entry remains.
    EXPECT_EQ(defaultSearchPaths(*store), std::vector<String>{store->definitionsFolder()});
}

TEST_F(InstallWizard, AutomaticWithNothingFoundCancelsItselfAndTheWizardIsForgotten) {
    // Gives the search a file to reject, so the empty result comes from the identity and not from
    // an empty folder.
    writeVyn(searched / "other.vyn", "OTHER", "1.00");
    // The guarded pointer turns null when the window is really deleted, which the loop below waits
    // for.
    vorn::GuardedPtr<InstallEcuSearchFlow> flow(new InstallEcuSearchFlow(frame.frame, store.get()));
    EXPECT_EQ(currentInstallFlow(), flow.get());
    // No driver is needed: with no match the modal run ends by itself.
    EXPECT_EQ(flow->runAutomatic(engine), int(wxID_CANCEL));
    EXPECT_EQ(flow->GetTitle(), wxString(String("Install ECU: ") + engine.displayNameOrUnknown()));
    EXPECT_TRUE(flow->resultsPage()->finishedOk());
    // While it lives a second automatic request is refused.
    EXPECT_THROW(searchAndInstallDefinition(options, engine), vorncom::EcuInstallationInProgress);
    // Deletion waits for the event loop, so currentInstallFlow() may be checked only after the
    // pointer has gone null.
    flow->Destroy();
    ASSERT_TRUE(runLoopUntil([&] { return flow.get() == nullptr; }));
    EXPECT_EQ(currentInstallFlow(), nullptr);
}

TEST_F(InstallWizard, AutomaticWithOneFileFoundTwiceInstallsAndLoadsIt) {
    writeVyn(searched / "a" / "engine.vyn", "ENGINE", "1.20");
    fs::create_directories(searched / "b");
    // An exact copy in a second folder. The two count as one candidate, so the automatic run can
    // still accept without asking.
    fs::copy_file(searched / "a" / "engine.vyn", searched / "b" / "engine.vyn");
    // Makes sure the record found later comes from this search.
    ASSERT_FALSE(store->findByIdentity(engine));
    const LoadedVyn loaded = searchAndInstallDefinition(options, engine);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.vyn->name(), String("ENGINE"));
    vorncom::EcuInstallation record;
    ASSERT_TRUE(store->findByIdentity(engine, &record));
    // Either copy may be the one recorded, so only the file name is checked and not its folder.
    EXPECT_TRUE(record.originalPath.Contains("engine.vyn"));
    // The wizard is destroyed once the events are handled.
    EXPECT_TRUE(runLoopUntil([] { return currentInstallFlow() == nullptr; }));
}

TEST_F(InstallWizard, AutomaticWithTwoDifferentFilesStaysOpenOnTheFirstRow) {
    writeVyn(searched / "a.vyn", "ENGINE", "1.20");
    // Same identity, other byte order: two real candidates, so the automatic run can't choose and
    // waits for the user.
    writeVyn(searched / "b.vyn", "ENGINE", "1.20", true);
    auto* flow = new InstallEcuSearchFlow(frame.frame, store.get());
    std::vector<std::string> paths;
    String selected;
    bool finished = false;
    // The steps run while runAutomatic blocks, so what they see is copied out and checked after
    // the wizard has closed. The last step cancels it, without which the modal run would not end.
    Driver driver({[&](InstallEcuSearchFlow* f) {
                       finished = f->resultsPage()->finishedOk();
                       paths = resultPaths(*f->resultsPage());
                       selected = f->selectedPath();
                   },
                   [&](InstallEcuSearchFlow* f) { saveShot(f, "install-ecu-results"); },
                   [&](InstallEcuSearchFlow* f) { clickWindow(f->cancelButton()); }});
    EXPECT_EQ(flow->runAutomatic(engine), int(wxID_CANCEL));
    EXPECT_TRUE(finished);
    EXPECT_EQ(paths.size(), 2u);
    // Checks only that some row is selected, since the order of the two files isn't fixed by this
    // test.
    EXPECT_FALSE(selected.empty());
    flow->Destroy();
}

TEST_F(InstallWizard, TheSettingsPageNeedsAFolderThatExistsAndRemembersItOnce) {
    writeVyn(searched / "engine.vyn", "ENGINE", "1.20");
    auto* flow = new InstallEcuSearchFlow(frame.frame, store.get());
    flow->setIdentity(engine);
    InstallEcuPageSearchSettings* settings = flow->settingsPage();
    struct Seen {
        bool pickerEnabled, next;
    };
    // Each step acts only when the one before it took effect, so steps run
    // again after a pause (a click that came too early) change nothing.
    std::optional<Seen> before, missing, existing;
    // The buttons are updated first, so that the Next state belongs to the folder just typed and
    // not to an earlier one.
    auto look = [&](InstallEcuSearchFlow* f) {
        f->updateButtons();
        return Seen{settings->folderPicker()->IsEnabled(), f->nextButton()->IsEnabled()};
    };
    // Setting the text alone isn't a commit, so the committed signal is raised by hand, as leaving
    // the field would do.
    auto type = [&](const fs::path& path) {
        gw::TextEdit* text = settings->folderPicker()->textField();
        text->SetValue(S(path));
        text->committed(text->GetValue());
    };
    auto onSettings = [&](InstallEcuSearchFlow* f) { return f->currentPage() == settings; };
    Driver driver({[&](InstallEcuSearchFlow* f) {
                       if (onSettings(f) && !before) before = look(f);
                   },
                   [&](InstallEcuSearchFlow* f) {
                       // The box is a toggle, so it is clicked only while the default paths are
                       // still on; a repeated step would otherwise switch them back.
                       if (onSettings(f) && settings->useDefaultPaths()) clickWindow(settings->useDefaultPathsBox());
                   },
                   [&](InstallEcuSearchFlow* f) {
                       // Waits until the click above has taken effect, as the picker is disabled
                       // before that.
                       if (!onSettings(f) || settings->useDefaultPaths()) return;
                       type(folder.path() / "missing");
                       missing = look(f);
                   },
                   [&](InstallEcuSearchFlow* f) {
                       if (!onSettings(f) || !missing) return;
                       type(searched);
                       existing = look(f);
                   },
                   [&](InstallEcuSearchFlow* f) {
                       if (onSettings(f) && existing) clickWindow(f->nextButton());
                   },
                   [&](InstallEcuSearchFlow* f) {
                       // An empty path means the search has no selected result yet, and then the
                       // step does nothing.
                       if (f->resultsPage()->selectedPath().empty()) return;
                       EXPECT_EQ(f->nextButton()->GetLabel(), wxString("&Install"));
                       clickWindow(f->nextButton());
                   }});
    EXPECT_EQ(flow->runModal(), int(wxID_OK));
    ASSERT_TRUE(before && missing && existing);
    EXPECT_FALSE(before->pickerEnabled);
    EXPECT_TRUE(before->next);
    EXPECT_TRUE(missing->pickerEnabled);
    EXPECT_FALSE(missing->next);
    EXPECT_TRUE(existing->next);
    EXPECT_EQ(settings->searchFolder(), S(searched));
    EXPECT_EQ(flow->selectedPath(), S(searched / "engine.vyn"));
    // runModal only returns the choice. Installing and loading is a separate call, made while the
    // flow still exists.
    const LoadedVyn loaded = flow->install(options);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(store->findByIdentity(engine));
    flow->Destroy();

    // A folder that differs only in case from the remembered one leaves it.
    const fs::path upper = folder.path() / "SEARCHED";
    // On a file system that tells case apart this is a second, existing folder, so being missing
    // can't be the reason it isn't remembered.
    fs::create_directories(upper);
    auto* again = new InstallEcuSearchFlow(frame.frame, store.get());
    gw::TextEdit* text = again->settingsPage()->folderPicker()->textField();
    text->SetValue(S(upper));
    text->committed(text->GetValue());
    EXPECT_EQ(::appSettings().user.getLastFolder(String("vyn")), S(searched));
    // The ending slash is dropped before the folder is remembered: ".../defs/" is stored as
    // ".../defs".
    text->SetValue(S(folder.path() / "defs") + "/");
    text->committed(text->GetValue());
    EXPECT_EQ(::appSettings().user.getLastFolder(String("vyn")), S(folder.path() / "defs"));
    again->Destroy();
}

TEST_F(InstallWizard, RefreshStopsTheRunningSearchAndEmptiesTheListFirst) {
    writeVyn(searched / "a.vyn", "ENGINE", "1.20");
    writeVyn(searched / "b.vyn", "ENGINE", "1.20", true);
    auto* flow = new InstallEcuSearchFlow(frame.frame, store.get());
    std::vector<HeldSearch*> made;
    // Called for each search the page starts. The page owns the search through the returned
    // pointer, and the list keeps only plain pointers, which are valid no longer than the page
    // keeps that search.
    flow->resultsPage()->setSearchFactory([&] {
        auto search = std::make_unique<HeldSearch>();
        made.push_back(search.get());
        return search;
    });
    std::optional<std::size_t> rowsAfterRefresh;
    bool firstWasHeld = false;
    // Refresh is pressed once the first search is held at a file; a step
    // run before that does nothing and the driver runs the steps again.
    Driver driver({[&](InstallEcuSearchFlow* f) {
                       // The count is tested first, so made[0] is touched only while it is the
                       // sole search. After a refresh it may no longer exist.
                       if (made.size() != 1 || !made[0]->waiting) return;
                       firstWasHeld = true;
                       clickWindow(f->resultsPage()->refreshButton());
                   },
                   [&](InstallEcuSearchFlow* f) {
                       // The second search is still held at its first file and can't have added a
                       // row, so a count of 0 shows that the refresh itself emptied the list. It
                       // is released only after the count is taken; the other order would let new
                       // rows in.
                       if (made.size() < 2 || rowsAfterRefresh) return;
                       rowsAfterRefresh = f->resultsPage()->results().count();
                       made.back()->release();
                   },
                   [&](InstallEcuSearchFlow* f) {
                       if (f->resultsPage()->finishedOk()) clickWindow(f->cancelButton());
                   }});
    // Not automatic, so the wizard waits for the user once the search ends.
    flow->setIdentity(engine);
    // Goes straight to the results page, past the settings, so the search runs over the default
    // paths.
    flow->showPage(flow->resultsPage());
    EXPECT_EQ(flow->ShowModal(), int(wxID_CANCEL));
    EXPECT_TRUE(firstWasHeld);
    // One refresh makes exactly one more search.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(rowsAfterRefresh, std::optional<std::size_t>(0));
    // Two rows, one for each file: the second search ran to its end and nothing from the first was
    // left beside it.
    EXPECT_EQ(resultPaths(*flow->resultsPage()).size(), 2u);
    flow->Destroy();
}

TEST_F(InstallWizard, ThePromptOffersTheSearchOnceTheWizardIsRegistered) {
    // Holds only because the fixture's destructor clears the hook after each test.
    EXPECT_FALSE(hasDefinitionSearchFlow());
    registerInstallEcuWizard();
    EXPECT_TRUE(hasDefinitionSearchFlow());
    // The automatic search runs before any prompt: one fitting file is
    // installed and loaded without a question.
    writeVyn(searched / "engine.vyn", "ENGINE", "1.20");
    // No driver is set up, so a prompt or a wizard that stayed open would block here.
    const LoadedVyn loaded = obtainEcuDefinition(options, engine);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(store->findByIdentity(engine));
}


// Definitions are kept in folders and under names beyond ASCII: typed in,
// such a folder may be searched and is remembered, and the search lists
// the file under its own name.
TEST_F(InstallWizard, AFolderNamedBeyondAsciiIsSearchedRememberedAndListsItsFile) {
    // Decodes the path's bytes as UTF-8 directly, without the S helper, so the expected text
    // doesn't rest on that helper's conversion.
    const auto utf8 = [](const fs::path& path) { return String(wxString::FromUTF8(path.native())); };
    // The first literal is split because a hex escape takes every hex digit that follows: without
    // the break, the "b" of "bung" would become part of \x9C.
    const fs::path dir = folder.path() / "\xC3\x9C" "bung \xC3\xB8" / "Definitionen \xE6\x97\xA5\xE6\x9C\xAC";
    const fs::path file = writeVyn(dir / "zweite-\xC3\x9F caf\xC3\xA9.vyn", "ENGINE", "1.20");
    auto* flow = new InstallEcuSearchFlow(frame.frame, store.get());
    flow->setIdentity(engine);
    InstallEcuPageSearchSettings* settings = flow->settingsPage();
    auto onSettings = [&](InstallEcuSearchFlow* f) { return f->currentPage() == settings; };
    // Empty until the folder has been typed, which keeps that step from running twice and the next
    // one from clicking too early.
    std::optional<bool> couldGoOn;
    Driver driver({[&](InstallEcuSearchFlow* f) {
                       if (onSettings(f) && settings->useDefaultPaths()) clickWindow(settings->useDefaultPathsBox());
                   },
                   [&](InstallEcuSearchFlow* f) {
                       if (!onSettings(f) || settings->useDefaultPaths() || couldGoOn) return;
                       gw::TextEdit* text = settings->folderPicker()->textField();
                       text->SetValue(utf8(dir));
                       text->committed(text->GetValue());
                       f->updateButtons();
                       couldGoOn = f->nextButton()->IsEnabled();
                   },
                   [&](InstallEcuSearchFlow* f) {
                       // Clicks only if Next was enabled for the typed folder.
                       if (onSettings(f) && couldGoOn.value_or(false)) clickWindow(f->nextButton());
                   },
                   [&](InstallEcuSearchFlow* f) {
                       if (f->resultsPage()->selectedPath().empty()) return;
                       clickWindow(f->nextButton());
                   }});
    EXPECT_EQ(flow->runModal(), int(wxID_OK));
    EXPECT_EQ(couldGoOn, std::optional<bool>(true));
    EXPECT_EQ(settings->searchFolder(), utf8(dir));
    EXPECT_EQ(::appSettings().user.getLastFolder(String("vyn")), utf8(dir));
    // Compares the bytes of the whole path, so a lost or replaced character in the folder or the
    // file name fails here.
    EXPECT_EQ(resultPaths(*flow->resultsPage()), std::vector<std::string>{file.native()});
    EXPECT_EQ(flow->selectedPath(), utf8(file));
    flow->Destroy();
}

}  // namespace
}  // namespace qvcore
