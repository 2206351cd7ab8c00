#pragma once
// Reading numbers and truth values from text, and narrowing numbers between
// types without silent truncation.
//
// Every conversion takes an optional success flag: with one, failure sets it
// false and returns 0; without one, failure throws vorn::BadStringConversion.

#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace vorn {

template <class T>
concept FromStringInteger = std::same_as<T, int> || std::same_as<T, unsigned int> ||
                            std::same_as<T, int64_t> || std::same_as<T, uint64_t>;

template <class T>
concept FromStringPlain = std::same_as<T, bool> || std::same_as<T, float> || std::same_as<T, double>;

// Integers. base is 2, 8, 10 or 16, or -1 to tell it from the text: "b101",
// "0b101" binary; "$1F", "0x1F", "1Fh" hexadecimal; a digit or '-' first
// decimal. Leading white space is skipped and reading stops at the first
// character that does not belong to the number ("12abc" gives 12); binary
// text ends at white space and accepts only '0' and '1'. Characters that
// were ignored are noted in the diagnostic log when a NumberTextSource names
// the document being read. An empty text gives 0 and leaves *ok as it was.
// Negative text for an unsigned type and values outside the type's range
// fail.
template <FromStringInteger T>
T fromString(const String& text, bool* ok = nullptr, int base = 10);

// The base that automatic mode (base -1) reads the text in: 2, 16 or 10 by
// the markers above, 0 when nothing tells it.
int numberBase(const String& text);
// The same base, and the text without its marker (empty when base is 0).
String numberDigits(const String& text, int& base);

// bool reads "0" or "1" only (see toBool for words); float and double read
// the classic form with '.' as decimal separator; as for integers, reading
// stops where the number ends.
template <FromStringPlain T>
T fromString(const String& text, bool* ok = nullptr);

// "true", "t", "yes", "y" and "false", "f", "no", "n" in any case and with
// white space around them; otherwise a decimal number, non-zero being true.
bool toBool(const String& text, bool* ok = nullptr);

// The same readings for a value a person types or a script or client
// gives: the whole text but white space around it must be the number, so
// "12abc", "1,5" and "11 01" fail as a non-number does (the flag false, or
// BadStringConversion) where fromString would read their start.
template <FromStringInteger T>
T fromWholeString(const String& text, bool* ok = nullptr, int base = 10);
template <FromStringPlain T>
T fromWholeString(const String& text, bool* ok = nullptr);
bool toBoolWhole(const String& text, bool* ok = nullptr);

// Names the document whose numbers are read on this thread while it lives:
// the first number of it whose text has characters after it that fromString
// or toBool ignored is noted in the diagnostic log as a warning naming the
// text and the document. noted is the document's own flag, so that a file
// read in several scopes is noted once; the innermost scope with a name
// is the one noted.
class NumberTextSource {
public:
    NumberTextSource(const String& document, bool& noted);
    ~NumberTextSource();
    NumberTextSource(const NumberTextSource&) = delete;
    NumberTextSource& operator=(const NumberTextSource&) = delete;

    // Notes text for the innermost named scope of this thread, once.
    static void noteIgnoredCharacters(const String& text);

private:
    const String& m_document;
    bool& m_noted;
    NumberTextSource* m_outer;
};

extern template int fromString<int>(const String&, bool*, int);
extern template unsigned int fromString<unsigned int>(const String&, bool*, int);
extern template int64_t fromString<int64_t>(const String&, bool*, int);
extern template uint64_t fromString<uint64_t>(const String&, bool*, int);
extern template bool fromString<bool>(const String&, bool*);
extern template float fromString<float>(const String&, bool*);
extern template double fromString<double>(const String&, bool*);
extern template int fromWholeString<int>(const String&, bool*, int);
extern template unsigned int fromWholeString<unsigned int>(const String&, bool*, int);
extern template int64_t fromWholeString<int64_t>(const String&, bool*, int);
extern template uint64_t fromWholeString<uint64_t>(const String&, bool*, int);
extern template bool fromWholeString<bool>(const String&, bool*);
extern template float fromWholeString<float>(const String&, bool*);
extern template double fromWholeString<double>(const String&, bool*);

namespace detail {

// Integer values widened without loss, so that any two can be compared.
template <class T>
constexpr auto widenInteger(T value) {
    if constexpr (std::is_signed_v<T>)
        return static_cast<long long>(value);
    else
        return static_cast<unsigned long long>(value);
}

template <class Target, class Source>
constexpr bool fitsIn(Source value) {
    if constexpr (std::is_integral_v<Target> && std::is_integral_v<Source>) {
        const auto v = widenInteger(value);
        return std::cmp_greater_equal(v, widenInteger(std::numeric_limits<Target>::min())) &&
               std::cmp_less_equal(v, widenInteger(std::numeric_limits<Target>::max()));
    } else if constexpr (std::is_integral_v<Target>) {
        // Floating source: compare against bounds that are exact in Source, so
        // that no out-of-range value ever reaches the conversion itself.
        if (std::isnan(value)) return false;
        constexpr int bits = std::numeric_limits<Target>::digits;
        const Source lowest = std::is_signed_v<Target> ? -std::ldexp(Source(1), bits) : Source(0);
        const Source pastMax = std::ldexp(Source(1), bits);
        return value >= lowest && value < pastMax &&
               !(value > static_cast<Source>(std::numeric_limits<Target>::max()));
    } else {
        // Floating target: infinities and NaN carry over; finite values must
        // not overflow.
        if constexpr (std::is_floating_point_v<Source>) {
            if (!std::isfinite(value)) return true;
        }
        const long double v = static_cast<long double>(value);
        return v >= static_cast<long double>(std::numeric_limits<Target>::lowest()) &&
               v <= static_cast<long double>(std::numeric_limits<Target>::max());
    }
}

}  // namespace detail

// The value as Target when it lies within Target's range; otherwise throws
// narrow_cast_error naming both types. A fraction within range is dropped as
// by static_cast.
template <class Target, class Source>
    requires std::is_arithmetic_v<Target> && std::is_arithmetic_v<Source>
Target narrow_cast(Source value) {
    if (!detail::fitsIn<Target>(value))
        throw narrow_cast_error(std::string(__PRETTY_FUNCTION__) + " failed");
    return static_cast<Target>(value);
}

}  // namespace vorn
