#include "app/core/App.h"

#include "app/base/scripting/JScriptContext.h"
#include "app/core/AppAutomation.h"
#include "app/core/AppControllers.h"
#include "app/gui/scripting/ScriptTrustBox.h"

#include "app/base/core/AppConstants.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/BuiltInArt.h"
#include "app/base/core/CrashReporting.h"
#include "app/base/core/HelpKeys.h"
#include "app/base/core/LogCalibrationLoader.h"
#include "app/base/core/LogFiles.h"
#include "app/base/core/ModuleLog.h"
#include "app/base/core/PropertyErrorReports.h"
#include "app/base/core/StartUpServices.h"
#include "app/base/core/TemporaryFiles.h"
#include "app/base/install/DefinitionLoading.h"
#include "app/base/install/LogFileKinds.h"
#include "app/base/install/PortFactories.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/MainWindow.h"
#include "app/core/StartUpHooks.h"
#include "app/core/StartUpSplash.h"
#include "app/gui/install/PortSelectionDialog.h"
#include "app/gui/mediator/EcuMediator.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/DefinitionArchive.h"
#include "ecu/definition/VynFileVersion.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/base/DefinitionVendors.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/HookSlots.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ToolTip.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/ToolkitSettings.h"
#include "framework/gui/shell/AppUpdater.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/SplashFrame.h"
#include "framework/platform/CrashReporter.h"
#include "framework/platform/CurrentProcess.h"
#include "framework/platform/TerminationRequests.h"
#include "logdata/files/TemporaryFileNamer.h"
#include "logdata/formats/LogFileTypes.h"
#include "logdata/formats/gui/SetupAclPasswordDialog.h"
#include "logdata/logger/UserFormatter.h"
#include "logdata/view/LimitsThread.h"

#include <wx/filename.h>
#include <wx/tooltip.h>

#include <iostream>


using namespace vorn;
namespace crashreporter = vorn::platform::crashreporter;

namespace {

App* g_instance = nullptr;
bool g_helpGenRun = false;
bool g_comAutomationMode = false;
bool g_exceptionInMainLoop = false;
// The command line as main was given it (App::keepCommandLine).
std::vector<String> g_commandLine;

void writeError(const char* text) {
    std::fputs(text, stderr);
    std::fputs("\n", stderr);
}

// Log files are recognised by their content through the log formats; a
// tree-store document is classified by the store's logger variant, and a
// log's ECU definition is the session's.
void registerLogFormatDetection() {
    yev::setStoreLogClassifier([](const String& path) -> int32_t {
        Corvane5::Session session;
        if (session.open(path) != 0) return 0;
        qvcore::LoggerVariant variant;
        return variant.detect(session);
    });
    yev::registerLogFormats();
    // A protected log asks for its group password once per run.
    yev::installSetupAclAccessGate();
    yev::installUserFormatter();
    // Channels of opened logs get their limits on the limits threads.
    yev::LimitsThread::install();
    yev::setLogDefinitionOpener([](const vorncom::EcuIdentity& identity) { return vorncom::openVyn(identity); });
    vorncom::installLogCalibrationLoader();
    // Logs' temporary files go into the program's own folder, which goes
    // with it on the way out.
    yev::setTemporaryFileNamer([](const String& prefix) { return ::temporaryFileName(prefix); });
    qvcore::LogTypeSources sources;
    sources.detectContent = [](const String& path) -> int32_t {
        // A file that cannot be read is of no known type to a drop.
        try {
            return yev::detectLogFileContents(path);
        } catch (const vorn::Exception&) {
            return 0;
        }
    };
    qvcore::setLogTypeSources(std::move(sources));
}

// What the user's own hand does: a press of a mouse button or a key, or a
// command of a menu or tool bar, outside an automation call.
bool userRequest(const wxEvent& event) {
    if (vorn::gui::wx::automationCallDepth() != 0) return false;
    const wxEventType type = event.GetEventType();
    return type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN ||
           type == wxEVT_LEFT_DCLICK || type == wxEVT_KEY_DOWN || type == wxEVT_MENU;
}

}  // namespace

