#pragma once
// The samples of a data logger's record stream. A logger writes samples
// back to back without headers; its set-up fixes the order in which the
// records follow one another, and a sequence decoder cuts the stream into
// samples by walking that order. Each record's samples are gathered by one
// DataReader, which keeps them in memory up to about 1 MiB (128 KiB for a
// record told it will outgrow that) and in a temporary file beyond, can
// take back the last sample, routes samples of multiplexed records to
// their channels and finally writes them into a store item.

#include "ecu/session/base/Corvane5.h"
#include "framework/core/FileStream.h"
#include "framework/core/Rational64.h"
#include "framework/core/String.h"
#include "logdata/files/SampleRate.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace yev::logger {

// A record key: low byte the record's index within its kind, high byte the
// kind. Kinds 0x10 to 0x3F are typed: the kind gives the sample size.
inline constexpr uint8_t keyKind(uint16_t key) { return uint8_t(key >> 8); }
inline constexpr bool isTypedKind(uint8_t kind) { return kind >= 0x10 && kind <= 0x3F; }
inline constexpr bool isValidKind(uint8_t kind) { return kind <= 9 || isTypedKind(kind); }
// (kind AND 7) + 1 bytes for a typed kind, 2 for every other.
inline constexpr int32_t keySampleSize(uint16_t key) {
    return isTypedKind(keyKind(key)) ? (keyKind(key) & 7) + 1 : 2;
}

// The bytes of one page still to decode.
struct ByteRange {
    const uint8_t* current = nullptr;
    const uint8_t* end = nullptr;
    std::size_t left() const { return std::size_t(end - current); }
    bool empty() const { return current >= end; }
    // Steps over n bytes; fewer left is a damaged stream, not a short read.
    void skip(std::size_t n);
};

// One TID_MULTIPLEX item of a source: a channel carried inside another
// record and told apart by a selector field.
struct MultiplexChannelSettings {
    vorn::String name;
    uint32_t byteMask = 0;
    int32_t bitPosition = 0;
    int32_t width = 0;
    uint32_t selector = 0;
    bool byteOrder = true;
};
// Reads the settings of a multiplex item; without its own byte mask the
// item gets the carrier's, written into it.
MultiplexChannelSettings readMultiplexSettings(Corvane5::Item& item, uint32_t carrierMask);

// Copies a sample of 1 to 32 bytes; the usual widths compile to one move.
inline void copySample(uint8_t* to, const uint8_t* from, std::size_t n) {
    switch (n) {
    case 1: to[0] = from[0]; return;
    case 2: std::memcpy(to, from, 2); return;
    case 4: std::memcpy(to, from, 4); return;
    case 8: std::memcpy(to, from, 8); return;
    default: std::memcpy(to, from, n); return;
    }
}

// The samples of a record kept in memory: appends of a few bytes at a time
// without the per-call work of a vector's insert.
class SampleBuffer {
public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const uint8_t* data() const { return m_data.get(); }
    void clear() { m_size = 0; }
    // Only ever shrinks.
    void shrinkTo(std::size_t size) { m_size = std::min(size, m_size); }
    // Room for n more bytes after the held ones, written by the caller and
    // then taken with grownTo.
    uint8_t* room(std::size_t n) {
        if (m_capacity - m_size < n) grow(n);
        return m_data.get() + m_size;
    }
    void grownTo(std::size_t size) { m_size = std::min(size, m_capacity); }
    // The capacity the buffer takes at once once it passes 64 KiB (it is
    // on its way to what its record holds before writing it out).
    void setFullCapacity(std::size_t capacity) { m_full = capacity; }
    void append(const uint8_t* bytes, std::size_t n) {
        const std::size_t size = m_size;
        if (m_capacity - size < n) grow(n);
        copySample(m_data.get() + size, bytes, n);
        m_size = size + n;
    }

private:
    void grow(std::size_t n);

    std::unique_ptr<uint8_t[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_full = std::size_t(1) << 20 | std::size_t(64) * 1024;
};

class DataReader;

struct MultiplexGroup {
    std::map<uint32_t, std::unique_ptr<DataReader>> channels;
    int32_t bitPosition = 0;
    int32_t width = 0;  // 0: no selector
    uint8_t gatherMask = 0;
    bool byteOrder = true;
};

class DataReader {
public:
    static constexpr std::size_t kMaxSampleSize = 32;
    // Memory kept before a record moves to its temporary file.
    static constexpr std::size_t kSpillSize = 0xFFFFF;
    // Once spilled, the buffer is written out when it grows past this: its
    // memory was all taken before the spill, so it goes on taking as much
    // and a long record costs one write per MiB (the file system's work per
    // write, across a few dozen records' files, was more than the copy).
    static constexpr std::size_t kSpillBlock = 0xFFFFF;
    // What a record that is to outgrow its memory anyway holds before its
    // file, and between its writes there (see expectSpill).
    static constexpr std::size_t kEarlySpillBlock = 0x1FFFF;

