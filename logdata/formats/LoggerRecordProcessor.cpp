/*
 * Converts a combined file, which holds a header, a set-up area and pages of log data, into a
 * store document. processCombinedFile drives it: the set-up is opened in memory and checked, the
 * record readers are bound to their set-up items, the pages go through the sequence decoder, and
 * the beacons, channel data and notes are added to the set-up's tree before it is saved. m_records
 * owns the readers, while m_channels lists bare pointers to them and their multiplex channels in
 * the order they are written. Values that arrive outside the record sequence collect in m_direct
 * and get items of their own. Errors thrown on the way are caught in processCombinedFile and
 * become an error report and a false result.
 */
#include "logdata/formats/LoggerRecordProcessor.h"

#include "ecu/session/base/StfIds.h"
#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "logdata/files/TimeValue.h"
#include "logdata/formats/StfLayout.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace yev::logger {

namespace ids = vorncom::stf;
using vorn::String;
using Level = vorn::logging::Level;

namespace {

constexpr uint16_t TID_DIRECT_RECORD = 251;
constexpr uint16_t TID_LOGGER_IDENTITY = 176;
constexpr int VID_RECORD_MATCH_BYTE = 6006;
constexpr int VID_KIND_SELECT = 1125;
constexpr int VID_BEACON_MS = 1067;
constexpr int VID_BEACON_SECOND = 1068;
constexpr int VID_BEACON_MINUTE = 1069;
constexpr int VID_BEACON_HOUR = 1070;
constexpr int VID_BEACON_DAY = 1071;
constexpr int VID_BEACON_MONTH = 1072;
constexpr int VID_BEACON_YEAR = 1073;
constexpr int VID_BEACON_TYPE = 1074;
constexpr int VID_BEACON_KIND = 6047;
constexpr int REF_DIRECT_TIME = 96;
constexpr int REF_DERIVED_OUTPUT = 97;
constexpr int VID_OUTPUT_INDEX = 8030;
constexpr int VID_OUTPUT_FLAG = 1104;
constexpr char kStfFileKind[] = "21C9DD287038401590AD853002161777";

// The program as the log notes name it.
constexpr const char* kProgramName = "Calvix";
constexpr unsigned kProgramVersion[4] = {0, 1, 0, 0};

// Built byte by byte, so p needs no alignment and the host's byte order does not matter: 0x34 0x12
// gives 0x1234.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The bytes are widened to unsigned first, since p[3] << 24 as an int would reach the sign bit
// from 128 up.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t le64(const uint8_t* p) { return uint64_t(le32(p)) | (uint64_t(le32(p + 4)) << 32); }

String hexKey(uint16_t key) { return String::Format("%X", unsigned(key)); }

// One item below a level of the logger: an error of the store would leave
// the document half written, so it ends the conversion.
Corvane5::Item appendOrThrow(const Corvane5::Item& parent, uint16_t tid) {
    Corvane5::Item item = parent.appendChild(tid);
    if (!item) throw vorn::Exception(String("Failed to add an item to the log"));
    return item;
}

}  // namespace

// Reads bytes 1 to 7 of the beacon. The year counts from 2000, so 24 is 2024, and the last byte
// counts hundredths of a second, so 25 is 250 ms.
BeaconDate beaconDate(const Beacon& beacon) {
    const uint8_t* b = beacon.bytes.data();
    BeaconDate date;
    date.year = uint16_t(b[1] + 2000);
    date.month = b[2];
    date.day = b[3];
    date.hour = b[4];
    date.minute = b[5];
    date.second = b[6];
    date.milliseconds = uint16_t(b[7] * 10);
    return date;
}

LoggerProcessor::LoggerProcessor() : m_notes(new LogNotes) { m_notes->create(); }

// Users go before owners: the decoder reaches the readers through its callback and m_channels
// holds bare pointers to them, so both are dropped before m_records.
LoggerProcessor::~LoggerProcessor() {
    m_decoder.reset();
    m_channels.clear();
    m_direct.clear();
    m_records.clear();
}

// The page stream reports corrupt pages it repaired or dropped: warnings.
void LoggerProcessor::message(const String& text) { report(text, Level::Warning); }

// Every message goes to the signal, but only errors and warnings are collected in
// m_processingText, which writeDocumentNotes later stores in the document.
void LoggerProcessor::report(const String& text, Level level) {
    messageSignal(text, level);
    if ((level != Level::Error && level != Level::Warning) || m_textTruncated) return;
    if (std::size_t(m_processingText.length()) >= kProcessingTextLimit) return;
    if (!m_processingText.empty()) m_processingText += "\n";
    m_processingText += String::FromUTF8(vorn::logging::levelName(int(level)));
    m_processingText += ": ";
    m_processingText += text;
    // The message that crosses the limit is kept whole and the notice is added after it, so the
    // text can end up longer than the limit. The flag then stops further additions.
    if (std::size_t(m_processingText.length()) >= kProcessingTextLimit) {
        m_processingText += "\n\n... further messages truncated ...";
        m_textTruncated = true;
    }
}

void LoggerProcessor::progress(double fraction) { progressSignal(fraction); }

