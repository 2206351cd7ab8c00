// The companions of a running wizard under the toolkit: the steps sidebar
// clicked for real, the help window and the addresses handed to the
// desktop, the window's kept geometry, the custom button's command, the
// wizard view's messages and its wizard in view mode, and the script
// object "wizard" on the script engine.
#include "app/gui/wizards/UserWizardUI.h"
#include "app/gui/wizards/WizardView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/ScriptClassMembers.h"
#include "app/base/session/Session.h"
#include "app/gui/instruments/ViewCatalogues.h"
#include "app/gui/scripting/AsyncScriptCancelDialog.h"
#include "app/gui/scripting/PageScript.h"
#include "app/gui/wizards/model/UserWizardModel.h"
#include "app/testsupport/scripting/ScriptEngineForTests.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/session/Ecu.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/files/ShellMenus.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/popup/HtmlPrintFrame.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;

// The title differs from the id, so a check on displayed text cannot pass by showing the id. A
// step with listed set to false stays part of the wizard but gets no row in the sidebar.
UserWizardStep makeStep(const char* id, const char* prev, const char* next, bool listed = true) {
    UserWizardStep step;
    step.title = String(L"Step ") + String(id);
    step.scriptId = id;
    step.prev = prev;
    step.next = next;
    step.showInList = listed;
    return step;
}

// The id can be chosen because the geometry key and the lookup by the wizard view depend on it.
UserWizardPtr twoStepWizard(const char* id = "two_steps") {
    auto wizard = std::make_shared<UserWizard>();
    wizard->title = L"Two steps";
    wizard->scriptId = id;
    wizard->steps.append(makeStep("one", "", "two"));
    wizard->steps.append(makeStep("two", "one", ""));
    return wizard;
}

// The wizard's stored layout holding only its script.
void giveScript(UserWizard& wizard, const char* script) {
    // The archive is filled from text in memory and entered element by element, and the wizard
    // keeps a memento taken at the layout element. A failed ASSERT leaves only this helper, so the
    // caller goes on with a wizard that has no layout.
    ArchiveXmlDoc in(Archive::Load);
    // CDATA lets the script hold quotes, '<' and '&' unescaped; the one thing it must not contain
    // is the sequence that ends the section. The 400 by 300 page size is what the geometry test
    // expects later.
    in.fromUtf8(std::string("<wizard><layout><wizard_layout width_dp=\"400\" height_dp=\"300\"><script><![CDATA[") +
                script + "]]></script></wizard_layout></layout></wizard>");
    ASSERT_TRUE(in.openChild(L"wizard"));
    ArchiveElement layout(in, L"layout");
    ASSERT_TRUE(bool(layout));
    wizard.layout = in.createMemento();
}

void clickAt(const wxPoint& point) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(point);
    // Gives the pointer up to half a second to arrive; the click follows whether it did or not.
    runLoopUntil([&] { return wxGetMousePosition() == point; }, std::chrono::milliseconds(500));
    mouse.MouseClick();
}

void click(gui::wx::Button* button) {
    ASSERT_NE(button, nullptr);
    // A disabled or hidden button would swallow the click, so this waits for the automatic
    // enabling to catch up with the last step change.
    ASSERT_TRUE(runLoopUntil([button] { return button->IsShownOnScreen() && button->IsEnabled(); }));
    const wxRect rect = button->GetScreenRect();
    clickAt(rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2));
}

// Records what would be started instead of starting it.
struct RecordingLauncher : gui::wx::ShellLauncher {
    // install hands back the launcher that was active, and the destructor puts it back. Recorders
    // must therefore end in the reverse order of their creation.
    RecordingLauncher() { previous = install(this); }
    ~RecordingLauncher() override { install(previous); }
    bool launch(const std::vector<std::string>& arguments) override {
        // Only the last argument is kept, which is where the address is expected. An empty list is
        // recorded as an empty string, so that the call still counts.
        launched.push_back(arguments.empty() ? std::string() : arguments.back());
        return true;
    }
    ShellLauncher* previous = nullptr;
    std::vector<std::string> launched;
};

// The command table as far as the custom button needs it: what ran.
struct Commands : ActionCatalogue {
    // The table registers itself for the whole program and the destructor leaves none registered,
    // not a former one. Only one of these can be in use at a time.
    Commands() { setActionCatalogue(this); }
    ~Commands() override { setActionCatalogue(nullptr); }
    std::vector<std::string> actionIds() const override { return {"actions/connect"}; }
    bool findAction(const std::string& id, CatalogueEntry&) const override { return id == "actions/connect"; }
    bool runAction(const std::string& id) override {
        // An unknown id is refused and leaves no trace, so the list holds just the commands that
        // really ran.
        if (id != "actions/connect") return false;
        ran.push_back(id);
        return true;
    }
    std::vector<std::string> ran;
};

