/*
 * Turns raw logged ECU elements into physical values and back, and keeps the sensor description
 * that says how. Decoding runs in a fixed order: byte order, byte selection, mask, sign, scaling,
 * then function table; encode undoes the later steps in reverse. Single values go through
 * decodeInteger and scaleValue or through decodeValue, while blocks pick a loop compiled for the
 * sensor's flags and run it over the raw bytes, into doubles or packed samples. The description is
 * filled from a MetaObject, a keyed archive or a store item. It has to be complete before decoding
 * starts, because the loops borrow pointers to the sensor's scaling and table.
 */
#include "logdata/files/LogSensorInformation.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/session/base/Corvane5.h"
#include "framework/core/Archive.h"
#include "framework/services/records/EcuValueRecords.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace yev {

using vorncom::Var;

namespace {

// loadElement copies an element into the low end of a 64-bit word, and storeEight counts on the
// lowest byte of a word coming first in memory. Both give wrong values on a big-endian host.
static_assert(std::endian::native == std::endian::little, "raw elements are read as little-endian words");

// The test for 8 is needed because shifting a 64-bit value by 64 is undefined. Three bytes give
// 0xFFFFFF.
uint64_t lowBytesMask(int32_t bytes) { return bytes >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * bytes)) - 1; }

// Reads the low bits of v as a two's complement number of that many bits. Widths of 0 or less and
// of 64 or more hand v back unchanged, which also keeps the shifts below in range.
int64_t signExtendBits(uint64_t v, int bits) {
    if (bits <= 0 || bits >= 64) return static_cast<int64_t>(v);
    const uint64_t sign = uint64_t(1) << (bits - 1);
    // Drops whatever lies above the sign bit first, since the next step is right only for a value
    // within the given width.
    v &= (sign << 1) - 1;
    // Flipping the sign bit and subtracting it again copies it upwards. With 8 bits, 0xFF becomes
    // 0x7F and then -1, while 0x7F becomes 0xFF and then 127 again.
    return static_cast<int64_t>((v ^ sign) - sign);
}

// Bits from the mask's highest set bit upwards set when that bit is.
int64_t extendFromMaskTop(uint64_t masked, uint64_t mask) {
    // A zero mask has no top bit: top would be -1 and the shift undefined.
    if (mask == 0) return static_cast<int64_t>(masked);
    const int top = 63 - std::countl_zero(mask);
    // With mask 0x0FF0 the top is bit 11, so a masked 0x0800 reads as -2048 and a masked 0x0400
    // stays 1024.
    if ((masked >> top) & 1) masked |= ~uint64_t(0) << top;
    return static_cast<int64_t>(masked);
}

// Keeps just the type code and the payload bits of the Var, the form in which a block stores its
// values.
PackedSample sampleOf(const Var& v) { return PackedSample{static_cast<uint8_t>(v.type()), v.payload()}; }

// ---- the raw block loops ----

enum ScaleKind : int { ScaleIdentity = 0, ScaleLinear = 1, ScaleGeneral = 2 };

// A function table whose keys and values are all floating, looked up in
// doubles. Every comparison and interpolation of such a table's lookup goes
// through the values as doubles, so this gives what the table's own lookup
// gives, bit for bit, without a Var per element; sorted keys are searched by
// halving instead of one by one.
class NumericTable {
public:
    // False (and nothing kept) for a table this cannot stand in for.
    bool build(const vorncom::FunctionTable& table) {
        // Every entry is checked before a member is touched, so a refused table leaves this object
        // as it was.
        const auto& entries = table.entries;
        if (entries.empty()) return false;
        for (const auto& e : entries) {
            if (!isPlainFloating(e.key) || !isPlainFloating(e.value)) return false;
            // A NaN key compares false with everything, so neither the sorted flag nor the halving
            // search could be relied on.
            if (std::isnan(e.key.toDouble())) return false;
        }
        m_keys.resize(entries.size());
        m_values.resize(entries.size());
        // Equal neighbouring keys still count as sorted. One key lower than its predecessor makes
        // lookup fall back to the linear scan.
        m_sorted = true;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            m_keys[i] = entries[i].key.toDouble();
            m_values[i] = entries[i].value.toDouble();
            if (i > 0 && m_keys[i] < m_keys[i - 1]) m_sorted = false;
        }
        // Kept as a sample rather than a double, so that a hit on the first key returns the
        // entry's own type, float or double. Interpolated results are doubles.
        m_first = sampleOf(entries.front().value);
        m_interpolate = table.interpolate;
        // Without an error text and an error value, inputs outside the keys get the nearest end
        // entry. An error text takes precedence over an error value and gives an undefined Var,
        // which label() later turns into that text.
        const bool errorless = table.errorText.isEmpty() && !table.error.isDefined();
        const Var outside = !table.errorText.isEmpty() ? Var() : table.error;
        m_below = errorless ? sampleOf(entries.front().value) : sampleOf(outside);
        m_above = errorless ? sampleOf(entries.back().value) : sampleOf(outside);
        return true;
    }

    // Needs a build that returned true, since it reads the first key without checking that there
    // is one.
    PackedSample lookup(double x) const {
        const double first = m_keys.front();
        if (x == first) return m_first;
        if (x > first) {
            const std::size_t n = m_keys.size();
            std::size_t i = 1;
            if (m_sorted) {
                // Finds the first key from index 1 on that is not below x, the same index the scan
                // in the other branch stops at. With keys 0, 10, 20 and x = 12 it is 2, so the
                // interval is 10 to 20 and t is 0.2.
                i = std::size_t(std::lower_bound(m_keys.begin() + 1, m_keys.end(), x) - m_keys.begin());
            } else {
                while (i < n && m_keys[i] < x)
                    ++i;
            }
            if (i < n) {
                double a = m_keys[i - 1], b = m_keys[i], t = 0.0;
                if (b != a) {
                    double xx = x;
                    // Dividing all three by the same number leaves the ratio t unchanged apart
                    // from rounding. The rounding has to match the table's own lookup, so the
                    // threshold and divisor cannot be altered here alone.
                    if (b > 1e24) xx /= 1000, a /= 1000, b /= 1000;
                    t = (xx - a) / (b - a);
                }
                // A table that does not interpolate takes the nearer entry. Exactly halfway, t =
                // 0.5 goes to the lower one.
                if (!m_interpolate) t = t > 0.5 ? 1.0 : 0.0;
                const double va = m_values[i - 1], vb = m_values[i];
                return doubleSample(vb > 1e24 ? ((vb / 1000 - va / 1000) * t + va / 1000) * 1000 : (vb - va) * t + va);
            }
        }
        // Reached for x below the first key or when no key is as large as x. A NaN input fails all
        // the comparisons and so ends up with m_above.
        return x < first ? m_below : m_above;
    }

private:
    static bool isPlainFloating(const Var& v) { return v.type() == vorncom::kTypeDouble || v.type() == vorncom::kTypeFloat; }

    std::vector<double> m_keys;
    std::vector<double> m_values;
    // Ready-made results for the first key and for inputs before and after the keys, so that
    // lookup builds no Var for them.
    PackedSample m_first, m_below, m_above;
    bool m_interpolate = true;
    bool m_sorted = true;
};

// What a loop needs to know of the sensor, filled by decodeParams. The pointers are borrowed from
// the sensor and from a local of decodeRawBlock, so this must not outlive the call that fills it.
struct DecodeParams {
    uint64_t mask = 0;
    int shift = 0;
    double gain = 1.0;
    double offset = 0.0;
    const vorncom::RationalFunction* scaling = nullptr;
    const vorncom::FunctionTable* table = nullptr;
    // Set when the table can be looked up in doubles.
    const NumericTable* numeric = nullptr;
};

