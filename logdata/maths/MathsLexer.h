#pragma once
// The colouring of the log-maths language ("vornmath"): a state machine over
// the bytes of the text that gives each byte one of twelve styles, from the
// style the text starts in. Identifiers found in the three keyword lists get
// styles of their own. Window-free; the editor binding sits above.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace qvcore {

enum MathsStyle : uint8_t {
    MathsDefault = 0,
    MathsQuoted = 1,
    MathsBracketed = 2,
    MathsNumber = 3,
    MathsIdentifier = 4,
    MathsOperator = 5,
    MathsComment = 6,
    MathsKeyword1 = 7,
    MathsKeyword2 = 8,
    MathsDollar = 9,
    MathsKeyword3 = 10,
    MathsDollarDigits = 11,
};

inline constexpr int kMathsLexerId = 999;
inline constexpr const char* kMathsLexerName = "vornmath";

struct MathsKeywords {
    std::set<std::string> lists[3];
};

// One style per byte of text.
std::vector<uint8_t> styleMathsText(const std::string& text, int startStyle, const MathsKeywords& keywords);

}  // namespace qvcore