class WizardWindow : public ::testing::Test {
protected:
    void SetUp() override {
        installUserWizardWindows([] { return static_cast<wxWindow*>(nullptr); });
        // The windows read and write their geometry in this object, which the tests can then
        // inspect. Each test gets a new fixture, so it starts with no stored geometry.
        gui::wx::setAppSettings(&m_settings);
    }
    // The settings are withdrawn last, because windows that are still closing may store their
    // geometry in them.
    void TearDown() override {
        UserWizardUI::closeAllWizards();
        runLoopUntil([] { return UserWizardUI::openRunners().empty() && !wxTheApp->HasPendingEvents(); });
        setUserWizardWindowMaker(nullptr);
        gui::wx::setAppSettings(nullptr);
    }
    UserWizardDialog* open(const UserWizardPtr& wizard) {
        wizard->run();
        auto* dialog = dynamic_cast<UserWizardDialog*>(wizard->runDialog.get());
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(runLoopUntil([dialog] { return dialog->IsShownOnScreen(); }));
        }
        return dialog;
    }
    // Closes with OK and runs the loop until the window is gone. This is needed before the same
    // wizard is opened again, as run() only raises an open window. Pointers to the old dialog and
    // its parts are dead afterwards.
    void finish(const UserWizardPtr& wizard) {
        auto* dialog = dynamic_cast<UserWizardDialog*>(wizard->runDialog.get());
        ASSERT_NE(dialog, nullptr);
        dialog->ui().close(kWizardExitOk);
        ASSERT_TRUE(runLoopUntil([&] { return !wizard->runDialog; }));
    }

    Settings m_settings;
};

// The row's middle on the screen.
wxPoint rowCentre(gui::wx::ModelGridAuto* grid, int row) {
    // The cell rectangle is relative to the grid's client area, while the mouse works in screen
    // coordinates, hence the conversion.
    const wxRect cell = grid->clientCellRect(row, 0);
    return grid->ClientToScreen(wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
}

TEST_F(WizardWindow, TheSidebarListsTheShownStepsFollowsTheStepAndNavigatesOnlyWhenAllowed) {
    UserWizardPtr wizard = twoStepWizard();
    // The links run "one", "two", "three" and pass by "hidden", which comes before "three" in the
    // list. That makes "three" the step at index 3 but the sidebar row 2, so a mix-up of the two
    // indices shows.
    wizard->steps.items[1].next = "three";
    wizard->steps.append(makeStep("hidden", "", "", false));
    wizard->steps.append(makeStep("three", "two", ""));
    UserWizardDialog* dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    UserWizardUI& ui = dialog->ui();
    gui::wx::ModelGridAuto* grid = ui.sidebarGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(ui.sidebarModel().count(), 3) << "the step not listed is left out";
    EXPECT_EQ(grid->cellText(2, 0), String(L"Step three"));
    EXPECT_GE(grid->GetMinSize().x, gui::wx::scaleInt(dialog, 100));
    // Two lower limits hold together: a fixed 100 units scaled to the display, and the longest
    // listed title plus four character widths in the grid's own font.
    EXPECT_GE(grid->GetMinSize().x, grid->GetTextExtent(String(L"Step three")).x + 4 * grid->GetCharWidth())
        << "the widest listed title and four characters";
    EXPECT_TRUE(grid->GetFont().GetWeight() >= wxFONTWEIGHT_BOLD);
    EXPECT_NEAR(grid->clientCellRect(1, 0).height, 3 * grid->GetCharHeight(), 1) << "rows three lines high, less the grid line";
    ASSERT_TRUE(runLoopUntil([&] { return ui.currentStepId() == "one" && grid->currentRow() == 0; }))
        << "the first step's row is selected";

    // Moves by a direct call rather than a click, so the selection has to follow the step itself
    // and not the button.
    ui.next();
    ASSERT_TRUE(runLoopUntil([&] { return grid->currentRow() == 1; })) << "the selection follows the step";

    // Not allowed: a click springs back to the current step.
    ASSERT_TRUE(runLoopUntil([&] { return grid->IsShownOnScreen(); }));
    clickAt(rowCentre(grid, 2));
    ASSERT_TRUE(runLoopUntil([&] { return grid->currentRow() == 1; }));
    // When nothing is supposed to happen there is no event to wait for. A few idle rounds give
    // deferred work the chance to run before the step is checked.
    for (int i = 0; i < 3; ++i) wxTheApp->ProcessIdle();
    EXPECT_EQ(ui.currentStepId(), "two");
    EXPECT_EQ(grid->currentRow(), 1);
    finish(wizard);

    // The flag is changed while the wizard is closed and takes effect with the next window, which
    // starts at "one" again.
    wizard->allowStepSelect = true;
    dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    UserWizardUI& allowed = dialog->ui();
    grid = allowed.sidebarGrid();
    ASSERT_TRUE(runLoopUntil([&] { return allowed.currentStepId() == "one"; }));
    // Row 2 is "three", so the click jumps over "two" and does not just go one step on.
    clickAt(rowCentre(grid, 2));
    ASSERT_TRUE(runLoopUntil([&] { return allowed.currentStepId() == "three"; })) << "a click goes to its step";
    // Back depends on the prev link of the step shown, not on the path taken, so it is enabled
    // after a jump as well.
    EXPECT_TRUE(runLoopUntil([&] { return allowed.backButton()->IsEnabled(); }));
    finish(wizard);

    wizard->showStepsSidebar = false;
    dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->ui().sidebarGrid(), nullptr) << "hidden: no grid at all";
    EXPECT_EQ(dialog->ui().sidebarModel().count(), 0);
}

