/*
 * Checks the HTML print frame: its layout and menus, saving, the shared print setup and the
 * clipboard. The HtmlPrintFrames fixture installs a FixedChooser in place of the save dialog, so
 * saveHtml() runs without a user and its errors can be read back. The tests keep apart the HTML
 * that is shown and the HTML that is output, since saving and copying as HTML use the latter.
 */
#include "framework/gui/popup/HtmlPrintFrame.h"

#include "framework/core/FsPath.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/gui/controls/Menu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/html/htmprint.h>

#include <chrono>
#include <memory>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

// Answers the save dialog with a fixed path and keeps the reported errors.
class FixedChooser : public HtmlSaveChooser {
public:
    // An empty path stands for a cancelled dialog. The count shows that the frame asked once for a
    // save.
    String choosePath(wxWindow*) override {
        ++asked;
        return path;
    }
    void reportError(wxWindow*, const String& message) override { errors.push_back(message); }
    String path;
    int asked = 0;
    std::vector<String> errors;
};

class HtmlPrintFrames : public ::testing::Test {
protected:
    void SetUp() override {
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        // install() returns the chooser it replaces. TearDown() puts that one back before this
        // fixture, and the chooser in it, is destroyed.
        previous = HtmlSaveChooser::install(&chooser);
    }
    void TearDown() override {
        HtmlSaveChooser::install(previous);
        owner->Destroy();
        runLoopFor(20ms);
    }
    wxFrame* owner = nullptr;
    FixedChooser chooser;
    HtmlSaveChooser* previous = nullptr;
};

TEST_F(HtmlPrintFrames, LayoutButtonsAndTheOutputFallingBackToTheShownHtml) {
    auto* frame = new HtmlPrintFrame(owner, "Report");
    EXPECT_EQ(frame->GetTitle(), "Report");
    EXPECT_EQ(frame->view()->GetName(), "htmlWindow");
    EXPECT_TRUE(frame->HasFlag(wxFRAME_TOOL_WINDOW));
    EXPECT_EQ(frame->pageSetupButton()->GetLabel(), "Page &Setup...");
    EXPECT_EQ(frame->previewButton()->GetLabel(), "Print Pre&view...");
    EXPECT_EQ(frame->printButton()->GetLabel(), "&Print...");
    EXPECT_EQ(frame->closeButton()->GetLabel(), "&Close");
    // The buttons in a row under the view, Close at the far right.
    EXPECT_GT(frame->printButton()->GetPosition().y, frame->view()->GetPosition().y);
    EXPECT_GT(frame->closeButton()->GetPosition().x, frame->printButton()->GetPosition().x);
    EXPECT_GT(frame->view()->GetSize().y, frame->GetClientSize().y / 2);

    frame->setHtml("<p>shown</p>");
    EXPECT_EQ(frame->displayHtml(), "<p>shown</p>");
    // Without a second argument the output is the shown HTML; with one, as below, the two differ.
    EXPECT_EQ(frame->outputHtml(), "<p>shown</p>");
    EXPECT_EQ(frame->view()->ToText().Strip(wxString::both), "shown");
    frame->setHtml("<p>shown</p>", "<p>printed</p>");
    EXPECT_EQ(frame->outputHtml(), "<p>printed</p>");

    // The builders hand over menus that belong to no window, so the test has to delete them.
    std::unique_ptr<MenuPopup> context(frame->buildContextMenu());
    ASSERT_EQ(context->GetMenuItemCount(), 1u);
    EXPECT_EQ(context->FindItemByPosition(0)->GetItemLabel(), "Copy");
    std::unique_ptr<MenuPopup> menu(frame->buildViewMenu());
    ASSERT_EQ(menu->GetMenuItemCount(), 3u);
    EXPECT_EQ(menu->FindItemByPosition(1)->GetItemLabel(), "Copy HTML");
    EXPECT_EQ(menu->FindItemByPosition(2)->GetItemLabel(), "Save HTML");

    // Close destroys the frame.
    wxWeakRef<wxFrame> weak(frame);
    frame->closeButton()->click();
    // The frame does not die inside the click. The weak reference turns null once the loop has
    // carried out the destruction.
    runLoopUntil([&] { return !weak; }, 2s);
    EXPECT_FALSE(weak);
}

