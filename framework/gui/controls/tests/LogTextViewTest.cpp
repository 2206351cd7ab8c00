#include "framework/gui/controls/LogTextView.h"

#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <chrono>
#include <string>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

std::string utf8(const wxString& text) { return std::string(text.utf8_str().data()); }

wxString clipboardText() {
    wxClipboardLocker locker;
    if (!locker) return wxString();
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data)) return wxString();
    return data.GetText();
}

struct ShownLog {
    ShownLog() {
        frame = new wxFrame(nullptr, wxID_ANY, "log", wxPoint(40, 40), wxSize(500, 300));
        view = new LogTextView(frame);
        view->SetSize(frame->GetClientSize());
        frame->Show();
        frame->Raise();
        runLoopFor(150ms);
    }
    ~ShownLog() { delete frame; }
    wxFrame* frame = nullptr;
    LogTextView* view = nullptr;
};

// The text reads back as appended, in rows at its line ends; a line longer
// than a row goes on as many rows as it needs, each cut before a character,
// and code points that are no characters read back as U+FFFD.
TEST(LogTextView, AppendedTextReadsBackInRowsCutBetweenCharacters) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "log");
    auto* view = new LogTextView(frame);
    view->appendText("one\ntwo");
    view->appendText("\nthree\n");
    EXPECT_EQ(view->GetValue(), "one\ntwo\nthree\n");
    ASSERT_EQ(view->rowCount(), 4);
    EXPECT_EQ(view->rowText(0), "one");
    EXPECT_EQ(view->rowText(1), "two");
    EXPECT_EQ(view->rowText(2), "three");
    EXPECT_EQ(view->rowText(3), "");
    // Part of a text.
    view->appendText("xxabcxx", 2, 3);
    EXPECT_EQ(view->rowText(3), "abc");

    view->clear();
    EXPECT_EQ(view->GetValue(), "");
    EXPECT_EQ(view->rowCount(), 1);
    // The row's last byte would fall inside the two bytes of the e with an
    // accent: the row ends before it.
    const std::size_t limit = LogTextView::kLineBytes;
    const wxString longLine = wxString(limit - 1, 'a') + wxString::FromUTF8("\xC3\xA9") + wxString(10, 'b');
    view->appendText(longLine + "\n");
    ASSERT_EQ(view->rowCount(), 3);
    EXPECT_EQ(view->rowText(0), wxString(limit - 1, 'a'));
    EXPECT_EQ(view->rowText(1), wxString::FromUTF8("\xC3\xA9") + wxString(10, 'b'));
    EXPECT_EQ(view->GetValue(), longLine + "\n");

    view->clear();
    wxString odd;
    odd += wxUniChar(0x1F600);
    odd += wchar_t(0xD800);
    odd += "z";
    view->appendText(odd);
    EXPECT_EQ(utf8(view->GetValue()), "\xF0\x9F\x98\x80\xEF\xBF\xBD" "z");
    delete frame;
}

// The last line is rewritten in place only when the text ends with it whole.
TEST(LogTextView, TheLastLineIsReplacedOnlyWhenTheTextEndsWithItWhole) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "log");
    auto* view = new LogTextView(frame);
    view->appendText("first\n[3 gone]\n");
    EXPECT_TRUE(view->replaceLastLine("[3 gone]", "[12 gone]"));
    EXPECT_EQ(view->GetValue(), "first\n[12 gone]\n");
    EXPECT_EQ(view->rowCount(), 3);
    EXPECT_EQ(view->rowText(1), "[12 gone]");
    // Not the last line, only the end of it, or a line not yet ended.
    EXPECT_FALSE(view->replaceLastLine("first", "x"));
    EXPECT_FALSE(view->replaceLastLine("gone]", "x"));
    view->appendText("open");
    EXPECT_FALSE(view->replaceLastLine("open", "x"));
    EXPECT_EQ(view->GetValue(), "first\n[12 gone]\nopen");
    delete frame;
}

