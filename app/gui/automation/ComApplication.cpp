#include "app/gui/automation/ComApplication.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/gui/automation/AutomationCall.h"
#include "app/gui/automation/ComECU.h"
#include "app/gui/automation/ComEcuObject.h"
#include "app/gui/automation/ComFileOptions.h"
#include "app/gui/automation/ComOptionsMap.h"
#include "app/gui/automation/ComPCLogging.h"
#include "app/gui/automation/ComPorts.h"
#include "app/gui/automation/ComScript.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"

#include <chrono>

namespace vorn::automation {

namespace {

AutomationHost* frameHost() {
    AutomationHost* host = automationHost();
    return host && host->hasMainFrame() ? host : nullptr;
}

// What a member needs of the host before its body runs.
enum class Needs { Frame, Mediator };

// The body with the host, in the member's call scope, once the host has the
// main frame (and the session mediator when needed); E_POINTER otherwise.
template <class F>
HRESULT withHost(Needs needs, F&& body) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = frameHost();
        if (!host || (needs == Needs::Mediator && !host->hasMediator())) return hresult::E_POINTER;
        return body(*host);
    });
}

// An action on the host that answers nothing: S_OK once it has run.
template <class F>
HRESULT hostAction(Needs needs, F&& act) {
    return withHost(needs, [&](AutomationHost& host) -> HRESULT {
        act(host);
        return hresult::S_OK;
    });
}

// A 0/1 property read from the host; the result pointer is checked after
// the host.
template <class F>
HRESULT flagGet(int32_t* value, Needs needs, F&& read) {
    return withHost(needs, [&](AutomationHost& host) -> HRESULT {
        if (!value) return hresult::E_INVALIDARG;
        *value = read(host) ? 1 : 0;
        return hresult::S_OK;
    });
}

// A file operation of the session with the member's file options in force;
// false from the host is E_FAIL with the failure text, unless a more
// specific one is kept already.
template <class F>
HRESULT sessionFileOperation(ICalvixFileOptions* options, const String& failure, F&& operation) {
    return withHost(Needs::Mediator, [&](AutomationHost& host) -> HRESULT {
        FileOptionsInForce inForce(fileOptionsOf(options));
        if (!operation(host)) {
            setLastErrorIfEmpty(failure);
            return hresult::E_FAIL;
        }
        return hresult::S_OK;
    });
}

// The notes need a calibration whose definition is loaded; E_FAIL saying
// which is missing otherwise.
HRESULT calibrationLoaded(AutomationHost& host) {
    switch (host.calibrationState()) {
    case AutomationHost::Calibration::None: setLastError(tr("No ECU.")); return hresult::E_FAIL;
    case AutomationHost::Calibration::NoDefinition: setLastError(tr("No Calibration.")); return hresult::E_FAIL;
    case AutomationHost::Calibration::Loaded: break;
    }
    return hresult::S_OK;
}

// Members not built yet: null result, E_NOTIMPL.
HRESULT notImplemented(IDispatch** result) {
    if (result) *result = nullptr;
    return hresult::E_NOTIMPL;
}

}  // namespace

ComApplication::~ComApplication() {
    clearObjectCache();
    if (m_ecu) m_ecu->Release();
    if (m_pcLogging) m_pcLogging->Release();
}

void ComApplication::clearObjectCache() {
    for (auto& [object, wrapper] : m_objects) wrapper->Release();
    m_objects.clear();
}

void ComApplication::onFinalRelease() {
    // Only a run that automation started ends with its last client; an
    // interactive run stays for its user.
    AutomationHost* host = automationHost();
    if (host && host->automationStarted()) {
        logging::info(String("Automation: the last client let go; ending the run"));
        host->quit();
    }
}

String ComApplication::lastErrorText() const { return lastError(); }

HRESULT ComApplication::get_Visible(int32_t* value) {
    return flagGet(value, Needs::Frame, [](AutomationHost& host) { return host.frameShown(); });
}

HRESULT ComApplication::put_Visible(int32_t value) {
    return hostAction(Needs::Frame, [&](AutomationHost& host) { host.showFrame(value != 0); });
}

HRESULT ComApplication::get_FullScreen(int32_t* value) {
    return flagGet(value, Needs::Frame, [](AutomationHost& host) { return host.fullScreen(); });
}

HRESULT ComApplication::put_FullScreen(int32_t value) {
    return hostAction(Needs::Frame, [&](AutomationHost& host) { host.setFullScreen(value != 0); });
}

