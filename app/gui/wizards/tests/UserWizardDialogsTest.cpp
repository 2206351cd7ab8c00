// The wizard properties dialog and the Wizard Manager under the toolkit,
// answered through their real windows: the new dialog's defaults, the
// automatic ID, loading and applying, Add Step, and in the manager adding,
// renaming, removing, importing with ID conflicts and dragging rows.
#include "app/gui/wizards/UserWizardConfigDialog.h"
#include "app/gui/wizards/UserWizardManagerDialog.h"
#include "app/gui/wizards/UserWizardUI.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/ItemSelectorStrip.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace gw = gui::wx;
using testing_support::ModalDriver;
using testing_support::runLoopUntil;

// What stands between a window and a click on it, for a failure to name.
std::string clickable(wxWindow* window) {
    wxWindow* top = wxGetTopLevelParent(window);
    // A window can be enabled itself and still take no click because its top-level window is
    // hidden or disabled, so both are told apart here.
    std::string text = std::string("shown ") + (window->IsShownOnScreen() ? "yes" : "no") + ", enabled " +
                       (window->IsThisEnabled() ? "yes" : "no") + ", its window shown " +
                       (top && top->IsShown() ? "yes" : "no") + ", its window enabled " +
                       (top && top->IsEnabled() ? "yes" : "no");
    // A modal dialog that is still up disables the other windows, so its title usually names what
    // is in the way.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal())
            text += ", a modal dialog \"" + std::string(d->GetTitle().utf8_str()) + "\" is up";
    return text;
}

// A real click in the middle of a window, once the pointer is there.
void clickOn(wxWindow* window) {
    // A failed ASSERT leaves only this function, not the test that called it. The caller's own
    // wait for the effect of the click then fails as well.
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(runLoopUntil([window] { return window->IsShownOnScreen() && window->IsEnabled(); }))
        << clickable(window);
    const wxRect r = window->GetScreenRect();
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    wxUIActionSimulator mouse;
    mouse.MouseMove(centre);
    // The pointer moves through the display server and may arrive late, while MouseClick() presses
    // wherever it stands. After 500 ms the click is made in any case.
    runLoopUntil([&] { return wxGetMousePosition() == centre; }, std::chrono::milliseconds(500));
    mouse.MouseClick();
}

// Driver steps that move to a child of the running dialog and click it.
template <class D>
void clickStep(std::vector<typename ModalDriver<D>::Step>& steps, std::function<wxWindow*(D*)> pick) {
    // pick runs when the step does and not when the list is built, because the tests build the
    // steps before the dialog exists. It must return a window, as the result is used without a
    // check.
    steps.push_back([pick](D* d) {
        const wxRect r = pick(d)->GetScreenRect();
        wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    });
    // The click is a step of its own, so the loop runs between the move and the press.
    steps.push_back([](D*) { wxUIActionSimulator().MouseClick(); });
}

// Searches depth first and returns the first text edit met, or null if there is none below the
// root.
gw::TextEdit* findTextEdit(wxWindow* root) {
    for (wxWindow* child : root->GetChildren()) {
        if (auto* edit = dynamic_cast<gw::TextEdit*>(child)) return edit;
        if (gw::TextEdit* inner = findTextEdit(child)) return inner;
    }
    return nullptr;
}

// Answers the program's one-line text prompt with the text and OK, or with
// Cancel when text is null.
using PromptDriver = ModalDriver<gw::CustomDialog>;
std::vector<PromptDriver::Step> answerPrompt(const wchar_t* text, String* title = nullptr) {
    std::vector<PromptDriver::Step> steps;
    // The title is written out while the prompt is open, since the prompt belongs to the code
    // under test and is out of reach afterwards. Both pointers must stay valid until the step has
    // run.
    steps.push_back([text, title](gw::CustomDialog* d) {
        if (title) *title = d->GetTitle();
        if (text) findTextEdit(d)->setText(String(text));
    });
    // The same null that leaves the field untouched picks Cancel instead of OK.
    clickStep<gw::CustomDialog>(steps, [text](gw::CustomDialog* d) { return d->FindWindow(text ? wxID_OK : wxID_CANCEL); });
    return steps;
}

std::string archiveText(UserWizard& wizard) {
    ArchiveXml archive(Archive::Save);
    {
        // The inner scope ends the element before the archive is turned into text, so the text is
        // complete.
        ArchiveElement element(archive, L"wizard");
        wizard.serialize(archive);
    }
    String text;
    archive.toString(text, false);
    return std::string(text.utf8_str());
}

UserWizardStep step(const char* title, const char* id) {
    UserWizardStep s;
    s.title = String(title);
    s.scriptId = id;
    return s;
}

// ---- the properties dialog ----

using ConfigDriver = ModalDriver<UserWizardConfigDialog>;

