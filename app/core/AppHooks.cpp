// What the program's subsystems take from the application object at
// start-up: the colour theme, the user settings' GUI side, the layout
// windows' flags, the definition opener, the firmware and simulator
// windows, the preferences' connection, the views panel's commands and the
// opening of calibration aspects. Each reaches the main window through its
// interface, when there is one.

#include "app/core/App.h"

#include "app/base/scripting/JScriptContext.h"
#include "app/core/AppAutomation.h"

#include "app/base/browser/UserLogMap.h"
#include "app/base/controls/LogAnalyserLaunch.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/LogFiles.h"
#include "app/base/core/StartUpServices.h"
#include "app/base/core/TemporaryFiles.h"
#include "app/base/install/DefinitionLoading.h"
#include "app/base/install/InstallRequests.h"
#include "app/base/install/InstalledEcus.h"
#include "app/base/install/PortFactories.h"
#include "app/base/session/IspHooks.h"
#include "app/base/session/Session.h"
#include "app/base/session/SessionUnits.h"
#include "app/base/settings/AppSettings.h"
#include "app/core/AppActions.h"
#include "app/core/HelpCommands.h"
#include "app/core/MainWindow.h"
#include "app/gui/browser/CalAspectOpenDialog.h"
#include "app/gui/browser/MetaObjectSelector.h"
#include "app/gui/browser/UserLogMapDialog.h"
#include "app/gui/browser/UserScalarDepsDialog.h"
#include "app/gui/conversion/CalAspectDialog.h"
#include "app/gui/conversion/ComparePanel.h"
#include "app/gui/conversion/ConversionTools.h"
#include "app/gui/install/DefinitionPrompts.h"
#include "app/gui/install/EcuInfo.h"
#include "app/gui/install/InstallEcuWizard.h"
#include "app/gui/install/PortSelectionDialog.h"
#include "app/gui/intlog/InternalLoggingHooks.h"
#include "app/gui/layouts/CalBrowser.h"
#include "app/gui/layouts/LayoutHooks.h"
#include "app/gui/mediator/EcuBaudRate.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/pclog/PcLogging.h"
#include "app/gui/pclog/PcLoggingExportDialog.h"
#include "app/gui/settings/PreferencesDialog.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "app/gui/tables/ComTypeEditor.h"
#include "app/gui/tables/MetaModelViewTools.h"
#include "app/gui/tables/ObjectSelectorControl.h"
#include "app/gui/tables/ValueEntryDialog.h"
#include "app/gui/workspace/ViewsPanel.h"
#include "ecu/operations/InstallationExceptions.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/FileStream.h"
#include "framework/core/Files.h"
#include "framework/core/FromString.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Paths.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/ToolTip.h"
#include "framework/platform/CrashReporter.h"
#include "framework/platform/TerminationRequests.h"



using namespace vorn;
namespace crashreporter = vorn::platform::crashreporter;

namespace {

// The main window as the parent of a box or a help page; null without one.
wxWindow* mainWindowParent() {
    MainWindow* main = MainWindow::instance();
    return main ? main->frameWindow() : nullptr;
}

}  // namespace

namespace {

void applyDarkTheme(bool dark) {
    if (App* app = App::instance()) app->setColourThemeMode(dark ? App::DarkColourTheme : App::NoColourTheme);
    // Before the first window: what the setting says is what they show.
    vorn::gui::wx::applyDarkThemeColours();
}

void broadcastSettingsChanged() {
    if (wxTheApp && wxTheApp->GetTopWindow()) vorn::gui::wx::SettingsChangedEvent::broadcast(wxTheApp->GetTopWindow());
}

void freezeMainWindow(bool freeze) {
    MainWindow* main = MainWindow::instance();
    wxFrame* frame = main ? main->frameWindow() : nullptr;
    if (!frame) return;
    if (freeze)
        frame->Freeze();
    else if (frame->IsFrozen())
        frame->Thaw();
}

}  // namespace

