#include "logdata/formats/VloSampleStreams.h"

#include <cstring>
#include <utility>

namespace yev {

namespace {

using vorn::VloChannelIndex;
using vorn::VloPositionRecord;
using vorn::VloReaderStream;

inline uint64_t littleEndian(const uint8_t* b, uint32_t n) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < n; ++i) v |= uint64_t(b[i]) << (8 * i);
    return v;
}

// One body per pair (O, W).
template <uint32_t O, uint32_t W>
class SampleStreamBody : public VloReaderStream {
public:
    using VloReaderStream::VloReaderStream;
    static constexpr uint32_t R = O + W;

    void seekTick(uint64_t target) override {
        const VloPositionRecord* block = m_index->findBlock(target);
        if (!block) return;
        setCurrentBlock(*block);
        if constexpr (O == 0) {
            const auto inBlock = static_cast<uint32_t>((target - block->firstTick) * W);
            cursorSeek(m_blockPosition + inBlock);  // refused at or past the end: stays on the first record
        } else {
            uint64_t candidate = m_blockPosition;
            uint8_t off[O];
            if (cursorRead(off, O) && block->firstTick + littleEndian(off, O) == target) {
                cursorSeek(candidate);
                return;
            }
            cursorSeek(m_blockPosition);
            while (cursorPosition() - m_blockPosition < m_blockLength) {
                candidate = cursorPosition();
                if (!cursorRead(off, O)) break;
                const uint64_t tick = block->firstTick + littleEndian(off, O);
                if (tick == target) break;
                if (tick > target) {
                    if (candidate >= R) candidate -= R;
                    break;
                }
                if (!cursorSkip(W)) break;
            }
            // The last record of the block when the block ends first.
            if (cursorPosition() - m_blockPosition >= m_blockLength && candidate + R > m_blockPosition + m_blockLength &&
                m_blockLength >= R)
                candidate = m_blockPosition + (m_blockLength / R - 1) * R;
            cursorSeek(candidate);
        }
    }

    bool readTime(uint64_t& time) override {
        uint64_t tick = 0;
        if (!readTick(tick)) return false;
        if (!cursorSkip(W)) return false;  // an incomplete record is no sample
        time = ticksToMicroseconds(tick);
        return true;
    }

    uint64_t endTick() override {
        const auto& records = m_index->records;
        if (records.empty()) return 0;
        setCurrentBlock(records.back());
        if constexpr (O == 0) {
            return m_index->recordCount;
        } else {
            const uint64_t length = dataLength();
            if (static_cast<int64_t>(length) < static_cast<int64_t>(R)) return records.back().firstTick;
            // The last whole record.
            const uint64_t last = (length / R - 1) * R;
            uint8_t off[O];
            if (!cursorSeek(last) || !cursorRead(off, O)) return records.back().firstTick;
            return records.back().firstTick + littleEndian(off, O);
        }
    }

    uint32_t readWidth8(void* v, uint64_t* t, uint32_t n) override { return readInto<8>(v, t, n); }
    uint32_t readWidth7(void* v, uint64_t* t, uint32_t n) override { return readInto<7>(v, t, n); }
    uint32_t readWidth6(void* v, uint64_t* t, uint32_t n) override { return readInto<6>(v, t, n); }
    uint32_t readWidth5(void* v, uint64_t* t, uint32_t n) override { return readInto<5>(v, t, n); }
    uint32_t readWidth4(void* v, uint64_t* t, uint32_t n) override { return readInto<4>(v, t, n); }
    uint32_t readWidth3(void* v, uint64_t* t, uint32_t n) override { return readInto<3>(v, t, n); }
    uint32_t readWidth2(void* v, uint64_t* t, uint32_t n) override { return readInto<2>(v, t, n); }
    uint32_t readWidth1(void* v, uint64_t* t, uint32_t n) override { return readInto<1>(v, t, n); }

private:
    // The tick of the record at the cursor, the cursor moved past its offset.
    bool readTick(uint64_t& tick) {
        if (!ensurePositioned()) return false;
        if constexpr (O == 0) {
            tick = m_block->firstTick + (cursorPosition() - m_blockPosition) / R;
            return true;
        } else {
            uint8_t off[O];
            if (!cursorRead(off, O)) return false;
            tick = m_block->firstTick + littleEndian(off, O);
            return true;
        }
    }