App::App() : m_instanceMutex("CalvixMutex") {
    g_instance = this;
    if (currentVersion().empty()) setCurrentVersion(programVersion());
    // The mutex tells other programs that Calvix runs; a second instance
    // holds it as well and starts normally.
    if (!m_instanceMutex.valid()) logging::warning(String("CalvixMutex could not be created"));
    if (const auto helpGen = platform::environmentVariable("VORN_HELPGEN_AUTOMATED"))
        g_helpGenRun = toBool(String::FromUTF8(helpGen->c_str()));
    else
        g_helpGenRun = platform::isNamedMutexHeld("VORN_HELPGEN_AUTOMATED");
}

App::~App() {
    platform::uninstallTerminationHandler();
    // After an escaped exception the platform and the crash layer stay: the
    // crash is still being reported.
    if (!g_exceptionInMainLoop) {
        shutdownScriptPlatform();
        crashreporter::uninstall();
    }
    if (g_instance == this) g_instance = nullptr;
    m_updater.reset();
    jscript::setScriptTrust(nullptr);
    vorn::gui::wx::setAppSettings(nullptr);
}

App* App::instance() { return g_instance; }

String App::versionText() { return String("%0.%1.%2").arg(4).arg(5).arg(27); }

String App::programVersion() { return vorn::appVersionText(); }

std::unique_ptr<vorn::gui::wx::AppUpdater> App::createUpdater() {
    return std::make_unique<vorn::gui::wx::AppUpdater>(programVersion());
}

bool App::isHelpGenRun() { return g_helpGenRun; }
bool App::comAutomationMode() { return g_comAutomationMode; }

AppMainFrameContext App::mainFrameContext() {
    AppMainFrameContext context;
    context.title = String(displayName()) + " " + versionText();
    context.helpGenRun = g_helpGenRun;
    context.automationMode = g_comAutomationMode;
    context.userSettingsLoaded = [] { return g_instance && g_instance->userSettingsLoaded(); };
    context.updateTestAddress = !updateCheckUrlOverride().empty();
    context.checkForUpdates = [] {
        if (auto* app = dynamic_cast<App*>(wxTheApp)) app->checkForUpdates();
    };
    return context;
}

bool App::OnInit() {
    if (!checkCrashReporterVersion()) {
        appErrorBox(tr("The version of CrashRpt.dll is invalid.\n"), String(), {gui::wx::TaskDialogButton{}});
        return false;
    }
    if (!installCrashReporter()) return false;

    std::vector<String> arguments = g_commandLine;
    if (arguments.empty())
        for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
    const StartSwitches switches = parseStartSwitches(arguments);
    if (switches.helpGen) g_helpGenRun = true;

    initAppFolder();
    SetAppDisplayName(displayName());
    setUpLogging([this] { logSystemInfo(); });
    registerModuleNotifications();
    listLoadedModules();
    installUnhandledExceptionLogging();
    if (!runSwitches(switches)) return false;

    m_layoutTest = switches.layoutTest;
    m_startFiles = switches.files;
    // The desktop's end-of-session request closes the main frame as its
    // close box would, after ending any box it shows. Installed before the
    // frame is shown, so that a request arriving as soon as the window
    // appears is not the default, fatal one; the close runs from the event
    // loop, once the frame exists.
    platform::installTerminationHandler([](int signal) {
        postDelegate([signal] {
            logging::info(String::Format("Close requested by signal %d", signal));
            if (App* app = App::instance()) app->requestClose();
        });
    });
    try {
        m_interactive = !switches.automation();
        g_comAutomationMode = switches.automation();
        installAutomationServer(switches.automation(), toNativePath(switches.automationSocket));
        // A question nobody can answer is not left open: in a run started
        // for automation, or, while a client drives the program, in what
        // the client asked (its calls and the ECU work they started). What
        // the user's own hand asks shows its questions as always.
        vorn::setAutomatedRun(switches.automation());
        // Every modal window, not only the boxes, passes the same rule.
        vorn::installModalWindowRule();
        vorn::setUnattendedRun([automated = switches.automation()] {
            return automated || (automationClientConnected() && (vorn::gui::wx::automationCallDepth() != 0 ||
                                                                 vorn::automationWorkUnderWay()));
        });
        addListener({nullptr, [](void*, wxEvent& event) {
                         if (userRequest(event)) vorn::noteUserRequest();
                         return -1;
                     }});
        ::registerClassFactory();
        // A run started for automation shows no window: one that cannot
        // serve would stay running where nobody can reach it.
        if (switches.automation()) {
            if (const std::string refusal = automationServerRefusal(); !refusal.empty()) {
                logging::error(String("A run started for automation ends: ") + String::FromUTF8(refusal.c_str()));
                logging::flush();
                std::cerr << "calvix: " << refusal
                          << "; a run started for automation has nothing else to do, so it ends\n";
                return false;
            }
        }
        initScriptPlatform();
        SetVendorName("ZOL");
        setDefinitionStoreNames();
        installStartUpHooks();
        installHardwareControllers();
        registerLogFormatDetection();
        installPropertyErrorReports();
        applyColourTheme();
        createInstallHandler();
        loadUserSettings();
        applyThemeToWindowClasses();
        registerArt();
        if (m_interactive) {
            m_splash = createStartUpSplash(settingsStore(), programVersion());
            m_splash->fade(true);
        }
        registerPrivateFonts();
        vorn::gui::wx::applyProgramToolkitSettings();
        createMainFrame();
        // Every registration has run by now: what is still empty stays so.
        vorn::logEmptyHookSlots();
    } catch (...) {  // rethrown: the start ends with the exception
        closeSplash();
        throw;
    }
    return true;
}

