// The prompt step in a sequencer view on a real window: its dialog answered
// by real clicks and keys, the codes it stores and checks, its button lists
// through count changes, which texts it expands, its archive, and the check
// rule it shares with the process step.
#include "app/base/scripting/JScriptContext.h"
#include "app/base/sequencer/SeqValueCheck.h"
#include "app/gui/sequencer/SeqItemPrompt.h"
#include "app/gui/sequencer/SequencerView.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TaskButton.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace gw = gui::wx;
using namespace std::chrono_literals;
using testing_support::runLoopUntil;
using testing_support::TestFrame;

// Copied into a std::string because the buffer that utf8_str() returns is gone at the end of the
// statement.
std::string utf8(const wxString& text) { return std::string(text.utf8_str().data()); }

// A shown sequencer view holding one prompt step. The constructor can only use EXPECT checks,
// since the ASSERT macros return from the function, so a view that never shows is reported and the
// test goes on.
struct PromptView {
    PromptView() : frame("prompt", wxSize(700, 480)) {
        script_tests::mainIsolate();
        jscript::setContextMaker(jscript::applicationContextMaker());
        view = new SequencerView(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        EXPECT_TRUE(runLoopUntil([this] { return view->IsShownOnScreen(); }));
        prompt = new SeqItemPrompt(&view->stepModel());
        // prompt and step name the same object: step is the handle the view takes, prompt the
        // typed pointer the tests work with.
        step = prompt;
        view->placeStep(step, SequencerView::Placement::End, ModelIndex());
        prompt->setResultVariable(String("answer"));
    }

    // Runs the step and waits for its dialog to show.
    gw::TaskDialog* start() {
        view->runSingleStep(view->stepModel().indexOf(prompt));
        // The run goes on in the event loop, so the dialog pointer may be null at first and set
        // before the window is visible; both are waited for. After a time-out the result can be
        // null, which callers check.
        EXPECT_TRUE(runLoopUntil([this] { return prompt->dialog() && prompt->dialog()->IsShownOnScreen(); }));
        return prompt->dialog();
    }
    bool ended() {
        // True for whatever state follows Running, failed and cancelled included, so the caller
        // still has to compare the state.
        return runLoopUntil([this] { return prompt->state() != SeqItemState::Running; }, 10s);
    }

    // Members are destroyed in reverse order, so the step handle is let go before the frame that
    // holds the view and its step model.
    TestFrame frame;
    SequencerView* view = nullptr;
    SeqItemPrompt* prompt = nullptr;
    SeqItemPtr step;
};

// The command button of the dialog that shows that caption.
gw::TaskButton* buttonLabelled(wxWindow* root, const std::string& label) {
    // Searches depth first and returns the first exact match. The caption compared is the one in
    // the dialog's task, so a label with a macro is found by its expanded text.
    for (wxWindow* child : root->GetChildren()) {
        if (auto* button = dynamic_cast<gw::TaskButton*>(child); button && utf8(button->task().label) == label)
            return button;
        // A button may sit inside nested panels, so children that do not match are searched as
        // well.
        if (gw::TaskButton* inner = buttonLabelled(child, label)) return inner;
    }
    return nullptr;
}

// A user's click: the pointer is where the X server says before the button
// goes down.
void click(wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    const wxPoint at(r.x + r.width / 2, r.y + r.height / 2);
    wxUIActionSimulator mouse;
    mouse.MouseMove(at);
    // The wait's result is not used: after five seconds the click is sent anyway, and a missed
    // button then shows up in the caller's checks.
    runLoopUntil([&] { return wxGetMousePosition() == at; }, 5s);
    mouse.MouseClick();
}

TEST(SeqValueCheck, ComparesSignedCodesByMethod) {
    using M = SeqValueCheckMethod;
    // The row 0 greater than -1 tells signed from unsigned comparison, as -1 read unsigned would
    // be the largest value. None passes with unequal codes (7 and 1), while the method value 9
    // fails even with equal ones.
    struct Case {
        M method;
        int actual, check;
        bool passes;
    } cases[] = {
        {M::None, 7, 1, true},           {M::EqualTo, 5103, 5103, true},  {M::EqualTo, 5104, 5103, false},
        {M::NotEqualTo, 1, 2, true},     {M::NotEqualTo, 2, 2, false},    {M::GreaterThan, 0, -1, true},
        {M::GreaterThan, -1, -1, false}, {M::LessThan, -2, -1, true},     {M::GreaterOrEqual, 3, 3, true},
        {M::GreaterOrEqual, 2, 3, false}, {M::LessOrEqual, 3, 3, true},   {M::LessOrEqual, 4, 3, false},
        {static_cast<M>(9), 1, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkResultCode(c.method, c.actual, c.check), c.passes)
            << int(c.method) << " " << c.actual << " " << c.check;
}

// The check method and check code stay at their defaults here; the rows show that 5103 passes and
// that 5101 and 5104 fail.
TEST(SeqItemPrompt, TheButtonPressedOrTheCloseDecidesTheStepAndLandsInTheResultVariable) {
    struct Case {
        const char* name;
        int cancelCode;
        int firstButtonCode;
        const char* press;  // a button's caption, or "" for Escape
        SeqItemState state;
        int stored;
    } cases[] = {
        {"yes passes", 5101, 5103, "Yes", SeqItemState::Passed, 5103},
        {"no fails", 5101, 5103, "No", SeqItemState::Failed, 5104},
        {"escape gives the cancel code", 5101, 5103, "", SeqItemState::Failed, 5101},
        {"a cancel code of yes passes on escape", 5103, 5103, "", SeqItemState::Passed, 5103},
        {"a button of code 5101 reports the cancel code", 5103, 5101, "Yes", SeqItemState::Passed, 5103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each row, so no result variable, state or dialog carries over from the
        // row before.
        PromptView shown;
        shown.prompt->setCancelCode(c.cancelCode);
        // Entry 0 is the button captioned Yes. In the last row it gets 5101 while the cancel code
        // is 5103: pressing it stores 5103, not 5101, and so the step passes.
        shown.prompt->commandButtons()[0].id = c.firstButtonCode;
        gw::TaskDialog* dialog = shown.start();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetParent(), shown.view);
        // An empty caption has the terminating zero as its first character and takes the Escape
        // branch.
        if (*c.press) {
            gw::TaskButton* button = buttonLabelled(dialog, c.press);
            ASSERT_NE(button, nullptr);
            click(button);
        } else {
            dialog->Raise();
            dialog->SetFocus();
            wxUIActionSimulator keys;
            // The simulated key goes to whichever window has the keyboard, so the dialog must be
            // the active one before Escape is sent.
            runLoopUntil([&] { return wxGetActiveWindow() == dialog; }, 5s);
            keys.Char(WXK_ESCAPE);
        }
        ASSERT_TRUE(shown.ended());
        EXPECT_EQ(shown.prompt->state(), c.state);
        // The code is stored whether the step passes or fails: No leaves 5104 in the variable,
        // Escape the cancel code.
        EXPECT_EQ(shown.view->env().lookup(String("answer")).toInt64(), c.stored);
        if (c.state == SeqItemState::Failed) {
            EXPECT_EQ(shown.prompt->resultMessage(), String("Failure identified by user."));
        }
        // The dialog may still exist when the step has already left Running, so its removal gets a
        // wait of its own.
        EXPECT_TRUE(runLoopUntil([&] { return shown.prompt->dialog() == nullptr; }));
    }
}

TEST(SeqItemPrompt, CountsAreClampedAndHiddenButtonsKeepTheirSettings) {
    PromptView shown;
    SeqItemPrompt& p = *shown.prompt;
    p.setButtonCount(3);
    ASSERT_EQ(p.commandButtons().size(), 3u);
    // An entry that was never set up starts with code -1 and an empty label.
    EXPECT_EQ(p.commandButtons()[2].id, -1);
    EXPECT_TRUE(p.commandButtons()[2].label.empty());
    // The icon list must keep the length of the button list, because both are indexed by the same
    // button number.
    EXPECT_EQ(p.buttonIcons().size(), 3u);
    p.commandButtons()[2].label = String("Third");
    // Going down to two and back to three must bring the third label back: lowering the count
    // hides an entry but does not erase it.
    p.setButtonCount(2);
    p.setButtonCount(3);
    EXPECT_EQ(p.commandButtons()[2].label, String("Third"));

    // Both counts stop at 16; 20 is well past the limit, and 17 below is the first value over it.
    p.setButtonCount(20);
    EXPECT_EQ(p.buttonCount(), 16u);
    p.setCommonButtonCount(17);
    EXPECT_EQ(p.commonButtonCount(), 16u);
    PropertyModel properties;
    // The rows are defined after the counts were raised, so the highest ones exist. Their keys
    // count from 1: button_caption16 belongs to entry 15, and there is no row 17.
    p.defineProperties(properties);
    for (const char* key : {"button_caption16", "button_result1", "common_button_default16", "check_method"})
        EXPECT_NE(properties.findProperty(String(key)), nullptr) << key;
    EXPECT_EQ(properties.findProperty(String("button_caption17")), nullptr);
}

TEST(SeqItemPrompt, CaptionsAndTextsAreExpandedButNotTheTitle) {
    PromptView shown;
    // Set before the run, since the texts are expanded for the dialog that the run opens. The
    // number 4 appears as plain "4".
    shown.view->env().setVariable(String("gear"), Variant(int32_t(4)));
    shown.prompt->params().title = String("Gear $(gear)");
    shown.prompt->params().mainInstruction = String("Shift to $(gear)");
    shown.prompt->commandButtons()[0].label = String("Now $(gear)");
    gw::TaskDialog* dialog = shown.start();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(utf8(dialog->GetTitle()), "Gear $(gear)");
    EXPECT_EQ(utf8(dialog->mainInstructionLabel()->GetLabel()), "Shift to 4");
    EXPECT_NE(buttonLabelled(dialog, "Now 4"), nullptr);
    // Cancelling the run closes the dialog and ends the step.
    shown.view->cancel();
    // The state is read without running the event loop, so cancel() must have set it by the time
    // it returns; only the dialog's removal is waited for.
    EXPECT_EQ(shown.prompt->state(), SeqItemState::Canceled);
    EXPECT_TRUE(runLoopUntil([&] { return shown.prompt->dialog() == nullptr; }));
}

TEST(SeqItemPrompt, ASavedPromptComesBackWithItsButtons) {
    String saved;
    {
        // The saving view lives in this block only, so what is checked later can come from nothing
        // but the saved text.
        PromptView shown;
        // The count goes first, because entry 2 is there to be filled only once there are three
        // buttons.
        shown.prompt->setButtonCount(3);
        shown.prompt->commandButtons()[2].label = String("Maybe");
        shown.prompt->commandButtons()[2].id = 5116;
        shown.prompt->setCommonButtonCount(1);
        shown.prompt->commonButtons()[0].label = String("Help");
        shown.prompt->setCheckMethod(SeqValueCheckMethod::GreaterThan);
        ArchiveXml archive(Archive::Save);
        {
            // The element object goes out of scope before the text is taken. Loading below opens
            // an element of the same name around the same call.
            ArchiveElement items(archive, L"items");
            shown.view->stepModel().archive(archive);
        }
        archive.toString(saved, false);
    }
    PromptView loaded;
    ArchiveXml archive(Archive::Load);
    archive.fromString(saved);
    {
        ArchiveElement items(archive, L"items");
        loaded.view->stepModel().archive(archive);
    }
    // The loading view already held a prompt of its own, so a count of one shows that loading
    // replaces the steps instead of adding to them. The step is therefore taken from the model and
    // not from loaded.prompt.
    std::vector<SeqItem*> steps = loaded.view->stepModel().allItems();
    ASSERT_EQ(steps.size(), 1u);
    auto* p = dynamic_cast<SeqItemPrompt*>(steps[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->buttonCount(), 3u);
    EXPECT_EQ(p->commandButtons()[2].label, String("Maybe"));
    EXPECT_EQ(p->commandButtons()[2].id, 5116);
    EXPECT_EQ(p->commonButtonCount(), 1u);
    EXPECT_EQ(p->commonButtons()[0].label, String("Help"));
    EXPECT_EQ(p->checkMethod(), SeqValueCheckMethod::GreaterThan);
    // No icon was set before saving, yet the list must still match the three buttons after
    // loading.
    EXPECT_EQ(p->buttonIcons().size(), 3u);
}

TEST(SeqItemPrompt, AResultCodeShowsItsButtonsLabel) {
    const ButtonIdPolicy policy;
    EXPECT_EQ(policy.toText(5103), String("5103 - ") + buttonIdLabel(5103));
    // Without this check an empty label would also satisfy the comparison above.
    EXPECT_FALSE(buttonIdLabel(5103).empty());
    EXPECT_EQ(policy.toText(5116), String("5116 - Retry"));
    // A code without a label is shown as the bare number, with no dash.
    EXPECT_EQ(policy.toText(12345), String("12345"));
    int value = 0;
    // The number in front is what counts and the label after it is ignored, so text made by toText
    // can be read back. Hexadecimal is accepted too, but a label alone is refused.
    EXPECT_TRUE(policy.parseText(String("5104 - No"), value));
    EXPECT_EQ(value, 5104);
    EXPECT_TRUE(policy.parseText(String("0x10"), value));
    EXPECT_EQ(value, 16);
    EXPECT_FALSE(policy.parseText(String("Yes"), value));
}

TEST(SeqItemPrompt, AResultCodeIsPickedFromTheSelectIdListAndTheIconRowsSetTheIcons) {
    PromptView shown;
    PropertyModel model;
    shown.prompt->defineProperties(model);
    Property* code = model.findProperty(String("check_code"));
    ASSERT_NE(code, nullptr);
    auto* edit = dynamic_cast<gw::ButtonEdit*>(code->createEditor(nullptr, shown.frame.frame));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(utf8(edit->textField()->GetValue()), "5103");

    // The list shows every id with its label and starts on the current one.
    struct Round {
        int pick;
        bool activate;  // a row activated, else the button given
        int button;
        int stored;
    };
    // The rounds build on each other: the first stores 5118, the second picks 5104 but cancels and
    // so keeps 5118, and the third stores 5104 by activating its row.
    const Round rounds[] = {
        {5118, false, wxID_OK, 5118},
        {5104, false, wxID_CANCEL, 5118},
        {5104, true, 0, 5104},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.pick);
        const int before = shown.prompt->checkCode();
        int shownFirst = 0;
        // The driver must exist before the button is pressed, as the press runs the modal dialog
        // and the checks after it rely on the dialog being closed.
        testing_support::ModalDriver<ButtonIDDialog> driver({[&](ButtonIDDialog* d) {
            EXPECT_EQ(utf8(d->GetTitle()), "Select ID");
            EXPECT_EQ(d->list()->items().count(), 72);
            // Read before the selection is changed below, to compare with the code the step had.
            shownFirst = d->selectedId();
            EXPECT_EQ(d->list()->items().itemAt(3)->text(), String("5103 - ") + buttonIdLabel(5103));
            // An id that is not in the list clears the selection, which reads as -1, and does not
            // leave the former row selected.
            d->selectId(12345);
            EXPECT_EQ(d->selectedId(), -1);
            d->selectId(r.pick);
            if (r.activate) {
                const auto& ids = ButtonIDDialog::ids();
                // A row's number is the position of its id in ids(), and activating the row
                // answers the dialog without a button.
                d->list()->activated(ModelIndex(int(std::find(ids.begin(), ids.end(), r.pick) - ids.begin()), 0));
            } else {
                // The press is sent as an event with the button's own id and object, so the dialog
                // handles it like a click without needing the pointer.
                wxCommandEvent press(wxEVT_BUTTON, r.button);
                press.SetEventObject(d->FindWindow(r.button));
                d->FindWindow(r.button)->GetEventHandler()->ProcessEvent(press);
            }
        }});
        edit->button()->clicked();
        EXPECT_EQ(shownFirst, before);
        EXPECT_EQ(shown.prompt->checkCode(), r.stored);
        EXPECT_EQ(utf8(edit->textField()->GetValue()), std::to_string(r.stored));
    }
    edit->Destroy();

    // The icons have rows of their own, kept out of the saved properties.
    Property* promptIcon = model.findProperty(String("prompt_icon"));
    ASSERT_NE(promptIcon, nullptr);
    EXPECT_FALSE(promptIcon->valueText().empty());
    EXPECT_FALSE(promptIcon->needsSaving());
    Property* buttonIcon = model.findProperty(String("button_icon2"));
    ASSERT_NE(buttonIcon, nullptr);
    // Row button_icon2 sets entry 1 of the icon list. The row shows the file name without its
    // extension, and the prompt's own icon must not change with it.
    buttonIcon->setValue(String("plus.png"));
    EXPECT_EQ(utf8(buttonIcon->valueText()), "plus");
    EXPECT_EQ(shown.prompt->buttonIcons()[1].hasSource(), true);
    EXPECT_NE(utf8(promptIcon->valueText()), "plus");
    EXPECT_FALSE(buttonIcon->needsSaving());
}

}  // namespace
}  // namespace vorn
