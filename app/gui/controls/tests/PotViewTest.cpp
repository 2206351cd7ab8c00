// The dial view on a real window over the item grids' ECU: a new pot, its
// range rules applied to the dial, a value past the maximum, turning it
// with the mouse, the value script (limits, greyed selector, ECU changes
// ignored), the program press, the context menu, the arc as drawn at two
// values, and a pot through a layout file.
#include "app/gui/controls/PotView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptTrust.h"
#include "app/gui/browser/MetaObjectSelector.h"
#include "app/gui/tables/ProgramModifierMap.h"
#include "app/gui/workspace/ViewArchive.h"
#include "app/testsupport/scripting/ScriptEngineForTests.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Menu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;

// Creates the folder with its parents when it is not there yet, so a first run needs no
// preparation. The results of both calls are ignored: the picture is for people to look at and
// decides no test. An image of the same name is replaced.
void keepScreenshot(const wxImage& image, const char* name) {
    const wxString folder(VORN_CONTROLS_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    image.SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG);
}

// Reads the value back from the ECU, not from the pot, so a test can tell what was really written
// from what the dial merely shows.
double byteValue(vorncom::Option* option, vorncom::Ecu& ecu) {
    vorncom::Var out;
    option->getReal(out, vorncom::SiteIndex::empty(), nullptr, &ecu);
    return out.toDouble();
}

// The pots are children of this frame. Members go in reverse order and before the base, so the
// script context ends first, then the frame, and the base's ECU and session last.
struct PotWorld : tables_test::ItemGridWorld {
    testing_support::TestFrame frame{"pot view", wxSize(400, 400)};
    // Empty until listen() is called; heard() and forget() dereference it, so a test calls
    // listen() before either.
    std::optional<script_tests::ScriptTestContext> events;

    PotWorld() {
        // The queue of script errors outlives a single test. It is emptied at both ends, so the
        // tests that look for an error, or for none, see just their own.
        jscript::takeQueuedScriptErrors();
        // One byte each, 0..255 by type; Idle Control limited to 10..20.
        idle->setLimits(vorncom::Var(10.0), vorncom::Var(20.0));
        // Wider than the normal limits on purpose: a range of 0..50 can then come from the
        // extended limits alone, and 10..20 from the normal ones.
        idle->setExtendedLimits(vorncom::Var(0.0), vorncom::Var(50.0));
    }
    ~PotWorld() { jscript::takeQueuedScriptErrors(); }

    // Creates the pot by its class name through the registry, the way a layout does, so the
    // registration is tested as well. ASSERT cannot be used in a function that returns a value, so
    // a failure is reported here and null is returned; the callers stop on it with their own
    // ASSERT_NE.
    PotView* make(bool withSession = true) {
        auto* pot = dynamic_cast<PotView*>(ViewRegistry::instance().create(String("PotView"), frame.frame));
        EXPECT_NE(pot, nullptr);
        if (!pot) return nullptr;
        // A fixed size that gives the dial an area for the mouse and pixel tests. No sizer of the
        // frame places the pot.
        pot->SetSize(wxRect(10, 10, 160, 240));
        if (withSession) pot->setObjectSession(session.get());
        // Runs the updates that creating the pot and giving it a session put off, so that a test
        // starts from a settled pot.
        runDeferred();
        return pot;
    }

    // "change" and "program" as the pot fires them, in order.
    void listen(PotView* pot) {
        // Replaces the context of an earlier call, so the list of heard events starts empty again.
        events.emplace();
        // record('change') returns a listener that adds the event's name and its argument, so a
        // change to 20 is stored as "change 20".
        events->run("var heard = []; function record(name) { return function(v) { heard.push(name + ' ' + v); }; }");
        pot->setScriptId("pot1");
        for (const char* event : {"change", "program"})
            events->context->addEventListener(pot, events->object(), event,
                                              events->run(("record('" + std::string(event) + "')").c_str()));
    }
    // Joins the entries in the order they were fired, for example "change 12, change 13"; no event
    // gives an empty text.
    std::string heard() { return events->text("heard.join(', ')"); }
    // The listeners look up the global heard at each call, so they go on writing into the new
    // array and need not be registered again.
    void forget() { events->run("heard = []"); }
};