void App::applyColourTheme() {
    try {
        Settings theme(themeSettingsPath());
        applyThemeSetting(theme, &applyDarkTheme);
        theme.saveIfModified();
    } catch (const std::runtime_error& e) {
        logging::warning(String("Theme settings: ") + vorn::exceptionText(e));
    }
}

void App::installUserSettingsHooks() {
    UserSettingsHooks hooks;
    hooks.broadcast = &broadcastSettingsChanged;
    hooks.isDarkTheme = &vorn::gui::wx::App::isDarkTheme;
    hooks.freezeMainWindow = &freezeMainWindow;
    hooks.animationRate = &vorn::gui::wx::AnimTimer::defaultFramesPerSecond;
    hooks.setAnimationRate = &vorn::gui::wx::AnimTimer::setDefaultFramesPerSecond;
    setUserSettingsHooks(hooks);
}

void App::installLayoutHooks() {
    vorn::layouts::LayoutHooks hooks;
    hooks.isHelpGenerationRun = &App::isHelpGenRun;
    hooks.checkForUpdates = [] {
        if (auto* app = dynamic_cast<App*>(wxTheApp)) app->checkForUpdates();
    };
    vorn::layouts::setLayoutHooks(hooks);
}

void App::installDefinitionOpener() {
    // The prompt offers the Install ECU wizard's search, and runs its
    // automatic search first.
    qvcore::registerInstallEcuWizard();
    qvcore::setHelpGenerationRunCheck(&App::isHelpGenRun);
    vorncom::setVynOpener([](const vorncom::EcuIdentity& identity) -> vorn::RefCountedGuardedPtr<vorncom::Vyn> {
        const auto open = [identity] {
            qvcore::VynOpenOptions options;
            options.parent = mainWindowParent();
            qvcore::installDefinitionWindows(options);
            return qvcore::loadVynForIdentity(options, identity).vyn;
        };
        if (wxThread::IsMain()) return open();
        // The prompts and the loading belong to the GUI thread; what they
        // throw is thrown here.
        auto found = std::make_shared<vorn::RefCountedGuardedPtr<vorncom::Vyn>>();
        auto failure = std::make_shared<std::exception_ptr>();
        auto run = [open, found, failure] {
            try {
                *found = open();
            } catch (...) {
                *failure = std::current_exception();
            }
        };
        if (!MessageDelegateServer::instance().send(makeMessageDelegate(run), std::chrono::minutes(30)))
            throw vorn::Exception(vorn::tr("The ECU definition could not be opened"));
        if (*failure) std::rethrow_exception(*failure);
        return *found;
    });
}