// Accepts the dialog untouched and looks at the wizard it makes. A bare UserWizard has the button
// strip on, so the false values come from the dialog's unticked boxes and not from the struct.
TEST(WizardConfigDialog, ANewDialogAcceptedAtOnceGivesAWizardWithEveryOptionOff) {
    std::vector<ConfigDriver::Step> steps;
    clickStep<UserWizardConfigDialog>(steps, [](UserWizardConfigDialog* d) { return d->okButton; });
    // Made before ShowModal(), which blocks until the OK click of the driver's steps closes the
    // dialog.
    ConfigDriver driver(steps);
    UserWizardConfigDialog dialog(nullptr, String(L"New Wizard"));
    EXPECT_FALSE(dialog.buttonSelector->IsEnabled()) << "the strip starts disabled";
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    const std::shared_ptr<UserWizard> wizard = dialog.createWizard();
    EXPECT_EQ(wizard->title, String(L"New Wizard"));
    // The ID follows from the title: "New Wizard" in small letters with an underscore for the
    // space.
    EXPECT_EQ(wizard->scriptId, "new_wizard");
    EXPECT_TRUE(wizard->icon == gw::findThemedPng("wizard.png"));
    EXPECT_EQ(wizard->steps.count(), 0);
    const bool flags[] = {wizard->showInMenu,       wizard->showOnZolSidebar, wizard->showStepsSidebar,
                          wizard->allowStepSelect,  wizard->showButtonStrip,  wizard->showBackButton,
                          wizard->showNextButton,   wizard->showFinishButton, wizard->showCancelButton,
                          wizard->showHelpButton,   wizard->showCustomButton};
    // A failure names the option by its place in the array, counted from 0: option 4 is
    // showButtonStrip.
    for (size_t i = 0; i < std::size(flags); ++i) EXPECT_FALSE(flags[i]) << "option " << i;
}

// Opened without a kept geometry, every control lies inside the window
// and the OK and Cancel buttons cover none of them.
TEST(WizardConfigDialog, ANewDialogShowsItsWholeContent) {
    UserWizardConfigDialog dialog(nullptr, String(L"New Wizard"));
    dialog.Show();
    ASSERT_TRUE(runLoopUntil([&] { return dialog.IsShownOnScreen() && dialog.okButton->IsShownOnScreen(); }));
    // Brought into screen coordinates, so that it can be compared directly with each control's
    // GetScreenRect().
    const wxRect client(dialog.ClientToScreen(wxPoint(0, 0)), dialog.GetClientSize());
    const struct {
        const char* name;
        wxWindow* window;
    } controls[] = {{"title", dialog.titleEdit},          {"show in menu", dialog.showInMenu},
                    {"button strip", dialog.buttonSelector}, {"custom action", dialog.customAction},
                    {"help URL", dialog.helpUrl},           {"help HTML", dialog.helpHtml},
                    {"description", dialog.description},    {"steps grid", dialog.stepsEditor()->grid()},
                    {"add step", dialog.stepsEditor()->addButton()}};
    for (const auto& c : controls) {
        const wxRect r = c.window->GetScreenRect();
        EXPECT_TRUE(client.Contains(r)) << c.name << " lies outside the window";
        // A control squeezed to nothing would still lie inside the window and touch no button, so
        // its height is checked too.
        EXPECT_GT(r.height, 4) << c.name << " is squeezed";
        for (wxWindow* button : {static_cast<wxWindow*>(dialog.okButton), static_cast<wxWindow*>(dialog.cancelButton)})
            EXPECT_FALSE(button->GetScreenRect().Intersects(r)) << "OK or Cancel covers the " << c.name;
    }
    EXPECT_TRUE(client.Contains(dialog.okButton->GetScreenRect()));
}

// Changes the title three times. The ID follows the first two, even over a typed one, and stays at
// "engine_setup_3" once Auto is unticked.
TEST(WizardConfigDialog, AutoIdFollowsTheTitleUntilUntickedByAClick) {
    UserWizardConfigDialog dialog(nullptr, String(L"New Wizard"));
    dialog.Show();
    dialog.titleEdit->setText(String(L"Engine Setup 2"));
    EXPECT_EQ(dialog.scriptIdEdit->text(), String(L"engine_setup_2"));
    dialog.scriptIdEdit->setText(String(L"typed"));
    dialog.titleEdit->setText(String(L"Engine Setup 3"));
    EXPECT_EQ(dialog.scriptIdEdit->text(), String(L"engine_setup_3")) << "typing the ID does not untick Auto";
    // A real click is needed, because setting a wx check box from code sends no event and the
    // dialog would not hear of it.
    clickOn(dialog.autoScriptId);
    // The simulated click takes effect only when the loop handles it, so the test waits for the
    // box to change.
    ASSERT_TRUE(runLoopUntil([&] { return !dialog.autoScriptId->GetValue(); }));
    dialog.titleEdit->setText(String(L"Other"));
    EXPECT_EQ(dialog.scriptIdEdit->text(), String(L"engine_setup_3"));
    clickOn(dialog.showButtonStrip);
    ASSERT_TRUE(runLoopUntil([&] { return dialog.buttonSelector->IsEnabled(); })) << "a ticked strip box enables it";
    dialog.Hide();
}