// No session and no object here, so what is checked are the pot's own defaults. Other tests rely
// on the range of -1..1 as the one that holds when nothing else gives limits.
TEST(PotView, ANewPotShowsDashesAndTheDialAtZeroWithinMinusOneToOne) {
    PotWorld w;
    PotView* pot = w.make(false);
    ASSERT_NE(pot, nullptr);
    EXPECT_EQ(ViewRegistry::instance().classNameForWriting(*pot), String(L"PotView"));
    EXPECT_EQ(pot->GetName(), wxString("DialView"));
    EXPECT_EQ(pot->bestSize(), wxSize(120, 170));
    EXPECT_EQ(pot->label()->GetLabel(), wxString("-"));
    EXPECT_EQ(pot->valueLabel()->GetLabel(), wxString("-"));
    EXPECT_DOUBLE_EQ(pot->value(), 0.0);
    EXPECT_DOUBLE_EQ(pot->minimum(), -1.0);
    EXPECT_DOUBLE_EQ(pot->maximum(), 1.0);
    EXPECT_TRUE(pot->label()->IsShown());
    EXPECT_TRUE(pot->valueLabel()->IsShown());
    EXPECT_TRUE(pot->selector()->IsShown());
    EXPECT_FALSE(pot->programButton()->IsShown()) << "no modifier channel";
    EXPECT_TRUE(pot->script().isEmpty());
    EXPECT_EQ(pot->scriptContext(), nullptr);
    // The layout as the sizer places it: the dial a square on top, the
    // selector along the bottom inside the outer gap.
    pot->Layout();
    // Relations are checked more than fixed positions, because label heights depend on the font.
    // The selector has a gap of 5 on each side, hence the client width less 10: a client width of
    // 160 leaves 150.
    const wxRect dial = pot->dial()->GetRect();
    EXPECT_EQ(dial.width, dial.height);
    EXPECT_EQ(dial.y, 0);
    EXPECT_EQ(pot->selector()->GetRect().x, 5);
    EXPECT_EQ(pot->selector()->GetRect().width, pot->GetClientSize().x - 10);
    EXPECT_GT(pot->label()->GetRect().y, dial.GetBottom());
    EXPECT_GT(pot->selector()->GetRect().y, pot->valueLabel()->GetRect().GetBottom());
}

// The range rules of the dial as the view applies them: custom, normal and
// extended limits, with and without a bound object.
TEST(PotView, TheDialTakesItsRangeFromTheCustomOrTheObjectsLimits) {
    PotWorld w;
    PotView* pot = w.make();
    ASSERT_NE(pot, nullptr);
    // The inputs come first, then the expected range and band. A band of {0, 0} means that the
    // dial marks none.
    struct Case {
        const char* name;
        vorncom::MetaObject* object;
        bool useCustom, useExtended, showExtended;
        double customMinimum, customMaximum;
        double low, high;
        std::pair<double, double> band;
    };
    // Most rows carry the reversed custom limits 5 and 2 even where custom limits are off, so a
    // pot that used them by mistake would show 2..5 instead of the object's range. With custom
    // limits on, the smaller number becomes the minimum whichever field holds it, and they win
    // over extended limits.
    const Case cases[] = {
        {"unbound: the custom limits though they are off", nullptr, false, false, true, 3.0, 7.0, 3.0, 7.0, {0, 0}},
        {"reversed custom limits", nullptr, true, false, true, 5.0, 2.0, 2.0, 5.0, {0, 0}},
        {"bound: the normal limits", w.idle, false, false, true, 5.0, 2.0, 10.0, 20.0, {0, 0}},
        {"bound, extended with the band", w.idle, false, true, true, 5.0, 2.0, 0.0, 50.0, {10.0, 20.0}},
        {"bound, extended without the band", w.idle, false, true, false, 5.0, 2.0, 0.0, 50.0, {0, 0}},
        {"bound with custom limits", w.idle, true, true, true, 5.0, 2.0, 2.0, 5.0, {0, 0}},
        {"a byte without limits", w.launch, false, false, true, 5.0, 2.0, 0.0, 255.0, {0, 0}},
    };
    // The same pot goes through the rows, so each row sets every input and nothing is left over
    // from the row before. The range is read without running deferred work: it must be right as
    // soon as the setters return.
    for (const Case& c : cases) {
        pot->setObject(c.object);
        pot->setUseCustomLimits(c.useCustom);
        pot->setUseExtendedLimits(c.useExtended);
        pot->setShowExtendedLimits(c.showExtended);
        pot->setCustomMinimum(c.customMinimum);
        pot->setCustomMaximum(c.customMaximum);
        EXPECT_EQ(std::make_pair(pot->minimum(), pot->maximum()), std::make_pair(c.low, c.high)) << c.name;
        EXPECT_EQ(pot->band(), c.band) << c.name;
    }
    // The last row leaves Launch bound. Its name is the label until a user label is set, which
    // then takes its place.
    EXPECT_EQ(pot->label()->GetLabel(), wxString("Launch")) << "the bound object's name";
    pot->setUserLabel(String(L"Boost"));
    EXPECT_EQ(pot->label()->GetLabel(), wxString("Boost"));
}

