#include "logdata/maths/gui/MathsEditor.h"

#include "framework/gui/controls/CodeEditor.h"

namespace qvcore {

void attachMathsLexer(vorn::gui::wx::CodeEditor& editor, MathsKeywords keywords) {
    editor.setContainerLexer([keywords = std::move(keywords)](vorn::gui::wx::CodeEditor& e, int start, int end) {
        // Quoted and bracketed text runs over line ends: start in the style
        // the previous line ended in.
        const int startStyle = start > 0 ? e.GetStyleAt(start - 1) : MathsDefault;
        const wxCharBuffer bytes = e.GetTextRangeRaw(start, end);
        const std::string text(bytes.data(), bytes.length());
        std::vector<uint8_t> styles = styleMathsText(text, startStyle == MathsQuoted || startStyle == MathsBracketed ? startStyle : MathsDefault, keywords);
        e.StartStyling(start);
        e.SetStyleBytes(static_cast<int>(styles.size()), reinterpret_cast<char*>(styles.data()));
    });
}

}  // namespace qvcore
