// The button view on a real window: the label it shows from its own text,
// its action or its title; an action and a script excluding each other; a
// real click running the button's script or its action from the queue and
// firing "click" whatever the action; and the view through layout files,
// a foreign file's script kept but not run.
#include "app/gui/controls/ButtonView.h"
#include "app/gui/controls/tests/ControlCatalogues.h"
#include "app/testsupport/ScriptedView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/ScriptTrust.h"
#include "app/base/scripting/ViewScriptClass.h"
#include "app/base/session/Session.h"
#include "app/gui/scripting/WindowScriptClass.h"
#include "app/testsupport/scripting/ScriptEngineForTests.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/timer.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

namespace gw = gui::wx;
using jscript::ScriptValue;
using testing_support::runLoopUntil;
using testing_support::TestFrame;

using controls_test::Catalogues;
using controls_test::solidIcon;

// The frame the buttons stand on and the catalogues their actions are looked up in. The tests rely
// on "actions/connect" and "wizard/tune" being found there, and on "actions/unknown" and
// "wizard/missing" not being found. What was run is listed in catalogues.ran.
struct ButtonFixture {
    ButtonFixture() : frame("button view", wxSize(500, 300)) {}

    // The views made here share the corner (10, 10), so one left alive overlaps the next. A test
    // that uses the real mouse therefore destroys its earlier views before it clicks.
    ButtonView* make(const wxSize& size = wxSize(200, 80)) {
        auto* view = dynamic_cast<ButtonView*>(ViewRegistry::instance().create(String("ButtonView"), frame.frame));
        EXPECT_NE(view, nullptr) << "registered as ButtonView";
        if (view) view->SetSize(wxRect(wxPoint(10, 10), size));
        return view;
    }

    TestFrame frame;
    Catalogues catalogues;
};

// Clicks the middle of the control with the real pointer. The click reaches the button through the
// event loop, so a caller has to run the loop before it looks for an effect. A failed ASSERT here
// leaves this function but not the calling test.
void clickOn(wxWindow* control) {
    ASSERT_TRUE(runLoopUntil([&] { return control->IsShownOnScreen(); }));
    wxUIActionSimulator mouse;
    const wxRect r = control->GetScreenRect();
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    mouse.MouseMove(centre);
    // The pointer's move may take effect later than the call, and a click sent too early would
    // land at the old position.
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == centre; }));
    mouse.MouseClick();
}