// Two round trips through the dialog: the first changes nothing and must give back the same
// archive text, the second edits the title and the strip and is read back from a file.
TEST(WizardConfigDialog, LoadThenOkKeepsEveryMemberAndEditsReachTheFile) {
    UserWizard wizard;
    wizard.title = L"Fuel Setup";
    wizard.scriptId = "fuel_setup";
    wizard.description = L"Sets the fuel";
    wizard.showInMenu = false;
    wizard.showStepsSidebar = false;
    wizard.allowStepSelect = true;
    // The strip is off while Back and Next keep the struct's starting value, which is on. The
    // checks below show that the cells keep their choice even when the strip is disabled.
    wizard.showButtonStrip = false;
    wizard.showFinishButton = false;
    wizard.showCancelButton = false;
    wizard.showOnZolSidebar = true;
    wizard.finishText = L"Done";
    wizard.helpUrl = L"https://example.org/help";
    wizard.helpHtml = L"<b>Help</b>";
    wizard.customButtonText = L"Reset";
    wizard.customButtonAction = L"actions/help";
    wizard.steps.append(step("First", "first"));
    wizard.steps.append(step("Second", "second"));
    // Taken before the dialog sees the wizard. Comparing the serialized text covers every archived
    // member at once, without a check for each.
    const std::string before = archiveText(wizard);

    {
        UserWizardConfigDialog dialog(nullptr, String(L"New Wizard"));
        dialog.loadFromWizard(wizard);
        EXPECT_EQ(dialog.GetTitle(), wxString("Wizard Properties"));
        EXPECT_FALSE(dialog.autoScriptId->GetValue());
        EXPECT_FALSE(dialog.buttonSelector->IsEnabled()) << "the strip is off";
        // The strip's cells go by wx IDs: Back is wxID_BACKWARD, Next is wxID_FORWARD and Finish
        // is wxID_OK.
        EXPECT_TRUE(dialog.buttonSelector->isValueSelected(Variant(int32_t(wxID_BACKWARD))));
        EXPECT_TRUE(dialog.buttonSelector->isValueSelected(Variant(int32_t(wxID_FORWARD))));
        EXPECT_FALSE(dialog.buttonSelector->isValueSelected(Variant(int32_t(wxID_OK))));
        std::vector<ConfigDriver::Step> steps;
        clickStep<UserWizardConfigDialog>(steps, [](UserWizardConfigDialog* d) { return d->okButton; });
        ConfigDriver driver(steps);
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        dialog.applyToWizard(wizard);
    }
    EXPECT_EQ(archiveText(wizard), before) << "nothing changed, the step UUIDs included";

    // An edit made in the dialog goes into a wizard file and back.
    const String path = joinPath(tempPath(), String(L"config-dialog-test.ZolWizard"));
    {
        UserWizardConfigDialog dialog(nullptr, String(L"New Wizard"));
        dialog.loadFromWizard(wizard);
        std::vector<ConfigDriver::Step> steps;
        steps.push_back([](UserWizardConfigDialog* d) { d->titleEdit->setText(String(L"Fuel Setup 2")); });
        // Back and Next are already chosen, so this tick adds no buttons of its own and Finish is
        // still off in the file.
        clickStep<UserWizardConfigDialog>(steps, [](UserWizardConfigDialog* d) { return d->showButtonStrip; });
        clickStep<UserWizardConfigDialog>(steps, [](UserWizardConfigDialog* d) { return d->okButton; });
        ConfigDriver driver(steps);
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        dialog.applyToWizard(wizard);
    }
    wizard.saveFile(path);
    UserWizard read;
    read.loadFile(path);
    // Deleted before the checks, so a failing one leaves no file behind.
    deleteFile(path);
    EXPECT_EQ(read.title, String(L"Fuel Setup 2"));
    EXPECT_EQ(read.scriptId, "fuel_setup") << "Auto is off for a loaded wizard";
    EXPECT_TRUE(read.showButtonStrip);
    EXPECT_TRUE(read.showBackButton && read.showNextButton);
    EXPECT_FALSE(read.showFinishButton);
    ASSERT_EQ(read.steps.count(), 2);
    // The step's UUID has survived two passes through the dialog and one through the file.
    EXPECT_EQ(read.steps.items[1].uuid, wizard.steps.items[1].uuid);
}

// The added step lives in the dialog's own copy of the steps. After Cancel the dialog has two
// steps and the wizard still has its one.
TEST(WizardConfigDialog, AddStepTrimsTheAnswerAndCancelLeavesTheWizardsSteps) {
    UserWizard wizard;
    wizard.steps.append(step("Only", "only"));
    UserWizardConfigDialog dialog(nullptr, String(L"New Wizard"));
    dialog.loadFromWizard(wizard);
    String title;
    {
        // onAddStep() blocks in its prompt, so the driver that answers it must be made first. The
        // scope ends it before the next prompt gets a driver of its own.
        PromptDriver prompt(answerPrompt(L"   ", &title));
        dialog.onAddStep();
    }
    EXPECT_TRUE(title.StartsWith(L"Add Step")) << title;
    EXPECT_EQ(dialog.steps().count(), 1) << "spaces add nothing";
    {
        PromptDriver prompt(answerPrompt(L"  Step A  "));
        dialog.onAddStep();
    }
    ASSERT_EQ(dialog.steps().count(), 2);
    EXPECT_EQ(dialog.steps().items[1].title, String(L"Step A"));
    // The ID is made from the trimmed title: "  Step A  " becomes "Step A" and then "step_a".
    EXPECT_EQ(dialog.steps().items[1].scriptId, "step_a");
    // A UUID written as text has 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(dialog.steps().items[1].uuid.size(), 36u);
    EXPECT_TRUE(dialog.steps().items[1].showInList);
    ASSERT_TRUE(runLoopUntil([&] { return dialog.stepsEditor()->grid()->rowCount() == 2; })) << "the grid shows it";

    std::vector<ConfigDriver::Step> steps;
    clickStep<UserWizardConfigDialog>(steps, [](UserWizardConfigDialog* d) { return d->cancelButton; });
    ConfigDriver driver(steps);
    ASSERT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(wizard.steps.count(), 1);
}

