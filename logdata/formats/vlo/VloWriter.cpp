/*
 * Writes sampled channels, markers and notes as streams of one CompoundFile. VloWriter owns the
 * file and the channel writers; a channel writer holds raw pointers into that file, so channels
 * have to be closed before the file goes. A sample passes through writeSample into the data
 * stream, and startEntry adds a position record to the format stream when a block begins. A
 * sample's time is its block's tick plus the offset stored before the value, unless the offset
 * size is 0.
 */
#include "logdata/formats/vlo/VloWriter.h"

#include "framework/core/RationalU64.h"
#include "framework/services/system/Uuid.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace vorn {

namespace {

// Lowest byte first: 0x1234 at width 2 gives 34 12. Bytes above the width are dropped silently, so
// the caller must pick a width that holds the value.
void putLe(uint8_t* out, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The buffer limits width to 8.
bool writeLe(CompoundFile::Writer& stream, uint64_t value, int width) {
    uint8_t bytes[8];
    putLe(bytes, value, width);
    return stream.write(bytes, static_cast<uint64_t>(width));
}

}  // namespace

bool writeUtf16String(CompoundFile::Writer& stream, const String& text) {
    const std::vector<uint8_t> bytes = encodeUtf16String(text);
    return stream.write(bytes.data(), bytes.size());
}

// ---- channel writer ----

VloChannelWriter::VloChannelWriter(const VloChannelSpec& spec) : m_spec(spec), m_valueSize(spec.typeCode & 0xF) {}

VloChannelWriter::~VloChannelWriter() { close(); }

// Can be called again for another file. The reduced period and the resolved offset size are stored
// back into m_spec, so a later open starts from those.
bool VloChannelWriter::open(CompoundFile& file) {
    close();
    char base[33];
    Uuid::createPacked(base);
    const std::string formatName = std::string(base) + kVloFormatSuffix;
    const std::string dataName = std::string(base) + kVloDataSuffix;
    CompoundFile::Writer* format = file.createStream(formatName.c_str(), 4096);
    CompoundFile::Writer* data = format ? file.createStream(dataName.c_str(), 4096) : nullptr;
    if (!format || !data) {
        // m_file is not set yet, so close() would not release this stream.
        if (format) file.closeStream(format);
        return false;
    }
    // Set before the period check, so that close() still releases both streams after the
    // exception.
    m_file = &file;
    m_format = format;
    m_data = data;
    m_base = base;
    m_blockTick = 0;
    m_newBlockNeeded = true;
    m_entryOpen = false;

    RationalU64 period(m_spec.tickNumerator, m_spec.tickDenominator);
    if (period.numerator == 0 || period.denominator == 0) throw std::runtime_error("gcd: x and y must be positive");
    // Reduced first because the version choice below looks for a numerator of 1: 10/1000 becomes
    // 1/100.
    period.normalise();
    m_spec.tickNumerator = period.numerator;
    m_spec.tickDenominator = period.denominator;
    const auto rate = static_cast<uint32_t>(period.denominator & 0xFFFFFFFFu);
    if (m_spec.offsetSize == kVloAutomaticOffsetSize) m_spec.offsetSize = rate < 1001 ? 2 : 4;
    const uint8_t o = m_spec.offsetSize;
    // The largest offset that fits: 65535 for 2 bytes. Eight bytes are a case of their own because
    // shifting a 64-bit value by 64 is undefined.
    m_maxOffset = o == 0 ? 0 : (o >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * o)) - 1);

    // Version 1 stores the period only as a 32-bit rate, so it needs the form 1/n with n below
    // 2^32. A period of 3/1000, or an offset size of 0, takes version 2, which appends both terms
    // in full.
    const bool v1 = period.numerator == 1 && (period.denominator >> 32) == 0 && o != 0;
    const uint32_t structureSize = v1 ? kVloStructureSizeV1 : kVloStructureSizeV2;
    bool ok = m_format->write(kVloChannelSignature, kVloChannelSignatureSize);
    ok = ok && writeLe(*m_format, v1 ? 1 : 2, 4);
    ok = ok && writeUtf16String(*m_format, m_spec.description);
    ok = ok && writeLe(*m_format, m_spec.typeCode, 4);
    ok = ok && writeLe(*m_format, structureSize, 4);
    ok = ok && writeLe(*m_format, rate, 4);
    ok = ok && writeLe(*m_format, o, 4);
    ok = ok && writeLe(*m_format, m_valueSize, 4);
    if (!v1) {
        ok = ok && writeLe(*m_format, period.numerator, 8);
        ok = ok && writeLe(*m_format, period.denominator, 8);
    }
    ok = ok && writeLe(*m_format, 0, 4);  // position-record version
    m_format->finalize();
    if (ok && o == 0) {
        // A fixed-rate channel has one block for the whole run.
        ok = startEntry(0, m_data->position());
        m_newBlockNeeded = false;
    }
    return ok;
}

