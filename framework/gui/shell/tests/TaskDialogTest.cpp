/*
 * Runs TaskDialog through its modal loop with simulated mouse and key input, then checks the
 * returned id, the accepted and rejected signals and the state of the check box. An input test
 * builds the dialog, hands a list of steps to a TaskDialogDriver and only then calls ShowModal,
 * which blocks until one of the steps ends the dialog. Results are read between the return of
 * ShowModal and Destroy. One test starts no loop and looks only at the panels, controls and
 * colours that the parameters produce.
 */
#include "framework/gui/shell/TaskDialog.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TaskButton.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application; clicks go through the X server.
namespace vorn::gui::wx {
namespace {

using TaskDialogDriver = testing_support::ModalDriver<TaskDialog>;

// The rectangle is read when the step runs, not when the list is built, because the callers build
// it before the dialog is shown. The pointer is aimed at the centre: x 100 and width 80 give 140.
// The window is captured as a raw pointer and must outlive the steps.
std::vector<TaskDialogDriver::Step> clickOn(wxWindow* window) {
    return {[window](TaskDialog*) {
                const wxRect r = window->GetScreenRect();
                wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
            },
            [](TaskDialog*) { wxUIActionSimulator().MouseClick(); }};
}

// An empty label is meaningful: the footer test expects a wxID_OK button built that way to show
// the stock text "OK".
TaskDialogButton taskButton(int id, const char* label = "", int flags = 0, const char* note = "") {
    TaskDialogButton b;
    b.id = id;
    b.label = String(label);
    b.flags = flags;
    b.note = String(note);
    return b;
}

// Covers the ways a click can end: a command button with an ordinary id, one with KeepOpen that
// leaves the loop running, and the two footer buttons.
TaskDialogParams sampleParams() {
    TaskDialogParams p;
    p.title = String("Copy files");
    p.mainInstruction = String("The destination file already exists");
    p.content = String("map.xml");
    p.commandButtons = {taskButton(wxID_REPLACE, "Replace the file", 1, "The existing file will be overwritten."),
                        taskButton(wxID_COPY, "Keep both files", 0, "The copy will be called \"map (1).xml\"."),
                        taskButton(4711, "Look first", TaskDialogButton::KeepOpen)};
    p.footerButtons = {taskButton(wxID_OK), taskButton(wxID_CANCEL, "Cancel")};
    p.checkBoxText = String("Do this for every conflict");
    return p;
}

// Null means either that no window has this id or that it is not a Button, so callers assert
// before using the result.
Button* buttonWithId(wxWindow* parent, int id) { return dynamic_cast<Button*>(parent->FindWindow(id)); }

TEST(TaskDialogInput, ACommandLinkEndsTheDialogWithItsIdAndTheCheckBoxIsReadAfterTheLoop) {
    auto* dialog = new TaskDialog(nullptr, sampleParams());
    ASSERT_NE(dialog->checkBox(), nullptr);
    auto* copy = dynamic_cast<TaskButton*>(buttonWithId(dialog->contentPanel(), wxID_COPY));
    ASSERT_NE(copy, nullptr);
    ASSERT_FALSE(copy->noteLines().empty());
    EXPECT_EQ(copy->noteLines().front(), "The copy will be called \"map (1).xml\".");
    EXPECT_EQ(dialog->GetTitle(), "Copy files");
    EXPECT_EQ(dialog->mainInstructionLabel()->unwrappedText(), "The destination file already exists");
    int accepted = 0, rejected = 0;
    dialog->accepted.connect([&] { ++accepted; });
    dialog->rejected.connect([&] { ++rejected; });

    // The check box has to be clicked first, since the click on the link ends the loop and later
    // steps would find no running dialog.
    auto steps = clickOn(dialog->checkBox());
    for (auto& step : clickOn(copy)) steps.push_back(step);
    TaskDialogDriver driver(steps);
    EXPECT_EQ(dialog->ShowModal(), wxID_COPY);
    EXPECT_TRUE(dialog->isChecked()) << "the box clicked before the link";
    // Neither counter can go below zero, so a sum of 0 proves that both signals stayed silent.
    EXPECT_EQ(accepted + rejected, 0) << "a command link is neither affirmative nor escape";
    dialog->Destroy();
}

TEST(TaskDialogInput, FooterOkAcceptsAndAKeepOpenButtonLeavesTheDialogRunning) {
    auto* dialog = new TaskDialog(nullptr, sampleParams());
    Button* ok = buttonWithId(dialog->footerPanel(), wxID_OK);
    Button* look = buttonWithId(dialog->contentPanel(), 4711);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(ok->GetLabel(), "OK") << "the stock label without mnemonic";
    int accepted = 0, lookedAt = 0;
    dialog->accepted.connect([&] { ++accepted; });
    // The OK click passes through here too, hence the test on the id. Skip hands the event on to
    // further handlers; without it the click would count as handled here.
    dialog->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) {
        if (e.GetId() == 4711) ++lookedAt;
        e.Skip();
    });
    bool stillModal = false;
    auto steps = clickOn(look);
    // Sampled between the two clicks, because IsModal says nothing useful once ShowModal has
    // returned. If the first click had closed the dialog, the flag would remain false.
    steps.push_back([&](TaskDialog* running) { stillModal = running == dialog && dialog->IsModal(); });
    for (auto& step : clickOn(ok)) steps.push_back(step);
    TaskDialogDriver driver(steps);
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_TRUE(stillModal) << "the kept-open button did not end the dialog";
    EXPECT_EQ(lookedAt, 1) << "its own handlers still saw the click";
    EXPECT_EQ(accepted, 1);
    EXPECT_FALSE(dialog->isChecked());
    dialog->Destroy();
}

