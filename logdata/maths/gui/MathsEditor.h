#pragma once
// The log-maths editor's colouring: the "vornmath" state machine run as the
// code editor's container lexer, which restyles from the start of the line
// it is asked about.

#include "logdata/maths/MathsLexer.h"

namespace vorn::gui::wx {
class CodeEditor;
}

namespace qvcore {

// Colours the editor's text with the maths lexer and the keyword lists.
void attachMathsLexer(vorn::gui::wx::CodeEditor& editor, MathsKeywords keywords);

}  // namespace qvcore
