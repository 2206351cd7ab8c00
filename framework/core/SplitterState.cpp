/*
 * Converts a pair of pane extents to one settings text and back, and joins both directions in a
 * property that calls the supplied functions whenever it is read or written.
 */
#include "framework/core/SplitterState.h"

#include "framework/core/FromString.h"
#include "framework/core/Variant.h"

namespace vorn {

String splitterStateText(int first, int second) { return String(L"%0,%1").arg(first).arg(second); }

// Empty text leaves first and second untouched; other text sets both, even when the result is
// false. Pieces after the second are ignored.
bool readSplitterState(const String& text, int& first, int& second) {
    if (text.isEmpty()) return false;
    StringList pieces;
    String::split(pieces, text, L',', true);
    auto piece = pieces.begin();
    // Numbers in any base the text tells ("0x20"); a piece that is no
    // number reads as 0, a missing or empty one as -1.
    auto extent = [&pieces, &piece] {
        if (piece == pieces.end()) return -1;
        const String text = (piece++)->trimmed();
        if (text.isEmpty()) return -1;
        bool ok = true;
        const int value = fromString<int>(text, &ok, -1);
        return ok ? value : 0;
    };
    first = extent();
    second = extent();
    // A 0 counts as a request: "abc" gives 0 and -1 and returns true, while "-1,-1" returns false.
    return first != -1 || second != -1;
}

std::shared_ptr<SettingsProperty> splitterStateSetting(const String& key, std::function<std::pair<int, int>()> extents,
                                                       std::function<void(int, int)> setSashPosition) {
    return std::make_shared<SettingsPropertyLambda>(
        key,
        [extents = std::move(extents)] {
            const auto [first, second] = extents();
            return Variant(splitterStateText(first, second));
        },
        [setSash = std::move(setSashPosition)](const Variant& value) {
            int first = -1, second = -1;
            // Text that asks for nothing leaves the sash where it is.
            if (readSplitterState(value.toString(), first, second)) setSash(first, second);
        });
}

}  // namespace vorn