// Reads W bytes into the low end of a word and leaves the rest 0. The bytes 12 34 (hex) give
// 0x1234 with Swap, where the first byte is the highest, and 0x3412 without.
template <int W, bool Swap>
inline uint64_t loadElement(const uint8_t* p) {
    uint64_t v = 0;
    if constexpr (Swap) {
        for (int k = 0; k < W; ++k)
            v = (v << 8) | p[k];
    } else {
        std::memcpy(&v, p, W);
    }
    return v;
}

// The type of an integer element's value before scaling.
template <int W, bool Signed>
constexpr uint8_t integerType() {
    // Odd widths take the next larger type: three bytes report a four-byte type, five to seven
    // bytes an eight-byte one. The payload must therefore already be extended beyond its W bytes
    // when signed.
    constexpr uint8_t base = W == 1 ? 0x01 : W == 2 ? 0x02 : W <= 4 ? 0x04 : 0x08;
    return Signed ? uint8_t(base | 0x80) : base;
}

// Turns one element into a sample, with scaling and table resolved at compile time. Integers
// arrive both as payload and as x, while floatLoop passes 0.0 for x, so a branch that reads x is
// valid for floats only where it tests the type first.
template <int Scale, bool Table>
inline void finish(uint8_t type, uint64_t payload, double x, PackedSample* out, const DecodeParams& p) {
    if constexpr (Scale == ScaleIdentity && !Table) {
        out->type = type;
        out->payload = payload;
    } else if constexpr (Scale == ScaleLinear && !Table) {
        // The result is a double whatever the element's type was, hence the fixed type code 0x48
        // and the copy of its bits into the payload.
        const double r = p.gain * x + p.offset;
        out->type = 0x48;
        std::memcpy(&out->payload, &r, 8);
    } else if constexpr (Table && Scale == ScaleLinear) {
        if (p.numeric) {
            *out = p.numeric->lookup(p.gain * x + p.offset);
            return;
        }
        *out = sampleOf(p.table->lookup(Var(p.gain * x + p.offset)));
    } else if constexpr (Table && Scale == ScaleIdentity) {
        if (p.numeric) {
            // Floats come with their bits, integers with their value.
            *out = p.numeric->lookup(type == 0x44 ? Var::fromPayload(type, payload).toDouble() : x);
            return;
        }
        *out = sampleOf(p.table->lookup(Var::fromPayload(type, payload)));
    } else {
        Var v;
        if constexpr (Scale == ScaleLinear)
            v = Var(p.gain * x + p.offset);
        else if constexpr (Scale == ScaleGeneral)
            v = p.scaling->evaluate(Var::fromPayload(type, payload));
        else
            v = Var::fromPayload(type, payload);
        if constexpr (Table) {
            // A comm code is not a number to interpolate with, so it goes as a Var to the table's
            // own lookup instead of through a double.
            if (p.numeric && !v.isCommCode()) {
                *out = p.numeric->lookup(v.toDouble());
                return;
            }
            v = p.table->lookup(v);
        }
        *out = sampleOf(v);
    }
}

using RawLoop = void (*)(const uint8_t* src, PackedSample* out, uint32_t n, const DecodeParams& p);

// Eight samples of one type written as the nine words they pack into, in
// place of eight byte and eight unaligned word stores.
inline void storeEight(PackedSample* out, uint8_t type, const uint64_t (&payload)[8]) {
    // A sample is nine bytes without padding, the type and then the payload, so eight of them fill
    // exactly nine 64-bit words. A change to the layout of PackedSample breaks the shifts below.
    static_assert(sizeof(PackedSample) * 8 == 72);
    const uint64_t t = type;
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    auto put = [bytes](int word, uint64_t value) { std::memcpy(bytes + 8 * word, &value, 8); };
    // Sample k starts at byte 9k, which is byte k of word k. Each word thus holds the tail of the
    // previous payload, the type at bit 8k and the start of the next payload. In word 1, for
    // example, come the top byte of payload 0, the type, and six bytes of payload 1.
    put(0, t | payload[0] << 8);
    put(1, payload[0] >> 56 | t << 8 | payload[1] << 16);
    put(2, payload[1] >> 48 | t << 16 | payload[2] << 24);
    put(3, payload[2] >> 40 | t << 24 | payload[3] << 32);
    put(4, payload[3] >> 32 | t << 32 | payload[4] << 40);
    put(5, payload[4] >> 24 | t << 40 | payload[5] << 48);
    put(6, payload[5] >> 16 | t << 48 | payload[6] << 56);
    put(7, payload[6] >> 8 | t << 56);
    put(8, payload[7]);
}

// Does for one element what comes before scaling: load in the right order, pick the byte, mask,
// extend the sign. The flags are template arguments, so a loop carries no tests for steps its
// sensor does not use.
template <int W, bool Signed, bool Swap, bool ByteSelect, bool Mask>
inline uint64_t elementPayload(const uint8_t* src, const DecodeParams& p) {
    uint64_t raw = loadElement<W, Swap>(src);
    if constexpr (W == 2 && ByteSelect) {
        // The byte is cut from the word as a signed 16-bit value. With a shift of up to 8 its low
        // byte holds none of the copied sign bits, so 0xF012 shifted by 8 gives 0xF0.
        raw = uint64_t(uint16_t(int16_t(uint16_t(raw)) >> p.shift)) & 0xFF;
        // Carries the byte's sign into the upper half of the word, because the extension at the
        // end looks at bit 15. 0xF0 becomes 0xFFF0 here and -16 there.
        if constexpr (Signed) raw = uint16_t(int16_t(int8_t(uint8_t(raw))));
    }
    if constexpr (Mask) raw &= p.mask;
    // Loaded, narrowed and masked within its W bytes already when unsigned.
    if constexpr (Signed) return static_cast<uint64_t>(signExtendBits(raw, 8 * W));
    return raw;
}

// Values of up to three bytes convert through 32 bits, which the vector
// units do and 64-bit integers they do not.
template <int W, bool Signed>
inline double payloadDouble(uint64_t payload) {
    // Up to three bytes fit an int32_t whether signed or not: an unsigned 24-bit value never
    // reaches bit 31, and a sign-extended one keeps its value in the low 32 bits.
    if constexpr (W <= 3)
        return double(static_cast<int32_t>(payload));
    else if constexpr (Signed)
        return double(static_cast<int64_t>(payload));
    else
        return double(payload);
}

// Decodes n elements of W bytes each. Without a table, and with identity or linear scaling, it
// works in batches of eight; otherwise each element goes through finish.
template <int W, bool Signed, bool Swap, bool ByteSelect, bool Mask, int Scale, bool Table>
void integerLoop(const uint8_t* src, PackedSample* out, uint32_t n, const DecodeParams& p) {
    constexpr uint8_t type = integerType<W, Signed>();
    if constexpr (!Table && (Scale == ScaleIdentity || Scale == ScaleLinear)) {
        const double gain = p.gain, offset = p.offset;
        // Consumes n, src and out together, so the loop after it sees just the remainder. With n =
        // 19 there are two batches here and three single elements below.
        for (; n >= 8; n -= 8, src += 8 * W, out += 8) {
            uint64_t words[8];
            for (int k = 0; k < 8; ++k) words[k] = elementPayload<W, Signed, Swap, ByteSelect, Mask>(src + k * W, p);
            if constexpr (Scale == ScaleLinear) {
                double values[8];
                for (int k = 0; k < 8; ++k) values[k] = gain * payloadDouble<W, Signed>(words[k]) + offset;
                // The doubles' bits replace the integer payloads, so storeEight can write both
                // kinds alike with just the type code differing.
                std::memcpy(words, values, sizeof words);
            }
            storeEight(out, Scale == ScaleLinear ? uint8_t(0x48) : type, words);
        }
    }
    for (const PackedSample* end = out + n; out != end; ++out, src += W) {
        const uint64_t payload = elementPayload<W, Signed, Swap, ByteSelect, Mask>(src, p);
        finish<Scale, Table>(type, payload, payloadDouble<W, Signed>(payload), out, p);
    }
}

