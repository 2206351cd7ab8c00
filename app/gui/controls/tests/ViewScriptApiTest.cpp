// Views on a real work page as its script meets them: one of each control
// kind and two instrument kinds, reached through "window"; their own
// members and View's (enabled, view properties by id and by name, the
// listeners), the window's lookups and refresh timer, and a view kept by
// the script after it closed.
#include "app/gui/controls/ButtonView.h"
#include "app/gui/controls/CheckableViews.h"
#include "app/gui/controls/ComboBoxView.h"
#include "app/gui/controls/LabelView.h"
#include "app/gui/controls/NotesView.h"
#include "app/gui/controls/NumberEditView.h"
#include "app/gui/controls/PotView.h"
#include "app/gui/controls/ScopePanel.h"
#include "app/gui/controls/SignalGenView.h"
#include "app/gui/controls/WizardListView.h"
#include "app/gui/controls/tests/PageViewWorld.h"

#include "app/base/scripting/AsyncScript.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptClassMembers.h"
#include "app/base/scripting/Scriptable.h"
#include "app/base/scripting/ViewScriptClass.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/scripting/AsyncScriptCancelDialog.h"
#include "app/gui/scripting/PageScript.h"
#include "app/gui/scripting/ScriptCodeEditor.h"
#include "app/gui/scripting/ScriptEditorFrame.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"
#include "framework/core/GuardedPtr.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;

// The page with its script on the engine; views added by class name under a
// script id and title.
struct ScriptedPage : PageViewWorld {
    // Initialised before the constructor body runs, so it holds the hooks as they were before this
    // page replaced one of them.
    WorkPageHooks saved = workPageHooks();

    // Everything the page's script relies on is put in place here, before a test can add views or
    // call start.
    ScriptedPage() {
        script_tests::mainIsolate();
        jscript::setContextMaker(jscript::applicationContextMaker());
        jscript::installAsyncScriptPauseHost();
        // Throws away errors left pending by earlier tests; tests here count the errors exactly.
        jscript::takePendingScriptErrors();
        jscript::installPageScripts();
        WorkPageHooks hooks = workPageHooks();
        // The lambda captures this fixture, so the hook must not outlive it; the destructor puts
        // the saved hooks back. The other hooks stay as they were, since a copy of the current set
        // is changed.
        hooks.currentSession = [this] { return session.get(); };
        setWorkPageHooks(std::move(hooks));
        // No sound card is looked for.
        SignalGenView::setDeviceLister([] { return std::vector<SignalGenDevice>{}; });
    }
    // The windows go first, while the session and the hooks are still there for their teardown.
    // Then the process-wide settings are reset, and errors that the teardown raised are dropped so
    // that the next test starts with none.
    ~ScriptedPage() {
        frame.frame->DestroyChildren();
        SignalGenView::setDeviceLister({});
        setWorkPageHooks(saved);
        jscript::takePendingScriptErrors();
    }

    // Returns null when the class name creates nothing or when the view is not a T, so callers
    // must check. AppView will do for T when only the class name is known. The id given here is
    // the name the script uses, as in window.lbl.
    template <class T>
    T* add(const char* className, const char* id, const wchar_t* title) {
        AppView* made = nullptr;
        DockedViewPtr docked = createDockedView(String(className), session.get(), page, String(title), &made);
        auto* view = dynamic_cast<T*>(made);
        if (!docked || !view) return nullptr;
        page->addWindow(docked.get());
        view->setScriptId(id);
        view->setTitle(String(title));
        return view;
    }

    // Runs the page's script and waits for its end.
    void start(const wchar_t* source = L"var started = true;") {
        // The wait ends once the script has made "started" a boolean, so a source passed in place
        // of the default must do that as well. ASSERT_TRUE inside a helper leaves only the helper;
        // the calling test goes on.
        page->setScript(String(source));
        ASSERT_TRUE(runLoopUntil([&] { return eval("typeof started") == "boolean"; }))
            << jscript::takePendingScriptErrors().size() << " script errors";
    }

