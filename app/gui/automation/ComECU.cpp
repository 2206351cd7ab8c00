#include "app/gui/automation/ComECU.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/gui/automation/AutomationCall.h"
#include "app/gui/automation/ComJob.h"
#include "framework/core/Translator.h"

namespace vorn::automation {

namespace {

// A job member's readiness: a mediator, and one try to connect when the
// ECU is not online; what follows fails inside its job when still offline.
bool ready(AutomationHost* host) {
    if (!host || !host->hasMainFrame() || !host->hasMediator()) return false;
    if (!host->ecuOnlineIdentified().value_or(false)) host->connectEcu();
    return true;
}

String extensionOf(const String& path) {
    const size_t slash = path.find_last_of(String("/\\"));
    const size_t dot = path.find_last_of('.');
    if (dot == String::npos || (slash != String::npos && dot < slash)) return String();
    return path.substr(dot + 1).Lower();
}

}  // namespace

IDispatch* ComECU::newJob(const AutomationHost::Transaction& transaction) {
    RefCountedGuardedPtr<Job> job(new EcuJob(GuardedPtr<vorncom::EcuTransaction>(transaction.get())));
    return new ComJob(job);
}

template <class Start>
HRESULT ComECU::mediatorJob(IDispatch** job, Start&& start) {
    if (!job) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        *job = nullptr;
        AutomationHost* host = automationHost();
        if (!ready(host)) return hresult::E_POINTER;
        AutomationHost::Transaction transaction;
        const HRESULT hr = start(*host, transaction);
        if (hr != hresult::S_OK) return hr;
        *job = newJob(transaction);
        return hresult::S_OK;
    });
}

HRESULT ComECU::startedJob(IDispatch** job, AutomationHost::Operation operation, int32_t type, const String& path,
                           const char* failure) {
    return mediatorJob(job, [&](AutomationHost& host, AutomationHost::Transaction& transaction) -> HRESULT {
        transaction = host.runOperation(operation, type, path);
        if (!transaction) {
            setLastErrorIfEmpty(tr(failure));
            return hresult::E_FAIL;
        }
        return hresult::S_OK;
    });
}

HRESULT ComECU::get_Definition(IDispatch** value) {
    if (!value) return hresult::E_INVALIDARG;
    *value = nullptr;
    return hresult::E_NOTIMPL;
}

HRESULT ComECU::Connect(ICalvixFileOptions* options) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = automationHost();
        if (!host || !host->hasMainFrame()) return hresult::E_POINTER;
        FileOptionsInForce inForce(fileOptionsOf(options));
        // With no port selected the user is asked for one.
        const UserWindowPermit portPicker;
        // A connect that did not start (the save question kept the modified
        // calibration) fails with what stopped it, as ConnectEcu does.
        if (host->connectEcu()) return hresult::S_OK;
        setLastErrorIfEmpty(tr("The ECU was not connected."));
        return hresult::E_FAIL;
    });
}

HRESULT ComECU::Disconnect(ICalvixFileOptions* options) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = automationHost();
        if (!host || !host->hasMainFrame()) return hresult::E_POINTER;
        FileOptionsInForce inForce(fileOptionsOf(options));
        host->disconnectEcu();
        return hresult::S_OK;
    });
}

HRESULT ComECU::get_IsConnected(int32_t* value) {
    if (!value) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = automationHost();
        if (!host || !host->hasMainFrame() || !host->hasMediator()) return hresult::E_POINTER;
        *value = host->ecuOnlineIdentified().value_or(false) ? 1 : 0;
        return hresult::S_OK;
    });
}

HRESULT ComECU::ReadCalibration(const String& path, ICalvixFileOptions* options, IDispatch** job) {
    const uint32_t word = fileOptionsOf(options);
    return mediatorJob(job, [&](AutomationHost& host, AutomationHost::Transaction& transaction) -> HRESULT {
        FileOptionsInForce inForce(word);
        if (!automationOverwriteAllowed(path)) return hresult::E_FAIL;
        transaction = host.readCalibration(path);
        if (!transaction) {
            setLastErrorIfEmpty(tr("Failed to read calibration."));
            return hresult::E_FAIL;
        }
        return hresult::S_OK;
    });
}

HRESULT ComECU::WriteCalibration(const String& path, ICalvixFileOptions*, IDispatch** job) {
    return mediatorJob(job, [&](AutomationHost& host, AutomationHost::Transaction& transaction) -> HRESULT {
        transaction = host.writeCalibration(path);
        if (!transaction) {
            setLastErrorIfEmpty(tr("Failed to write calibration."));
            return hresult::E_FAIL;
        }
        return hresult::S_OK;
    });
}

namespace {

template <class F>
auto simpleStart(F&& start, const char* failure) {
    return [start = std::forward<F>(start), failure](AutomationHost& host,
                                                    AutomationHost::Transaction& transaction) -> HRESULT {
        transaction = start(host);
        if (!transaction) {
            setLastErrorIfEmpty(tr(failure));
            return hresult::E_FAIL;
        }
        return hresult::S_OK;
    };
}

}  // namespace

