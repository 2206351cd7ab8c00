/*
 * Checks how rules switch the objects that functions list. The fixture supplies two options and
 * three maps, make() turns a JSON source into a RuntimeFunctions set, and the tests call update()
 * and then look at the enabled state of the objects and at the links between the functions.
 */
#include "ecu/definition/extension/RuntimeFunctions.h"

#include "ecu/testsupport/definition/TestObjects.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorncom;
using namespace vorncom::test;

namespace {

class RuntimeFunctionsTest : public ::testing::Test {
protected:
    RuntimeFunctionsTest() {
        enable = add("Boost Enable", 0x1000, kObjOption);
        other = add("Other Enable", 0x1002, kObjOption);
        target = add("Boost Target", 0x1004, kObjMap);
        shared = add("Shared Map", 0x1006, kObjMap);
        helper = add("Helper Map", 0x1008, kObjMap);
        def.attach();
        // Each test starts with "Boost Enable" at 0 and "Other Enable" at 1, so a rule on the
        // first is off and a rule on the second is on until a test writes something else.
        enable->setReal(Var(0.0));
        other->setReal(Var(1.0));
    }
    TestValue* add(const char* name, uint32_t address, int kind) {
        return def.add(new TestValue(def.vyn.get(), vorn::String(name), {address, 2, 0}, kind));
    }
    // The extension stays in the fixture because the set is built on a reference to it and a
    // pointer to its reporter, so it has to outlive the set.
    std::unique_ptr<RuntimeFunctions> make(const std::string& json) {
        ext = EcuDefExtension::create(def.vyn.get());
        ext->loadSource(json, "functions.edx");
        return std::make_unique<RuntimeFunctions>(def.calibration.get(), *ext, &ext->reporter);
    }

    TestDefinition def;
    std::shared_ptr<EcuDefExtension> ext;
    TestValue *enable, *other, *target, *shared, *helper;
};

}  // namespace

TEST_F(RuntimeFunctionsTest, OptionRuleDisablesAndEnablesItsObjects) {
    auto set = make(R"J({functions: [{id: "A", enable_if: {option: "Boost Enable"}, maps: ["Boost Target"],
                                     options: "Boost Enable"},
                                    {id: "Free", maps: "Helper Map"}]})J");
    std::vector<ChangeDetail> changes;
    EXPECT_TRUE(set->update(&changes));
    EXPECT_FALSE(target->isEnabled());
    EXPECT_FALSE(enable->isEnabled()) << "an option the function lists is controlled by it";
    EXPECT_TRUE(helper->isEnabled());
    // "Free" has no enable_if, so no rule governs it and its map stays enabled.
    EXPECT_FALSE(set->find("Free")->controlled);
    changes.clear();
    EXPECT_FALSE(set->update(&changes)) << "nothing changed since";
    EXPECT_TRUE(changes.empty());

    enable->setReal(Var(1.0));  // the calibration's change re-evaluates the rule
    EXPECT_TRUE(set->isDirty());
    EXPECT_TRUE(set->update(&changes));
    EXPECT_TRUE(target->isEnabled());
    // One change each for "Boost Target" and "Boost Enable", the two objects that A lists.
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes.end() != std::find(changes.begin(), changes.end(), ChangeDetail(target->dataRef())));
}

TEST_F(RuntimeFunctionsTest, ExclusionsSharedObjectsAndCalledFunctions) {
    auto set = make(R"J({functions: [
        {id: "A", enable_if: {expr: "option('Boost Enable')", exclude: {options: "Boost Enable", functions: "C"}},
         options: "Boost Enable", maps: ["Shared Map", "Boost Target"], functions: ["B", "C", "Missing"]},
        {id: "E", enable_if: {expr: "option('Other Enable')"}, maps: "Shared Map"},
        {id: "B", maps: "Helper Map"},
        {id: "C", maps: "Boost Target"}]})J");
    // A is off because "Boost Enable" reads 0, and E is on because "Other Enable" reads 1. "Shared
    // Map" belongs to both, so E keeps it enabled while "Boost Target" goes off with A.
    set->update();
    EXPECT_TRUE(enable->isEnabled()) << "excluded from A's control";
    EXPECT_TRUE(shared->isEnabled()) << "an enabled function keeps it";
    EXPECT_FALSE(target->isEnabled());
    EXPECT_FALSE(helper->isEnabled()) << "B is called by A and disabled with it";
    const auto a = set->find("A");
    EXPECT_EQ(a->calls.size(), 2u);
    // Of the three names A lists, "Missing" is no function and is left out of the calls, which
    // leaves B and C. C is also excluded from A's control, so B is the only child.
    EXPECT_EQ(a->children.size(), 1u);
    EXPECT_TRUE(set->find("C")->effectiveEnabled) << "C is called but not a child: no walk reaches it";
    // The roots are A and E. B and C are called by A and do not count.
    EXPECT_EQ(set->roots().size(), 2u);

    set.reset();
    EXPECT_TRUE(target->isEnabled()) << "destroying the set enables again what it disabled";
    EXPECT_TRUE(helper->isEnabled());
}

TEST_F(RuntimeFunctionsTest, DuplicatesCyclesAndRuleErrors) {
    // R gives the walk a way into the ring of A and B, which call each other. "Helper Map" belongs
    // to B and goes off with A, whose option reads 0.
    auto set = make(R"J({functions: [
        {id: "A", enable_if: {option: "Boost Enable"}, functions: "B"},
        {id: "B", functions: "A", maps: "Helper Map"},
        {id: "R", functions: "A"},
        {id: "Bad", enable_if: {expr: `
   1 +`}, maps: "Shared Map"}]})J");
    // A second outermost source links again: the functions come twice.
    ext->loadSource("{}", "more.edx");
    RuntimeFunctions again(def.calibration.get(), *ext, nullptr);
    // Functions with an id that is already known are dropped, so the count is A, B, R and Bad, not
    // 8.
    EXPECT_EQ(again.size(), 4u);
    set->update();
    EXPECT_FALSE(helper->isEnabled()) << "the cycle A -> B -> A ends";
    EXPECT_TRUE(shared->isEnabled()) << "a rule that does not compile keeps its verdict";
    bool found = false;
    for (const auto& r : ext->reporter.records())
        if (r.message == "Expected Expression") {
            found = true;
            EXPECT_EQ(r.location.name, "functions.edx");
            EXPECT_EQ(r.location.line, 6u);
        }
    EXPECT_TRUE(found);
}