// The predicate returns true to go on. Without one the conversion cannot be cancelled.
bool LoggerProcessor::isCancelled() const { return continuePredicate && !continuePredicate(); }

// Finds the reader for a key or creates it on first use. Each reader sits behind a unique_ptr, so
// its address stays the same as the map grows, which the pointers in m_channels rely on. Type and
// sample size come from the key alone here; configureRecord may still change the size of an
// untyped reader.
DataReader& LoggerProcessor::record(uint16_t key) {
    std::unique_ptr<DataReader>& slot = m_records[key];
    if (!slot) {
        slot = std::make_unique<DataReader>(key);
        slot->typed = isTypedKind(keyKind(key));
        slot->sampleSize = keySampleSize(key);
    }
    return *slot;
}

// The decoder gets its readers through record(), so asking for a key without a reader creates one.
// The callback holds this, so the decoder must not outlive the processor.
void LoggerProcessor::createCompactDecoder(const std::vector<CompactEntry>& entries) {
    m_decoder.reset();
    m_decoder = std::make_unique<ChannelSequenceDecoderCompact>(
        [this](uint16_t key) -> DataReader& { return record(key); }, entries);
}

// Gives an empty item when no session is open or the root has no child of the logger's type.
// writeBeacons then does nothing, while finish throws.
Corvane5::Item LoggerProcessor::loggerItem() const {
    const Corvane5::Item root = m_session.isOpen() ? m_session.root() : Corvane5::Item();
    if (!root) return Corvane5::Item();
    return root.firstChild(m_loggerType);
}

void LoggerProcessor::writeLoggerIdentity(Corvane5::Item& logger) {
    if (m_info.name.empty()) return;
    Corvane5::Item item = appendOrThrow(logger, TID_LOGGER_IDENTITY);
    item.setUtf8(ids::VID_NAME, m_info.name);
    // The version is stored as exactly five characters: "1.2" is padded to "1.2  " and "10.20.3"
    // is cut to "10.20".
    std::string version = m_info.version.substr(0, 5);
    version.resize(5, ' ');
    item.setValue(ids::VID_VERSION, version.data(), 5);
    if (!m_info.identity.empty()) item.setUtf8(ids::VID_TEXT, m_info.identity);
}

void LoggerProcessor::writeNotes() {
    m_notes->setApplication(String(kProgramName), kProgramVersion[0], kProgramVersion[1], kProgramVersion[2],
                            kProgramVersion[3]);
    m_notes->setLoggerTypeCode(m_loggerType);
    m_notes->setLoggerName(String::FromUTF8(m_info.name.c_str()));
    m_notes->setLoggerVersion(String::FromUTF8(m_info.version.c_str()));
    m_notes->setLoggerSerial(String::FromUTF8(m_info.serial.c_str()));
    m_notes->markCreated();
}

// The outer notes item holds the collected messages and the one nested in it holds the XML. Items
// already in the set-up are reused, so their text is replaced instead of a second pair being
// added. Messages reported after this call do not reach the document.
void LoggerProcessor::writeDocumentNotes() {
    writeNotes();
    const Corvane5::Item root = m_session.root();
    Corvane5::Item text = root.firstChild(ids::TID_NOTES);
    if (!text) text = appendOrThrow(root, ids::TID_NOTES);
    text.setUtf16(ids::VID_TEXT, m_processingText);
    Corvane5::Item notes = text.firstChild(ids::TID_NOTES);
    if (!notes) notes = appendOrThrow(text, ids::TID_NOTES);
    String xml;
    m_notes->writeXml(xml);
    notes.setUtf16(ids::VID_TEXT, xml);
}

void LoggerProcessor::openSetup(const void* data, uint32_t size) {
    QX5_FileRef ref{};
    ref.flags = QX5_FILE_MEMORY;
    // The length is 32 bits wide; processCombinedFile turns down larger areas before it narrows
    // their size.
    ref.lengthLow = size;
    ref.target.buffer = const_cast<void*>(data);
    if (m_session.open(ref) != 0) throw vorn::Exception(String("Failed to open corvane setup."));
}

void LoggerProcessor::closeAll() { m_session.close(); }

