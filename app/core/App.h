#pragma once
// The one application object of the process: start-up (crash layer, log,
// switches, theme, settings, main frame), the exit path and the policy for
// an exception that escapes the main loop (the process ends through the
// crash layer, log flushed).

#include "app/core/StartSwitches.h"
#include "framework/core/GuardedPtr.h"
#include "framework/gui/shell/App.h"
#include "framework/platform/NamedMutex.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace vorn {
class Settings;
namespace gui::wx {
class AppUpdater;
class SplashFrame;
}
}  // namespace vorn

class AppMainFrame;
struct AppMainFrameContext;

class App : public vorn::gui::wx::App {
public:
    App();
    ~App() override;

    // The application object; null before construction and after destruction.
    static App* instance();

    // The program's name and version as the title shows them.
    static const char* displayName() { return "Calvix"; }
    static vorn::String versionText();
    // The program's full version from its version block ("4.5.27.6042"):
    // what the update check compares, the log and the reports name.
    static vorn::String programVersion();
    // The update checker the program asks with, judging offers against
    // programVersion().
    static std::unique_ptr<vorn::gui::wx::AppUpdater> createUpdater();

    bool OnInit() override;
    int OnExit() override;
    bool OnExceptionInMainLoop() override;
    // The toolkit's idle work, then the script platform's queued tasks:
    // more idle time is asked for while either had work.
    bool ProcessIdle() override;

    // Every box closes the splash first: fades it out and destroys it now.
    void closeSplash() override;
    // The splash while it lives; null in automation runs.
    vorn::gui::wx::SplashFrame* splash() const { return m_splash.get(); }

    // The update service's description: the build's update host (empty
    // when the build names none: then nothing is asked), and the testing
    // address from "QV_UPDATES_TESTING_URL".
    static vorn::String updateCheckUrl();
    static vorn::String updateCheckUrlOverride();
    // At start-up (while "updates/enabled"), at the user's request, and at
    // the user's request against the testing address when one is set.
    void checkForUpdates() override;
    void checkForUpdatesNotify() override;
    void checkForUpdatesSilently() override;
    vorn::gui::wx::AppUpdater& updater();

    vorn::ISettings& settingsStore() override;
    vorn::String temporaryFileName(const vorn::String& prefix) override;

    // False in an automation run: the main frame is made but not shown.
    bool interactive() const { return m_interactive; }
    bool layoutTest() const { return m_layoutTest; }
    static bool isHelpGenRun();
    static bool comAutomationMode();
    // What the main frame of this run is told at construction.
    static AppMainFrameContext mainFrameContext();

    // A start that ends before the toolkit opens a display: "--pack-ecudef"
    // sets up the log as every start does, packs and gives the exit status
    // (0 when the archive was written). Nothing for any other start.
    static std::optional<int> runWithoutToolkit(int argc, char** argv);
    // The command line as the system gave it, read as the program reads every
    // path; the toolkit decodes it by the locale, which may drop a name
    // beyond ASCII. Without it the start reads the toolkit's.
    static void keepCommandLine(int argc, char** argv);
    // The "--pack-ecudef" action; false, with the reason on the standard
    // error stream, when nothing was packed.
    static bool packEcuDefinition(const vorn::String& source, const vorn::String& destination);
    void createMainFrame();
    // The image handlers, the built-in resources, the help texts and the
    // definition store's maker name; a missing help resource throws.
    static void registerArt();
    static void registerImageHandlers();
    // "visitor1.ttf" and "wendy.ttf" from the program's "fonts" folder.
    static void registerPrivateFonts();
    // What the user settings store takes from the GUI: the settings-changed
    // broadcast to the top window's tree, the dark flag, the main window's
    // freeze and the animation rate.
    static void installUserSettingsHooks();
    // Lends the layout windows the help-generation flag and the update
    // check.
    static void installLayoutHooks();
    // Makes the ECU definition of an identity come from the installed
    // definitions, asking the user (prompt, search, file) for one that is
    // missing; the prompts stand over the main frame. Asked from another
    // thread, the GUI thread answers.
    static void installDefinitionOpener();
    // Every hook above and the other subsystems' ones (session units, grid
    // editors, object selector, firmware and simulator windows, views
    // panel, connection), in the order the user settings need them.
    static void installSubsystemHooks();
    // What opening a calibration aspect takes from the program: the aspect
    // file browser, the main frame's mediator for the load problems, the
    // frame's tab loading and the help. The aspect file's reader, registered
    // as the services' load, is kept.
    static void installAspectOpening();

    // Whether the start-up has read the user settings from their files: the
    // main frame then takes the store as it stands instead of reading the
    // files a second time.
    bool userSettingsLoaded() const { return m_userSettingsLoaded; }

private:
    // The start-up steps after the log exists; false ends the start.
    bool runSwitches(const StartSwitches& switches);
    void applyColourTheme();
    void loadUserSettings();
    static void setDefinitionStoreNames();
    // A failure is shown and the start goes on without installed definitions.
    static void createInstallHandler();

    vorn::platform::NamedMutex m_instanceMutex;
    bool m_interactive = true;
    bool m_layoutTest = false;
    bool m_userSettingsLoaded = false;
    vorn::GuardedPtr<vorn::gui::wx::SplashFrame> m_splash;
    std::unique_ptr<vorn::gui::wx::AppUpdater> m_updater;
    std::exception_ptr m_mainLoopException;
    // Files named on the command line, for the main frame to open.
    std::vector<vorn::String> m_startFiles;
};

wxDECLARE_APP(App);