TEST(TaskDialog, ParamsDecideWhatIsBuilt) {
    // The footer buttons and the check box text are still set here, so showFooter has to override
    // them.
    TaskDialogParams noFooter = sampleParams();
    noFooter.showFooter = false;
    noFooter.showSeparator = false;
    auto* bare = new TaskDialog(nullptr, noFooter);
    EXPECT_EQ(bare->footerPanel(), nullptr);
    EXPECT_EQ(bare->separatorPanel(), nullptr);
    EXPECT_EQ(bare->checkBox(), nullptr) << "the check box lives in the footer";
    EXPECT_FALSE(bare->isChecked());
    EXPECT_EQ(bare->FindWindow(wxID_OK), nullptr);
    bare->Destroy();

    // Everything but the check box stays at its default, which shows that the text alone is enough
    // to get a footer.
    TaskDialogParams checkOnly;
    checkOnly.checkBoxText = String("Remember");
    checkOnly.checkBoxChecked = true;
    auto* check = new TaskDialog(nullptr, checkOnly);
    ASSERT_NE(check->checkBox(), nullptr) << "no footer buttons, still the check box";
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(check->separatorPanel()->GetMaxSize().y, 1);
    check->Destroy();

    for (int mode : {int(App::NoColourTheme), int(App::DarkColourTheme)}) {
        // Must exist before the dialog is built, so that the dialog picks its colours under this
        // mode.
        testing_support::ColourThemeMode theme(mode);
        auto* themed = new TaskDialog(nullptr, checkOnly);
        EXPECT_EQ(themed->contentPanel()->GetBackgroundColour(), TaskDialog::contentColour());
        const wxColour separator = themed->separatorPanel()->GetBackgroundColour();
        const wxColour base = themeColour(mode ? 16 : 15);
        // Brightness is compared as the plain sum of the channels, and equal sums pass.
        EXPECT_LE(separator.Red() + separator.Green() + separator.Blue(), base.Red() + base.Green() + base.Blue())
            << "the separator is darker than the footer";
        themed->Destroy();
    }
    EXPECT_EQ(TaskDialog::contentColour(), *wxWHITE);
}

TEST(TaskDialogInput, WithoutButtonsEscapeEndsIt) {
    TaskDialogParams p;
    p.mainInstruction = String("Nothing to choose");
    auto* dialog = new TaskDialog(nullptr, p);
    // No cancel button exists in these parameters, yet the key must still end the loop and yield
    // wxID_CANCEL.
    TaskDialogDriver driver(TaskDialogDriver::pressKey(WXK_ESCAPE));
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    dialog->Destroy();
}

}  // namespace
}  // namespace vorn::gui::wx