namespace {

// The windows of the layers above the mediator and the simulator that their
// commands open: the firmware wizard's ECU information check and port
// selector, and the simulator port's window.
// The item grids ask their amounts in the settings' knob dialog.
void installItemGridValueEntry() {
    setValueEntryDialog([](wxWindow* parent, const ValueEntryRequest& request, double& value) {
        vorn::KnobDialog dialog(parent, request.title, request.prompt);
        dialog.setRange(request.minimum, request.maximum);
        dialog.setValue(request.value);
        if (dialog.ShowModal() != wxID_OK) return false;
        value = dialog.value();
        return true;
    });
}

void installFirmwareAndSimulatorWindows() {
    isp::setVerifyEcuInfoPrompt([](wxWindow* parent, EcuMediator& mediator) {
        qvcore::VerifyEcuInfoDialog dialog(parent);
        dialog.setMediator(&mediator);
        return dialog.ShowModal() == wxID_OK;
    });
    isp::setPortSelectorMaker([](wxWindow* parent) -> wxWindow* { return new qvcore::PortSelector(parent, nullptr); });
    // The wizard's "Install ECU definition..." asks for the firmware's own
    // definition (its base does not do): a file or the search.
    isp::setDefinitionInstaller([](wxWindow* parent, const vorncom::EcuIdentity& identity) {
        qvcore::VynOpenOptions options;
        options.parent = parent;
        qvcore::installDefinitionWindows(options);
        try {
            return bool(qvcore::promptForEcuDefinition(options, identity, qvcore::kPromptWithoutBase));
        } catch (const vorncom::EcuInstallationCancelledException&) {
            return false;
        }
    });
    // Firmware programming carries the ECU's calibration over to the new
    // firmware's definition; the remarks go to the new calibration's notes.
    isp::setCalibrationConverter([](wxWindow*, vorncom::Calibration& source, const vorncom::EcuIdentity& target)
                                     -> vorn::RefCountedGuardedPtr<vorncom::Calibration> {
        if (source.vyn() && source.vyn()->identity().matches(target))
            return vorn::RefCountedGuardedPtr<vorncom::Calibration>(&source);
        vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = vorncom::openVyn(target);
        if (!definition) return {};
        vorn::RefCountedGuardedPtr<vorncom::Calibration> converted = vorncom::Calibration::create(definition.get());
        vorncom::CalibrationConverter converter;
        String remarks;
        converter.messages.connect([&remarks](const String& text) { remarks += text + L"\n"; });
        converter.convert(converted.get(), &source);
        if (!remarks.empty()) converted->setNotes(converted->notes() + L"\n" + remarks);
        return converted;
    });
    // The comparison view behind File > Compare Calibration... and the verify.
    vorncom::installConversionTools();
    vorncom::registerEcuSimulatorWindow();
    vorn::registerPcLogging();
    // Logging > Read Internal Log, the log list check and the ECU's internal
    // logging capability.
    installInternalLoggingHooks();
    // A finished export chosen to open in "Log Playback" goes to the transport panel.
    vorn::setPcLogPlaybackOpener([](const String& path) {
        if (MainWindow* main = MainWindow::instance()) main->playLog(path);
    });
    // The external analysers come from the registry; the export offers and
    // starts the ones found, and the launch's own log playback is the same.
    vorn::setPcLogProgramFinder([](vorn::OpenLogIn where) -> std::vector<String> {
        const String program = vorn::findLogAnalyser(int(where));
        if (program.empty()) return {};
        return {program};
    });
    vorn::setLogPlaybackOpener([](const String& path) {
        if (MainWindow* main = MainWindow::instance()) main->playLog(path);
    });
    vorn::setLogLaunchFailureReporter([](const String& program, const String& errorText) {
        appErrorBox(vorn::logLaunchFailureText(program, errorText), wxOK);
    });
}

// The Port page of the preferences works on the current session and
// connects when the user activates a port; the baud-rate controls' Help
// opens the connection page of the help.
void installConnectionHooks() {
    vorn::PreferencesHooks hooks;
    hooks.currentEcu = []() -> vorncom::Ecu* {
        MainWindow* main = MainWindow::instance();
        Session* session = main ? main->session() : nullptr;
        return session ? session->ecu() : nullptr;
    };
    hooks.connect = [] {
        if (MainWindow* main = MainWindow::instance()) main->connectToEcu();
    };
    vorn::setPreferencesHooks(std::move(hooks));
    EcuBaudRateControls::setHelpPageOpener(
        [](const String&, int topic) { showHelpTopic(topic, mainWindowParent()); });
}

// The views panel's edit entries carry the command table's labels, and a
// user log map's entry opens the log map dialog.
void installViewsPanelCommands() {
    vorn::setEditCommandLabels([](const char* name) -> String {
        MainWindow* main = MainWindow::instance();
        AppActions* actions = main ? main->actions() : nullptr;
        vorn::gui::wx::Action* action = actions ? actions->findAction(std::string("actions/") + name) : nullptr;
        if (!action || action->label().empty()) return String();
        String label = action->label().BeforeFirst(L'\t');
        const String shortcut = action->acceleratorText();
        if (!shortcut.empty()) label += L"\t" + shortcut;
        return label;
    });
    vorn::setUserLogMapEditorFactory([](wxWindow* parent, Session* session, UserLogMap* map) -> wxWindow* {
        auto* dialog = new UserLogMapDialog(parent, map);
        dialog->setSession(session);
        return dialog;
    });
    // The map views' "Edit User Log Map Definition..." opens the same dialog
    // on the current session.
    setUserLogMapEditor([](UserLogMap* map) {
        MainWindow* main = MainWindow::instance();
        vorn::editUserLogMap(main ? main->session() : nullptr, map);
    });
}

}  // namespace

