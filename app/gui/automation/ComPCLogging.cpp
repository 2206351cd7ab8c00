/*
 * Lets an automation client run the PC logging view and export an existing log. Calls on the view
 * go through withView or viewGet, which open the call scope, look the view up afresh and hand it
 * to a small body; members that must also work without a view use automationMember directly.
 * CreateExporter turns a log path into a second object, which loads the channel list once, in its
 * constructor, and keeps it with the chosen rates until Export passes them to a job. The Parameter
 * members are a second set of names for the Channel members and end in the same code.
 */
#include "app/gui/automation/ComPCLogging.h"

#include "app/base/core/PcLoggingServices.h"
#include "app/base/pclog/PcLogExportJobs.h"
#include "app/gui/automation/AutomationCall.h"
#include "app/gui/automation/ComJob.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

namespace vorn::automation {

namespace {

// Null has two causes, no logging services or services without a view, and callers treat both
// alike. Look the pointer up in each call and do not store it, since the view can be closed
// between two calls.
PcLoggingView* loggingView() {
    PcLoggingServices* services = pcLoggingServices();
    return services ? services->view() : nullptr;
}

// The body with the view, in the member's call scope; E_INVALIDARG while
// there is no view.
template <class F>
HRESULT withView(F&& body) {
    return automationMember([&]() -> HRESULT {
        PcLoggingView* view = loggingView();
        if (!view) return hresult::E_INVALIDARG;
        return body(*view);
    });
}

// A result read from the view into a pointer that must be given.
template <class T, class F>
HRESULT viewGet(T* value, F&& read) {
    return withView([&](PcLoggingView& view) -> HRESULT {
        // The pointer is checked before read runs. This matters to members whose read changes
        // something, such as SetChannel and RemoveChannel: with a null result pointer the channel
        // list stays untouched.
        if (!value) return hresult::E_INVALIDARG;
        *value = read(view);
        return hresult::S_OK;
    });
}

// With n channels the valid indices are 0 to n - 1, so on an empty list index 0 is already past
// the end. Callers test this before they cast the index to int.
bool pastTheEnd(const PcLoggingView& view, uint32_t index) { return index >= view.channelCount(); }

}  // namespace

String ComPCLogging::lastErrorText() const { return lastError(); }

HRESULT ComPCLogging::CreateTab(int32_t focusTab) {
    return automationMember([&]() -> HRESULT {
        PcLoggingServices* services = pcLoggingServices();
        // S_OK does not prove that a view exists. The members that need one answer E_INVALIDARG
        // afterwards.
        if (!services) return hresult::S_OK;
        // An open view is only brought forward when asked to be.
        if (!services->view() || focusTab != 0) {
            AutomationHost* host = automationHost();
            // With no view open, focusTab 0 gets here too; with one open, 0 does nothing. Without
            // an automation host the window passed is null.
            services->showFrame(host ? host->mainWindow() : nullptr);
        }
        return hresult::S_OK;
    });
}

HRESULT ComPCLogging::CloseTab() {
    return automationMember([&]() -> HRESULT {
        // Can be repeated: with no services or no open view nothing is done and the answer is
        // still S_OK.
        if (PcLoggingServices* services = pcLoggingServices(); services && services->view()) services->closeView();
        return hresult::S_OK;
    });
}

HRESULT ComPCLogging::get_Running(int32_t* value) {
    // Not withView, because a missing view is a proper answer here, 0, and not an error.
    return automationMember([&]() -> HRESULT {
        if (!value) return hresult::E_INVALIDARG;
        // Starting counts: the start was accepted and a stop would act.
        // Without a view nothing can be logging.
        PcLoggingView* view = loggingView();
        *value = view && view->loggingState() != 0 ? 1 : 0;
        return hresult::S_OK;
    });
}

HRESULT ComPCLogging::Start(const String&, String* outputFile) {
    // The name is made from the folder and the file name format; the
    // argument is not used.
    return withView([&](PcLoggingView& view) -> HRESULT {
        // Checked before the request, so a call that has no place for the file name does not start
        // a log either.
        if (!outputFile) return hresult::E_INVALIDARG;
        // A refused start leaves *outputFile as the caller passed it; the name is read only once
        // the start is accepted.
        if (!view.requestStart()) return hresult::E_FAIL;
        *outputFile = view.logFileName();
        return hresult::S_OK;
    });
}

HRESULT ComPCLogging::Stop(String* outputFile) {
    return withView([&](PcLoggingView& view) -> HRESULT {
        // A call without a place for the name stops nothing. After this check the name is read
        // before the stop is requested, so the answer does not depend on what stopping does to it.
        if (!outputFile) return hresult::E_INVALIDARG;
        *outputFile = view.logFileName();
        // No outcome is examined: S_OK says that a stop was requested, also when no log was
        // running.
        view.requestStop();
        return hresult::S_OK;
    });
}

HRESULT ComPCLogging::AddMarker() {
    return withView([](PcLoggingView& view) {
        view.addMarker();
        return hresult::S_OK;
    });
}

HRESULT ComPCLogging::get_LogFolder(String* value) {
    return viewGet(value, [](PcLoggingView& view) { return view.folder(); });
}

HRESULT ComPCLogging::put_LogFolder(const String& value) {
    // The view decides whether the folder is acceptable. Its refusal becomes E_FAIL while a
    // missing view gives E_INVALIDARG, so a client can tell the two apart.
    return withView([&](PcLoggingView& view) { return view.setFolder(value) ? hresult::S_OK : hresult::E_FAIL; });
}

HRESULT ComPCLogging::get_FileNameFormat(String* value) {
    return viewGet(value, [](PcLoggingView& view) { return view.filenameFormat(); });
}

HRESULT ComPCLogging::put_FileNameFormat(const String& value) {
    return withView(
        [&](PcLoggingView& view) { return view.setFilenameFormat(value) ? hresult::S_OK : hresult::E_FAIL; });
}

HRESULT ComPCLogging::get_ChannelCount(uint32_t* value) {
    return viewGet(value, [](PcLoggingView& view) { return uint32_t(view.channelCount()); });
}

HRESULT ComPCLogging::GetChannel(uint32_t index, String* value) {
    return viewGet(value, [&](PcLoggingView& view) {
        // A bad index is no error here, unlike in the rate members, which answer E_INVALIDARG.
        // With 3 channels, index 2 gives the last name and index 3 an empty string with S_OK.
        return pastTheEnd(view, index) ? String() : view.channelName(int(index));
    });
}

HRESULT ComPCLogging::SetChannel(uint32_t index, const String& name, int32_t* result) {
    // Past the end appends.
    return viewGet(result, [&](PcLoggingView& view) { return view.setChannel(index, name) ? 1 : 0; });
}

HRESULT ComPCLogging::AppendChannel(const String& name, int32_t* result) {
    // A refused name still answers S_OK, with 0 in *result. SetChannel and RemoveChannel report
    // the same way, so a client has to look at the result, not the HRESULT, to know whether the
    // view accepted the change.
    return viewGet(result, [&](PcLoggingView& view) { return view.addChannel(name) ? 1 : 0; });
}

HRESULT ComPCLogging::RemoveChannel(uint32_t index, int32_t* result) {
    return viewGet(result, [&](PcLoggingView& view) { return view.removeChannel(index) ? 1 : 0; });
}

HRESULT ComPCLogging::GetChannelUpdateRateCode(uint32_t index, int32_t* rate) {
    return withView([&](PcLoggingView& view) -> HRESULT {
        if (!rate || pastTheEnd(view, index)) return hresult::E_INVALIDARG;
        *rate = view.channelRate(int(index));
        return hresult::S_OK;
    });
}

HRESULT ComPCLogging::SetChannelUpdateRateCode(uint32_t index, int32_t rate) {
    return withView([&](PcLoggingView& view) -> HRESULT {
        // The list holds no negative code: taking one would answer S_OK
        // for a rate that was never set.
        if (rate <= 0 || pastTheEnd(view, index)) return hresult::E_INVALIDARG;
        // Only an existing channel and a code of 1 or more get here; zero is refused together with
        // the negative codes.
        view.setChannelRate(int(index), rate);
        return hresult::S_OK;
    });
}

HRESULT ComPCLogging::ClearChannelList() {
    return withView([](PcLoggingView& view) {
        view.clearChannels();
        return hresult::S_OK;
    });
}

// The older names: each in a call scope of its own, through the interface.
HRESULT ComPCLogging::get_ParameterCount(uint32_t* value) {
    // The Channel member opens its own scope inside this one, so automationMember is entered twice
    // per call and has to allow nesting. The same holds for the forwarders below.
    return automationMember([&] { return static_cast<ICalvixPCLogging*>(this)->get_ChannelCount(value); });
}
HRESULT ComPCLogging::GetParameter(uint32_t index, String* value) {
    return automationMember([&] { return static_cast<ICalvixPCLogging*>(this)->GetChannel(index, value); });
}
HRESULT ComPCLogging::SetParameter(uint32_t index, const String& name, int32_t* result) {
    return automationMember([&] { return static_cast<ICalvixPCLogging*>(this)->SetChannel(index, name, result); });
}
HRESULT ComPCLogging::AppendParameter(const String& name, int32_t* result) {
    return automationMember([&] { return static_cast<ICalvixPCLogging*>(this)->AppendChannel(name, result); });
}
HRESULT ComPCLogging::RemoveParameter(uint32_t index, int32_t* result) {
    return automationMember([&] { return static_cast<ICalvixPCLogging*>(this)->RemoveChannel(index, result); });
}
HRESULT ComPCLogging::GetParameterUpdateRateCode(uint32_t index, int32_t* rate) {
    return automationMember(
        [&] { return static_cast<ICalvixPCLogging*>(this)->GetChannelUpdateRateCode(index, rate); });
}
HRESULT ComPCLogging::SetParameterUpdateRateCode(uint32_t index, int32_t rate) {
    return automationMember(
        [&] { return static_cast<ICalvixPCLogging*>(this)->SetChannelUpdateRateCode(index, rate); });
}
HRESULT ComPCLogging::ClearParameterList() {
    return automationMember([&] { return static_cast<ICalvixPCLogging*>(this)->ClearChannelList(); });
}

HRESULT ComPCLogging::CreateExporter(const String& path, IDispatch** exporter) {
    // Once this check has passed, the output is cleared before anything can fail, so a failure
    // below leaves the client a null pointer and not a stale one.
    if (!exporter) return hresult::E_INVALIDARG;
    *exporter = nullptr;
    return automationMember([&]() -> HRESULT {
        // A null BSTR arrives empty: there is no file to read.
        if (path.empty()) return hresult::E_INVALIDARG;
        // The constructor throws when the log cannot be read. Catching that here keeps its message
        // as the last error and gives the failure a code of its own, E_UNEXPECTED, apart from the
        // E_INVALIDARG of an empty path. *exporter is still null then, as the assignment never
        // took place.
        try {
            *exporter = new ComPCLoggingExport(path);
        } catch (const Exception& e) {
            setLastError(e.message());
            return hresult::E_UNEXPECTED;
        }
        return hresult::S_OK;
    });
}

const DispatchTable<ComPCLogging>& ComPCLogging::dispatchTable() {
    using C = ComPCLogging;
    // Built on the first call and shared by all objects of the class. A property that can be read
    // and written binds getter and setter to one id, as 7 and 8 do. Ids 9 to 16 are the older
    // Parameter names, 18 to 25 the Channel names. Clients may hold on to an id, so give a new
    // member a new number and leave the existing ones alone.
    static const DispatchTable<C> table = {
        bind(1, kMethod, &C::CreateTab),
        bind(2, kMethod, &C::CloseTab),
        bind(3, kGet, &C::get_Running),
        bind(4, kMethod, &C::Start),
        bind(5, kMethod, &C::Stop),
        bind(6, kMethod, &C::AddMarker),
        bind(7, kGet, &C::get_LogFolder),
        bind(7, kPut, &C::put_LogFolder),
        bind(8, kGet, &C::get_FileNameFormat),
        bind(8, kPut, &C::put_FileNameFormat),
        bind(9, kGet, &C::get_ParameterCount),
        bind(10, kMethod, &C::GetParameter),
        bind(11, kMethod, &C::SetParameter),
        bind(12, kMethod, &C::AppendParameter),
        bind(13, kMethod, &C::RemoveParameter),
        bind(14, kMethod, &C::GetParameterUpdateRateCode),
        bind(15, kMethod, &C::SetParameterUpdateRateCode),
        bind(16, kMethod, &C::ClearParameterList),
        bind(17, kMethod, &C::CreateExporter),
        bind(18, kGet, &C::get_ChannelCount),
        bind(19, kMethod, &C::GetChannel),
        bind(20, kMethod, &C::SetChannel),
        bind(21, kMethod, &C::AppendChannel),
        bind(22, kMethod, &C::RemoveChannel),
        bind(23, kMethod, &C::GetChannelUpdateRateCode),
        bind(24, kMethod, &C::SetChannelUpdateRateCode),
        bind(25, kMethod, &C::ClearChannelList),
    };
    return table;
}

// ---------------------------------------------------------------- export

ComPCLoggingExport::ComPCLoggingExport(const String& logPath) {
    // The path has to be in the settings before loadChannels, which takes no argument. A failed
    // load throws out of the constructor, so an exporter never exists without a loaded channel
    // list.
    m_settings.logPath = logPath;
    if (!m_settings.loadChannels()) throw Exception(tr("Failed to read source file."));
}

String ComPCLoggingExport::lastErrorText() const { return lastError(); }

// The gate for members that address one channel. The body gets a reference into m_settings, so it
// can change the stored channel in place. The index is checked before the body runs: a bad index
// together with a null pointer therefore gives E_FAIL, not E_INVALIDARG.
template <class F>
HRESULT ComPCLoggingExport::withChannel(uint32_t index, F&& body) {
    return automationMember([&]() -> HRESULT {
        if (index >= m_settings.channels.size()) {
            // With 4 loaded channels, index 4 is the first one refused. Unlike the view's rate
            // members, this one also leaves a text for the client.
            setLastError(tr("Invalid index"));
            return hresult::E_FAIL;
        }
        return body(m_settings.channels[index]);
    });
}

HRESULT ComPCLoggingExport::get_filename(String* value) {
    return automationMember([&]() -> HRESULT {
        if (!value) return hresult::E_INVALIDARG;
        *value = m_settings.logPath;
        return hresult::S_OK;
    });
}

HRESULT ComPCLoggingExport::get_ChannelCount(uint32_t* value) {
    return automationMember([&]() -> HRESULT {
        if (!value) return hresult::E_INVALIDARG;
        *value = uint32_t(m_settings.channels.size());
        return hresult::S_OK;
    });
}

HRESULT ComPCLoggingExport::GetChannel(uint32_t index, String* value) {
    return withChannel(index, [&](PCLoggingExportChannelSettings& channel) -> HRESULT {
        if (!value) return hresult::E_INVALIDARG;
        *value = channel.name;
        return hresult::S_OK;
    });
}

HRESULT ComPCLoggingExport::GetChannelExportRate(uint32_t index, int32_t* rate) {
    return withChannel(index, [&](PCLoggingExportChannelSettings& channel) -> HRESULT {
        if (!rate) return hresult::E_INVALIDARG;
        *rate = channel.rateIndex;
        return hresult::S_OK;
    });
}

HRESULT ComPCLoggingExport::SetChannelExportRate(uint32_t index, int32_t rate) {
    // Stored as given; the export refuses a rate it has no period for.
    return withChannel(index, [&](PCLoggingExportChannelSettings& channel) {
        // The rate stays in this object's settings, so it also applies to later Export calls until
        // it is set again.
        channel.rateIndex = rate;
        return hresult::S_OK;
    });
}

HRESULT ComPCLoggingExport::Export(const String& path, ICalvixFileOptions* options, IDispatch** job) {
    if (!job) return hresult::E_INVALIDARG;
    *job = nullptr;
    return automationMember([&]() -> HRESULT {
        if (path.empty()) return hresult::E_INVALIDARG;
        AutomationHost* host = automationHost();
        // The export needs the program's main frame; without it the call ends before a job is
        // created.
        if (!host || !host->hasMainFrame()) return hresult::E_POINTER;
        // Puts the client's options in force until this scope ends; the start below picks them up
        // through fileOptionsInForce(). It has to be a named object, since a temporary would be
        // gone before the start.
        FileOptionsInForce inForce(fileOptionsOf(options));
        auto* exportJob = new PCLoggingExportJob;
        // Takes a reference at once, so that leaving early, as after a refused start, releases the
        // job.
        RefCountedGuardedPtr<Job> held(exportJob);
        m_settings.outputPath = path;
        if (!exportJob->start(fileOptionsInForce(), m_settings)) {
            // The text is taken now because the refused job is released when held goes out of
            // scope. *job remains null.
            setLastError(exportJob->errorText());
            return hresult::S_OK;
        }
        // Only an accepted job reaches the host. The host gets a reference besides the one ComJob
        // is built from, so the client's ComJob is not the only thing that holds the job.
        host->keepExportJob(RefCountedGuardedPtr<PcLogExportJob>(exportJob));
        *job = new ComJob(held);
        return hresult::S_OK;
    });
}

// The older names forward without a scope of their own.
HRESULT ComPCLoggingExport::get_ParameterCount(uint32_t* value) {
    // The Channel member called here opens the scope, so there is one per call, against two in the
    // forwarders of ComPCLogging.
    return static_cast<ICalvixPCLoggingExport*>(this)->get_ChannelCount(value);
}
HRESULT ComPCLoggingExport::GetParameter(uint32_t index, String* value) {
    return static_cast<ICalvixPCLoggingExport*>(this)->GetChannel(index, value);
}
HRESULT ComPCLoggingExport::GetParameterExportRate(uint32_t index, int32_t* rate) {
    return static_cast<ICalvixPCLoggingExport*>(this)->GetChannelExportRate(index, rate);
}
HRESULT ComPCLoggingExport::SetParameterExportRate(uint32_t index, int32_t rate) {
    return static_cast<ICalvixPCLoggingExport*>(this)->SetChannelExportRate(index, rate);
}

const DispatchTable<ComPCLoggingExport>& ComPCLoggingExport::dispatchTable() {
    using C = ComPCLoggingExport;
    // Ids count per class: 1 is get_filename here but CreateTab in ComPCLogging. Ids 2 to 5 are
    // the older names, 7 to 10 the Channel names for the same calls.
    static const DispatchTable<C> table = {
        bind(1, kGet, &C::get_filename),
        bind(2, kGet, &C::get_ParameterCount),
        bind(3, kMethod, &C::GetParameter),
        bind(4, kMethod, &C::GetParameterExportRate),
        bind(5, kMethod, &C::SetParameterExportRate),
        bind(6, kMethod, &C::Export),
        bind(7, kGet, &C::get_ChannelCount),
        bind(8, kMethod, &C::GetChannel),
        bind(9, kMethod, &C::GetChannelExportRate),
        bind(10, kMethod, &C::SetChannelExportRate),
    };
    return table;
}

}  // namespace vorn::automation
