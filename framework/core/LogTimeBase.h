#pragma once
// The time base of a stored log: sample times are scaled and offset by two
// rationals, kept in the log's store item under four 8-byte values.

#include "framework/core/Rational64.h"

#include <cstdint>
#include <utility>

namespace vorn {

struct LogTimeBase {
    // Value ids in the store item.
    static constexpr int kScaleNumerator = 13508;
    static constexpr int kScaleDenominator = 13509;
    static constexpr int kOffsetNumerator = 13510;
    static constexpr int kOffsetDenominator = 13511;

    Rational64 scale{1, 1};
    Rational64 offset{0, 1};

    // Reads the four values from a store item (Corvane5::Item or anything
    // with its getValue(id, int64_t default)); a value that is missing or not
    // 8 bytes wide takes its default: scale 1/1, offset 0/1.
    template <class Item>
    void read(const Item& item) {
        scale.numerator = item.getValue(kScaleNumerator, int64_t(1));
        scale.denominator = item.getValue(kScaleDenominator, int64_t(1));
        offset.numerator = item.getValue(kOffsetNumerator, int64_t(0));
        offset.denominator = item.getValue(kOffsetDenominator, int64_t(1));
    }

    // Writes the four values as 8-byte values, in id order; true when the
    // store took every one of them.
    template <class Item>
    bool write(Item& item) const {
        bool ok = item.setValue(kScaleNumerator, scale.numerator);
        ok = item.setValue(kScaleDenominator, scale.denominator) && ok;
        ok = item.setValue(kOffsetNumerator, offset.numerator) && ok;
        ok = item.setValue(kOffsetDenominator, offset.denominator) && ok;
        return ok;
    }

    // Scale and offset with times in nanoseconds (both times 10^9).
    std::pair<Rational64, Rational64> inNanoseconds() const {
        const Rational64 nano(1000000000, 1);
        return {scale * nano, offset * nano};
    }
};

}  // namespace vorn