// The strip's cells as the user sees them, in strip order.
std::vector<bool> stripSelection(const gw::ItemSelectorStrip* strip) {
    std::vector<bool> out;
    // The order is Back, Next, Finish, Cancel, Help and one more, and the lists the tests compare
    // with rely on it.
    for (int id : {int(wxID_BACKWARD), int(wxID_FORWARD), int(wxID_OK), int(wxID_CANCEL), int(wxID_HELP),
                   int(wxID_HIGHEST)})
        out.push_back(strip->isValueSelected(Variant(int32_t(id))));
    return out;
}

// A tick of "Show Button Strip" with no button chosen chooses the four a
// wizard walks with; a choice already made, or the strip's tick made by
// loading a wizard, stays as it is.
TEST(WizardConfigDialog, TickingTheStripWithNoButtonChosenChoosesBackNextFinishAndCancel) {
    // The first four cells on, the last two off.
    const std::vector<bool> standard{true, true, true, true, false, false};
    {
        // Nothing is chosen at first, so the click on the strip's box fills in the four. The strip
        // is read after the modal loop has ended, which works because the dialog object lives
        // until the end of the block.
        UserWizardConfigDialog dialog(nullptr, String(L"New Wizard"));
        std::vector<ConfigDriver::Step> steps;
        clickStep<UserWizardConfigDialog>(steps, [](UserWizardConfigDialog* d) { return d->showButtonStrip; });
        clickStep<UserWizardConfigDialog>(steps, [](UserWizardConfigDialog* d) { return d->okButton; });
        ConfigDriver driver(steps);
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(stripSelection(dialog.buttonSelector), standard);
        const UserWizardPtr wizard = dialog.createWizard();
        EXPECT_TRUE(wizard->showButtonStrip);
        EXPECT_TRUE(wizard->showBackButton && wizard->showNextButton && wizard->showFinishButton &&
                    wizard->showCancelButton);
        EXPECT_FALSE(wizard->showHelpButton || wizard->showCustomButton);
    }
    {
        // Help chosen while the strip was off: ticked, the strip keeps Help alone.
        UserWizard loaded;
        loaded.showButtonStrip = false;
        // The four are switched off by hand because a new UserWizard starts with buttons on.
        loaded.showBackButton = loaded.showNextButton = loaded.showFinishButton = loaded.showCancelButton = false;
        loaded.showHelpButton = true;
        UserWizardConfigDialog dialog(nullptr, String(L"New Wizard"));
        dialog.loadFromWizard(loaded);
        std::vector<ConfigDriver::Step> steps;
        clickStep<UserWizardConfigDialog>(steps, [](UserWizardConfigDialog* d) { return d->showButtonStrip; });
        clickStep<UserWizardConfigDialog>(steps, [](UserWizardConfigDialog* d) { return d->okButton; });
        ConfigDriver driver(steps);
        ASSERT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(stripSelection(dialog.buttonSelector), (std::vector<bool>{false, false, false, false, true, false}));
    }
    {
        // Loading a wizard whose strip is on but empty chooses nothing.
        UserWizard loaded;
        // showButtonStrip is not set here because it starts as on. Loading ticks the box without a
        // click, and the automatic choice must not follow from that.
        loaded.showBackButton = loaded.showNextButton = loaded.showFinishButton = loaded.showCancelButton = false;
        UserWizardConfigDialog dialog(nullptr, String(L"New Wizard"));
        dialog.loadFromWizard(loaded);
        EXPECT_TRUE(dialog.showButtonStrip->GetValue());
        EXPECT_EQ(stripSelection(dialog.buttonSelector), std::vector<bool>(6, false));
    }
}

// Steps added one after another follow each other; a link the user set
// before stays.
TEST(WizardConfigDialog, AddedStepsFollowTheStepBefore) {
    UserWizard wizard;
    wizard.steps.append(step("Set", "set"));
    // A link set before the steps are added. It points to no step in this wizard, yet adding must
    // not replace it.
    wizard.steps.items[0].next = "elsewhere";
    UserWizardConfigDialog dialog(nullptr, String(L"New Wizard"));
    dialog.loadFromWizard(wizard);
    for (const wchar_t* name : {L"First", L"Second", L"Third"}) {
        // Each prompt gets a new driver, since the steps of the last one have been used up.
        PromptDriver prompt(answerPrompt(name));
        dialog.onAddStep();
    }
    ASSERT_EQ(dialog.steps().count(), 4);
    struct Link {
        std::string prev, next;
        // Lets the two vectors be compared in one check.
        bool operator==(const Link&) const = default;
    };
    std::vector<Link> links;
    for (const UserWizardStep& s : dialog.steps().items) links.push_back({s.prev, s.next});
    // "Set" already leads elsewhere, so First is not linked to it and its prev stays empty. First
    // has no next, so Second is joined to it from both sides, and Third to Second in the same way.
    EXPECT_EQ(links, (std::vector<Link>{{"", "elsewhere"}, {"", "second"}, {"first", "third"}, {"second", ""}}));
}