// Returns true only when the document was saved. Any session left open from an earlier call is
// closed first.
bool LoggerProcessor::processCombinedFile(const String& file, const String& output) {
    m_session.close();
    m_output = output;
    bool result = false;
    vorn::TFileStream input;
    // Outlives the set-up session opened over it (closed below).
    std::vector<uint8_t> setupArea;
    try {
        input.open(file.ToStdWstring(), vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share);
        const uint64_t fileSize = input.size();
        uint8_t header[kCombinedHeaderSize] = {};
        if (fileSize < kCombinedHeaderSize) throw vorn::Exception(String("Invalid file (not a combined log + setup)."));
        // The four reads cover bytes 0 to 43: the magic in 0 to 23, the start of the set-up area
        // at 24 and its end at 36. Bytes 32 to 35 are only read to get past them.
        input.read(header, 24);
        input.read(header + 24, 8);
        input.read(header + 32, 4);
        input.read(header + 36, 8);
        if (std::memcmp(header, kCombinedFileMagic, 24) != 0)
            throw vorn::Exception(String("Invalid file (not a combined log + setup)."));
        const uint64_t start = le64(header + 24);
        const uint64_t end = le64(header + 36);
        // With end above start, the unsigned subtraction below cannot wrap around to a huge size.
        if (end <= start) throw vorn::Exception(String("File does not appear to contain a valid setup area."));
        // The set-up area is read into memory rather than mapped: the
        // signature repair below writes to it, and a mapped file cut short
        // under us would fault instead of failing the read.
        if (end > fileSize || end - start > UINT32_MAX)
            throw vorn::Exception(String("Failed to memory map setup area in log binary."));
        const uint32_t areaSize = uint32_t(end - start);
        setupArea.resize(areaSize);
        if (!input.seek(int64_t(start), vorn::TStream::FromStart))
            throw vorn::Exception(String("Failed to memory map setup area in log binary."));
        input.read(setupArea.data(), areaSize);
        uint8_t* area = setupArea.data();
        // A set-up saved with its signature's first bytes overwritten still
        // opens as a store file.
        if (areaSize >= 7 && std::memcmp(area + 4, "ANE", 3) == 0) std::memcpy(area, "CORV", 4);
        openSetup(area, areaSize);
        if (!checkSetup()) {
            report(String("Error processing setup."), Level::Error);
            closeAll();
            return false;
        }
        // Settles the sample sizes and fills m_channels, so it has to run before the pages are
        // decoded and before finish writes the channels.
        configureRecords();
        m_total = 0;
        // A file that stops at the end of its set-up has no log data. Decoding is skipped, but the
        // document is still finished and saved.
        if (end < fileSize) {
            input.seek(int64_t(end), vorn::TStream::FromStart);
            const uint64_t byteCount = fileSize - end;
            // A damaged set-up must not send the page stream past the file.
            if (m_info.pageSize == 0) throw vorn::Exception(String("The setup gives a page size of 0."));
            // At least one page with its check bytes must fit: 2048 + 64 needs 2112 bytes. The sum
            // is made in 64 bits so that it cannot wrap.
            if (uint64_t(m_info.pageSize) + m_info.eccSize > byteCount)
                throw vorn::Exception(String("The setup's pages (%0 + %1 bytes) do not fit the %2 bytes of log data.")
                                          .arg(uint64_t(m_info.pageSize))
                                          .arg(uint64_t(m_info.eccSize))
                                          .arg(byteCount));
            vorn::ECCStream run(input, vorn::ECCStream::Layout{m_info.pageSize, m_info.eccSize, byteCount}, this);
            // The pages' data without their check bytes: what the records
            // will share.
            if (m_decoder)
                m_decoder->expectData(byteCount / (uint64_t(m_info.pageSize) + m_info.eccSize) * m_info.pageSize);
            // Has to come before decodeRun, because the run's first frame is worked out from
            // m_total, which decodeRun then raises.
            resetRun();
            // A run that returns false only gives a warning, and the beacons read so far are still
            // written. An unrecoverable page throws instead and ends the conversion without
            // saving.
            if (!decodeRun(run, byteCount)) report(String("Error processing one of the log runs."), Level::Warning);
            writeBeacons();
        }
        finish();
        result = save();
    } catch (const vorn::Exception& e) {
        report(String("Error processing data: %0").arg(e.message()), Level::Error);
        result = false;
    } catch (const std::exception& e) {
        report(String("Error processing data: %0").arg(String(String::FromUTF8(e.what()))), Level::Error);
        result = false;
    }
    closeAll();
    input.close();
    return result;
}

// Binds each reader to the first set-up item that passes all three match tests. A reader without a
// match keeps its defaults and still becomes a channel. The configured flag lets a second call
// pass over readers already done, so none is listed twice in m_channels.
void LoggerProcessor::configureRecords() {
    const Corvane5::Item logger = loggerItem();
    for (auto& [key, owned] : m_records) {
        DataReader& rec = *owned;
        if (rec.configured) continue;
        initRecordLookup(rec);
        rec.configured = true;
        if (logger && rec.searchType != 0) {
            int index = 0;
            for (auto child = logger.children(rec.searchType); child != std::default_sentinel; ++child, ++index) {
                Corvane5::Item item = *child;
                if (item.isDetached()) continue;
                if (itemMatchesRecord(item, rec, index) && itemKindMatches(item, rec) && itemValuesMatch(item, rec)) {
                    configureRecord(item, rec);
                    break;
                }
            }
        }
        // Multiplex channels are listed ahead of the record they belong to, and finish writes them
        // in that order. The pointers lead into the groups, so the channels must stay alive until
        // then.
        for (MultiplexGroup& group : rec.groups)
            for (auto& [value, channel] : group.channels) m_channels.push_back(channel.get());
        m_channels.push_back(&rec);
    }
}