TEST(PotView, AValueBeyondTheMaximumStoresAndWritesTheMaximumAndFiresChangeOnce) {
    PotWorld w;
    PotView* pot = w.make();
    ASSERT_NE(pot, nullptr);
    pot->setObject(w.idle);
    w.runDeferred();
    ASSERT_EQ(std::make_pair(pot->minimum(), pot->maximum()), std::make_pair(10.0, 20.0));
    w.listen(pot);
    // Sets the value as text through the property, so the conversion and the clamping are tested
    // on the path a property editor would take.
    Property* value = pot->propertyModel()->findProperty(String("value"));
    ASSERT_NE(value, nullptr);
    value->setValue(String("50"));
    // 50 is cut to the maximum of 20 before it is stored, written and announced. These three are
    // checked before the deferred work runs, because they happen within the call; the text of the
    // value label follows later.
    EXPECT_DOUBLE_EQ(pot->value(), 20.0);
    EXPECT_DOUBLE_EQ(byteValue(w.idle, w.ecu), 20.0) << "written to the bound object";
    EXPECT_EQ(w.heard(), "change 20");
    w.runDeferred();
    EXPECT_EQ(pot->valueLabel()->GetLabel(), wxString("20"));
    w.forget();
    // 60 is cut to 20 as well, which the pot already has, so there is no change to announce.
    // Comparing the raw 60 with 20 would fire a second event.
    value->setValue(String("60"));
    w.runDeferred();
    EXPECT_EQ(w.heard(), "") << "already at the maximum";

    // A change of the object's value moves the dial, once the burst is over.
    w.idle->setReal(vorncom::Var(12.0), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode, &w.ecu);
    // A second write before the deferred work runs. The pot reads the object once afterwards and
    // finds 13, so one "change 13" is heard and 12 never shows up.
    w.idle->setReal(vorncom::Var(13.0), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode, &w.ecu);
    EXPECT_DOUBLE_EQ(pot->value(), 20.0) << "deferred";
    w.runDeferred();
    EXPECT_DOUBLE_EQ(pot->value(), 13.0);
    EXPECT_EQ(w.heard(), "change 13");
}

// The dial shows the object's value within its own range; the object
// keeps the value it holds.
TEST(PotView, AnObjectsValueBeyondTheDialsRangeMovesTheDialToItsEndAndStaysInTheObject) {
    PotWorld w;
    PotView* pot = w.make();
    ASSERT_NE(pot, nullptr);
    pot->setObject(w.idle);
    w.runDeferred();
    ASSERT_EQ(std::make_pair(pot->minimum(), pot->maximum()), std::make_pair(10.0, 20.0));
    w.idle->setReal(vorncom::Var(40.0), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode, &w.ecu);
    // The held value is read back rather than taken to be 40, since the test needs no more than a
    // value above the dial's maximum of 20.
    const double held = byteValue(w.idle, w.ecu);
    ASSERT_GT(held, 20.0);
    // The dial follows the object here. Moving to its end must not count as a turn by the user, or
    // 20 would be written over the object's value.
    w.runDeferred();
    EXPECT_DOUBLE_EQ(pot->value(), 20.0) << "the dial at its end";
    EXPECT_DOUBLE_EQ(byteValue(w.idle, w.ecu), held) << "the object keeps its value";
}