// A wizard made in the dialog with the sidebar, step select and the strip
// ticked, run: Next, the sidebar and Cancel take real clicks.
TEST(WizardConfigDialog, AWizardMadeWithTheStripAndStepSelectTickedWalksItsStepsByClicks) {
    // run() needs a maker for the wizard's windows. The function given here names no parent
    // window, and the last line of the test takes the maker away again.
    installUserWizardWindows([] { return static_cast<wxWindow*>(nullptr); });
    UserWizardConfigDialog dialog(nullptr, String(L"New Wizard"));
    for (const wchar_t* name : {L"First", L"Second"}) {
        PromptDriver prompt(answerPrompt(name));
        dialog.onAddStep();
    }
    std::vector<ConfigDriver::Step> steps;
    clickStep<UserWizardConfigDialog>(steps, [](UserWizardConfigDialog* d) { return d->showStepsSidebar; });
    clickStep<UserWizardConfigDialog>(steps, [](UserWizardConfigDialog* d) { return d->allowStepSelect; });
    clickStep<UserWizardConfigDialog>(steps, [](UserWizardConfigDialog* d) { return d->showButtonStrip; });
    clickStep<UserWizardConfigDialog>(steps, [](UserWizardConfigDialog* d) { return d->okButton; });
    ConfigDriver driver(steps);
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    UserWizardPtr wizard = dialog.createWizard();
    // The rest of the test needs all three, so it stops here if one of the clicks missed.
    ASSERT_TRUE(wizard->showStepsSidebar && wizard->allowStepSelect && wizard->showButtonStrip);

    wizard->run();
    auto* run = dynamic_cast<UserWizardDialog*>(wizard->runDialog.get());
    ASSERT_NE(run, nullptr);
    UserWizardUI& ui = run->ui();
    // Waits for the window and for the first step, since the buttons' state checked below depends
    // on the current step.
    ASSERT_TRUE(runLoopUntil([&] { return run->IsShownOnScreen() && ui.currentStepId() == "first"; }));
    for (gw::Button* button : {ui.backButton(), ui.nextButton(), ui.finishButton(), ui.cancelButton()}) {
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(runLoopUntil([button] { return button->IsShownOnScreen(); })) << button->GetLabel();
    }
    EXPECT_FALSE(ui.backButton()->IsEnabled()) << "nothing before the first step";
    EXPECT_FALSE(ui.finishButton()->IsEnabled()) << "a step follows";

    clickOn(ui.nextButton());
    ASSERT_TRUE(runLoopUntil([&] { return ui.currentStepId() == "second"; })) << "Next goes on";
    // "second" is the last step: there is one to go back to and none after it, so both buttons are
    // enabled.
    EXPECT_TRUE(runLoopUntil([&] { return ui.backButton()->IsEnabled() && ui.finishButton()->IsEnabled(); }));

    gw::ModelGridAuto* grid = ui.sidebarGrid();
    ASSERT_NE(grid, nullptr);
    // The rectangle is in the viewport's own coordinates, so the viewport has to turn it into
    // screen coordinates. clickOn() would not do here, because it hits the middle of a whole
    // window and not a given row.
    const wxRect cell = grid->clientCellRect(0, 0);
    const wxPoint first = grid->viewport()->ClientToScreen(wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
    wxUIActionSimulator mouse;
    mouse.MouseMove(first);
    runLoopUntil([&] { return wxGetMousePosition() == first; }, std::chrono::milliseconds(500));
    mouse.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return ui.currentStepId() == "first"; })) << "the sidebar chooses the step";

    clickOn(ui.cancelButton());
    // Cancel takes away the window while the test still holds the wizard, so runDialog can be
    // asked after it.
    EXPECT_TRUE(runLoopUntil([&] { return !wizard->runDialog; })) << "Cancel closes the wizard";
    // Closes what a failed step may have left open and lets the loop finish its events before the
    // window maker is removed.
    UserWizardUI::closeAllWizards();
    runLoopUntil([] { return UserWizardUI::openRunners().empty() && !wxTheApp->HasPendingEvents(); });
    setUserWizardWindowMaker(nullptr);
}

// ---- the manager ----

// A tree as text: folders in brackets, a wizard by its title.
std::string dump(const UserWizardNode& node) {
    // Recursive, with one space between neighbours. An empty folder has no colon, so the tree that
    // the manager tests start with reads "A [F: [G] B]".
    std::string out;
    for (const auto& child : node.children) {
        if (!out.empty()) out += ' ';
        if (child->value.isFolder())
            out += "[" + std::string(child->value.name.utf8_str()) + (child->children.empty() ? "" : ": ") +
                   dump(*child) + "]";
        else
            out += std::string(child->value.wizard->title.utf8_str());
    }
    return out;
}

UserWizardPtr makeWizard(const char* title, const char* id) {
    auto wizard = std::make_shared<UserWizard>();
    wizard->title = String(title);
    wizard->scriptId = id;
    return wizard;
}