TEST_F(WizardWindow, HelpTextShowsInOneWindowAndOnlyWebAndFileAddressesLeaveTheProgram) {
    RecordingLauncher launcher;
    UserWizardPtr wizard = twoStepWizard();
    wizard->showHelpButton = true;
    UserWizardDialog* dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    UserWizardUI& ui = dialog->ui();
    // The button exists because it was asked for, but with neither a help text nor an address it
    // stays disabled.
    EXPECT_FALSE(ui.helpButton()->IsEnabled()) << "no help to show";
    finish(wizard);

    wizard->helpHtml = L"<p>Turn the key.</p>";
    dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    UserWizardUI& help = dialog->ui();
    click(help.helpButton());
    ASSERT_TRUE(runLoopUntil([&] { return help.helpFrame() && help.helpFrame()->IsShownOnScreen(); }));
    gui::wx::HtmlPrintFrame* frame = help.helpFrame();
    EXPECT_EQ(frame->GetTitle(), String(L"Help - Two steps"));
    EXPECT_EQ(frame->displayHtml(), String(L"<p>Turn the key.</p>"));
    EXPECT_EQ(frame->GetParent(), dialog);
    // New text replaces the old in the same frame; the pointer taken before stays valid up to the
    // first address that is launched.
    help.showHelpHtml(String(L"<p>Other</p>"));
    EXPECT_EQ(help.helpFrame(), frame) << "the window is reused";
    EXPECT_EQ(frame->displayHtml(), String(L"<p>Other</p>"));

    // Addresses a wizard file may carry: only web pages and files are
    // handed to the desktop; anything else is shown as text.
    const struct {
        const wchar_t* url;
        bool launched;
    } cases[] = {{L"https://example.com/help", true},
                 {L"HTTP://example.com/a?b=<c>", true},
                 {L"file:///usr/share/doc/x.html", true},
                 {L"javascript:alert(1)", false},
                 {L"--version", false},
                 {L"smb://host/<b>share</b>", false}};
    for (const auto& c : cases) {
        // Emptied for each row, so the count of one belongs to this address alone.
        launcher.launched.clear();
        help.showHelpURL(String(c.url));
        const std::string url(String(c.url).utf8_str());
        if (c.launched) {
            ASSERT_EQ(launcher.launched.size(), 1u) << url;
            // The address must arrive unchanged: the upper-case scheme is recognised without being
            // rewritten, and the "<c>" in the query is not escaped.
            EXPECT_EQ(launcher.launched.back(), url);
            EXPECT_TRUE(runLoopUntil([&] { return !help.helpFrame(); })) << "the help window closes: " << url;
        } else {
            // A text without a web or file scheme, such as "--version", must not reach the
            // launcher, where it would be an argument and not an address.
            EXPECT_TRUE(launcher.launched.empty()) << url;
            // The launched rows before have closed the help window, so the first refused address
            // has to open it again to show its text.
            ASSERT_NE(help.helpFrame(), nullptr) << url;
            const String shown = help.helpFrame()->displayHtml();
            // The share address is the row that carries a real tag. Had it been shown as markup,
            // "<b>" would still be found in the page's source.
            EXPECT_EQ(shown.Find(L"<b>"), wxNOT_FOUND) << "shown as text, not markup: " << url;
        }
    }

    // The wizard's address wins over its text.
    finish(wizard);
    // The help text from before is still set, so both sources are present and the click has to
    // choose between them.
    wizard->helpUrl = L"https://example.com/wizard";
    dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    launcher.launched.clear();
    click(dialog->ui().helpButton());
    ASSERT_TRUE(runLoopUntil([&] { return launcher.launched.size() == 1; }));
    EXPECT_EQ(launcher.launched.back(), "https://example.com/wizard");
    EXPECT_EQ(dialog->ui().helpFrame(), nullptr);
}

