// The scripted two-state controls on the script engine over an ECU that is
// never connected: the default text, which functions run after a user click
// and after a setter, the state computed by onGetValue and recomputed when
// the data it read changes, and failing functions; these controls and the
// scripted push button once their session has ended.
#include "app/gui/controls/ScriptCheckableControl.h"

#include "app/gui/controls/ScriptButton.h"

#include "app/testsupport/scripting/ScriptEngineForTests.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using jscript::ScriptValue;
using testing_support::runLoopUntil;

struct ControlWorld : tables_test::ItemGridWorld {
    // Declared before the script classes and the frame, so it is destroyed after them and outlives
    // the controls in the frame.
    std::optional<scripting_test::TestScriptEngine> engine{std::in_place};
    int reads = 0;
    // ecu.call('read') stands for a read of RPM through the ECU binding.
    scripting_test::TestScriptClass ecuClass{L"Ecu", [this](const std::vector<ScriptValue>& arguments) {
                                                 if (!arguments.empty() && arguments[0].text == L"read") {
                                                     ++reads;
                                                     // Reports two bytes at 0x8000 as read, which makes
                                                     // the running onGetValue depend on them: a delivery
                                                     // at 0x8000 runs it again, one at 0x9000 does not.
                                                     installedAddrSnoop()->snoop({0x8000, 2, 0}, false);
                                                 }
                                                 return ScriptValue::undefined();
                                             }};
    scripting_test::TestScriptClass definitionClass{L"EcuDefinition"};
    testing_support::TestFrame frame{"scripted controls", wxSize(400, 200)};

    // Empties the queue, since errors left by an earlier test would be counted in this one; the
    // destructor does the same for the next.
    ControlWorld() { jscript::takeQueuedScriptErrors(); }
    ~ControlWorld() { jscript::takeQueuedScriptErrors(); }

    // The frame owns the control and the sizer. Layout() gives the control its real place, which
    // clickOn() needs to hit it. The session is passed as a plain pointer and stays the fixture's,
    // so a test can end it while the control lives on.
    template <class Control>
    Control* make() {
        auto* control = new Control(frame.frame, "Scripted", nullptr);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(control, 0, wxALL, 20);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        control->setScriptSession(session.get());
        return control;
    }

    // Needs a script that has defined the global log and has run. Entries are joined by commas, as
    // in "set true,click true".
    std::string logText() { return std::string(engine->evaluate(L"log.join(',')").text.utf8_str()); }
};

// Sends real mouse input, so the control must be on screen first. The click's effect comes later
// through the event loop, and callers wait for it themselves. A failed ASSERT leaves only this
// function.
void clickOn(wxWindow* control) {
    ASSERT_TRUE(runLoopUntil([&] { return control->IsShownOnScreen(); }));
    wxUIActionSimulator mouse;
    const wxRect r = control->GetScreenRect();
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    mouse.MouseMove(centre);
    // The pointer moves asynchronously; a click sent before it arrives would land elsewhere.
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == centre; }));
    mouse.MouseClick();
}

// Both handlers write to one log, so the order of their calls can be read from it. There is no
// onGetValue, so the script does not compute the state.
const wchar_t* const kRecorder =
    L"var log = [];\n"
    L"function onClick(checked) { log.push('click ' + checked); }\n"
    L"function onSetValue(checked) { log.push('set ' + checked); }\n";

TEST(ScriptCheckable, TheDefaultScriptIsOfferedAndKeepsTheStoredState) {
    ControlWorld w;
    auto* box = w.make<ScriptCheckBox>();
    EXPECT_FALSE(box->hasValueScript()) << "nothing stored until a script is set";
    EXPECT_TRUE(box->script().isEmpty());

    const std::string text(ScriptCheckable::defaultScript().utf8_str());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the last line ends too";
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 18);
    EXPECT_EQ(text.rfind("function onClick(checked)\n{\n", 0), 0u);
    EXPECT_NE(text.find("\n    return checked; // nothing accessed - return stored state\n}\n"), std::string::npos);

    // A checked box keeps its state under the default text: onGetValue is
    // handed the state it returns.
    box->SetValue(true);
    // The box is checked before the script is set, so a default onGetValue that did not return the
    // state it was given would uncheck it.
    box->setScript(ScriptCheckable::defaultScript());
    w.runDeferred();
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(jscript::queuedScriptErrorCount(), 0);
    EXPECT_FALSE(box->valueScript()->isLatched(ValueScript::kGetValue));
}