// Only the low byte of the key is compared, so key 0x0812 matches an item with 0x12. The found
// flag matters because a missing value reads as 0, which would otherwise match a key such as
// 0x1200.
bool LoggerProcessor::itemMatchesRecord(const Corvane5::Item& item, const DataReader& rec, int) {
    bool found = false;
    if (rec.oneByteMatch) {
        const uint8_t value = item.getValue<uint8_t>(VID_RECORD_MATCH_BYTE, uint8_t(0), &found);
        return found && value == uint8_t(rec.key & 0xFF);
    }
    const uint16_t value = item.getValue<uint16_t>(ids::VID_RECORD_ID, uint16_t(0), &found);
    return found && value == (rec.key & 0xFF);
}

// For kinds 8 and 9 the item must also carry a selector: 0 goes with kind 8 and 1 with kind 9.
// Other kinds pass without it.
bool LoggerProcessor::itemKindMatches(const Corvane5::Item& item, const DataReader& rec) {
    const uint8_t kind = rec.kind();
    if (kind != 8 && kind != 9) return true;
    bool found = false;
    const uint8_t value = item.getValue<uint8_t>(VID_KIND_SELECT, uint8_t(0), &found);
    return found && value == (kind == 8 ? 0 : 1);
}

// Kinds 0x30 to 0x3F need an item with a byte length. For the rest, an item with a byte mask goes
// with a typed reader or kind 6, and one without a mask with an untyped reader.
bool LoggerProcessor::itemValuesMatch(const Corvane5::Item& item, const DataReader& rec) {
    const uint8_t kind = rec.kind();
    if (kind >= 0x30 && kind <= 0x3F) return item.hasValue(ids::VID_BYTE_LENGTH);
    if (item.hasValue(ids::VID_BYTE_MASK)) return rec.typed || kind == 6;
    return !rec.typed;
}

void LoggerProcessor::configureRecord(Corvane5::Item& item, DataReader& rec) {
    rec.setupItem = item;
    rec.name = item.getUtf16(ids::VID_NAME);
    rec.rate = stf::readRate(item, m_framePeriod);
    // Except for logger type 23, a rate group with the record's name overrides the rate read from
    // the item itself.
    if (m_loggerType != 23) {
        const Corvane5::Item group = loggerItem().findChild(ids::TID_RATE_GROUP, ids::VID_NAME, rec.name);
        if (group && !group.isDetached()) rec.rate = stf::readRate(group, m_framePeriod);
    }
    rec.byteMask = item.getValue<uint32_t>(ids::VID_BYTE_MASK, 0u);
    rec.byteLength = item.getValue<uint8_t>(ids::VID_BYTE_LENGTH, uint8_t(0));
    const uint8_t kind = rec.kind();
    // A typed reader has its sample size fixed by its key, so the set-up has to agree with it: the
    // byte length must be equal for kinds 0x30 to 0x3F, and the mask must not be 0 for the others.
    // A mismatch ends the conversion.
    if (rec.typed && kind >= 0x30 && kind <= 0x3F) {
        if (int32_t(rec.byteLength) != rec.sampleSize)
            throw vorn::Exception(String("Invalid VID_BYTE_LENGTH for TID_UBLOX_GPS_SOURCE \"%0\"").arg(rec.name));
    } else if (rec.typed && rec.byteMask == 0) {
        throw vorn::Exception(String("Invalid VID_BYTE_MASK (0) for TID_SOURCE \"%0\"").arg(rec.name));
    }
    // An untyped sample takes one byte for each bit set in the mask, up to the reader's maximum:
    // mask 0x17 has four bits set and gives 4 bytes.
    if (!rec.typed && rec.byteMask != 0)
        rec.sampleSize = std::min<int32_t>(std::popcount(rec.byteMask), int32_t(DataReader::kMaxSampleSize));
    // Runs after the mask has been read, since each multiplex channel's settings are worked out
    // against it.
    for (auto child = item.children(ids::TID_MULTIPLEX); child != std::default_sentinel; ++child) {
        Corvane5::Item multiplex = *child;
        if (multiplex.isDetached()) continue;
        rec.addMultiplexChannel(readMultiplexSettings(multiplex, rec.byteMask));
    }
}

// ---- the data run ----

void LoggerProcessor::resetRun() {
    // m_total counts whole sequences, so it is scaled to frames: after 5 sequences of 100 ticks
    // the run starts at frame 500.
    const uint32_t perSequence = m_decoder ? m_decoder->ticksPerSequence() : 1;
    m_runStartFrame = int64_t(m_total) * perSequence;
    m_frameOffset = 0;
    m_beacons.clear();
    m_beaconCount = 0;
    // -1 stands for no page seen yet, so the first page's block number is not taken for a change.
    m_block = -1;
    m_partialDone = false;
    m_haveIndexBeacon = false;
    m_pendingBlocks = 0;
    m_skipBlocks = false;
}

// Adds up the run's start, the offset, the whole sequences decoded and the tick within the current
// one. With a start of 500, an offset of -20, 3 sequences of 100 ticks and tick 7, the result is
// 787.
int64_t LoggerProcessor::frameIndexNow() const {
    if (!m_decoder) return m_runStartFrame + m_frameOffset;
    return m_runStartFrame + m_frameOffset + int64_t(m_decoder->completeSequences()) * m_decoder->ticksPerSequence() +
           m_decoder->currentTick();
}

