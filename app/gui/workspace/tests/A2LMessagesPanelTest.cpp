// The A2L messages panel and its code viewer in real windows: one viewer
// per file, the caret at the message's place, a new viewer after closing,
// rows outside the list ignored, unreadable files shown empty, and the
// editor set up for A2L text.
#include "app/gui/workspace/A2LMessagesPanel.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/stc/stc.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

struct A2LFixture {
    A2LFixture() : frame("a2l messages", wxSize(700, 400)) {
        folder.put("demo.a2l", "/begin PROJECT demo \"\"\n  /begin MODULE m \"\"\n    /* note */\n  /end MODULE\n/end PROJECT\n");
        path = folder.file("demo.a2l");
        // The frame is the panel's parent and destroys it, so the fixture keeps only a plain
        // pointer.
        panel = new A2LMessagesPanel(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        model.setMessages({message(1, 1, "first"), message(3, 5, "second"), message(9, 1, "past the end")});
        panel->setMessageModel(&model);
    }
    // The viewer is a window of its own, found by path, and would otherwise last into the next
    // test. Destroy on a top-level window is completed by the event loop, hence the short run
    // afterwards.
    ~A2LFixture() {
        if (A2LScriptDialog* viewer = A2LScriptDialog::find(String(wxString::FromUTF8(path)))) viewer->Destroy();
        testing_support::runLoopFor(std::chrono::milliseconds(20));
    }
    A2L::Message message(int line, int column, const char* text) const {
        A2L::Message m;
        m.file = path;
        m.line = line;
        m.column = column;
        m.text = text;
        return m;
    }
    A2LScriptDialog* viewer() const { return A2LScriptDialog::find(String(wxString::FromUTF8(path))); }

    // Declared first and so destroyed last: the files stay on disk while the frame and the model
    // are torn down.
    testing_support::TempFolder folder;
    std::string path;
    testing_support::TestFrame frame;
    A2LMessagesPanel* panel = nullptr;
    A2LMessageModel model;
};

TEST(A2LMessagesPanel, MessagesOfOneFileShareOneViewerAndPlaceItsCaret) {
    A2LFixture f;
    EXPECT_EQ(f.panel->GetName(), "A2LMessagesPanel");
    EXPECT_EQ(f.panel->messages().grid()->model(), &f.model);
    EXPECT_EQ(f.model.headerData(ModelIndex(-1, 1), DisplayRole).toString(), String("File"));
    // Row 1 is the second message and column 2 holds its line number, 3.
    EXPECT_EQ(f.model.data(f.model.index(1, 2, ModelIndex()), DisplayRole).toInt(), 3);

    f.panel->activateRow(0);
    A2LScriptDialog* viewer = f.viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->IsShown());
    EXPECT_EQ(viewer->GetTitle(), wxString::FromUTF8(f.path));
    EXPECT_EQ(viewer->editor()->GetName(), "stcwindow");
    EXPECT_EQ(viewer->editor()->GetCurrentPos(), 0);
    EXPECT_NE(viewer->editor()->GetText().Find("MODULE"), wxNOT_FOUND);

    f.panel->activateRow(1);
    EXPECT_EQ(f.viewer(), viewer);
    EXPECT_EQ(viewer->editor()->GetCurrentLine(), 2);
    EXPECT_EQ(viewer->editor()->GetColumn(viewer->editor()->GetCurrentPos()), 4);

    // A row outside the list does nothing.
    f.panel->activateRow(7);
    EXPECT_EQ(viewer->editor()->GetCurrentLine(), 2);
}

TEST(A2LMessagesPanel, ClosingTheViewerMakesTheNextRequestOpenANewOne) {
    A2LFixture f;
    f.panel->activateRow(0);
    A2LScriptDialog* first = f.viewer();
    ASSERT_NE(first, nullptr);
    first->SetSize(wxSize(420, 380));
    first->Close();
    // Closing takes effect through the event loop, so the test waits until the lookup by path
    // finds nothing, for five seconds at most; the assertion after it catches a timeout.
    testing_support::runLoopUntil([&] { return f.viewer() == nullptr; }, std::chrono::seconds(5));
    ASSERT_EQ(f.viewer(), nullptr);
    f.panel->activateRow(1);
    A2LScriptDialog* second = f.viewer();
    // Only checked for being there, not for differing from first: a new window may be given the
    // address of the destroyed one.
    ASSERT_NE(second, nullptr);
    // The new viewer must load the file and place the caret in one request, without the earlier
    // activation of row 0.
    EXPECT_EQ(second->editor()->GetCurrentLine(), 2);
}

TEST(A2LMessagesPanel, AnUnreadableFileShowsAnEmptyViewer) {
    A2LFixture f;
    // The name lies in the temporary folder but no such file was put there, so reading it fails.
    const String missing(wxString::FromUTF8(f.folder.file("missing.a2l")));
    A2LScriptDialog* viewer = A2LScriptDialog::open(f.frame.frame, missing);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->editor()->GetText().empty());
    // A viewer with nothing loaded is still registered under its path, so a second open returns
    // the same one.
    EXPECT_EQ(A2LScriptDialog::open(f.frame.frame, missing), viewer);
    // The fixture's destructor looks up only demo.a2l, so this viewer has to be destroyed here.
    viewer->Destroy();
}

TEST(A2LMessagesPanel, TheViewerColoursA2LTextAsC) {
    A2LFixture f;
    f.panel->activateRow(0);
    wxStyledTextCtrl& e = *f.viewer()->editor();
    // The C++ lexer also serves C, and the wxSTC_C_ styles checked below belong to it.
    EXPECT_EQ(e.GetLexer(), wxSTC_LEX_CPP);
    EXPECT_EQ(e.GetMarginType(0), wxSTC_MARGIN_NUMBER);
    // The expected width is measured in the line number style, room for five digits and a space,
    // so the check holds for whatever font is in use.
    EXPECT_EQ(e.GetMarginWidth(0), e.TextWidth(wxSTC_STYLE_LINENUMBER, "99999 "));
    EXPECT_EQ(e.GetMarginWidth(1), 0);
    EXPECT_EQ(e.GetMarginWidth(2), 16);
    // The mask comes back as a signed int and has its top bit set; without the cast the comparison
    // would mix a negative number with an unsigned one. These are the bits Scintilla uses for fold
    // markers.
    EXPECT_EQ(static_cast<unsigned>(e.GetMarginMask(2)), 0xFE000000u);
    EXPECT_TRUE(e.GetMarginSensitive(2));
    EXPECT_EQ(e.GetProperty("fold"), "1");
    EXPECT_EQ(e.GetProperty("fold.preprocessor"), "1");
    EXPECT_EQ(e.GetTabWidth(), 4);
    EXPECT_EQ(e.GetIndent(), 4);
    EXPECT_FALSE(e.GetUseTabs());
    EXPECT_TRUE(e.GetBackSpaceUnIndents());
    EXPECT_EQ(e.StyleGetForeground(wxSTC_C_COMMENT), wxColour(255, 0, 0));
    EXPECT_EQ(e.StyleGetForeground(wxSTC_C_WORD), wxColour(0, 0, 255));
    EXPECT_EQ(e.StyleGetForeground(wxSTC_C_NUMBER), wxColour("PURPLE"));
    EXPECT_EQ(e.StyleGetSize(20), 10);
}

}  // namespace
}  // namespace vorn