bool VloChannelWriter::writeSample(uint64_t tick, const void* value) {
    if (!m_data) return false;
    bool newBlock = m_newBlockNeeded;
    uint64_t offset = 0;
    const uint8_t o = m_spec.offsetSize;
    if (!newBlock && o != 0) {
        // An earlier tick gets offset 0; the unsigned difference would wrap to a huge number and
        // force a new block.
        offset = tick >= m_blockTick ? tick - m_blockTick : 0;
        // With 2-byte offsets and a block at tick 1000, tick 66535 still fits as 65535, while tick
        // 66536 opens a new block at offset 0.
        if (offset > m_maxOffset) {
            offset = 0;
            newBlock = true;
        }
    }
    // Taken before the sample is written, so that the position record points at the sample's first
    // byte.
    const uint64_t position = m_data->position();
    if (o != 0 && !writeLe(*m_data, offset, o)) return false;
    if (!m_data->write(value, m_valueSize)) return false;
    if (newBlock && !startEntry(tick, position)) return false;
    m_newBlockNeeded = false;
    return true;
}

// One record is 24 bytes: tick, data position and four 16-bit range words.
bool VloChannelWriter::startEntry(uint64_t tick, uint64_t dataPosition) {
    if (!m_format) return false;
    finishEntry();
    // The whole record goes out at once, range words included (they are only
    // ever the initial registers), so that a log cut short after this commit
    // holds whole records: a record without its range words would shift every
    // later one and leave the block's samples under the previous block's time.
    bool ok = writeLe(*m_format, tick, 8) && writeLe(*m_format, dataPosition, 8);
    // Only the low halves are stored, so the initial registers go out as FFFF, 0000, FFFF, 0000.
    for (int i = 0; i < 4 && ok; ++i) ok = writeLe(*m_format, m_range[i] & 0xFFFF, 2);
    m_blockTick = tick;
    m_entryOpen = ok;
    m_format->finalize();
    return ok;
}

void VloChannelWriter::finishEntry() {
    // Tracked by its own flag: the record stays open while the next sample
    // asks for a new block.
    if (!m_entryOpen || !m_format) return;
    m_entryOpen = false;
    m_data->finalize();
    m_format->finalize();
    m_range[0] = 0xFFFFFFFF;
    m_range[1] = 0;
    m_range[2] = 0x7FFFFFFF;
    m_range[3] = 0x80000000;
}

// m_file is the guard: a second call, such as the destructor's, does nothing. The file must still
// exist here, because it closes the streams.
void VloChannelWriter::close() {
    if (!m_file) return;
    finishEntry();
    m_file->closeStream(m_data);
    m_file->closeStream(m_format);
    m_data = nullptr;
    m_format = nullptr;
    m_file = nullptr;
}

// ---- file writer ----

VloWriter::VloWriter() = default;

VloWriter::~VloWriter() { close(); }

bool VloWriter::open(const String& path) {
    auto file = std::make_unique<CompoundFile>();
    // Write failures (a full disk) come back as false results, not exceptions.
    file->setThrowOnError(false);
    // The new file is made before the old one is touched, so a failure leaves the current log
    // open.
    if (!file->create(path)) return false;
    if (m_file) {
        // Channels hand back their streams while the old file is alive; the assignment below
        // destroys it.
        for (auto& channel : m_channels) channel->close();
        m_file->close();
    }
    m_file = std::move(file);
    m_path = path;
    // These pointed into the old file. Markers and notes get new streams at their next write.
    m_markers = m_notes = m_ecuInfo = nullptr;
    for (auto& channel : m_channels) channel->open(*m_file);
    return true;
}

// Channels are only appended, so an index stays valid until close() empties the list.
std::size_t VloWriter::addChannel(const VloChannelSpec& spec) {
    m_channels.push_back(std::make_unique<VloChannelWriter>(spec));
    if (m_file) m_channels.back()->open(*m_file);
    return m_channels.size() - 1;
}

void VloWriter::writeMarker(const VloMarker& marker) {
    if (!m_file) return;
    // Made at the first marker, so a log without markers has no such stream. The signature and a
    // 4-byte zero are written once, ahead of the records.
    if (!m_markers) {
        m_markers = m_file->createStream(kVloMarkersStream, 4096);
        if (!m_markers) return;
        m_markers->write(kVloMarkerSignature, kVloMarkerSignatureSize);
        writeLe(*m_markers, 0, 4);
    }
    writeLe(*m_markers, marker.timeMs, 8);
    writeLe(*m_markers, marker.word1, 4);
    writeLe(*m_markers, marker.word2, 4);
    writeUtf16String(*m_markers, marker.text);
    m_markers->finalize();
}

void VloWriter::writeNotes(const String& text) {
    if (!m_file) return;
    if (!m_notes) m_notes = m_file->createStream(kVloNotesStream, 4096);
    if (!m_notes) return;
    // Another call appends a further counted text; it does not replace the earlier one.
    writeUtf16String(*m_notes, text);
    m_notes->finalize();
}

CompoundFile::Writer* VloWriter::createEcuInfoStream() {
    if (!m_file) return nullptr;
    m_ecuInfo = m_file->createStream(kVloEcuInfoStream, 1024);
    return m_ecuInfo;
}

// Drops the channels as well, whereas open() keeps them and opens them again in the new file.
void VloWriter::close() {
    for (auto& channel : m_channels) channel->close();
    m_channels.clear();
    if (!m_file) return;
    // The file's close commits and closes the markers, notes and ecu_info streams.
    m_file->close();
    m_file.reset();
    m_markers = m_notes = m_ecuInfo = nullptr;
}

bool VloWriter::flush() { return m_file && m_file->flush(); }

}  // namespace vorn