TEST_F(WizardWindow, TheGeometryIsKeptPerWizardOnlyWhenTheWizardSavesIt) {
    // In run mode the key has the wizard's id in it and exists only if the wizard saves its
    // geometry. The editor uses one key for all wizards and ignores the flag, and view mode has
    // none. An empty key means that nothing is kept.
    const struct {
        UserWizardMode mode;
        bool save;
        const wchar_t* key;
    } keys[] = {{UserWizardMode::Run, true, L"UserWizardUI/geo/geometry"},
                {UserWizardMode::Run, false, L""},
                {UserWizardMode::Edit, false, L"UserWizardDialogEditor/geometry"},
                {UserWizardMode::Edit, true, L"UserWizardDialogEditor/geometry"},
                {UserWizardMode::View, true, L""}};
    for (const auto& k : keys) {
        UserWizard wizard;
        wizard.scriptId = "geo";
        wizard.saveGeometry = k.save;
        EXPECT_EQ(UserWizardDialog::geometryKeyFor(k.mode, wizard), String(k.key)) << int(k.mode) << k.save;
    }

    UserWizardPtr wizard = twoStepWizard("geo");
    // The script is empty; what counts is the layout around it, which brings the page size that
    // the first opening is measured against.
    giveScript(*wizard, "");
    wizard->saveGeometry = true;
    UserWizardDialog* dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    const wxSize pageSize = dialog->GetClientSize();
    // The height must match the page exactly, 300 units scaled, while the width below is only a
    // lower limit because other parts of the window may need more.
    EXPECT_EQ(pageSize.y, gui::wx::scaleInt(dialog, 300)) << "the page's height at first";
    EXPECT_GE(pageSize.x, gui::wx::scaleInt(dialog, 400)) << "or wider, for the sidebar and the buttons";
    // Differs from the page size in both directions, so a second opening that fell back to the
    // page could not pass.
    const wxRect chosen(60, 50, gui::wx::scaleInt(dialog, 640), gui::wx::scaleInt(dialog, 470));
    dialog->SetSize(chosen);
    // The new size has to be in effect before the wizard finishes, since that is the state to be
    // stored.
    ASSERT_TRUE(runLoopUntil([&] { return dialog->GetSize() == chosen.GetSize(); }));
    finish(wizard);
    // A key that was never written yields the empty default, so any text at all means that
    // something was stored.
    EXPECT_FALSE(m_settings.value(String(L"UserWizardUI/geo/geometry"), Variant()).toString().empty());

    dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetSize(), chosen.GetSize()) << "the kept geometry wins over the page size";
    finish(wizard);

    // Another wizard that does not save keeps nothing.
    UserWizardPtr plain = twoStepWizard("plain");
    dialog = open(plain);
    ASSERT_NE(dialog, nullptr);
    dialog->SetSize(chosen);
    finish(plain);
    EXPECT_TRUE(m_settings.value(String(L"UserWizardUI/plain/geometry"), Variant()).toString().empty());
}

TEST_F(WizardWindow, TheCustomButtonRunsItsCommandFromTheQueueUnlessVetoed) {
    // Must exist before the button is pressed, as the wizard finds its command through the
    // registered table.
    Commands catalogues;
    UserWizardPtr wizard = twoStepWizard();
    wizard->showCustomButton = true;
    wizard->customButtonText = L"&Connect";
    wizard->customButtonAction = L"actions/connect";
    UserWizardDialog* dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    UserWizardUI& ui = dialog->ui();
    EXPECT_EQ(ui.customButton()->GetLabel(), String(L"&Connect"));
    int customs = 0;
    ui.panel()->customClicked.connect([&] {
        // The first press is vetoed and later ones are not, so the same button shows both
        // outcomes.
        if (++customs == 1) ui.vetoEvent(true);
    });
    click(ui.customButton());
    ASSERT_TRUE(runLoopUntil([&] { return customs == 1; }));
    // The command would run from the queue, so an empty list means something only after the queue
    // had its turns.
    for (int i = 0; i < 3; ++i) wxTheApp->ProcessIdle();
    EXPECT_TRUE(catalogues.ran.empty()) << "vetoed";
    click(ui.customButton());
    ASSERT_TRUE(runLoopUntil([&] { return catalogues.ran.size() == 1; }));
    EXPECT_EQ(catalogues.ran.front(), "actions/connect");

    // The command's turn comes after the wizard closed: nothing runs.
    wxCommandEvent press(wxEVT_BUTTON, kWizardCustomButtonId);
    // The event is handled directly instead of through a mouse click. The listener has thus run
    // when the call returns, making the count 3, while the command itself is still queued.
    press.SetEventObject(ui.customButton());
    ui.customButton()->ProcessWindowEvent(press);
    EXPECT_EQ(customs, 3);
    // No loop may run between the press and this close; otherwise the command would have its turn
    // while the wizard is still open.
    UserWizardUI::closeAllWizards();
    ASSERT_TRUE(runLoopUntil([&] { return !wizard->runDialog && !wxTheApp->HasPendingEvents(); }));
    // Still the one run from the second click: the queued command found its wizard gone and did
    // nothing.
    EXPECT_EQ(catalogues.ran.size(), 1u);
}

// ---- the wizard view ----