    // The completion value's text in the page's own context ("(threw)"
    // when the source threw; a caught exception is the script's business).
    std::string eval(const char* source) {
        jscript::Context* context = page->scriptContext();
        // start polls through this method before the page may have a context, so the absence of
        // one is answered with a text that matches no expected value.
        if (!context) return "(no context)";
        // The handle scope and the entered context must cover the run and the conversion below,
        // because result is a local handle that is valid only inside them.
        v8::HandleScope handles(context->isolate());
        jscript::ContextScope entered(*context);
        jscript::Script script(context, String::FromUTF8(source), nullptr);
        v8::Local<v8::Value> result = v8::Undefined(context->isolate());
        if (!script.run(&result, nullptr)) return "(threw)";
        // Results come back as text whatever their type, which is why callers compare with "true"
        // or "0".
        return jscript::JSValueToStdString(context->localContext(), result);
    }
};

// Catches what the statements throw: the thrown text.
std::string caughtText(const std::string& statements) {
    // The function wrapper turns a throw into a value that eval can return, and keeps variables
    // declared in the statements out of the page's globals. "l.on('', f)" gives "Event name is
    // empty"; statements that throw nothing give "no error".
    return "(function () { try { " + statements + "; return 'no error'; } catch (e) { return String(e); } })()";
}

// The kind of what was thrown before its text: bindings throw plain strings.
std::string caughtKindAndText(const std::string& statements) {
    // The kind tells a thrown string from an Error object, which would start with "object: ".
    // Assigning 5 to the combo box's items gives "string: Expected an Array".
    return "(function () { try { " + statements + "; return 'no error'; } catch (e) { return typeof e + ': ' + e; } })()";
}

// The source is a std::string because some rows are built by caughtText and caughtKindAndText.
struct ScriptRow {
    std::string source;
    const char* expected;
};

