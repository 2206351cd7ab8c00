#pragma once
// Short version codes of firmware and layout files such as "02S12" or
// "01x07": a major number, one separator character and a minor number.

#include <cstdint>
#include <string>

namespace vorn {

class VersionCode {
public:
    // Valid, ordering as 0, 0 with no separator.
    VersionCode() = default;
    explicit VersionCode(const std::string& text);

    // Replaces the code by the parse of text: [non-digits] digits, one
    // separator, digits. True when that form was found; otherwise the text is
    // dropped and both numbers are -1.
    bool parse(const std::string& text);

    bool isValid() const { return major >= 0; }

    // Every invalid code orders before every valid one; valid codes order by
    // major, minor and separator (as a signed byte), invalid ones by text.
    bool operator<(const VersionCode& other) const;
    // Only the numbers count: "02S12" equals "02x12".
    bool operator==(const VersionCode& other) const { return major == other.major && minor == other.minor; }

    std::string text;
    int32_t major = 0;
    int32_t minor = 0;
    char separator = 0;
};

}  // namespace vorn