    explicit DataReader(uint16_t key = 0xFFFF);
    ~DataReader();
    DataReader(const DataReader&) = delete;
    DataReader& operator=(const DataReader&) = delete;

    vorn::String name;
    SampleRate rate;
    uint16_t key = 0xFFFF;
    int32_t sampleSize = 2;
    uint32_t byteMask = 0;
    uint8_t byteLength = 0;
    bool swap = false;
    bool typed = false;
    bool configured = false;
    // Where the set-up item of the record is searched.
    bool oneByteMatch = false;
    bool nestedSearch = false;
    uint16_t searchType = 0;
    int64_t startTick = 0;
    // The set-up item the record was configured from; null when none.
    Corvane5::Item setupItem;
    std::vector<MultiplexGroup> groups;

    // Time stamps of a record that is not on the fixed sequence.
    struct TimeChannel {
        vorn::Rational first{1, 1};
        vorn::Rational second{1, 1};
        uint8_t byteLength = 4;
        std::unique_ptr<DataReader> reader;
    };
    std::unique_ptr<TimeChannel> timeChannel;

    uint8_t kind() const { return keyKind(key); }

    // Takes bytes of the range towards the current sample; true when that
    // completed a sample.
    bool readBytes(ByteRange& range);
    // A whole sample straight from the page (nothing of it assembled yet).
    // The common case, nothing to route, reverse or write out, stays inline:
    // it runs once for every sample of a log.
    void takeWhole(const uint8_t* bytes) {
        const std::size_t n = std::size_t(sampleSize);
        if (groups.empty() && !(swap && byteMask == 0) && n <= kMaxSampleSize &&
            (m_spill ? m_memory.size() <= m_spillBlock : m_memory.size() + n < m_spillSize)) {
            copySample(m_sample.data(), bytes, n);
            m_memory.append(bytes, n);
            m_hasLast = true;
            return;
        }
        takeWholeSlowly(bytes);
    }
    // Whether whole samples may be copied straight into the memory buffer
    // by a decoder (takeRoom, takeUpTo): nothing to route or reverse, and
    // a sample size a sample buffer holds.
    bool takesPlainSamples() const {
        return groups.empty() && !(swap && byteMask == 0) && sampleSize >= 0 &&
               std::size_t(sampleSize) <= kMaxSampleSize && m_assembled == 0;
    }
    // Room for n more bytes of whole samples, then the end of what was
    // written there: the last sample becomes the one to repeat, and the
    // buffer goes to the record's file as deliver would send it. Held
    // samples that would leave too little room go to the file first, so
    // the buffer never outgrows what deliver lets it hold.
    uint8_t* takeRoom(std::size_t n);
    void takeUpTo(const uint8_t* end);
    // A whole sample from elsewhere (multiplexing, direct records).
    void append(const void* bytes, int32_t count);
    void appendTimed(int64_t tick, const void* bytes, int32_t count);
    void repeatLast();
    // Undoes the sample in progress, else the last complete sample.
    void rollback();
    // Writes every sample as the item's data block, and the time channel
    // under it.
    void store(Corvane5::Item& item);
    DataReader& addMultiplexChannel(const MultiplexChannelSettings& settings);

    bool hasPartialSample() const { return m_assembled > 0; }
    void discardPartial() { m_assembled = 0; }
    uint64_t storedBytes() const { return m_spilled + m_memory.size(); }
    uint64_t sampleCount() const { return sampleSize > 0 ? storedBytes() / uint64_t(sampleSize) : 0; }
    bool hasSpilled() const { return !m_tempName.empty(); }
    // The record will hold more than its memory keeps (the decoder expects
    // as much from the size of the data): it goes to its file from its
    // first eighth of a MiB on, in writes of that size, rather than first
    // filling a MiB of memory. The samples and the file are the same; the
    // buffer is an eighth of the size, which a few dozen records' buffers
    // feel as memory touched for the first time (a fault per 4 KiB) and
    // as room in the processor's cache. Only while nothing is held yet.
    void expectSpill();
    bool spillsEarly() const { return m_spillSize == kEarlySpillBlock; }
    // Every stored sample, file and memory, for checks.
    std::vector<uint8_t> samples();

private:
    void takeWholeSlowly(const uint8_t* bytes);
    void deliver();
    void route(MultiplexGroup& group);
    void spill();
    void writeMemoryToFile();
    void flush();
    void readLastFromFile();

