#pragma once
// The conversion of a logger's memory image into an STF log. The input is
// one combined file: a set-up area that says what the logger records, then
// the flash pages of the recorded data. The output is the set-up document
// itself, with one data item per record, the record rates, the beacons, the
// log notes and the processing messages, saved under the output name.
//
// The processor is abstract: a subclass reads its own kind of set-up area
// and builds the record sequence; the page reading, the record matching and
// the writing are shared. It runs on its caller's thread and talks to it
// only through the message and progress signals and a continue predicate.

#include "ecu/comms/ports/ECCStream.h"
#include "framework/core/Logger.h"
#include "framework/core/Rational64.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/services/system/Uuid.h"
#include "logdata/files/LogNotes.h"
#include "logdata/formats/ChannelSequenceDecoder.h"
#include "logdata/formats/ProtectedSession.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace yev::logger {

// The start of a combined log and set-up file: the text, then its end byte.
inline constexpr char kCombinedFileMagic[] = "ECU LOG AND SETUP 00v01\x1A";
inline constexpr std::size_t kCombinedHeaderSize = 44;

struct LoggerInfo {
    std::string serial;
    std::string version;
    std::string name;
    std::string identity;
    uint32_t pageSize = 0;
    uint32_t eccSize = 0;
};

// One 12-byte beacon of the data stream; its time in milliseconds from the
// start of the log.
struct Beacon {
    std::array<uint8_t, 12> bytes{};
    uint32_t time = 0;
    uint8_t type() const { return bytes[0]; }
};

// The date and time of a beacon as the logger's clock gave them.
struct BeaconDate {
    uint16_t year = 2000;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint16_t milliseconds = 0;
    friend bool operator==(const BeaconDate&, const BeaconDate&) = default;
};
BeaconDate beaconDate(const Beacon& beacon);

class LoggerProcessor : public vorn::ECCStreamMessage {
public:
    static constexpr std::size_t kMaxBeacons = 5000;
    static constexpr std::size_t kProcessingTextLimit = 32767;

    LoggerProcessor();
    ~LoggerProcessor() override;
    LoggerProcessor(const LoggerProcessor&) = delete;
    LoggerProcessor& operator=(const LoggerProcessor&) = delete;

    vorn::Signal<vorn::String, vorn::logging::Level> messageSignal;
    vorn::Signal<double> progressSignal;
    // Empty: never cancels.
    std::function<bool()> continuePredicate;
    // Moves the beacons' dates from the logger's clock into the time zone
    // the log is shown in; empty: written as the logger gave them.
    std::function<void(BeaconDate&)> timeZoneConverter;

    // The page stream's reports.
    void message(const vorn::String& text) override;

    // The whole conversion; false when it failed (the reason reported).
    bool processCombinedFile(const vorn::String& file, const vorn::String& output);

    void report(const vorn::String& text, vorn::logging::Level level = vorn::logging::Level::Info);
    DataReader& record(uint16_t key);
    void createCompactDecoder(const std::vector<CompactEntry>& entries);
    Corvane5::Item loggerItem() const;
    void writeLoggerIdentity(Corvane5::Item& logger);
    void writeNotes();
    void writeDocumentNotes();
    void progress(double fraction);
    bool isCancelled() const;

    // Read back by the caller and tests.
    const vorn::String& processingText() const { return m_processingText; }
    const LoggerInfo& loggerInfo() const { return m_info; }
    const vorn::Rational& framePeriod() const { return m_framePeriod; }
    uint32_t totalSequences() const { return m_total; }
    ChannelSequenceDecoder* decoder() const { return m_decoder.get(); }
    const std::vector<DataReader*>& channels() const { return m_channels; }
    const std::map<uint16_t, std::unique_ptr<DataReader>>& records() const { return m_records; }
    ProtectedSession& session() { return m_session; }
    LogNotes& notes() { return *m_notes; }
    uint16_t loggerType() const { return m_loggerType; }

protected:
    virtual void openSetup(const void* data, uint32_t size);
    virtual bool checkSetup() = 0;
    virtual void initRecordLookup(DataReader& record) = 0;
    virtual void configureRecord(Corvane5::Item& item, DataReader& record);
    virtual bool itemMatchesRecord(const Corvane5::Item& item, const DataReader& record, int index);
    virtual bool itemKindMatches(const Corvane5::Item& item, const DataReader& record);
    virtual bool itemValuesMatch(const Corvane5::Item& item, const DataReader& record);
    virtual bool decodeRun(vorn::ECCStream& run, uint64_t byteCount);
    virtual void finish();
    virtual bool save();
    virtual void configureRecords();

    LoggerInfo m_info;
    vorn::Rational m_framePeriod{1, 1};
    uint16_t m_loggerType = 32;
    std::unique_ptr<ChannelSequenceDecoder> m_decoder;

private:
    struct DirectRecord {
        DataReader value;
        DataReader time;
        vorn::Uuid id{vorn::Uuid::Create};
        vorn::Uuid timeId{vorn::Uuid::Create};
        Corvane5::Item item;
    };

    void resetRun();
    bool decodePage(const uint8_t* data, std::size_t size);
    bool readBeacons(ByteRange& range);
    void keepBeacon(const Beacon& beacon);
    bool processDataBlocks(ByteRange& range);
    void decodeDataBlock(const uint8_t* block);
    bool skipPartialStartFrame(ByteRange& range);
    DirectRecord& directRecord(uint16_t key);
    uint32_t framesToMs(int64_t frames) const;
    int64_t frameIndexNow() const;
    void writeBeacons();
    void writeDirectRecords();
    void renewDerivedOutputs();
    DataReader* channelRecordOf(Corvane5::Item item) const;
    void writeFileKind();
    void closeAll();

    vorn::String m_output;
    ProtectedSession m_session;
    std::map<uint16_t, std::unique_ptr<DataReader>> m_records;
    std::vector<DataReader*> m_channels;
    std::map<uint16_t, std::unique_ptr<DirectRecord>> m_direct;
    vorn::RCPtr<LogNotes> m_notes;
    vorn::String m_processingText;
    bool m_textTruncated = false;
    uint32_t m_total = 0;
    uint64_t m_sampleTotal = 0;

    // Run state.
    int64_t m_runStartFrame = 0;
    int64_t m_frameOffset = 0;
    std::vector<Beacon> m_beacons;
    uint64_t m_beaconCount = 0;
    int32_t m_block = -1;
    bool m_partialDone = false;
    bool m_haveIndexBeacon = false;
    Beacon m_indexBeacon;
    Beacon m_blockHeader;
    uint32_t m_pendingBlocks = 0;
    bool m_skipBlocks = false;
};

}  // namespace yev::logger