TEST(WizardViewTest, ItSaysWhatIsMissingAndRunsAKnownWizardInPlace) {
    testing_support::TestFrame frame("wizard view", wxSize(700, 500));
    UserWizardModel library;
    UserWizardPtr known = twoStepWizard("known");
    library.append(UserWizardItem{known});
    library.reset();

    // The view is created by its registered name, as a saved page would do it, so the registration
    // is tested along with the view.
    auto* view = dynamic_cast<WizardView*>(ViewRegistry::instance().create(String("WizardView"), frame.frame));
    ASSERT_NE(view, nullptr) << "registered as WizardView";
    view->SetSize(wxRect(0, 0, 600, 400));
    // Looks the label up on every call, because a new id rebuilds the view and may replace or
    // remove it. "(none)" stands for a view without a message.
    const auto message = [view] {
        return view->messageLabel() ? String(view->messageLabel()->label()->GetLabel()) : String(L"(none)");
    };
    EXPECT_EQ(message(), String(L"No wizard selected"));
    EXPECT_EQ(view->title(), String(L"Wizard"));
    EXPECT_EQ(view->wizardUi(), nullptr);

    Property* id = view->propertyModel()->findProperty(String(L"wizard_id"));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->label(), String(L"Wizard ID"));
    // Setting the property rebuilds the view within the call, which is why the message is checked
    // without running the loop.
    id->setValue(String(L"nope"));
    EXPECT_EQ(message(), String(L"\"nope\" not found in layout file"));
    EXPECT_EQ(view->title(), String(L"Wizard"));

    id->setValue(String(L"known"));
    UserWizardUI* ui = view->wizardUi();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(view->messageLabel(), nullptr);
    EXPECT_EQ(view->title(), String(L"Two steps"));
    EXPECT_EQ(ui->mode(), UserWizardMode::View);
    // A wizard shown in a view counts as an open runner just like one in a window, so it is in the
    // list that closing all wizards works from.
    EXPECT_TRUE(UserWizardUI::openRunners().size() == 1 && UserWizardUI::openRunners().front() == ui);
    ASSERT_TRUE(runLoopUntil([&] { return ui->currentStepId() == "one"; }));
    click(ui->nextButton());
    ASSERT_TRUE(runLoopUntil([&] { return ui->currentStepId() == "two"; }));

    std::vector<int> closes;
    ui->panel()->closing.connect([&closes](int code) { closes.push_back(code); });
    click(ui->finishButton());
    ASSERT_TRUE(runLoopUntil([&] { return closes.size() == 1; }));
    // Gives a wrongly posted close the chance to run before the view is found to be still there.
    for (int i = 0; i < 3; ++i) wxTheApp->ProcessIdle();
    EXPECT_EQ(closes.front(), kWizardExitOk) << "the close event has the code";
    // In view mode the end of the wizard is only an announcement: listeners get the code, but the
    // page and its controller remain.
    EXPECT_EQ(view->wizardUi(), ui) << "and the view stays";
    EXPECT_TRUE(ui->panel() && ui->panel()->IsShown());

    // Rebuilding drops the controller; the view's own events reach none.
    id->setValue(String(L"nope"));
    // The runner has left the list as soon as the id changes, so the ui pointer must not be used
    // from here on.
    EXPECT_TRUE(UserWizardUI::openRunners().empty());
    // Sends the update events of the windows that remain. A handler still bound to the dropped
    // controller would be called here.
    view->UpdateWindowUI();
    for (int i = 0; i < 3; ++i) wxTheApp->ProcessIdle();
    view->Destroy();
}

// ---- the script object ----

struct ScriptedWizard {
    // The session is given the address of the ecu, so the ecu has to be built first. The
    // declaration order of the members ensures that, and also that the session is destroyed before
    // it.
    ScriptedWizard() : ecu(std::make_unique<vorncom::CommsApi>()), session(&ecu, nullptr, Session::kPrivate) {
        // Saved before the installers run, so the destructor restores the state from before them
        // and not just the previous session hook.
        saved = workPageHooks();
        jscript::installAsyncScriptPauseHost();
        jscript::installPageScripts();
        WorkPageHooks hooks = workPageHooks();
        // The hook keeps a pointer to this object, so it must be taken out again before the object
        // dies; the destructor does so.
        hooks.currentSession = [this] { return &session; };
        setWorkPageHooks(std::move(hooks));
    }
    ~ScriptedWizard() {
        setWorkPageHooks(saved);
        // Fetching the errors also empties the list, which keeps those of one test from turning up
        // in the next.
        jscript::takePendingScriptErrors();
    }
    // Runs on the engine that also runs the wizard's script, so globals such as log can be read
    // and changed from here. Any result comes back as text, which is why truth values are compared
    // with "true" and "false".
    std::string eval(const wchar_t* source) const {
        return std::string(engine.evaluate(source).text.utf8_str());
    }

    scripting_test::TestScriptEngine engine;
    vorncom::Ecu ecu;
    Session session;
    WorkPageHooks saved;
};

