/*
 * Turns a label into display text in two steps: a scan splits it into text and reference pieces,
 * then each reference is replaced by what the caller's lookup returns for its name. A lookup by
 * object name in a definition can serve as that source. The escape pair is separate from this and
 * leaves "$" alone.
 */
#include "app/base/controls/LabelText.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Vyn.h"

namespace vorn {

namespace {

void appendText(std::vector<LabelTextPiece>& pieces, const String& text) {
    // Skipping empty runs means "$[a]$[b]" gives two references with no empty text piece between
    // them.
    if (text.empty()) return;
    if (!pieces.empty() && pieces.back().kind == LabelTextPiece::Text)
        pieces.back().text += text;
    else
        pieces.push_back({LabelTextPiece::Text, text});
}

}  // namespace

std::vector<LabelTextPiece> scanLabelText(const String& label) {
    std::vector<LabelTextPiece> pieces;
    const size_t length = label.length();
    String run;
    size_t i = 0;
    while (i < length) {
        const wxUniChar c = label[i];
        // Tested before "$[" so that the second "$" is consumed here and cannot open a reference.
        if (c == '$' && i + 1 < length && label[i + 1] == '$') {
            run += L"$";
            i += 2;
            continue;
        }
        if (c == '$' && i + 1 < length && label[i + 1] == '[') {
            const size_t close = label.find(L']', i + 2);
            if (close != String::npos) {
                appendText(pieces, run);
                run.clear();
                // In "Speed $[rpm]" i is 6 and close is 11, so the name is the 3 characters from
                // index 8.
                pieces.push_back({LabelTextPiece::Reference, label.Mid(i + 2, close - i - 2)});
                i = close + 1;
                continue;
            }
        }
        run.wxString::operator+=(c);
        ++i;
    }
    appendText(pieces, run);
    return pieces;
}

String labelDisplayText(const String& label, const LabelUnitsLookup& unitsOf) {
    String out;
    for (const LabelTextPiece& piece : scanLabelText(label)) {
        if (piece.kind == LabelTextPiece::Text) {
            out += piece.text;
        } else if (unitsOf) {
            if (const std::optional<String> units = unitsOf(piece.text)) out += *units;
        }
    }
    return out;
}

std::optional<String> unitsOfObjectNamed(const vorncom::Vyn& definition, const String& name,
                                         vorncom::ICalibration* calibration) {
    std::optional<String> found;
    // Unnamed objects (fixed registers, empty strings) are never meant.
    if (name.empty()) return found;
    // The callback has no result to end the walk with, so the first match is kept by ignoring
    // later objects. A match with empty units still counts as found.
    definition.forEachEcuObject([&](vorncom::EcuObject& object) {
        if (found) return;
        if (object.name(calibration).IsSameAs(name, false)) found = object.units(calibration);
    });
    return found;
}

// One pass over the input, so the backslashes added for a tab or line break are not doubled
// themselves.
String escapeLabelText(const String& text) {
    String out;
    for (const wxUniChar c : text) {
        if (c == '\t')
            out += L"\\t";
        else if (c == '\n')
            out += L"\\n";
        else if (c == '\\')
            out += L"\\\\";
        else
            out.wxString::operator+=(c);
    }
    return out;
}

String unescapeLabelText(const String& text) {
    String out;
    const size_t length = text.length();
    for (size_t i = 0; i < length; ++i) {
        const wxUniChar c = text[i];
        if (c != '\\') {
            out.wxString::operator+=(c);
            continue;
        }
        if (++i >= length) break;
        // Both characters of the pair are consumed together, so two backslashes followed by "n"
        // give one backslash and the letter, not a line break.
        const wxUniChar next = text[i];
        if (next == 'n')
            out += L"\n";
        else if (next == 't')
            out += L"\t";
        else if (next == '\\')
            out += L"\\";
    }
    return out;
}

}  // namespace vorn
