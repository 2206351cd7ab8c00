/*
 * Parses a version code in one pass over three states and orders codes by the result. A number of
 * -1 means not read; parse keeps the text only when both numbers were read, while isValid and
 * operator< judge validity by major alone.
 */
#include "framework/services/parsers/VersionCode.h"

#include "framework/services/parsers/CharClasses.h"

namespace vorn {

namespace {

using parsers::isDigit;

// Numbers are not guarded against overflow: they wrap as 32-bit values
// (without the undefined behaviour of signed overflow).
int32_t appendDigit(int32_t value, char digit) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) * 10u + static_cast<uint32_t>(digit - '0'));
}

}  // namespace

VersionCode::VersionCode(const std::string& text) : text(text), major(-1), minor(-1) { parse(text); }

bool VersionCode::parse(const std::string& source) {
    major = -1;
    minor = -1;
    separator = 0;
    enum { BeforeMajor, InMajor, InMinor } state = BeforeMajor;
    for (const char c : source) {
        switch (state) {
        case BeforeMajor:
            if (isDigit(c)) {
                major = c - '0';
                state = InMajor;
            }
            break;
        case InMajor:
            if (isDigit(c)) {
                major = appendDigit(major, c);
            } else {
                if (separator == 0) separator = c;
                state = InMinor;
            }
            break;
        // A second non-digit spoils major for good, since nothing in this state sets it again:
        // "02S12" gives 2 and 12, "02S12b" fails.
        case InMinor:
            if (isDigit(c))
                minor = appendDigit(minor < 0 ? 0 : minor, c);
            else
                major = -1;
            break;
        }
    }
    if (state == InMinor && major >= 0 && minor >= 0) {
        // source can be the member text itself, as when the constructor calls parse, so text is
        // written only after the scan.
        text = source;
        return true;
    }
    text.clear();
    major = -1;
    minor = -1;
    return false;
}

bool VersionCode::operator<(const VersionCode& other) const {
    if (isValid()) {
        if (!other.isValid()) return false;
        if (major != other.major) return major < other.major;
        if (minor != other.minor) return minor < other.minor;
        // The casts put bytes from 0x80 up before ASCII whether plain char is signed or not.
        return static_cast<signed char>(separator) < static_cast<signed char>(other.separator);
    }
    if (other.isValid()) return true;
    return text < other.text;
}

}  // namespace vorn