// The payload of a float sample is its 32-bit pattern in the low half of the word, and the mask
// acts on that pattern, not on the number.
template <bool Swap, bool Mask, int Scale, bool Table>
void floatLoop(const uint8_t* src, PackedSample* out, uint32_t n, const DecodeParams& p) {
    for (const PackedSample* end = out + n; out != end; ++out, src += 4) {
        uint64_t raw = loadElement<4, Swap>(src);
        if constexpr (Mask) raw &= p.mask;
        raw &= 0xFFFFFFFFu;
        // The 0.0 stands in for x, which finish ignores for type 0x44 under identity and general
        // scaling. A linear instantiation would scale that 0.0 instead, and pickFloat never asks
        // for one.
        finish<Scale, Table>(0x44, raw, 0.0, out, p);
    }
}

// Elements of up to three bytes in 32-bit lanes, which the vector units
// widen and convert: the value elementPayload and payloadDouble give.
template <int W, bool Signed, bool Swap, bool ByteSelect, bool Mask>
inline int32_t narrowValue(const uint8_t* src, uint32_t mask, int shift) {
    // From four bytes on, an element may not fit the signed 32-bit result, so valuesLoop sends
    // those through elementPayload.
    static_assert(W >= 1 && W <= 3);
    uint32_t raw;
    if constexpr (W == 1) {
        raw = src[0];
    } else if constexpr (W == 2) {
        uint16_t h;
        std::memcpy(&h, src, 2);
        if constexpr (Swap) h = uint16_t(h << 8 | h >> 8);
        raw = h;
    } else if constexpr (Swap) {
        raw = uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | src[2];
    } else {
        raw = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
    }
    if constexpr (W == 2 && ByteSelect) {
        // The low byte of the word shifted as a signed word, in 32-bit lanes.
        const int32_t shifted = int32_t(int16_t(uint16_t(raw))) >> shift;
        // Unmasked, the byte is the value: sign-extended from its top bit
        // when signed.
        if constexpr (!Mask) return Signed ? int32_t(uint32_t(shifted) << 24) >> 24 : shifted & 0xFF;
        raw = uint32_t(shifted) & 0xFF;
        // Same sign step as in elementPayload: the byte's sign has to reach bit 15 before the mask
        // and the final extension from 16 bits.
        if constexpr (Signed) raw = uint16_t(int16_t(int8_t(uint8_t(raw))));
    }
    // The element has no bits above its W bytes for the mask's upper half.
    if constexpr (Mask) raw &= mask;
    if constexpr (Signed) {
        constexpr int up = 32 - 8 * W;
        // Moves the element's top bit to bit 31 and shifts back arithmetically. For three bytes
        // the distance is 8: 0xFFFFFE becomes 0xFFFFFE00 and then -2.
        return int32_t(raw << up) >> up;
    }
    return int32_t(raw);
}

using ValuesLoop = void (*)(const uint8_t* src, double* out, uint32_t n, const DecodeParams& p);

// The doubles integerLoop's samples give, written straight: one loop, the
// linear scale in it.
template <int W, bool Signed, bool Swap, bool ByteSelect, bool Mask, bool Linear>
void valuesLoop(const uint8_t* src, double* out, uint32_t n, const DecodeParams& p) {
    // Copied to locals because p.gain and p.offset are doubles that a store through out might
    // alias, which would force a reload for each element.
    const double gain = p.gain, offset = p.offset;
    const uint32_t mask = uint32_t(p.mask);
    const int shift = p.shift;
    for (uint32_t k = 0; k < n; ++k) {
        // Each address is computed from k alone, with no pointer carried from one pass to the
        // next, so the passes are independent. The cast keeps k * W from wrapping in 32 bits.
        const uint8_t* element = src + std::size_t(k) * W;
        double x;
        if constexpr (W <= 3)
            x = double(narrowValue<W, Signed, Swap, ByteSelect, Mask>(element, mask, shift));
        else
            x = payloadDouble<W, Signed>(elementPayload<W, Signed, Swap, ByteSelect, Mask>(element, p));
        if constexpr (Linear)
            out[k] = gain * x + offset;
        else
            out[k] = x;
    }
}

// The integer loops of one kind, chosen by width, sign, byte order, byte
// selection and mask through the chain below: the samples' loops and the
// doubles' loops.
struct SampleLoops {
    using Fn = RawLoop;
    // The end of the pick chain. The five template arguments are settled by then, and scaling and
    // table are turned into template arguments here, so each combination has its own compiled
    // loop.
    template <int W, bool S, bool Sw, bool Nb, bool M>
    static Fn get(int sc, bool t) {
        switch (sc) {
        case ScaleIdentity: return table<W, S, Sw, Nb, M, ScaleIdentity>(t);
        case ScaleLinear: return table<W, S, Sw, Nb, M, ScaleLinear>(t);
        default: return table<W, S, Sw, Nb, M, ScaleGeneral>(t);
        }
    }
    template <int W, bool S, bool Sw, bool Nb, bool M, int Sc>
    static Fn table(bool t) {
        return t ? &integerLoop<W, S, Sw, Nb, M, Sc, true> : &integerLoop<W, S, Sw, Nb, M, Sc, false>;
    }
};

struct ValueLoops {
    using Fn = ValuesLoop;
    // Null for a table or a general scaling: their values come by way of
    // the samples.
    template <int W, bool S, bool Sw, bool Nb, bool M>
    static Fn get(int sc, bool t) {
        // A null from here travels back through the whole chain, and decodeRawValues reports it as
        // false.
        if (t) return nullptr;
        if (sc == ScaleIdentity) return &valuesLoop<W, S, Sw, Nb, M, false>;
        if (sc == ScaleLinear) return &valuesLoop<W, S, Sw, Nb, M, true>;
        return nullptr;
    }
};

