// The maths lexer in a real code editor: what the editor shows after typing,
// also in a line after an open quote.
#include "logdata/maths/gui/MathsEditor.h"

#include "framework/gui/controls/CodeEditor.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

namespace {

TEST(MathsEditor, TheEditorColoursItsTextWithTheMathsStyles) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "maths");
    auto* editor = new vorn::gui::wx::CodeEditor(frame);
    qvcore::MathsKeywords keywords;
    keywords.lists[0] = {"if"};
    qvcore::attachMathsLexer(*editor, keywords);
    EXPECT_EQ(editor->GetLexer(), wxSTC_LEX_CONTAINER);
    frame->Show();
    editor->SetText("if x # note\n'open\nstill' 12");
    editor->Colourise(0, -1);
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return editor->GetEndStyled() >= editor->GetLength(); }));
    EXPECT_EQ(editor->GetStyleAt(0), qvcore::MathsKeyword1);
    EXPECT_EQ(editor->GetStyleAt(3), qvcore::MathsIdentifier);
    EXPECT_EQ(editor->GetStyleAt(7), qvcore::MathsComment);
    EXPECT_EQ(editor->GetStyleAt(12), qvcore::MathsQuoted);
    // The quote runs on into the next line and ends there.
    const int still = editor->PositionFromLine(2);
    EXPECT_EQ(editor->GetStyleAt(still), qvcore::MathsQuoted);
    EXPECT_EQ(editor->GetStyleAt(still + 5), qvcore::MathsQuoted);
    EXPECT_EQ(editor->GetStyleAt(still + 7), qvcore::MathsNumber);
    // Typing in the middle restyles from that line's start.
    editor->InsertText(still, "$");
    editor->Colourise(editor->PositionFromLine(2), -1);
    EXPECT_EQ(editor->GetStyleAt(still), qvcore::MathsQuoted);
    frame->Destroy();
}

}  // namespace