HRESULT ComApplication::get_LastErrorString(String* value) {
    // No call scope: reading the text must not clear it.
    return guardedMember([&]() -> HRESULT {
        if (!frameHost()) return hresult::E_POINTER;
        if (!value) return hresult::E_POINTER;
        *value = lastError();
        return hresult::S_OK;
    });
}

HRESULT ComApplication::CreateFileOptions(IDispatch** options) {
    if (!options) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        *options = new ComFileOptions;
        return hresult::S_OK;
    });
}

HRESULT ComApplication::CreateScript(IDispatch** script) {
    // Nothing is written through a null pointer.
    if (!script) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        try {
            *script = new ComScript;
        } catch (const Exception& e) {
            // No script engine in this run.
            *script = nullptr;
            setLastError(e.message());
            return hresult::E_FAIL;
        }
        return hresult::S_OK;
    });
}

HRESULT ComApplication::CreatePortList(IDispatch** ports) {
    if (!ports) return hresult::E_INVALIDARG;
    if (!frameHost()) return hresult::E_POINTER;
    return automationMember([&]() -> HRESULT {
        *ports = new ComPorts;
        return hresult::S_OK;
    });
}

HRESULT ComApplication::get_Session(IDispatch** value) {
    return automationMember([&]() -> HRESULT {
        if (!frameHost()) return hresult::E_POINTER;
        return notImplemented(value);
    });
}

HRESULT ComApplication::get_Tabs(IDispatch** value) { return get_Session(value); }
HRESULT ComApplication::get_LogPlayback(IDispatch** value) { return get_Session(value); }
HRESULT ComApplication::get_Telemetry(IDispatch** value) { return get_Session(value); }

HRESULT ComApplication::get_Ecu(IDispatch** value) {
    if (!value) return hresult::E_INVALIDARG;
    return hostAction(Needs::Frame, [&](AutomationHost&) {
        if (!m_ecu) m_ecu = new ComECU;
        m_ecu->AddRef();
        *value = m_ecu;
    });
}

HRESULT ComApplication::get_PCLogging(IDispatch** value) {
    if (!value) return hresult::E_INVALIDARG;
    return hostAction(Needs::Frame, [&](AutomationHost&) {
        if (!m_pcLogging) m_pcLogging = new ComPCLogging;
        m_pcLogging->AddRef();
        *value = m_pcLogging;
    });
}

HRESULT ComApplication::OpenCalibration(const String& path, ICalvixFileOptions* options) {
    return sessionFileOperation(options, tr("Failed to open calibration file."),
                                [&](AutomationHost& host) { return host.openCalibration(path); });
}

HRESULT ComApplication::SaveCalibration(ICalvixFileOptions* options) {
    return sessionFileOperation(options, tr("Failed to save calibration."), [](AutomationHost& host) {
        return host.saveCalibration(host.calibrationFileName());
    });
}

HRESULT ComApplication::SaveCalibrationAs(const String& path, ICalvixFileOptions* options) {
    return withHost(Needs::Mediator, [&](AutomationHost& host) -> HRESULT {
        FileOptionsInForce inForce(fileOptionsOf(options));
        if (!automationOverwriteAllowed(path)) return hresult::E_FAIL;
        if (!host.saveCalibration(path)) {
            setLastErrorIfEmpty(tr("Failed to save project."));
            return hresult::E_FAIL;
        }
        return hresult::S_OK;
    });
}

HRESULT ComApplication::CloseCalibration(ICalvixFileOptions* options) {
    return withHost(Needs::Frame, [&](AutomationHost& host) -> HRESULT {
        const uint32_t word = fileOptionsOf(options);
        FileOptionsInForce inForce(word);
        // Only SaveModifiedDiscard drops a modified calibration unasked; any
        // other word answers the save question as every call's options do
        // (an untitled calibration that cannot be saved unasked stays open).
        const bool ask = (word & SaveModifiedPrompt) != 0 || (word & SaveModifiedDiscard) == 0;
        if (host.closeCalibration(ask)) return hresult::S_OK;
        setLastErrorIfEmpty(tr("The calibration was not closed."));
        return hresult::E_FAIL;
    });
}

HRESULT ComApplication::get_CalibrationNotes(String* value) {
    return withHost(Needs::Mediator, [&](AutomationHost& host) -> HRESULT {
        if (const HRESULT loaded = calibrationLoaded(host); loaded != hresult::S_OK) return loaded;
        if (!value) return hresult::E_INVALIDARG;
        *value = host.calibrationNotes();
        return hresult::S_OK;
    });
}

