#pragma once
// The root automation object, the one the class factory hands out for the
// coclass Application: it creates option objects, hands out the shared ECU
// object, opens, saves and closes calibrations, connects the ECU and drives
// the simulator. Every member reads the host (the main frame and its
// mediator) when it runs. The last release ends an automation-started run.

#include "app/gui/automation/CalvixInterfaces.h"
#include "app/gui/automation/ComObject.h"
#include "framework/core/GuardedPtr.h"

#include <unordered_map>

namespace vorncom {
class MetaObject;
class Vyn;
}  // namespace vorncom

namespace vorn::automation {

class ComECU;
class ComEcuObject;
class ComPCLogging;

class ComApplication final : public ComDispatchObject<ICalvixApplication, ComApplication>, public GuardedObject {
public:
    ComApplication() = default;
    ~ComApplication() override;

    HRESULT get_Visible(int32_t* value) override;
    HRESULT put_Visible(int32_t value) override;
    HRESULT get_FullScreen(int32_t* value) override;
    HRESULT put_FullScreen(int32_t value) override;
    HRESULT get_LastErrorString(String* value) override;
    HRESULT CreateFileOptions(IDispatch** options) override;
    HRESULT CreateScript(IDispatch** script) override;
    HRESULT CreatePortList(IDispatch** ports) override;
    HRESULT get_Session(IDispatch** value) override;
    HRESULT get_Tabs(IDispatch** value) override;
    HRESULT get_Ecu(IDispatch** value) override;
    HRESULT get_PCLogging(IDispatch** value) override;
    HRESULT get_LogPlayback(IDispatch** value) override;
    HRESULT get_Telemetry(IDispatch** value) override;
    HRESULT OpenCalibration(const String& path, ICalvixFileOptions* options) override;
    HRESULT SaveCalibration(ICalvixFileOptions* options) override;
    HRESULT SaveCalibrationAs(const String& path, ICalvixFileOptions* options) override;
    HRESULT CloseCalibration(ICalvixFileOptions* options) override;
    HRESULT get_CalibrationNotes(String* value) override;
    HRESULT put_CalibrationNotes(const String& value) override;
    HRESULT InstallEcu(const String& path) override;
    HRESULT ConnectEcu() override;
    HRESULT DisconnectEcu() override;
    HRESULT get_IsEcuConnected(int32_t* value) override;
    HRESULT get_TabCountTotal(uint32_t* value) override;
    HRESULT get_CurrentBaudRate(uint32_t* value) override;
    HRESULT put_CurrentBaudRate(uint32_t value) override;
    HRESULT CreateOptionsMap(IDispatch** options) override;
    HRESULT InvokeAction(const String& actionId, const AutomationValue& options) override;
    HRESULT GenerateHelpInfo(const AutomationValue& options, String* result) override;
    HRESULT EnumerateWindows(const AutomationValue& options, String* result) override;
    HRESULT TakeScreenShot(const AutomationValue& options, AutomationValue* result) override;
    HRESULT CloseWindow(const AutomationValue& options, AutomationValue* result) override;
    HRESULT FocusWindow(const AutomationValue& options) override;
    HRESULT SetProperties(const AutomationValue& options, const AutomationValue& props) override;
    HRESULT GetProperties(const AutomationValue& options, AutomationValue* result) override;
    HRESULT SetProperty(const AutomationValue& options, const String& name, const AutomationValue& value) override;
    HRESULT GetProperty(const AutomationValue& options, const String& name, AutomationValue* result) override;
    HRESULT LoadLayout(const String& path, const AutomationValue& options) override;
    HRESULT SaveLayout(const String& path, const AutomationValue& options) override;
    HRESULT ShowTab(const AutomationValue& tab) override;
    HRESULT CloseTab(const AutomationValue& tab) override;
    HRESULT SimulateEcu(const AutomationValue& options) override;
    HRESULT SetSimulationProperty(const AutomationValue& options) override;
    HRESULT get_HasActiveTransactions(int32_t* value) override;
    HRESULT Click(const AutomationValue& options) override;
    HRESULT Keyboard(const AutomationValue& options) override;
    HRESULT ClearEcuStatus(const AutomationValue& options) override;
    HRESULT AppendEcuStatus(const String& text, const AutomationValue& options) override;
    HRESULT NewCalibration(const String& identity, const AutomationValue& options) override;
    HRESULT GetObject(const String& type, const String& name, const AutomationValue& options,
                      IDispatch** object) override;

    String lastErrorText() const override;
    static const DispatchTable<ComApplication>& dispatchTable();

    // How long SimulateEcu looks for the simulator's port.
    static constexpr int kSimulatorPortWaitMs = 2000;

protected:
    void onFinalRelease() override;

private:
    void clearObjectCache();

    ComECU* m_ecu = nullptr;  // one reference, created on first request
    ComPCLogging* m_pcLogging = nullptr;  // the same
    // One wrapper per definition object while that definition stays loaded.
    GuardedPtr<vorncom::Vyn> m_cacheDefinition;
    std::unordered_map<const vorncom::MetaObject*, ComEcuObject*> m_objects;  // one reference each
};

}  // namespace vorn::automation