// Each pick function turns one run-time flag into a template argument and passes the others on.
// Loops decides at the end which family of loops the pointer comes from.
template <class Loops, int W, bool S, bool Sw, bool Nb>
typename Loops::Fn pickMask(bool m, int sc, bool t) {
    return m ? Loops::template get<W, S, Sw, Nb, true>(sc, t) : Loops::template get<W, S, Sw, Nb, false>(sc, t);
}
template <class Loops, int W, bool S, bool Sw>
typename Loops::Fn pickNarrowing(bool nb, bool m, int sc, bool t) {
    // Byte selection exists for two-byte elements alone, so nb is dropped for other widths. This
    // matches decodeInteger, which calls narrow just for two bytes, and spares useless
    // instantiations.
    if constexpr (W == 2)
        return nb ? pickMask<Loops, W, S, Sw, true>(m, sc, t) : pickMask<Loops, W, S, Sw, false>(m, sc, t);
    else
        return pickMask<Loops, W, S, Sw, false>(m, sc, t);
}
template <class Loops, int W, bool S>
typename Loops::Fn pickSwap(bool sw, bool nb, bool m, int sc, bool t) {
    // One byte and the odd wide widths have no byte order to turn.
    if constexpr (W == 2 || W == 3 || W == 4 || W == 8)
        return sw ? pickNarrowing<Loops, W, S, true>(nb, m, sc, t) : pickNarrowing<Loops, W, S, false>(nb, m, sc, t);
    else
        return pickNarrowing<Loops, W, S, false>(nb, m, sc, t);
}
template <class Loops, int W>
typename Loops::Fn pickSigned(bool s, bool sw, bool nb, bool m, int sc, bool t) {
    return s ? pickSwap<Loops, W, true>(sw, nb, m, sc, t) : pickSwap<Loops, W, false>(sw, nb, m, sc, t);
}
template <class Loops>
typename Loops::Fn pickInteger(int w, bool s, bool sw, bool nb, bool m, int sc, bool t) {
    // Null for a width outside 1 to 8. Callers must test for it before they call the loop and
    // before they divide by the width.
    switch (w) {
    case 1: return pickSigned<Loops, 1>(s, sw, nb, m, sc, t);
    case 2: return pickSigned<Loops, 2>(s, sw, nb, m, sc, t);
    case 3: return pickSigned<Loops, 3>(s, sw, nb, m, sc, t);
    case 4: return pickSigned<Loops, 4>(s, sw, nb, m, sc, t);
    case 5: return pickSigned<Loops, 5>(s, sw, nb, m, sc, t);
    case 6: return pickSigned<Loops, 6>(s, sw, nb, m, sc, t);
    case 7: return pickSigned<Loops, 7>(s, sw, nb, m, sc, t);
    case 8: return pickSigned<Loops, 8>(s, sw, nb, m, sc, t);
    default: return nullptr;
    }
}
// Turns the last run-time flag into a template argument; pickFloat has fixed the other three.
template <bool Sw, bool M, int Sc>
RawLoop pickFloatTable(bool t) {
    return t ? &floatLoop<Sw, M, Sc, true> : &floatLoop<Sw, M, Sc, false>;
}
RawLoop pickFloat(bool sw, bool m, int sc, bool t) {
    // A float is never scaled through the linear shortcut: its infinities
    // and NaNs must come out as the general evaluation gives them.
    const bool general = sc != ScaleIdentity;
    if (sw) {
        if (m) return general ? pickFloatTable<true, true, ScaleGeneral>(t) : pickFloatTable<true, true, ScaleIdentity>(t);
        return general ? pickFloatTable<true, false, ScaleGeneral>(t) : pickFloatTable<true, false, ScaleIdentity>(t);
    }
    if (m) return general ? pickFloatTable<false, true, ScaleGeneral>(t) : pickFloatTable<false, true, ScaleIdentity>(t);
    return general ? pickFloatTable<false, false, ScaleGeneral>(t) : pickFloatTable<false, false, ScaleIdentity>(t);
}

// The doubles floatLoop's unscaled samples give.
template <bool Swap, bool Mask>
void floatValuesLoop(const uint8_t* src, double* out, uint32_t n, const DecodeParams& p) {
    // Needs no undefined or comm code handling, since an unscaled float without a table is simply
    // widened to a double.
    for (uint32_t k = 0; k < n; ++k) {
        uint64_t raw = loadElement<4, Swap>(src + std::size_t(k) * 4);
        if constexpr (Mask) raw &= p.mask;
        const uint32_t bits = static_cast<uint32_t>(raw);
        float f;
        std::memcpy(&f, &bits, 4);
        out[k] = double(f);
    }
}

ValuesLoop pickFloatValues(bool sw, bool m) {
    if (sw) return m ? &floatValuesLoop<true, true> : &floatValuesLoop<true, false>;
    return m ? &floatValuesLoop<false, true> : &floatValuesLoop<false, false>;
}

// The test is on the type, not on the value: a coefficient of another type sends the sensor to the
// general evaluation even if it would convert to a double without loss.
bool isExactDouble(const Var& v) { return v.type() == vorncom::kTypeDouble; }

}  // namespace

// ---- flags and small accessors ----

void LogSensorInformation::setSigned(bool on) {
    // The flag and the sign bit of dataType say the same thing and have to change together. A
    // dataType of 0 means none is set, and floating types have no such bit, so both are left
    // alone.
    flags = on ? (flags | Signed) : (flags & ~uint32_t(Signed));
    if (dataType != 0 && !vorncom::isFloatingType(dataType))
        dataType = on ? (dataType | vorncom::kTypeSignedBit) : (dataType & ~vorncom::kTypeSignedBit);
}

namespace {

// An undefined limit becomes 0, as min and max are plain doubles.
double doubleOrZero(const Var& v) { return v.isDefined() ? v.toDouble() : 0.0; }

}  // namespace

// Takes over an item's description. An item with a function table returns early, so the scaling
// keeps its default and the table alone gives the value.
LogSensorInformation::LogSensorInformation(const vorncom::MetaObject& item) {
    name = item.name();
    dataType = item.dataType();
    // Has to follow the assignment of dataType, because setSigned edits that member's sign bit as
    // well.
    setSigned(item.isSigned());
    bitmask = item.mask();
    min = doubleOrZero(item.minimum());
    max = doubleOrZero(item.maximum());
    if (const vorncom::FunctionTable* table = item.functionTable()) {
        functionTable = *table;
        flags = (flags | HasFunctionTable) & ~uint32_t(LinearScaling);
        kind = 102;
        return;
    }
    scaling = item.scaling();
    if (scaling.isLinear()) {
        flags |= LinearScaling;
        kind = 101;
    } else {
        flags |= RationalScaling;
        kind = 288;
    }
}

// Describes an item as it is logged through a reference that may cover a single byte of it. The
// item's own description comes first, and then the narrowing and the ECU's bit shift are worked
// into it.
LogSensorInformation::LogSensorInformation(const vorncom::EcuDataRef& reference, const vorncom::MetaObject& item)
    : LogSensorInformation(item) {
    const vorncom::EcuDataRef whole = item.dataRef();
    const auto* object = dynamic_cast<const vorncom::EcuObject*>(&item);
    if (reference.size == 1) {
        // A narrowing of 1 to 9 selects the byte that starts at bit narrowing - 1, so 1 is the low
        // byte and 9 the high one. 0 stands for the whole 16-bit word, and 10 leaves the element
        // as it is.
        narrowing = 1;
        if (whole.size == 2) {
            const bool bigEndian = object && object->byteOrder() == vorncom::kByteOrderBig;
            const bool upperByte = bigEndian ? reference.address == whole.address : reference.address + 1 == whole.address;
            if (upperByte) narrowing = 9;
        }
    } else {
        narrowing = reference.size == 2 ? 0 : 10;
    }
    // Must come after narrowing is set, since the byte factor is derived from it. An item that is
    // no EcuObject has no bit shift and counts as 0.
    adjustForBitShift(object ? int16_t(object->bitShift()) : int16_t(0));
}

// The ECU shifts the element by s bits before its mask applies, so its value
// is the logged field times 2^s; a selected byte stands for its bits' place
// in the element, which is the byte factor.
void LogSensorInformation::adjustForBitShift(int16_t s) {
    // The mask is moved the opposite way, so that it picks the same bits from the unshifted field.
    // With s = 4, mask 0x0FF0 becomes 0x00FF and the factor is 16. Shifts of 64 or more are
    // undefined in C++ and leave no bits, hence the 0.
    if (s > 0) bitmask = s >= 64 ? 0 : bitmask >> s;
    if (s < 0) bitmask = -s >= 64 ? 0 : bitmask << -s;
    const double factor = std::ldexp(1.0, s) * byteFactor();
    if (factor == 1.0) return;
    const vorncom::RationalFunction place(Var(factor), Var(0.0));
    if (hasTable()) {
        // The table takes the item's value: a logged field x looks up the
        // entry of x times the factor, so the inputs are divided by it.
        const vorncom::RationalFunction back = place.inverse();
        // With a factor of 4, an entry at key 40 moves to 10, so a logged 10 finds the value that
        // the item's 40 has.
        for (auto& entry : functionTable.entries)
            entry.key = back.evaluate(entry.key);
        // The keys were changed behind the table's back, so what it derives from them has to be
        // renewed.
        functionTable.updateRanges();
        return;
    }
    if ((flags & (LinearScaling | RationalScaling)) == 0) return;
    // The place factor is applied to the logged value first and the item's scaling to the result.
    // With gain 0.5, offset 3 and factor 256, the new gain is 128 and the offset stays 3.
    scaling = scaling.compose(place);
    // A denominator without a constant term, whose D is 0, keeps the flags and kind it had. Other
    // non-linear results are marked as rational below.
    const bool reciprocalForm = !scaling.isLinear() && scaling.D().isDefined() && scaling.D().toDouble() == 0.0;
    if (!scaling.isLinear() && !reciprocalForm) {
        flags = (flags & ~uint32_t(LinearScaling)) | RationalScaling;
        kind = 288;
    }
}