    bool readValue(uint64_t& value) {
        uint8_t bytes[W];
        if (!cursorRead(bytes, W)) return false;
        value = littleEndian(bytes, W);
        return true;
    }

    template <uint32_t D>
    uint32_t readInto(void* values, uint64_t* times, uint32_t count) {
        auto* out = static_cast<uint8_t*>(values);
        for (uint32_t i = 0; i < count; ++i) {
            uint64_t value = 0;
            if (times) {
                uint64_t tick = 0;
                if (!readTick(tick) || !readValue(value)) return i;
                times[i] = ticksToMicroseconds(tick);
            } else {
                if (!ensurePositioned()) return i;
                if constexpr (O != 0) {
                    if (!cursorSkip(O)) return i;
                }
                if (!readValue(value)) return i;
            }
            for (uint32_t b = 0; b < D; ++b) out[size_t(i) * D + b] = static_cast<uint8_t>(value >> (8 * b));
        }
        return count;
    }
};

template <class Offset, class Value>
class TVloReaderStream final : public SampleStreamBody<Offset::size, Value::width> {
public:
    using SampleStreamBody<Offset::size, Value::width>::SampleStreamBody;
};

template <uint32_t O, uint32_t Code>
std::unique_ptr<VloReaderStream> make(std::unique_ptr<VloChannelIndex>& index) {
    return std::make_unique<TVloReaderStream<OffsetTraits<O>, ValueTraits<Code>>>(std::move(index));
}

}  // namespace

template <uint32_t O>
std::unique_ptr<VloReaderStream> makeVloReaderStream(std::unique_ptr<VloChannelIndex>& index) {
    if (!index) return nullptr;
    switch (index->typeCode) {
    case 1: return make<O, 1>(index);
    case 2: return make<O, 2>(index);
    case 3: return make<O, 3>(index);
    case 4: return make<O, 4>(index);
    case 8: return make<O, 8>(index);
    case 129: return make<O, 129>(index);
    case 130: return make<O, 130>(index);
    case 131: return make<O, 131>(index);
    case 132: return make<O, 132>(index);
    case 136: return make<O, 136>(index);
    case 68: return make<O, 68>(index);
    case 72: return make<O, 72>(index);
    default: return nullptr;
    }
}

template std::unique_ptr<VloReaderStream> makeVloReaderStream<0>(std::unique_ptr<VloChannelIndex>&);
template std::unique_ptr<VloReaderStream> makeVloReaderStream<1>(std::unique_ptr<VloChannelIndex>&);
template std::unique_ptr<VloReaderStream> makeVloReaderStream<2>(std::unique_ptr<VloChannelIndex>&);
template std::unique_ptr<VloReaderStream> makeVloReaderStream<3>(std::unique_ptr<VloChannelIndex>&);
template std::unique_ptr<VloReaderStream> makeVloReaderStream<4>(std::unique_ptr<VloChannelIndex>&);
template std::unique_ptr<VloReaderStream> makeVloReaderStream<8>(std::unique_ptr<VloChannelIndex>&);

std::unique_ptr<VloReaderStream> makeVloReaderStreamFor(uint8_t offsetSize, std::unique_ptr<VloChannelIndex>& index) {
    switch (offsetSize) {
    case 0: return makeVloReaderStream<0>(index);
    case 1: return makeVloReaderStream<1>(index);
    case 2: return makeVloReaderStream<2>(index);
    case 3: return makeVloReaderStream<3>(index);
    case 4: return makeVloReaderStream<4>(index);
    case 8: return makeVloReaderStream<8>(index);
    default: return nullptr;
    }
}

}  // namespace yev
