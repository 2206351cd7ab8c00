// The maths lexer in a real code editor: what the editor shows after typing,
// also in a line after an open quote.
#include "logdata/maths/gui/MathsEditor.h"

#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include <string>
#include <vector>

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

// Styled to the end, in a shown frame.
bool styledToTheEnd(vorn::gui::wx::CodeEditor& editor) {
    editor.Colourise(0, -1);
    return vorn::testing_support::runLoopUntil([&] { return editor.GetEndStyled() >= editor.GetLength(); });
}

// The pieces a line is drawn in: runs of one style.
int styleRuns(vorn::gui::wx::CodeEditor& editor, int line) {
    const int start = editor.PositionFromLine(line);
    const int end = editor.GetLineEndPosition(line);
    int runs = 0;
    for (int p = start; p < end; ++p)
        if (p == start || editor.GetStyleAt(p) != editor.GetStyleAt(p - 1)) ++runs;
    return runs;
}

constexpr const char* kLines = "'Channel 5' * 2.5 + sin(x)\t[km/h]\n  y  +  'open\nstill '  12\n";

TEST(MathsEditor, BlanksBetweenTokensAreDrawnWithTheTokenBeforeThem) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "maths");
    auto* editor = new vorn::gui::wx::CodeEditor(frame);
    qvcore::MathsKeywords keywords;
    keywords.lists[0] = {"sin"};
    keywords.lists[2] = {"x", "y"};
    qvcore::attachMathsLexer(*editor, keywords);
    frame->Show();
    editor->SetText(kLines);
    ASSERT_TRUE(styledToTheEnd(*editor));
    const int second = editor->PositionFromLine(1);
    const int third = editor->PositionFromLine(2);
    const struct {
        int position;
        int style;
    } cases[] = {
        {11, qvcore::MathsQuoted},                // after the closing quote
        {13, qvcore::MathsOperator},              // after "*"
        {17, qvcore::MathsNumber},                // after "2.5"
        {25, qvcore::MathsDefault},               // ")", and the tab after it
        {26, qvcore::MathsDefault},
        {27, qvcore::MathsBracketed},             // the units themselves
        {second, qvcore::MathsDefault},           // indentation keeps the default
        {second + 1, qvcore::MathsDefault},
        {second + 3, qvcore::MathsKeyword3},      // two blanks after "y"
        {second + 4, qvcore::MathsKeyword3},
        {second + 6, qvcore::MathsOperator},
        {second + 7, qvcore::MathsOperator},
        {third - 1, qvcore::MathsQuoted},         // the break inside the open quote
        {third + 5, qvcore::MathsQuoted},         // the blank inside the quote
        {third + 7, qvcore::MathsQuoted},         // after the closing quote
        {third + 9, qvcore::MathsNumber},
    };
    for (const auto& c : cases) EXPECT_EQ(editor->GetStyleAt(c.position), c.style) << c.position;
    // One piece a token: quoted, "*", 2.5, "+", sin, "(", x, ")", the units.
    EXPECT_EQ(styleRuns(*editor, 0), 9);
    frame->Destroy();
}

TEST(MathsEditor, BlanksInTheStyleBeforeThemLeaveTheScreenAsTheLexerColoursIt) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "maths", wxDefaultPosition, wxSize(900, 300));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    qvcore::MathsKeywords keywords;
    keywords.lists[0] = {"sin"};
    keywords.lists[2] = {"x", "y"};
    // The editor as users get it beside one that shows the lexer's styles
    // byte for byte.
    auto* joined = new vorn::gui::wx::CodeEditor(frame);
    qvcore::attachMathsLexer(*joined, keywords);
    auto* plain = new vorn::gui::wx::CodeEditor(frame);
    plain->setContainerLexer([keywords](vorn::gui::wx::CodeEditor& e, int start, int end) {
        const int startStyle = start > 0 ? e.GetStyleAt(start - 1) : qvcore::MathsDefault;
        const wxCharBuffer bytes = e.GetTextRangeRaw(start, end);
        std::vector<uint8_t> styles = qvcore::styleMathsText(
            std::string(bytes.data(), bytes.length()),
            startStyle == qvcore::MathsQuoted || startStyle == qvcore::MathsBracketed ? startStyle : qvcore::MathsDefault,
            keywords);
        e.StartStyling(start);
        e.SetStyleBytes(static_cast<int>(styles.size()), reinterpret_cast<char*>(styles.data()));
    });
    for (vorn::gui::wx::CodeEditor* editor : {joined, plain}) {
        // A colour of its own for each style, one background for all, as
        // the maths panel has them.
        for (int style = 0; style <= qvcore::MathsDollarDigits; ++style) {
            editor->StyleSetForeground(style, wxColour(20 * style, 255 - 20 * style, (90 * style) % 256));
            editor->StyleSetBackground(style, wxColour(250, 250, 240));
        }
        editor->SetCaretStyle(wxSTC_CARETSTYLE_INVISIBLE);
        editor->SetCaretLineVisible(false);
        editor->SetText(kLines);
        sizer->Add(editor, 1, wxEXPAND);
    }
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    ASSERT_TRUE(styledToTheEnd(*joined));
    ASSERT_TRUE(styledToTheEnd(*plain));
    ASSERT_NE(styleRuns(*joined, 0), styleRuns(*plain, 0));
    ASSERT_EQ(joined->GetSize(), plain->GetSize());
    wxImage shots[2];
    for (int i = 0; i < 2; ++i) {
        vorn::gui::wx::CodeEditor* editor = i == 0 ? joined : plain;
        editor->Refresh();
        editor->Update();
        wxBitmap shot;
        vorn::gui::wx::snapshotWindow(editor, shot, 24);
        ASSERT_TRUE(shot.IsOk());
        shots[i] = shot.ConvertToImage();
    }
    ASSERT_EQ(shots[0].GetSize(), shots[1].GetSize());
    const std::size_t bytes = std::size_t(shots[0].GetWidth()) * std::size_t(shots[0].GetHeight()) * 3;
    int differing = 0;
    for (std::size_t k = 0; k < bytes; ++k)
        if (shots[0].GetData()[k] != shots[1].GetData()[k]) ++differing;
    EXPECT_EQ(differing, 0);
    // The text was drawn: more than the background shows.
    int coloured = 0;
    for (std::size_t k = 0; k < bytes; k += 3)
        if (shots[0].GetData()[k] != 250 || shots[0].GetData()[k + 1] != 250 || shots[0].GetData()[k + 2] != 240)
            ++coloured;
    EXPECT_GT(coloured, 100);
    frame->Destroy();
}

}  // namespace