TEST(ButtonView, TheLabelFallsBackToTheActionThenTheTitleWithTheActionsTipAndIcon) {
    ButtonFixture f;
    // One row of the table: the label and action given to the view, then what its button must
    // show. The title is "Start" in all rows.
    struct Case {
        const wchar_t* label;
        const char* action;
        const wchar_t* shown;
        const wchar_t* tip;
        // 0: none, 1: the command's, 2: the wizard's.
        int icon;
    };
    // An own label wins over the action's name, and the action's name wins over the title. The row
    // with "Go" shows that an own label replaces just the text, while tip and icon still come from
    // the action. An id the catalogues lack behaves like no action.
    const Case cases[] = {
        {L"", "", L"Start", L"", 0},
        {L"", "actions/connect", L"Connect (F5)", L"Connect\nF5\n\nConnects to the ECU", 1},
        {L"Go", "actions/connect", L"Go", L"Connect\nF5\n\nConnects to the ECU", 1},
        {L"", "wizard/tune", L"Tune Idle", L"Walks through the idle settings", 2},
        {L"", "wizard/missing", L"Start", L"", 0},
        {L"", "actions/unknown", L"Start", L"", 0},
    };
    for (const Case& c : cases) {
        ButtonView* view = f.make();
        ASSERT_NE(view, nullptr);
        view->setTitle(String(L"Start"));
        view->setLabel(String(c.label));
        view->setAction(c.action);
        ScriptButton* button = view->button();
        EXPECT_EQ(String(button->GetLabel()), String(c.shown)) << c.action;
        EXPECT_EQ(String(button->GetToolTipText()), String(c.tip)) << c.action;
        // Indexed by the row's icon number; entry 0 is an empty icon.
        const gw::Icon expected[] = {gw::Icon(), f.catalogues.commandIcon, f.catalogues.wizardIcon};
        EXPECT_TRUE(button->icon() == expected[c.icon]) << c.action;
        EXPECT_TRUE(button->showsLabel());
        // A fresh view for each row keeps one row's label or action from reaching the next.
        view->Destroy();
    }

    // A caption given at creation (a prompt's, the side bar's) is the label.
    ButtonView* view = f.make();
    // The caption is set through the creation interface and the command after it. If the caption
    // were kept as the title, the button would now show "Connect (F5)" in place of "Link".
    ICreatedView* created = view;
    created->setCaption(String(L"Link"));
    created->setCommandName(String(L"actions/connect"));
    EXPECT_EQ(String(view->button()->GetLabel()), String(L"Link"));
    EXPECT_EQ(view->action(), "actions/connect");
    view->Destroy();

    // The view's own tip and icon come before the action's.
    view = f.make();
    view->setAction("actions/connect");
    view->setToolTip(String(L"Press to connect"));
    EXPECT_EQ(String(view->button()->GetToolTipText()), String(L"Press to connect"));
    const gw::Icon own = solidIcon(200, 0, 0);
    view->setIcon(own);
    EXPECT_TRUE(view->button()->icon() == own);
    // Clearing the own icon brings the command's icon back, so the action's icon has to be found
    // again and is not lost when an own one is set.
    view->clearIcon();
    EXPECT_TRUE(view->button()->icon() == f.catalogues.commandIcon);

    // Without "show_label" the button shows only its icon, at its exact size.
    view->setShowLabel(false);
    EXPECT_FALSE(view->button()->showsLabel());
    EXPECT_TRUE(view->button()->HasFlag(wxBU_EXACTFIT));
    // Switched back to see that the exact-fit flag is taken off again and not just added.
    view->setShowLabel(true);
    EXPECT_TRUE(view->button()->showsLabel());
    EXPECT_FALSE(view->button()->HasFlag(wxBU_EXACTFIT));
}

TEST(ButtonView, ItsScriptObjectReadsTheShownLabelAndSetsTheLabel) {
    ButtonFixture f;
    ButtonView* view = f.make();
    ASSERT_NE(view, nullptr);
    view->setAction("wizard/tune");
    // The two casts reach the GuardedObject through the view's Panel base. The last argument is
    // the name the script uses for the object.
    testing_support::ScriptedView s(view, static_cast<GuardedObject*>(static_cast<gw::Panel*>(view)), "button");
    // The view has no label of its own yet, so the text read is the name of its action's wizard.
    EXPECT_EQ(s.text("button.text"), "Tune Idle");
    // The assignment writes the view's own label, which comes before the wizard's name when the
    // text is read back.
    EXPECT_EQ(s.text("button.text = 'Run'; button.text"), "Run");
    EXPECT_EQ(view->label(), String(L"Run"));
    EXPECT_EQ(view->button()->title(), String(L"Run : Script")) << "the script editor's caption follows";
}

TEST(ButtonView, AnActionAndAScriptExcludeEachOtherThroughTheProperties) {
    ButtonFixture f;
    ButtonView* view = f.make();
    ASSERT_NE(view, nullptr);
    view->setTitle(String(L"Start"));
    // Held for the whole test, because the two properties below are plain pointers obtained from
    // this model.
    std::shared_ptr<PropertyModel> model = view->propertyModel();
    Property* action = model->findProperty(String(L"action"));
    Property* script = model->findProperty(String(L"script"));
    ASSERT_NE(action, nullptr);
    ASSERT_NE(script, nullptr);

    script->setValue(String(L"function onClick() {}"));
    EXPECT_EQ(view->script(), String(L"function onClick() {}"));
    // Set through the property, so the exclusion has to work for an edit in the property list as
    // well as for a direct setter call.
    action->setValue(String(L"wizard/tune"));
    EXPECT_EQ(view->action(), "wizard/tune");
    EXPECT_TRUE(view->script().isEmpty()) << "the action cleared the script";
    EXPECT_FALSE(view->button()->hasValueScript());
    EXPECT_EQ(String(view->button()->GetLabel()), String(L"Tune Idle"));

    // The other direction, this time through the setter. The property found earlier must follow
    // and show an empty value.
    view->setScript(String(L"function onClick() { }"));
    EXPECT_TRUE(view->action().empty()) << "the script cleared the action";
    EXPECT_EQ(String(view->button()->GetLabel()), String(L"Start"));
    EXPECT_EQ(action->valueText(), String());

    // An empty action leaves the script alone.
    view->setAction("");
    EXPECT_FALSE(view->script().isEmpty());
}