TEST(ViewScripts, EveryViewKindReadsAndWritesItsMembersAndViewsThroughItsScriptObject) {
    ScriptedPage p;
    auto* label = p.add<LabelView>("LabelView", "lbl", L"Twin");
    auto* button = p.add<ButtonView>("ButtonView", "btn", L"Push");
    auto* check = p.add<CheckBoxView>("CheckBoxView", "chk", L"Check");
    auto* combo = p.add<ComboBoxView>("ComboBoxView", "cmb", L"Combo");
    auto* edit = p.add<NumberEditView>("NumberEditView", "num", L"Number");
    auto* dial = p.add<PotView>("PotView", "dial", L"Dial");
    auto* notes = p.add<NotesView>("NotesView", "notes", L"Twin");
    auto* wizards = p.add<WizardListView>("WizardListView", "wiz", L"Wizards");
    auto* generator = p.add<SignalGenView>("SignalGenView", "gen", L"Generator");
    auto* scope = p.add<ScopePanel>("ScopePanel", "scope", L"Scope");
    ASSERT_TRUE(label && button && check && combo && edit && dial && notes && wizards && generator && scope);
    p.start();

    // Rows run from top to bottom in one context and share its globals: l, c, e and g are declared
    // in early rows and used in later ones, so the order matters. Values are converted on the way
    // in: index = '2' reads back as 2 and 'not a number' as 0, while isOutputEnabled takes 1 as
    // true and '' as false. For a number property now at 7, '8abc' and '8,5' are refused but ' 8 '
    // is taken.
    const ScriptRow rows[] = {
        // Each class's own members.
        {"var l = window.lbl; l.text = 'Hello $[load]'; l.text", "Hello $[load]"},
        {"var b = window.btn; b.text = 'Go'; b.text", "Go"},
        {"var n = window.notes; n.text = 'first line'; n.text", "first line"},
        {"var k = window.chk; k.checked = true; k.value + ' ' + k.checked", "true true"},
        {"k.value = 0; k.value + ' ' + k.checked", "false false"},
        {"var c = window.cmb; c.items = [{text: 'a'}, {text: 'b'}, {text: 'c'}]; c.index = '2'; c.index", "2"},
        {"c.index = 'not a number'; c.index", "0"},
        {"c.getItem(1).text + ' ' + c.getItem(7)", "b undefined"},
        {"c.getItem(2, 'ignored', 3).text", "c"},
        {caughtKindAndText("c.getItem()"), "string: Invalid number of arguments"},
        {caughtKindAndText("c.getItem.call(window.lbl, 0)"), "string: Invalid object type, expected class ComboBoxView"},
        {caughtKindAndText("c.items = 5"), "string: Expected an Array"},
        {"var e = window.num; var changes = 0; e.on('change', function (v) { changes += v; }); e.value = 7.5; "
         "e.value + ' ' + changes",
         "7.5 7.5"},
        {"var d = window.dial; d.value = d.value; typeof d.program", "function"},
        {caughtText("window.scope.clear.call(window.lbl)"), "Invalid view object"},
        {caughtText("window.dial.program.call(window.lbl)"), "Invalid view object"},
        {"var w = window.wiz; w.items = ['one', 'two']; w.items.join()", "one,two"},
        {"w.items = 5; w.items.length", "0"},
        {"var wc = 0; w.on('change', function () { wc++; }); w.index = w.index; wc", "0"},
        {"var g = window.gen; g.isOutputEnabled = 1; g.isOutputEnabled", "true"},
        {"g.isOutputEnabled = ''; g.isOutputEnabled", "false"},
        {"var wave = g.waveform; (wave === g.waveform) + ' ' + typeof wave.name", "true string"},
        {"delete g.waveform; typeof g.waveform", "undefined"},
        {"g.numCells = 3; g.numCells", "3"},
        // View's members on every class.
        {"['lbl', 'btn', 'notes', 'chk', 'cmb', 'num', 'dial', 'wiz', 'gen', 'scope'].map(function (id) {"
         "  var v = window.findViewByID(id); return typeof v.getViewProperty + typeof v.on + typeof v.enabled; })"
         ".filter(function (t) { return t != 'functionfunctionboolean'; }).length",
         "0"},
        {"l.getViewProperty('id') + ' ' + window.btn.getViewProperty('title')", "lbl Push"},
        {"l.title = 'Renamed'; l.getViewProperty('title') + ' ' + l.title + ' ' +"
         "Object.getOwnPropertyNames(l).indexOf('title')",
         "Renamed Renamed -1"},
        {"l.setViewProperty('tooltip', 'Tip'); l.tooltip", "Tip"},
        // A text for a number property is taken only when it is wholly one.
        {"var ne = window.num; var nq = [].concat.apply([], ne.getViewProperties().map(function (c) {"
         "  return c.properties || []; })).filter(function (q) { return typeof q.value == 'number'; })[0];"
         "var nb = ne.getViewProperty(nq.id); ne.setViewProperty(nq.id, (nb + 1) + 'abc');"
         "var kept = ne.getViewProperty(nq.id) === nb; ne.setViewProperty(nq.id, (nb + 1) + ',5');"
         "kept = kept && ne.getViewProperty(nq.id) === nb; ne.setViewProperty(nq.id, ' ' + (nb + 1) + ' ');"
         "var taken = ne.getViewProperty(nq.id) === nb + 1; ne.setViewProperty(nq.id, nb); kept + ' ' + taken",
         "true true"},
        // An integer property takes only the whole number it is given, by
        // either way in; a refusal keeps the value.
        {"var w0 = l.getViewProperty('width'); l.setViewProperty('width', '1e3'); l.setViewProperty('width', 1.5);"
         "l.width = -1; (l.getViewProperty('width') === w0) + ' ' + (l.width === w0) + ' ' + typeof w0",
         "true true number"},
        {"l.nothing = 3; l.nothing + ' ' + Object.prototype.hasOwnProperty.call(l, 'nothing')", "3 true"},
        {caughtText("l.getViewProperty('nothing')"), "Unknown Property"},
        {caughtText("l.setViewProperty('nothing', 1)"), "Unknown Property"},
        {caughtText("l.getViewProperty.call({}, 'id')"), "Invalid object type, expected class vorn::AppView"},
        {caughtText("l.getViewProperty()"), "Invalid number of arguments"},
        {"var a = l.getViewProperties().filter(function (c) { return c.id == 'appearance'; })[0];"
         "a.name + '/' + a.properties.slice(0, 2).map(function (q) { return q.id + '=' + q.value; }).join() + '/' +"
         "a.properties.filter(function (q) { return q.id == 'tooltip'; })[0].value + '/' +"
         "('properties' in a.properties[0]) + '/' + typeof a.hint",
         "Appearance/title=Renamed,id=lbl/Tip/false/string"},
        {"l.enabled = false; String(l.enabled)", "false"},
        {"l.enabled = 'yes'; String(l.enabled)", "true"},
        {"window.notes.enabled = 0; String(window.notes.enabled)", "false"},
    };
    // EXPECT lets the loop go on after a failing row, and the row's source is printed to identify
    // it.
    for (const ScriptRow& row : rows) EXPECT_EQ(p.eval(row.source.c_str()), row.expected) << row.source;

    // The scripts' writes are the views' own state.
    EXPECT_EQ(label->label(), String(L"Hello $[load]"));
    EXPECT_EQ(static_cast<AppView*>(label)->title(), String(L"Renamed"));
    EXPECT_EQ(label->toolTip(), String(L"Tip"));
    // The rows wrote false and then 'yes' to the label, so it ends enabled; the notes view was
    // last given 0.
    EXPECT_TRUE(label->viewWindow()->IsEnabled());
    EXPECT_FALSE(notes->viewWindow()->IsEnabled());
    EXPECT_TRUE(check->isChecked() == false);
    // The index was 2 until 'not a number' set it to 0, and the refused "items = 5" did not change
    // that.
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(edit->value(), 7.5);
    // The wizard list answers "items = 5" by becoming empty, while the combo box throws for the
    // same assignment.
    EXPECT_TRUE(wizards->items().empty());
    EXPECT_FALSE(generator->isOutputEnabled());
    EXPECT_EQ(generator->numCells(), 3);
    EXPECT_EQ(button->scriptId(), "btn");
    // The script's errors: the two texts refused for a number property,
    // then the three values refused for the integer one.
    const std::vector<jscript::JSError> errors = jscript::takePendingScriptErrors();
    // The refusals are reported as errors and not thrown, so their rows ran to the end. Two come
    // from the 'abc' and ',5' texts and three from '1e3', 1.5 and -1. The count is asserted
    // because the loops below index and offset into the list.
    ASSERT_EQ(errors.size(), 5u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NE(errors[i].message.Find(L"is not a number; nothing was written."), wxNOT_FOUND) << errors[i].message;
    // The width is kept in a placement's signed int: its range is that.
    for (const wchar_t* reason : {L"\"1e3\" is not a whole number from 0 to 2147483647; nothing was written.",
                                  L"\"1.5\" is not a whole number from 0 to 2147483647; nothing was written.",
                                  L"\"-1\" is not a whole number from 0 to 2147483647; nothing was written."})
        EXPECT_TRUE(std::any_of(errors.begin() + 2, errors.end(),
                                [&](const jscript::JSError& e) { return e.message.Find(reason) != wxNOT_FOUND; }))
            << wxString(reason);
}

// What the editor's completion and the help's script reference list of a
// view class is what its objects have: for every view kind, the members of
// its class's table (View's included) are exactly the names of its script
// object.
TEST(ViewScripts, EachViewClassesTableNamesExactlyTheMembersOfItsObjects) {
    // Compares two lists for every kind: the names registered for its class, and the names a
    // script really finds on one of its objects. A member added on one side alone fails here.
    ScriptedPage p;
    const char* const kinds[] = {"LabelView",      "ButtonView",        "CheckBoxView",      "RadioButtonView",
                                 "ToggleButtonView", "ComboBoxView",    "NotesView",         "NumberEditView",
                                 "PotView",        "ScopePanel",        "SignalGenView",     "WizardListView",
                                 "GridView",       "UnitSelectorView",  "UnitPreferenceView", "OptionEditorView",
                                 "SensorCalibrationView"};
    std::vector<std::pair<std::string, AppView*>> views;
    for (const char* kind : kinds) {
        // Ids run v0, v1 and so on from the number of views made so far. They are unique on the
        // page, so each lookup by id finds its own view.
        const std::string id = "v" + std::to_string(views.size());
        AppView* view = p.add<AppView>(kind, id.c_str(), L"view");
        ASSERT_NE(view, nullptr) << kind;
        views.emplace_back(id, view);
    }
    p.start();
    jscript::JScriptContext* application = p.page->scriptContext()->applicationContext();
    ASSERT_NE(application, nullptr);
    // Class names collect in a set, so two kinds that share one class leave it smaller than the
    // list of kinds.
    std::set<std::string> checked;
    for (const auto& [id, view] : views) {
        // The class name is taken from the view's own template instead of being assumed equal to
        // the name it was created by.
        const vorn::ScriptClassTemplatePtr made = view->scriptTemplate(*application);
        ASSERT_TRUE(made) << id;
        const std::string& scriptClass = made->className();
        SCOPED_TRACE(scriptClass);
        std::vector<std::string> registered;
        for (const jscript::ScriptMemberInfo& m : jscript::scriptClassMembers(scriptClass)) registered.push_back(m.name);
        // Both sides are sorted so that registration order does not matter. For plain ASCII names
        // std::sort and the script's sort() agree, with capitals before small letters, so the
        // joined texts can be compared directly.
        std::sort(registered.begin(), registered.end());
        std::string expected;
        for (const std::string& name : registered) expected += (expected.empty() ? "" : ",") + name;
        EXPECT_FALSE(jscript::scriptClassAbout(scriptClass).empty()) << "the table says what the class is";
        // Each member says what it does, where its class registers it.
        for (std::string at = scriptClass; !at.empty(); at = jscript::scriptClassBase(at))
            for (const jscript::ScriptMemberInfo& m : jscript::ownScriptClassMembers(at))
                EXPECT_FALSE(jscript::scriptMemberAbout(at, m.name).empty()) << at << "." << m.name;
        // getOwnPropertyNames lists names on the object itself, including those that are not
        // enumerable. A member found through the prototype chain alone would be missing here.
        const std::string names = "Object.getOwnPropertyNames(window.findViewByID('" + id + "')).sort().join()";
        EXPECT_EQ(p.eval(names.c_str()), expected);
        checked.insert(scriptClass);
    }
    // One class each, the three checkable kinds apart.
    EXPECT_EQ(checked.size(), std::size(kinds)) << "a view kind with no class of its own";
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty());
}

