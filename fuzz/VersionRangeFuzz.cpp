// Compiles arbitrary bytes as a version-range pattern and matches versions
// against it. The input is the pattern, a line feed, and the version. Beyond
// the sanitizers' checks it traps when the throwing and the collecting forms
// of compiling disagree, or when one compiled pattern answers differently for
// the same version.

#include "framework/services/parsers/VersionRange.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

class CountingReporter : public vorn::parsers::Reporter {
public:
    void report(const vorn::parsers::ErrorRecord& report) override {
        check(!report.message.empty());
        ++count;
    }
    int count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    const std::string_view pattern = input.substr(0, split);
    const std::string_view version = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    CountingReporter reporter;
    const vorn::VersionRangeExpr collected(pattern, &reporter);
    const bool matched = collected.match(version);
    check(collected.match(version) == matched);

    bool threw = false;
    try {
        const vorn::VersionRangeExpr thrown(pattern);
        check(thrown.match(version) == matched);
        check(thrown.match(pattern) == collected.match(pattern));
    } catch (const vorn::parsers::SyntaxError&) {
        threw = true;
    }
    check(threw == (reporter.count > 0));
    if (collected.isEmpty()) check(!matched);
    return 0;
}