// The weight of the selected byte's lowest bit within the element: 1 for narrowing 1, 256 for
// narrowing 9.
double LogSensorInformation::byteFactor() const { return isByteSelect() ? std::ldexp(1.0, narrowing - 1) : 1.0; }

namespace {

// Moves one named value in the direction the archive is going. An absent key leaves value
// untouched and returns false, so the member's present content serves as the default.
template <class T>
bool sensorKey(vorn::Archive& archive, const wchar_t* name, T& value) {
    vorn::ArchiveAttribute key(archive, vorn::String(name));
    if (!key) return false;
    vorn::Archive::transferValue(archive, value);
    return true;
}

// A coefficient of the scaling as a double; absent keys keep the current one.
bool coefficientKey(vorn::Archive& archive, const wchar_t* name, Var& coefficient) {
    double d = coefficient.toDouble();
    if (!sensorKey(archive, name, d)) return false;
    if (archive.isLoading()) coefficient = Var(d);
    return true;
}

// Works on copies of the four coefficients and rebuilds the scaling when loading. Keys that are
// absent keep their present coefficient, which lets a second call with other names override just
// what it finds.
void scalingKeys(vorn::Archive& archive, vorncom::RationalFunction& scaling, const wchar_t* const names[4]) {
    Var a = scaling.A(), b = scaling.B(), c = scaling.C(), d = scaling.D();
    coefficientKey(archive, names[0], a);
    coefficientKey(archive, names[1], b);
    coefficientKey(archive, names[2], c);
    coefficientKey(archive, names[3], d);
    if (archive.isLoading()) scaling = vorncom::RationalFunction(a, b, c, d);
}

}  // namespace

void LogSensorInformation::archive(vorn::Archive& archive) {
    // In the order A, B, C, D that scalingKeys uses for its coefficients; the index ties each name
    // to its coefficient.
    static const wchar_t* const kPlain[4] = {L"m", L"c", L"rm", L"rc"};
    static const wchar_t* const kAdjusted[4] = {L"m_adjusted", L"c_adjusted", L"rm_adjusted", L"rc_adjusted"};
    const bool loading = archive.isLoading();
    sensorKey(archive, L"name", name);
    // A one-byte element loads as narrowing 1, the low byte with shift 0 and factor 1.
    if (sensorKey(archive, L"size", size) && loading && size == 1) narrowing = 1;
    sensorKey(archive, L"bitmask", bitmask);
    sensorKey(archive, L"min", min);
    sensorKey(archive, L"max", max);
    bool isSignedValue = isSigned();
    // Goes through setSigned rather than the flag, so that dataType follows.
    if (sensorKey(archive, L"signed", isSignedValue) && loading) setSigned(isSignedValue);
    scalingKeys(archive, scaling, kPlain);
    sensorKey(archive, L"unit", units.unit);
    sensorKey(archive, L"unit_quantity", units.quantity);
    sensorKey(archive, L"math_function", mathFunction);
    // The formatter is built from the format string and not stored itself, so it must be renewed
    // whenever the string is loaded.
    if (sensorKey(archive, L"format_str", formatString) && loading) updateFormatter();
    if (loading) {
        bool swap = false;
        if (sensorKey(archive, L"endian_swap", swap)) {
            // Remembers that the key was there, whatever its value. Saving writes the key back
            // under this flag, so a setting of false stays distinct from no setting.
            flags |= EndianSettingPresent;
            flags = swap ? (flags | EndianSwap) : (flags & ~uint32_t(EndianSwap));
        }
        // An older form keeps the scaling in an element of its own, whose
        // adjusted coefficients win over the plain ones. What it does not
        // name is the identity's.
        vorn::ArchiveElement scalar(archive, L"scalar");
        if (scalar.entered()) {
            // Starts again from the default so that coefficients read earlier do not mix in. The
            // adjusted names are read last because the later call wins.
            scaling = vorncom::RationalFunction();
            scalingKeys(archive, scaling, kPlain);
            scalingKeys(archive, scaling, kAdjusted);
        }
    } else if ((flags & EndianSettingPresent) != 0) {
        bool swap = (flags & EndianSwap) != 0;
        sensorKey(archive, L"endian_swap", swap);
    }
    archiveValueTexts(archive);
}

void LogSensorInformation::updateFormatter() { formatter = LogChannelInfo::makeUserFormatter(formatString); }

// Returns true when the text comes from the sensor's own texts: the table's error text, a bit
// string or a function string. False means a plain number, with out either formatted or, without a
// formatter, empty.
bool LogSensorInformation::label(const vorncom::Var& value, vorn::String& out) const {
    out.clear();
    // Tested first, because an undefined value carries no bits or number that the other texts
    // could be chosen by.
    if (value.type() == vorncom::kTypeUndefined && hasTableErrorText()) {
        out = functionTable.errorText;
        return true;
    }
    if ((flags & HasBitStrings) != 0) {
        uint64_t bits = value.payload();
        if (vorncom::isFloatingType(value.type())) {
            // Cut toward zero; NaN and values beyond the range match no bits.
            const double d = value.toDouble();
            // The range test comes before the cast, since converting a double outside int64_t is
            // undefined. 5.9 gives the bits of 5.
            bits = d > -9223372036854775808.0 && d < 9223372036854775808.0 ? uint64_t(int64_t(d)) : 0;
        }
        out = bitStrings.text(bits);
        return true;
    }
    if ((flags & HasFunctionString) == 0) {
        if (formatter) out = formatter->format(value);
        return false;
    }
    out = functionString.textFor(value);
    return true;
}

void LogSensorInformation::archiveValueTexts(vorn::Archive& archive) {
    const bool loading = archive.isLoading();
    const struct {
        const wchar_t* element;
        uint32_t flag;
    } parts[] = {
        {L"function_table", HasFunctionTable},
        {L"function_string", HasFunctionString},
        {L"bit_string", HasBitStrings},
    };
    for (const auto& part : parts) {
        // When saving, the flag decides whether an element is written; when loading, the presence
        // of the element sets the flag. The two stay in step that way across a round trip.
        if (!loading && (flags & part.flag) == 0) continue;
        vorn::ArchiveElement element(archive, part.element);
        if (!element.entered()) continue;
        if (loading) flags |= part.flag;
        if (part.flag == HasFunctionTable)
            functionTable.serializeXml(archive);
        else if (part.flag == HasFunctionString)
            functionString.serialize(archive);
        else
            bitStrings.serialize(archive);
    }
}

vorn::RCPtr<LogSensorInfo> LogSensorInformation::clone() const {
    auto* copy = new LogSensorInformation(*this);
    // The bookmark belongs to the store item the original was read from, so the copy starts
    // without one.
    copy->bookmark = -1;
    return vorn::RCPtr<LogSensorInfo>(copy);
}