// Each test starts with wizard A and folder F at the top, and with the empty folder G and wizard B
// inside F. The model belongs to the fixture and the dialog gets its address, so TearDown destroys
// the dialog while the model is still there. Tests name rows by title and compare the whole tree
// as text.
class WizardManager : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the dialog, because adding a wizard opens its editor window.
        installUserWizardWindows([] { return static_cast<wxWindow*>(nullptr); });
        UserWizardItem a;
        a.wizard = makeWizard("A", "a");
        model.append(a);
        UserWizardItem folder;
        folder.name = L"F";
        // The model owns the node. The plain pointer is kept to hang the children on and goes
        // stale when the model is cleared, until SetUp() fills the tree again.
        folderF = model.append(folder);
        UserWizardItem inner;
        inner.name = L"G";
        folderG = model.append(inner, folderF);
        UserWizardItem b;
        b.wizard = makeWizard("B", "b");
        model.append(b, folderF);
        dialog = new UserWizardManagerDialog(nullptr, &model);
        dialog->Show();
        // Opens F, so that the rows inside it have a place on the screen, which the drag test
        // needs.
        dialog->grid()->setAllExpanded(true);
        ASSERT_TRUE(runLoopUntil([this] { return dialog->IsShownOnScreen(); }));
    }
    void TearDown() override {
        dialog->Destroy();
        UserWizardUI::closeAllWizards();
        // Lets the queued deletions and closings run while the window maker is still installed.
        runLoopUntil([] { return !wxTheApp->HasPendingEvents(); });
        setUserWizardWindowMaker(nullptr);
        // Replaces the chooser with an empty one. The import tests install a lambda that refers to
        // their local files, and these are gone by now.
        gw::setFileDialogChooser(gw::FileDialogChooser());
    }
    UserWizardNode* node(const char* name) {
        // Walks the whole tree and returns the first node with that name, or null. Folders and
        // wizards are both found by the name they show.
        for (RCPtr<UserWizardNode> n = model.root->children.front(); n; n = model.nextNode(n.get()))
            if (n->value.shownName() == String(name)) return n.get();
        return nullptr;
    }
    void select(std::initializer_list<const char*> names) {
        std::vector<UserWizardNode*> nodes;
        // Looked up at the time of the call, so a renamed folder has to be asked for by its new
        // name.
        for (const char* name : names) nodes.push_back(node(name));
        dialog->selectNodes(nodes);
    }
    std::string tree() { return dump(*model.root); }

    UserWizardModel model;
    UserWizardNode* folderF = nullptr;
    UserWizardNode* folderG = nullptr;
    UserWizardManagerDialog* dialog = nullptr;
};

// A single wizard allows all four actions. A folder offers only Configure and Remove, "1001", and
// two wizards together only Remove, "0001". Adding and importing do not depend on the selection.
TEST_F(WizardManager, TheButtonsFollowTheSelection) {
    struct Case {
        std::vector<const char*> selected;
        const char* enabled;  // Configure, Edit, Run, Remove
    } const cases[] = {{{}, "0000"}, {{"A"}, "1111"}, {{"F"}, "1001"}, {{"A", "B"}, "0001"}};
    for (const Case& c : cases) {
        std::vector<UserWizardNode*> nodes;
        for (const char* name : c.selected) nodes.push_back(node(name));
        dialog->selectNodes(nodes);
        std::string shown;
        for (gw::Button* b : {dialog->configureButton, dialog->editButton, dialog->runButton, dialog->removeButton})
            shown += b->IsEnabled() ? '1' : '0';
        EXPECT_EQ(shown, c.enabled) << c.selected.size();
        EXPECT_TRUE(dialog->addWizardButton->IsEnabled() && dialog->addFolderButton->IsEnabled() &&
                    dialog->importButton->IsEnabled());
    }
}

TEST_F(WizardManager, AddFolderGoesLastAtTheTopOrFirstInTheSelectedFolder) {
    {
        String title;
        PromptDriver prompt(answerPrompt(L"Top", &title));
        // The click is only queued here. The prompt opens and is answered while the loop runs in
        // the wait below, so the driver has to stay alive until that wait is over.
        clickOn(dialog->addFolderButton);
        ASSERT_TRUE(runLoopUntil([&] { return tree() == "A [F: [G] B] [Top]"; })) << tree();
        EXPECT_TRUE(title.StartsWith(L"Add New Folder")) << title;
    }
    select({"F"});
    {
        PromptDriver prompt(answerPrompt(L"Inner"));
        clickOn(dialog->addFolderButton);
        // The new folder stands after [G] and before the wizard B: the folders come first in F.
        ASSERT_TRUE(runLoopUntil([&] { return tree() == "A [F: [G] [Inner] B] [Top]"; })) << tree();
    }
    {
        PromptDriver prompt(answerPrompt(nullptr));
        clickOn(dialog->addFolderButton);
        ASSERT_TRUE(runLoopUntil([&] { return !PromptDriver::running(); }));
    }
    EXPECT_EQ(tree(), "A [F: [G] [Inner] B] [Top]") << "Cancel adds nothing";
}

// The new wizard goes into the folder of the selected one, right after it, and becomes the
// selection itself.
TEST_F(WizardManager, AddWizardPutsTheNewWizardBesideTheSelectedOneAndOpensItsEditor) {
    select({"B"});
    std::vector<ConfigDriver::Step> steps;
    // The title alone is typed. Auto turns "C" into the ID "c", by which the wizard is looked up
    // below.
    steps.push_back([](UserWizardConfigDialog* d) { d->titleEdit->setText(String(L"C")); });
    clickStep<UserWizardConfigDialog>(steps, [](UserWizardConfigDialog* d) { return d->okButton; });
    ConfigDriver driver(steps);
    clickOn(dialog->addWizardButton);
    ASSERT_TRUE(runLoopUntil([&] { return tree() == "A [F: [G] B C]"; })) << tree();
    UserWizardPtr added = model.findWizard("c");
    ASSERT_TRUE(added);
    EXPECT_EQ(dialog->selectedWizard(), added);
    // The editor window may come after the wizard is in the tree, so it is waited for separately.
    EXPECT_TRUE(runLoopUntil([&] { return bool(added->editDialog); })) << "the new wizard opens in its editor";
}