HRESULT ComApplication::put_CalibrationNotes(const String& value) {
    return withHost(Needs::Mediator, [&](AutomationHost& host) -> HRESULT {
        if (const HRESULT loaded = calibrationLoaded(host); loaded != hresult::S_OK) return loaded;
        if (!host.setCalibrationNotes(value)) {
            setLastError(tr("Failed to set notes."));
            return hresult::E_FAIL;
        }
        return hresult::S_OK;
    });
}

HRESULT ComApplication::InstallEcu(const String& path) {
    return automationMember([&]() -> HRESULT {
        AutomationHost* host = automationHost();
        if (!host) return hresult::E_POINTER;
        try {
            host->installEcu(path);
        } catch (const Exception& e) {
            setLastError(e.message());
            return hresult::E_FAIL;
        }
        return hresult::S_OK;
    });
}

HRESULT ComApplication::ConnectEcu() {
    // A connect that did not start (the modified calibration could not be
    // saved) fails with what stopped it, rather than answer as if it had.
    return withHost(Needs::Mediator, [](AutomationHost& host) -> HRESULT {
        // With no port selected the user is asked for one.
        const UserWindowPermit portPicker;
        if (host.connectEcu()) return hresult::S_OK;
        setLastErrorIfEmpty(tr("The ECU was not connected."));
        return hresult::E_FAIL;
    });
}

HRESULT ComApplication::DisconnectEcu() {
    return hostAction(Needs::Mediator, [](AutomationHost& host) { host.disconnectEcu(); });
}

HRESULT ComApplication::get_IsEcuConnected(int32_t* value) {
    if (!value) return hresult::E_INVALIDARG;
    return withHost(Needs::Mediator, [&](AutomationHost& host) -> HRESULT {
        const std::optional<bool> online = host.ecuOnlineIdentified();
        if (!online) return hresult::E_POINTER;
        *value = *online ? 1 : 0;
        return hresult::S_OK;
    });
}

HRESULT ComApplication::get_TabCountTotal(uint32_t* value) {
    if (!value) return hresult::E_INVALIDARG;
    return hostAction(Needs::Frame, [&](AutomationHost& host) { *value = host.tabCount(); });
}

HRESULT ComApplication::get_CurrentBaudRate(uint32_t* value) {
    if (!value) return hresult::E_INVALIDARG;
    return withHost(Needs::Frame, [&](AutomationHost& host) -> HRESULT {
        const std::optional<uint32_t> rate = host.baudRate();
        if (!rate) return hresult::E_POINTER;
        *value = *rate;
        return hresult::S_OK;
    });
}

HRESULT ComApplication::put_CurrentBaudRate(uint32_t value) {
    return withHost(Needs::Frame, [&](AutomationHost& host) {
        return host.setBaudRate(value) ? hresult::S_OK : hresult::E_POINTER;
    });
}

HRESULT ComApplication::CreateOptionsMap(IDispatch** options) {
    if (!options) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        *options = new ComOptionsMap;
        return hresult::S_OK;
    });
}

HRESULT ComApplication::SimulateEcu(const AutomationValue& options) {
    return withHost(Needs::Frame, [&](AutomationHost& host) -> HRESULT {
        FileOptionsInForce inForce(fileOptionsFromOptions(options));
        const bool ethernet = optionBool(false, String("ethernet"), options);
        const bool start = optionBool(false, String("start"), options);
        const bool connect = optionBool(false, String("connect"), options);
        const bool upload = optionBool(false, String("upload_current_cal"), options);
        AutomationHost::SimulatedEcu ecu;
        ecu.identityJson = optionText(options, String("identity"));
        ecu.name = optionText(options, String("name"));
        ecu.version = optionText(options, String("version"));
        ecu.run = start || connect;
        try {
            host.showSimulator(ethernet, ecu);
            if (start || connect) host.runSimulator(ethernet);
        } catch (const Exception& e) {
            // The simulator's refusal (no definition for the ECU, say) is
            // the caller's to read, not only the log's.
            setLastError(e.message());
            return hresult::E_FAIL;
        }
        if (!connect) return hresult::S_OK;
        const auto began = std::chrono::steady_clock::now();
        for (;;) {
            host.processPendingEvents();
            if (host.selectSimulatorPort(ethernet)) break;
            if (std::chrono::steady_clock::now() - began > std::chrono::milliseconds(kSimulatorPortWaitMs))
                return hresult::S_FALSE;
        }
        if (upload)
            host.uploadCurrentCalibration();
        else
            host.connectEcu();
        return hresult::S_OK;
    });
}