TEST(ScriptCheckable, AUserClickRunsOnSetValueThenOnClickAndASetterOnlyOnSetValue) {
    ControlWorld w;
    auto* box = w.make<ScriptCheckBox>();
    int changedTold = 0;
    // Connected before setScript(), so that its one signal is counted.
    box->scriptChanged.connect([&] { ++changedTold; });
    box->setScript(String(kRecorder));
    EXPECT_EQ(changedTold, 1);
    w.runDeferred();

    clickOn(box);
    ASSERT_TRUE(runLoopUntil([&] { return box->IsChecked(); }));
    EXPECT_EQ(w.logText(), "set true,click true");
    box->SetValue(false);
    box->SetValue(false);
    EXPECT_EQ(w.logText(), "set true,click true,set false") << "no call for the same state, none of onClick";
    EXPECT_EQ(jscript::queuedScriptErrorCount(), 0);
}

TEST(ScriptCheckable, OnGetValueSetsTheStateAndRunsAgainWhenWhatItReadChanges) {
    ControlWorld w;
    auto* toggle = w.make<ScriptToggleButton>();
    // The answer lies in the global on, so the test can change what onGetValue returns without
    // setting the script again.
    toggle->setScript(String(L"var log = []; var on = true;\n"
                             L"function onGetValue() { ecu.call('read'); return on; }\n"
                             L"function onSetValue(checked) { log.push('set ' + checked); }\n"));
    w.runDeferred();
    EXPECT_TRUE(toggle->GetValue());
    EXPECT_EQ(w.reads, 1);
    EXPECT_EQ(w.logText(), "set true");

    // Changing the variable alone runs nothing; the delivery on the next line is what causes the
    // second read.
    w.engine->evaluate(L"on = 0");
    w.deliver(0x8000, {0, 1});
    w.runDeferred();
    EXPECT_EQ(w.reads, 2);
    EXPECT_FALSE(toggle->GetValue()) << "falsy: off";
    EXPECT_EQ(w.logText(), "set true,set false");

    // Data it never read leaves it alone.
    w.engine->evaluate(L"on = 'yes'");
    // 'yes' is truthy and would switch the button on if onGetValue ran, so a button that stays off
    // confirms that nothing was recomputed.
    w.deliver(0x9000, {0, 1});
    w.runDeferred();
    EXPECT_EQ(w.reads, 2);
    EXPECT_FALSE(toggle->GetValue());
}

// The failure texts queued, in order (the engine's own evaluation drops
// what is pending, so they are taken first).
std::vector<String> failures() {
    // Taking the queue empties it, so each call returns the failures since the one before. Texts
    // that do not begin with "Error in " are dropped.
    std::vector<String> out;
    for (String& text : jscript::takeQueuedScriptErrors())
        if (text.StartsWith(L"Error in ")) out.push_back(std::move(text));
    return out;
}

TEST(ScriptCheckable, AFailingOnSetValueStopsWhileAFailingOnClickIsCalledEveryTime) {
    ControlWorld w;
    auto* toggle = w.make<ScriptToggleButton>();
    toggle->setScript(String(L"var sets = 0, clicks = 0;\n"
                             L"function onSetValue(checked) { ++sets; throw 'set failed'; }\n"
                             L"function onClick(checked) { ++clicks; throw 'click failed'; }\n"));
    w.runDeferred();
    toggle->SetValue(true);
    toggle->SetValue(false);
    // Two changes of state give one failure: after the first throw the function is no longer
    // called, and sets stays at 1.
    EXPECT_EQ(failures(), std::vector<String>{String(L"Error in onSetValue function")});
    EXPECT_EQ(w.engine->evaluate(L"sets").number, 1.0);

    // The button is off here, so the first click turns it on and the second off. Waiting for each
    // state keeps the two clicks apart.
    clickOn(toggle);
    ASSERT_TRUE(runLoopUntil([&] { return toggle->GetValue(); }));
    clickOn(toggle);
    ASSERT_TRUE(runLoopUntil([&] { return !toggle->GetValue(); }));
    EXPECT_EQ(failures(),
              (std::vector<String>{String(L"Error in onClick function"), String(L"Error in onClick function")}));
    EXPECT_EQ(w.engine->evaluate(L"clicks").number, 2.0);
    EXPECT_EQ(w.engine->evaluate(L"sets").number, 1.0) << "disabled until the script is set again";

    // The same text set again starts a new run, in which var sets = 0 resets the counter; the 1
    // checked at the end is therefore a new call and not the old count.
    toggle->setScript(toggle->script());
    w.runDeferred();
    toggle->SetValue(true);
    EXPECT_EQ(failures(), std::vector<String>{String(L"Error in onSetValue function")});
    EXPECT_EQ(w.engine->evaluate(L"sets").number, 1.0) << "called again in the new run";
}