TEST_F(WizardWindow, TheScriptsWizardObjectNavigatesVetoesEnablesAndClosesWithItsCode) {
    ScriptedWizard world;
    UserWizardPtr wizard = twoStepWizard();
    // The post-increment makes the script veto the first Next only. Its close listener vetoes just
    // the code 42, and the event named "nonsense" is accepted but must never be raised.
    giveScript(*wizard,
               "var log = [];\n"
               "var vetoes = 0;\n"
               "wizard.on('step', function (id) { log.push('step ' + id + '=' + wizard.getStep()); });\n"
               "wizard.on('next', function () { if (vetoes++ == 0) { wizard.vetoEvent(); log.push('veto'); } });\n"
               "wizard.on('back', function () { wizard.vetoEvent(false); log.push('back'); });\n"
               "wizard.on('close', function (code) { log.push('close ' + code); if (code == 42) wizard.vetoEvent(); });\n"
               "wizard.on('nonsense', function () { log.push('never'); });\n"
               "log.push('modes ' + wizard.isRunMode + ' ' + wizard.isEditMode);\n"
               "log.push('window ' + (typeof wizard.findViewByID));\n");
    UserWizardDialog* dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    UserWizardUI& ui = dialog->ui();
    ASSERT_TRUE(runLoopUntil([&] { return world.eval(L"log.join()").find("modes") != std::string::npos; }))
        << jscript::takePendingScriptErrors().size() << " errors";
    // These are the first two entries of the log, so the script had run to its end before the
    // first step event reached it.
    EXPECT_EQ(world.eval(L"log.slice(0, 2).join()"), "modes true false,window function");
    ASSERT_TRUE(runLoopUntil([&] { return ui.currentStepId() == "one"; }));

    click(ui.nextButton());
    ASSERT_TRUE(runLoopUntil([&] { return world.eval(L"log.join()").find("veto") != std::string::npos; }));
    EXPECT_EQ(ui.currentStepId(), "one") << "the script's veto kept the step";
    click(ui.nextButton());
    // The entry joins the id passed to the listener with the answer of getStep() at that moment.
    // Both being "two" shows that the step has already changed when the event is raised.
    ASSERT_TRUE(runLoopUntil([&] { return world.eval(L"log.join()").find("step two=two") != std::string::npos; }))
        << "the step event names the new step: " << world.eval(L"log.join()");
    click(ui.backButton());
    ASSERT_TRUE(runLoopUntil([&] { return ui.currentStepId() == "one"; })) << "vetoEvent(false) lets Back go";

    // The calls build on each other and their order must stay. From "one", next() goes to "two", a
    // second next() finds no target, back() returns, and the last gotoStep leaves "two" for the
    // checks below. An empty id is refused here.
    const struct {
        const wchar_t* call;
        const char* result;
    } calls[] = {{L"String(wizard.gotoStep('one'))", "false"},  {L"String(wizard.gotoStep('nowhere'))", "false"},
                 {L"String(wizard.next())", "true"},             {L"wizard.getStep()", "two"},
                 {L"String(wizard.next())", "false"},            {L"String(wizard.back())", "true"},
                 {L"String(wizard.gotoStep(''))", "false"},      {L"wizard.getStep()", "one"},
                 {L"String(wizard.gotoStep('two'))", "true"},    {L"wizard.getStep()", "two"}};
    for (const auto& c : calls) EXPECT_EQ(world.eval(c.call), c.result) << String(c.call).utf8_str();

    // On "two" the automatic rule enables both buttons, so their being off can only come from the
    // override. The same calls without an argument return to that rule.
    world.eval(L"wizard.setEnableBack(false); wizard.setEnableFinish(false); 0");
    EXPECT_FALSE(ui.backButton()->IsEnabled());
    EXPECT_FALSE(ui.finishButton()->IsEnabled());
    world.eval(L"wizard.setEnableBack(); wizard.setEnableFinish(); wizard.setEnableCancel(false); 0");
    EXPECT_TRUE(ui.backButton()->IsEnabled()) << "automatic again";
    EXPECT_TRUE(ui.finishButton()->IsEnabled());
    EXPECT_FALSE(ui.cancelButton()->IsEnabled());

    // A close the script vetoes keeps the window; the next closes it.
    world.eval(L"wizard.close(42); 0");
    // The close is posted, so the log entry has to be waited for. The window is checked only once
    // the script has had the chance to veto.
    ASSERT_TRUE(runLoopUntil([&] { return world.eval(L"log.join()").find("close 42") != std::string::npos; }));
    EXPECT_TRUE(wizard->runDialog);
    // Reading the log again shows that the listener for the unknown event stayed silent through
    // the whole run.
    EXPECT_EQ(world.eval(L"String(log.indexOf('never'))"), "-1");
    world.eval(L"wizard.removeAllListeners('close'); 0");
    std::vector<int> codes;
    // Reads the code on the C++ side, since the script no longer listens for the close.
    ui.panel()->closing.connect([&codes](int code) { codes.push_back(code); });
    world.eval(L"wizard.close('CaNcEl'); 0");
    ASSERT_TRUE(runLoopUntil([&] { return !wizard->runDialog; }));
    EXPECT_EQ(codes, (std::vector<int>{kWizardExitCancel}));
}