// Multiplies in 128 bits before dividing, so that neither overflow nor early rounding spoils the
// result: 100 frames of 1/300 s give 333 ms.
uint32_t LoggerProcessor::framesToMs(int64_t frames) const {
    if (m_framePeriod.denominator == 0) return 0;
    const __int128 ms = __int128(frames) * m_framePeriod.numerator * 1000 / m_framePeriod.denominator;
    // A negative count wraps, and adding a beacon's own time wraps it back: -200 frames of 1/100 s
    // become 2^32 - 2000, and with a beacon time of 2500 the sum is 500.
    return uint32_t(uint64_t(ms));
}

// Feeds the run to the decoder page by page. False means there is no decoder, the page size is 0
// or the user cancelled.
bool LoggerProcessor::decodeRun(vorn::ECCStream& run, uint64_t byteCount) {
    if (!m_decoder) {
        report(String("Record sequence decoder was not created."), Level::Error);
        return false;
    }
    m_decoder->reset();
    const uint64_t pageBytes = uint64_t(m_info.pageSize) + m_info.eccSize;
    if (m_info.pageSize == 0) return false;
    // Only whole pages count, and only their data bytes: 10000 bytes in pages of 2048 + 64 hold 4
    // pages, so 8192 bytes are read.
    uint64_t remaining = byteCount / pageBytes * m_info.pageSize;
    std::vector<uint8_t> page(m_info.pageSize);
    while (remaining > 0) {
        if (remaining < page.size()) page.resize(std::size_t(remaining));
        if (!run.read(page.data(), uint32_t(page.size()))) throw vorn::Exception(String("Unrecoverable ECC error"));
        remaining -= page.size();
        decodePage(page.data(), page.size());
        if (isCancelled()) return false;
    }
    m_decoder->finish();
    // The sequences are added only after the last page, so a cancelled run leaves m_total as it
    // was.
    m_total += m_decoder->completeSequences();
    return true;
}

// A page starts with a two-byte block number, followed by 12-byte entries up to an 0xFFFF mark,
// then record data. decodeRun does not look at the result: a page left early is followed by the
// next one.
bool LoggerProcessor::decodePage(const uint8_t* data, std::size_t size) {
    ByteRange range{data, data + size};
    if (range.left() < 2) return false;
    const uint16_t block = le16(range.current);
    range.skip(2);
    if (m_block >= 0 && block != m_block && m_decoder) {
        // A new block number: the logger restarted its record sequence, and
        // the frame count goes on from the next whole sequence.
        m_decoder->finish();
        m_frameOffset = 0;
    }
    m_block = block;
    // The order is fixed: the beacons may bring the index beacon that tells skipPartialStartFrame
    // where the first whole sequence begins, and the decoder must start there.
    if (!readBeacons(range)) return false;
    if (!skipPartialStartFrame(range)) return false;
    m_decoder->decode(range);
    return true;
}

// The count goes on after the list is full, so that writeBeacons can report how many there were.
void LoggerProcessor::keepBeacon(const Beacon& beacon) {
    if (m_beacons.size() < kMaxBeacons) m_beacons.push_back(beacon);
    ++m_beaconCount;
}

bool LoggerProcessor::readBeacons(ByteRange& range) {
    // Data blocks still owed from the page before come first. A header announcing 200 blocks needs
    // 2400 bytes, more than a 2048-byte page holds, so the rest follows the next page's block
    // number.
    if (m_pendingBlocks > 0 && !processDataBlocks(range)) return false;
    while (range.left() >= 12 && le16(range.current) != 0xFFFF) {
        Beacon beacon;
        std::memcpy(beacon.bytes.data(), range.current, 12);
        range.skip(12);
        // The beacon carries milliseconds in bytes 8 to 11; adding the current frame position
        // moves them onto the run's time line, so 40 ms at position 1500 ms becomes 1540.
        beacon.time = le32(beacon.bytes.data() + 8) + framesToMs(frameIndexNow());
        switch (beacon.type()) {
        case 8:
            // Type 8 beacons are remembered but not listed. When byte 5 differs from the last
            // one's, a beacon with 4 in byte 0 is added at the current position to mark the
            // change.
            if (m_haveIndexBeacon && m_indexBeacon.bytes[5] != beacon.bytes[5]) {
                Beacon restart;
                restart.bytes[0] = 4;
                restart.time = framesToMs(frameIndexNow());
                keepBeacon(restart);
            }
            m_indexBeacon = beacon;
            m_haveIndexBeacon = true;
            break;
        case 7: {
            // Kept before the blocks are read, because decodeDataBlock stamps their values with
            // this header's time. A nonzero byte 1 has the blocks passed over undecoded.
            m_blockHeader = beacon;
            m_pendingBlocks = le16(beacon.bytes.data() + 2);
            m_skipBlocks = beacon.bytes[1] != 0;
            if (!processDataBlocks(range)) return false;
            // Bytes 2 and 3 held the block count, but beaconDate reads them as month and day. They
            // are replaced with those of the last kept beacon, or with 1 and 1 if there is none.
            const bool any = !m_beacons.empty();
            beacon.bytes[2] = any ? m_beacons.back().bytes[2] : 1;
            beacon.bytes[3] = any ? m_beacons.back().bytes[3] : 1;
            keepBeacon(beacon);
            break;
        }
        default: keepBeacon(beacon); break;
        }
        if (isCancelled()) return false;
    }
    // Record data begins only behind the 0xFFFF mark. A page that ends before it has no record
    // data to decode.
    if (range.left() < 2 || le16(range.current) != 0xFFFF) return false;
    range.skip(2);
    return true;
}

