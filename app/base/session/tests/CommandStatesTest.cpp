// The enabling rules of the commands that follow the ECU definition.

#include "app/base/session/CalibrationTools.h"
#include "app/base/session/CommandStates.h"

#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"

#include <gtest/gtest.h>

namespace {

// Checks which commands are enabled from three inputs: the session's definition, a capability
// query registered by the program, and the kind of port. The query is state shared by the whole
// process, so a test that registers one relies on TearDown to take it away again before the next
// test runs. The states are a snapshot and must be asked for anew after an input has changed.
class CommandStatesTest : public ::testing::Test {
protected:
    void TearDown() override { setEcuCapabilityQuery({}); }
};

TEST_F(CommandStatesTest, WithoutADefinitionEverythingButTheSimulatorIsOff) {
    // A query that would say yes is not asked without a definition.
    int asked = 0;
    setEcuCapabilityQuery([&](vorncom::Ecu&) {
        ++asked;
        return EcuCapabilitySet{true, true, true};
    });
    vorncom::Ecu session;
    // A missing session and a session without a definition must read the same. The cast gives both
    // list entries one type, without which the loop's list could not be deduced.
    for (vorncom::Ecu* s : {static_cast<vorncom::Ecu*>(nullptr), &session}) {
        const DefinitionCommandStates states = definitionCommandStates(s, 3);
        EXPECT_FALSE(states.canTelemetrySetup || states.canRxSetup || states.setupInternalLogging);
        EXPECT_FALSE(states.setPassword || states.clearPassword);
        EXPECT_TRUE(states.ecuSimulator) << "the port decides alone";
    }
    EXPECT_EQ(asked, 0);
}

TEST_F(CommandStatesTest, CapabilitiesSecurityAndThePortKindEachDecideTheirCommands) {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn());
    vorncom::Ecu session;
    session.setVyn(definition.get());
    // No query registered: the capabilities read false.
    DefinitionCommandStates states = definitionCommandStates(&session, -1);
    EXPECT_FALSE(states.canTelemetrySetup || states.canRxSetup || states.setupInternalLogging);
    EXPECT_FALSE(states.setPassword) << "no security block";
    EXPECT_FALSE(states.ecuSimulator) << "no port selected";

    // The middle capability is left false, so a mix-up between the three flags and their commands
    // would show.
    setEcuCapabilityQuery([](vorncom::Ecu&) { return EcuCapabilitySet{true, false, true}; });
    definition->setSecurable(true);
    states = definitionCommandStates(&session, 0);
    EXPECT_TRUE(states.canTelemetrySetup);
    EXPECT_FALSE(states.canRxSetup);
    EXPECT_TRUE(states.setupInternalLogging);
    EXPECT_TRUE(states.setPassword && states.clearPassword);
    EXPECT_FALSE(states.ecuSimulator) << "a serial port";
    EXPECT_TRUE(definitionCommandStates(&session, 3).ecuSimulator);
    // Detaches the definition while both objects are still alive.
    session.setVyn(nullptr);
}

}  // namespace