// The table the editor and the help show of the wizard's object (its own
// members and Window's) names exactly what the wizard's script finds on it.
TEST_F(WizardWindow, TheWizardsTableNamesExactlyTheMembersOfItsObject) {
    ScriptedWizard world;
    UserWizardPtr wizard = twoStepWizard();
    // Lists the object's own properties, not inherited ones, so the members of Window must sit on
    // the wizard object itself to be found. Sorting makes the comparison independent of the order
    // in which they were added.
    giveScript(*wizard, "var names = Object.getOwnPropertyNames(wizard).sort().join();\n");
    UserWizardDialog* dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    // typeof gives "undefined" for a name that does not exist yet instead of raising an error, so
    // it can be polled until the script has run.
    ASSERT_TRUE(runLoopUntil([&] { return world.eval(L"typeof names") == "string"; }))
        << jscript::takePendingScriptErrors().size() << " errors";
    std::vector<std::string> registered;
    for (const jscript::ScriptMemberInfo& m : jscript::scriptClassMembers("Wizard")) registered.push_back(m.name);
    // Script and C++ sort plain ASCII names alike, by character code with capitals first, so the
    // two joined lists can be compared as text.
    std::sort(registered.begin(), registered.end());
    std::string expected;
    for (const std::string& name : registered) expected += (expected.empty() ? "" : ",") + name;
    EXPECT_EQ(world.eval(L"names"), expected);
    EXPECT_EQ(jscript::scriptClassBase("Wizard"), "Window");
    // Each class is asked for its own members only, so a text is looked up under the class that
    // declares the member.
    for (const char* scriptClass : {"Wizard", "Window"}) {
        EXPECT_FALSE(jscript::scriptClassAbout(scriptClass).empty()) << scriptClass;
        for (const jscript::ScriptMemberInfo& m : jscript::ownScriptClassMembers(scriptClass))
            EXPECT_FALSE(jscript::scriptMemberAbout(scriptClass, m.name).empty()) << scriptClass << "." << m.name;
    }
    finish(wizard);
}

// Three steps pressed through for real: a "next" veto keeps the step, a
// second listener's vetoEvent(false) undoes the first's, Back and Cancel
// follow their vetoes, the finish button keeps its default rule.
TEST_F(WizardWindow, AThreeStepWizardsScriptVetoesTheButtonsItIsPressedWith) {
    ScriptedWizard world;
    UserWizardPtr wizard = std::make_shared<UserWizard>();
    wizard->title = L"Three steps";
    wizard->scriptId = "three_steps";
    wizard->steps.append(makeStep("one", "", "two"));
    wizard->steps.append(makeStep("two", "one", "three"));
    wizard->steps.append(makeStep("three", "two", ""));
    // One logger serves six events and vetoes whatever the veto object names, so the test steers
    // the script by setting its fields. The extra Next listener is registered later and runs after
    // the logger, which lets it take the veto back. The variable started comes last and shows that
    // the whole script ran.
    giveScript(*wizard,
               "var log = [], veto = {};\n"
               "['next', 'back', 'cancel', 'finish', 'close', 'step'].forEach(function (name) {\n"
               "  wizard.on(name, function (arg) {\n"
               "    log.push(arg === undefined ? name : name + ' ' + arg);\n"
               "    if (veto[name]) wizard.vetoEvent();\n"
               "  });\n"
               "});\n"
               "wizard.on('next', function () { if (veto.undo) wizard.vetoEvent(false); });\n"
               "var started = true;\n");
    UserWizardDialog* dialog = open(wizard);
    ASSERT_NE(dialog, nullptr);
    UserWizardUI& ui = dialog->ui();
    ASSERT_TRUE(runLoopUntil([&] { return world.eval(L"typeof started") == "boolean" && ui.currentStepId() == "one"; }));
    // Waits for an entry that matches exactly, so "step two" is not found inside a longer text.
    // The result is false when the wait runs out.
    const auto logged = [&](const wchar_t* entry) {
        return runLoopUntil([&] { return world.eval((L"String(log.indexOf('" + std::wstring(entry) + L"') >= 0)").c_str()) == "true"; });
    };
    // Puts a new array in place of the old one. The listeners look log up by name at each push, so
    // they write to the new array.
    const auto clear = [&] { world.eval(L"log = []; 0"); };
    ASSERT_TRUE(logged(L"step one"));

    clear();
    world.eval(L"veto.next = true; 0");
    click(ui.nextButton());
    ASSERT_TRUE(logged(L"next"));
    EXPECT_EQ(ui.currentStepId(), "one") << "vetoed";

    // veto.next is still set, so the logger vetoes again and the second listener withdraws it. The
    // last call of vetoEvent decides.
    world.eval(L"veto.undo = true; 0");
    click(ui.nextButton());
    ASSERT_TRUE(logged(L"step two")) << "the second listener's vetoEvent(false) let it go";

    world.eval(L"veto = {}; 0");
    click(ui.nextButton());
    ASSERT_TRUE(logged(L"step three"));
    EXPECT_TRUE(ui.finishButton()->IsEnabled()) << "no next step: finish by the default rule";
    EXPECT_FALSE(ui.nextButton()->IsEnabled());
    world.eval(L"wizard.setEnableFinish(false); 0");
    EXPECT_FALSE(ui.finishButton()->IsEnabled());
    // true forces Next on although "three" has no next step; the override beats the rule in both
    // directions.
    world.eval(L"wizard.setEnableFinish(); wizard.setEnableNext(true); 0");
    EXPECT_TRUE(ui.finishButton()->IsEnabled());
    EXPECT_TRUE(ui.nextButton()->IsEnabled());
    world.eval(L"wizard.setEnableNext(); 0");
    EXPECT_FALSE(ui.nextButton()->IsEnabled()) << "the default rule again";

    // Moves that go nowhere raise no step event; a move that does, one.
    clear();
    // The elements are evaluated from left to right on step "three": no next step, the step
    // already shown, an empty id. getStep() then confirms that none of them moved.
    EXPECT_EQ(world.eval(L"[wizard.next(), wizard.gotoStep('three'), wizard.gotoStep(''), wizard.getStep(),"
                         " wizard.isRunMode, wizard.isEditMode].join()"),
              "false,false,false,three,true,false");
    EXPECT_EQ(world.eval(L"wizard.isRunMode = false; String(wizard.isRunMode)"), "true") << "read-only";
    EXPECT_EQ(world.eval(L"String(wizard.back())"), "true");
    // The step event comes through the loop, so it is awaited before the whole log is compared. An
    // event from one of the refused moves would stand in front of it.
    ASSERT_TRUE(logged(L"step two"));
    EXPECT_EQ(world.eval(L"log.join()"), "step two");

    clear();
    click(ui.backButton());
    ASSERT_TRUE(logged(L"step one"));

    clear();
    world.eval(L"veto.cancel = true; 0");
    click(ui.cancelButton());
    ASSERT_TRUE(logged(L"cancel"));
    for (int i = 0; i < 3; ++i) wxTheApp->ProcessIdle();
    EXPECT_TRUE(wizard->runDialog) << "the vetoed cancel keeps the wizard";
    // The log holds nothing but the button's event, so a vetoed Cancel does not even get as far as
    // raising "close".
    EXPECT_EQ(world.eval(L"log.join()"), "cancel");

    // Shared with the connection, so the list stays valid for as long as the listener exists.
    auto codes = std::make_shared<std::vector<int>>();
    ui.panel()->closing.connect([codes](int code) { codes->push_back(code); });
    // Replacing the object drops all vetoes together, so the same button now closes the wizard.
    world.eval(L"veto = {}; 0");
    click(ui.cancelButton());
    ASSERT_TRUE(runLoopUntil([&] { return !wizard->runDialog; }));
    EXPECT_EQ(*codes, (std::vector<int>{kWizardExitCancel}));
}

