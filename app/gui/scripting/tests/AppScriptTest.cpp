// The application's script object: scripts' undo scopes nest into one step
// of the application's history and cannot close what they did not open,
// connect and verify start only after the script, from the event loop, a
// script's confirm is true only for Yes in the real box, and its
// notification reaches the controller with its id and buttons, which stand
// on the screen in the order the script gave.
#include "app/base/scripting/JScriptContext.h"
#include "app/gui/scripting/AppScript.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Notification.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"

#include "framework/core/Command.h"
#include "framework/core/Exception.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <wx/filename.h>
#include <wx/frame.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vorn::String;

// One recorded edit of a value.
class SetValue : public vorn::Command {
public:
    // The initializer list saves the old value before the body writes the new one, so the edit is
    // already in force when the command reaches a history. A redo stores the same value again: 10
    // stays 10. The target is held by reference and has to live for as long as undo or redo can be
    // called.
    SetValue(int& target, int value) : m_target(target), m_before(target), m_after(value) { m_target = value; }
    void redo() override { m_target = m_after; }
    void undo() override { m_target = m_before; }
    String text() const override { return String(L"set"); }

private:
    int& m_target;
    int m_before;
    int m_after;
};

void record(vorn::CommandHistory& history, int& target, int value) {
    std::unique_ptr<vorn::Command> command = std::make_unique<SetValue>(target, value);
    history.addCommand(command);
}

TEST(AppScriptUndo, NestedScopesMakeOneUndoStepAndAnUnmatchedEndChangesNothing) {
    vorn::CommandHistory history;
    AppScript app(history, {}, {});
    // The start values differ from each other and from the edits, so the checks can tell an undone
    // edit from one still in force: first goes 1 to 10 and back, second goes 2 to 20 and back.
    int first = 1, second = 2;
    app.beginUndoScope(String(L"script"));
    record(history, first, 10);
    // This scope opens while the first is still open, so the edit of second is recorded at depth 2
    // and the edit of first at depth 1. A history that closed its macro at the inner end would
    // need two undos.
    app.beginUndoScope(String(L"inner"));
    record(history, second, 20);
    app.endUndoScope();
    app.endUndoScope();
    EXPECT_EQ(app.undoScopeDepth(), 0);
    EXPECT_FALSE(history.isMacroOpen());
    history.undo();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_FALSE(history.canUndo()) << "both edits were one step";

    // A macro the program opened is not the script's to close.
    history.beginUndoMacro(String(L"program"));
    // Taken once the program's macro is open, so the comparison after the exception shows that the
    // refused end moved nothing.
    const int position = history.position();
    try {
        app.endUndoScope();
        // Reached if the call did not throw. ADD_FAILURE lets the test go on, so the state checks
        // still run and the program's macro is still closed.
        ADD_FAILURE() << "no exception";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), String(L"app.endUndoScope() called without matching app.beginUndoScope()"));
    }
    EXPECT_TRUE(history.isMacroOpen());
    EXPECT_EQ(history.position(), position);
    history.endUndoMacro();
}

TEST(AppScriptRequests, ConnectAndVerifyRunFromTheEventLoopAfterTheCaller) {
    vorn::CommandHistory history;
    int connects = 0, verifies = 0;
    AppScript app(history, [&] { ++connects; }, [&] { ++verifies; });
    app.requestConnect();
    app.requestVerify();
    // The counters only rise, so a sum of 0 means that both are 0.
    EXPECT_EQ(connects + verifies, 0) << "nothing runs inside the script";
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return connects == 1 && verifies == 1; }));
}