// Past either bound the oldest whole lines go, and the note first in the
// text says how many characters went since the last clear.
TEST(LogTextView, PastItsBoundTheOldestLinesGiveWayToANoteThatCountsThem) {
    struct Case {
        std::size_t maxBytes;
        std::size_t maxRows;
    };
    for (const Case c : {Case{200, 0}, Case{0, 12}}) {
        SCOPED_TRACE(testing::Message() << c.maxBytes << " bytes, " << c.maxRows << " rows");
        auto* frame = new wxFrame(nullptr, wxID_ANY, "log");
        auto* view = new LogTextView(frame);
        view->setBound(c.maxBytes, c.maxRows);
        view->setDroppedNote([](std::size_t n) { return wxString::Format("[%zu gone]", n); });
        std::string all;
        for (int i = 0; i < 100; ++i) {
            // Lines of several lengths, one with a character of two bytes.
            std::string line = "line " + std::to_string(i) + std::string(std::size_t(i % 7), '.');
            if (i == 3) line += "\xC3\xA9";
            line += "\n";
            all += line;
            view->appendText(wxString::FromUTF8(line));
            if (c.maxBytes) {
                EXPECT_LE(view->byteLength(), c.maxBytes + 16);
            }
            if (c.maxRows) {
                EXPECT_LE(std::size_t(view->rowCount()), c.maxRows + 1);
            }
        }
        const std::string text = utf8(view->GetValue());
        const std::string note = "[" + std::to_string(view->droppedCharacters()) + " gone]\n";
        ASSERT_EQ(text.compare(0, note.size(), note), 0) << text;
        const std::string kept = text.substr(note.size());
        // What is kept is the end of what was appended, from a line's start.
        ASSERT_FALSE(kept.empty());
        ASSERT_LT(kept.size(), all.size());
        EXPECT_EQ(all.compare(all.size() - kept.size(), kept.size(), kept), 0);
        EXPECT_EQ(all[all.size() - kept.size() - 1], '\n');
        // Characters, not bytes: the e with an accent counts once.
        const wxString gone = wxString::FromUTF8(all.substr(0, all.size() - kept.size()));
        EXPECT_EQ(view->droppedCharacters(), gone.length());
        EXPECT_EQ(view->rowText(0), wxString::Format("[%zu gone]", view->droppedCharacters()));
        view->clear();
        EXPECT_EQ(view->droppedCharacters(), 0u);
        delete frame;
    }
}

// The mouse selects (a drag from one point to another, a double click a
// word), Ctrl+C copies the selection with its line ends and Ctrl+A selects
// everything.
TEST(LogTextView, TheMouseSelectsAndTheKeysCopyAndSelectAll) {
    ShownLog shown;
    LogTextView* view = shown.view;
    view->appendText("alpha beta gamma\nsecond line\nthird\n");
    runLoopFor(50ms);
    wxUIActionSimulator sim;
    const auto screenOf = [&](LogTextView::Position at) {
        const wxPoint p = view->pointOf(at);
        return view->ClientToScreen(wxPoint(p.x + 1, p.y + view->rowHeight() / 2));
    };
    // From the b of "beta" to after "second".
    const wxPoint from = screenOf({0, 6});
    const wxPoint to = screenOf({1, 6});
    sim.MouseMove(from);
    runLoopFor(30ms);
    sim.MouseDown();
    runLoopFor(30ms);
    sim.MouseMove(to);
    runLoopFor(30ms);
    sim.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return view->hasSelection() && vorn::testing_support::focusReached(view); }, 30s));
    EXPECT_EQ(view->selectedText(), "beta gamma\nsecond");

    if (wxTheClipboard->Open()) {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    sim.Char('c', wxMOD_CONTROL);
    ASSERT_TRUE(runLoopUntil([] { return !clipboardText().empty(); }, 30s));
    EXPECT_EQ(clipboardText(), "beta gamma\nsecond");

    // A double click on "gamma".
    const wxPoint word = screenOf({0, 12});
    sim.MouseMove(word);
    runLoopFor(30ms);
    sim.MouseDblClick();
    ASSERT_TRUE(runLoopUntil([&] { return view->selectedText() == "gamma"; }, 30s)) << utf8(view->selectedText());

    sim.Char('a', wxMOD_CONTROL);
    ASSERT_TRUE(runLoopUntil([&] { return view->selectedText() == view->GetValue(); }, 30s));
}