HRESULT ComApplication::SetSimulationProperty(const AutomationValue& options) {
    return withHost(Needs::Frame, [&](AutomationHost& host) -> HRESULT {
        FileOptionsInForce inForce(fileOptionsFromOptions(options));
        const bool ethernet = optionBool(false, String("ethernet"), options);
        const String channel = optionText(options, String("channel"));
        const String property = optionText(options, String("prop"));
        const Variant value = readGivenOption(options, String("value"));
        if (channel.empty() && property.empty()) return hresult::S_OK;
        try {
            host.setSimulatorValue(ethernet, channel, property, value);
        } catch (const Exception& e) {
            // A value the panel refuses is the client's to read.
            setLastError(e.message());
            return hresult::E_INVALIDARG;
        }
        return hresult::S_OK;
    });
}

HRESULT ComApplication::get_HasActiveTransactions(int32_t* value) {
    if (!value) return hresult::E_INVALIDARG;
    return flagGet(value, Needs::Mediator, [](AutomationHost& host) { return host.hasActiveTransactions(); });
}

HRESULT ComApplication::ClearEcuStatus(const AutomationValue&) {
    return hostAction(Needs::Mediator, [](AutomationHost& host) { host.clearEcuStatus(); });
}

HRESULT ComApplication::AppendEcuStatus(const String& text, const AutomationValue& options) {
    return hostAction(Needs::Mediator, [&](AutomationHost& host) {
        bool ok = false;
        const int severity = readOption(options, String("severity")).toIntWhole(&ok);
        int level = 0;
        if (ok && severity == 1) level = 3;
        if (ok && severity == 2) level = 2;
        if (ok && severity == 4) level = 1;
        host.appendEcuStatus(text, level);
    });
}

HRESULT ComApplication::NewCalibration(const String& identity, const AutomationValue& options) {
    return withHost(Needs::Mediator, [&](AutomationHost& host) -> HRESULT {
        FileOptionsInForce inForce(fileOptionsFromOptions(options));
        const bool setDefaults = optionBool(true, String("set_defaults"), options);
        if (identity.empty()) return hresult::E_INVALIDARG;
        switch (host.newCalibration(identity, setDefaults)) {
        case AutomationHost::NewCalibration::Made: return hresult::S_OK;
        case AutomationHost::NewCalibration::NoDefinition: return hresult::E_INVALIDARG;
        case AutomationHost::NewCalibration::CurrentKept: break;
        }
        // The save question kept the current calibration as it was.
        setLastErrorIfEmpty(tr("The current calibration was not closed."));
        return hresult::E_FAIL;
    });
}

namespace {

// The definition's object of a kind and name; null when the kind has no
// lookup or nothing has the name.
vorncom::MetaObject* findDefinitionObject(vorncom::Vyn& definition, vorncom::VynObjectId kind, const String& name) {
    using namespace vorncom;
    switch (kind) {
    case kObjEcuRegister:
        for (int i = 0; i < 6; ++i)
            if (EcuRegister* r = definition.ecuRegister(i); r && r->name() == name) return r;
        return nullptr;
    case kObjLogBuffer: return definition.logBuffer();
    case kObjTitle: return definition.fixedString(Vyn::kTitle);
    case kObjCalibrationName: return definition.fixedString(Vyn::kCalibrationName);
    case kObjAuthor: return definition.fixedString(Vyn::kAuthor);
    case kObjOption:
    case kObjChannel:
    case kObjTable:
    case kObjMap:
    case kObjString:
    case kObjUserScalar:
    case kObjChannelTable:
    case kObjLogMap:
    case kObjCategory:
    case kObjLogMapTarget: return definition.findObject(int(kind), name);
    case kObjEnumeration:
        for (int i = 0; Enumeration* e = definition.enumeration(i); ++i)
            if (e->name() == name) return e;
        return nullptr;
    default: return nullptr;
    }
}

}  // namespace

