#pragma once
// The automation face of the connected ECU: connect and disconnect, whether
// it is online, and the long ECU operations, each started through the
// session mediator as the menus start it and handed to the client as a job.
// Stateless: everything is reached through the host at call time.

#include "app/gui/automation/AutomationHost.h"
#include "app/gui/automation/CalvixInterfaces.h"
#include "app/gui/automation/ComObject.h"

namespace vorn::automation {

class ComECU final : public ComDispatchObject<ICalvixEcu, ComECU> {
public:
    ComECU() = default;

    HRESULT get_Definition(IDispatch** value) override;
    HRESULT Connect(ICalvixFileOptions* options) override;
    HRESULT Disconnect(ICalvixFileOptions* options) override;
    HRESULT get_IsConnected(int32_t* value) override;
    HRESULT ReadCalibration(const String& path, ICalvixFileOptions* options, IDispatch** job) override;
    HRESULT WriteCalibration(const String& path, ICalvixFileOptions* options, IDispatch** job) override;
    HRESULT VerifyCalibration(IDispatch** job) override;
    HRESULT ClearCalibrationToDefaults(IDispatch** job) override;
    HRESULT ClearCalibrationToZero(IDispatch** job) override;
    HRESULT ProgramFirmware(const String& path, IDispatch** job) override;
    HRESULT CheckNotRunningFlag(IDispatch** job) override;
    HRESULT StoreChanges(IDispatch** job) override;
    HRESULT ReadEHL(const String& path, IDispatch** job) override;
    HRESULT ReadEcuFile(int32_t type, const String& path, IDispatch** job) override;
    HRESULT WriteEcuFile(int32_t type, const String& path, IDispatch** job) override;
    HRESULT EraseEcuFile(int32_t type, IDispatch** job) override;
    HRESULT ReadLog(const String& path, IDispatch** job) override;
    HRESULT EraseLog(IDispatch** job) override;
    HRESULT ProgramGpsBeaconStartLine(double startLongitude, double startLatitude, double endLongitude,
                                      double endLatitude, double headingRadians, IDispatch** job) override;

    static const DispatchTable<ComECU>& dispatchTable();

    // A job over the transaction (count 1, the caller's).
    static IDispatch* newJob(const AutomationHost::Transaction& transaction);

private:
    // The common checks, then the mediator's operation; S_OK with the job.
    template <class Start>
    HRESULT mediatorJob(IDispatch** job, Start&& start);
    HRESULT startedJob(IDispatch** job, AutomationHost::Operation operation, int32_t type, const String& path,
                       const char* failure);
};

}  // namespace vorn::automation