// The exit codes of close, finish and cancel: a text by its table ignoring
// case, any other text OK, a number as it is, none OK; finish and cancel
// raise only "close".
TEST_F(WizardWindow, TheScriptsCloseCodesFollowTheirTableAndFinishAndCancelRaiseOnlyClose) {
    ScriptedWizard world;
    // The text '7' is no word of the table and gives OK, while the number 7 is passed on as it is:
    // the type of the argument decides, not its content.
    const struct {
        const wchar_t* call;
        int code;
    } rows[] = {
        {L"wizard.close('CaNcEl')", kWizardExitCancel}, {L"wizard.close('no such word')", kWizardExitOk},
        {L"wizard.close(7)", 7},                        {L"wizard.close()", kWizardExitOk},
        {L"wizard.close('YES')", kWizardExitYes},        {L"wizard.close('help')", kWizardExitHelp},
        {L"wizard.close('7')", kWizardExitOk},          {L"wizard.finish()", kWizardExitOk},
        {L"wizard.cancel()", kWizardExitCancel},
    };
    for (const auto& row : rows) {
        const std::string call(String(row.call).utf8_str());
        // Each row ends by closing its window, so each needs a wizard of its own.
        UserWizardPtr wizard = twoStepWizard();
        giveScript(*wizard, "var started = true;\n");
        UserWizardDialog* dialog = open(wizard);
        ASSERT_NE(dialog, nullptr) << call;
        UserWizardUI& ui = dialog->ui();
        ASSERT_TRUE(runLoopUntil([&] { return world.eval(L"typeof started") == "boolean"; })) << call;
        // Shared with the connections, which may outlive the row.
        auto heard = std::make_shared<std::vector<std::string>>();
        const std::vector<std::string>& events = *heard;
        // These two should stay silent. They are connected so that a button event raised by
        // wizard.finish() or wizard.cancel() would appear in the list.
        ui.panel()->finishClicked.connect([heard] { heard->push_back("finish"); });
        ui.panel()->cancelClicked.connect([heard] { heard->push_back("cancel"); });
        ui.panel()->closing.connect([heard](int code) { heard->push_back("close " + std::to_string(code)); });
        // String() makes the return value visible: close gives null, while finish and cancel give
        // undefined.
        EXPECT_EQ(world.eval((std::wstring(L"String(") + row.call + L")").c_str()),
                  std::string(call.find("close") != std::string::npos ? "null" : "undefined"))
            << call;
        EXPECT_TRUE(events.empty()) << call << ": the close is posted, not run in the call";
        ASSERT_TRUE(runLoopUntil([&] { return !wizard->runDialog; })) << call;
        // The whole list is compared, so a second close or an additional button event fails as
        // well. For wizard.close(7) it must be exactly "close 7".
        EXPECT_EQ(events, (std::vector<std::string>{"close " + std::to_string(row.code)})) << call;
    }
}

}  // namespace
}  // namespace vorn
