/*
 * Lets automation clients drive the running application. A client's call arrives on a connection's
 * thread, is posted to the GUI thread, held back until start-up is over, and then reaches the main
 * frame, the ECU mediator or a simulator window through one host object. A single factory, kept in
 * a function-local static, owns that host and the server. It has to be installed before the server
 * can be registered and started; at the end, shutdown withdraws the host first, then stops the
 * server and releases the application object.
 */
#include "app/core/AppAutomation.h"

#include "app/base/automation/AutomationClient.h"
#include "app/base/core/StartUpServices.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/automation/AutomationCall.h"
#include "app/gui/automation/AutomationHost.h"
#include "app/gui/automation/AutomationServer.h"
#include "app/gui/automation/ComApplicationFactory.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "app/gui/simulator/EcuSimPanel.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/operations/EcuChecks.h"
#include "ecu/operations/EcuFiles.h"
#include "ecu/operations/EcuFirmware.h"
#include "ecu/operations/EcuValueOps.h"
#include "ecu/operations/InstallationExceptions.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/EcuComms.h"
#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"
#include "framework/platform/Folders.h"
#include "framework/platform/TerminationRequests.h"

#include <wx/app.h>

#include <chrono>
#include <future>
#include <memory>
#include <ostream>

using namespace vorn;
using namespace vorn::automation;

namespace {

// Looked up anew on each call, so no pointer outlives the frame. Null without a main frame; the
// host methods that use the result untested need hasMediator() to be true first.
EcuMediator* mediator() {
    AppMainFrame* frame = AppMainFrame::instance();
    return frame ? frame->ecuMediator() : nullptr;
}

// The run's automation server takes no new client (below).
void endServing();

// Holds no state but the start mode: frame, mediator and simulators are fetched per call, so the
// host can exist before the main frame does. Its methods touch GUI objects and so belong on the
// GUI thread.
class AppAutomationHost final : public AutomationHost {
public:
    explicit AppAutomationHost(bool automationStarted) : m_automationStarted(automationStarted) {}

    bool automationStarted() const override { return m_automationStarted; }
    void quit() override {
        // A client that comes now would reach a run that is going away:
        // it finds no server instead, and starts another.
        endServing();
        // A wait for a job under way must not hold the end.
        platform::noteTerminationRequest();
        // Posted, so the client's call that asked to quit is not itself running the close. The
        // application is looked up when the delegate runs, as it may be gone by then.
        postDelegate([] {
            if (App* app = App::instance()) app->requestClose();
        });
    }
    // Runs the call in place: the server's executor, set in registerClassFactory(), has already
    // moved the work to the GUI thread.
    void runOnGuiThread(const std::function<void()>& call) override { call(); }
    void processPendingEvents() override {
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
    }

    // The precondition for the frame methods that follow, which use the instance without a test.
    bool hasMainFrame() const override { return AppMainFrame::instance() != nullptr; }
    bool frameShown() const override { return AppMainFrame::instance()->IsShown(); }
    void showFrame(bool show) override { AppMainFrame::instance()->Show(show); }
    bool fullScreen() const override { return AppMainFrame::instance()->isFullScreenMode(); }
    void setFullScreen(bool on) override { AppMainFrame::instance()->setFullScreenMode(on); }
    uint32_t tabCount() const override {
        MainDocumentPanel* area = AppMainFrame::instance()->documentArea();
        return area ? uint32_t(area->tabCount()) : 0;
    }
    bool closeCalibration(bool askToSave) override {
        // The save question follows the call's own options.
        return AppMainFrame::instance()->closeCalibrationSession(askToSave);
    }

