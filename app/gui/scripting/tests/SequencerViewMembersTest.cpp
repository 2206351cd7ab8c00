// A sequence's script step meets the sequencer's object, which carries
// View's members though it is no view: they are there, and each refuses the
// sequencer with the cast's message; nothing about the sequence changes.

#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptClassMembers.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/sequencer/SeqController.h"
#include "app/base/sequencer/SeqFlowItems.h"
#include "app/base/sequencer/SeqScript.h"
#include "app/base/sequencer/SequencerEnv.h"
#include "app/base/sequencer/SequencerModel.h"
#include "app/gui/scripting/ViewScriptMembers.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn::seq_tests {
namespace {

// Copies the bytes out, because the buffer that utf8_str returns ends with the statement. A
// std::string also prints readably when a check fails.
std::string utf8(const String& text) { return std::string(text.utf8_str().data()); }

// A sequencer as the program makes one: environment, controller, model.
struct Sequencer {
    // Empties the model while the environment and the controller are still held; the members are
    // released only after this body, in reverse order of declaration.
    ~Sequencer() { model->clear(); }
    RefCountedGuardedPtr<SequencerEnv> env{new SequencerEnv()};
    RefCountedGuardedPtr<SeqController> controller{new SeqController()};
    // Declared last because its initializer uses the two pointers above.
    RefCountedGuardedPtr<SequencerModel> model{new SequencerModel(env.get(), controller.get())};
};

TEST(SequencerViewMembers, AStepScriptReadsThemAndGetsTheCastsMessage) {
    script_tests::mainIsolate();
    jscript::setContextMaker(jscript::applicationContextMaker());
    // Drops errors left over from earlier tests, so that they do not mix with this one's.
    jscript::takePendingScriptErrors();
    jscript::registerViewScriptMembers();
    Sequencer s;
    // The raw pointer stays usable after appendItem takes the step, as long as the model keeps the
    // item.
    auto* step = new SeqItemScript(s.model.get());
    step->setName(String("S"));
    // attempt() turns a thrown error into its text, so one refusal does not end the script and all
    // six probes reach the array. The typeof probes only look at the members and do not call them.
    step->setScript(String(
        "function attempt(f) { try { return String(f()); } catch (e) { return String(e); } }\n"
        "function run() {\n"
        "  var seen = [typeof sequencer.getViewProperty, typeof sequencer.removeAllListeners,\n"
        "              attempt(function () { return sequencer.enabled; }),\n"
        "              attempt(function () { sequencer.enabled = false; return 'assigned'; }),\n"
        "              attempt(function () { return sequencer.getViewProperty('id'); }),\n"
        "              String(sequencer.noSuchName)];\n"
        "  sequencer.set('seen', JSON.stringify(seen));\n"
        "  return true;\n"
        "}\n"));
    s.model->appendItem(SeqItemPtr(step));
    s.controller->runSingle(s.model->indexOf(step));
    // The run goes on in the event loop after runSingle returns, so the loop is turned until the
    // controller reports that it has stopped.
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return !s.controller->running(); }));
    ASSERT_EQ(step->state(), SeqItemState::Passed) << utf8(step->resultMessage());
    // The entries follow the order of the probes: two members found, then the refused read, the
    // refused assignment and the refused call, and last an unknown name. The call is refused with
    // a different wording from the property's, and the unknown name gives "undefined" instead of
    // an error.
    EXPECT_EQ(utf8(s.env->lookup(String("seen")).toString()),
              "[\"function\",\"function\","
              "\"JSPrivateCast<class vorn::AppView> failed: Invalid object type.\","
              "\"JSPrivateCast<class vorn::AppView> failed: Invalid object type.\","
              "\"Invalid object type, expected class vorn::AppView\",\"undefined\"]");
    jscript::takePendingScriptErrors();
}

// Builds the same text as the script's sort().join(): names b and a become "a,b". Byte order here
// and JavaScript's code unit order agree for ASCII names.
std::string sortedMembers(const std::string& scriptClass) {
    std::vector<std::string> names;
    for (const jscript::ScriptMemberInfo& m : jscript::scriptClassMembers(scriptClass)) names.push_back(m.name);
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
    return joined;
}

// The tables the editor and the help show of the sequencer's two objects
// name exactly what a step's script finds on them.
TEST(SequencerViewMembers, TheTablesOfSequencerAndSequencerItemNameTheirObjectsMembers) {
    script_tests::mainIsolate();
    jscript::setContextMaker(jscript::applicationContextMaker());
    jscript::takePendingScriptErrors();
    jscript::registerViewScriptMembers();
    Sequencer s;
    auto* step = new SeqItemScript(s.model.get());
    step->setName(String("S"));
    // getOwnPropertyNames also lists members that are not enumerable, but none from the prototype
    // chain, so the comparison covers exactly what sits on the object itself.
    step->setScript(String(
        "function run() {\n"
        "  sequencer.set('sequencer', Object.getOwnPropertyNames(sequencer).sort().join());\n"
        "  sequencer.set('item', Object.getOwnPropertyNames(item).sort().join());\n"
        "  return true;\n"
        "}\n"));
    s.model->appendItem(SeqItemPtr(step));
    s.controller->runSingle(s.model->indexOf(step));
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return !s.controller->running(); }));
    ASSERT_EQ(step->state(), SeqItemState::Passed) << utf8(step->resultMessage());
    for (const char* scriptClass : {"Sequencer", "SequencerItem"}) {
        SCOPED_TRACE(scriptClass);
        // The comparison goes through std::string, since comparing two char pointers would compare
        // addresses.
        const std::string variable = scriptClass == std::string("Sequencer") ? "sequencer" : "item";
        EXPECT_FALSE(jscript::ownScriptClassMembers(scriptClass).empty());
        // Equality works in both directions: a member missing from the table fails as much as a
        // table entry that the object lacks.
        EXPECT_EQ(utf8(s.env->lookup(String(variable.c_str())).toString()), sortedMembers(scriptClass));
        EXPECT_FALSE(jscript::scriptClassAbout(scriptClass).empty());
        // Each of the class's own members also needs a help text, so adding a member without one
        // fails here under its name.
        for (const jscript::ScriptMemberInfo& m : jscript::ownScriptClassMembers(scriptClass))
            EXPECT_FALSE(jscript::scriptMemberAbout(scriptClass, m.name).empty()) << m.name;
    }
    jscript::takePendingScriptErrors();
}

}  // namespace
}  // namespace vorn::seq_tests