bool LoggerProcessor::processDataBlocks(ByteRange& range) {
    // Only whole 12-byte blocks are taken. What does not fit stays counted in m_pendingBlocks for
    // the next page, and skipped blocks are counted down too, so the reading position stays right.
    while (range.left() > 11 && m_pendingBlocks > 0) {
        const uint8_t* block = range.current;
        range.skip(12);
        --m_pendingBlocks;
        if (!m_skipBlocks) decodeDataBlock(block);
        if (isCancelled()) return false;
    }
    return true;
}

// A block packs two-byte keys, each followed by a value whose width comes from the key, so three
// pairs with two-byte values fill its 12 bytes. Key 0, an invalid kind or a value that would run
// past the block ends it.
void LoggerProcessor::decodeDataBlock(const uint8_t* block) {
    std::size_t at = 0, available = 12;
    while (available > 1) {
        const uint16_t key = le16(block + at);
        at += 2;
        available -= 2;
        if (key == 0 || !isValidKind(keyKind(key))) return;
        const std::size_t width = std::size_t(keySampleSize(key));
        if (width > available) return;
        DirectRecord& direct = directRecord(key);
        uint8_t time[4];
        const uint32_t ms = m_blockHeader.time;
        for (int i = 0; i < 4; ++i) time[i] = uint8_t(ms >> (8 * i));
        // Time and value are appended as a pair, so the nth time always belongs to the nth value.
        // The time's bytes go in lowest first.
        direct.time.append(time, 4);
        direct.value.append(block + at, int32_t(width));
        at += width;
        available -= width;
    }
}

// Creates the pair of readers for a key on first use. An unnamed key 0x1A2B gives values named
// "~Z:1A2B" and times named "~T:~Z:1A2B".
LoggerProcessor::DirectRecord& LoggerProcessor::directRecord(uint16_t key) {
    std::unique_ptr<DirectRecord>& slot = m_direct[key];
    if (!slot) {
        slot = std::make_unique<DirectRecord>();
        // Looked up with find instead of record(), so that asking for a name does not create a
        // reader.
        const auto declared = m_records.find(key);
        const String base =
            declared != m_records.end() && !declared->second->name.empty() ? declared->second->name : hexKey(key);
        slot->value.key = key;
        slot->value.name = String("~Z:") + base;
        slot->value.rate = SampleRate(SampleRate::Variable);
        slot->value.sampleSize = keySampleSize(key);
        // One mask bit for each byte of the sample: a size of 4 gives 15.
        slot->value.byteMask = (1u << slot->value.sampleSize) - 1;
        slot->time.key = key;
        slot->time.name = String("~T:") + slot->value.name;
        slot->time.sampleSize = 4;
        slot->time.byteMask = 15;
    }
    return *slot;
}

// Drops the tail of a sequence that was already under way when the data began. It waits for an
// index beacon and, once the tail is passed, does nothing until the next resetRun.
bool LoggerProcessor::skipPartialStartFrame(ByteRange& range) {
    if (m_partialDone || !m_haveIndexBeacon) return true;
    const uint32_t offset = le32(m_indexBeacon.bytes.data() + 1);
    if (offset == 0) {
        m_partialDone = true;
        return true;
    }
    if (!m_decoder) throw vorn::Exception(String("skipPartialStartFrame: null decoder_"));
    const uint32_t cycle = m_decoder->bytesPerSequence();
    if (offset > cycle) throw vorn::Exception(String("Invalid offset in data index beacon (larger than frame size)"));
    // The offset tells how far into a sequence the data begins: with 100 bytes per sequence and an
    // offset of 30, the next whole one starts 70 bytes on. An offset above the sequence size was
    // refused, so this cannot wrap.
    const std::size_t skip = cycle - offset;
    if (range.left() < skip) {
        range.current = range.end;
        return true;
    }
    range.skip(skip);
    m_partialDone = true;
    // The beacon's time in frames: (milliseconds / 1000) / frame period.
    const __int128 frames = m_framePeriod.numerator == 0
                                ? 0
                                : __int128(m_indexBeacon.time) * m_framePeriod.denominator /
                                      (__int128(1000) * m_framePeriod.numerator);
    // With a frame period of 1/100 s, a beacon time of 2000 ms is 200 frames; if the offset lies
    // at tick 7, the frame offset becomes -207. The overflow error ends the conversion in
    // processCombinedFile.
    const __int128 start = frames + m_decoder->tickAtOffset(offset);
    if (start < 0 || start > __int128(UINT32_MAX)) throw std::overflow_error("bad numeric conversion: positive overflow");
    m_frameOffset = -int64_t(start);
    return true;
}

// ---- writing ----