TEST(ViewScripts, ListenersBelongToTheirViewAndEventAndTheirArgumentsPassThrough) {
    ScriptedPage p;
    ASSERT_NE(p.add<LabelView>("LabelView", "lbl", L"Label"), nullptr);
    ASSERT_NE(p.add<ButtonView>("ButtonView", "btn", L"Button"), nullptr);
    p.start();
    // The log grows from row to row. Adding f twice for 'ping' still runs it once, giving "f1a,g1"
    // in the order of adding. Without g, 2 adds "f2". Clearing 'pong' silences 3 but leaves
    // 'ping', so 4 adds "f4". Clearing everything on the label silences 5, while the button's own
    // listener still adds "f6".
    const ScriptRow rows[] = {
        {"var l = window.lbl, b = window.btn, log = [];"
         "function f(x, y) { log.push('f' + x + (y === undefined ? '' : y)); }"
         "function g(x) { log.push('g' + x); }"
         "l.on('ping', f); l.on('ping', g); l.on('ping', f); l.on('pong', f); b.on('ping', f);"
         "l.callListener('ping', 1, 'a'); log.join()",
         "f1a,g1"},
        {"window.lbl.removeListener('ping', g); window.lbl.callListener('ping', 2); log.join()", "f1a,g1,f2"},
        {"l.removeAllListeners('pong'); l.callListener('pong', 3); l.callListener('ping', 4); log.join()",
         "f1a,g1,f2,f4"},
        {"l.removeAllListeners(); l.callListener('ping', 5); b.callListener('ping', 6); log.join()",
         "f1a,g1,f2,f4,f6"},
        {caughtText("l.on('ping')"), "Invalid number of arguments"},
        {caughtText("l.callListener()"), "Invalid number of arguments"},
        {caughtText("l.on('', f)"), "Event name is empty"},
    };
    for (const ScriptRow& row : rows) EXPECT_EQ(p.eval(row.source.c_str()), row.expected) << row.source;
}

