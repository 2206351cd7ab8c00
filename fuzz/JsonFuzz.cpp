// Feeds arbitrary bytes to the JSON readers (variant readers, pull reader,
// container scanner) and to the JSONX parser and its tree builder. Beyond the
// sanitizers' checks it traps when writing what was read and reading it back
// does not reach a fixed point.

#include "framework/core/JsonParser.h"
#include "framework/services/json/JsonValue.h"
#include "framework/services/json/JsonxParser.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Variant.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

class NullReporter : public vorn::parsers::Reporter {
public:
    void report(const vorn::parsers::ErrorRecord&) override {}
};

void variantReaders(const std::string& text) {
    bool ok = false;
    const vorn::Variant v = vorn::Variant::parseJson(text, &ok);
    if (ok) {
        // Numbers may change kind once (a whole double reads back as an
        // integer, a 64-bit integer travels as a string); then the text is stable.
        bool written = false;
        const vorn::String json = v.toJson(&written);
        check(written);
        bool reread = false;
        const vorn::String second = vorn::Variant::parseJson(json, &reread).toJson();
        if (reread) {
            check(vorn::Variant::parseJson(second, &reread).toJson() == second);
            check(reread);
        } else {
            // Infinities have no JSON form that reads back.
            check(json.Find(L"inf") != wxNOT_FOUND);
        }
    }
    vorn::Variant::parseJsonObject(text, &ok);
    vorn::Variant::parseJsonArray(text, &ok);
    vorn::Variant::parseJsonDoubles(text, &ok);
    vorn::Variant::parseJson(vorn::String(vorn::widen(65001, text.data(), static_cast<int>(text.size()))), &ok);
}

void pullReader(const std::string& text) {
    vorn::JsonTokenReader reader(text);
    reader.setThrowing(false);
    reader.next();
    for (int i = 0; i < 10000 && reader.kind() != vorn::JsonTokenReader::End; ++i)
        if (!reader.skipValue()) reader.next();
    vorn::findJsonContainerEnd(text.data(), text.data() + text.size());
}

void jsonx(const std::string& text) {
    vorn::JsonValue value;
    const vorn::parsers::ErrorRecord report = vorn::JsonValue::parse(text, value);
    if (report.code == 0 && value.kind() != vorn::JsonValue::None) {
        std::string first;
        vorn::JsonValueWriter().write(value, first);
        vorn::toJsonStringPretty(value);
        // Infinities (from literals out of range) are written in the C
        // library's spelling, which reads back as an identifier.
        const bool nonFinite = first.find("inf") != std::string::npos || first.find("nan") != std::string::npos;
        vorn::JsonValue back;
        if (vorn::JsonValue::parse(first, back).code == 0) {
            std::string second;
            vorn::JsonValueWriter().write(back, second);
            check(nonFinite || first == second);
        } else {
            check(nonFinite);
        }
    }
    vorn::JsonDocument document;
    document.parse(text);

    NullReporter reporter;
    vorn::parsers::JsonxParser pull(text.data(), text.data() + text.size(), &reporter);
    pull.start();
    for (int i = 0; i < 10000 && pull.ok(); ++i)
        if (!pull.skipValue() && !pull.next()) break;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    variantReaders(text);
    pullReader(text);
    jsonx(text);
    return 0;
}