void LoggerProcessor::writeBeacons() {
    Corvane5::Item logger = loggerItem();
    if (!logger) return;
    const std::size_t present = logger.childCount(ids::TID_RUN_RECORD);
    // Beacons already in the set-up use up part of the limit. The test keeps the unsigned
    // subtraction from wrapping when they fill it.
    std::size_t room = present >= kMaxBeacons ? 0 : kMaxBeacons - present;
    if (present + m_beaconCount > kMaxBeacons) {
        report(String("Attempting to insert an excessive beacon count %0.  Truncating to %1")
                   .arg(uint64_t(present + m_beaconCount))
                   .arg(uint64_t(std::max(present, kMaxBeacons))));
    }
    for (const Beacon& beacon : m_beacons) {
        if (room == 0) break;
        --room;
        Corvane5::Item item = appendOrThrow(logger, ids::TID_RUN_RECORD);
        const uint8_t type = beacon.type();
        BeaconDate date = beaconDate(beacon);
        // Only the calendar date is converted; the running time in milliseconds is written
        // unchanged.
        if (timeZoneConverter) timeZoneConverter(date);
        item.setValue<uint16_t>(VID_BEACON_MS, date.milliseconds);
        item.setValue<uint8_t>(VID_BEACON_SECOND, date.second);
        item.setValue<uint8_t>(VID_BEACON_MINUTE, date.minute);
        item.setValue<uint8_t>(VID_BEACON_HOUR, date.hour);
        item.setValue<uint8_t>(VID_BEACON_DAY, date.day);
        item.setValue<uint8_t>(VID_BEACON_MONTH, date.month);
        item.setValue<uint16_t>(VID_BEACON_YEAR, date.year);
        item.setValue<uint8_t>(VID_BEACON_TYPE, type);
        // Types above 31 are stored as kind 255, while the type value beside it keeps the original
        // number.
        item.setValue<uint8_t>(VID_BEACON_KIND, type > 31 ? uint8_t(255) : type);
        item.setValue<uint32_t>(ids::VID_TIME_MS, beacon.time);
    }
}

// Writes three items for each key: the times, the values, and a direct record that ties them
// together. Direct records already in the set-up are deleted first.
void LoggerProcessor::writeDirectRecords() {
    Corvane5::Item logger = loggerItem();
    if (!logger) return;
    logger.deleteChildren(TID_DIRECT_RECORD);
    for (auto& [key, direct] : m_direct) {
        Corvane5::Item time = appendOrThrow(logger, ids::TID_DATA);
        time.setUtf16(ids::VID_NAME, direct->time.name);
        // The times need their UUID before the direct record is written, because its reference
        // names them by it.
        stf::writeUuid(time, direct->timeId);
        direct->time.store(time);
        Corvane5::Item values = appendOrThrow(logger, ids::TID_DATA);
        values.setUtf16(ids::VID_NAME, direct->value.name);
        direct->value.store(values);
        // Only the values count towards the total; their times are not counted as samples.
        m_sampleTotal += direct->value.sampleCount();
        Corvane5::Item item = appendOrThrow(logger, TID_DIRECT_RECORD);
        item.setUtf16(ids::VID_NAME, direct->value.name);
        stf::writeUuid(item, direct->id);
        item.setValue<uint16_t>(ids::VID_SOURCE_KIND, uint16_t(254));
        item.setValue<int32_t>(ids::VID_RATE_US, -1);
        item.setValue<uint8_t>(ids::VID_BYTE_LENGTH, uint8_t(direct->value.sampleSize));
        item.setValue<uint32_t>(ids::VID_BYTE_MASK, direct->value.byteMask);
        item.createReference(REF_DIRECT_TIME, ids::VID_UUID, time);
        // Kept for renewDerivedOutputs, which refers to it and therefore has to run after this
        // loop.
        direct->item = item;
    }
    renewDerivedOutputs();
}

DataReader* LoggerProcessor::channelRecordOf(Corvane5::Item item) const {
    // An output names its record through the source it reads; a short
    // chain of source references is followed, never a loop.
    for (int hop = 0; hop < 16 && item && !item.isDetached(); ++hop) {
        // m_channels also holds the multiplex channels, so an output can lead to one of those.
        // Channels that found no set-up item are passed over.
        for (DataReader* rec : m_channels)
            if (rec->setupItem && rec->setupItem == item) return rec;
        item = item.reference(ids::REF_SOURCE);
    }
    return nullptr;
}