// A row that the view's edge cuts can be read whole from its tool tip
// where the pointer rests on it; a row that shows whole has none.
TEST(LogTextView, ARowCutAtTheEdgeShowsWholeInItsToolTip) {
    ShownLog shown;
    LogTextView* view = shown.view;
    view->SetSize(wxSize(160, 120));
    const wxString longRow = "Failed: Process closed with status 15 before it answered";
    view->appendText("Run Process\n" + longRow + "\nDone\n");
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }, 2s));
    wxUIActionSimulator sim;
    const auto rowPoint = [&](int row) {
        return view->ClientToScreen(wxPoint(20, row * view->rowHeight() + view->rowHeight() / 2));
    };
    struct Case {
        int row;
        wxString tip;
    };
    const Case cases[] = {{1, longRow}, {0, wxString()}, {2, wxString()}, {1, longRow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const wxPoint at = rowPoint(c.row);
        sim.MouseMove(at);
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == at; }, 2s));
        // The motion reaches the view after the pointer has moved.
        EXPECT_TRUE(runLoopUntil([&] { return view->GetToolTipText() == c.tip; }, 2s))
            << utf8(view->GetToolTipText());
        EXPECT_EQ(view->cutRowTextAt(view->ScreenToClient(at)), c.tip);
    }
    // Scrolled to its right end, the long row is cut at the left instead.
    view->Scroll(1000, -1);
    EXPECT_EQ(view->cutRowTextAt(view->ScreenToClient(rowPoint(1))), longRow);
}

// In a narrow view each row can be read: one that does not fit brings a
// horizontal bar that takes room of its own (it does not fade out over the
// text), and scrolled to its end the bar shows the row's last character.
TEST(LogTextView, ARowWiderThanTheViewBringsABarThatReachesItsEnd) {
    ShownLog shown;
    LogTextView* view = shown.view;
    view->SetSize(wxSize(230, 200));
    view->appendText("2027-01-03 - Started\n");
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }, 2s));
    const int heightWithoutBar = view->GetClientSize().y;
    const wxString rows[] = {"2027-01-03T01:26:16 - Failed: Process closed",
                             "2027-01-03T01:26:16 - Canceled: Item1", "2027-01-03 - Started"};
    for (const wxString& row : rows) view->appendText(row + "\n");
    // The bar's room is taken once the toolkit has laid it out.
    EXPECT_TRUE(runLoopUntil([&] { return view->GetClientSize().y < heightWithoutBar; }, 5s))
        << view->GetClientSize().y << " of " << heightWithoutBar;
    view->Scroll(1 << 20, -1);
    int unitX = 1, unitY = 1;
    view->GetScrollPixelsPerUnit(&unitX, &unitY);
    wxClientDC dc(view);
    dc.SetFont(view->GetFont());
    for (const wxString& row : rows) {
        SCOPED_TRACE(utf8(row));
        const int extent = dc.GetTextExtent(row).x;
        EXPECT_LE(extent, view->GetViewStart().x * unitX + view->GetClientSize().x);
    }
    EXPECT_GT(view->GetViewStart().x, 0);
}

// Shown at its end, the newest row is in sight and painted.
TEST(LogTextView, ShownAtItsEndTheNewestRowIsPainted) {
    ShownLog shown;
    LogTextView* view = shown.view;
    for (int i = 0; i < 1000; ++i) view->appendText(wxString::Format("row %d ", i) + wxString(30, 'W') + "\n");
    view->appendText(wxString(40, 'M'));
    view->showEnd();
    EXPECT_TRUE(view->isEndVisible());
    EXPECT_EQ(view->firstVisibleRow(), view->rowCount() - view->rowsInSight());
    view->Update();
    runLoopFor(100ms);
    const wxColour background = view->GetBackgroundColour();
    // The last row's band holds ink of the text's colour family, not only
    // the background.
    const wxPoint last = view->pointOf({view->rowCount() - 1, 0});
    testing_support::ScreenPixels pixels(view->GetScreenRect());
    ASSERT_TRUE(pixels.ok());
    const wxPoint origin = view->GetScreenRect().GetPosition() - view->ClientToScreen(wxPoint(0, 0));
    int ink = 0;
    for (int y = last.y; y < last.y + view->rowHeight(); ++y)
        for (int x = 0; x < 200; ++x)
            if (pixels.at(x - origin.x, y - origin.y) != background) ++ink;
    EXPECT_GT(ink, 20);
    view->clear();
    EXPECT_EQ(view->firstVisibleRow(), 0);
    EXPECT_EQ(view->rowCount(), 1);
}

}  // namespace
}  // namespace vorn::gui::wx
