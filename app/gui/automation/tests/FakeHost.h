/*
 * Answers the automation host interface from public fields: a test sets switches before a call and
 * reads the recorded strings and counters after it. Operations that yield a transaction all pass
 * through next(), which records the request and then refuses it or hands out a TestTransaction.
 * Work meant for the GUI thread runs at once on the calling thread, so no event loop is needed.
 * The free function at the end reaches an object through name lookup and Invoke instead of a
 * direct C++ call.
 */
#pragma once
// A host for the automation objects without a program around them: a main
// frame and mediator that can be taken away, a calibration state, and a
// record of what the members asked for. Installed for the life of the
// object; operations hand out test transactions the test ends by hand.

#include "app/base/core/PcLoggingServices.h"
#include "app/gui/automation/AutomationCall.h"
#include "app/gui/automation/AutomationHost.h"
#include "ecu/operations/EcuTransaction.h"
#include "framework/core/Exception.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::automation::testing {

// A transaction that only reports: the test sets its result.
class TestTransaction : public vorncom::EcuTransaction {
public:
    TestTransaction() : EcuTransaction(String("Test")) {}
    // Nothing is sent to a device; the transaction stays open until the test calls end().
    bool onStart() override { return true; }
    void end(vorncom::EcuError code) {
        // The result is stored before completion is announced, so code that runs on completion
        // already reads the new value.
        result = code;
        completed(code, this);
    }
};

class FakeHost : public AutomationHost {
public:
    // The destructor installs null and does not restore an earlier host, so two of these must not
    // overlap in one test.
    FakeHost() { setAutomationHost(this); }
    ~FakeHost() override { setAutomationHost(nullptr); }

    bool automationStarted() const override { return startedForAutomation; }
    void quit() override { ++quits; }
    // The call has finished when this returns, and an exception it throws passes straight to the
    // caller.
    void runOnGuiThread(const std::function<void()>& call) override { call(); }
    void processPendingEvents() override { ++eventPumps; }

    bool hasMainFrame() const override { return frame; }
    bool frameShown() const override { return shown; }
    void showFrame(bool show) override { shown = show; }
    bool fullScreen() const override { return full; }
    void setFullScreen(bool on) override { full = on; }
    uint32_t tabCount() const override { return 3; }
    bool closeCalibration(bool askToSave) override {
        calls.push_back(askToSave ? "close asking" : "close");
        return closeSucceeds;
    }

    bool hasMediator() const override { return mediator; }
    // The request is recorded before anything is thrown. Value 1 throws bad_alloc, 2 an exception
    // with the text "broken", and 3 a plain int, which a handler for std::exception does not
    // catch; the members turn these into E_OUTOFMEMORY, E_FAIL and E_UNEXPECTED.
    bool openCalibration(const String& path) override {
        calls.push_back("open " + path.utf8_string());
        if (throwOnOpen == 1) throw std::bad_alloc();
        if (throwOnOpen == 2) throw std::runtime_error("broken");
        if (throwOnOpen == 3) throw 3;
        return openSucceeds;
    }
    String calibrationFileName() const override { return String("current.cal"); }
    bool saveCalibration(const String& path) override {
        calls.push_back("save " + path.utf8_string());
        // Sets a text before the result is returned, so the member finds the last error already
        // filled when it handles a failed save.
        if (!boxTextOnSave.empty()) setLastError(boxTextOnSave);
        return saveSucceeds;
    }
    Calibration calibrationState() const override { return calibration; }
    String calibrationNotes() const override { return notes; }
    bool setCalibrationNotes(const String& text) override {
        notes = text;
        return true;
    }
    void installEcu(const String&) override {}
    // Returning true means only that the connect started. Whether the ECU then counts as online is
    // a separate switch, and attempts that do not start are counted too.
    bool connectEcu() override {
        ++connects;
        if (!connectStarts) {
            setLastError(String("The calibration was not saved: it needs a file name."));
            return false;
        }
        if (connectMakesOnline) online = true;
        return true;
    }
    void disconnectEcu() override { online = false; }
    // Three answers are possible: no value without a session, otherwise online or offline.
    std::optional<bool> ecuOnlineIdentified() const override {
        return session ? std::optional<bool>(online) : std::nullopt;
    }
    std::optional<uint32_t> baudRate() const override { return std::nullopt; }
    bool setBaudRate(uint32_t) override { return false; }
    bool hasActiveTransactions() const override { return false; }
    void clearEcuStatus() override { status.clear(); }
    void appendEcuStatus(const String& text, int level) override {
        // Text and level share one entry: "slow" at level 2 is stored as "slow@2".
        status.push_back(text.utf8_string() + "@" + std::to_string(level));
    }
    void uploadCurrentCalibration() override { calls.push_back("upload"); }
    void setEcuResetPopupSuppressed(bool suppressed) override {
        calls.push_back(suppressed ? "reset popup suppressed" : "reset popup shown");
    }
    NewCalibration newCalibration(const String& identity, bool setDefaults) override {
        calls.push_back("new " + identity.utf8_string() + (setDefaults ? " with defaults" : ""));
        // Taken during the call, because the options in force are put back once the member
        // returns.
        fileOptionsAtNew = fileOptionsInForce();
        // Only an identity that starts with a brace counts as having a definition. This is decided
        // before closeSucceeds is looked at, so an unknown identity gives NoDefinition even when
        // the current calibration would be kept.
        if (identity.utf8_string().front() != '{') return NewCalibration::NoDefinition;
        return closeSucceeds ? NewCalibration::Made : NewCalibration::CurrentKept;
    }