// Two separate counts are kept: scriptClicks for the button's own script, which calls ecu, and the
// script variable "clicks" for the listener on the "click" event. Setting an action must stop the
// first without stopping the second.
TEST(ButtonView, AClickRunsTheScriptOrTheActionAndAlwaysFiresClick) {
    ButtonFixture f;
    tables_test::ItemGridWorld world;
    scripting_test::TestScriptEngine engine;
    int scriptClicks = 0;
    // Answers for "ecu" in the button's script, so a call made there arrives in this function.
    // Calls with no argument or another text are not counted.
    scripting_test::TestScriptClass ecuClass{L"Ecu", [&](const std::vector<ScriptValue>& arguments) {
                                                 if (!arguments.empty() && arguments[0].text == L"clicked")
                                                     ++scriptClicks;
                                                 return ScriptValue::undefined();
                                             }};
    scripting_test::TestScriptClass definitionClass{L"EcuDefinition"};
    // Declared after the world, the engine and the script classes, so it is destroyed before them.
    // The view uses the session but belongs to the frame, so the test has to destroy it by hand
    // first.
    Session session(&world.ecu, nullptr, Session::kPrivate);
    ButtonView* view = f.make();
    ASSERT_NE(view, nullptr);
    view->setSession(&session);
    view->setScript(String(L"function onClick() { ecu.call('clicked'); }"));
    // Runs the work put off so far. Where these tests change a script and then use it, this call
    // stands between the two.
    world.runDeferred();

    script_tests::ScriptTestContext listeners;
    listeners.run("var clicks = 0;");
    view->setScriptId("button_go");
    listeners.context->addEventListener(view, listeners.object(), "click",
                                        listeners.run("(function() { clicks++; })"));
    // Reads the script variable anew at each call, so it can serve as a condition while the loop
    // runs.
    const auto clicks = [&] { return std::stoi(listeners.text("clicks")); };

    clickOn(view->button());
    // Waiting for the event and for the script one after the other does not assume which of them
    // comes first.
    ASSERT_TRUE(runLoopUntil([&] { return clicks() == 1; })) << "click fired";
    ASSERT_TRUE(runLoopUntil([&] { return scriptClicks == 1; })) << "the button's own script ran, from the queue";

    view->setAction("actions/unknown");
    clickOn(view->button());
    ASSERT_TRUE(runLoopUntil([&] { return clicks() == 2; })) << "an unknown action still fires click";
    EXPECT_EQ(scriptClicks, 1) << "the action cleared the script";

    view->setAction("actions/connect");
    clickOn(view->button());
    ASSERT_TRUE(runLoopUntil([&] { return f.catalogues.ran.size() == 1; })) << "run from the queue";
    // By the time the queued action has run, the click event has fired as well: two earlier clicks
    // and this one make 3.
    EXPECT_EQ(clicks(), 3);
    view->setAction("wizard/tune");
    clickOn(view->button());
    ASSERT_TRUE(runLoopUntil([&] { return f.catalogues.ran.size() == 2; }));
    // Comparing the whole list also shows that the click with the unknown action left no entry.
    EXPECT_EQ(f.catalogues.ran, (std::vector<std::string>{"actions/connect", "wizard/tune"}));
    EXPECT_EQ(clicks(), 4);
    // Done while both the view and the listeners' context still exist.
    listeners.context->removeAllEventListeners(view);
    view->Destroy();  // before its session
}

