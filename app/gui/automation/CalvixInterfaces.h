/*
 * Declares the abstract COM surface of the program; the state and the behaviour belong to the
 * classes that implement it. Each interface derives from IDispatch, so a member can be reached by
 * a direct virtual call or late-bound through GetIDsOfNames and Invoke. ICalvixApplication is the
 * way in: its getters and Create members hand out further objects as plain IDispatch pointers. A
 * caller gets from there to a typed interface with QueryInterface and that class's iid(). Objects
 * are released through their reference count, never deleted through these types.
 */
#pragma once
// The dual interfaces the server implements, in the type library's member
// order: each member returns an HRESULT and takes its [out,retval] result
// last. Text arguments are vorn::String (a null BSTR arrives empty),
// VARIANT arguments automation values; an optional VARIANT* argument is a
// pointer, null when the caller left it out. VARIANT_BOOL results are
// int16_t.

#include "app/gui/automation/TypeLibrary.h"
#include "framework/core/String.h"
#include "framework/services/com/ComInterfaces.h"

#include <cstdint>

namespace vorn::automation {

using com::AutomationValue;
using com::IDispatch;

// Gives a class its iid() by turning the class name into text and looking that name up in the type
// library. The result of the lookup is dereferenced without a test, so the name must exist there
// exactly as spelled; renaming a class means renaming its entry too. The identifier is copied into
// a local static on the first call, and each class has its own.
#define CALVIX_INTERFACE_IID(Name)                                   \
    static const com::Guid& iid() {                                  \
        static const com::Guid id = interfaceTypeInfo(#Name)->iid;   \
        return id;                                                   \
    }

// Holds the file option flags as one getter and one setter each. The part after get_ is the same
// name that the property column of kFileOptionNames uses. Its iid() is also how
// fileOptionsFromOptions and optionsArgumentTaken tell such an object from a plain object of named
// options.
class ICalvixFileOptions : public IDispatch {
public:
    CALVIX_INTERFACE_IID(ICalvixFileOptions)
    virtual HRESULT get_OverwriteAllow(int32_t* value) = 0;
    // Flags travel as int32_t here, not as the int16_t of a VARIANT_BOOL.
    virtual HRESULT put_OverwriteAllow(int32_t value) = 0;
    virtual HRESULT get_OverwriteSilent(int32_t* value) = 0;
    virtual HRESULT put_OverwriteSilent(int32_t value) = 0;
    virtual HRESULT get_SaveModifiedDiscard(int32_t* value) = 0;
    virtual HRESULT put_SaveModifiedDiscard(int32_t value) = 0;
    virtual HRESULT get_SaveModifiedPrompt(int32_t* value) = 0;
    virtual HRESULT put_SaveModifiedPrompt(int32_t value) = 0;
    virtual HRESULT get_UpdateRecentFiles(int32_t* value) = 0;
    virtual HRESULT put_UpdateRecentFiles(int32_t value) = 0;

protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile and
    // Release stays the only way to let go of the object. The other interfaces below do the same.
    ~ICalvixFileOptions() = default;
};

// A new file-options object that holds the word (ComFileOptions); count 1,
// the caller's.
ICalvixFileOptions* newFileOptions(uint32_t word);

// The view of a running operation. Progress, completion and failure are separate getters, so a
// caller that polls has to read get_Failed as well as get_Completed to learn how the operation
// ended. The HRESULT of each getter speaks only for that call, not for the operation.
class ICalvixJob : public IDispatch {
public:
    CALVIX_INTERFACE_IID(ICalvixJob)
    virtual HRESULT Cancel() = 0;
    virtual HRESULT get_Progress(double* value) = 0;
    virtual HRESULT get_Completed(int32_t* value) = 0;
    virtual HRESULT get_Failed(int32_t* value) = 0;
    virtual HRESULT get_Error(String* value) = 0;
    virtual HRESULT get_AllMessages(String* value) = 0;
    virtual HRESULT Wait() = 0;

protected:
    ~ICalvixJob() = default;
};

// Most members here start an operation and hand back a job through the last argument, while
// Connect and Disconnect have only their HRESULT to report with. The job is typed as IDispatch, so
// a caller that wants the direct calls of ICalvixJob has to query for ICalvixJob::iid().
class ICalvixEcu : public IDispatch {
public:
    CALVIX_INTERFACE_IID(ICalvixEcu)
    virtual HRESULT get_Definition(IDispatch** value) = 0;
    // Takes the file-options interface itself, not a VARIANT. Named options can be brought into
    // this form with fileOptionsFromOptions, which gives the word, and newFileOptions, which wraps
    // it; the caller then owns one reference and must release it.
    virtual HRESULT Connect(ICalvixFileOptions* options) = 0;
    virtual HRESULT Disconnect(ICalvixFileOptions* options) = 0;
    virtual HRESULT get_IsConnected(int32_t* value) = 0;
    virtual HRESULT ReadCalibration(const String& path, ICalvixFileOptions* options, IDispatch** job) = 0;
    virtual HRESULT WriteCalibration(const String& path, ICalvixFileOptions* options, IDispatch** job) = 0;
    virtual HRESULT VerifyCalibration(IDispatch** job) = 0;
    virtual HRESULT ClearCalibrationToDefaults(IDispatch** job) = 0;
    virtual HRESULT ClearCalibrationToZero(IDispatch** job) = 0;
    virtual HRESULT ProgramFirmware(const String& path, IDispatch** job) = 0;
    virtual HRESULT CheckNotRunningFlag(IDispatch** job) = 0;
    virtual HRESULT StoreChanges(IDispatch** job) = 0;
    virtual HRESULT ReadEHL(const String& path, IDispatch** job) = 0;
    // The kind of file is a plain int32_t that comes before the path, and the three file members
    // share that convention. EraseEcuFile takes the kind alone.
    virtual HRESULT ReadEcuFile(int32_t type, const String& path, IDispatch** job) = 0;
    virtual HRESULT WriteEcuFile(int32_t type, const String& path, IDispatch** job) = 0;
    virtual HRESULT EraseEcuFile(int32_t type, IDispatch** job) = 0;
    virtual HRESULT ReadLog(const String& path, IDispatch** job) = 0;
    virtual HRESULT EraseLog(IDispatch** job) = 0;
    // Each point is given as longitude first and then latitude, and the heading is in radians, not
    // degrees. All five arguments are doubles, so a swapped pair still compiles.
    virtual HRESULT ProgramGpsBeaconStartLine(double startLongitude, double startLatitude, double endLongitude,
                                              double endLatitude, double headingRadians, IDispatch** job) = 0;

protected:
    ~ICalvixEcu() = default;
};

// Gives one value in three forms: real, raw and text. In the getters and setters, axes is an
// optional pointer, so an implementation has to test it for null before reading it.
class ICalvixEcuObject : public IDispatch {
public:
    CALVIX_INTERFACE_IID(ICalvixEcuObject)
    virtual HRESULT GetReal(const AutomationValue* axes, AutomationValue* value) = 0;
    // The new value comes first and the optional axes last, the reverse of the getter's order,
    // where the result is last.
    virtual HRESULT SetReal(const AutomationValue& value, const AutomationValue* axes) = 0;
    virtual HRESULT GetRaw(const AutomationValue* axes, AutomationValue* value) = 0;
    virtual HRESULT SetRaw(const AutomationValue& value, const AutomationValue* axes) = 0;
    virtual HRESULT GetString(const AutomationValue* axes, String* value) = 0;
    // Only the getter uses String; the setter takes an automation value, so a client may hand over
    // something other than text.
    virtual HRESULT SetString(const AutomationValue& value, const AutomationValue* axes) = 0;
    virtual HRESULT get_AxisCount(uint32_t* value) = 0;
    virtual HRESULT get_SiteCount(uint32_t* value) = 0;
    virtual HRESULT GetAxis(uint32_t axis, IDispatch** value) = 0;
    virtual HRESULT GetAttribute(const AutomationValue& name, String* result) = 0;
    virtual HRESULT HasAttribute(const AutomationValue& name, int32_t* result) = 0;
    // The conversions take the value to convert as an argument, unlike GetRaw and GetReal, which
    // are given only the axes. They also accept axes, so the result may depend on the position and
    // not on the value alone.
    virtual HRESULT RawFromReal(const AutomationValue& real, const AutomationValue* axes, AutomationValue* raw) = 0;
    virtual HRESULT RealFromRaw(const AutomationValue& raw, const AutomationValue* axes, AutomationValue* real) = 0;
    virtual HRESULT StringFromRaw(const AutomationValue& raw, const AutomationValue* axes, String* result) = 0;
    virtual HRESULT get_index(uint32_t* value) = 0;
    virtual HRESULT get_name(String* value) = 0;
    virtual HRESULT get_Description(String* value) = 0;
    virtual HRESULT get_Units(String* value) = 0;
    virtual HRESULT get_ElementSize(uint32_t* value) = 0;
    virtual HRESULT get_Address(uint64_t* value) = 0;
    // These three are VARIANT_BOOL, where true is -1. Test them against zero; a comparison with 1
    // fails for true.
    virtual HRESULT get_IsBit(int16_t* value) = 0;
    virtual HRESULT get_IsReadOnly(int16_t* value) = 0;
    virtual HRESULT get_IsSigned(int16_t* value) = 0;
    // The limits are automation values and carry their own type, so read the type before the
    // number.
    virtual HRESULT get_MaxRaw(AutomationValue* value) = 0;
    virtual HRESULT get_MinRaw(AutomationValue* value) = 0;
    virtual HRESULT get_MaxReal(AutomationValue* value) = 0;
    virtual HRESULT get_MinReal(AutomationValue* value) = 0;

protected:
    ~ICalvixEcuObject() = default;
};

// Names are passed as text at run time, in contrast to ICalvixFileOptions, where each flag has its
// own pair of members. The values are automation values, so one map can mix kinds.
class ICalvixOptionsMap : public IDispatch {
public:
    CALVIX_INTERFACE_IID(ICalvixOptionsMap)
    virtual HRESULT GetProperty(const String& name, AutomationValue* value) = 0;
    virtual HRESULT SetProperty(const String& name, const AutomationValue& value) = 0;

protected:
    ~ICalvixOptionsMap() = default;
};

// Compile and CompileFile report through two channels: the HRESULT for the call and ok for the
// script. A caller has to check both, and finds the details in get_LastError and
// get_LastErrorCode.
class ICalvixScript : public IDispatch {
public:
    CALVIX_INTERFACE_IID(ICalvixScript)
    virtual HRESULT get_LastError(String* value) = 0;
    virtual HRESULT get_LastErrorCode(uint32_t* value) = 0;
    virtual HRESULT Compile(const String& script, int32_t* ok) = 0;
    virtual HRESULT Execute(AutomationValue* ret) = 0;
    // The function comes back as IDispatch; query it for ICalvixScriptFunction::iid() to reach
    // Bind and Call directly.
    virtual HRESULT GetFunction(const String& name, IDispatch** func) = 0;
    virtual HRESULT CompileFile(const String& path, int32_t* ok) = 0;

protected:
    ~ICalvixScript() = default;
};

// One function of a script. As with Compile, Bind has an ok result beside its HRESULT. Call takes
// its whole argument list as a single value, so even one argument has to be wrapped in an array.
class ICalvixScriptFunction : public IDispatch {
public:
    CALVIX_INTERFACE_IID(ICalvixScriptFunction)
    virtual HRESULT Bind(int32_t* ok) = 0;
    // args: an array of one dimension, or empty/null for none.
    virtual HRESULT Call(const AutomationValue& args, AutomationValue* ret) = 0;

protected:
    ~ICalvixScriptFunction() = default;
};

// Lists ports by index, with get_Length giving the count, and holds the settings of a connection.
// An index means something only for the list it was read from, so read the length again after
// Refresh.
class ICalvixPorts : public IDispatch {
public:
    CALVIX_INTERFACE_IID(ICalvixPorts)
    virtual HRESULT Refresh(const String& typelist) = 0;
    virtual HRESULT get_Length(uint32_t* value) = 0;
    virtual HRESULT GetPortName(uint32_t index, String* value) = 0;
    virtual HRESULT GetPortType(uint32_t index, int32_t* value) = 0;
    virtual HRESULT GetPortMemento(uint32_t index, String* value) = 0;
    virtual HRESULT GetPortDevice(uint32_t index, String* value) = 0;
    virtual HRESULT get_SelectedPortMemento(String* value) = 0;
    virtual HRESULT put_SelectedPortMemento(const String& value) = 0;
    // Names a port by type and device, where put_SelectedPortMemento takes one text. The result is
    // separate from the HRESULT.
    virtual HRESULT SelectPort(int32_t type, const String& device, int32_t* result) = 0;
    virtual HRESULT get_Baudrate(uint32_t* value) = 0;
    virtual HRESULT put_Baudrate(uint32_t value) = 0;
    virtual HRESULT get_CanRXID(uint32_t* value) = 0;
    virtual HRESULT put_CanRXID(uint32_t value) = 0;
    virtual HRESULT get_CanTXID(uint32_t* value) = 0;
    virtual HRESULT put_CanTXID(uint32_t value) = 0;
    virtual HRESULT get_CanExtendedIDs(int32_t* value) = 0;
    virtual HRESULT put_CanExtendedIDs(int32_t value) = 0;
    virtual HRESULT get_EthernetTimeoutAdjust(uint32_t* value) = 0;
    virtual HRESULT put_EthernetTimeoutAdjust(uint32_t value) = 0;

protected:
    ~ICalvixPorts() = default;
};

// The list of parameters and the list of channels have the same set of members, each with its own
// count and its own indexes. Only the export rates can be set here; no member adds or removes an
// entry.
class ICalvixPCLoggingExport : public IDispatch {
public:
    CALVIX_INTERFACE_IID(ICalvixPCLoggingExport)
    virtual HRESULT get_filename(String* value) = 0;
    virtual HRESULT get_ParameterCount(uint32_t* value) = 0;
    virtual HRESULT GetParameter(uint32_t index, String* value) = 0;
    virtual HRESULT GetParameterExportRate(uint32_t index, int32_t* rate) = 0;
    virtual HRESULT SetParameterExportRate(uint32_t index, int32_t rate) = 0;
    // The export is handed back as a job, so the HRESULT alone does not show that the file is
    // complete.
    virtual HRESULT Export(const String& path, ICalvixFileOptions* options, IDispatch** job) = 0;
    virtual HRESULT get_ChannelCount(uint32_t* value) = 0;
    virtual HRESULT GetChannel(uint32_t index, String* value) = 0;
    virtual HRESULT GetChannelExportRate(uint32_t index, int32_t* rate) = 0;
    virtual HRESULT SetChannelExportRate(uint32_t index, int32_t rate) = 0;

protected:
    ~ICalvixPCLoggingExport() = default;
};

// Parameters and channels are again two parallel sets of members, so a change to one usually needs
// its twin in the other. Members that set, append or remove an entry give a result beside the
// HRESULT; the rate setters and the Clear members do not.
class ICalvixPCLogging : public IDispatch {
public:
    CALVIX_INTERFACE_IID(ICalvixPCLogging)
    virtual HRESULT CreateTab(int32_t focusTab) = 0;
    virtual HRESULT CloseTab() = 0;
    virtual HRESULT get_Running(int32_t* value) = 0;
    // Start and Stop both give a file name back through outputFile, so the path passed in need not
    // be taken as the final one.
    virtual HRESULT Start(const String& path, String* outputFile) = 0;
    virtual HRESULT Stop(String* outputFile) = 0;
    virtual HRESULT AddMarker() = 0;
    virtual HRESULT get_LogFolder(String* value) = 0;
    virtual HRESULT put_LogFolder(const String& value) = 0;
    virtual HRESULT get_FileNameFormat(String* value) = 0;
    virtual HRESULT put_FileNameFormat(const String& value) = 0;
    virtual HRESULT get_ParameterCount(uint32_t* value) = 0;
    virtual HRESULT GetParameter(uint32_t index, String* value) = 0;
    virtual HRESULT SetParameter(uint32_t index, const String& name, int32_t* result) = 0;
    virtual HRESULT AppendParameter(const String& name, int32_t* result) = 0;
    virtual HRESULT RemoveParameter(uint32_t index, int32_t* result) = 0;
    virtual HRESULT GetParameterUpdateRateCode(uint32_t index, int32_t* rate) = 0;
    virtual HRESULT SetParameterUpdateRateCode(uint32_t index, int32_t rate) = 0;
    virtual HRESULT ClearParameterList() = 0;
    virtual HRESULT CreateExporter(const String& path, IDispatch** exporter) = 0;
    virtual HRESULT get_ChannelCount(uint32_t* value) = 0;
    virtual HRESULT GetChannel(uint32_t index, String* value) = 0;
    virtual HRESULT SetChannel(uint32_t index, const String& name, int32_t* result) = 0;
    virtual HRESULT AppendChannel(const String& name, int32_t* result) = 0;
    virtual HRESULT RemoveChannel(uint32_t index, int32_t* result) = 0;
    virtual HRESULT GetChannelUpdateRateCode(uint32_t index, int32_t* rate) = 0;
    virtual HRESULT SetChannelUpdateRateCode(uint32_t index, int32_t rate) = 0;
    virtual HRESULT ClearChannelList() = 0;

protected:
    ~ICalvixPCLogging() = default;
};

// The members of the application's windows, actions and input are
// described by the type library; those not built answer E_NOTIMPL
// late-bound.
class ICalvixApplication : public IDispatch {
public:
    CALVIX_INTERFACE_IID(ICalvixApplication)
    virtual HRESULT get_Visible(int32_t* value) = 0;
    virtual HRESULT put_Visible(int32_t value) = 0;
    virtual HRESULT get_FullScreen(int32_t* value) = 0;
    virtual HRESULT put_FullScreen(int32_t value) = 0;
    virtual HRESULT get_LastErrorString(String* value) = 0;
    // The new object comes back as IDispatch, although the file members below expect
    // ICalvixFileOptions. A caller using direct calls has to query for that interface before
    // passing it on.
    virtual HRESULT CreateFileOptions(IDispatch** options) = 0;
    virtual HRESULT CreateScript(IDispatch** script) = 0;
    virtual HRESULT CreatePortList(IDispatch** ports) = 0;
    virtual HRESULT get_Session(IDispatch** value) = 0;
    virtual HRESULT get_Tabs(IDispatch** value) = 0;
    virtual HRESULT get_Ecu(IDispatch** value) = 0;
    virtual HRESULT get_PCLogging(IDispatch** value) = 0;
    virtual HRESULT get_LogPlayback(IDispatch** value) = 0;
    virtual HRESULT get_Telemetry(IDispatch** value) = 0;
    // The calibration members take ICalvixFileOptions, while the members from InvokeAction on take
    // their options as an automation value. Only the second form can carry an object of named
    // options or be empty.
    virtual HRESULT OpenCalibration(const String& path, ICalvixFileOptions* options) = 0;
    virtual HRESULT SaveCalibration(ICalvixFileOptions* options) = 0;
    virtual HRESULT SaveCalibrationAs(const String& path, ICalvixFileOptions* options) = 0;
    virtual HRESULT CloseCalibration(ICalvixFileOptions* options) = 0;
    virtual HRESULT get_CalibrationNotes(String* value) = 0;
    virtual HRESULT put_CalibrationNotes(const String& value) = 0;
    virtual HRESULT InstallEcu(const String& path) = 0;
    virtual HRESULT ConnectEcu() = 0;
    virtual HRESULT DisconnectEcu() = 0;
    virtual HRESULT get_IsEcuConnected(int32_t* value) = 0;
    virtual HRESULT get_TabCountTotal(uint32_t* value) = 0;
    virtual HRESULT get_CurrentBaudRate(uint32_t* value) = 0;
    virtual HRESULT put_CurrentBaudRate(uint32_t value) = 0;
    virtual HRESULT CreateOptionsMap(IDispatch** options) = 0;
    virtual HRESULT InvokeAction(const String& actionId, const AutomationValue& options) = 0;
    virtual HRESULT GenerateHelpInfo(const AutomationValue& options, String* result) = 0;
    virtual HRESULT EnumerateWindows(const AutomationValue& options, String* result) = 0;
    virtual HRESULT TakeScreenShot(const AutomationValue& options, AutomationValue* result) = 0;
    virtual HRESULT CloseWindow(const AutomationValue& options, AutomationValue* result) = 0;
    virtual HRESULT FocusWindow(const AutomationValue& options) = 0;
    // Both arguments are automation values, so swapping options and props compiles. SetProperty is
    // the form for one name and one value.
    virtual HRESULT SetProperties(const AutomationValue& options, const AutomationValue& props) = 0;
    virtual HRESULT GetProperties(const AutomationValue& options, AutomationValue* result) = 0;
    virtual HRESULT SetProperty(const AutomationValue& options, const String& name, const AutomationValue& value) = 0;
    virtual HRESULT GetProperty(const AutomationValue& options, const String& name, AutomationValue* result) = 0;
    virtual HRESULT LoadLayout(const String& path, const AutomationValue& options) = 0;
    virtual HRESULT SaveLayout(const String& path, const AutomationValue& options) = 0;
    virtual HRESULT ShowTab(const AutomationValue& tab) = 0;
    virtual HRESULT CloseTab(const AutomationValue& tab) = 0;
    virtual HRESULT SimulateEcu(const AutomationValue& options) = 0;
    virtual HRESULT SetSimulationProperty(const AutomationValue& options) = 0;
    virtual HRESULT get_HasActiveTransactions(int32_t* value) = 0;
    virtual HRESULT Click(const AutomationValue& options) = 0;
    virtual HRESULT Keyboard(const AutomationValue& options) = 0;
    virtual HRESULT ClearEcuStatus(const AutomationValue& options) = 0;
    virtual HRESULT AppendEcuStatus(const String& text, const AutomationValue& options) = 0;
    virtual HRESULT NewCalibration(const String& identity, const AutomationValue& options) = 0;
    // The result is IDispatch whatever the type text asks for, so the caller queries it for the
    // interface it needs.
    virtual HRESULT GetObject(const String& type, const String& name, const AutomationValue& options,
                              IDispatch** object) = 0;

protected:
    ~ICalvixApplication() = default;
};

#undef CALVIX_INTERFACE_IID

}  // namespace vorn::automation