    // A refused request is still recorded, so a test can tell "asked and refused" from "never
    // asked". An accepted one is held twice, by the caller and by the transactions list.
    Transaction next(const std::string& what) {
        calls.push_back(what);
        if (refuseOperations) return Transaction();
        Transaction t(new TestTransaction);
        transactions.push_back(t);
        return t;
    }
    Transaction readCalibration(const String& path) override { return next("read " + path.utf8_string()); }
    Transaction writeCalibration(const String& path) override { return next("write " + path.utf8_string()); }
    Transaction verifyCalibration() override { return next("verify"); }
    Transaction clearCalibration(int mode) override { return next("clear " + std::to_string(mode)); }
    Transaction commitCalibration() override { return next("commit"); }
    Transaction eraseDataLog() override { return next("erase log"); }
    Transaction programGpsBeaconStartLine(double, double, double, double, double) override { return next("gps"); }
    Transaction runOperation(Operation operation, int32_t, const String&) override {
        return next("operation " + std::to_string(int(operation)));
    }

    void showSimulator(bool ethernet, const SimulatedEcu& ecu) override {
        calls.push_back(std::string(ethernet ? "ethernet simulator " : "simulator ") + ecu.name.utf8_string());
    }
    void runSimulator(bool) override {
        // As the simulator's panel refuses inside an automation call.
        if (!simulatorRefusal.empty()) throw Exception(simulatorRefusal);
        calls.push_back("run simulator");
    }
    bool selectSimulatorPort(bool) override { return portAppears; }
    void setSimulatorValue(bool, const String& channel, const String& property, const Variant&) override {
        // Channel and property are joined without a separator: "a" and "b" give "simulator value
        // ab".
        calls.push_back("simulator value " + channel.utf8_string() + property.utf8_string());
    }

    vorncom::Ecu* sessionEcu() const override { return ecu; }
    vorncom::Vyn* loadedDefinition() const override { return definition; }
    wxWindow* mainWindow() const override { return main; }
    gui::wx::Action* findAction(const String& id) const override {
        auto it = actions.find(id.utf8_string());
        return it == actions.end() ? nullptr : it->second;
    }

    void keepExportJob(const RefCountedGuardedPtr<PcLogExportJob>& job) override { keptJobs.push_back(job); }
    void closeAllWorkPages() override { calls.push_back("close pages"); }
    void loadLayout(const String& path) override { calls.push_back("load layout " + path.utf8_string()); }
    bool saveLayout(const String& path, bool currentPageOnly) override {
        calls.push_back(std::string(currentPageOnly ? "save page " : "save layout ") + path.utf8_string());
        return layoutSaves;
    }

    // The index follows the order in which operations were accepted; refused ones take no place.
    // The cast holds because next() stores nothing but TestTransaction objects, and at() throws
    // when the index is too high.
    TestTransaction* transaction(std::size_t i) const { return static_cast<TestTransaction*>(transactions.at(i).get()); }

    vorncom::Ecu* ecu = nullptr;
    wxWindow* main = nullptr;
    std::map<std::string, gui::wx::Action*> actions;
    vorncom::Vyn* definition = nullptr;
    bool startedForAutomation = true;
    bool frame = true;
    bool mediator = true;
    // When false, ecuOnlineIdentified() has no value, whatever online says.
    bool session = true;
    bool online = false;
    bool connectMakesOnline = false;
    bool shown = false;
    bool full = false;
    bool openSucceeds = true;
    bool closeSucceeds = true;
    bool connectStarts = true;
    bool saveSucceeds = true;
    bool portAppears = true;
    bool layoutSaves = true;
    String simulatorRefusal;  // what running the simulator throws; nothing when empty
    bool refuseOperations = false;
    // Chooses what openCalibration() throws; 0 throws nothing.
    int throwOnOpen = 0;
    String boxTextOnSave;
    Calibration calibration = Calibration::Loaded;
    String notes;
    int quits = 0;
    int connects = 0;
    int eventPumps = 0;
    std::vector<std::string> calls;
    // The file options word in force when the last new calibration was made.
    uint32_t fileOptionsAtNew = 0;
    std::vector<std::string> status;
    // These references keep the transactions alive. A job made from one does not see it as gone
    // until its entry here is dropped too.
    std::vector<Transaction> transactions;
    std::vector<RefCountedGuardedPtr<PcLogExportJob>> keptJobs;
};

}  // namespace vorn::automation::testing

namespace vorn::automation::testing {

// A late-bound call by name, as a script client makes it.
inline HRESULT invokeByName(com::IDispatch* object, const std::u16string& name, com::DispatchKind kind,
                            std::vector<com::AutomationValue> args = {}, com::AutomationValue* result = nullptr,
                            com::ExcepInfo* exception = nullptr) {
    com::DispId id = com::DISPID_UNKNOWN;
    const HRESULT hr = object->GetIDsOfNames(com::IID_NULL, &name, 1, 0, &id);
    // An unknown name ends here with the lookup's own code, and Invoke is not reached.
    if (hresult::failed(hr)) return hr;
    // Local objects take the place of outputs the caller left out, so Invoke gets a real result
    // and exception record each time. Only the index of a bad argument is not asked for.
    com::AutomationValue ignored;
    com::ExcepInfo ignoredException;
    return object->Invoke(id, com::IID_NULL, 0, kind, args, result ? result : &ignored,
                          exception ? exception : &ignoredException, nullptr);
}

}  // namespace vorn::automation::testing