// Each click queues one "onClick" call, run after the click was handled;
// a button gone before its turn runs nothing. The script sees "button" and
// "def" beside "view", "ecu" and "vyn", and its "onTimer" is asked until a
// call finds it missing.
TEST(ButtonView, ClicksQueueOneCallEachAndAButtonGoneFirstRunsNone) {
    ButtonFixture f;
    tables_test::ItemGridWorld world;
    scripting_test::TestScriptEngine engine;
    std::vector<std::string> calls;
    scripting_test::TestScriptClass ecuClass{L"Ecu", [&](const std::vector<ScriptValue>& arguments) {
                                                 if (!arguments.empty())
                                                     calls.push_back(std::string(arguments[0].text.utf8_str()));
                                                 return ScriptValue::undefined();
                                             }};
    scripting_test::TestScriptClass definitionClass{L"EcuDefinition"};
    // This script also names "button" and "view", which the test before it does not use, so a
    // class is registered for them too.
    scripting_test::TestScriptClass viewClass{L"AppView"};
    Session session(&world.ecu, nullptr, Session::kPrivate);
    ButtonView* view = f.make();
    ASSERT_NE(view, nullptr);
    view->setSession(&session);
    // The variable n belongs to the script and not to a call. The results "click 1" and "click 2"
    // therefore show that both calls ran in one script state and that the script's body was not
    // run again between them.
    view->setScript(String(L"var n = 0;"
                           L"function onClick() { ecu.call('click ' + (++n) + ' ' + typeof button + ' ' +"
                           L"                              typeof view + ' ' + typeof vyn + ' ' + typeof def); }"
                           L"function onTimer() { ecu.call('tick'); }"));
    world.runDeferred();
    ScriptButton* button = view->button();

    // Called directly and not with the mouse, so both clicks are queued before the event loop gets
    // a turn.
    button->clicked();
    button->clicked();
    EXPECT_TRUE(calls.empty()) << "nothing runs inside the click";
    // Counts the queued calls that have not run yet, here both.
    EXPECT_EQ(button->clicksPending(), 2);
    ASSERT_TRUE(runLoopUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"click 1 object object object object", "click 2 object object object object"}));

    // A timer of the button's with any id, as a script's would be.
    wxTimer timer(button, 7);
    // Notify() hands the event to the owner before it returns. The timer need not be started, and
    // the result can be checked on the next line.
    timer.Notify();
    EXPECT_EQ(calls.back(), "tick");

    // Without "onTimer" the script is asked once, then no more.
    view->setScript(String(L"function onClick() {}"));
    world.runDeferred();
    calls.clear();
    // This call finds no "onTimer" and records nothing. Setting another script must lift the mark
    // left by it: if the mark stayed, the second Notify() would leave the list empty instead of
    // holding one "tick".
    timer.Notify();
    view->setScript(String(L"function onTimer() { ecu.call('tick'); }"));
    world.runDeferred();
    timer.Notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"tick"})) << "a new script is asked again";

    view->setScript(String(L"function onClick() { ecu.call('late'); }"));
    world.runDeferred();
    calls.clear();
    button->clicked();
    // The timer is a local object and outlives the button, so it lets go of its owner before the
    // button is destroyed.
    timer.SetOwner(nullptr);
    view->Destroy();
    ASSERT_TRUE(runLoopUntil([&] { return !wxTheApp->HasPendingEvents(); }));
    // Idle rounds give work kept for idle time its turn as well. An empty list then means that the
    // call was dropped and not that it is still waiting.
    for (int i = 0; i < 3; ++i) wxTheApp->ProcessIdle();
    EXPECT_TRUE(calls.empty()) << "the click's turn found its button gone";
}

