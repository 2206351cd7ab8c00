#pragma once
// The block of samples exchanged between a sample reader, its channel and
// the channel's data source: the reader asks the channel to fill one, keeps
// it as its cache, and decodes raw elements once per block.
//
// Samples travel packed as 9 bytes: a vorncom::Var type byte (0 no value,
// 0x48 double, 0x44 float in the low four bytes, integers widened to 64
// bits) and the 8-byte payload.

#include "logdata/files/TimeValue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace yev {

#pragma pack(push, 1)
struct PackedSample {
    uint8_t type = 0;
    uint64_t payload = 0;
};
#pragma pack(pop)
static_assert(sizeof(PackedSample) == 9, "samples travel as 9 bytes");

// Float words (in the machine's order) that a source lends a block in place
// of its values, from memory of its own: a block that reads them as they
// lie takes no copy. The memory lives while any block holds it, and the
// count of holders (one per copy) tells the source when it may fill it
// again: a holder lets go with release order, the source looks with
// acquire order before it writes.
class LentFloats {
public:
    LentFloats() = default;
    LentFloats(std::shared_ptr<std::atomic<uint32_t>> holders, const uint32_t* words)
        : m_holders(std::move(holders)), m_words(words) {
        if (m_holders) m_holders->fetch_add(1, std::memory_order_relaxed);
    }
    LentFloats(const LentFloats& other) : LentFloats(other.m_holders, other.m_words) {}
    LentFloats(LentFloats&& other) noexcept
        : m_holders(std::move(other.m_holders)), m_words(std::exchange(other.m_words, nullptr)) {}
    LentFloats& operator=(LentFloats other) noexcept {
        swap(other);
        return *this;
    }
    ~LentFloats() { reset(); }
    void reset() {
        if (m_holders) {
            m_holders->fetch_sub(1, std::memory_order_release);
            m_holders.reset();
        }
        m_words = nullptr;
    }
    void swap(LentFloats& other) noexcept {
        m_holders.swap(other.m_holders);
        std::swap(m_words, other.m_words);
    }
    const uint32_t* words() const { return m_words; }
    explicit operator bool() const { return m_words != nullptr; }

private:
    std::shared_ptr<std::atomic<uint32_t>> m_holders;
    const uint32_t* m_words = nullptr;
};

struct SampleBlock {
    static constexpr uint64_t kNoBlock = ~uint64_t(0);

    // The raw layout a channel's information describes for its samples.
    struct Descriptor {
        // 0 when the source delivers typed samples.
        int32_t rawType = 0;
        // The type the samples will have; 0x48 when decoded from raw.
        int32_t sampleType = 0;
        uint8_t arithmetic = 0;
        uint32_t bitWidth = 0;
        bool swap = false;
        uint32_t elementSize = 0;
        uint16_t reserved = 0;
        uint8_t byteCount = 0;
    };
    // Reads raw element i of the block into a sample.
    using RawGetter = PackedSample (*)(const SampleBlock& block, uint32_t i);