TEST(ScriptCheckable, AnEmptyScriptCallsNothing) {
    ControlWorld w;
    auto* box = w.make<ScriptCheckBox>();
    // Set explicitly to empty, as opposed to a control that was given no script at all.
    box->setScript(String());
    w.runDeferred();
    clickOn(box);
    ASSERT_TRUE(runLoopUntil([&] { return box->IsChecked(); }));
    box->SetValue(false);
    EXPECT_TRUE(box->script().isEmpty());
    EXPECT_EQ(jscript::queuedScriptErrorCount(), 0);
    EXPECT_FALSE(box->valueScript()->isLatched(ValueScript::kSetValue)) << "not even looked for";
}

// A control can outlive the session it was given (its layout closes after
// the calibration's session): a click, a setter, a change of what it read
// and a new script then run nothing of the script, and the control goes
// without touching the session. clicked: how the control tells of a click.
template <class Control, class Clicked>
void outlivesItsSession(Clicked clicked) {
    ControlWorld w;
    auto* control = w.make<Control>();
    control->setScript(String(L"var log = [];\n"
                              L"function onGetValue(c) { ecu.call('read'); log.push('get'); return c; }\n"
                              L"function onSetValue(c) { log.push('set'); }\n"
                              L"function onClick() { log.push('click'); }\n"));
    w.runDeferred();
    // The handler has to have read its data once before the session ends; otherwise there would be
    // no watch to remove and the silence checked below would prove nothing.
    ASSERT_EQ(w.reads, 1);
    // The controls may log different calls at this point, so the later log is compared with this
    // copy and not with a fixed text.
    const std::string ran = w.logText();

    // Ends the session only. The engine and the ECU remain, so a handler that still ran would be
    // able to write to the log.
    w.session.reset();
    EXPECT_EQ(control->scriptSession(), nullptr);
    int clicks = 0;
    clicked(*control, [&] { ++clicks; });
    clickOn(control);
    // The control's own signal still comes without a session; waiting for it makes sure the click
    // was handled before the log is compared.
    ASSERT_TRUE(runLoopUntil([&] { return clicks == 1; }));
    // Changes the bytes the script had read in both ways, as an announced change and as delivered
    // data.
    w.ecu.volatileDataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x8000, 2, 0)});
    w.deliver(0x8000, {0, 1});
    w.runDeferred();
    EXPECT_EQ(w.logText(), ran) << "no handler ran without the session";
    // If this text ran it would read again, so reads staying at 1 shows that it did not.
    control->setScript(control->script());
    w.runDeferred();
    EXPECT_EQ(w.reads, 1);
    EXPECT_EQ(w.comms.listeners().nodeCount(), 0) << "its watch left the ECU";
    EXPECT_EQ(jscript::queuedScriptErrorCount(), 0);
    control->Destroy();
    // Waits until the frame has no children left, so the control's destruction happens inside the
    // test and not at the fixture's end.
    ASSERT_TRUE(runLoopUntil([&] { return w.frame.frame->GetChildren().empty(); }));
}

TEST(ScriptCheckable, EachControlOutlivingItsSessionRunsNothingAndGoesCleanly) {
    {
        SCOPED_TRACE("check box");
        // The check box tells of a click through toggled, the two buttons through clicked; each
        // lambda adapts its signal to the same call without arguments.
        outlivesItsSession<ScriptCheckBox>(
            [](ScriptCheckBox& c, auto tell) { c.toggled.connect([tell](bool) { tell(); }); });
    }
    {
        SCOPED_TRACE("toggle button");
        outlivesItsSession<ScriptToggleButton>(
            [](ScriptToggleButton& c, auto tell) { c.clicked.connect([tell](bool) { tell(); }); });
    }
    {
        SCOPED_TRACE("push button");
        outlivesItsSession<ScriptButton>([](ScriptButton& c, auto tell) { c.clicked.connect([tell] { tell(); }); });
    }
}

}  // namespace
}  // namespace vorn