    bool hasMediator() const override { return mediator() != nullptr; }
    bool openCalibration(const String& path) override { return mediator()->open(path, false); }
    String calibrationFileName() const override { return mediator()->calibrationFileName(); }
    bool saveCalibration(const String& path) override { return mediator()->saveCalibration(path); }
    // Tells an open calibration without a definition apart from no calibration at all;
    // calibrationNotes() and setCalibrationNotes() need at least the former, as they use the ECU
    // untested.
    Calibration calibrationState() const override {
        vorncom::Ecu* ecu = mediator()->calibration();
        if (!ecu) return Calibration::None;
        return ecu->vyn() ? Calibration::Loaded : Calibration::NoDefinition;
    }
    String calibrationNotes() const override { return mediator()->calibration()->notes(); }
    bool setCalibrationNotes(const String& notes) override { return mediator()->calibration()->setNotes(notes); }
    void installEcu(const String& path) override { vorncom::EcuInstallHandler::instance().installFile(path); }
    bool connectEcu() override { return mediator()->doConnect(); }
    void disconnectEcu() override { mediator()->closeConnection(); }
    // No value means there is no calibration to ask about; false means there is one, but its ECU
    // is not online and identified, or it has no comms object.
    std::optional<bool> ecuOnlineIdentified() const override {
        EcuMediator* m = mediator();
        vorncom::Ecu* ecu = m ? m->calibration() : nullptr;
        if (!ecu) return std::nullopt;
        vorncom::IEcuComms* comms = ecu->comms();
        // Bits 0 and 1 must be set and bit 4 clear; other bits do not matter. So 0x03 and 0x0B
        // pass, while 0x01 and 0x13 fail.
        return comms && (comms->statusWord() & 0x13) == 3;
    }
    std::optional<uint32_t> baudRate() const override {
        EcuMediator* m = mediator();
        if (!m || !m->calibration()) return std::nullopt;
        return uint32_t(m->currentBaudRate());
    }
    // True means the rate was handed to the mediator, not that the ECU took it; false means there
    // is no calibration to apply it to.
    bool setBaudRate(uint32_t rate) override {
        EcuMediator* m = mediator();
        if (!m || !m->calibration()) return false;
        m->changeBaudRate(rate);
        return true;
    }
    bool hasActiveTransactions() const override { return !mediator()->transactions().empty(); }
    void clearEcuStatus() override { mediator()->statusMessages().clear(); }
    void appendEcuStatus(const String& text, int level) override { mediator()->statusMessages().addMessage(text, level); }
    void uploadCurrentCalibration() override { mediator()->uploadCurrentCalibration(); }
    void setEcuResetPopupSuppressed(bool suppressed) override {
        if (EcuMediator* m = mediator()) m->setEcuResetPopupSuppressed(suppressed);
    }
    // Builds the new calibration completely before the current one is closed, so a bad identity or
    // a missing definition leaves the open session alone. The result tells the three ends apart:
    // no definition, current calibration kept, or new one made.
    NewCalibration newCalibration(const String& identityJson, bool setDefaults) override {
        vorncom::EcuIdentity identity;
        if (!identity.parseJson(identityJson.utf8_string())) {
            automation::setLastErrorIfEmpty(vorn::tr("The identity is not a JSON object."));
            return NewCalibration::NoDefinition;
        }
        // The keys are the identity's own, case and all: an object without
        // "Name" names no definition, and the search for one is not begun.
        if (identity.name().empty()) {
            automation::setLastErrorIfEmpty(
                vorn::tr("The identity names no ECU definition: it needs the text key \"Name\" (keys are "
                   "case-sensitive), as in {\"Name\": \"EXAMPLE\", \"Version\": \"01.00\"}."));
            return NewCalibration::NoDefinition;
        }
        RefCountedGuardedPtr<vorncom::Vyn> definition;
        try {
            // Only the cancelled installation is caught; any other exception goes on to the caller
            // and ends the call before the current session is touched.
            definition = vorncom::openVyn(identity);
        } catch (const vorncom::EcuInstallationCancelledException&) {
            // The install prompt was refused (or cancelled): no definition,
            // and the prompt's reason stays the call's.
        }
        // Also the way out after a cancelled installation, where the pointer was never assigned.
        // The message is set only if no earlier step left a more exact one.
        if (!definition.isAlive()) {
            automation::setLastErrorIfEmpty(String(vorn::tr("No ECU definition for %1 is installed.")).arg(
                String(String::FromUTF8(identity.toJson().c_str()))));
            return NewCalibration::NoDefinition;
        }
        auto calibration = vorncom::Calibration::create(definition.get());
        definition->setCalibration(calibration.get());
        // All five default classes.
        if (setDefaults) vorncom::applyDefinitionDefaults(calibration.get(), 31);
        // The save question follows the call's options; a close it refused
        // keeps the calibration, and asking again would repeat the question.
        if (!AppMainFrame::instance()->closeCalibrationSession(true)) return NewCalibration::CurrentKept;
        // Reached only after the old session was closed, so the mediator does not get a new
        // calibration while the user's unsaved one is still open.
        mediator()->setCal(String(), RefCountedGuardedPtr<vorncom::ICalibration>(calibration.get()));
        return NewCalibration::Made;
    }