// A context whose "app" is the object under test.
class AppScriptInContext : public ::testing::Test {
protected:
    // The class is registered before the context is made, because the definition of "app" names it
    // as "App". The context gets the address of a member of this fixture, not an object of its
    // own.
    void SetUp() override {
        jscript::registerAppScriptClass();
        context = std::make_unique<jscript::JScriptContext>(jscript::JSMainThreadIsolate::get());
        context->defineApplicationObject(String(L"app"), String(L"App"), &app);
    }
    // The context goes first, while the application object it was given still exists. Errors still
    // pending are then dropped, since they are kept outside the fixture and would otherwise be
    // found by a later test.
    void TearDown() override {
        context.reset();
        jscript::takePendingScriptErrors();
    }
    // Runs the source in the fixture's one context, so globals set by one call are there in the
    // next. The handle scope and the entered context must stand before the script is compiled and
    // its result held. A script that does not run gives "<failed>"; otherwise the completion value
    // comes back as text, so true reads "true".
    std::string run(const char* source) {
        v8::Isolate* isolate = context->isolate();
        v8::HandleScope scope(isolate);
        jscript::ContextScope entered(*context);
        jscript::Script script(context.get(), String::FromUTF8(source), nullptr);
        v8::Local<v8::Value> result;
        if (!script.run(&result, nullptr)) return "<failed>";
        return jscript::JSValueToStdString(context->localContext(), result);
    }

    vorn::CommandHistory history;
    // Built on history, which is declared above it and so exists first. Members are destroyed in
    // reverse order, which takes the context down before the application object and that before
    // the history.
    AppScript app{history, {}, {}};
    std::unique_ptr<jscript::JScriptContext> context;
};

TEST_F(AppScriptInContext, ConfirmIsTrueOnlyWhenTheUserAnswersYes) {
    // The themed box is the toolkit's own dialog, which the driver can press.
    vorn::testing_support::ColourThemeMode dark(vorn::gui::wx::App::DarkColourTheme);
    using Driver = vorn::testing_support::ModalDriver<vorn::gui::wx::CustomDialog>;
    const struct {
        int press;  // 0: Escape
        const char* answer;
    } cases[] = {{wxID_YES, "true"}, {wxID_NO, "false"}, {0, "false"}};
    for (const auto& c : cases) {
        std::vector<int> ids;
        // The first step collects the button ids while the box is open; the cast skips children of
        // the panel that are no buttons. The press that ends the box is appended after it, or
        // there would be no box left to look at.
        std::vector<Driver::Step> steps{[&](vorn::gui::wx::CustomDialog* box) {
            for (wxWindow* child : box->buttonPanel()->GetChildren())
                if (auto* button = dynamic_cast<vorn::gui::wx::Button*>(child)) ids.push_back(button->GetId());
        }};
        for (auto& step : c.press ? Driver::clickId(c.press) : Driver::pressKey(WXK_ESCAPE)) steps.push_back(step);
        // The driver has to be in place before the script runs, because confirm does not return
        // until the box has been answered.
        Driver driver(steps);
        EXPECT_EQ(run("app.confirm('Store the changes?')"), c.answer) << c.press;
        // Also proof that the box was really shown: had confirm answered without it, ids would be
        // empty.
        EXPECT_EQ(ids, (std::vector<int>{wxID_YES, wxID_NO})) << c.press;
    }
}