// Two views share the title "Twin" so that a lookup by title has to choose: the one added first is
// found. The order of the add calls therefore matters.
TEST(ViewScripts, TheWindowFindsViewsInPageOrderNamesThemAndRunsOneRefreshTimer) {
    ScriptedPage p;
    ASSERT_NE(p.add<LabelView>("LabelView", "first", L"Twin"), nullptr);
    ASSERT_NE(p.add<NotesView>("NotesView", "second", L"Twin"), nullptr);
    auto* third = p.add<ButtonView>("ButtonView", "third", L"Other");
    ASSERT_NE(third, nullptr);
    p.start();
    // Titles are matched with their case, so 'twin' finds nothing. Two lookups of one id give
    // different script objects that reach the same view, hence a !== b with a shared text.
    // Assigning a view to a new window name renames it, and the old id then finds null. A plain
    // object can be stored on the window, but the number 5 is refused.
    const ScriptRow rows[] = {
        {"window.findViewByTitle('Twin').getViewProperty('id')", "first"},
        {"String(window.findViewByTitle('twin')) + ' ' + String(window.findViewByID('none'))", "null null"},
        {"var a = window.findViewByID('first'), b = window.findViewByID('first'); a.text = 'shared';"
         "(a !== b) + ' ' + b.text",
         "true shared"},
        {"window.third.text = 'named'; window.findViewByID('third').text", "named"},
        {"window.renamed = window.third; window.findViewByID('renamed').text + ' ' + window.findViewByID('third')",
         "named null"},
        {caughtText("window.other = 5"), "JSPrivateCast<class vorn::GuardedObject> failed: Value is not an object."},
        {"window.plain = {a: 1}; window.plain.a", "1"},
        {caughtText("window.findViewByID()"), "Invalid number of arguments"},
        // A conversion to text that throws stops the lookup with its own exception.
        {caughtText("window.findViewByID({toString: function () { throw 'no id text'; }})"), "no id text"},
        {caughtText("window.findViewByTitle({toString: function () { throw 'no title text'; }})"), "no title text"},
        {"window.setRefreshTimer(null); 'none'", "none"},
    };
    for (const ScriptRow& row : rows) EXPECT_EQ(p.eval(row.source.c_str()), row.expected) << row.source;
    EXPECT_EQ(third->scriptId(), "renamed");

    // The last function wins; null stops it.
    EXPECT_FALSE(p.page->hasRefreshCallback());
    // Both functions are set within one script run, so no tick can come between them. ticksA
    // staying at 0 then shows that the second function replaced the first and did not join it.
    p.eval("var ticksA = 0, ticksB = 0;"
           "window.setRefreshTimer(function () { ticksA++; });"
           "window.setRefreshTimer(function () { ticksB++; });");
    // Waiting for three ticks shows that the timer repeats; a single tick would also fit a call
    // made once.
    ASSERT_TRUE(runLoopUntil([&] { return p.eval("ticksB >= 3") == "true"; }, std::chrono::seconds(10)));
    EXPECT_EQ(p.eval("ticksA"), "0");
    p.eval("window.setRefreshTimer(null)");
    EXPECT_FALSE(p.page->hasRefreshCallback());
    // Read after the timer was stopped, so it is the final count if nothing ticks any more.
    const std::string stopped = p.eval("ticksB");
    // Gives a tick that might still be queued the chance to run before the count is compared.
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
    EXPECT_EQ(p.eval("ticksB"), stopped);
}

