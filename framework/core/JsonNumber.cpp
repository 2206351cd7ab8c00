/*
 * Turns floating-point values into JSON number text and reads number text back through the C
 * library. Both value types share one template that chooses between integer, shortest and
 * scientific form. The parsers copy their view first, because the strto functions need a
 * terminating zero.
 */
#include "framework/core/JsonNumber.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <locale.h>

namespace vorn {

namespace {

// Writes into buf (64 characters are plenty) and returns the length.
template <class F>
std::size_t shortestText(F value, char* buf) {
    char* const end = buf + 64;
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) <= 9007199254740992.0) {
        // The integer branch below would write "-0", which a reader may take for an integer zero
        // without its sign.
        if (value == 0 && std::signbit(value)) {
            std::memcpy(buf, "-0.0", 4);
            return 4;
        }
        return static_cast<std::size_t>(
            std::to_chars(buf, end, static_cast<double>(value), std::chars_format::fixed, 0).ptr - buf);
    }
    std::size_t n = static_cast<std::size_t>(std::to_chars(buf, end, value).ptr - buf);
    if (!std::isfinite(value)) return n;
    const std::string_view text(buf, n);
    if (text.find_first_of(".eE") == std::string_view::npos) {
        // A large whole number in fixed form: scientific keeps it a double.
        n = static_cast<std::size_t>(std::to_chars(buf, end, value, std::chars_format::scientific).ptr - buf);
    }
    const std::string_view written(buf, n);
    const std::size_t e = written.find('e');
    if (e != std::string_view::npos && written.find('.') == std::string_view::npos) {
        // "1e+20" has its e at index 1: four bytes move up by two, and ".0" fills the gap to give
        // "1.0e+20". The ranges overlap, hence memmove.
        std::memmove(buf + e + 2, buf + e, n - e);
        buf[e] = '.';
        buf[e + 1] = '0';
        n += 2;
    }
    return n;
}

locale_t cLocale() {
    // Made once and kept for the life of the program, so the decimal separator stays a point
    // whatever the process locale.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

std::string jsonDoubleText(double value) {
    char buf[64];
    return std::string(buf, shortestText(value, buf));
}

std::string jsonFloatText(float value) {
    char buf[64];
    return std::string(buf, shortestText(value, buf));
}

std::size_t jsonDoubleText(double value, char* buf) { return shortestText(value, buf); }

uint64_t parseCUnsigned(std::string_view text, int base, bool* valid) {
    const std::string s(text);
    char* end = nullptr;
    const uint64_t v = std::strtoull(s.c_str(), &end, base);
    // An unmoved end pointer means nothing was converted; "12abc" still counts as valid and gives
    // 12 in base 10.
    if (valid) *valid = end != s.c_str();
    return v;
}

int64_t parseCSigned(std::string_view text, int base, bool* valid) {
    const std::string s(text);
    char* end = nullptr;
    const int64_t v = std::strtoll(s.c_str(), &end, base);
    if (valid) *valid = end != s.c_str();
    return v;
}

double parseCDouble(std::string_view text, bool* valid) {
    const std::string s(text);
    char* end = nullptr;
    const double d = strtod_l(s.c_str(), &end, cLocale());
    if (valid) *valid = end != s.c_str();
    return d;
}

}  // namespace vorn