double LogSensorInformation::tableMinimum() const {
    // Starting at infinity lets the first value win. An empty table leaves it there and yields 0,
    // and so does a smallest value that is itself infinite. NaN entries are passed over, as they
    // never compare smaller.
    double out = std::numeric_limits<double>::infinity();
    for (const auto& entry : functionTable.entries)
        out = std::min(out, entry.value.toDouble());
    return std::isinf(out) ? 0.0 : out;
}

double LogSensorInformation::tableMaximum() const {
    // Mirrors tableMinimum: 0 for an empty table, NaN entries passed over.
    double out = -std::numeric_limits<double>::infinity();
    for (const auto& entry : functionTable.entries)
        out = std::max(out, entry.value.toDouble());
    return std::isinf(out) ? 0.0 : out;
}

// ---- single values ----

uint64_t LogSensorInformation::endianSwap(uint64_t raw, int32_t bytes) const {
    // The widths turned here, 2, 3, 4 and 8, are the ones pickSwap has swapping loops for. The two
    // lists must stay equal, or single values and blocks would read different numbers.
    if (!swapsBytes()) return raw;
    switch (bytes) {
    case 2: return uint64_t(__builtin_bswap16(uint16_t(raw)));
    // The middle byte stays in place and the outer two change sides: 0x123456 becomes 0x563412.
    case 3: return ((raw & 0xFF) << 16) | (raw & 0xFF00) | ((raw >> 16) & 0xFF);
    case 4: return uint64_t(__builtin_bswap32(uint32_t(raw)));
    case 8: return __builtin_bswap64(raw);
    default: return raw;
    }
}

// Expects a two-byte element already in native byte order. From 0x12F0, narrowing 9 takes 0x12 and
// narrowing 1 takes 0xF0, which is -16 when signed. Above 9 the value passes unchanged.
uint64_t LogSensorInformation::narrow(uint64_t raw) const {
    if (narrowing == 0) {
        const uint64_t v = raw & 0xFFFF;
        return isSigned() ? static_cast<uint64_t>(signExtendBits(v, 16)) : v;
    }
    if (narrowing <= 9) {
        const uint64_t v = uint64_t(uint16_t(int16_t(uint16_t(raw)) >> (narrowing - 1))) & 0xFF;
        return isSigned() ? static_cast<uint64_t>(signExtendBits(v, 8)) : v;
    }
    return raw;
}

// A size outside 1 to 8 yields 0 rather than a value read at a guessed width. A byte already
// sign-extended by narrow survives, since its upper half within the word carries the sign.
int64_t LogSensorInformation::extendBySize(uint64_t value, int32_t bytes) const {
    if (bytes < 1 || bytes > 8) return 0;
    const uint64_t low = value & lowBytesMask(bytes);
    return isSigned() ? signExtendBits(low, 8 * bytes) : static_cast<int64_t>(low);
}

// For a signed sensor the mask's highest bit is the sign bit of the field, wherever that lies in
// the element.
int64_t LogSensorInformation::signFromMask(uint64_t masked) const {
    return isSigned() ? extendFromMaskTop(masked, bitmask) : static_cast<int64_t>(masked);
}

// The order matters: the bytes are turned before a byte is picked, and the mask applies to the
// picked byte. Logged bytes 12 34 (hex) load as 0x3412, are swapped to 0x1234, narrowing 9 gives
// 0x12, and mask 0x0F leaves 2.
int64_t LogSensorInformation::decodeInteger(uint64_t raw, int32_t bytes) const {
    uint64_t v = endianSwap(raw, bytes);
    if (bytes == 2) v = narrow(v);
    if (bitmask == 0) return extendBySize(v, bytes);
    const int64_t masked = extendBySize(v & bitmask, bytes);
    // Without byte selection, a signed 0x1A34 under mask 0x0F00 leaves 0x0A00. Bit 11 is set, so
    // the result is -1536, not 2560.
    return signFromMask(static_cast<uint64_t>(masked));
}

// The table is looked up with the scaled value, not with the raw number; encode has to undo the
// two in the opposite order.
double LogSensorInformation::scaleValue(double x) const {
    Var v = scaling.evaluate(Var(x));
    if (hasTable()) v = functionTable.lookup(v);
    return v.toDouble();
}

double LogSensorInformation::decodeToDouble(uint64_t raw, int32_t bytes) const {
    // Integers beyond 2^53 are rounded by the conversion to double.
    return scaleValue(double(decodeInteger(raw, bytes)));
}

// For a value that has already been read from its bytes: neither byte order nor byte selection
// applies here, just mask, sign, scaling and table.
Var LogSensorInformation::decodeValue(const Var& value) const {
    Var v = value;
    if (bitmask != 0) {
        if (vorncom::isFloatingType(v.type())) {
            // Bits can be masked only in an integer, so a floating value is cut toward zero first
            // and goes on as an int64.
            const int64_t whole = static_cast<int64_t>(v.toDouble());
            v = Var::fromPayload(vorncom::kTypeInt64, static_cast<uint64_t>(whole) & bitmask);
        } else {
            v = Var::fromPayload(v.type(), v.payload() & bitmask);
        }
        if (isSigned()) v = Var::fromPayload(v.type(), static_cast<uint64_t>(extendFromMaskTop(v.payload(), bitmask)));
    }
    v = scaling.evaluate(v);
    if (hasTable()) v = functionTable.lookup(v);
    return v;
}

// Runs the decoding backwards: table, scaling, conversion to an integer, mask, and last the place
// of the byte in its word.
Var LogSensorInformation::encode(const Var& value, int32_t bytes) const {
    Var v = value;
    if (hasTable()) v = functionTable.lookupInverse(v);
    if (!scaling.isIdentity()) v = scaling.evaluateInverse(v);
    // With no mask and narrowing 10 the value keeps the type the inverse scaling gave it.
    // Otherwise it must become an integer, because the mask and the shift below work on payload
    // bits.
    if (bitmask != 0 || narrowing != 10) {
        vorncom::DataType type;
        if (isSigned())
            type = bytes == 1 ? vorncom::kTypeInt8 : narrowing != 0 ? vorncom::kTypeInt64 : vorncom::kTypeInt16;
        else
            type = bytes == 1 ? vorncom::kTypeUInt8 : vorncom::kTypeUInt64;
        v = v.convertedTo(type);
        if (bitmask != 0) v = Var::fromPayload(v.type(), v.payload() & bitmask);
    }
    // Shifts the byte to its place when the whole word is wanted: 0x12 with narrowing 9 becomes
    // 0x1200. A one-byte element is the selected byte itself and needs no shift.
    if (vorncom::isIntegerType(v.type()) && isByteSelect() && bytes != 1)
        v = Var::fromPayload(v.type(), v.payload() << (narrowing - 1));
    return v;
}

// The integer before scaling and table. It is an int64 for unsigned sensors as well, and the
// element size comes in bits here but in bytes in decodeInteger.
Var LogSensorInformation::extractRaw(const Var& raw, int32_t elementBits) const {
    return Var::fromPayload(vorncom::kTypeInt64, static_cast<uint64_t>(decodeInteger(raw.payload(), elementBits / 8)));
}

// ---- blocks ----