void App::setDefinitionStoreNames() {
    vorncom::EcuInstallNames& names = vorncom::ecuInstallNames();
    names.makerFolder = String("ZOL");
    names.definitionsFolder = String("Ecudef");
    names.installationsFolder = String("EcuInstalls");
}

void App::createInstallHandler() {
    try {
        vorncom::EcuInstallHandler::instance();
    } catch (const Exception& e) {
        // The program runs on without installed definitions.
        appExceptionBox(e, {gui::wx::TaskDialogButton{}});
    } catch (const std::exception& e) {
        appErrorBox(tr("The installed ECU definitions could not be read."), fromNativePath(e.what()),
                    {gui::wx::TaskDialogButton{}});
    } catch (...) {
        appErrorBox(tr("The installed ECU definitions could not be read."), String(),
                    {gui::wx::TaskDialogButton{}});
    }
}

void App::registerImageHandlers() {
    const std::pair<wxBitmapType, wxImageHandler* (*)()> handlers[] = {
        {wxBITMAP_TYPE_PNG, [] { return static_cast<wxImageHandler*>(new wxPNGHandler); }},
        {wxBITMAP_TYPE_JPEG, [] { return static_cast<wxImageHandler*>(new wxJPEGHandler); }},
        {wxBITMAP_TYPE_GIF, [] { return static_cast<wxImageHandler*>(new wxGIFHandler); }},
        {wxBITMAP_TYPE_BMP, [] { return static_cast<wxImageHandler*>(new wxBMPHandler); }},
    };
    for (const auto& [type, make] : handlers)
        if (!wxImage::FindHandler(type)) wxImage::AddHandler(make());
}

void App::registerArt() {
    registerImageHandlers();
    // Every help key exists before the texts are read into the table.
    registerHelpKeys();
    loadStartUpResources();
    vorncom::setDefinitionArchiveExtension(String("ZolEcudef"));
    installFrameworkIcons();
    vorncom::ecuInstallNames().makerFolder = String("ZOL");
}

void App::registerPrivateFonts() {
    // A missing font leaves the process without it; the start goes on.
    const String fonts = joinPath(applicationFolder(), String("fonts"));
    for (const char* name : {"visitor1.ttf", "wendy.ttf"}) {
        const String path = joinPath(fonts, String(name));
        if (fileExists(path)) wxFont::AddPrivateFont(path);
    }
}