    Transaction readCalibration(const String& path) override { return mediator()->readCalibrationToFile(path); }
    Transaction writeCalibration(const String& path) override { return mediator()->uploadCalibrationFile(path); }
    Transaction verifyCalibration() override { return mediator()->verifyCalibration(); }
    Transaction clearCalibration(int mode) override { return mediator()->clearCalibration(mode); }
    Transaction commitCalibration() override { return mediator()->commitCalibration(); }
    Transaction eraseDataLog() override { return mediator()->eraseDataLog(); }
    Transaction programGpsBeaconStartLine(double startLongitude, double startLatitude, double endLongitude,
                                          double endLatitude, double headingRadians) override {
        vorncom::GpsBeaconStartLine line;
        line.start_longitude = startLongitude;
        line.start_latitude = startLatitude;
        line.end_longitude = endLongitude;
        line.end_latitude = endLatitude;
        line.heading_radians = headingRadians;
        return mediator()->programGpsBeaconStartLine(line);
    }
    // Picks the transaction class for the operation and starts it through the mediator. Not each
    // argument counts each time: fileType matters only to the three ECU file operations, and path
    // is ignored by CheckNotRunning and EraseEcuFile.
    Transaction runOperation(Operation operation, int32_t fileType, const String& path) override {
        Transaction t;
        switch (operation) {
        case Operation::ProgramFirmwareFin: t = Transaction(new vorncom::EcuUploadFirmware(path)); break;
        case Operation::ProgramFirmwareBin: t = Transaction(new vorncom::EcuUploadCoProcessorFirmware(path)); break;
        case Operation::CheckNotRunning:
            t = Transaction(new vorncom::EcuCheckNotRunning);
            // A client cannot answer the engine-stop question: a running
            // engine fails the check at once.
            t->automation = true;
            break;
        case Operation::ReadEcuFile: t = Transaction(new vorncom::EcuReadEcuFile(fileType, path)); break;
        case Operation::WriteEcuFile: t = Transaction(new vorncom::EcuWriteEcuFile(fileType, path)); break;
        case Operation::EraseEcuFile: t = Transaction(new vorncom::EcuEraseEcuFile(fileType)); break;
        case Operation::ReadLog: t = Transaction(new vorncom::EcuDownloadLog(path)); break;
        }
        vorncom::EcuCommsSignals signals;
        // An empty transaction tells the caller that the operation did not start. Otherwise the
        // caller gets the running one, to follow it to its end.
        if (!mediator()->runImmediately(t.get(), signals)) return Transaction();
        return t;
    }

    // The window is fetched through the show functions before the identity is read, so a bad
    // identity throws with the window already requested but the simulation unchanged.
    void showSimulator(bool ethernet, const SimulatedEcu& ecu) override {
        vorncom::EcuSimFrameImpl* frame =
            ethernet ? vorncom::showEthernetEcuSimulator() : vorncom::showEcuSimulator();
        if (!frame || !frame->panel()) return;
        vorncom::EcuIdentity identity;
        // The JSON text wins when both are given; name and version count only when it is empty.
        if (!ecu.identityJson.empty()) {
            if (!identity.parseJson(ecu.identityJson.utf8_string()))
                throw Exception(String("The identity is not the JSON text of an ECU identity: ") + ecu.identityJson +
                                String("; the simulator was left as it was."));
        } else {
            identity = vorncom::EcuIdentity::fromNameAndVersion(ecu.name, ecu.version);
        }
        // Checked before the simulation the user may be connected to stops.
        frame->panel()->simulate(identity, ecu.run);
    }
    // Takes the frame from the plain getters, not the show functions, and starts it only if it is
    // stopped, so a repeated call does not restart a simulation under way.
    void runSimulator(bool ethernet) override {
        vorncom::EcuSimFrameImpl* frame = ethernet ? vorncom::ethernetEcuSimFrame() : vorncom::ecuSimFrame();
        if (frame && frame->panel() && !frame->panel()->isRunning()) frame->panel()->setRunning(true);
    }
    bool selectSimulatorPort(bool ethernet) override {
        // The serial simulator's port is there while its simulation runs; the
        // Ethernet one is found by the port list's network search, not here.
        if (ethernet) return false;
        // The running test comes before the settings are written, so a false result leaves the
        // user's selected port as it was.
        vorncom::EcuSimFrameImpl* frame = vorncom::ecuSimFrame();
        if (!frame || !frame->panel() || !frame->panel()->isRunning()) return false;
        // Type and name describe one port and are written together; a name left from another port
        // would not match the new type. No connection is made here.
        setPortSetting(::appSettings().user, port_keys::kSelectedType, int(PortKindSimulator));
        setPortSetting(::appSettings().user, port_keys::kSelectedName, String("ECU Simulator"));
        return true;
    }
    void setSimulatorValue(bool ethernet, const String& channel, const String& property,
                           const Variant& value) override {
        vorncom::EcuSimFrameImpl* frame =
            ethernet ? vorncom::showEthernetEcuSimulator() : vorncom::showEcuSimulator();
        if (!frame || !frame->panel()) return;
        // A channel name takes precedence: with both names given, the property is ignored.
        if (!channel.empty())
            frame->panel()->setChannelValue(channel, value);
        else
            frame->panel()->setProperty(property, value);
    }