HRESULT ComECU::VerifyCalibration(IDispatch** job) {
    return mediatorJob(job, simpleStart([](AutomationHost& h) { return h.verifyCalibration(); },
                                        "Failed to verify calibration."));
}

HRESULT ComECU::ClearCalibrationToDefaults(IDispatch** job) {
    return mediatorJob(job, simpleStart([](AutomationHost& h) { return h.clearCalibration(2); },
                                        "Failed to clear calibration."));
}

HRESULT ComECU::ClearCalibrationToZero(IDispatch** job) {
    return mediatorJob(job, simpleStart([](AutomationHost& h) { return h.clearCalibration(1); },
                                        "Failed to clear calibration."));
}

HRESULT ComECU::ProgramFirmware(const String& path, IDispatch** job) {
    if (!job) return hresult::E_INVALIDARG;
    const String extension = extensionOf(path);
    AutomationHost::Operation operation;
    if (extension == String("fin"))
        operation = AutomationHost::Operation::ProgramFirmwareFin;
    else if (extension == String("bin"))
        operation = AutomationHost::Operation::ProgramFirmwareBin;
    else
        return automationMember([&]() -> HRESULT {
            *job = nullptr;
            return ready(automationHost()) ? hresult::E_FAIL : hresult::E_POINTER;
        });
    return startedJob(job, operation, 0, path, "Failed to program firmware.");
}

HRESULT ComECU::CheckNotRunningFlag(IDispatch** job) {
    return startedJob(job, AutomationHost::Operation::CheckNotRunning, 0, String(),
                      "Failed to check not running flag.");
}

HRESULT ComECU::StoreChanges(IDispatch** job) {
    return mediatorJob(job, simpleStart([](AutomationHost& h) { return h.commitCalibration(); },
                                        "Failed to store changes."));
}

HRESULT ComECU::ReadEHL(const String&, IDispatch**) { return hresult::E_NOTIMPL; }

HRESULT ComECU::ReadEcuFile(int32_t type, const String& path, IDispatch** job) {
    return startedJob(job, AutomationHost::Operation::ReadEcuFile, type, path, "Failed to read ECU file.");
}

HRESULT ComECU::WriteEcuFile(int32_t type, const String& path, IDispatch** job) {
    return startedJob(job, AutomationHost::Operation::WriteEcuFile, type, path, "Failed to write ECU file.");
}

HRESULT ComECU::EraseEcuFile(int32_t type, IDispatch** job) {
    return startedJob(job, AutomationHost::Operation::EraseEcuFile, type, String(), "Failed to erase ECU file.");
}

HRESULT ComECU::ReadLog(const String& path, IDispatch** job) {
    return startedJob(job, AutomationHost::Operation::ReadLog, 0, path, "Failed to download log.");
}

HRESULT ComECU::EraseLog(IDispatch** job) {
    return mediatorJob(job, simpleStart([](AutomationHost& h) { return h.eraseDataLog(); }, "Failed to erase log."));
}

HRESULT ComECU::ProgramGpsBeaconStartLine(double startLongitude, double startLatitude, double endLongitude,
                                          double endLatitude, double headingRadians, IDispatch** job) {
    return mediatorJob(job, simpleStart(
                                [&](AutomationHost& h) {
                                    return h.programGpsBeaconStartLine(startLongitude, startLatitude, endLongitude,
                                                                       endLatitude, headingRadians);
                                },
                                "Failed to program GPS beacon start line."));
}

const DispatchTable<ComECU>& ComECU::dispatchTable() {
    using C = ComECU;
    static const DispatchTable<C> table = {
        bind(1, kGet, &C::get_Definition),
        bind(2, kMethod, &C::Connect),
        bind(3, kMethod, &C::Disconnect),
        bind(4, kGet, &C::get_IsConnected),
        bind(5, kMethod, &C::ReadCalibration),
        bind(6, kMethod, &C::WriteCalibration),
        bind(7, kMethod, &C::VerifyCalibration),
        bind(8, kMethod, &C::ClearCalibrationToDefaults),
        bind(9, kMethod, &C::ClearCalibrationToZero),
        bind(10, kMethod, &C::ProgramFirmware),
        bind(11, kMethod, &C::CheckNotRunningFlag),
        bind(12, kMethod, &C::StoreChanges),
        bind(13, kMethod, &C::ReadEHL),
        bind(14, kMethod, &C::ReadEcuFile),
        bind(15, kMethod, &C::WriteEcuFile),
        bind(16, kMethod, &C::EraseEcuFile),
        bind(17, kMethod, &C::ReadLog),
        bind(18, kMethod, &C::EraseLog),
        bind(19, kMethod, &C::ProgramGpsBeaconStartLine),
    };
    return table;
}

}  // namespace vorn::automation
