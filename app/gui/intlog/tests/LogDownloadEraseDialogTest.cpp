// The erase question of a log download on the real toolkit: its texts, the
// button that has the focus, and what each way of answering it returns.
#include "app/gui/intlog/LogDownloadEraseDialog.h"

#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TaskButton.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <functional>
#include <vector>

namespace gw = vorn::gui::wx;
using vorn::testing_support::ModalDriver;
using Driver = ModalDriver<LogDownloadEraseDialog>;

namespace {

// Runs the modal erase question through askEraseLog and compares what it returns with the way it
// was answered. Each test builds a parent frame, then a ModalDriver holding the steps, and only
// then calls askEraseLog, because that call blocks until a step has ended the dialog. The first
// test reads texts and focus from inside the open dialog, the second goes through the ways of
// answering. linkText joins a link's label and note as "label / note", so one comparison covers
// both, and yields a marker text when the id belongs to no TaskButton.
std::string linkText(gw::TaskDialog* dialog, int id) {
    auto* link = dynamic_cast<gw::TaskButton*>(dialog->FindWindow(id));
    if (!link) return "(no such link)";
    return vorn::toStdString(link->task().label) + " / " + vorn::toStdString(link->task().note);
}

}  // namespace

TEST(LogDownloadEraseDialog, ShowsItsTextsWithTheKeepButtonFocused) {
    vorn::testing_support::TestFrame frame("erase", wxSize(400, 300));
    std::vector<Driver::Step> steps{
        [](LogDownloadEraseDialog* d) {
            // The focus arrives with the dialog's first idle time.
            if (wxWindow::FindFocus() != d->FindWindow(LogDownloadEraseDialog::kDontEraseId)) Driver::stayOnThisStep();
        },
        [](LogDownloadEraseDialog* d) {
            EXPECT_EQ(wxWindow::FindFocus(), d->FindWindow(LogDownloadEraseDialog::kDontEraseId));
            EXPECT_EQ(d->mainInstructionLabel()->GetLabel(), "Erase Log?");
            EXPECT_EQ(d->contentLabel()->GetLabel(), "Erase the logged data in the ECU?");
            EXPECT_EQ(linkText(d, LogDownloadEraseDialog::kDontEraseId),
                      "Don't Erase / Log file will be retained by the ECU.");
            EXPECT_EQ(linkText(d, LogDownloadEraseDialog::kEraseId), "Erase ECU / Log will erased from the ECU.");
            // Asserted rather than expected, since the next line dereferences the window that was
            // found.
            ASSERT_NE(d->FindWindow(wxID_CANCEL), nullptr);
            EXPECT_EQ(d->FindWindow(wxID_CANCEL)->GetLabel(), "&Cancel");
            // wxPATH_MKDIR_FULL creates missing parent folders too and accepts a folder that
            // already exists, so repeated runs work.
            wxFileName::Mkdir(INTLOG_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
            vorn::testing_support::ScreenPixels(d).image().SaveFile(
                wxString(INTLOG_SCREENSHOT_FOLDER) + "/log-download-erase.png", wxBITMAP_TYPE_PNG);
            // Ends the modal loop inside askEraseLog; the wxID_CANCEL given here is why
            // kCancelLogDownload is expected below.
            d->EndModal(wxID_CANCEL);
        }};
    Driver driver(steps);
    EXPECT_EQ(askEraseLog(frame.frame), kCancelLogDownload);
}

TEST(LogDownloadEraseDialog, EachAnswerMapsToItsActionAndTheCloseBoxCancels) {
    vorn::testing_support::TestFrame frame("erase", wxSize(400, 300));
    struct Case {
        const char* what;
        std::vector<Driver::Step> steps;
        LogEraseAnswer answer;
    };
    // Three ways lead to the same cancel answer: the button, the close box and Escape. The close
    // box has no button id to click, so its step calls Close() on the dialog directly.
    const std::vector<Case> cases{
        {"Don't Erase clicked", Driver::clickId(LogDownloadEraseDialog::kDontEraseId), kKeepLogInEcu},
        {"Erase ECU clicked", Driver::clickId(LogDownloadEraseDialog::kEraseId), kEraseLogInEcu},
        {"Cancel clicked", Driver::clickId(wxID_CANCEL), kCancelLogDownload},
        {"close box", {[](LogDownloadEraseDialog* d) { d->Close(); }}, kCancelLogDownload},
        {"Escape", Driver::pressKey(WXK_ESCAPE), kCancelLogDownload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new driver for each case, as each askEraseLog call opens a dialog of its own; only the
        // parent frame is shared.
        Driver driver(c.steps);
        EXPECT_EQ(askEraseLog(frame.frame), c.answer);
    }
}
