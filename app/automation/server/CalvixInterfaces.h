/*
 * Gives the automation objects their abstract C++ faces, each deriving from IDispatch, so a caller
 * can use the vtable or go late-bound. The application is the root: its getters and Create members
 * hand out further objects as plain IDispatch pointers, and the ECU's longer operations hand out a
 * job the same way. A file options object travels in the other direction, back into calls as a
 * typed pointer. Each interface finds its identity in the type library by its own class name, so
 * the spelling must agree in both places.
 */
#pragma once
// The dual interfaces the server implements, in the type library's member
// order: each member returns an HRESULT and takes its [out,retval] result
// last. Text arguments are vorn::String (a null BSTR arrives empty),
// VARIANT arguments automation values. The interfaces whose objects the
// server does not build yet are reached only late-bound.

#include "framework/core/String.h"
#include "framework/services/com/ComInterfaces.h"
#include "app/automation/server/TypeLibrary.h"

#include <cstdint>

namespace vorn::automation {

using com::AutomationValue;
using com::IDispatch;

// Turns the class name into text and looks it up, so ICalvixJob asks for "ICalvixJob"; the type
// library must list that exact name before iid() is first called. The lookup runs once, at that
// first call, and the returned reference stays valid for the rest of the program.
#define CALVIX_INTERFACE_IID(Name)                                   \
    static const com::Guid& iid() {                                  \
        static const com::Guid id = interfaceTypeInfo(#Name)->iid;   \
        return id;                                                   \
    }

// Declaration order is vtable order here and in the interfaces below. Inserting or moving a member
// shifts the slots after it and breaks callers that go through the vtable.
class ICalvixFileOptions : public IDispatch {
public:
    CALVIX_INTERFACE_IID(ICalvixFileOptions)
    virtual HRESULT get_OverwriteAllow(int32_t* value) = 0;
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
    // Protected, so deleting through an interface pointer does not compile: lifetime belongs to
    // the COM reference count. Making it virtual would add vtable entries that the type library
    // does not describe.
    ~ICalvixFileOptions() = default;
};

// The call that hands out a job reports only its own start; the outcome is read here. In the
// transport test ReadCalibration answers 0, and the later failure shows as DISP_E_EXCEPTION from
// Wait and as text from get_Error.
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

class ICalvixEcu : public IDispatch {
public:
    CALVIX_INTERFACE_IID(ICalvixEcu)
    virtual HRESULT get_Definition(IDispatch** value) = 0;
    // Connect and Disconnect hand out no job, so their HRESULT is all the caller learns from the
    // call itself.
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
    // The type is a plain int32_t, so the signature does not limit it to known values: an
    // implementation receives whatever number the caller sent.
    virtual HRESULT ReadEcuFile(int32_t type, const String& path, IDispatch** job) = 0;
    virtual HRESULT WriteEcuFile(int32_t type, const String& path, IDispatch** job) = 0;
    virtual HRESULT EraseEcuFile(int32_t type, IDispatch** job) = 0;
    virtual HRESULT ReadLog(const String& path, IDispatch** job) = 0;
    virtual HRESULT EraseLog(IDispatch** job) = 0;
    // The five numbers share one type, so a swapped pair still compiles. Longitude comes before
    // latitude, and the heading is in radians: 90 degrees is passed as about 1.5708.
    virtual HRESULT ProgramGpsBeaconStartLine(double startLongitude, double startLatitude, double endLongitude,
                                              double endLatitude, double headingRadians, IDispatch** job) = 0;

protected:
    ~ICalvixEcu() = default;
};

// The members of the application's windows, actions and input (and the
// objects of scripts, ports, option maps and PC logging) are described by
// the type library and answer E_NOTIMPL late-bound until they are built.
class ICalvixApplication : public IDispatch {
public:
    CALVIX_INTERFACE_IID(ICalvixApplication)
    virtual HRESULT get_Visible(int32_t* value) = 0;
    virtual HRESULT put_Visible(int32_t value) = 0;
    virtual HRESULT get_FullScreen(int32_t* value) = 0;
    virtual HRESULT put_FullScreen(int32_t value) = 0;
    virtual HRESULT get_LastErrorString(String* value) = 0;
    virtual HRESULT CreateFileOptions(IDispatch** options) = 0;
    virtual HRESULT CreateScript(IDispatch** script) = 0;
    virtual HRESULT CreatePortList(IDispatch** ports) = 0;
    virtual HRESULT get_Session(IDispatch** value) = 0;
    virtual HRESULT get_Tabs(IDispatch** value) = 0;
    virtual HRESULT get_Ecu(IDispatch** value) = 0;
    virtual HRESULT get_PCLogging(IDispatch** value) = 0;
    virtual HRESULT get_LogPlayback(IDispatch** value) = 0;
    virtual HRESULT get_Telemetry(IDispatch** value) = 0;
    virtual HRESULT OpenCalibration(const String& path, ICalvixFileOptions* options) = 0;
    virtual HRESULT SaveCalibration(ICalvixFileOptions* options) = 0;
    virtual HRESULT SaveCalibrationAs(const String& path, ICalvixFileOptions* options) = 0;
    virtual HRESULT CloseCalibration(ICalvixFileOptions* options) = 0;
    virtual HRESULT get_CalibrationNotes(String* value) = 0;
    virtual HRESULT put_CalibrationNotes(const String& value) = 0;
    virtual HRESULT InstallEcu(const String& path) = 0;
    virtual HRESULT ConnectEcu() = 0;
    virtual HRESULT DisconnectEcu() = 0;
    // Yes/no answers cross as int32_t, not bool; the transport test reads 1 here while its host is
    // online.
    virtual HRESULT get_IsEcuConnected(int32_t* value) = 0;
    virtual HRESULT get_TabCountTotal(uint32_t* value) = 0;
    virtual HRESULT get_CurrentBaudRate(uint32_t* value) = 0;
    virtual HRESULT put_CurrentBaudRate(uint32_t value) = 0;
    virtual HRESULT CreateOptionsMap(IDispatch** options) = 0;
    // These options are a loose automation value, not an ICalvixFileOptions. Over the socket a
    // JSON object serves, as when the transport test passes {"severity": 1} to AppendEcuStatus.
    virtual HRESULT SimulateEcu(const AutomationValue& options) = 0;
    virtual HRESULT SetSimulationProperty(const AutomationValue& options) = 0;
    virtual HRESULT get_HasActiveTransactions(int32_t* value) = 0;
    virtual HRESULT ClearEcuStatus(const AutomationValue& options) = 0;
    virtual HRESULT AppendEcuStatus(const String& text, const AutomationValue& options) = 0;
    virtual HRESULT NewCalibration(const String& identity, const AutomationValue& options) = 0;
    // The type text picks the object at run time, so the result is typed only as IDispatch and the
    // caller has to ask it for a narrower interface.
    virtual HRESULT GetObject(const String& type, const String& name, const AutomationValue& options,
                              IDispatch** object) = 0;

protected:
    ~ICalvixApplication() = default;
};

#undef CALVIX_INTERFACE_IID

}  // namespace vorn::automation