TEST(ViewScripts, AViewKeptPastItsCloseRefusesItsMembersWithTheCastsMessage) {
    ScriptedPage p;
    auto* label = p.add<LabelView>("LabelView", "lbl", L"Label");
    auto* combo = p.add<ComboBoxView>("ComboBoxView", "cmb", L"Combo");
    ASSERT_TRUE(label && combo);
    p.start();
    // The script's own variables keep the objects reachable after their views are gone, which is
    // the state the rows below examine.
    EXPECT_EQ(p.eval("var kept = window.lbl, keptCombo = window.cmb; kept.text = 'alive'; kept.text"), "alive");
    // These pointers become null when the panels are destroyed. The test runs the event loop until
    // both are, so that the rows do not meet views that are still closing.
    GuardedPtr<gui::wx::Panel> alive(label);
    GuardedPtr<gui::wx::Panel> comboAlive(combo);
    label->dockedWindow()->closeActive();
    combo->dockedWindow()->closeActive();
    ASSERT_TRUE(runLoopUntil([&] { return !alive && !comboAlive; }));
    // The message depends on the way in. Reading or writing a member reports a failed cast, which
    // names LabelView or AppView for the label but GuardedObject for the combo box. Calling a
    // method names the class it expected. Assigning title no longer reaches a view, so it just
    // stores a plain property, and the page's name for the closed label is undefined.
    const ScriptRow rows[] = {
        {caughtText("kept.text"), "JSPrivateCast<class vorn::LabelView> failed: Invalid object type."},
        {caughtText("kept.text = 'x'"), "JSPrivateCast<class vorn::LabelView> failed: Invalid object type."},
        {caughtText("kept.enabled"), "JSPrivateCast<class vorn::AppView> failed: Invalid object type."},
        {caughtText("kept.getViewProperty('id')"), "Invalid object type, expected class vorn::AppView"},
        {caughtText("kept.on('x', function () {})"), "Invalid object type, expected class vorn::AppView"},
        {caughtText("keptCombo.index = 1"), "JSPrivateCast<class vorn::GuardedObject> failed: Invalid object type."},
        {caughtText("keptCombo.items"), "JSPrivateCast<class vorn::GuardedObject> failed: Invalid object type."},
        {caughtKindAndText("keptCombo.getItem(0)"), "string: Invalid object type, expected class ComboBoxView"},
        {"kept.title = 'plain'; kept.title", "plain"},
        {"String(window.lbl)", "undefined"},
    };
    for (const ScriptRow& row : rows) EXPECT_EQ(p.eval(row.source.c_str()), row.expected) << row.source;
}

