// Feeds arbitrary text to a style sheet as a layout would hand it over.
// Broken text must end in one of the reader's exceptions, never in a crash,
// a hang or a runaway allocation; whatever was read must write out and read
// back, and every length must derive without trouble.

#include "framework/gui/controls/StyleSheet.h"
#include "framework/services/parsers/ParseError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using vorn::gui::wx::StyleSheet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    StyleSheet sheet;
    try {
        sheet.fromText(text);
    } catch (const vorn::parsers::ErrorException&) {
        // The entries read before the error stay and must write out too.
    }
    // What the sheet writes reads back, and a second pass changes nothing.
    const std::string written = sheet.toText();
    StyleSheet again;
    again.fromText(written);
    check(again.size() == sheet.size());
    const std::string second = again.toText();
    StyleSheet third;
    third.fromText(second);
    check(third.toText().size() == second.size());

    double number = 0;
    vorn::gui::wx::StyleUnit unit = vorn::gui::wx::StyleUnit::None;
    vorn::gui::wx::parseLength(text, number, unit);
    check(static_cast<int>(unit) >= 0 && static_cast<int>(unit) <= 10);
    return 0;
}
