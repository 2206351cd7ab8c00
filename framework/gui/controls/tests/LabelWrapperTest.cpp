/*
 * Checks LabelWrapper, which takes a text and a pixel width and returns the text with new lines
 * put in. Widths are measured in the font of the fixture's frame, not written as fixed pixels, so
 * the expected breaks don't hang on one system font. One test checks general rules on a long path
 * at several widths, the other compares exact results for edge cases.
 */
#include "framework/gui/controls/LabelWrapper.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/tokenzr.h>

#include <cwctype>

namespace vorn::gui::wx {
namespace {

struct LabelWrapperTest : ::testing::Test {
    LabelWrapperTest() { frame = new wxFrame(nullptr, wxID_ANY, "wrap"); }
    // Destroy() on a top-level window puts the deletion off until the event loop is idle.
    ~LabelWrapperTest() override { frame->Destroy(); }
    int extent(const wxString& s) const { return frame->GetTextExtent(s).GetWidth(); }
    wxFrame* frame;
};

bool isWord(wchar_t c) { return std::iswalnum(static_cast<wint_t>(c)) != 0; }

TEST_F(LabelWrapperTest, PathsBreakOnlyBesideSeparatorsAndLinesFit) {
    const wxString path = "/home/engineer/calibrations/customer-projects/stage2/base_map.vyn";
    for (int chars : {6, 12, 20, 30}) {
        SCOPED_TRACE(chars);
        // As wide as the first 6, 12, 20 or 30 characters, so the whole path never fits and a
        // break is needed.
        const int width = extent(path.Left(chars));
        const wxString wrapped = LabelWrapper().wrap(frame, path, width);
        wxString joined = wrapped;
        joined.Replace("\n", "");
        EXPECT_EQ(joined, path);  // nothing lost or added but the breaks
        EXPECT_GT(wrapped.Freq('\n'), 0);
        // Counts the path's characters passed so far, without the added breaks, so path[at - 1]
        // and path[at] are the two sides of a break.
        std::size_t at = 0;
        for (const wxString& line : wxSplit(wrapped, '\n', 0)) {
            at += line.length();
            // Never between two letters or digits.
            if (at < path.length()) {
                EXPECT_FALSE(isWord(path[at - 1]) && isWord(path[at])) << line;
            }
            // A line may only overflow when it holds no break at all.
            bool hasBreak = false;
            for (std::size_t i = 1; i < line.length(); ++i)
                hasBreak |= !isWord(line[i]) || !isWord(line[i - 1]);
            if (hasBreak) {
                EXPECT_LE(extent(line), width) << line;
            }
        }
    }
}

TEST_F(LabelWrapperTest, Table) {
    const wxString word = "Supercalifragilistic";
    const struct {
        const char* what;
        wxString text;
        int width;
        wxString expected;
    } cases[] = {
        {"empty", "", 10, ""},
        {"one word wider than the width", word, extent("Super"), word},
        {"negative width keeps only own breaks", "a long line\nnext", -1, "a long line\nnext"},
        {"the blank at a break starts the next line", "alpha beta", extent("alpha"), "alpha\n beta"},
        {"a break just after the blank keeps it on the line", "alpha beta", extent("alpha "), "alpha \nbeta"},
        {"own newlines always break", "x\n\ny", 1000, "x\n\ny"},
    };
    for (const auto& c : cases) EXPECT_EQ(LabelWrapper().wrap(frame, c.text, c.width), c.expected) << c.what;
}

}  // namespace
}  // namespace vorn::gui::wx