TEST(PotView, DraggingTheDialUpWritesTheBoundObject) {
    PotWorld w;
    PotView* pot = w.make();
    ASSERT_NE(pot, nullptr);
    // Launch has no limits of its own, so the dial spans 0..255 and an upward drag has room to
    // raise the value.
    pot->setObject(w.launch);
    w.runDeferred();
    w.listen(pot);
    // The screen rectangle is of use for the mouse once the window is really on the screen.
    ASSERT_TRUE(runLoopUntil([&] { return pot->dial()->IsShownOnScreen(); }));
    wxUIActionSimulator mouse;
    const wxRect r = pot->dial()->GetScreenRect();
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    mouse.MouseMove(centre);
    // Simulated input arrives through the event loop some time after the call. Each step waits for
    // its effect, because a press sent before the pointer has arrived could miss the dial.
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == centre; }));
    mouse.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return pot->dial()->isDragging(); }));
    mouse.MouseMove(centre.x, centre.y - 40);
    ASSERT_TRUE(runLoopUntil([&] { return pot->value() > 0.0; }));
    mouse.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return !pot->dial()->isDragging(); }));
    w.runDeferred();
    EXPECT_GT(pot->value(), 0.0);
    // The dial can stand between two whole numbers while the byte cannot: a dial at 37.4 is held
    // as 37.
    EXPECT_DOUBLE_EQ(byteValue(w.launch, w.ecu), std::round(pot->value())) << "the byte holds the dial's value";
    // One drag may fire several changes, depending on how the moves arrive, so just the start of
    // the list is checked.
    EXPECT_EQ(w.heard().rfind("change ", 0), 0u) << w.heard();
}

// Has no onGetMin on purpose, to show what minimum the pot picks when a script gives the maximum
// alone. The array set records each value handed to onSetValue, for the test to read back from the
// engine.
const wchar_t* const kMaximumOnly =
    L"var set = [];\n"
    L"function onGetMax() { return 10; }\n"
    L"function onGetValue() { return 9.5; }\n"
    L"function onSetValue(v) { set.push(v); }\n";

TEST(PotView, AnEnabledScriptGivesTheLimitsGreysTheSelectorAndTheEcuNoLongerMovesTheDial) {
    PotWorld w;
    scripting_test::TestScriptEngine engine;
    scripting_test::TestScriptClass ecuClass{L"Ecu"};
    scripting_test::TestScriptClass definitionClass{L"EcuDefinition"};
    PotView* pot = w.make();
    ASSERT_NE(pot, nullptr);
    pot->setObject(w.idle);
    w.runDeferred();
    // Counts scriptChanged. Setting a text and clearing it each count once; switching the script
    // off in between does not, so the test ends at 2.
    int changes = 0;
    pot->IScriptable::scriptChanged.connect([&] { ++changes; });
    // Setting a text also enables the script; there is no call to enableScript(true).
    pot->setScript(String(kMaximumOnly));
    w.runDeferred();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(pot->isScriptEnabled());
    // With a maximum of 10 from the script, the minimum is expected one below it at 9, neither the
    // object's 10 nor the default -1. The script's 9.5 fits into that range uncut.
    EXPECT_EQ(std::make_pair(pot->minimum(), pot->maximum()), std::make_pair(9.0, 10.0));
    EXPECT_DOUBLE_EQ(pot->value(), 9.5);
    EXPECT_FALSE(pot->selector()->IsEnabled());
    EXPECT_NE(pot->scriptContext(), nullptr);

    w.idle->setReal(vorncom::Var(15.0), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode, &w.ecu);
    w.runDeferred();
    EXPECT_DOUBLE_EQ(pot->value(), 9.5) << "the ECU's value no longer moves the dial";

    // A turn still writes the object chosen in the selector, after onSetValue.
    pot->setValue(9.75);
    // The first entry is the script's own 9.5 as the dial took it over, the second is the turn.
    // The write of 15 to the object added none, which shows that it did not reach the dial.
    EXPECT_EQ(std::string(engine.evaluate(L"set.join(',')").text.utf8_str()), "9.5,9.75");
    EXPECT_DOUBLE_EQ(byteValue(w.idle, w.ecu), 10.0) << "a byte: 9.75 stored within the object's limits";

    // Disabled again: the object's limits and value come back.
    pot->enableScript(false);
    w.runDeferred();
    EXPECT_TRUE(pot->selector()->IsEnabled());
    EXPECT_EQ(std::make_pair(pot->minimum(), pot->maximum()), std::make_pair(10.0, 20.0));
    // The object still holds the 10 stored by the turn, so the dial takes this value and not the
    // script's 9.5 or 9.75.
    EXPECT_DOUBLE_EQ(pot->value(), 10.0);

    // An empty text drops the script and disables it.
    pot->setScript(String());
    EXPECT_FALSE(pot->hasValueScript());
    EXPECT_FALSE(pot->isScriptEnabled());
    EXPECT_EQ(changes, 2);
    // Checked last so that it covers the whole life of the script, including disabling and
    // clearing it.
    EXPECT_EQ(jscript::queuedScriptErrorCount(), 0);
}

