// The one-pass JSON and JSONX readers against the parsers that read what
// they do not take. A text the one-pass reader reads whole must give exactly
// the value (kinds, bits, texts, offsets) that the other path gives for the
// same text with a suffix only that path takes: a trailing line comment for
// the variant readers, a trailing NUL (read as the end of the text) for
// JSONX. Any difference traps.

#include "framework/core/TextConversion.h"
#include "framework/core/Variant.h"
#include "framework/services/json/JsonValue.h"
#include "framework/services/json/JsonxParser.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

bool identical(const vorn::Variant& a, const vorn::Variant& b) {
    using vorn::Variant;
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Variant::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Variant::String: return a.toString() == b.toString();
    case Variant::Map: {
        const vorn::VariantMap& x = a.asMap();
        const vorn::VariantMap& y = b.asMap();
        if (x.size() != y.size()) return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i->first != j->first || !identical(i->second, j->second)) return false;
        return true;
    }
    case Variant::Array: {
        const vorn::VariantArray& x = a.asArray();
        const vorn::VariantArray& y = b.asArray();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!identical(x[i], y[i])) return false;
        return true;
    }
    default: return a == b;
    }
}

// operator== compares kinds, number kinds and bits; offsets are compared here.
bool sameOffsets(const vorn::JsonValue& a, const vorn::JsonValue& b) {
    if (a.offset != b.offset) return false;
    if (a.kind() == vorn::JsonValue::Array) {
        for (std::size_t i = 0; i < a.asArray().size(); ++i)
            if (!sameOffsets(a.asArray()[i], b.asArray()[i])) return false;
    } else if (a.kind() == vorn::JsonValue::Object) {
        for (std::size_t i = 0; i < a.asObject().size(); ++i)
            if (!sameOffsets(a.asObject()[i].value, b.asObject()[i].value)) return false;
    }
    return true;
}

void variantPaths(const std::string& text) {
    bool ok = false, other = false;
    const vorn::Variant v = vorn::Variant::parseJson(text, &ok);
    if (ok) {
        const vorn::Variant w = vorn::Variant::parseJson(text + "\n//", &other);
        check(other && identical(v, w));
    }
    const vorn::Variant d = vorn::Variant::parseJsonDoubles(text, &ok);
    if (ok) {
        const vorn::Variant w = vorn::Variant::parseJsonDoubles(text + "\n//", &other);
        check(other && identical(d, w));
    }
    const vorn::String wide(vorn::widen(65001, text.data(), static_cast<int>(text.size())));
    const vorn::Variant fromWide = vorn::Variant::parseJson(wide, &ok);
    if (ok) {
        const vorn::Variant w = vorn::Variant::parseJson(wide + L"\n//", &other);
        check(other && identical(fromWide, w));
    }
}

void jsonxPaths(const std::string& text) {
    // A NUL already ends the text: a second one would not.
    if (!text.empty() && text.back() == '\0') return;
    vorn::JsonValue v;
    if (vorn::JsonValue::parse(text, v).code != 0) return;
    vorn::JsonValue w;
    const vorn::parsers::ErrorRecord report = vorn::JsonValue::parse(text + std::string(1, '\0'), w);
    check(report.code == 0 && v == w && sameOffsets(v, w));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    variantPaths(text);
    jsonxPaths(text);
    return 0;
}
