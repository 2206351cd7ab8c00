#pragma once
// The record order given as a table of record keys: 0x00FF closes a frame,
// 0xFFFF ends the table. Set-ups that list every frame's records take this
// decoder instead of rate codes.

#include "logdata/formats/ChannelSequenceDecoder.h"

#include <cstdint>
#include <vector>

namespace yev::logger {

class ChannelSequenceDecoderTable : public ChannelSequenceDecoder {
public:
    static constexpr uint16_t kEndOfFrame = 0x00FF;
    static constexpr uint16_t kEndOfTable = 0xFFFF;
    using RecordSource = ChannelSequenceDecoderCompact::RecordSource;

    // Throws vorn::Exception "Unknown record table entry: 0x%0" for an
    // entry of no valid record kind.
    ChannelSequenceDecoderTable(const RecordSource& records, const std::vector<uint16_t>& table);

    void reset() override;
    void finish() override;
    void decode(ByteRange& range) override;
    uint16_t currentTick() const override;
    uint16_t tickAtOffset(uint32_t offset) const override;
    uint32_t completeSequences() const override { return m_complete; }
    uint32_t ticksPerSequence() const override { return m_frames; }
    uint32_t bytesPerSequence() const override { return m_bytesPerSequence; }

    std::size_t positions() const { return m_entries.size(); }
    uint16_t keyAt(std::size_t position) const { return m_entries[position].record->key; }
    uint16_t frameAt(std::size_t position) const { return m_entries[position].frame; }
    uint32_t offsetAt(std::size_t position) const { return m_entries[position].offset; }

private:
    struct Entry {
        DataReader* record;
        uint16_t frame;
        uint32_t offset;
        std::size_t size;
    };
    std::vector<Entry> m_entries;
    uint32_t m_frames = 0;
    uint32_t m_bytesPerSequence = 0;
    uint32_t m_complete = 0;
    std::size_t m_position = 0;
};

}  // namespace yev::logger