TEST_F(AppScriptInContext, ANotificationIsShownWithItsIdAndButtonsAndClosedByIt) {
    // The three buttons are given in three forms: a bare label, a pair of label and function, and
    // an object with text and id. The call's value is the notification's id, here the one passed
    // in.
    EXPECT_EQ(run("var pressed = [];"
                  "app.warningNotification('Job', { id: 'job1' }, ['Retry', ['Skip', function () {"
                  "  pressed.push('skip'); }], { text: 'Stop', id: 'stop' }])"),
              "job1");
    vorn::gui::wx::NotificationPtr shown;
    for (const vorn::gui::wx::NotificationPtr& n : vorn::gui::wx::NotificationController::instance().notifications())
        if (n && n->id() == "job1") shown = n;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->level, vorn::gui::wx::Notification::Warning);
    std::vector<std::string> labels;
    for (const vorn::gui::wx::NotificationAction& action : shown->actions) labels.push_back(vorn::toStdString(action.label));
    EXPECT_EQ(labels, (std::vector<std::string>{"Retry", "Skip", "Stop"}));
    // Index 1 is "Skip", the button with a script function. No handle scope or context of the test
    // is entered here, so the callback has to enter the script's context by itself.
    shown->actions[1].callback();
    EXPECT_EQ(run("pressed.join()"), "skip");
    // Running the button's callback alone leaves the notification open; it takes the explicit
    // close below to remove it.
    EXPECT_EQ(run("app.hasNotification('job1')"), "true");
    EXPECT_EQ(run("String(app.closeNotification('job1'))"), "null");
    EXPECT_EQ(run("app.hasNotification('job1')"), "false");
    // No id given: the generated one comes back and finds it.
    EXPECT_EQ(run("var generated = app.informationNotification('Done'); app.hasNotification(generated)"), "true");
    // The controller is one instance for the whole process, so a notification left open would
    // outlive this test's context.
    run("app.closeNotification(generated)");
}

TEST_F(AppScriptInContext, ANotificationsButtonsStandOnScreenInTheOrderGiven) {
    auto* main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(10, 10), wxSize(700, 500));
    main->Show();
    vorn::gui::wx::NotificationController& controller = vorn::gui::wx::NotificationController::instance();
    // The controller outlives single tests. A main window is set only where it has none, and the
    // assertion stops the test if it holds a window other than this one.
    if (!controller.mainWindow()) controller.setMainWindow(main);
    ASSERT_EQ(controller.mainWindow(), main);
    run("app.informationNotification('Three ways on', { id: 'order' }, ['Retry', ['Skip', function () {}],"
        " { text: 'Stop', id: 'stop' }])");
    vorn::gui::wx::NotificationPtr shown;
    for (const vorn::gui::wx::NotificationPtr& n : controller.notifications())
        if (n && n->id() == "order") shown = n;
    ASSERT_TRUE(shown);
    // True once the panel exists, has its three buttons and shows them on the screen. The panel
    // may be missing at first, so the null test comes before the look at its buttons.
    auto buttonsShown = [&] {
        vorn::gui::wx::NotificationPanel* panel = shown->panel();
        if (!panel || panel->actionButtons().size() != 3) return false;
        for (vorn::gui::wx::Button* button : panel->actionButtons())
            if (!button->IsShownOnScreen()) return false;
        return true;
    };
    ASSERT_TRUE(vorn::testing_support::runLoopUntil(buttonsShown));
    // Left to right on the screen, as the script listed them.
    std::vector<std::pair<int, std::string>> placed;
    // Positions are taken in screen coordinates, so the check rests on where the buttons stand and
    // not on their order in the panel's list.
    for (vorn::gui::wx::Button* button : shown->panel()->actionButtons())
        placed.emplace_back(button->GetScreenRect().x, vorn::toStdString(vorn::String(button->GetLabel())));
    // Pairs sort by x first, which gives left to right; the label would decide only between two
    // buttons at the same x.
    std::sort(placed.begin(), placed.end());
    std::vector<std::string> order;
    for (const auto& [x, label] : placed) order.push_back(label);
    EXPECT_EQ(order, (std::vector<std::string>{"Retry", "Skip", "Stop"}));
    {
        vorn::testing_support::ScreenPixels pixels(shown->panel()->GetScreenRect());
        ASSERT_TRUE(pixels.ok());
        wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        // The PNG handler must be registered before SaveFile can write that format.
        wxInitAllImageHandlers();
        EXPECT_TRUE(pixels.image().SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/script-notification-buttons.png",
                                            wxBITMAP_TYPE_PNG));
    }
    run("app.closeNotification('order')");
    EXPECT_TRUE(vorn::testing_support::destroyAndWait(main));
}

}  // namespace
