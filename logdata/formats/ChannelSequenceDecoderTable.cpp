/*
 * Splits a byte stream into samples by walking a fixed cycle of record entries built from a key
 * table. The constructor lays out the entries, and reset() fixes their sizes and offsets, which
 * decode() and tickAtOffset() rely on. The position in the cycle outlives a decode() call, so a
 * range may end anywhere, even inside a sample. finish() then drops whatever the last cycle left
 * incomplete.
 */
#include "logdata/formats/ChannelSequenceDecoderTable.h"

#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <algorithm>

namespace yev::logger {

ChannelSequenceDecoderTable::ChannelSequenceDecoderTable(const RecordSource& records,
                                                         const std::vector<uint16_t>& table) {
    // For keys A and B, the table A, B, 0x00FF, A, 0xFFFF gives entries in frames 0, 0 and 1, and
    // m_frames 2.
    uint32_t frame = 0;
    bool frameOpen = false;
    for (const uint16_t entry : table) {
        if (entry == kEndOfTable) break;
        if (entry == kEndOfFrame) {
            ++frame;
            frameOpen = false;
            continue;
        }
        if (!isValidKind(keyKind(entry)))
            throw vorn::Exception(vorn::String("Unknown record table entry: 0x%0").arg(unsigned(entry), 0, 16));
        // Only the record's address is kept, so the records must outlive this decoder.
        m_entries.push_back(Entry{&records(entry), uint16_t(frame), 0, 0});
        frameOpen = true;
    }
    // A last frame without its own end still counts.
    m_frames = frame + (frameOpen ? 1 : 0);
    reset();
}

void ChannelSequenceDecoderTable::reset() {
    m_position = 0;
    m_complete = 0;
    m_bytesPerSequence = 0;
    // Sizes are taken again here: a record's size is final only once the
    // set-up configured it.
    for (Entry& e : m_entries) {
        // A negative size becomes 0: the entry keeps its place but takes no bytes. Sizes 2, 0, 4
        // give offsets 0, 2, 2 and a cycle of 6 bytes.
        e.size = std::size_t(std::clamp<int32_t>(e.record->sampleSize, 0, int32_t(DataReader::kMaxSampleSize)));
        e.offset = m_bytesPerSequence;
        m_bytesPerSequence += uint32_t(e.size);
    }
}

void ChannelSequenceDecoderTable::decode(ByteRange& range) {
    // A cycle without bytes would never consume the range.
    if (m_entries.empty() || m_bytesPerSequence == 0) {
        range.current = range.end;
        return;
    }
    while (!range.empty()) {
        Entry& e = m_entries[m_position];
        bool done = true;
        if (e.size != 0) {
            // A sample already begun must go on through readBytes(), even when enough bytes are
            // left for a whole one.
            if (range.left() >= e.size && !e.record->hasPartialSample()) {
                e.record->takeWhole(range.current);
                range.current += e.size;
            } else {
                done = e.record->readBytes(range);
            }
        }
        // The position moves only after a finished sample, so the next range resumes at the same
        // entry.
        if (done && ++m_position == m_entries.size()) {
            m_position = 0;
            ++m_complete;
        }
    }
}

void ChannelSequenceDecoderTable::finish() {
    if (m_entries.empty()) return;
    DataReader& current = *m_entries[m_position].record;
    if (current.hasPartialSample()) current.discardPartial();
    // Undoes the open cycle's entries last first; a record listed twice is rolled back twice.
    // m_complete stays, as it counts whole cycles only.
    for (std::size_t p = m_position; p > 0; --p) m_entries[p - 1].record->rollback();
    m_position = 0;
}

uint16_t ChannelSequenceDecoderTable::currentTick() const {
    return m_entries.empty() ? 0 : m_entries[m_position].frame;
}

uint16_t ChannelSequenceDecoderTable::tickAtOffset(uint32_t offset) const {
    for (std::size_t p = 0; p < m_entries.size(); ++p) {
        if (m_entries[p].offset == offset) return m_entries[p].frame;
        // p is at least 1 here, since the first entry's offset is 0.
        if (m_entries[p].offset > offset) return m_entries[p - 1].frame;
    }
    return uint16_t(m_frames);
}

}  // namespace yev::logger
