#include "framework/core/JsonNumber.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace vorn {

namespace {

template <class F>
std::string shortestText(F value) {
    char buf[64];
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) <= 9007199254740992.0) {
        if (value == 0 && std::signbit(value)) return "-0.0";
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 0);
        return std::string(buf, r.ptr);
    }
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, r.ptr);
    if (!std::isfinite(value)) return s;
    if (s.find_first_of(".eE") == std::string::npos) {
        // A large whole number in fixed form: scientific keeps it a double.
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
        s.assign(buf, r.ptr);
    }
    const auto e = s.find('e');
    if (e != std::string::npos && s.find('.') == std::string::npos) s.insert(e, ".0");
    return s;
}

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

std::string jsonDoubleText(double value) { return shortestText(value); }
std::string jsonFloatText(float value) { return shortestText(value); }

uint64_t parseCUnsigned(std::string_view text, int base, bool* valid) {
    const std::string s(text);
    char* end = nullptr;
    const uint64_t v = std::strtoull(s.c_str(), &end, base);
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