TEST_F(HtmlPrintFrames, SavesTheOutputInTheAnsiCodePageAndReportsFailures) {
    TempFolder folder;
    auto* frame = new HtmlPrintFrame(owner, "Report");
    // Outside Windows-1252 (the Greek letter) does not survive.
    frame->setHtml(L"<p>shown</p>", L"<p>caf\u00e9 \u20ac 5 \u03a9</p>");

    chooser.path = fromNativePath(folder.file("report.html"));
    // The old content is longer than the new, so a file that was not truncated would still end in
    // x characters.
    folder.put("report.html", std::string(500, 'x'));  // truncated, not appended to
    frame->saveHtml();
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_TRUE(chooser.errors.empty());
    // One byte for each character: the accented e is E9 and the euro sign 80 in Windows-1252,
    // where UTF-8 would take two and three bytes. The Greek letter has no place there and becomes
    // a question mark.
    EXPECT_EQ(folder.get("report.html"), "<p>caf\xe9 \x80 5 ?</p>");

    // Cancelled: nothing written, nothing reported.
    chooser.path = String();
    frame->saveHtml();
    EXPECT_TRUE(chooser.errors.empty());

    // A folder that does not exist: the user hears of it.
    chooser.path = fromNativePath(folder.file("missing/report.html"));
    frame->saveHtml();
    ASSERT_EQ(chooser.errors.size(), 1u);
    EXPECT_NE(chooser.errors[0].Find("missing/report.html"), wxNOT_FOUND) << chooser.errors[0];
    // A failed save must not create the folder on the way.
    EXPECT_FALSE(folder.exists("missing"));

    // With no separate output the shown document is saved.
    frame->setHtml("<b>only</b>");
    chooser.path = fromNativePath(folder.file("only.html"));
    frame->saveHtml();
    EXPECT_EQ(folder.get("only.html"), "<b>only</b>");
    frame->Destroy();
}

TEST_F(HtmlPrintFrames, OnePageSetupForEveryFrame) {
    auto* first = new HtmlPrintFrame(owner, "One");
    wxPageSetupDialogData* setup = HtmlPrintFrame::printing().GetPageSetupData();
    // Creating a frame sets the margins to 10. That is why the 25 set below is gone once the
    // second frame exists, while the landscape setting remains.
    EXPECT_EQ(setup->GetMarginTopLeft(), wxPoint(10, 10));
    EXPECT_EQ(setup->GetMarginBottomRight(), wxPoint(10, 10));
    EXPECT_EQ(HtmlPrintFrame::printing().GetName(), "Printing");
    // A change made for one frame is what the next one prints with; only
    // the margins are put back.
    setup->GetPrintData().SetOrientation(wxLANDSCAPE);
    setup->SetMarginTopLeft(wxPoint(25, 25));
    auto* second = new HtmlPrintFrame(owner, "Two");
    EXPECT_EQ(&HtmlPrintFrame::printing(), &HtmlPrintFrame::printing());
    EXPECT_EQ(HtmlPrintFrame::printing().GetPageSetupData()->GetPrintData().GetOrientation(), wxLANDSCAPE);
    EXPECT_EQ(setup->GetMarginTopLeft(), wxPoint(10, 10));
    // The print data outlives this test, so the orientation is put back for whatever uses it next.
    setup->GetPrintData().SetOrientation(wxPORTRAIT);

    // A closed frame is not left behind as the shared object's parent.
    HtmlPrintFrame::printing().SetParentWindow(first);
    // Both ways of closing are covered: deletion at once here, and the deferred Destroy() for the
    // second frame. Either must clear the parent, or the shared object would keep a pointer to a
    // dead window.
    delete first;
    EXPECT_EQ(HtmlPrintFrame::printing().GetParentWindow(), nullptr);
    HtmlPrintFrame::printing().SetParentWindow(second);
    EXPECT_TRUE(vorn::testing_support::destroyAndWait(second));
    EXPECT_EQ(HtmlPrintFrame::printing().GetParentWindow(), nullptr);
}

TEST_F(HtmlPrintFrames, CopiesAsTextAndAsHtml) {
    auto* frame = new HtmlPrintFrame(owner, "Report");
    frame->setHtml("<p>Hello <b>there</b></p>", "<p>output</p>");
    frame->Show();
    runLoopUntil([&] { return frame->IsShownOnScreen(); }, 2s);

    frame->copyHtml();
    ASSERT_TRUE(wxTheClipboard->Open());
    wxHTMLDataObject html;
    const bool gotHtml = wxTheClipboard->IsSupported(wxDF_HTML) && wxTheClipboard->GetData(html);
    wxTheClipboard->Close();
    // Checked after Close(), because a failed ASSERT leaves the test at once and would leave the
    // clipboard open.
    ASSERT_TRUE(gotHtml);
    // Searched for rather than compared, as the clipboard may hold more HTML around the fragment.
    // It is the output HTML, not the shown greeting.
    EXPECT_NE(html.GetHTML().Find("<p>output</p>"), wxNOT_FOUND) << html.GetHTML();

    // The text copy comes from the view, so its document is selected first; the result is the
    // shown text without the bold markup.
    frame->view()->SelectAll();
    frame->copyText();
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject text;
    const bool gotText = wxTheClipboard->GetData(text);
    wxTheClipboard->Close();
    ASSERT_TRUE(gotText);
    EXPECT_EQ(text.GetText().Strip(wxString::both), "Hello there");
    frame->Destroy();
}

}  // namespace
}  // namespace vorn::gui::wx