    vorncom::Ecu* sessionEcu() const override {
        EcuMediator* m = mediator();
        return m ? m->calibration() : nullptr;
    }
    vorncom::Vyn* loadedDefinition() const override {
        vorncom::Ecu* ecu = sessionEcu();
        return ecu ? ecu->vyn() : nullptr;
    }

    wxWindow* mainWindow() const override { return AppMainFrame::instance(); }
    wxWindow* lastCreatedViewWindow() const override {
        AppView* view = AppView::lastConstructedView();
        return view ? view->viewWindow() : nullptr;
    }
    gui::wx::Action* findAction(const String& id) const override {
        AppMainFrame* frame = AppMainFrame::instance();
        return frame && frame->actions() ? frame->actions()->findAction(id.utf8_string()) : nullptr;
    }
    // False covers three cases: no document area, no tab that matches, or a selection that did not
    // take place.
    bool showTab(const Variant& tab) override {
        MainDocumentPanel* area = documentArea();
        if (!area) return false;
        const gui::wx::TabPage page = area->findTab(tab);
        return !page.isNull() && area->selectTab(page);
    }
    bool closeTab(const Variant& tab) override {
        MainDocumentPanel* area = documentArea();
        if (!area) return false;
        const gui::wx::TabPage page = area->findTab(tab);
        if (page.isNull()) return false;
        // The outcome of the close is not looked at, so the true that follows means the tab was
        // found and asked to close.
        area->closeTab(page);
        return true;
    }
    void keepExportJob(const RefCountedGuardedPtr<PcLogExportJob>& job) override {
        if (AppMainFrame* frame = AppMainFrame::instance()) frame->trackExportJob(job);
    }
    bool closeWorkPage(wxWindow* window) override {
        MainDocumentPanel* area = documentArea();
        // The cast gives null for a null window as well as for one of another class, so both are
        // turned down here.
        if (!area || !dynamic_cast<WorkPage*>(window)) return false;
        for (int i = 0; i < area->tabCount(); ++i)
            if (area->tabAt(i) == gui::wx::TabPage::ofWindow(window)) {
                // Returns straight after the close, because removing a tab shifts the indices the
                // loop counts by.
                area->closeTab(area->tabAt(i));
                return true;
            }
        return false;
    }
    void closeAllWorkPages() override {
        MainDocumentPanel* area = documentArea();
        if (!area) return;
        // Counts down so that a close does not move the tabs still to come. With tabs 0, 1 and 2,
        // closing 0 first would turn 1 into 0, and an upward loop would skip it.
        for (int i = area->tabCount() - 1; i >= 0; --i) area->closeTab(area->tabAt(i));
    }
    void loadLayout(const String& path) override {
        if (AppMainFrame* frame = AppMainFrame::instance()) frame->loadTabs({path}, true);
    }
    bool saveLayout(const String& path, bool currentPageOnly) override {
        AppMainFrame* frame = AppMainFrame::instance();
        if (!frame) return false;
        return currentPageOnly ? frame->saveCurrentTab(path) : frame->saveLayout(path);
    }

private:
    static MainDocumentPanel* documentArea() {
        AppMainFrame* frame = AppMainFrame::instance();
        return frame ? frame->documentArea() : nullptr;
    }

    bool m_automationStarted;
};

// Ties the server's life to the host's. The server's callbacks capture this object, so it must
// outlive the server's threads and any delegate they posted.
class AppClassFactory final : public AutomationClassFactory {
public:
    AppClassFactory(bool automationStarted, std::string socketPath)
        : m_host(automationStarted), m_socketPath(std::move(socketPath)) {
        // Hands out the address of a member; it stays in use until shutdown() clears it, which
        // therefore has to come before this object is destroyed.
        setAutomationHost(&m_host);
    }