TEST_F(WizardManager, EditOnAFolderRenamesItAndRemoveTakesAFolderWithItsWizard) {
    select({"F"});
    {
        String title;
        PromptDriver prompt(answerPrompt(L"Renamed", &title));
        clickOn(dialog->configureButton);
        ASSERT_TRUE(runLoopUntil([&] { return tree() == "A [Renamed: [G] B]"; })) << tree();
        EXPECT_TRUE(title.StartsWith(L"Edit Folder Name")) << title;
    }
    // The row's activation (Edit) on a folder asks the same.
    {
        PromptDriver prompt(answerPrompt(L"Again"));
        // Called directly, so it returns only after the prompt is answered and the tree can be
        // checked at once, without the wait that a click needs.
        dialog->onEdit();
        EXPECT_EQ(tree(), "A [Again: [G] B]");
        // What the prompt's click left queued runs before the selection
        // below, not after it.
        ASSERT_TRUE(runLoopUntil([&] { return !PromptDriver::running() && !wxTheApp->HasPendingEvents(); }));
    }
    // B lies inside the selected folder, so Remove gets a folder together with one of its own
    // children and has to take both out just once.
    select({"Again", "B"});
    ASSERT_TRUE(dialog->removeButton->IsEnabled()) << "two rows selected offer Remove";
    {
        // Answers without a click. The tree does not change on No, so the wait below watches the
        // driver and the event queue instead.
        PromptDriver no({[](gw::CustomDialog* d) { d->EndModal(wxID_NO); }});
        clickOn(dialog->removeButton);
        ASSERT_TRUE(runLoopUntil([&] { return !PromptDriver::running() && !wxTheApp->HasPendingEvents(); }));
    }
    EXPECT_EQ(tree(), "A [Again: [G] B]") << "No keeps them";
    std::vector<PromptDriver::Step> yes;
    clickStep<gw::CustomDialog>(yes, [](gw::CustomDialog* d) { return d->FindWindow(wxID_YES); });
    PromptDriver driver(yes);
    clickOn(dialog->removeButton);
    ASSERT_TRUE(runLoopUntil([&] { return tree() == "A"; })) << tree();
    // The lookup by ID must forget a wizard that went away along with its folder.
    EXPECT_FALSE(model.findWizard("b"));
}

// Files for an import, each a wizard with a title and an ID.
struct ImportFiles {
    std::vector<String> paths;
    // Writes the files at once and keeps their paths for the file chooser. The destructor deletes
    // them, so they go even when a check ends the test early.
    explicit ImportFiles(std::vector<std::pair<const char*, const char*>> wizards) {
        for (auto [title, id] : wizards) {
            // Tests run side by side: each file is its process's own.
            const String path = joinPath(tempPath(), String(wxString::Format(L"import-%lu-", wxGetProcessId())) +
                                                         String(title) + String(L".ZolWizard"));
            // For process 42 the title A2 gives the file import-42-A2.ZolWizard in the temporary
            // folder.
            makeWizard(title, id)->saveFile(path);
            paths.push_back(path);
        }
    }
    ~ImportFiles() {
        for (const String& path : paths) deleteFile(path);
    }
};

// Answers each conflict question with the button, ticking the check box
// first when asked to.
using TaskDriver = ModalDriver<gw::TaskDialog>;
std::vector<TaskDriver::Step> answerConflict(int id, bool applyAll, int* asked) {
    std::vector<TaskDriver::Step> steps;
    steps.push_back([applyAll, asked](gw::TaskDialog* d) {
        // Counts the questions that really came up, so a test can tell one answer applied to all
        // from one question for each file. The counter must outlive the driver.
        ++*asked;
        if (applyAll) d->checkBox()->SetValue(true);
    });
    clickStep<gw::TaskDialog>(steps, [id](gw::TaskDialog* d) { return d->FindWindow(id); });
    return steps;
}

