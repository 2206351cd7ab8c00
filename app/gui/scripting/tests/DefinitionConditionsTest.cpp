// Script conditions of definition searches: the definition and object
// texts over a definition built here, their failures, the one cached item
// object per item, the missing application objects, and a search's
// conditions running on a worker thread's own isolate while the GUI
// thread's isolate runs a script.
#include "app/gui/scripting/DefinitionConditions.h"

#include "app/base/scripting/JScriptContext.h"
#include "app/gui/scripting/EcuScriptClass.h"
#include "ecu/definition/Option.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vorn::String;
using vorncom::EcuDataRef;

// The smallest definition the texts below need: two options, of which only the first has "Target"
// in its name, and one map with a single axis. The name "Fuel" has four letters, which the
// worker's condition counts on.
struct SearchedDefinition {
    SearchedDefinition() {
        vorncom::Vyn* vyn = definition.vyn.get();
        vyn->setName(String(L"RX36"));
        for (const wchar_t* name : {L"Idle Target", L"Boost Limit"})
            vyn->options().append(new vorncom::Option(vyn, String(name), EcuDataRef{0x1000, 1, 0}));
        // The axis is kept here and not added to the definition; the map gets its address only.
        // That makes it the object of no list that a condition is also tried on.
        axis = std::make_unique<vorncom::test::TestAxis>(std::vector<double>{0, 1, 2});
        fuel = definition.add(new vorncom::test::TestMap(vyn, String(L"Fuel"), EcuDataRef{0x1010, 1, 0}, {axis.get()}));
        definition.attach();
    }
    vorncom::Vyn& vyn() { return *definition.vyn.get(); }
    // The index is that of the loop above: 0 is "Idle Target", 1 is "Boost Limit".
    vorncom::MetaObject& option(int i) { return *definition.vyn->options().at(i); }

    vorncom::test::TestDefinition definition;
    std::unique_ptr<vorncom::test::TestAxis> axis;
    vorncom::test::TestMap* fuel = nullptr;
};

class DefinitionConditionsTest : public ::testing::Test {
protected:
    // Registered before a test makes its conditions, so that their contexts can offer the
    // definition's objects.
    void SetUp() override { jscript::registerEcuScriptClass(); }
    void TearDown() override { jscript::takePendingScriptErrors(); }
    SearchedDefinition searched;
};

TEST_F(DefinitionConditionsTest, TheTextsSeeTheDefinitionAndEachObject) {
    jscript::DefinitionConditions conditions;
    const struct {
        const char* definition;
        bool holds;
    } definitionCases[] = {
        {"def.name == 'RX36' && vyn === def", true},
        {"def.optionCount > 5", false},
        {"throw 'no'", false},
        {"", true},
    };
    for (const auto& c : definitionCases) {
        // One object is compiled again for each case, so a new text must fully replace the last.
        // With two options, "optionCount > 5" is false; a text that throws counts as not holding,
        // and an empty one holds.
        conditions.compile(String::FromUTF8(c.definition), String());
        EXPECT_EQ(conditions.definitionHolds(searched.vyn()), c.holds) << c.definition;
    }
    // "Idle Target" has "Target" at position 5, so the first half holds. "Boost Limit" gives -1
    // and fails the second half too, while the map passes by its one axis.
    conditions.compile(String(), String(L"object.name.indexOf('Target') > 0 || object.axisCount == 1"));
    EXPECT_TRUE(conditions.objectHolds(searched.vyn(), searched.option(0)));
    EXPECT_FALSE(conditions.objectHolds(searched.vyn(), searched.option(1)));
    EXPECT_TRUE(conditions.objectHolds(searched.vyn(), *searched.fuel));
    EXPECT_TRUE(conditions.objectHolds(searched.vyn(), *searched.axis)) << "an object of no list is an item too";
}