    std::array<uint8_t, kMaxSampleSize> m_sample{};
    int32_t m_assembled = 0;
    bool m_hasLast = false;
    SampleBuffer m_memory;
    vorn::String m_tempName;
    std::unique_ptr<vorn::TFileStream> m_spill;
    uint64_t m_spilled = 0;
    std::size_t m_spillSize = kSpillSize;
    std::size_t m_spillBlock = kSpillBlock;
};

class ChannelSequenceDecoder {
public:
    virtual ~ChannelSequenceDecoder() = default;
    virtual void reset() = 0;
    // Drops the samples of an incomplete last sequence.
    virtual void finish() = 0;
    virtual void decode(ByteRange& range) = 0;
    virtual uint16_t currentTick() const = 0;
    virtual uint16_t tickAtOffset(uint32_t offset) const = 0;
    virtual uint32_t completeSequences() const = 0;
    virtual uint32_t ticksPerSequence() const = 0;
    virtual uint32_t bytesPerSequence() const = 0;
    // The run to come holds about this many bytes of samples: records that
    // will outgrow their memory may be told so (DataReader::expectSpill).
    virtual void expectData(uint64_t) {}
};

// The divisor of a rate code: the record is sampled on ticks that are its
// multiples; 0 for a code of 16 or more (never sampled).
uint32_t rateCodeDivisor(uint32_t code);

// An entry of the set-up's channel list.
struct CompactEntry {
    uint8_t rateCode = 0;
    uint8_t reserved = 0;
    uint16_t key = 0;
};

// The order given as records with rate codes over 1000 ticks.
class ChannelSequenceDecoderCompact : public ChannelSequenceDecoder {
public:
    using RecordSource = std::function<DataReader&(uint16_t key)>;
    // Throws vorn::InternalException "ChannelSequenceDecoderCompact: too
    // many channels" for more than 65535 entries.
    ChannelSequenceDecoderCompact(const RecordSource& records, const std::vector<CompactEntry>& entries);

    void reset() override;
    void finish() override;
    void decode(ByteRange& range) override;
    uint16_t currentTick() const override;
    uint16_t tickAtOffset(uint32_t offset) const override;
    uint32_t completeSequences() const override { return m_complete; }
    uint32_t ticksPerSequence() const override { return m_ticksPerSequence; }
    uint32_t bytesPerSequence() const override { return m_bytesPerSequence; }
    // Each record's share of the data is its bytes in one sequence (with
    // the sizes as configured now); one expected to pass its memory by a
    // quarter or more goes to its file early.
    void expectData(uint64_t bytes) override;

    std::size_t positions() const { return m_sequence.size(); }
    // The entry index and the tick of a position.
    uint16_t entryAt(std::size_t position) const { return m_sequence[position]; }
    uint16_t tickAt(std::size_t position) const { return m_ticks[position]; }

private:
    struct Entry {
        uint32_t rateCode;
        DataReader* record;
    };
    uint32_t m_complete = 0;
    uint32_t m_bytesPerSequence = 0;
    uint32_t m_ticksPerSequence = 1000;
    std::vector<Entry> m_entries;
    std::vector<uint16_t> m_sequence;
    std::vector<uint16_t> m_ticks;
    std::size_t m_position = 0;
    // The sequence resolved to its records and their sample sizes, taken
    // again at every reset: a record's size is final only once the set-up
    // configured it.
    struct Slot {
        DataReader* record;
        std::size_t size;
    };
    std::vector<Slot> m_slots;
    // The records of the sequence, each once, and the index of each slot's
    // record among them: whole samples go straight into their buffers.
    std::vector<DataReader*> m_distinct;
    std::vector<int32_t> m_distinctSize;       // its sample size at the reset
    std::vector<std::size_t> m_distinctBytes;  // its bytes in one sequence
    std::vector<uint32_t> m_slotRecord;
    std::vector<uint8_t*> m_cursors;
    // The sample size every slot has; 0 when they differ.
    std::size_t m_uniformSize = 0;
    // The number of positions after which the records come round again in
    // the same order, each once; 0 when they do not.
    std::size_t m_period = 0;
    bool decodePlain(const uint8_t*& at, const uint8_t* end, std::size_t& position, uint32_t& complete);
};

}  // namespace yev::logger
