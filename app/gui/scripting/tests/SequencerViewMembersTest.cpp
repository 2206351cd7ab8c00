// A sequence's script step meets the sequencer's object, which carries
// View's members though it is no view: they are there, and each refuses the
// sequencer with the cast's message; nothing about the sequence changes.

#include "app/base/scripting/JScriptContext.h"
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

#include <string>

namespace vorn::seq_tests {
namespace {

std::string utf8(const String& text) { return std::string(text.utf8_str().data()); }

// A sequencer as the program makes one: environment, controller, model.
struct Sequencer {
    ~Sequencer() { model->clear(); }
    RefCountedGuardedPtr<SequencerEnv> env{new SequencerEnv()};
    RefCountedGuardedPtr<SeqController> controller{new SeqController()};
    RefCountedGuardedPtr<SequencerModel> model{new SequencerModel(env.get(), controller.get())};
};

TEST(SequencerViewMembers, AStepScriptReadsThemAndGetsTheCastsMessage) {
    script_tests::mainIsolate();
    jscript::setContextMaker(jscript::applicationContextMaker());
    jscript::takePendingScriptErrors();
    jscript::registerViewScriptMembers();
    Sequencer s;
    auto* step = new SeqItemScript(s.model.get());
    step->setName(String("S"));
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
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return !s.controller->running(); }));
    ASSERT_EQ(step->state(), SeqItemState::Passed) << utf8(step->resultMessage());
    EXPECT_EQ(utf8(s.env->lookup(String("seen")).toString()),
              "[\"function\",\"function\","
              "\"JSPrivateCast<class vorn::AppView> failed: Invalid object type.\","
              "\"JSPrivateCast<class vorn::AppView> failed: Invalid object type.\","
              "\"Invalid object type, expected class vorn::AppView\",\"undefined\"]");
    jscript::takePendingScriptErrors();
}

}  // namespace
}  // namespace vorn::seq_tests
