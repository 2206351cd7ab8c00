#pragma once
// PC logging for automation clients. ComPCLogging drives the program's one
// PC logging view (opens and closes it, starts and stops a log, adds
// markers, sets the folder, the file name format and the channel list with
// its update rates) through the logging services; it holds nothing, so it
// follows the view as the user opens and closes it. ComPCLoggingExport reads
// the channels of an existing PC log, takes an export rate per channel and
// exports the log to STF as a job the client waits on.
//
// GUI thread only.

#include "app/base/pclog/PcLogStfExport.h"
#include "app/gui/automation/CalvixInterfaces.h"
#include "app/gui/automation/ComObject.h"

namespace vorn::automation {

class ComPCLogging final : public ComDispatchObject<ICalvixPCLogging, ComPCLogging> {
public:
    HRESULT CreateTab(int32_t focusTab) override;
    HRESULT CloseTab() override;
    HRESULT get_Running(int32_t* value) override;
    HRESULT Start(const String& path, String* outputFile) override;
    HRESULT Stop(String* outputFile) override;
    HRESULT AddMarker() override;
    HRESULT get_LogFolder(String* value) override;
    HRESULT put_LogFolder(const String& value) override;
    HRESULT get_FileNameFormat(String* value) override;
    HRESULT put_FileNameFormat(const String& value) override;
    HRESULT get_ParameterCount(uint32_t* value) override;
    HRESULT GetParameter(uint32_t index, String* value) override;
    HRESULT SetParameter(uint32_t index, const String& name, int32_t* result) override;
    HRESULT AppendParameter(const String& name, int32_t* result) override;
    HRESULT RemoveParameter(uint32_t index, int32_t* result) override;
    HRESULT GetParameterUpdateRateCode(uint32_t index, int32_t* rate) override;
    HRESULT SetParameterUpdateRateCode(uint32_t index, int32_t rate) override;
    HRESULT ClearParameterList() override;
    HRESULT CreateExporter(const String& path, IDispatch** exporter) override;
    HRESULT get_ChannelCount(uint32_t* value) override;
    HRESULT GetChannel(uint32_t index, String* value) override;
    HRESULT SetChannel(uint32_t index, const String& name, int32_t* result) override;
    HRESULT AppendChannel(const String& name, int32_t* result) override;
    HRESULT RemoveChannel(uint32_t index, int32_t* result) override;
    HRESULT GetChannelUpdateRateCode(uint32_t index, int32_t* rate) override;
    HRESULT SetChannelUpdateRateCode(uint32_t index, int32_t rate) override;
    HRESULT ClearChannelList() override;

    String lastErrorText() const override;
    static const DispatchTable<ComPCLogging>& dispatchTable();
};

class ComPCLoggingExport final : public ComDispatchObject<ICalvixPCLoggingExport, ComPCLoggingExport> {
public:
    // Reads the log's channels with the rates their spacing suggests;
    // vorn::Exception "Failed to read source file." when it cannot.
    explicit ComPCLoggingExport(const String& logPath);

    HRESULT get_filename(String* value) override;
    HRESULT get_ParameterCount(uint32_t* value) override;
    HRESULT GetParameter(uint32_t index, String* value) override;
    HRESULT GetParameterExportRate(uint32_t index, int32_t* rate) override;
    HRESULT SetParameterExportRate(uint32_t index, int32_t rate) override;
    // Starts the export job. A refused start (the output exists and the
    // options do not allow replacing it, say) still answers S_OK, with no
    // job and the reason as the last error.
    HRESULT Export(const String& path, ICalvixFileOptions* options, IDispatch** job) override;
    HRESULT get_ChannelCount(uint32_t* value) override;
    HRESULT GetChannel(uint32_t index, String* value) override;
    HRESULT GetChannelExportRate(uint32_t index, int32_t* rate) override;
    HRESULT SetChannelExportRate(uint32_t index, int32_t rate) override;

    String lastErrorText() const override;
    static const DispatchTable<ComPCLoggingExport>& dispatchTable();

private:
    template <class F>
    HRESULT withChannel(uint32_t index, F&& body);

    PCLoggingExportSettings m_settings;
};

}  // namespace vorn::automation
