#pragma once
// The data source of STF logs (type codes 2 and 3): one channel per output
// of the document. Samples are read through pooled readers, each with its
// own stream on a streamed document, or from blocks held in memory; an
// active log holds its blocks in memory within one process-wide budget.

#include "logdata/files/LogDataSource.h"
#include "logdata/formats/StfFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace yev {

// The bytes of channel data that all active STF logs hold in memory.
class StfCacheBudget {
public:
    static constexpr uint64_t kDefaultLimit = 0x10000000;  // 256 MiB

    static StfCacheBudget& instance();
    // False, reserving nothing, when the total would pass the limit.
    bool reserve(uint64_t bytes);
    void release(uint64_t bytes);
    uint64_t used() const;
    uint64_t limit() const;
    // For tests that cannot hold 256 MiB; the limit in force for new
    // reservations.
    void setLimit(uint64_t bytes);

private:
    mutable std::mutex m_mutex;
    uint64_t m_used = 0;
    uint64_t m_limit = kDefaultLimit;
};

class LogDataSourceStf final : public LogDataSource {
public:
    LogDataSourceStf(LogDataSourceHost* host, LogDataSourceServices services);
    ~LogDataSourceStf() override;

    bool isStreamed() override;
    void headerText(vorn::String& out) override;
    void notesXml(vorn::String& out) override;
    void setHeaderText(const vorn::String& text) override;
    void setNotesXml(const vorn::String& text) override;
    void setLoggerVersion(const vorn::String& text) override;
    void setLoggerSerial(const vorn::String& text) override;
    bool save(vorn::String* error, const vorn::String& fileName) override;
    // Throws vorn::Exception "BufferCpy: raw size mismatch" when the
    // request's element size is not the channel's sample size.
    uint32_t readSamples(uint32_t channelIndex, SampleBlock& request, uint64_t& nextIndex) override;
    // Raw elements are read where they go, so a walk's reads are as long
    // as this: one read of the file stands for many blocks' worth.
    static constexpr uint32_t kLongReadBytes = 1u << 16;
    uint32_t longReadBytes(uint32_t channelIndex) override;
    bool indexAtTime(uint32_t channelIndex, TimeValue time, uint64_t& index) override;
    void timeAtIndex(TimeValue& time, uint32_t channelIndex, uint64_t sampleIndex) override;
    void channelDuration(TimeValue& time, LogChannel& channel) override;
    void displayName(vorn::String& out) override;
    bool isEcuLog() override;
    bool canLoadCalibration() override { return isEcuLog(); }
    bool saveChanges(uint32_t options, vorn::String* error) override;
    bool loadCalibration(uint32_t reserved, vorn::String* error) override;
    void ecuIdentity(std::vector<vorn::String>& out) override;
    SetupAclInterface* setupAcl() override { return &m_file; }
    bool writeToStf(stf::File& file) override;
    // The logger set-up built from the file, by the maker the set-up's
    // side installs; null without one.
    void createLoggerSetup(vorn::RCPtr<LoggerSetup>& out) override;
    // A bare range names neither the channels nor the target: false. The
    // request form writes the trimmed copy.
    bool trim(const TRange& range, const std::function<void(double)>& progress, const uint8_t* keepRunning) override;
    bool trim(const stf::File::TrimRequest& request, const std::function<void(double)>& progress,
              const uint8_t* keepRunning);
    // A private copy of the definition is stored with the log.
    void storeChannelInfo(LogChannelInfoPtr info) override;

    stf::File& file() { return m_file; }
    // Readers idle in the pool (each may keep a stream on the file).
    size_t idleReaderCount() const;

protected:
    bool load(const vorn::String& path, vorn::String* error, ChannelsStateImpl& set) override;
    void unload() override;
    void info(LogDataSourceInfo& out) override;
    LogChannelInfoPtr channelInfo(uint32_t index) override;
    LogChannelInfoPtr mathsChannelInfo(uint32_t index) override;
    void setActive(bool active) override;
    void streamingChanged(bool streaming) override;

private:
    struct Reader {
        std::vector<uint8_t> buffer;
        QX5_Stream* stream = nullptr;
    };
    std::unique_ptr<Reader> takeReader();
    void giveBack(std::unique_ptr<Reader> reader);
    void releaseIdleReaders();
    void releaseCachedData();
    stf::Source* dataOf(uint32_t channelIndex) const;

    stf::File m_file;
    std::vector<LogChannel*> m_slots;
    mutable std::mutex m_poolLock;
    std::vector<std::unique_ptr<Reader>> m_idle;
    size_t m_inUse = 0;
    bool m_streamsAllowed = true;
    // Sources whose blocks this log holds against the budget.
    std::vector<stf::Source*> m_cached;
};

// The markers of run records; a year below 80 is 2000 + year, 80 to 99
// 1900 + year.
LogDataMarker markerOfRunRecord(const stf::RunRecord& record);

// 10 is the program's own STF kind, known by its extension: the files the
// PC-log export writes.
inline constexpr int kStfTypeCodes[] = {2, 3, 10};

// Builds a logger set-up of the STF kind from an open file; the logger
// set-up installs it, since it sits above the formats.
using StfLoggerSetupMaker = std::function<vorn::RCPtr<LoggerSetup>(const stf::File&)>;
void setStfLoggerSetupMaker(StfLoggerSetupMaker maker);

// Registers the STF source for its codes.
void registerStfLogFormat(LogDataSourceServices services = {});

}  // namespace yev
