/*
 * Follows a path into a browse label by assignment, by dialog and by drop, and checks what is
 * displayed and what is signalled. A subclass answers in place of the dialog, so the button's
 * click runs the usual path without a window that waits for a user. The label shows the file name
 * while the tooltips hold the whole path.
 */
#include "framework/gui/controls/FileBrowseLabel.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Label.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <chrono>
#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;

class ScriptedBrowseLabel : public FileBrowseLabel {
public:
    explicit ScriptedBrowseLabel(wxWindow* parent) : FileBrowseLabel(parent, "Select Log...") {}
    int answer = wxID_OK;
    String reply;

protected:
    // The path is written on OK alone, so a cancelled round leaves the caller's string as it was.
    int showFileDialog(FileDialog&, String& path) override {
        if (answer == wxID_OK) path = reply;
        return answer;
    }
};

TEST(FileBrowseLabel, ChosenOrDroppedFilesAreShownByNameAndReported) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "browse label");
    auto* label = new ScriptedBrowseLabel(frame);
    std::vector<std::string> reported;
    label->pathChanged.connect([&](const String& path) { reported.push_back(path.ToStdString()); });

    // Assigning a path from code updates label and tooltips but sends no signal.
    label->setPath(String("/logs/run1.vlog"));
    EXPECT_EQ(label->pathLabel()->GetLabel(), "run1.vlog");
    EXPECT_EQ(label->GetToolTipText(), "/logs/run1.vlog");
    EXPECT_EQ(label->pathLabel()->GetToolTipText(), "/logs/run1.vlog");
    EXPECT_TRUE(reported.empty());

    // A cancelled dialog changes nothing.
    label->answer = wxID_CANCEL;
    label->reply = String("/other/x.vlog");
    label->browseButton()->click();
    EXPECT_EQ(label->path().ToStdString(), "/logs/run1.vlog");
    EXPECT_TRUE(reported.empty());

    label->answer = wxID_OK;
    label->browseButton()->click();
    EXPECT_EQ(label->path().ToStdString(), "/other/x.vlog");
    EXPECT_EQ(label->pathLabel()->GetLabel(), "x.vlog");

    wxArrayString files;
    files.Add("/drop/a.vlog");
    files.Add("/drop/b.vlog");
    // Of two dropped files the first is taken, and it is signalled like a choice made in the
    // dialog.
    label->dropTarget()->OnDropFiles(0, 0, files);
    EXPECT_EQ(reported, (std::vector<std::string>{"/other/x.vlog", "/drop/a.vlog"}));
    frame->Destroy();
    // A top-level window is deleted later, from the event loop, so the loop must run for the frame
    // to go.
    runLoopFor(10ms);
}

}  // namespace
}  // namespace vorn::gui::wx