HRESULT ComApplication::GetObject(const String& type, const String& name, const AutomationValue&,
                                  IDispatch** object) {
    if (!object) return hresult::E_INVALIDARG;
    *object = nullptr;
    return withHost(Needs::Mediator, [&](AutomationHost& host) -> HRESULT {
        vorncom::Vyn* definition = host.loadedDefinition();
        if (!definition) {
            setLastErrorIfEmpty(String("GetObject of ") + type + String(" \"") + name +
                                String("\": no ECU definition is loaded, so it has no objects. Open or make a "
                                       "calibration (OpenCalibration, NewCalibration) or connect to an ECU first."));
            return hresult::E_POINTER;
        }
        if (m_cacheDefinition.get() != definition) {
            clearObjectCache();
            m_cacheDefinition = GuardedPtr<vorncom::Vyn>(definition);
        }
        const vorncom::VynObjectId kind = vorncom::vynObjectIdFromName(type);
        if (kind == vorncom::kObjUndefined) {
            setLastErrorIfEmpty(String("GetObject: no kind of object is called \"") + type + String("\"."));
            return hresult::E_INVALIDARG;
        }
        vorncom::MetaObject* found = findDefinitionObject(*definition, kind, name);
        // A client may probe for an object that a definition need not have:
        // no object is an answer, and the last error says what was looked for.
        if (!found) {
            setLastErrorIfEmpty(String("GetObject: the loaded definition has no ") + type + String(" named \"") +
                                name + String("\"."));
            return hresult::S_OK;
        }
        ComEcuObject*& wrapper = m_objects[found];
        if (!wrapper) wrapper = new ComEcuObject(found, definition);
        wrapper->AddRef();
        *object = wrapper;
        return hresult::S_OK;
    });
}

const DispatchTable<ComApplication>& ComApplication::dispatchTable() {
    using C = ComApplication;
    static const DispatchTable<C> table = {
        bind(1, kGet, &C::get_Visible),
        bind(1, kPut, &C::put_Visible),
        bind(2, kGet, &C::get_FullScreen),
        bind(2, kPut, &C::put_FullScreen),
        bind(3, kGet, &C::get_LastErrorString),
        bind(4, kMethod, &C::CreateFileOptions),
        bind(5, kMethod, &C::CreateScript),
        bind(6, kMethod, &C::CreatePortList),
        bind(7, kGet, &C::get_Session),
        bind(8, kGet, &C::get_Tabs),
        bind(9, kGet, &C::get_Ecu),
        bind(10, kGet, &C::get_PCLogging),
        bind(11, kGet, &C::get_LogPlayback),
        bind(12, kGet, &C::get_Telemetry),
        bind(13, kMethod, &C::OpenCalibration),
        bind(14, kMethod, &C::SaveCalibration),
        bind(15, kMethod, &C::SaveCalibrationAs),
        bind(16, kMethod, &C::CloseCalibration),
        bind(17, kGet, &C::get_CalibrationNotes),
        bind(17, kPut, &C::put_CalibrationNotes),
        bind(18, kMethod, &C::InstallEcu),
        bind(19, kMethod, &C::ConnectEcu),
        bind(20, kMethod, &C::DisconnectEcu),
        bind(21, kGet, &C::get_IsEcuConnected),
        bind(22, kGet, &C::get_TabCountTotal),
        bind(23, kGet, &C::get_CurrentBaudRate),
        bind(23, kPut, &C::put_CurrentBaudRate),
        bind(24, kMethod, &C::CreateOptionsMap),
        bind(25, kMethod, &C::InvokeAction),
        bind(26, kMethod, &C::GenerateHelpInfo),
        bind(27, kMethod, &C::EnumerateWindows),
        bind(28, kMethod, &C::TakeScreenShot),
        bind(29, kMethod, &C::CloseWindow),
        bind(30, kMethod, &C::FocusWindow),
        bind(31, kMethod, &C::SetProperties),
        bind(32, kMethod, &C::GetProperties),
        bind(33, kMethod, &C::SetProperty),
        bind(34, kMethod, &C::GetProperty),
        bind(35, kMethod, &C::LoadLayout),
        bind(36, kMethod, &C::SaveLayout),
        bind(37, kMethod, &C::ShowTab),
        bind(38, kMethod, &C::CloseTab),
        bind(39, kMethod, &C::SimulateEcu),
        bind(40, kMethod, &C::SetSimulationProperty),
        bind(41, kGet, &C::get_HasActiveTransactions),
        bind(42, kMethod, &C::Click),
        bind(43, kMethod, &C::Keyboard),
        bind(44, kMethod, &C::ClearEcuStatus),
        bind(45, kMethod, &C::AppendEcuStatus),
        bind(46, kMethod, &C::NewCalibration),
        bind(47, kMethod, &C::GetObject),
    };
    return table;
}

}  // namespace vorn::automation