// A value script's errors, from each kind of view that runs one: the row
// names the line and start column the engine gave and the view as the
// owner the error window follows, whose editor opens there; once the view
// is gone nothing answers for the owner.
TEST(ViewScripts, AValueScriptsErrorsKeepTheirPlaceAndTheirView) {
    struct Case {
        const wchar_t* source;
        int line;
        int column;
        const char* text;
        bool handlerFails;
    };
    // The first source fails to compile, so its handler can't run and there is one error. The
    // second compiles and throws when called, which gives the exception and then a second error
    // that names the handler.
    const Case cases[] = {
        {L"function onGetValue() {\n  return 1 +;\n}", 2, 12, "SyntaxError: Unexpected token ';'", false},
        {L"function onGetValue() {\n  var x = 1;\n  throw 'bad value';\n}", 3, 2, "bad value", true},
    };
    for (const char* className : {"LabelView", "PotView", "NumberEditView", "SignalGenView", "CheckBoxView"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(className) + " line " + std::to_string(c.line));
            // A new page for every pair of class and source, so no script, view or error carries
            // over to the next.
            ScriptedPage p;
            AppView* view = p.add<AppView>(className, "v", L"Erring");
            ASSERT_NE(view, nullptr);
            // A cast across to another base: the view is held as an AppView, while the script
            // belongs to its IScriptable part.
            auto* scriptable = dynamic_cast<IScriptable*>(view);
            ASSERT_NE(scriptable, nullptr);
            p.start();
            // Drops what starting the page may have reported, so that the errors collected below
            // belong to setScript.
            jscript::takePendingScriptErrors();
            scriptable->setScript(String(c.source));
            std::vector<jscript::JSError> errors;
            const size_t expected = c.handlerFails ? 2 : 1;
            EXPECT_TRUE(runLoopUntil([&] {
                // Taking the errors empties the pending list, so they are added up over the tries;
                // the two errors of the second source need not arrive together.
                for (jscript::JSError& e : jscript::takePendingScriptErrors()) errors.push_back(e);
                return errors.size() >= expected;
            }));
            ASSERT_EQ(errors.size(), expected);
            const jscript::JSError& first = errors[0];
            EXPECT_EQ(first.line, c.line);
            EXPECT_EQ(first.column, c.column);
            // Position 0 means that the message begins with the text; more may follow it.
            EXPECT_EQ(first.message.utf8_string().find(c.text), 0u) << first.message.utf8_string();
            // The owner is a bare address, so it must be compared with the IScriptable pointer.
            // The AppView pointer to the same object can hold a different address when there are
            // several bases.
            EXPECT_EQ(first.owner, static_cast<const void*>(scriptable));
            EXPECT_EQ(IScriptable::living(first.owner), scriptable);
            if (c.handlerFails) {
                EXPECT_EQ(errors[1].message, String(L"Error in onGetValue function"));
                EXPECT_EQ(errors[1].owner, static_cast<const void*>(scriptable));
            }

            jscript::ScriptEditorFrame* editor = jscript::ScriptEditorFrame::openAt(first.owner, first.line - 1, first.column);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->editor()->control()->GetCurrentLine(), c.line - 1);
            EXPECT_EQ(editor->editor()->text(), String(c.source));
            // The editor frame is destroyed by the test itself, so none is left open for the next
            // case.
            editor->Destroy();

            GuardedPtr<gui::wx::Panel> alive(dynamic_cast<gui::wx::Panel*>(view));
            view->dockedWindow()->closeActive();
            ASSERT_TRUE(runLoopUntil([&] { return !alive; }));
            // The owner's object has been destroyed, so its address serves here as a key to look
            // up and must not be dereferenced.
            EXPECT_EQ(IScriptable::living(first.owner), nullptr);
        }
    }
}

}  // namespace
}  // namespace vorn