// Gives each output whose record has direct values a second output that reads them. Those left
// from an earlier conversion are known by their "~Z:" name and removed first, so they do not pile
// up. Both lists are gathered before anything is changed, as the tree must not be altered while
// its children are being walked.
void LoggerProcessor::renewDerivedOutputs() {
    Corvane5::Item logger = loggerItem();
    std::vector<Corvane5::Item> stale, outputs;
    for (const Corvane5::Item& output : logger.children(ids::TID_OUTPUT)) {
        if (output.getUtf16(ids::VID_NAME).StartsWith("~Z:"))
            stale.push_back(output);
        else
            outputs.push_back(output);
    }
    for (Corvane5::Item& item : stale) item.remove();
    for (Corvane5::Item& source : outputs) {
        bool found = false;
        const uint16_t index = source.getValue<uint16_t>(VID_OUTPUT_INDEX, uint16_t(0), &found);
        if (!found || index > 0x7FFF) continue;
        const DataReader* rec = channelRecordOf(source);
        if (!rec) continue;
        // An output whose record received no direct values gets no derived output.
        const auto direct = m_direct.find(rec->key);
        if (direct == m_direct.end() || !direct->second->item) continue;
        Corvane5::Item derived = appendOrThrow(logger, ids::TID_OUTPUT);
        derived.setUtf16(ids::VID_NAME, String("~Z:") + source.getUtf16(ids::VID_NAME));
        stf::writeUuid(derived, vorn::Uuid(vorn::Uuid::Create));
        derived.setValue<uint8_t>(VID_OUTPUT_FLAG, uint8_t(0));
        derived.setValue<int32_t>(ids::VID_RATE_US, -1);
        // The sensor is referred to by its UUID if it has one, otherwise by its name.
        if (const Corvane5::Item sensor = source.reference(ids::REF_SENSOR))
            derived.createReference(ids::REF_SENSOR, sensor.hasValue(ids::VID_UUID) ? ids::VID_UUID : ids::VID_NAME,
                                    sensor);
        derived.createReference(ids::REF_SOURCE, ids::VID_UUID, direct->second->item);
        if (!source.hasValue(ids::VID_UUID)) stf::writeUuid(source, vorn::Uuid(vorn::Uuid::Create));
        source.createReference(REF_DERIVED_OUTPUT, ids::VID_UUID, derived);
    }
}

// Removes any kind item that came with the set-up, so that exactly one remains.
void LoggerProcessor::writeFileKind() {
    const Corvane5::Item root = m_session.root();
    root.deleteChildren(ids::TID_FILE_KIND);
    Corvane5::Item kind = appendOrThrow(root, ids::TID_FILE_KIND);
    kind.setUtf8(ids::VID_UUID, kStfFileKind);
}

// Writes the results into the set-up's tree after the run. The notes come last because they take
// in the totals gathered by the steps before them.
void LoggerProcessor::finish() {
    const uint64_t ticks = m_decoder ? uint64_t(m_total) * m_decoder->ticksPerSequence() : m_total;
    const vorn::Rational runTime = vorn::Rational(int64_t(ticks), 1) * m_framePeriod;
    Corvane5::Item logger = loggerItem();
    if (!logger) throw vorn::Exception(String("Invalid logger type in setup file."));
    if (!m_channels.empty()) {
        // Multiplied in 128 bits and then clamped to what 32 bits can hold: 1000 ticks of 1/100 s
        // give 10000 ms.
        const int64_t ms = runTime.denominator == 0 ? 0 : int64_t(__int128(runTime.numerator) * 1000 / runTime.denominator);
        logger.setValue<uint32_t>(ids::VID_TIME_MS, uint32_t(std::clamp<int64_t>(ms, 0, UINT32_MAX)));
        // Both loops use the same limit of 65535, so each data item written has its rate group.
        const std::size_t count = std::min<std::size_t>(m_channels.size(), 0xFFFF);
        for (std::size_t i = 0; i < count; ++i) {
            if (isCancelled()) return;
            DataReader& rec = *m_channels[i];
            Corvane5::Item data = appendOrThrow(logger, ids::TID_DATA);
            rec.store(data);
            data.setUtf16(ids::VID_NAME, rec.name);
            data.setValue<int64_t>(ids::VID_START_TICK, rec.startTick);
            m_sampleTotal += rec.sampleCount();
        }
        // The old groups are removed only now, because configureRecord still took rates from them.
        logger.deleteChildren(ids::TID_RATE_GROUP);
        for (std::size_t i = 0; i < count; ++i) {
            DataReader& rec = *m_channels[i];
            Corvane5::Item group = appendOrThrow(logger, ids::TID_RATE_GROUP);
            group.setUtf16(ids::VID_NAME, rec.name);
            group.setValue<uint8_t>(ids::VID_NARROW, uint8_t(0));
            stf::writeRate(group, rec.rate, vorn::Rational(1, 1000));
        }
    }
    // Has to come before setTotalSamples, since it adds the direct values to m_sampleTotal.
    if (!m_direct.empty()) writeDirectRecords();
    m_notes->setLoggerTypeCode(m_loggerType);
    // Truncating: a frame period such as 1/3 s has no whole nanosecond count.
    m_notes->setRunTime(ToTimestamp(runTime));
    m_notes->setTotalSamples(m_sampleTotal);
    if (isCancelled()) return;
    writeDocumentNotes();
    writeFileKind();
}

// The notes are already in the tree by now, so messages from here reach the signal but not the
// saved document.
bool LoggerProcessor::save() {
    report(String("Writing file (this may take a moment)..."));
    const int code = m_session.save(m_output);
    progress(1.0);
    // A save counts as good only if both its return code and the session's last error are 0.
    if (code != 0 || m_session.lastError() != 0) {
        report(String("Corvane Error: %0").arg(m_session.lastErrorText()), Level::Error);
        return false;
    }
    return true;
}

}  // namespace yev::logger
