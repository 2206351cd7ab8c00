#pragma once
// The data source of PC logs (type codes 4, 9 and 11): one channel per
// output description, samples read from the per-channel streams on demand,
// never held in memory; the log's markers as lap or numbered markers.

#include "framework/services/system/DateTime.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/formats/YevVloReader.h"

#include <cstdint>
#include <vector>

namespace yev {

class LogDataSourceVlo final : public LogDataSource {
public:
    LogDataSourceVlo(LogDataSourceHost* host, LogDataSourceServices services);
    ~LogDataSourceVlo() override;

    bool isStreamed() override { return true; }
    void headerText(vorn::String& out) override;
    void notesXml(vorn::String& out) override;
    void setHeaderText(const vorn::String& text) override;
    void setNotesXml(const vorn::String& text) override;
    void setLoggerVersion(const vorn::String& text) override;
    void setLoggerSerial(const vorn::String& text) override;
    bool save(vorn::String* error, const vorn::String& fileName) override;
    void storeChannelInfo(LogChannelInfoPtr) override {}
    uint32_t readSamples(uint32_t channelIndex, SampleBlock& request, uint64_t& nextIndex) override;
    bool indexAtTime(uint32_t channelIndex, TimeValue time, uint64_t& index) override;
    void timeAtIndex(TimeValue& time, uint32_t channelIndex, uint64_t sampleIndex) override;
    bool rawBlock(LogChannel&, uint32_t, uint32_t) override { return false; }
    void channelDuration(TimeValue& time, LogChannel& channel) override;
    void displayName(vorn::String& out) override { out = vorn::String(".vlo"); }
    bool writeToStf(stf::File& file) override;
    void createLoggerSetup(vorn::RCPtr<LoggerSetup>& out) override;
    bool trim(const TRange& range, const std::function<void(double)>& progress, const uint8_t* keepRunning) override;

    YevVloReader& reader() { return m_reader; }

protected:
    bool load(const vorn::String& path, vorn::String* error, ChannelsStateImpl& set) override;
    void unload() override;
    void info(LogDataSourceInfo& out) override;
    LogChannelInfoPtr channelInfo(uint32_t index) override;

private:
    YevVloReader m_reader;
    std::vector<uint64_t> m_times;  // a block's times as read, kept between reads (under the lock)
    std::vector<uint8_t> m_rawScratch;  // the values a read of times alone passes over (under the lock)
};

// The processing text of a PC log's set-up exported to STF: where it came
// from and when, then the log's notes.
vorn::String vloExportText(const vorn::String& ecuType, const vorn::String& ecuVersion, const vorn::String& notes,
                           const vorn::LocalSystemTime& now);

// The codes PC logs open under.
inline constexpr int kVloTypeCodes[] = {4, 9, 11};

// Registers the PC-log source for its codes with the services its channels
// are made through.
void registerVloLogFormat(LogDataSourceServices services = {});

}  // namespace yev