TEST(PotView, AFailingLimitFunctionGoesToTheScriptErrorsAndTheDefaultRangeHolds) {
    PotWorld w;
    scripting_test::TestScriptEngine engine;
    scripting_test::TestScriptClass ecuClass{L"Ecu"};
    scripting_test::TestScriptClass definitionClass{L"EcuDefinition"};
    PotView* pot = w.make();
    ASSERT_NE(pot, nullptr);
    pot->setScript(String(L"function onGetMin() { throw 'no'; }\nfunction onGetValue() { return 0.5; }\n"));
    w.runDeferred();
    // Taking the errors also empties the queue. The failure of onGetMin leaves the rest of the
    // script working: onGetValue still moves the dial to 0.5, within the default -1..1 of a pot
    // without an object.
    const std::vector<String> errors = jscript::takeQueuedScriptErrors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), String(L"Error in onGetMin function")), errors.end());
    EXPECT_EQ(std::make_pair(pot->minimum(), pot->maximum()), std::make_pair(-1.0, 1.0));
    EXPECT_DOUBLE_EQ(pot->value(), 0.5);

    // Here the text itself throws when it is run, before any function could be called. getValue()
    // is called directly so that errorText() holds the outcome of a known call.
    pot->setScript(String(L"throw 'not now';\n"));
    w.runDeferred();
    pot->valueScript()->getValue();
    EXPECT_EQ(pot->valueScript()->errorText(), String(L"There was an error executing the script."));
}

TEST(PotView, AProgramPressFiresProgramAndProgramsOnlyAChannel) {
    PotWorld w;
    PotView* pot = w.make();
    ASSERT_NE(pot, nullptr);
    std::vector<vorncom::Parameter*> programmed;
    // Stands in for the real operation and records the channel it is given. It refers to a local
    // vector, so it is taken out again at the end of the test.
    setProgramMapRunner([&](vorncom::Parameter* channel) {
        programmed.push_back(channel);
        return false;
    });
    w.listen(pot);
    pot->setObject(w.idle);
    w.runDeferred();
    // Binding the object may have moved the dial and fired a change; dropping it lets the later
    // comparison expect the program event and nothing else.
    w.forget();
    // A double-click on the dial, as the user gives it.
    ASSERT_TRUE(runLoopUntil([&] { return pot->dial()->IsShownOnScreen(); }));
    wxUIActionSimulator mouse;
    const wxRect r = pot->dial()->GetScreenRect();
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    mouse.MouseMove(centre);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == centre; }));
    // Kept to show that the double-click, which also presses the dial twice, writes nothing to the
    // object.
    const double before = byteValue(w.idle, w.ecu);
    mouse.MouseDblClick();
    ASSERT_TRUE(runLoopUntil([&] { return w.heard().find("program") != std::string::npos; }));
    EXPECT_EQ(w.heard(), "program " + std::string(wxString::FromDouble(pot->value()).utf8_str()));
    EXPECT_TRUE(programmed.empty()) << "an option is no channel";
    EXPECT_DOUBLE_EQ(byteValue(w.idle, w.ecu), before);

    // Calls program() directly this time, since the way from the mouse is covered above. The
    // runner gets the bound channel once.
    pot->setObject(w.rpm);
    pot->program();
    EXPECT_EQ(programmed, std::vector<vorncom::Parameter*>{w.rpm}) << "the channel's own operation decides";
    setProgramMapRunner(nullptr);
}