    void registerClassFactory() override {
        AutomationServer::Options options;
        // A path given at installation wins; the default is used only when that one is empty.
        options.socketPath = m_socketPath.empty() ? automationSocketPath() : m_socketPath;
        options.executor = [this](const std::function<void()>& call) {
            // The call runs on the GUI thread; the connection's thread waits
            // for it, and gives up when the server stops meanwhile.
            auto done = std::make_shared<std::promise<void>>();
            // The promise is shared with the posted delegate because this thread may leave first:
            // a call that runs later still has a valid promise to fulfil.
            std::future<void> finished = done->get_future();
            // A call that comes during the start-up waits for its end, which
            // would undo what the call did.
            postDelegate([call, done] {
                // Two steps: the post changes to the GUI thread, and afterStartUp() then holds the
                // call until start-up is over. The promise is fulfilled only after the call itself
                // has returned.
                AppMainFrame::afterStartUp([call, done] {
                    call();
                    done->set_value();
                });
            });
            // Looks for a server stop between waits of 100 ms. With one unbounded wait, a call
            // still queued when the GUI loop ends would hold the connection's thread for good.
            // Leaving early does not withdraw the call.
            while (finished.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
                if (!m_server || m_server->stopping()) return;
        };
        // A run started for automation ends as its last client leaves, also
        // while a call of it waits on a dialog: the close ends the dialog,
        // the call returns, and the client's objects go.
        options.clientsGoneDuringCall = [this] {
            postDelegate([this] {
                // A run the user started goes on without clients; only one started for automation
                // ends with them.
                if (!m_host.automationStarted()) return;
                logging::info(String("Automation: the last client left during a call; ending the run"));
                m_host.quit();
            });
        };
        m_server = std::make_unique<AutomationServer>(options);
        // A failed start throws nothing: the application runs on without automation, and the
        // server object is kept so that refusal() can still read its error.
        m_registered = m_server->start();
        if (!m_registered) logging::info(String("Automation server not registered: ") + m_server->error());
    }

    // The created object arrives with one reference owned by the caller, as COM prescribes; m_own
    // keeps it until shutdown(). If creation fails, m_own stays null.
    void createApplicationObject() override {
        void* object = nullptr;
        if (hresult::succeeded(ComApplicationFactory::instance().CreateInstance(
                nullptr, ICalvixApplication::iid(), &object)))
            m_own = static_cast<ICalvixApplication*>(object);
    }

    bool clientConnected() const { return m_server && m_server->connectionCount() > 0; }
    // An empty text means the server is registered. Otherwise it is the server's own error, or a
    // fixed text when registerClassFactory() was never run.
    std::string refusal() const {
        if (m_registered) return std::string();
        return m_server ? m_server->error().utf8_string() : std::string("The automation server was not started");
    }
    // Weaker than shutdown(): the host stays set and the server object stays, so the call that
    // asked to quit can still finish.
    void endServing() {
        if (m_server) m_server->endServing();
    }

    void shutdown() {
        setAutomationHost(nullptr);  // nothing quits from here on
        if (m_server) m_server->stop();
        // The exchange clears the member before the release, so a second shutdown() cannot release
        // the same reference twice.
        if (ICalvixApplication* own = std::exchange(m_own, nullptr)) own->Release();
    }

private:
    // Declared before m_server and so destroyed after it: the host is still there while the server
    // is torn down.
    AppAutomationHost m_host;
    std::string m_socketPath;
    std::unique_ptr<AutomationServer> m_server;
    bool m_registered = false;
    ICalvixApplication* m_own = nullptr;
};

// Null until installAutomationServer() runs, so the functions below test it before use. Being a
// local static, it is built at first use and does not depend on the order of static
// initialisation.
std::unique_ptr<AppClassFactory>& factory() {
    static std::unique_ptr<AppClassFactory> f;
    return f;
}

// Defined down here because it needs the complete factory class, while the host's quit() further
// up already calls it.
void endServing() {
    if (factory()) factory()->endServing();
}

}  // namespace

// Only creates and announces the factory; the server starts later, in registerClassFactory(). The
// registered pointer is not an owner: the static keeps the object alive.
void installAutomationServer(bool automationStarted, const std::string& socketPath) {
    factory() = std::make_unique<AppClassFactory>(automationStarted, socketPath);
    setAutomationClassFactory(factory().get());
}

bool automationClientConnected() { return factory() && factory()->clientConnected(); }

// Empty only after a successful registration, so a caller can test the text itself to learn
// whether clients can reach this run.
std::string automationServerRefusal() {
    return factory() ? factory()->refusal() : std::string("The automation server was not installed");
}

// Stops the server but keeps the factory object, so the query functions above can still be called
// afterwards. Does nothing if no factory was installed.
void shutdownAutomationServer() {
    if (factory()) factory()->shutdown();
}

// Works without an installed factory. It registers the default socket path, so a run given a path
// of its own through installAutomationServer() is not the one the registration points to.
int runAutomationRegistration(bool registering, std::ostream& out, std::ostream& err) {
    if (registering)
        return comRegisterServer(platform::executablePath(), automationSocketPath(), out, err);
    return comUnregisterServer(out, err);
}