TEST_F(DefinitionConditionsTest, AnItemIsOneObjectAcrossRunsAndTheApplicationIsAbsent) {
    jscript::DefinitionConditions conditions;
    // The object text assigns first without var, which makes it a global that stays for later
    // runs. The first run stores option 1; the second compares the same option with it, and would
    // fail if the item got a new object for each run. Option 0 then fails the comparison.
    conditions.compile(String(L"typeof app == 'undefined' && typeof ecu == 'undefined' && typeof InvokeAction == 'undefined'"),
                       String(L"if (typeof first == 'undefined') first = object;"
                              "first === object && object === def.options.at(object.vynIndex)"));
    EXPECT_TRUE(conditions.definitionHolds(searched.vyn()));
    EXPECT_TRUE(conditions.objectHolds(searched.vyn(), searched.option(1)));
    EXPECT_TRUE(conditions.objectHolds(searched.vyn(), searched.option(1))) << "the same object again";
    EXPECT_FALSE(conditions.objectHolds(searched.vyn(), searched.option(0)));
}

TEST_F(DefinitionConditionsTest, ATextThatDoesNotCompileThrowsTheCompilersMessage) {
    jscript::DefinitionConditions conditions;
    try {
        // The text ends after the operator. The error is expected from compile itself, before a
        // definition is searched.
        conditions.compile(String(L"def.name =="), String());
        ADD_FAILURE() << "no exception";
    } catch (const vorn::Exception& e) {
        EXPECT_NE(e.message().ToStdString().find("SyntaxError"), std::string::npos) << e.message().ToStdString();
    }
}

// Atomic because the worker sets it while the script on the GUI thread reads it. It stands outside
// the test because the callback below is a plain function and can capture nothing.
std::atomic<bool> workerFinished{false};

void workerDone(const v8::FunctionCallbackInfo<v8::Value>& info) {
    info.GetReturnValue().Set(workerFinished.load());
}

TEST_F(DefinitionConditionsTest, AWorkersConditionsRunOnItsOwnIsolateWhileTheGuiIsolateRunsAScript) {
    workerFinished = false;
    std::vector<int> held;
    std::string failure;
    // The conditions are made inside the thread, so that they get that thread's isolate.
    // Exceptions are turned into text here, because one that left the thread function would end
    // the whole program.
    std::thread worker([&] {
        try {
            jscript::DefinitionConditions conditions;
            conditions.compile(String(L"def.mapCount == 1"), String(L"object.name.length == 4"));
            held.push_back(conditions.definitionHolds(searched.vyn()));
            // The cast gives both list elements the same type, which the braced list needs to
            // deduce its own.
            for (vorncom::MetaObject* object : {&searched.option(0), static_cast<vorncom::MetaObject*>(searched.fuel)})
                held.push_back(conditions.objectHolds(searched.vyn(), *object));
        } catch (const vorn::Exception& e) {
            failure = e.message().ToStdString();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // Set after the catch blocks, so the waiting script is released even if the conditions
        // failed.
        workerFinished = true;
    });
    jscript::JScriptContext context(jscript::JSMainThreadIsolate::get());
    std::string spins;
    {
        v8::HandleScope scope(context.isolate());
        jscript::ContextScope entered(context);
        context.setGlobalFunction("workerDone", &workerDone);
        // The loop asks the worker's flag on each turn and is bounded at 1e9 turns, so it ends
        // even if the flag is not set. The last expression tells the two ends apart: true means
        // the flag ended it.
        jscript::Script script(&context, String(L"var n = 0; while (!workerDone() && n < 1e9) ++n; n < 1e9"), nullptr);
        v8::Local<v8::Value> result;
        ASSERT_TRUE(script.run(&result, nullptr));
        spins = jscript::JSValueToStdString(context.localContext(), result);
    }
    // The join comes before held and failure are read, since the worker writes both without a
    // lock.
    worker.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(spins, "true") << "the GUI script ran until the worker had finished";
    // One map makes the definition hold; "Idle Target" has 11 letters and fails; "Fuel" has 4 and
    // holds.
    EXPECT_EQ(held, (std::vector<int>{1, 0, 1}));
}

}  // namespace
