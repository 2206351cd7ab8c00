/*
 * Exercises the calibration hooks from end to end: extension sources handed to a calibration
 * become a loaded extension and a set of runtime functions, and a write to an option switches the
 * object its rule governs. The hooks are shared state outside the test, so they are set before the
 * calibration exists and replaced by an empty set at the end.
 */
#include "ecu/definition/extension/ExtensionHooks.h"

#include "ecu/definition/extension/EcuDefExtension.h"
#include "ecu/definition/extension/RuntimeFunctions.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/services/parsers/ListReporter.h"

#include <gtest/gtest.h>

using namespace vorncom;
using namespace vorncom::test;

TEST(ExtensionHooks, StoredCalibrationLoadsItsSourcesAndRunsItsFunctions) {
    installCalibrationExtensionHooks();
    TestDefinition def;
    auto* enable = def.add(new TestValue(def.vyn.get(), vorn::String("Boost Enable"), {0x1000, 1, 0}, kObjOption));
    auto* target = def.add(new TestValue(def.vyn.get(), vorn::String("Boost Target"), {0x1002, 2, 0}, kObjMap));
    EcuIdentity identity = EcuIdentity::fromNameAndVersion(vorn::String("Def"), vorn::String("3.10"));
    // The "3.*" condition in the source is tested against this identity. Version 3.10 satisfies
    // it, and that is where the one timer counted below comes from.
    setDefinitionIdentity(def.vyn.get(), identity);

    auto calibration = Calibration::create(def.vyn.get());
    def.vyn->setCalibration(calibration.get());
    calibration->setExtensionSources({{vorn::String("functions.edx"), vorn::String(), R"J({
        conditional: [{version: "3.*", value: {timers: {id: 1}}}],
        functions: {id: "Boost", enable_if: {option: "Boost Enable"}, maps: "Boost Target"}})J"}});
    EcuDefExtension* extension = calibration->extension();
    ASSERT_NE(extension, nullptr);
    EXPECT_TRUE(extension->reporter.ok());
    EXPECT_EQ(extension->timers.size(), 1u) << "the version test read the recorded identity";
    ASSERT_NE(calibration->runtimeFunctions(), nullptr);
    EXPECT_FALSE(target->isEnabled()) << "the option reads 0";

    // A write to the option re-evaluates the rule; the calibration runs the
    // update after delivering the change.
    ASSERT_TRUE(enable->setReal(Var(1.0)));
    EXPECT_TRUE(target->isEnabled());

    // Formulas find the recorded versions by themselves.
    DefinitionFormula formula;
    vorn::parsers::ListReporter reporter;
    ASSERT_TRUE(formula.compile("version('3.10') + version_raw('3.10') * 2", calibration.get(), &reporter));
    // With both version tests true the sum is 1 + 1 * 2 = 3. It would be 2 if only version()
    // failed and 1 if only version_raw() failed, so the value tells which one broke.
    EXPECT_EQ(formula.evaluate(), 3.0);
    EXPECT_EQ(definitionVersionTexts(nullptr).version, "");
    setCalibrationExtensionHooks({});
}
