#include "logdata/formats/VloSampleStreams.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace yev {

namespace {

using vorn::VloChannelIndex;
using vorn::VloPositionRecord;
using vorn::VloReaderStream;

static_assert(std::endian::native == std::endian::little, "values are copied as the file stores them");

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
            cursorSeek(seekInBlock(target));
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
    // The byte position seekTick leaves the cursor on within the current
    // block of an offset stream: the record of the target tick, else the
    // last one before the first later tick, else (the block ending first)
    // the block's last whole record. Ticks rise through a block, so the
    // record is searched for instead of walked to; the guess from the
    // block's tick span finds evenly logged records in a probe or two, and
    // halving takes over when guessing does not close in.
    uint64_t seekInBlock(uint64_t target) {
        const uint64_t n = m_blockLength / R;
        if (n == 0) return m_blockPosition;
        // The first record whose tick is not below the target lies in (lo, hi];
        // hi == n stands for none.
        int64_t lo = -1;
        auto hi = static_cast<int64_t>(n);
        uint64_t loTick = m_block->firstTick;
        uint64_t hiTick = upperTickEstimate();
        bool exact = false;  // record hi was read and holds the target tick
        for (int probes = 0; hi - lo > 1; ++probes) {
            int64_t j;
            if (lo < 0 && target <= loTick) {
                j = 0;
            } else if (target > hiTick) {
                j = hi - 1;
            } else if (probes < 4 && hiTick > loTick && target > loTick) {
                const int64_t from = lo < 0 ? 0 : lo;
                j = from + static_cast<int64_t>(static_cast<double>(hi - from) * static_cast<double>(target - loTick) /
                                                static_cast<double>(hiTick - loTick));
            } else {
                j = lo + (hi - lo) / 2;
            }
            j = std::clamp<int64_t>(j, lo + 1, hi - 1);
            uint64_t tick = 0;
            // An unreadable record ends the search below it.
            const bool read = tickAt(static_cast<uint64_t>(j), tick);
            if (!read || tick >= target) {
                hi = j;
                exact = read && tick == target;
                if (read) hiTick = tick;
            } else {
                lo = j;
                loTick = tick;
            }
        }
        if (hi == static_cast<int64_t>(n)) return m_blockPosition + (n - 1) * R;
        const uint64_t at = m_blockPosition + static_cast<uint64_t>(hi) * R;
        if (exact) return at;
        // The record before the first later one, which for the block's first
        // record is the record in front of the block.
        return at >= R ? at - R : at;
    }

    // Past the block's ticks: the next block's first tick, or past the
    // stream's end tick once known; only steers the guesses.
    uint64_t upperTickEstimate() const {
        if (m_nextBlockTick > m_block->firstTick) return m_nextBlockTick;
        if (m_cachedEndTick >= m_block->firstTick && m_cachedEndTick != ~uint64_t(0)) return m_cachedEndTick + 1;
        return m_block->firstTick + m_blockLength / R;
    }

    bool tickAt(uint64_t record, uint64_t& tick) {
        uint8_t off[O];
        if (!cursorSeek(m_blockPosition + record * R) || !cursorRead(off, O)) return false;
        tick = m_block->firstTick + littleEndian(off, O);
        return true;
    }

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

    // One sample at the cursor the careful way, for a record cut short at
    // a block's end.
    template <uint32_t D>
    bool readOne(uint8_t* out, uint64_t* time) {
        uint64_t value = 0;
        if (time) {
            uint64_t tick = 0;
            if (!readTick(tick) || !readValue(value)) return false;
            *time = ticksToMicroseconds(tick);
        } else {
            if (!ensurePositioned()) return false;
            if constexpr (O != 0) {
                if (!cursorSkip(O)) return false;
            }
            if (!readValue(value)) return false;
        }
        for (uint32_t b = 0; b < D; ++b) out[b] = static_cast<uint8_t>(value >> (8 * b));
        return true;
    }

    // Decodes records of the block at byte offset inBlock held in bytes.
    // The times and the values in a loop each, the scale in locals: the
    // byte stores of the values may alias the stream's members, which a
    // loop of both would load again for every record.
    template <uint32_t D>
    void decode(const uint8_t* bytes, uint32_t records, uint64_t inBlock, uint8_t* out, uint64_t* times) {
        if (times) {
            const uint64_t firstTick = m_block->firstTick;
            const uint64_t whole = m_wholeScale, limit = m_wholeScaleLimit;
            const uint64_t fixedTick = firstTick + inBlock / R;
            const uint8_t* record = bytes;
            for (uint32_t k = 0; k < records; ++k, record += R) {
                uint64_t tick;
                if constexpr (O == 0)
                    tick = fixedTick + k;
                else
                    tick = firstTick + littleEndian(record, O);
                times[k] = tick <= limit ? tick * whole : ticksToMicroseconds(tick);
            }
        }
        uint32_t k = 0;
#if defined(__SSE2__)
        if constexpr (D == 2 && W == 2 && O == 2) {
            // Two-byte values behind two-byte offsets, eight records a step:
            // each record's upper half shifted down with its sign, which the
            // signed pack then keeps bit for bit.
            for (; k + 8 <= records; k += 8, bytes += 8 * R, out += 8 * D) {
                const __m128i a = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), 16);
                const __m128i b = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16)), 16);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(a, b));
            }
        }
#endif
        for (; k < records; ++k, bytes += R, out += D) {
            if constexpr (D == W) {
                // The value's bytes as stored, little-endian both.
                std::memcpy(out, bytes + O, W);
            } else {
                const uint64_t value = littleEndian(bytes + O, W);
                for (uint32_t b = 0; b < D; ++b) out[b] = static_cast<uint8_t>(value >> (8 * b));
            }
        }
    }

    // Whole records of a block are copied out in runs and decoded from
    // there, so no call runs per sample.
    template <uint32_t D>
    uint32_t readInto(void* values, uint64_t* times, uint32_t count) {
        constexpr uint32_t kRun = 4096 / R;
        uint8_t run[kRun * R];
        auto* out = static_cast<uint8_t*>(values);
        uint32_t i = 0;
        while (i < count) {
            if (!ensurePositioned()) return i;
            const uint64_t start = cursorPosition();
            const uint64_t inBlock = start - m_blockPosition;
            const uint64_t whole = inBlock < m_blockLength ? (m_blockLength - inBlock) / R : 0;
            if (whole == 0) {
                if (!readOne<D>(out + size_t(i) * D, times ? times + i : nullptr)) return i;
                ++i;
                continue;
            }
            auto k = static_cast<uint32_t>(std::min<uint64_t>({whole, uint64_t(count - i), uint64_t(kRun)}));
            // The whole records the cursor's page holds are decoded where
            // they are; a record across the page's end is copied out.
            uint32_t held = k * R;
            if (const uint8_t* at = cursorPeek(held); at && held >= R) {
                const uint32_t records = held / R;
                decode<D>(at, records, inBlock, out + size_t(i) * D, times ? times + i : nullptr);
                cursorPass(records * R);
                i += records;
                continue;
            }
            if (!cursorRead(run, k * R)) {
                // The data ended or could not be read: the whole records that arrived count.
                k = static_cast<uint32_t>((cursorPosition() - start) / R);
                decode<D>(run, k, inBlock, out + size_t(i) * D, times ? times + i : nullptr);
                return i + k;
            }
            decode<D>(run, k, inBlock, out + size_t(i) * D, times ? times + i : nullptr);
            i += k;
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