// The program's own view class, as its start-up registers it: the click
// script's "button" and "view" are objects of the button view's class, so
// reading and setting "text" reach the view's label.
TEST(ButtonView, AClickScriptReadsAndSetsItsLabelThroughTheProgramsViewClass) {
    ButtonFixture f;
    tables_test::ItemGridWorld world;
    scripting_test::TestScriptEngine engine;
    std::vector<std::string> seen;
    // Records the argument of each call and answers "2600" whatever was asked, so a script can put
    // a known text into the label.
    scripting_test::TestScriptClass ecuClass{L"Ecu", [&](const std::vector<ScriptValue>& arguments) {
                                                 if (!arguments.empty())
                                                     seen.push_back(std::string(arguments[0].text.utf8_str()));
                                                 return ScriptValue::of(String(L"2600"));
                                             }};
    scripting_test::TestScriptClass definitionClass{L"EcuDefinition"};
    jscript::registerWindowScriptClass();
    // Takes the class registrations back when the test is left, also when a failed ASSERT returns
    // early. Being declared after the engine and before the session, it runs once the session is
    // gone and while the engine still exists.
    struct Unregister {
        ~Unregister() {
            jscript::unregisterScriptClass(String(kGenericViewScriptClass));
            jscript::unregisterScriptClass(String(L"Window"));
        }
    } unregister;
    Session session(&world.ecu, nullptr, Session::kPrivate);
    ButtonView* view = f.make();
    ASSERT_NE(view, nullptr);
    view->setLabel(String(L"Read RPM"));
    view->setSession(&session);
    struct Case {
        const wchar_t* script;
        const char* seen;
        const wchar_t* shown;
    };
    // The rows share one view and depend on their order. The first reads "Read RPM" and sets
    // "2600"; the second then reads that "2600" and sets "RPM 2600". Swapping them would break
    // both expected values.
    const Case cases[] = {
        {L"function onClick() { ecu.call(button.text); button.text = ecu.call('rpm'); }", "Read RPM", L"2600"},
        {L"function onClick() { ecu.call(view.text); view.text = 'RPM ' + ecu.call('rpm'); }", "2600", L"RPM 2600"},
    };
    for (const Case& c : cases) {
        view->setScript(String(c.script));
        world.runDeferred();
        seen.clear();
        view->button()->clicked();
        // Each script calls ecu twice, once with the label and once with 'rpm', so two entries
        // show that it got as far as the second call. On a timeout the script's error text is
        // printed.
        ASSERT_TRUE(runLoopUntil([&] { return view->button()->clicksPending() == 0 && seen.size() == 2; }))
            << view->button()->scriptErrorText().utf8_string();
        // The first entry is the label as it was before the script changed it.
        EXPECT_EQ(seen.front(), c.seen) << "the shown label read";
        EXPECT_EQ(String(view->button()->GetLabel()), String(c.shown));
        EXPECT_EQ(view->label(), String(c.shown)) << "set as the view's own label";
    }
    view->Destroy();  // before its session
}

// Writes the view under a "view" element and returns the file's path. The block closes the
// document before the path is handed out for reading.
std::string savedTo(testing_support::TempFolder& folder, const char* name, ButtonView* view) {
    const std::string path = folder.file(name);
    {
        ArchiveXmlDoc out(String::FromUTF8(path.c_str()), Archive::Save);
        ArchiveElement root(out, L"view");
        view->serialize(out);
    }
    return path;
}

// Reads into a view that already exists. The caller decides the circumstances of reading, such as
// an open ScriptDocumentScope. It returns nothing because ASSERT_TRUE needs a void function.
void loadFrom(const std::string& path, ButtonView* view) {
    ArchiveXmlDoc in(String::FromUTF8(path.c_str()), Archive::Load);
    ASSERT_TRUE(in.openChild(L"view"));
    view->serialize(in);
}