bool App::ProcessIdle() {
    const bool toolkit = vorn::gui::wx::App::ProcessIdle();
    return pumpScriptPlatform() || toolkit;
}

bool App::runSwitches(const StartSwitches& switches) {
    // Packing ran, and the process ended, before the toolkit started.
    if (switches.packEcuDefinition) return false;
    if (switches.embedding) logging::info(String("COM Embedding"));
    if (switches.automated) logging::info(String("COM Automated"));
    // The registration runs write or remove this user's record of the
    // server and end the start; no elevation is needed for either.
    if (switches.unregister) {
        logging::info(String("COM Unregister"));
        runAutomationRegistration(false, std::cout, std::cerr);
        return false;
    }
    if (switches.regserver) {
        logging::info(String("COM Regserver"));
        runAutomationRegistration(true, std::cout, std::cerr);
        return false;
    }
    return true;
}

void App::keepCommandLine(int argc, char** argv) {
    g_commandLine.clear();
    for (int i = 0; i < argc; ++i) g_commandLine.push_back(fromNativePath(argv[i]));
}

std::optional<int> App::runWithoutToolkit(int argc, char** argv) {
    bool packing = false;
    for (int i = 1; i < argc && !packing; ++i) packing = strncasecmp(argv[i], "--pack-ecudef", 13) == 0;
    if (!packing) return std::nullopt;
    // The locale the toolkit would have taken from the environment when it
    // started; the file names are the system's bytes, read as the program
    // reads every path.
    std::setlocale(LC_CTYPE, "");
    std::vector<String> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(fromNativePath(argv[i]));
    const StartSwitches switches = parseStartSwitches(arguments);

    // The toolkit's base alone, which opens no display.
    wxApp::SetInstance(new wxAppConsole);
    int toolkitArgc = argc;
    if (!wxEntryStart(toolkitArgc, argv)) {
        writeError("The toolkit could not be initialised");
        return 255;
    }
    installCrashReporter();
    initAppFolder();
    try {
        setUpLogging([] { vorn::gui::wx::App::logSystemInfo(String(displayName()), programVersion()); });
    } catch (const std::exception& e) {
        // The archive does not need the log.
        writeError((std::string("No diagnostic log: ") + e.what()).c_str());
    }
    installUnhandledExceptionLogging();
    int status = 255;
    if (!switches.packArguments) {
        writeError("Invalid number of arguments");
        writeError("Usage: calvix --pack-ecudef <source definition (.vyn or .a2l)> <archive to write>");
    }
    else if (packEcuDefinition(switches.packSource, switches.packDestination))
        status = 0;
    logging::flush();
    crashreporter::uninstall();
    wxEntryCleanup();
    return status;
}

