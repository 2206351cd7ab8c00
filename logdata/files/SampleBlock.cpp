/*
 * Turns a block's raw bytes into typed samples, or straight into doubles, and looks after the
 * block's arrays. applyDescriptor picks an element reader through rawGetterFor; convertRawBlock
 * later tries one straight loop for the whole block and falls back to that reader element by
 * element, applying the descriptor's arithmetic afterwards. rawElementsToDoubles takes the same
 * layouts as the straight loop but skips the samples, so the two type switches and rawGetterFor
 * have to agree on how each code is read. The widening loops choose between plain and 512-bit
 * versions at run time.
 */
#include "logdata/files/SampleBlock.h"

#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace yev {

namespace {

// Builds the value low byte first, so bytes 34 12 (hex) give 0x1234. Elements lie elementSize
// apart, whatever number of bytes is read from each. An element that would run past the raw bytes
// reads as 0. At most 8 bytes may be asked for, as a larger shift would be undefined.
uint64_t readLittle(const SampleBlock& b, uint32_t i, uint32_t bytes) {
    const size_t at = size_t(i) * b.elementSize;
    uint64_t v = 0;
    if (at + bytes > b.raw.size()) return 0;
    for (uint32_t k = 0; k < bytes; ++k)
        v |= uint64_t(b.raw[at + k]) << (8 * k);
    return v;
}

// Cuts v to its low bits, then flips the sign bit and subtracts it. With 12 bits, 0xFFF becomes
// 0x7FF - 0x800 = -1, while 0x7FF becomes 0xFFF - 0x800 = 0x7FF. Widths of 0 and of 64 or more
// return v unchanged, since the shifts would not be defined for them.
int64_t signExtend(uint64_t v, uint32_t bits) {
    if (bits == 0 || bits >= 64) return static_cast<int64_t>(v);
    const uint64_t sign = uint64_t(1) << (bits - 1);
    v &= (sign << 1) - 1;
    return static_cast<int64_t>((v ^ sign) - sign);
}

// The bytes read and the type given are separate choices: the three-byte codes read 3 bytes but
// label the sample with a four-byte type. The payload is already widened to 64 bits, so later
// steps need no element size.
template <uint32_t Bytes, uint8_t Type, bool Signed>
PackedSample typedReader(const SampleBlock& b, uint32_t i) {
    const uint64_t v = readLittle(b, i, Bytes);
    return PackedSample{Type, Signed ? static_cast<uint64_t>(signExtend(v, Bytes * 8)) : v};
}

PackedSample floatReader(const SampleBlock& b, uint32_t i) { return PackedSample{0x44, readLittle(b, i, 4)}; }

// The generic field reader: the element as read, of the block's size.
PackedSample fieldReader(const SampleBlock& b, uint32_t i) {
    // A payload holds 8 bytes; of a larger element only the first 8 are read.
    const uint32_t bytes = b.elementSize > 8 ? 8 : b.elementSize;
    return PackedSample{0x08, readLittle(b, i, bytes)};
}

// Rebuilds the value from 5 exponent and 10 mantissa bits. 0x3C00 has exponent 15 and mantissa 0,
// so 1024 x 2^-10 = 1. Exponent 0 covers zero and the subnormals, which have no implied leading
// bit and count in steps of 2^-24.
float halfToFloat(uint16_t h) {
    const uint32_t sign = uint32_t(h & 0x8000) << 16;
    const int exponent = (h >> 10) & 0x1F;
    const uint32_t mantissa = h & 0x3FF;
    float f;
    if (exponent == 0)
        f = std::ldexp(float(mantissa), -24);
    else if (exponent == 31)
        f = mantissa ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    else
        f = std::ldexp(float(mantissa | 0x400), exponent - 25);
    // The sign goes on last, so 0x8000 keeps its negative zero.
    return sign ? -f : f;
}

// The common whole-element integer types in one straight loop: no call and
// no bounds check per element.
template <uint32_t Bytes, uint8_t Type, bool Signed>
void convertTyped(SampleBlock& block) {
    // Nothing is checked in this loop: the caller must have sized samples to count and made sure
    // that raw holds count x Bytes bytes.
    const uint8_t* in = block.raw.data();
    PackedSample* out = block.samples.data();
    for (uint32_t i = 0; i < block.count; ++i, in += Bytes) {
        uint64_t v = 0;
        for (uint32_t k = 0; k < Bytes; ++k)
            v |= uint64_t(in[k]) << (8 * k);
        out[i] = PackedSample{Type, Signed ? static_cast<uint64_t>(signExtend(v, Bytes * 8)) : v};
    }
}

// True when the block was converted here.
bool convertWholeElements(SampleBlock& block) {
    const uint8_t arithmetic = block.descriptor.arithmetic;
    // For these two, convertRawBlock reworks each sample after it is read, a step the straight
    // loop does not have.
    if (arithmetic == 2 || arithmetic == 3) return false;
    // A short block goes to the element reader, which gives 0 for the elements that are not there.
    // The product is formed in size_t so that it cannot wrap at 32 bits.
    if (block.raw.size() < size_t(block.count) * block.elementSize) return false;
    const uint32_t size = block.elementSize;
    // The loop steps by the type's own width, so the element size has to equal it. A two-byte type
    // stored in four-byte elements, for instance, is left to the element reader, which steps by
    // elementSize.
    switch (block.descriptor.rawType) {
    case 0x01:
    case 0x81:
        if (size != 1) return false;
        convertTyped<1, 0x01, false>(block);
        return true;
    case 0x02:
        if (size != 2) return false;
        convertTyped<2, 0x02, false>(block);
        return true;
    case 0x82:
        if (size != 2) return false;
        convertTyped<2, 0x82, true>(block);
        return true;
    case 0x04:
        if (size != 4) return false;
        convertTyped<4, 0x04, false>(block);
        return true;
    case 0x84:
        if (size != 4) return false;
        convertTyped<4, 0x84, true>(block);
        return true;
    default: return false;
    }
}

// The loops below copy elements straight into machine integers, which matches the byte-by-byte
// assembly above only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "raw elements are read as little-endian words");

// The whole elements convertWholeElements turns into samples, as the
// doubles of those samples: a plain widening loop the compiler vectorises.
template <typename T>
void wholeToDoublesLoop(const uint8_t* in, uint32_t n, double* out) {
    for (uint32_t i = 0; i < n; ++i) {
        T v;
        // Copied rather than read through a T pointer, as the raw bytes promise no alignment for
        // T.
        std::memcpy(&v, in + std::size_t(i) * sizeof(T), sizeof(T));
        out[i] = double(v);
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same loop in 512-bit vectors where the processor has them. The loop
// is bound by its stores (eight bytes out for each byte in), which the
// baseline's 128-bit and even 256-bit vectors leave at the same speed; whole
// cache lines a store take about a tenth off a streamed read of one-byte
// channels. The conversions are exact, so every path gives the same bits.
#if defined(__clang__)
#define CALVIX_WIDE_STORES __attribute__((target("avx512f,avx512bw,avx512vl"), min_vector_width(512)))
#else
#define CALVIX_WIDE_STORES __attribute__((target("avx512f,avx512bw,avx512vl,prefer-vector-width=512")))
#endif
// May run only after wideVectors has said yes: on a processor without these instructions it would
// fault.
template <typename T>
CALVIX_WIDE_STORES void wholeToDoublesWide(const uint8_t* in, uint32_t n, double* out) {
    for (uint32_t i = 0; i < n; ++i) {
        T v;
        std::memcpy(&v, in + std::size_t(i) * sizeof(T), sizeof(T));
        out[i] = double(v);
    }
}
#undef CALVIX_WIDE_STORES

// Asks for each of the three features the wide loop is compiled for; one alone is not enough. The
// answer is kept after the first call.
bool wideVectors() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl");
    return has;
}

template <typename T>
void wholeToDoubles(const uint8_t* in, uint32_t n, double* out) {
    if (wideVectors())
        wholeToDoublesWide<T>(in, n, out);
    else
        wholeToDoublesLoop<T>(in, n, out);
}
#else
template <typename T>
void wholeToDoubles(const uint8_t* in, uint32_t n, double* out) {
    wholeToDoublesLoop<T>(in, n, out);
}
#endif

}  // namespace

// Leaves the block itself untouched. On false the caller still has the way through convertRawBlock
// and samplesToDoubles, which also covers the three-byte and eight-byte integers.
bool rawElementsToDoubles(const SampleBlock& block, uint32_t from, uint32_t n, double* out) {
    if (!block.rawGetter) return false;
    const uint8_t arithmetic = block.descriptor.arithmetic;
    if (arithmetic == 2 || arithmetic == 3) return false;
    const uint32_t size = block.elementSize;
    // convertRawBlock reads every element of the block this way only when
    // the raw bytes hold them all.
    if (size == 0 || block.raw.size() < size_t(block.count) * size || size_t(from) + n > block.count) return false;
    // The range starts at a byte offset: from 10 with two-byte elements begins at byte 20.
    const uint8_t* in = block.raw.data() + size_t(from) * size;
    switch (block.descriptor.rawType) {
    case 0x01:
    case 0x81:  // read unsigned, as convertRawBlock reads it
        if (size != 1) return false;
        wholeToDoubles<uint8_t>(in, n, out);
        return true;
    case 0x02:
        if (size != 2) return false;
        wholeToDoubles<uint16_t>(in, n, out);
        return true;
    case 0x82:
        if (size != 2) return false;
        wholeToDoubles<int16_t>(in, n, out);
        return true;
    case 0x04:
        if (size != 4) return false;
        wholeToDoubles<uint32_t>(in, n, out);
        return true;
    case 0x84:
        if (size != 4) return false;
        wholeToDoubles<int32_t>(in, n, out);
        return true;
    default: return false;
    }
}

// elementSize must be set before this, so applyDescriptor comes first: 100 elements of 2 bytes
// make 200 raw bytes, and an element size of 0 leaves raw empty. values is not sized here.
void SampleBlock::size(uint32_t n, bool withTimes, bool withSamples) {
    samples.resize(withSamples ? n : 0);
    raw.resize(size_t(n) * elementSize);
    times.resize(withTimes ? n : 0);
    count = n;
}

// With 100 two-byte elements asked for and 40 delivered, raw shrinks from 200 to 80 bytes. raw and
// values are only ever cut, never grown. Empty times mean that none were asked for and stay empty;
// empty samples stay so only when a raw getter can make them later.
void SampleBlock::setDelivered(uint32_t n) {
    count = n;
    if (!samples.empty() || !rawGetter) samples.resize(n);
    if (values.size() > n) values.resize(n);
    if (!times.empty()) times.resize(n);
    if (raw.size() > size_t(n) * elementSize) raw.resize(size_t(n) * elementSize);
}

// The descriptor, the getter and the reader's accepts and defers flags survive, so the block can
// be filled again without applyDescriptor. Resetting lent gives up this block's hold, which the
// source waits for before it writes to that memory again.
void SampleBlock::empty() {
    start = kNoBlock;
    count = 0;
    samples.clear();
    times.clear();
    raw.clear();
    values.clear();
    valuesHeld = false;
    lent.reset();
    samplesPending = false;
    timesPending = false;
}

// Exchanges buffers instead of copying elements, so pointers into an array follow it to the other
// block. Lent words move together with their hold, and the holder count does not change.
void SampleBlock::swap(SampleBlock& other) noexcept {
    std::swap(start, other.start);
    times.swap(other.times);
    samples.swap(other.samples);
    std::swap(descriptor, other.descriptor);
    std::swap(rawGetter, other.rawGetter);
    std::swap(elementSize, other.elementSize);
    std::swap(bitWidth, other.bitWidth);
    std::swap(count, other.count);
    std::swap(answersSeek, other.answersSeek);
    raw.swap(other.raw);
    std::swap(acceptsValues, other.acceptsValues);
    std::swap(valuesHeld, other.valuesHeld);
    values.swap(other.values);
    std::swap(acceptsLentFloats, other.acceptsLentFloats);
    lent.swap(other.lent);
    std::swap(samplesPending, other.samplesPending);
    std::swap(defersTimes, other.defersTimes);
    std::swap(timesPending, other.timesPending);
    std::swap(timesOnly, other.timesOnly);
}

void SampleBlock::applyDescriptor(const Descriptor& d) {
    descriptor = d;
    rawGetter = rawGetterFor(d.rawType);
    elementSize = d.elementSize;
    // A width of 0 stands for the whole element: 2 bytes give 16 bits.
    bitWidth = d.bitWidth != 0 ? d.bitWidth : 8 * d.elementSize;
}

// Swapping with a temporary gives the memory back, where clear would keep the capacity. start,
// count and the pending flags keep their values here; empty is what resets them.
void SampleBlock::release() {
    std::vector<TimeValue>().swap(times);
    std::vector<PackedSample>().swap(samples);
    std::vector<uint8_t>().swap(raw);
    std::vector<double>().swap(values);
    lent.reset();
}

SampleBlock::RawGetter rawGetterFor(int32_t rawType) {
    switch (rawType) {
        case 0x01:
        case 0x81:  // the signed byte code reads unsigned, as stored logs expect
            return typedReader<1, 0x01, false>;
        case 0x02: return typedReader<2, 0x02, false>;
        case 0x82: return typedReader<2, 0x82, true>;
        case 0x03: return typedReader<3, 0x04, false>;
        case 0x83: return typedReader<3, 0x84, true>;
        case 0x04: return typedReader<4, 0x04, false>;
        case 0x84: return typedReader<4, 0x84, true>;
        case 0x08: return typedReader<8, 0x08, false>;
        case 0x88: return typedReader<8, 0x88, true>;
        case 0x44: return floatReader;
        default:
            // These codes take the element at the block's own size. The sample comes out as
            // unsigned 0x08, and the descriptor's arithmetic then decides whether it is signed or
            // floating.
            if (rawType >= 0x8000 && rawType <= 0x8008) return fieldReader;
            return nullptr;
    }
}

// Without a getter the samples are left as they are, since they came typed from the source. They
// are sized before the straight loop is tried, because that loop writes through a bare pointer.
void convertRawBlock(SampleBlock& block) {
    if (!block.rawGetter) return;
    block.samples.resize(block.count);
    if (convertWholeElements(block)) return;
    const uint8_t arithmetic = block.descriptor.arithmetic;
    const uint32_t bits = block.bitWidth;
    for (uint32_t i = 0; i < block.count; ++i) {
        PackedSample s = block.rawGetter(block, i);
        // Here bitWidth alone decides the format: 32 and 64 bits are relabelled, 16 bits are
        // expanded to a float. Another width gives NaN, so every element still has its sample.
        if (arithmetic == 3) {  // Float: the field's bits are a floating value
            if (bits == 32) {
                s.type = 0x44;
                s.payload &= 0xFFFFFFFFu;
            } else if (bits == 64) {
                s.type = 0x48;
            } else if (bits == 16) {
                const float f = halfToFloat(static_cast<uint16_t>(s.payload));
                uint32_t fb;
                std::memcpy(&fb, &f, 4);
                s = PackedSample{0x44, fb};
            } else {
                s = doubleSample(std::numeric_limits<double>::quiet_NaN());
            }
        } else if (arithmetic == 2 && !(s.type & 0x40) && !(s.type & 0x80)) {
            // Reached for unsigned integer samples only. A 12-bit field of 0xFFF read as type 0x08
            // becomes payload -1 and type 0x88. Samples already signed or floating skip this, as a
            // second extension could change their value.
            s.payload = static_cast<uint64_t>(signExtend(s.payload, bits));
            s.type = static_cast<uint8_t>((s.type & 0x0F) | 0x80);
        }
        block.samples[i] = s;
    }
}

namespace {

// The run of samples of in[0]'s type from the start, converted; its length.
template <typename Convert>
std::size_t convertRun(const PackedSample* in, std::size_t n, double* out, Convert convert) {
    // Needs n of at least 1. The first sample always matches its own type, so the length returned
    // is at least 1 and the caller's loop moves on.
    const uint8_t type = in[0].type;
    std::size_t i = 0;
    for (; i < n && in[i].type == type; ++i) {
        uint64_t payload;
        // Samples are packed at 9 bytes, so most payloads are not aligned for a 64-bit read; the
        // copy works at any address.
        std::memcpy(&payload, &in[i].payload, sizeof payload);
        out[i] = convert(payload);
    }
    return i;
}

}  // namespace

namespace {

void floatWordsLoop(const uint32_t* words, std::size_t n, double* out) {
    for (std::size_t k = 0; k < n; ++k) {
        float value;
        std::memcpy(&value, words + k, 4);
        out[k] = double(value);
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same loop in 512-bit vectors where the processor has them: it is bound
// by its stores (eight bytes out for four in), which the baseline's 128-bit
// vectors make four to a line. The conversion is exact either way.
#if defined(__clang__)
__attribute__((target("avx512f"), min_vector_width(512)))
#else
__attribute__((target("avx512f,prefer-vector-width=512")))
#endif
void floatWordsWide(const uint32_t* words, std::size_t n, double* out) {
    for (std::size_t k = 0; k < n; ++k) {
        float value;
        std::memcpy(&value, words + k, 4);
        out[k] = double(value);
    }
}
#endif

}  // namespace

void floatWordsToDoubles(const uint32_t* words, std::size_t n, double* out) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Only this one feature is asked for, as the wide loop here is compiled for no other.
    static const bool wide = __builtin_cpu_supports("avx512f");
    if (wide) {
        floatWordsWide(words, n, out);
        return;
    }
#endif
    floatWordsLoop(words, n, out);
}

// Picks the conversion once per run: types 0x02, 0x02, 0x48 make a run of two and a run of one.
// Types that alternate give the same values, only with more runs. With n of 0 nothing is read.
// Integers beyond 2^53 are rounded to the nearest double.
void samplesToDoubles(const PackedSample* in, std::size_t n, double* out) {
    std::size_t i = 0;
    while (i < n) {
        const uint8_t type = in[i].type;
        if (type == 0x48)
            i += convertRun(in + i, n - i, out + i, [](uint64_t p) {
                double d;
                std::memcpy(&d, &p, sizeof d);
                return d;
            });
        else if (type == 0x44)
            i += convertRun(in + i, n - i, out + i, [](uint64_t p) {
                // The float's bits are in the low half of the payload; the upper half is dropped.
                const uint32_t low = static_cast<uint32_t>(p);
                float f;
                std::memcpy(&f, &low, sizeof f);
                return double(f);
            });
        else if (type & 0x80)
            i += convertRun(in + i, n - i, out + i, [](uint64_t p) { return double(static_cast<int64_t>(p)); });
        else
            i += convertRun(in + i, n - i, out + i, [](uint64_t p) { return double(p); });
    }
}

// Widens everything into out first, then scales in place: a sample of 10 with scale 0.5 and offset
// 2 ends as 7.
void samplesToDoubles(const PackedSample* in, std::size_t n, double scale, double offset, double* out) {
    samplesToDoubles(in, n, out);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = out[i] * scale + offset;
}

}  // namespace yev