TEST(PotView, ItsCollectorsGiveTheChosenItemAndTheModifierChannelBehindIt) {
    PotWorld w;
    PotView* pot = w.make();
    ASSERT_NE(pot, nullptr);
    // The stored index is the map's own index plus one. Load is left without one, so the two
    // channels differ in just this point.
    w.rpm->setModifierMapIndex(w.fuel->vynIndex() + 1);
    struct Case {
        vorncom::MetaObject* chosen;
        std::vector<vorncom::Parameter*> channels;
    };
    const Case cases[] = {
        {nullptr, {}},
        {w.idle, {}},        // an option has no channel
        {w.load, {}},        // a channel without a modifier map
        {w.rpm, {w.rpm}},
    };
    for (const Case& c : cases) {
        pot->setObject(c.chosen);
        w.runDeferred();
        // Starting with an item already in the list would expose a collector that clears or
        // assigns the list.
        std::vector<vorncom::MetaObject*> items{w.fuel};  // the caller's list grows, it is not replaced
        std::vector<vorncom::Parameter*> channels;
        pot->collectBoundItems(items);
        pot->collectBoundChannels(channels);
        std::vector<vorncom::MetaObject*> expected{w.fuel};
        if (c.chosen) expected.push_back(c.chosen);
        EXPECT_EQ(items, expected) << (c.chosen ? c.chosen->name().utf8_string() : "none");
        EXPECT_EQ(channels, c.channels) << (c.chosen ? c.chosen->name().utf8_string() : "none");
    }
}

TEST(PotView, EditScriptGivesTheDefaultTextAndTheMenuEnablesAndDisablesTheScript) {
    PotWorld w;
    PotView* pot = w.make();
    ASSERT_NE(pot, nullptr);
    pot->setTitle(String(L"Trim"));
    std::vector<std::string> opened;
    // The opener replaces the editor window and checks the script at the moment of opening: a pot
    // without a script must already offer the default text by then.
    setScriptEditorOpener([&](IScriptable& target) {
        opened.push_back(std::string(target.title().utf8_str()));
        EXPECT_EQ(target.script(), PotView::defaultScriptText()) << "never empty the first time";
    });
    // Builds a new menu at each call, because the last entry changes its wording with the state of
    // the script.
    const auto menuLabels = [&] {
        gui::wx::MenuPopup menu;
        pot->addContextMenuItems(menu, MenuStyleOwn, nullptr);
        std::vector<std::string> labels;
        for (size_t i = 0; i < menu.GetMenuItemCount(); ++i)
            labels.push_back(std::string(menu.FindItemByPosition(i)->GetItemLabelText().utf8_str()));
        return labels;
    };
    // Runs the callback of the entry with this label while its menu still exists. False means that
    // no such entry, or none with a callback, was found, which the callers treat as a failure.
    const auto choose = [&](const char* label) {
        gui::wx::MenuPopup menu;
        pot->addContextMenuItems(menu, MenuStyleOwn, nullptr);
        for (size_t i = 0; i < menu.GetMenuItemCount(); ++i) {
            auto* item = dynamic_cast<gui::wx::MenuItem*>(menu.FindItemByPosition(i));
            if (item && std::string(item->GetItemLabelText().utf8_str()) == label && item->callback()) {
                item->callback()();
                return true;
            }
        }
        return false;
    };
    std::vector<std::string> labels = menuLabels();
    // Guards the end() - 3 below, which would leave the vector if there were fewer entries.
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(labels.end() - 3, labels.end()),
              (std::vector<std::string>{"Link to controller...", "Edit Script...", "Enable Script"}));
    ASSERT_TRUE(choose("Edit Script..."));
    EXPECT_EQ(opened, std::vector<std::string>{"Trim - Script"});
    EXPECT_FALSE(pot->isScriptEnabled()) << "opening the editor enables nothing";
    ASSERT_TRUE(choose("Enable Script"));
    EXPECT_TRUE(pot->isScriptEnabled());
    EXPECT_EQ(menuLabels().back(), "Disable Script");
    ASSERT_TRUE(choose("Disable Script"));
    EXPECT_FALSE(pot->isScriptEnabled());
    // The opener refers to the local list of titles and must not stay registered after the test.
    setScriptEditorOpener(nullptr);
}