    uint64_t start = kNoBlock;
    std::vector<TimeValue> times;
    std::vector<PackedSample> samples;
    Descriptor descriptor;
    RawGetter rawGetter = nullptr;
    uint32_t elementSize = 0;
    uint32_t bitWidth = 0;
    // Requested before a read, delivered after it.
    uint32_t count = 0;
    // Set by a reader for the block that answers a seek: the source may
    // deliver fewer samples than count (at least one where any remain), the
    // ones it holds at hand from the search, as the walk on from there asks
    // for the rest; a source whose reads cost the same either way fills the
    // block as always.
    bool answersSeek = false;
    // Set by a reader for the block that follows a range it has just read
    // in bulk: the walk goes on from there, so the source may read ahead.
    bool followsWalk = false;
    std::vector<uint8_t> raw;
    // Set by a reader that takes plain doubles: a source that delivers
    // doubles may put them into values (sized as the samples) in place of
    // samples, and sets valuesHeld.
    bool acceptsValues = false;
    bool valuesHeld = false;
    std::vector<double> values;
    // Set by a reader that takes lent floats as well: a source that holds a
    // block's floats in a row may lend them (lent, count of them) in place
    // of values, and need not fill the whole count (at least one where any
    // remain). Dropped at the next read and when the block empties.
    bool acceptsLentFloats = false;
    LentFloats lent;
    // Set by a reader that leaves the samples unmade until asked for: they
    // are made from values when valuesHeld, else from the raw elements by
    // the channel's decode. Reads into doubles take either straight.
    bool samplesPending = false;
    // Set by a reader that can take the times apart, when first asked for:
    // a source whose times cost a pass of their own over the records may
    // leave them out and set timesPending (the times array keeps its size,
    // its contents are not the block's until read). Such a source then
    // answers a request with timesOnly set by filling only the times of the
    // count records from start on, the rest of the block left as it is. A
    // bulk read of values alone never makes the times.
    bool defersTimes = false;
    bool timesPending = false;
    bool timesOnly = false;

    bool holdsSamples() const { return start != kNoBlock && count != 0; }
    bool holdsTimes() const { return !times.empty(); }

    // Sizes the arrays for n samples; the times only when asked. Without
    // withSamples the samples are left empty (their memory kept), for raw
    // elements from a source that fills raw elements alone: they are made
    // when first asked for.
    void size(uint32_t n, bool withTimes, bool withSamples = true);
    // The delivered count: the arrays are cut to it (samples left empty
    // stay so).
    void setDelivered(uint32_t n);
    // No block: start all ones, counts 0; the memory is kept.
    void empty();
    void swap(SampleBlock& other) noexcept;
    // Copies the descriptor and chooses the raw element reader.
    void applyDescriptor(const Descriptor& d);
    // Frees the memory of the arrays.
    void release();
};

// The reader of raw elements of a raw type code; null for a code without
// one (typed samples).
SampleBlock::RawGetter rawGetterFor(int32_t rawType);

// Turns the block's raw elements into samples by its raw getter and its
// descriptor's arithmetic.
void convertRawBlock(SampleBlock& block);
// Elements from..from+n as the doubles convertRawBlock's samples give, in one
// loop; false (nothing written) for a layout without such a loop (fields,
// floats, a descriptor's arithmetic, elements past the raw bytes).
bool rawElementsToDoubles(const SampleBlock& block, uint32_t from, uint32_t n, double* out);

// A sample as a double: 0x48 a double, 0x44 a float, a type with bit 0x80
// a signed integer, any other an unsigned one. Inline: a call per sample
// keeps a reader's running values out of registers.
inline double sampleAsDouble(const PackedSample& s) {
    if (s.type == 0x48) {
        double d;
        std::memcpy(&d, &s.payload, 8);
        return d;
    }
    if (s.type == 0x44) {
        const uint32_t low = static_cast<uint32_t>(s.payload);
        float f;
        std::memcpy(&f, &low, 4);
        return f;
    }
    if (s.type & 0x80) return static_cast<double>(static_cast<int64_t>(s.payload));
    return static_cast<double>(s.payload);
}
// n samples as sampleAsDouble gives them, into out: one straight loop per
// run of samples of one type, no call per sample.
void samplesToDoubles(const PackedSample* in, std::size_t n, double* out);
// The same, each value then x scale + offset.
void samplesToDoubles(const PackedSample* in, std::size_t n, double scale, double offset, double* out);
// n float words in the machine's order as doubles (exact), in the widest
// vectors the processor has.
void floatWordsToDoubles(const uint32_t* words, std::size_t n, double* out);
// Inline: sources make one per sample.
inline PackedSample doubleSample(double value) {
    PackedSample s;
    s.type = 0x48;
    std::memcpy(&s.payload, &value, 8);
    return s;
}

}  // namespace yev
