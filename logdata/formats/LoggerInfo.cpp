/*
 * Splits a logger's description text at its line ends, takes the first line as the title and cuts
 * each later line at its first colon into key and value. Both halves are trimmed, then setField
 * picks the field by key and a reader for integers, reals or flags converts the value. Keys that
 * setField does not know are ignored, and text that is no number reads as 0 instead of failing.
 */
#include "logdata/formats/LoggerInfo.h"

#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace yev {

namespace {

// Numbers are read from at most this many characters of a value.
constexpr std::size_t kNumberChars = 63;

// Cuts at the first NUL before trimming, so "AB \0xyz" gives "AB". The result points into the
// caller's buffer and is valid only as long as that is.
std::string_view trimmedAtNul(std::string_view s) {
    const std::size_t nul = s.find('\0');
    if (nul != std::string_view::npos) s = s.substr(0, nul);
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Only a is lowered, so b must be in lower case already: "PageSize" matches "pagesize".
bool sameKey(std::string_view a, const char* b) {
    const std::string_view k(b);
    if (a.size() != k.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != k[i]) return false;
    return true;
}

bool isHex(std::string_view v) { return v.size() >= 2 && v[0] == '0' && v[1] == 'x'; }

std::string numberText(std::string_view v) { return std::string(v.substr(0, kNumberChars)); }

// strtoull stops at the first character that is no digit, so "2048 bytes" gives 2048. The low 32
// bits are kept: "4294967295" becomes -1.
int32_t readInteger(std::string_view v) {
    const std::string s = numberText(v);
    const unsigned long long n = std::strtoull(s.c_str(), nullptr, isHex(v) ? 16 : 10);
    return static_cast<int32_t>(static_cast<uint32_t>(n & 0xFFFFFFFFull));
}

// from_chars ignores the locale, so the decimal sign is a point on every system. "12.5 km" gives
// 12.5.
double readReal(std::string_view v) {
    const std::string s = numberText(v);
    double value = 0.0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    (void)end;
    return error == std::errc() ? value : 0.0;
}

// A first letter decides before any number is tried: "yes" is true, "0x10" is 16 and so true, an
// empty value is false.
bool readFlag(std::string_view v) {
    if (!v.empty()) {
        switch (v.front()) {
        case 't': case 'T': case 'y': case 'Y': return true;
        case 'f': case 'F': case 'n': case 'N': return false;
        default: break;
        }
    }
    const std::string s = numberText(v);
    return std::strtoll(s.c_str(), nullptr, isHex(v) ? 16 : 10) != 0;
}

void setField(LoggerInfo& info, std::string_view key, std::string_view value) {
    if (sameKey(key, "serial number")) info.serialNumber.assign(value);
    else if (sameKey(key, "version")) info.version.assign(value);
    else if (sameKey(key, "boot version")) info.bootVersion.assign(value);
    else if (sameKey(key, "identity")) info.identity.assign(value);
    else if (sameKey(key, "life timer")) info.lifeTimer = readInteger(value);
    else if (sameKey(key, "pagesize")) info.pageSize = readInteger(value);
    else if (sameKey(key, "eccsize")) info.eccSize = readInteger(value);
    else if (sameKey(key, "rectab max")) info.recordTableMaximum = readInteger(value);
    else if (sameKey(key, "record max")) info.recordMaximum = readInteger(value);
    else if (sameKey(key, "odometer km")) info.odometerKm = readReal(value);
    else if (sameKey(key, "vlr")) info.vlr = readFlag(value);
}

}  // namespace

void parseLoggerInfo(LoggerInfo& info, const vorn::String& text) {
    if (text.isEmpty()) throw vorn::Exception(vorn::tr("Could not read logger info."));
    const std::string narrow = text.toAnsi();
    info.pageSize = 2048;
    info.eccSize = 0;
    std::string_view rest(narrow);
    bool first = true;
    while (true) {
        // One delimiter per line: "\r\n" leaves an empty line behind.
        const std::size_t end = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, end);
        // An empty first line still counts as the title line, but leaves the old title in place.
        if (first) {
            if (!line.empty()) info.title.assign(line);
            first = false;
        } else {
            const std::size_t colon = line.find(':');
            // "version:" is skipped and keeps the old version, while "version: " passes and clears
            // it.
            if (colon != std::string_view::npos && colon + 1 < line.size())
                setField(info, trimmedAtNul(line.substr(0, colon)), trimmedAtNul(line.substr(colon + 1)));
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
}

}  // namespace yev
