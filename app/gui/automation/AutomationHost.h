#pragma once
// What the automation objects ask of the running application: its main
// frame, the ECU session mediator the frame owns, the document area and the
// simulator windows. The application implements it (app/core) and sets it
// before the server starts; each member reads the host when it runs, so a
// host without a main frame answers "no frame" to everything.

#include "ecu/operations/EcuTransaction.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace vorncom {
class Ecu;
class Vyn;
}  // namespace vorncom

class wxWindow;
class PcLogExportJob;

namespace vorn::gui::wx {
class Action;
}

namespace vorn::automation {

class AutomationHost {
public:
    using Transaction = RefCountedGuardedPtr<vorncom::EcuTransaction>;

    virtual ~AutomationHost() = default;

    // ---- the run ----
    // Started for automation ("embedding" or "automated").
    virtual bool automationStarted() const = 0;
    // Asks the GUI message loop to end, as the close of the last window does.
    virtual void quit() = 0;
    // Runs the call on the GUI thread and returns once it has run.
    virtual void runOnGuiThread(const std::function<void()>& call) = 0;
    virtual void processPendingEvents() = 0;

    // ---- the main frame ----
    virtual bool hasMainFrame() const = 0;
    virtual bool frameShown() const = 0;
    virtual void showFrame(bool show) = 0;
    virtual bool fullScreen() const = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual uint32_t tabCount() const = 0;
    // Closes the calibration, asking to save first when askToSave; false
    // when the question was cancelled.
    virtual bool closeCalibration(bool askToSave) = 0;

    // ---- the mediator and its calibration ----
    virtual bool hasMediator() const = 0;
    virtual bool openCalibration(const String& path) = 0;
    virtual String calibrationFileName() const = 0;
    virtual bool saveCalibration(const String& path) = 0;
    enum class Calibration { None, NoDefinition, Loaded };
    virtual Calibration calibrationState() const = 0;
    virtual String calibrationNotes() const = 0;
    virtual bool setCalibrationNotes(const String& notes) = 0;
    // Throws the installer's exception when the file cannot be installed.
    virtual void installEcu(const String& path) = 0;
    // The mediator's connect: the save question, then the connection; false
    // when the connection was not started (the modified calibration could
    // not be saved, say).
    virtual bool connectEcu() = 0;
    virtual void disconnectEcu() = 0;
    // nullopt without an ECU session object.
    virtual std::optional<bool> ecuOnlineIdentified() const = 0;
    virtual std::optional<uint32_t> baudRate() const = 0;
    virtual bool setBaudRate(uint32_t rate) = 0;
    virtual bool hasActiveTransactions() const = 0;
    virtual void clearEcuStatus() = 0;
    virtual void appendEcuStatus(const String& text, int level) = 0;
    virtual void uploadCurrentCalibration() = 0;
    // The mediator's flag that accepts a request to reset the ECU without
    // asking the user.
    virtual void setEcuResetPopupSuppressed(bool suppressed) {}
    // A new calibration for the definition of the identity (its JSON form),
    // every object at its default with setDefaults; it replaces the current
    // one after the save question, without a file name. False when the
    // text names no identity or no definition is found for it.
    virtual bool newCalibration(const String& identityJson, bool setDefaults) = 0;

    // ---- ECU operations: the transaction the mediator started, or empty ----
    virtual Transaction readCalibration(const String& path) = 0;
    virtual Transaction writeCalibration(const String& path) = 0;
    virtual Transaction verifyCalibration() = 0;
    virtual Transaction clearCalibration(int mode) = 0;
    virtual Transaction commitCalibration() = 0;
    virtual Transaction eraseDataLog() = 0;
    virtual Transaction programGpsBeaconStartLine(double startLongitude, double startLatitude, double endLongitude,
                                                  double endLatitude, double headingRadians) = 0;
    // Transactions this side creates and runs at once (false: refused).
    enum class Operation { ProgramFirmwareFin, ProgramFirmwareBin, CheckNotRunning, ReadEcuFile, WriteEcuFile,
                           EraseEcuFile, ReadLog };
    virtual Transaction runOperation(Operation operation, int32_t fileType, const String& path) = 0;

    // ---- the simulator windows ----
    struct SimulatedEcu {
        String identityJson;  // empty: name and version
        String name;
        String version;
        bool run = false;  // a run follows: what it needs is checked too
    };
    // Shows the serial or Ethernet simulator window (created when needed),
    // stopped, with the ECU selected. Throws the reason, having stopped and
    // changed nothing, when the ECU cannot be simulated (or, with run, run).
    virtual void showSimulator(bool ethernet, const SimulatedEcu& ecu) = 0;
    // Runs the shown simulation, unless it runs already.
    virtual void runSimulator(bool ethernet) = 0;
    // One look at the port list for the simulator's port: selected when
    // found.
    virtual bool selectSimulatorPort(bool ethernet) = 0;
    virtual void setSimulatorValue(bool ethernet, const String& channel, const String& property,
                                   const Variant& value) = 0;

    // ---- the session's objects, for ECU objects and scripts ----
    // The session's ECU object; null without a calibration session.
    virtual vorncom::Ecu* sessionEcu() const { return nullptr; }
    // The definition of the session's calibration; null when none is loaded.
    virtual vorncom::Vyn* loadedDefinition() const { return nullptr; }

    // ---- the user interface, for windows, commands and input ----
    // The main frame's window; null without one.
    virtual wxWindow* mainWindow() const { return nullptr; }
    // The window of the view created last; null when there is none.
    virtual wxWindow* lastCreatedViewWindow() const { return nullptr; }
    // The command of the main frame's action table with that id; null.
    virtual gui::wx::Action* findAction(const String& id) const { return nullptr; }
    // The document area's tab lookup (empty: the current tab, a number its
    // position, text a page's script id, else its title): shown and
    // selected, or closed. False when no tab matches.
    virtual bool showTab(const Variant& tab) { return false; }
    virtual bool closeTab(const Variant& tab) { return false; }
    // Closes the window when it is a work page (through the main frame);
    // false otherwise.
    virtual bool closeWorkPage(wxWindow* window) { return false; }
    // Every work page of the document area closes.
    virtual void closeAllWorkPages() {}
    // The layout file's pages are added to the document area.
    virtual void loadLayout(const String& path) {}
    // The whole working layout, or the current page alone, into the file;
    // whether it was written.
    virtual bool saveLayout(const String& path, bool currentPageOnly) { return false; }

    // ---- PC logging ----
    // The main frame keeps a started export until it has finished, and
    // waits for it before it closes.
    virtual void keepExportJob(const RefCountedGuardedPtr<PcLogExportJob>& job) {}
};

}  // namespace vorn::automation