// The ring drawn at two values of 0..1: the value arc reaches the top of
// the ring (half way) only for the larger value.
TEST(PotView, TheArcReachesAsFarAsTheValue) {
    PotWorld w;
    PotView* pot = w.make(false);
    ASSERT_NE(pot, nullptr);
    // A range of 0..1 makes the value equal to the part of the ring that the arc covers.
    pot->setUseCustomLimits(true);
    pot->setCustomMinimum(0.0);
    pot->setCustomMaximum(1.0);
    ASSERT_TRUE(runLoopUntil([&] { return pot->dial()->IsShownOnScreen(); }));
    const auto colourAt = [](const wxImage& image, int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };
    // Allows each colour part to differ by less than 40, so smoothed edges and small shifts in
    // shade still count as the same colour.
    const auto near = [](const wxColour& a, const wxColour& b) {
        return std::abs(a.Red() - b.Red()) < 40 && std::abs(a.Green() - b.Green()) < 40 &&
               std::abs(a.Blue() - b.Blue()) < 40;
    };
    for (double value : {0.25, 0.75}) {
        const bool reachesTop = value > 0.5;
        pot->setValue(value);
        pot->dial()->Refresh();
        const int side = std::min(pot->dial()->GetClientSize().x, pot->dial()->GetClientSize().y);
        ASSERT_GT(side, 40);
        // The middle of the ring's stroke, worked out from the size of the dial. A side of 100
        // gives c = 50, a stroke of t = 8 and a radius of 50 - 2 - 4 = 44, so the top is read at
        // (50, 6).
        const double c = side / 2.0;
        const double t = std::max(2.0, 0.08 * side);
        const double radius = c - 2.0 - t / 2;
        // Straight up is half way; at a tenth of the sweep the arc lies in
        // both pictures; the centre is the background.
        const double tenth = 0.6981317007977319 + 4.886921905584122 * 0.1;
        // Declared outside the loop so that the last reading is still there after a timeout. The
        // result of the wait is not checked; the three expectations below then tell which part was
        // wrong.
        bool startDrawn = false, topAsArc = false, trackDrawn = false;
        // The server draws the new value some time after the refresh: the
        // screen is read until it shows it.
        runLoopUntil([&] {
            testing_support::ScreenPixels pixels(pot->dial());
            if (!pixels.ok()) return false;
            const wxImage image = pixels.image();
            // Written at each attempt, so the file that remains shows the picture the test decided
            // on.
            keepScreenshot(image, reachesTop ? "pot-arc-three-quarters.png" : "pot-arc-quarter.png");
            const wxColour top = colourAt(image, int(c), int(c - radius));
            const wxColour start = colourAt(image, int(c - radius * std::sin(tenth)), int(c + radius * std::cos(tenth)));
            // Halfway between the centre and the lower edge, well inside the ring. For a side of
            // 100 this is 25 below the centre, while the stroke begins at 40.
            const wxColour background = colourAt(image, int(c), int(c + c / 2));
            startDrawn = !near(start, background);
            // At 0.25 the arc ends before the top, which then has the colour of the track; at 0.75
            // it has passed the top, which matches the start point.
            topAsArc = near(top, start);
            trackDrawn = !near(top, background);
            return startDrawn && topAsArc == reachesTop && trackDrawn;
        });
        EXPECT_TRUE(startDrawn) << value;
        EXPECT_EQ(topAsArc, reachesTop) << value;
        EXPECT_TRUE(trackDrawn) << value << ": the track shows where the arc does not";
    }
}

