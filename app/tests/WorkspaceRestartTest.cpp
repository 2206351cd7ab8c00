// The side-docked windows across a restart of the program: a run of the
// program's own start-up auto-hides the properties panel and ends through
// the Exit command, which writes the workspace file; the next run, with the
// same HOME, finds the panel auto-hidden again. The same for a keyboard
// shortcut set in the shortcut dialog.

#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/docking/DockComponent.h"
#include "app/gui/docking/WorkspaceDockArea.h"
#include "app/gui/wizards/ActionConfigDialog.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "framework/gui/controls/Action.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using program_runs::RunChecks;
namespace fs = std::filesystem;

using program_runs::expect;

using program_runs::mainFrame;

// The properties panel's place in the frame's workspace, or null.
vorn::DockComponent* propertiesComponent(AppMainFrame* frame) {
    vorn::PropertiesPanel* panel = vorn::PropertiesPanel::existing();
    vorn::WorkspaceDockArea* dock = frame->dockArea();
    return panel && dock ? dock->findComponentOfWindow(panel) : nullptr;
}

// The label of the command's item in the menu bar.
std::string menuLabel(AppMainFrame* frame, const vorn::gui::wx::Action& action) {
    wxMenuItem* item = frame->GetMenuBar() ? frame->GetMenuBar()->FindItem(action.id()) : nullptr;
    return item ? item->GetItemLabel().utf8_string() : std::string();
}

// The program's application object, with the run's steps made once its
// start-up has finished, from a timer of the main loop.
class RestartApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        RunChecks::instance().step(1);
        if (!expect(frame && frame->startUpFinished(), "the main frame shows and finishes its start-up")) {
            if (wxWindow* top = GetTopWindow()) top->Destroy();
            ExitMainLoop();
            return;
        }
        vorn::DockComponent* component = propertiesComponent(frame);
        RunChecks::instance().step(2);
        if (run() == "plain") {
            // Started and ended, nothing else.
        } else if (run() == "shortcut-set") {
            // Keyboard Shortcuts...: Save takes Ctrl+Shift+W, OK.
            vorn::gui::wx::ActionEventArgs open;
            frame->actions()->actions.trigger(open);
            vorn::ActionConfigDialog* dialog = frame->shortcutDialog();
            vorn::ActionInfo* save = nullptr;
            if (expect(dialog != nullptr, "the shortcut dialog opens"))
                for (vorn::ActionInfo& row : dialog->model().group(0)->rows.items)
                    if (row.action == &frame->actions()->saveCalibration) save = &row;
            if (expect(save != nullptr, "Save is listed under File") &&
                expect(dialog->assignShortcut(*save, wxACCEL_CTRL | wxACCEL_SHIFT, 'W'), "the shortcut is taken")) {
                dialog->onOk();
                expect(menuLabel(frame, frame->actions()->saveCalibration) == "&Save\tCtrl+Shift+W",
                       "the menu shows the new shortcut at once");
            }
        } else if (run() == "shortcut-check") {
            expect(menuLabel(frame, frame->actions()->saveCalibration) == "&Save\tCtrl+Shift+W",
                   "the menu shows the shortcut after the restart");
        } else if (run() == "hide") {
            // The default workspace of a new user docks the panel; it goes
            // to the side strip.
            if (expect(component != nullptr, "the properties panel is docked")) {
                expect(frame->dockArea()->setAutoHide(component, true, false), "the panel is auto-hidden");
                expect(component->state() == vorn::DockState::AutoHide, "the panel's state is auto-hide");
            }
        } else {
            expect(component != nullptr, "the properties panel is back in the workspace");
            expect(component && component->state() == vorn::DockState::AutoHide, "the panel is still auto-hidden");
        }
        // The Exit command ends the run as the user ends it.
        RunChecks::instance().step(3);
        vorn::gui::wx::ActionEventArgs args;
        args.action = &frame->actions()->exit;
        frame->actions()->exit.trigger(args);
    }

};