TEST(ButtonView, ALayoutFileKeepsTheButtonAndAForeignFilesScriptIsKeptButNotRun) {
    ButtonFixture f;
    testing_support::TempFolder folder("button-layout");
    ButtonView* first = f.make();
    ASSERT_NE(first, nullptr);
    first->setLabel(String(L"Go"));
    first->setAction("actions/connect");
    first->setStretch(false);
    first->setIcon(gw::findThemedPng("script.png"));
    const std::string withAction = savedTo(folder, "action.ZolLayout", first);

    ButtonView* copy = f.make();
    loadFrom(withAction, copy);
    EXPECT_EQ(copy->label(), String(L"Go"));
    EXPECT_EQ(copy->action(), "actions/connect");
    EXPECT_FALSE(copy->isStretched());
    EXPECT_TRUE(copy->buttonIcon() == first->buttonIcon());
    EXPECT_TRUE(copy->script().isEmpty());
    EXPECT_EQ(copy->button()->GetPosition(), wxPoint(5, 5)) << "not stretched: at its best size near the corner";

    // A script saved, then read from a file the user does not trust.
    tables_test::ItemGridWorld world;
    scripting_test::TestScriptEngine engine;
    int scriptClicks = 0;
    scripting_test::TestScriptClass ecuClass{L"Ecu", [&](const std::vector<ScriptValue>&) {
                                                 ++scriptClicks;
                                                 return ScriptValue::undefined();
                                             }};
    scripting_test::TestScriptClass definitionClass{L"EcuDefinition"};
    const String text(L"function onClick() { ecu.call('clicked'); }");
    first->setScript(text);
    // The script replaced the action, so the second file carries a script and no action.
    EXPECT_TRUE(first->action().empty());
    const std::string withScript = savedTo(folder, "script.ZolLayout", first);
    // The clicks below go to the one view on the frame.
    first->Destroy();
    copy->Destroy();

    Settings answers;
    // The question put to the user is answered with no each time, so a script from the file is
    // refused.
    jscript::ScriptTrust gate(answers, {}, [](const String&) { return false; });
    jscript::setScriptTrust(&gate);
    Session session(&world.ecu, nullptr, Session::kPrivate);
    ButtonView* foreign = f.make();
    {
        // Names the file being read for as long as the block lasts, so the script loaded inside it
        // is known to come from that file.
        jscript::ScriptDocumentScope reading(String::FromUTF8(withScript.c_str()));
        loadFrom(withScript, foreign);
    }
    // The session a program's layout reader hands its views.
    foreign->setSession(&session);
    world.runDeferred();
    EXPECT_EQ(foreign->script(), text) << "kept for saving";
    EXPECT_TRUE(foreign->action().empty());
    script_tests::ScriptTestContext listeners;
    listeners.run("var clicks = 0;");
    foreign->setScriptId("button_go");
    listeners.context->addEventListener(foreign, listeners.object(), "click",
                                        listeners.run("(function() { clicks++; })"));
    clickOn(foreign->button());
    // The listener proves that the click reached the button. Without it, a count of 0 below could
    // also mean a missed click.
    ASSERT_TRUE(runLoopUntil([&] { return listeners.text("clicks") == "1"; })) << "the click arrived";
    // Waits until the queued call has had its turn, since checking earlier would find 0 in any
    // case.
    ASSERT_TRUE(runLoopUntil([&] { return foreign->button()->clicksPending() == 0; }));
    EXPECT_EQ(scriptClicks, 0) << "a script that may not run behaves as an empty one";

    // Given again by the user, it runs.
    foreign->setScript(String());
    // The same text, set after an empty one and outside a reading scope, counts as the user's own.
    // The gate still answers no, yet this script runs.
    foreign->setScript(text);
    world.runDeferred();
    clickOn(foreign->button());
    ASSERT_TRUE(runLoopUntil([&] { return listeners.text("clicks") == "2"; }));
    ASSERT_TRUE(runLoopUntil([&] { return scriptClicks == 1; }));
    listeners.context->removeAllEventListeners(foreign);
    foreign->Destroy();  // before its session
    // The gate is a local object, so the pointer to it is taken back before it goes out of scope.
    jscript::setScriptTrust(nullptr);
}

}  // namespace
}  // namespace vorn
