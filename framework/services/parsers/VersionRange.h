#pragma once
// Version-range expressions: a pattern such as ">=3.10 <4", "3.1?*" or
// "!(3.08 | 3.09)" compiled once and matched against version texts.

#include "framework/services/parsers/VersionRangeLexer.h"

#include <memory>
#include <string_view>

namespace vorn {

class VersionRangeExprPrivate;

class VersionRangeExpr {
public:
    // Deepest nesting of parentheses and "!" a pattern may have.
    static constexpr int kMaxDepth = 200;

    // Matches nothing.
    VersionRangeExpr() = default;
    // Compiles the UTF-8 pattern [begin, end). Syntax errors go to the
    // reporter; without one the first is thrown as
    // parsers::ExpectedSymbolError<parsers::lang_version_range::Symbol>.
    VersionRangeExpr(parsers::Reporter* reporter, const char* begin, const char* end);
    explicit VersionRangeExpr(std::string_view pattern, parsers::Reporter* reporter = nullptr)
        : VersionRangeExpr(reporter, pattern.data(), pattern.data() + pattern.size()) {}

    // Whether the UTF-8 version [begin, end) lies in the range. White space
    // around the version is ignored and a NUL ends it.
    bool match(const char* begin, const char* end) const;
    bool match(std::string_view version) const { return match(version.data(), version.data() + version.size()); }

    // False when the pattern compiled to nothing.
    bool isEmpty() const;

private:
    std::shared_ptr<const VersionRangeExprPrivate> d;
};

}  // namespace vorn