// A pot through a real layout file: its element, a disabled script kept,
// its limits and the value they allow.
TEST(PotView, ALayoutFileKeepsTheScriptDisabledTheLimitsAndTheValue) {
    PotWorld w;
    PotView* pot = w.make(false);
    ASSERT_NE(pot, nullptr);
    pot->setUseCustomLimits(true);
    pot->setCustomMinimum(0.0);
    pot->setCustomMaximum(100.0);
    pot->setScript(String(L"function onGetValue() { return 7; }\n"));
    // Setting the script enabled it, so it is switched off before the value is set; otherwise
    // onGetValue could put its 7 in place of the 50.
    pot->enableScript(false);
    pot->setValue(50.0);
    pot->setUserLabel(String(L"Trim"));
    pot->setShowSelector(false);
    testing_support::TempFolder folder;
    const String path = String::FromUTF8((folder.path() / "pot.layout").string());
    {
        // The element and the archive end with this block, before the same path is opened for
        // reading.
        ArchiveXmlDoc out(path, Archive::Save);
        ArchiveElement root(out, L"layout");
        wxWindow* window = pot;
        ViewArchive::serialize(out, window, w.frame.frame);
    }
    ArchiveXmlDoc in(path, Archive::Load);
    ASSERT_TRUE(in.openChild(L"layout"));
    // Null when loading starts; serialize() creates the window named by the element and stores it
    // here as a child of the given frame.
    wxWindow* read = nullptr;
    ViewArchive::serialize(in, read, w.frame.frame);
    auto* copy = dynamic_cast<PotView*>(read);
    ASSERT_NE(copy, nullptr);
    std::string written;
    // Kept to be shown when the value check fails.
    in.toUtf8(written);
    EXPECT_EQ(copy->script(), String(L"function onGetValue() { return 7; }\n"));
    EXPECT_FALSE(copy->isScriptEnabled()) << "the archived flag, not the script's presence";
    EXPECT_EQ(std::make_pair(copy->minimum(), copy->maximum()), std::make_pair(0.0, 100.0));
    // 50 lies outside the default -1..1, so a pot that cut the value before its limits were read
    // would come back with 1.
    EXPECT_DOUBLE_EQ(copy->value(), 50.0) << "read before its limits, kept\n" << written;
    EXPECT_EQ(copy->userLabel(), String(L"Trim"));
    EXPECT_FALSE(copy->showSelector());
    EXPECT_FALSE(copy->isSerialising());
    std::string xml;
    {
        // Opens the file once more to check the stored text itself: the layout has to name the
        // class, and script has to be the first attribute of the pot element.
        ArchiveXmlDoc again(path, Archive::Load);
        again.toUtf8(xml);
    }
    EXPECT_NE(xml.find("class=\"PotView\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<pot script="), std::string::npos) << xml;
}

// A pot read from a layout whose scripts the user refused keeps its script
// and its flag for saving, but the script never runs: the dial keeps its
// limits and its value from the layout.
TEST(PotView, AScriptFromALayoutWhoseScriptsMayNotRunNeverRuns) {
    PotWorld w;
    scripting_test::TestScriptEngine engine;
    scripting_test::TestScriptClass ecuClass{L"Ecu"};
    scripting_test::TestScriptClass definitionClass{L"EcuDefinition"};
    PotView* pot = w.make(false);
    ASSERT_NE(pot, nullptr);
    const String text(L"function onGetMax() { return 10; }\nfunction onGetValue() { return 9.5; }\n");
    // Setting the script also enables it, and the layout is saved with that flag. No gate is
    // registered yet at this point.
    pot->setScript(text);
    testing_support::TempFolder folder;
    const String path = String::FromUTF8((folder.path() / "shared.layout").string());
    {
        ArchiveXmlDoc out(path, Archive::Save);
        ArchiveElement root(out, L"layout");
        wxWindow* window = pot;
        ViewArchive::serialize(out, window, w.frame.frame);
    }
    Settings answers;
    int asked = 0;
    // Answers no to each question and counts how often it is asked; the expected single question
    // shows that the answer is remembered for the calls that follow.
    jscript::ScriptTrust gate(answers, {}, [&](const String&) {
        ++asked;
        return false;
    });
    jscript::setScriptTrust(&gate);
    PotView* copy = nullptr;
    {
        // Ties the pots read within this block to the layout's path. The session and the new value
        // come after the block, so the refusal has to stay with the pot and not with the scope.
        jscript::ScriptDocumentScope reading(path);
        ArchiveXmlDoc in(path, Archive::Load);
        ASSERT_TRUE(in.openChild(L"layout"));
        wxWindow* read = nullptr;
        ViewArchive::serialize(in, read, w.frame.frame);
        copy = dynamic_cast<PotView*>(read);
    }
    ASSERT_NE(copy, nullptr);
    // Giving a session, running the deferred work and setting a value are the occasions on which
    // an enabled script would be used. Had it run, the maximum would be 10 and the value 9.5.
    copy->setObjectSession(w.session.get());
    w.runDeferred();
    copy->setValue(0.25);
    w.runDeferred();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(copy->script(), text) << "kept for saving";
    EXPECT_TRUE(copy->isScriptEnabled());
    EXPECT_EQ(std::make_pair(copy->minimum(), copy->maximum()), std::make_pair(-1.0, 1.0)) << "no limit ran";
    EXPECT_DOUBLE_EQ(copy->value(), 0.25) << "onGetValue never ran";
    // The gate is a local object, so the registered pointer is cleared before it is destroyed.
    jscript::setScriptTrust(nullptr);
}

}  // namespace
}  // namespace vorn