// A2 and B2 carry the IDs of A and B, while C is new. Skip brings in only C and Cancel nothing at
// all. Continue adds all three beside the wizards that have the same IDs, and Replace removes A
// and B and puts all three into the selected folder.
TEST_F(WizardManager, ImportSettlesIdConflictsByTheAnswers) {
    struct Case {
        const char* name;
        int answer;
        bool applyAll;
        const char* selected;
        // Always 1: either the ticked box covers the second conflict or Cancel ends the import at
        // the first.
        int asked;
        const char* tree;
    } const cases[] = {
        // Two colliding files and a new one; the first answer applies to both.
        {"skip all", UserWizardManagerDialog::Skip, true, nullptr, 1, "A [F: [G] B] C"},
        {"cancel", wxID_CANCEL, false, nullptr, 1, "A [F: [G] B]"},
        // Each added wizard becomes the selection, so the next goes beside it
        // and its folder is sorted.
        {"continue all", UserWizardManagerDialog::Continue, true, nullptr, 1, "[F: [G] B] A A2 B2 C"},
        {"replace all", UserWizardManagerDialog::Replace, true, "G", 1, "[F: [G: A2 B2 C]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each case.
        dialog->Destroy();
        model.clear();
        // SetUp() is called by hand to rebuild the tree and the dialog, because the framework runs
        // it only once for each test.
        SetUp();
        ImportFiles files({{"A2", "a"}, {"B2", "b"}, {"C", "c"}});
        // Takes the place of the file dialog and picks all the files at once. It refers to this
        // round's files, so each round installs its own.
        gw::setFileDialogChooser([&files](gw::FileDialog&, gw::FileDialogChoice& choice) {
            choice.paths = files.paths;
            choice.directory = tempPath();
            return int(wxID_OK);
        });
        // Clears the selection first, since the place where imported wizards go depends on it.
        dialog->selectNodes({});
        if (c.selected) select({c.selected});
        int asked = 0;
        TaskDriver driver(answerConflict(c.answer, c.applyAll, &asked));
        dialog->onImport();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(tree(), c.tree);
    }
    ASSERT_TRUE(model.findWizard("c"));
}

// A2 shares its ID with A, and D with none, so there is one question even without the box ticked.
// A2 goes after the selected B, and D after A2.
TEST_F(WizardManager, ContinueKeepsBothAndTheIndexFindsTheFirstInPreOrder) {
    ImportFiles files({{"A2", "a"}, {"D", "d"}});
    gw::setFileDialogChooser([&files](gw::FileDialog&, gw::FileDialogChoice& choice) {
        choice.paths = files.paths;
        choice.directory = tempPath();
        return int(wxID_OK);
    });
    select({"B"});
    int asked = 0;
    TaskDriver driver(answerConflict(UserWizardManagerDialog::Continue, false, &asked));
    dialog->onImport();
    EXPECT_EQ(tree(), "A [F: [G] B A2 D]");
    // Two wizards now have the ID "a". The one at the top comes before the one inside F, so the
    // lookup gives A.
    EXPECT_EQ(model.findWizard("a")->title, String(L"A"));
}

TEST(WizardManagerDrop, ARowTakesADropIntoAFolderOnlyInItsMiddleThird) {
    using P = UserWizardManagerDialog::DropPlace;
    const wxRect row(0, 30, 100, 30);
    // The row covers y 30 to 59. On a folder 40 is still above, 41 to 48 is into and 49 is below.
    // A wizard takes nothing inside, so its row is split in the middle, between 44 and 45.
    struct Case {
        int y;
        bool folder;
        P place;
    } const cases[] = {
        {30, true, P::Above}, {40, true, P::Above}, {41, true, P::Into},  {48, true, P::Into},
        {49, true, P::Below}, {59, true, P::Below}, {44, false, P::Above}, {45, false, P::Below},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserWizardManagerDialog::dropPlaceAt(c.y, row, c.folder), c.place) << c.y << (c.folder ? " folder" : "");
}

TEST_F(WizardManager, DragsMoveRowsButNeverAFolderIntoItsOwnSubfolder) {
    gw::TreeGridAuto* grid = dialog->grid();
    auto screenPoint = [&](const char* name, double fraction) {
        UserWizardNode* n = node(name);
        // The position in the model is turned into the row shown in the grid. The folders must be
        // open for this, or a row inside one has no place on the screen.
        const ModelIndex shown = grid->fromRoot(model.indexOfNode(n));
        const wxRect cell = grid->clientCellRect(shown.row(), 0);
        // The fraction is measured from the top of the row: 0.45 of a row 20 pixels high is 9
        // pixels down.
        return grid->viewport()->ClientToScreen(wxPoint(cell.x + cell.width / 2, cell.y + int(cell.height * fraction)));
    };
    // Goes through one drag by calling the dialog's handlers in order, from the start at the first
    // moved row to the drop and the end. It returns whether the drop was accepted.
    auto drag = [&](std::initializer_list<const char*> moved, const char* onto, double fraction) {
        select(moved);
        // Worked out before the drop, while the target row is still where the user would see it.
        const wxPoint to = screenPoint(onto, fraction);
        gw::startDrag(dialog, 1, screenPoint(*moved.begin(), 0.5), dialog);
        dialog->onDragStart(screenPoint(*moved.begin(), 0.5));
        const bool dropped = dialog->onDrop(false, to);
        // The drag handler is a single shared instance, so each drag is finished before the next
        // one starts.
        gw::DragEventHandler::instance().finishDrag(true);
        dialog->onDragEnd(!dropped, to);
        // Opens the folders again after the move, so that the next drag can find its rows.
        grid->setAllExpanded(true);
        return dropped;
    };
    // 0.45 lies in the upper half of the wizard row, so A lands above B in folder F.
    EXPECT_TRUE(drag({"A"}, "B", 0.45)) << "the middle of a wizard row is beside it";
    EXPECT_EQ(tree(), "[F: [G] A B]");
    // The middle of a folder row means into it, so A moves from F into G.
    EXPECT_TRUE(drag({"A"}, "G", 0.5));
    EXPECT_EQ(tree(), "[F: [G: A] B]");
    EXPECT_EQ(dialog->selectedWizard(), model.findWizard("a")) << "the moved row stays selected";
    // G lies inside F, so the drop would put F below itself. It is refused and the tree stays as
    // it was.
    EXPECT_FALSE(drag({"F"}, "G", 0.5)) << "a folder into its own subfolder";
    EXPECT_EQ(tree(), "[F: [G: A] B]");
    // The target F is among the rows being moved, so the drop is refused.
    EXPECT_TRUE(drag({"B", "F"}, "F", 0.1) == false) << "onto a selected row";
    // 0.1 is near the top edge, which means above F and not into it, so B leaves the folder and
    // stands before it at the top.
    EXPECT_TRUE(drag({"B"}, "F", 0.1));
    EXPECT_EQ(tree(), "B [F: [G: A]]");
}

}  // namespace
}  // namespace vorn