int runProgram(const std::string& run, int argc, char** argv) {
    wxApp::SetInstance(new RestartApp(run));
    const int status = wxEntry(argc, argv);
    return RunChecks::instance().failures() == 0 ? status : 100 + RunChecks::instance().failures();
}

// The workspace files written under the folder.
std::vector<fs::path> workspaceFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.path().filename() == "workspace.xml") found.push_back(entry.path());
    return found;
}

TEST(WorkspaceRestart, AnAutoHiddenPanelIsAutoHiddenAgainAfterTheProgramRestarts) {
    vorn::testing_support::TempFolder home{"workspace-restart"};
    const program_runs::RunResult first = program_runs::runChild(home, "hide");
    EXPECT_EQ(first.status, 0) << first.checks;
    EXPECT_EQ(first.checks.find("FAIL"), std::string::npos) << first.checks;
    EXPECT_NE(first.checks.find("STEP 3"), std::string::npos) << "ended through Exit\n" << first.checks;
    const std::vector<fs::path> written = workspaceFiles(home.path());
    ASSERT_EQ(written.size(), 1u) << "the exit wrote the workspace file";
    std::ifstream in(written.front());
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find("<layout"), std::string::npos) << text;

    const program_runs::RunResult second = program_runs::runChild(home, "check");
    EXPECT_EQ(second.status, 0) << second.checks;
    EXPECT_EQ(second.checks.find("FAIL"), std::string::npos) << second.checks;
    EXPECT_NE(second.checks.find("STEP 3"), std::string::npos) << second.checks;
}

TEST(WorkspaceRestart, AShortcutSetInTheDialogIsInTheMenusAfterTheProgramRestarts) {
    vorn::testing_support::TempFolder home{"shortcut-restart"};
    const program_runs::RunResult first = program_runs::runChild(home, "shortcut-set");
    EXPECT_EQ(first.status, 0) << first.checks;
    EXPECT_EQ(first.checks.find("FAIL"), std::string::npos) << first.checks;
    EXPECT_NE(first.checks.find("STEP 3"), std::string::npos) << first.checks;
    std::ifstream in(home.path() / "data" / "Zol" / "Calvix" / "actions.xml");
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find("<action name=\"file_save_\" accel=\"Ctrl+Shift+W\"/>"), std::string::npos) << text;

    const program_runs::RunResult second = program_runs::runChild(home, "shortcut-check");
    EXPECT_EQ(second.status, 0) << second.checks;
    EXPECT_EQ(second.checks.find("FAIL"), std::string::npos) << second.checks;
    EXPECT_NE(second.checks.find("STEP 3"), std::string::npos) << second.checks;
}

// The lines of the diagnostic logs under the folder that hold the text.
int logLinesWith(const std::vector<fs::path>& logs, const std::string& text) {
    int count = 0;
    for (const fs::path& log : logs) {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.find(text) != std::string::npos) ++count;
    }
    return count;
}

std::vector<fs::path> logFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.path().extension() == ".log") found.push_back(entry.path());
    return found;
}

TEST(WorkspaceRestart, ARestartReadsTheUserSettingsOnce) {
    vorn::testing_support::TempFolder home{"settings-once"};
    const program_runs::RunResult first = program_runs::runChild(home, "plain");
    ASSERT_EQ(first.status, 0) << first.checks;
    const std::vector<fs::path> before = logFiles(home.path());
    // The second start finds the settings file the first one wrote.
    const program_runs::RunResult second = program_runs::runChild(home, "plain");
    ASSERT_EQ(second.status, 0) << second.checks;
    std::vector<fs::path> logs;
    for (const fs::path& log : logFiles(home.path()))
        if (std::find(before.begin(), before.end(), log) == before.end()) logs.push_back(log);
    ASSERT_EQ(logs.size(), 1u) << "the second run writes one log of its own";
    EXPECT_EQ(logLinesWith(logs, "UserSettings::load"), 1);
    EXPECT_EQ(logLinesWith(logs, "Migrating legacy port settings") + logLinesWith(logs, "Already migrated legacy port settings"), 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* run = program_runs::currentRun()) return runProgram(run, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
