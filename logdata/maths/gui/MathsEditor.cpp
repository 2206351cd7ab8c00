#include "logdata/maths/gui/MathsEditor.h"

#include "framework/gui/controls/CodeEditor.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvcore {

namespace {

// Blanks between a line's tokens show no colour: drawn in the style of what
// stands before them, they join its piece of the line, and the editor draws
// each piece as a text layout of its own (a line of ten tokens was drawn in
// twenty pieces). Every style has the same font and background, so the
// screen stays the same. Blanks after a line break keep the default style,
// and line breaks keep theirs: the next line starts in the style its break
// carries.
void joinBlanks(const std::string& text, std::vector<uint8_t>& styles) {
    for (std::size_t i = 1; i < styles.size() && i < text.size(); ++i) {
        const char c = text[i];
        if ((c != ' ' && c != '\t') || styles[i] != MathsDefault) continue;
        const char before = text[i - 1];
        if (before != '\n' && before != '\r') styles[i] = styles[i - 1];
    }
}

}  // namespace

void attachMathsLexer(vorn::gui::wx::CodeEditor& editor, MathsKeywords keywords) {
    editor.setContainerLexer([keywords = std::move(keywords)](vorn::gui::wx::CodeEditor& e, int start, int end) {
        // Quoted and bracketed text runs over line ends: start in the style
        // the previous line ended in.
        const int startStyle = start > 0 ? e.GetStyleAt(start - 1) : MathsDefault;
        const wxCharBuffer bytes = e.GetTextRangeRaw(start, end);
        const std::string text(bytes.data(), bytes.length());
        std::vector<uint8_t> styles = styleMathsText(text, startStyle == MathsQuoted || startStyle == MathsBracketed ? startStyle : MathsDefault, keywords);
        joinBlanks(text, styles);
        e.StartStyling(start);
        e.SetStyleBytes(static_cast<int>(styles.size()), reinterpret_cast<char*>(styles.data()));
    });
}

}  // namespace qvcore