void LogSensorInformation::applyToSamples(SampleBlock& block) const {
    // The count and the sample vector can differ in length, so the smaller one bounds the loop.
    const uint32_t n = std::min<uint32_t>(block.count, uint32_t(block.samples.size()));
    const bool identity = scaling.isIdentity();
    for (uint32_t i = 0; i < n; ++i) {
        PackedSample& sample = block.samples[i];
        // Type 0 marks a sample without a value. It stays as it is, because scaling or a table
        // could otherwise make a number of it.
        if (sample.type == 0) continue;
        Var v = Var::fromPayload(sample.type, sample.payload);
        if (bitmask != 0) {
            if (vorncom::isFloatingType(v.type())) {
                const uint64_t masked = static_cast<uint64_t>(static_cast<int64_t>(v.toDouble())) & bitmask;
                // The masked result of a floating sample becomes an int64, as in decodeValue.
                v = Var::fromPayload(vorncom::kTypeInt64, isSigned() ? uint64_t(extendFromMaskTop(masked, bitmask)) : masked);
            } else {
                const uint64_t masked = v.payload() & bitmask;
                if (isSigned())
                    v = Var::fromPayload(vorncom::signedTypeOf(v.type()), uint64_t(extendFromMaskTop(masked, bitmask)));
                else if (vorncom::isSignedType(v.type()))
                    v = Var::fromPayload(v.type(), uint64_t(signExtendBits(masked, int(block.bitWidth))));
                else
                    v = Var::fromPayload(v.type(), masked);
            }
        }
        if (!identity) v = scaling.evaluate(v);
        if (hasTable()) v = functionTable.lookup(v);
        sample = sampleOf(v);
    }
}

namespace {

// The mask, byte selection and scaling of a sensor's raw loops; the kind of
// scaling.
int decodeParams(const LogSensorInformation& sensor, DecodeParams& p) {
    // gain and offset keep their defaults unless ScaleLinear is returned, and numeric is left for
    // decodeRawBlock to set. The sensor must stay alive and unchanged while p is in use.
    p.mask = sensor.bitmask;
    p.shift = sensor.isByteSelect() ? sensor.narrowing - 1 : 0;
    p.scaling = &sensor.scaling;
    p.table = &sensor.functionTable;
    // Tested before the linear case, since an identity needs no arithmetic and lets the elements
    // keep their integer type.
    if (sensor.scaling.isIdentity()) return ScaleIdentity;
    if (sensor.scaling.isLinear() && isExactDouble(sensor.scaling.A()) && isExactDouble(sensor.scaling.B())) {
        p.gain = sensor.scaling.A().toDouble();
        p.offset = sensor.scaling.B().toDouble();
        return ScaleLinear;
    }
    return ScaleGeneral;
}

}  // namespace

// Writes the doubles of elements from to from + n - 1, without building samples. False means that
// out was not touched and the values have to come by way of the samples: for a range beyond the
// block, a table, a general scaling, a scaled float or another raw type.
bool LogSensorInformation::decodeRawValues(const SampleBlock& block, uint32_t from, uint32_t n, double* out) const {
    // The sum is formed in size_t so that a large from plus n cannot wrap and pass the test.
    if (size_t(from) + n > block.count || hasTable()) return false;
    DecodeParams p;
    const int scale = decodeParams(*this, p);
    const bool mask = bitmask != 0;
    uint32_t width = 0;
    ValuesLoop loop = nullptr;
    switch (block.descriptor.rawType) {
    case 0x01: case 0x81: case 0x02: case 0x82: case 0x03: case 0x83:
    case 0x04: case 0x84: case 0x08: case 0x88:
        width = block.elementSize;
        loop = pickInteger<ValueLoops>(int(width), isSigned(), swapsBytes(), isByteSelect(), mask, scale, false);
        break;
    case 0x44:
        // A float's scaling goes the general way (see pickFloat).
        width = 4;
        if (scale == ScaleIdentity) loop = pickFloatValues(swapsBytes(), mask);
        break;
    default:
        break;
    }
    // Also guards the division below: a width of 0 finds no loop, so the function has returned
    // before dividing by it.
    if (!loop) return false;
    // Elements past the raw bytes read as 0, as decodeRawBlock reads them.
    const uint32_t whole = uint32_t(std::min<uint64_t>(block.count, block.raw.size() / width));
    const uint32_t end = from + n;
    uint32_t i = from;
    // Without this test, whole - i would wrap around when the range starts past the raw bytes.
    if (i < whole) {
        // With ten elements of two bytes but 15 raw bytes, whole is 7. A request for elements 5 to
        // 9 decodes two here and fills the other three from zeros.
        const uint32_t run = std::min(end, whole) - i;
        loop(block.raw.data() + std::size_t(i) * width, out, run, p);
        i += run;
    }
    // Eight bytes cover the widest element. The zeros still run through the loop, so a linear
    // scaling gives its offset for them and not a bare 0.
    static constexpr uint8_t kZero[8] = {};
    for (; i < end; ++i)
        loop(kZero, out + (i - from), 1, p);
    return true;
}

// Fills block.samples from block.raw. Raw types from 0x8000 to 0x8008 are first converted to
// samples and then masked and scaled there; the other types go through one picked loop straight
// from the bytes.
void LogSensorInformation::decodeRawBlock(SampleBlock& block) const {
    const int32_t rawType = block.descriptor.rawType;
    const uint32_t count = block.count;
    if (count == 0) return;
    if (rawType >= 0x8000 && rawType <= 0x8008) {
        convertRawBlock(block);
        applyToSamples(block);
        return;
    }
    DecodeParams p;
    const int scale = decodeParams(*this, p);
    const bool table = hasTable();
    const bool mask = bitmask != 0;
    // Lives in this scope because p holds a pointer to it until the last loop call. When build
    // refuses the table, p.numeric stays null and finish uses the table's own lookup.
    NumericTable numeric;
    if (table && numeric.build(functionTable)) p.numeric = &numeric;

    uint32_t width = 0;
    RawLoop loop = nullptr;
    switch (rawType) {
    case 0x01: case 0x81: case 0x02: case 0x82: case 0x03: case 0x83:
    case 0x04: case 0x84: case 0x08: case 0x88:
        width = block.elementSize;
        loop = pickInteger<SampleLoops>(int(width), isSigned(), swapsBytes(), isByteSelect(), mask, scale, table);
        break;
    case 0x44:
        width = 4;
        loop = pickFloat(swapsBytes(), mask, scale, table);
        break;
    case 0x48: {
        // No reader gives these elements: each is 0.
        Var v = Var(0.0);
        if (scale != ScaleIdentity) v = scaling.evaluate(v);
        if (table) v = functionTable.lookup(v);
        if (block.samples.size() < count) block.samples.resize(count);
        std::fill_n(block.samples.begin(), count, sampleOf(v));
        return;
    }
    default:
        return;
    }
    // A width without a loop leaves the samples untouched, and a width of 0 never reaches the
    // division below.
    if (!loop) return;
    // The vector grows but does not shrink, so samples past count may be left from earlier use.
    if (block.samples.size() < count) block.samples.resize(count);
    // Elements past the raw bytes read as 0 rather than past the block.
    const uint32_t whole = uint32_t(std::min<uint64_t>(count, block.raw.size() / width));
    loop(block.raw.data(), block.samples.data(), whole, p);
    static constexpr uint8_t kZero[8] = {};
    for (uint32_t i = whole; i < count; ++i)
        loop(kZero, block.samples.data() + i, 1, p);
}

// ---- the store form ----