namespace {

// An error text as a terminal can show it: control characters and bytes
// that are not UTF-8 text (what a binary file fed to a reader may leave
// in its message) become "?".
std::string printable(const std::string& text) {
    const std::wstring decoded = String::FromUTF8(text.c_str(), text.size()).ToStdWstring();
    std::string out;
    if (decoded.empty() && !text.empty()) {
        for (unsigned char c : text) out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
        return out;
    }
    std::wstring clean;
    for (wchar_t c : decoded) clean += c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xFFFD ? L'?' : c;
    return String(clean).utf8_string();
}

// A definition archive is recognised by its header, whatever its name.
bool isDefinitionArchiveFile(const String& path) {
    try {
        TFileStream stream(path.ToStdWstring(), StreamOpenMode::Read | StreamOpenMode::Share);
        vorncom::EcuDefArchiveReader reader(stream, false);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// An A2L file by its name, or a VYN definition by its header: anything else
// would only make the reader quote the file's first bytes back.
bool looksLikeDefinitionSource(const String& path) {
    if (wxFileName(path).GetExt().Lower() == "a2l") return true;
    try {
        TFileStream stream(path.ToStdWstring(), StreamOpenMode::Read | StreamOpenMode::Share);
        uint8_t header[vorncom::kVynHeaderSize] = {};
        const uint64_t size = std::min<uint64_t>(stream.size(), sizeof header);
        if (size > 0) stream.read(header, static_cast<uint32_t>(size));
        // A header naming a version that cannot be read is still a VYN
        // file: the reader says which version it names.
        static const char kVynStart[] = "VORN INI File";
        return vorncom::detectVynVersion(header, size) != vorncom::kVynVersionUnknown ||
               (size >= sizeof kVynStart - 1 && std::memcmp(header, kVynStart, sizeof kVynStart - 1) == 0);
    } catch (const std::exception&) {
        return true;  // the reader reports what it cannot open
    }
}

}  // namespace

bool App::packEcuDefinition(const String& source, const String& destination) {
    if (fileExists(destination)) {
        writeError("Destination file already exists!");
        return false;
    }
    const std::string failed = "Packing the ECU definition failed: '" + source.utf8_string() + "'";
    if (!fileExists(source)) {
        writeError((failed + " does not exist.").c_str());
        return false;
    }
    if (isDefinitionArchiveFile(source)) {
        writeError((failed + " is already an ECU definition archive.").c_str());
        return false;
    }
    if (!looksLikeDefinitionSource(source)) {
        writeError((failed + " is neither a VYN definition nor an A2L file.").c_str());
        return false;
    }
    try {
        if (vorncom::packEcuDefinition(source, destination)) return true;
        // Another program made the destination meanwhile.
        writeError("Destination file already exists!");
    } catch (const std::exception& e) {
        writeError((failed + " cannot be read as an ECU definition: " + printable(e.what())).c_str());
    }
    return false;
}

void App::loadUserSettings() {
    // The hooks first: the colour tables take the theme's defaults when the
    // store is built.
    installSubsystemHooks();
    UserSettings& user = ::appSettings().user;
    vorn::gui::wx::setAppSettings(&user);
    vorn::gui::wx::installSettingsServices();
    try {
        user.load();
        m_userSettingsLoaded = true;
    } catch (const std::runtime_error& e) {
        logging::warning(String("User settings: ") + String(e.what()));
    }
    try {
        user.ensureUserFolders();
    } catch (const std::runtime_error& e) {
        logging::warning(String("User folders: ") + String(e.what()));
    }
    // A file from outside the program's and the user's folders asks before
    // its scripts run; the answers stay in the user settings.
    jscript::installScriptTrust(user, jscript::programTrustedFolders());
}

namespace {

void registerConnectionPorts(AppMainFrame& frame) {
    // The engine makes the port of the selected kind from the user's port
    // settings; a kind without a factory there reports "Invalid port".
    for (const int kind : {vorncom::comms::port_type::kSerial, vorncom::comms::port_type::kSimulator,
                           vorncom::comms::port_type::kFtdi})
        vorncom::CommsApi::setPortFactory(kind, [](const vorncom::EcuPortDescription&) {
            bool cancelled = false;
            return vorncom::makeUserPortFactory(&cancelled);
        });
    if (!frame.ecuMediator()) return;
    vorn::GuardedPtr<AppMainFrame> owner(&frame);
    frame.ecuMediator()->setPortSelection([owner](bool modal, std::function<void()> accepted) {
        AppMainFrame* parent = owner.get();
        if (!parent) return false;
        if (modal) {
            qvcore::PortSelectionDialog dialog(parent, nullptr);
            return dialog.ShowModal() == wxID_OK;
        }
        auto* dialog = new qvcore::PortSelectionDialog(parent, nullptr);
        dialog->setDestroyOnClose(true);
        if (accepted) dialog->accepted.connect(std::move(accepted));
        dialog->Show(true);
        return true;
    });
}

}  // namespace

void App::createMainFrame() {
    auto* frame = new AppMainFrame(mainFrameContext());
    frame->useWorkspaceAndWorkingLayouts();
    followSessionWithControllers(*frame);
    registerConnectionPorts(*frame);
    vorncom::setAcceptedDefinitionVendors({String("ZOL"), String("VORN")});
    if (!g_comAutomationMode) createApplicationAutomationObject();
    if (m_interactive) {
        // Once the splash has gone the main frame comes to the front again,
        // but never over a modal dialog shown meanwhile (the safety warning
        // of an early connect, say).
        if (m_splash) {
            wxWeakRef<AppMainFrame> weak(frame);
            m_splash->closed.connect([weak] {
                if (weak) vorn::gui::wx::raiseBelowModalDialogs(weak.get());
            });
        }
        frame->Show();
        frame->Raise();
        // Window managers that ignore the stay-on-top hint (or none at all).
        if (m_splash) m_splash->Raise();
    }
    SetTopWindow(frame);
    // Scripts invoke the frame's commands by their help ids.
    jscript::ScriptHost scriptHost = jscript::scriptHost();
    scriptHost.invokeAction = [weakFrame = wxWeakRef<AppMainFrame>(frame)](const String& id, bool hasToggle,
                                                                          bool toggle) {
        if (weakFrame && weakFrame->actions()) weakFrame->actions()->invokeFromScript(id, hasToggle, toggle);
    };
    jscript::setScriptHost(std::move(scriptHost));
    // A close request: the splash stays for its minimum time.
    if (m_splash) m_splash->Destroy();
    // Opened by the frame's deferred start-up, a layout after the others.
    if (m_interactive) frame->setArguments(m_startFiles);
    if (g_helpGenRun) {
        wxToolTip::Enable(false);
    } else {
        vorn::gui::wx::ToolTipService::startService();
        vorn::gui::wx::ToolTipService::instance().setDisplayTime(20.0);
    }
    checkForUpdates();
}

String App::updateCheckUrl() {
    const std::string host = CALVIX_UPDATE_HOST;
    if (host.empty()) return String();
    return String::FromUTF8(("https://" + host + "/check/CalvixUpdate.xml").c_str());
}

String App::updateCheckUrlOverride() {
    const auto url = platform::environmentVariable("QV_UPDATES_TESTING_URL");
    return url ? String::FromUTF8(url->c_str()) : String();
}

vorn::gui::wx::AppUpdater& App::updater() {
    if (!m_updater) m_updater = createUpdater();
    return *m_updater;
}

void App::checkForUpdates() {
    const String url = updateCheckUrl();
    if (url.isEmpty()) {
        logging::info(String("No update address in this build: no update check"));
        return;
    }
    updater().checkAuto(url);
}

void App::checkForUpdatesNotify() {
    const String url = updateCheckUrl();
    if (url.isEmpty()) {
        logging::info(String("No update address in this build: no update check"));
        return;
    }
    updater().checkNow(url);
}

void App::checkForUpdatesSilently() {
    const String url = updateCheckUrlOverride();
    if (!url.isEmpty()) updater().checkNow(url);
}

void App::closeSplash() {
    if (m_splash) m_splash->close();
    m_splash = nullptr;
}

ISettings& App::settingsStore() {
    if (vorn::gui::wx::appSettingsObject()) return ::appSettings().user;
    return vorn::gui::wx::App::settingsStore();
}

String App::temporaryFileName(const String& prefix) { return ::temporaryFileName(prefix); }

int App::OnExit() {
    logging::info(String("App::OnExit"));
    closeSplash();
    m_updater.reset();
    if (g_exceptionInMainLoop && m_mainLoopException) {
        // The process ends through the crash layer, which flushes the log.
        logging::flush();
        std::rethrow_exception(m_mainLoopException);
    }
    closeHardwareControllers();
    shutdownAutomationServer();
    if (MainWindow* main = MainWindow::instance()) main->closeConnectionAndWait();
    vorncom::EcuSimulation::stopInstances();
    // No limits worker may outlive the statics it computes into.
    yev::LimitsQueue::instance().shutdown();
    platform::uninstallTerminationHandler();
    delete wxLog::SetActiveTarget(nullptr);
    const int result = vorn::gui::wx::App::OnExit();
    logging::flush();
    return result;
}

bool App::OnExceptionInMainLoop() {
    g_exceptionInMainLoop = true;
    m_mainLoopException = std::current_exception();
    logging::error(String("Exception in the main loop"));
    logging::flush();
    throw;
}