void App::installAspectOpening() {
    CalAspectOpening& services = calAspectOpening();
    services.load = readAspectFile;
    services.chooseFile = [](wxWindow* parent, const String& title, const String& folder) {
        vorn::layouts::CalBrowser browser(
            parent, title, vorn::layouts::CalBrowserAspect | vorn::layouts::CalBrowserAspectLegacy, false, folder);
        return browser.ShowModal() == wxID_OK ? browser.selectedPath() : String();
    };
    services.reportProblems = [](const std::vector<String>& warnings) {
        MainWindow* main = MainWindow::instance();
        EcuMediator* mediator = main ? main->ecuMediator() : nullptr;
        if (!mediator || warnings.empty()) return;
        vorncom::CalibrationMessages messages;
        for (const String& text : warnings) messages.push_back(vorncom::CalibrationMessage{2, text});
        mediator->showLoadWarnings(messages);
    };
    services.openTabFile = [](const String& tabTemplate, const String& aspectPath) {
        if (MainWindow* main = MainWindow::instance()) main->openTabTemplate(tabTemplate, aspectPath);
    };
    services.showHelp = [](int topic) { showHelpTopic(topic, mainWindowParent()); };

    vorncom::CalAspectFileChoosers choosers;
    choosers.chooseSaveFile = [](wxWindow* parent, const String& title, bool legacy, const String& folder,
                                 String& description) {
        vorn::layouts::CalBrowser browser(
            parent, title, legacy ? vorn::layouts::CalBrowserAspectLegacy : vorn::layouts::CalBrowserAspect, true,
            folder);
        if (browser.ShowModal() != wxID_OK) return String();
        description = browser.notes();
        return browser.selectedPath();
    };
    choosers.chooseTemplate = [](wxWindow* parent, const String& title, const String& folder) {
        vorn::layouts::CalBrowser browser(
            parent, title, vorn::layouts::CalBrowserAspect | vorn::layouts::CalBrowserAspectLegacy, false, folder);
        return browser.ShowModal() == wxID_OK ? browser.selectedPath() : String();
    };
    choosers.chooseUserScalarDependencies = [](wxWindow* parent, std::vector<vorncom::MetaObject*>& dependencies) {
        return chooseUserScalarDependencies(parent, dependencies);
    };
    choosers.currentTabTemplate = []() -> String {
        MainWindow* main = MainWindow::instance();
        if (!main) return String();
        String text;
        try {
            const String path = ::temporaryFileName(String(L"aspect-tab"));
            if (main->saveCurrentTab(path)) text = vorn::readTextFileUtf8(path);
            vorn::deleteFile(path);
        } catch (const std::exception& e) {
            logging::warning(String("Aspect tab template: ") + vorn::exceptionText(e));
        }
        return text;
    };
    // The page on calibration aspects, as the open dialog's.
    choosers.showHelp = [](wxWindow*) { showHelpTopic(2, mainWindowParent()); };
    vorncom::setCalAspectFileChoosers(std::move(choosers));
    // A comparison's new source comes from the calibration browser.
    vorncom::ComparePanel::setSourceFileChooser([](wxWindow*, const String& title, const String& start) {
        MainWindow* main = MainWindow::instance();
        return main ? main->chooseCalibrationFile(1, title, start, nullptr, nullptr) : String();
    });
}

void App::installSubsystemHooks() {
    installUserSettingsHooks();
    installLayoutHooks();
    // Sessions made from now on keep the user's display units.
    installSessionUnits();
    installGridViewComTypeEditor();
    installItemGridValueEntry();
    // The map and table views' overlays and the item grids' names are
    // chosen in the browser's object selector.
    installObjectSelector<MetaObjectSelector>();
    installDefinitionOpener();
    installFirmwareAndSimulatorWindows();
    installViewsPanelCommands();
    installConnectionHooks();
    installAspectOpening();
}