namespace {

// Value ids of a sensor item.
constexpr int kVidKind = 8064;
// A stored kind with this value counts as no kind at all, and readFromStore then uses the item's
// own tid.
constexpr uint16_t kNoKind = 252;
constexpr int kVidName = 1002;
constexpr int kVidComment = 4003;
constexpr int kVidUnits = 1004;
constexpr int kVidFormat = 1016;
constexpr int kVidStoredFlag = 1142;
constexpr int kVidNarrowing = 1010;
constexpr int kVidSigned = 1009;
constexpr int kVidDataType = 6050;
constexpr int kVidMinimum = 1005;
constexpr int kVidMaximum = 1006;
constexpr int kVidKind125 = 1041;
// The mask may be stored in three widths. readFromStore takes them in ascending order, so the
// widest one present decides.
constexpr int kVidMask16 = 1048;
constexpr int kVidMask32 = 10016;
constexpr int kVidMask64 = 13500;
constexpr int kVidEndianSwap = 6055;
constexpr int kVidMathsFunction = 4007;
// Its presence counts, not its value: a maths function item that has it is refused.
constexpr int kVidNotLoadable = 1135;

// The flag each sensor kind sets; 0 for a kind that is no sensor.
uint32_t kindFlag(uint16_t kind) {
    switch (kind) {
    case 101: return LogSensorInfoMixin::LinearScaling;
    case 288: return LogSensorInfoMixin::RationalScaling;
    case 102: return LogSensorInfoMixin::HasFunctionTable;
    case 132: return LogSensorInfoMixin::HasFunctionString;
    case 120: return LogSensorInfoMixin::HasBitStrings;
    case 126: return LogSensorInfoMixin::Mask16;
    case 125: return LogSensorInfoMixin::HasKind125Value;
    case 144:
    case 166: return LogSensorInfoMixin::PlainValue;
    case 130: return LogSensorInfoMixin::MathsFunction;
    default: return 0;
    }
}

}  // namespace

// Fills the sensor from a store item and returns false for a kind that is no sensor, or for a
// maths function marked as not loadable. In the latter case most members have been set by then.
// The flags are added to and not reset first, so a fresh object is expected.
bool LogSensorInformation::readFromStore(const Corvane5::Item& item, Corvane5::Session* session) {
    bool kindStored = false;
    const uint16_t storedKind = item.getValue<uint16_t>(kVidKind, kNoKind, &kindStored);
    kindStored = kindStored && storedKind != kNoKind;
    kind = kindStored ? storedKind : item.tid();
    const uint32_t kindBits = kindFlag(kind);
    if (kindBits == 0) return false;
    // Set before the rest is read, since the choice of scaling form, the 16-bit mask and the
    // tables all depend on these bits.
    flags |= kindBits;
    if (session) bookmark = session->createBookmark(item);

    name = item.getUtf16(kVidName);
    comment = item.getUtf16(kVidComment);
    units = vorn::units::UnitID(item.getUtf16(kVidUnits));
    formatString = item.getUtf16(kVidFormat);
    updateFormatter();
    uint8_t byte = 0;
    if (item.getByte(kVidStoredFlag, &byte) && byte != 0) flags |= StoredFlag1142;
    narrowing = item.getValue<uint8_t>(kVidNarrowing, 0);
    // Provisional size for items without a stored data type: any narrowing means one byte, none
    // means the two-byte word.
    size = narrowing != 0 ? 1 : 2;
    if (item.getByte(kVidSigned, &byte)) setSigned(byte != 0);
    bool typed = false;
    const uint8_t type = item.getValue<uint8_t>(kVidDataType, 0, &typed);
    dataType = typed ? vorncom::DataType(type) : vorncom::DataType(0);
    if (dataType != 0) {
        // The low four bits of the type are its size in bytes and bit 7 its sign, so 0x84 gives a
        // signed four-byte element. This overrides the size and sign read above.
        size = int32_t(type & 0x0F);
        setSigned((type & 0x80) != 0);
        // Narrowing 0 means a 16-bit word, so it must not stay with another size: there it becomes
        // 10, which leaves the element whole. A stored byte selection is kept for other sizes, but
        // not for a two-byte type.
        if (size == 2)
            narrowing = 0;
        else if (narrowing == 0)
            narrowing = 10;
    }
    min = item.getValue<double>(kVidMinimum, 0.0);
    max = item.getValue<double>(kVidMaximum, 0.0);
    if (flags & RationalScaling)
        scaling.readCorvaneRational(item);
    else
        scaling.readCorvaneLinear(item);
    if (flags & HasKind125Value) kind125Value = item.getValue<uint16_t>(kVidKind125, 0);
    bool found = false;
    if (flags & Mask16) {
        const uint16_t mask = item.getValue<uint16_t>(kVidMask16, 0, &found);
        if (found) bitmask = mask;
    }
    // found is set anew by each read, and an absent value leaves the mask taken from a narrower
    // one in place.
    const uint32_t mask32 = item.getValue<uint32_t>(kVidMask32, 0, &found);
    if (found) bitmask = mask32;
    const uint64_t mask64 = item.getValue<uint64_t>(kVidMask64, 0, &found);
    if (found) bitmask = mask64;
    if (item.getByte(kVidEndianSwap, &byte)) {
        flags |= EndianSettingPresent;
        if (byte != 0)
            flags |= EndianSwap;
        else
            flags &= ~uint32_t(EndianSwap);
    }

    // Nothing more of an item that has left its document.
    if (item.isDetached()) return true;
    // Where the kind is stored as a value, the tables may sit in a child item of that kind.
    // Without a usable child they are read from the item itself.
    Corvane5::Item tables = item;
    if (kindStored)
        if (Corvane5::Item child = item.firstChild(kind); child && !child.isDetached()) tables = child;
    if (flags & HasFunctionTable) functionTable.readFrom(tables);
    if (flags & HasFunctionString) functionString.readStore(tables);
    if (flags & MathsFunction) {
        if (item.hasValue(kVidNotLoadable)) return false;
        mathFunction = item.getUtf16(kVidMathsFunction);
    }
    return true;
}

// Writes the members back under the ids readFromStore uses. Optional values that do not apply are
// deleted, not skipped: reading goes by their presence, so a leftover from an earlier write would
// come back.
void LogSensorInformation::writeToStore(Corvane5::Item& item) const {
    item.setUtf16(kVidName, name);
    item.setUtf16(kVidComment, comment);
    item.setUtf16(kVidUnits, units.toString());
    item.setUtf16(kVidFormat, formatString);
    item.setValue<uint8_t>(kVidNarrowing, narrowing);
    item.setValue<uint8_t>(kVidSigned, isSigned() ? 1 : 0);
    if (dataType != 0)
        item.setValue<uint8_t>(kVidDataType, uint8_t(dataType));
    else
        item.deleteValue(kVidDataType);
    item.setValue<double>(kVidMinimum, min);
    item.setValue<double>(kVidMaximum, max);
    // A scaling that the linear form cannot hold goes in the full form.
    if ((flags & RationalScaling) || !scaling.isLinearOrReciprocal())
        scaling.writeCorvaneRational(item);
    else
        scaling.writeCorvaneLinear(item);
    if (flags & HasKind125Value) item.setValue<uint16_t>(kVidKind125, kind125Value);
    if (flags & Mask16)
        item.setValue<uint16_t>(kVidMask16, uint16_t(bitmask));
    else
        item.deleteValue(kVidMask16);
    if (bitmask != 0) {
        // A mask wider than 32 bits is cut here, which does no harm on reading because the 64-bit
        // value is taken last. 0x1000000FF is stored as 0xFF and in full.
        item.setValue<uint32_t>(kVidMask32, uint32_t(bitmask));
        item.setValue<uint64_t>(kVidMask64, bitmask);
    } else {
        item.deleteValue(kVidMask32);
        item.deleteValue(kVidMask64);
    }
    if (flags & EndianSettingPresent)
        item.setValue<uint8_t>(kVidEndianSwap, (flags & EndianSwap) ? 1 : 0);
    else
        item.deleteValue(kVidEndianSwap);
    if (flags & HasFunctionTable) functionTable.storeInto(item);
    if (flags & HasFunctionString) functionString.writeStore(item);
    if (flags & MathsFunction) item.setUtf16(kVidMathsFunction, mathFunction);
}

}  // namespace yev
