// Sessions made after the unit preferences are installed carry them, over
// the session's own unit system, and apply them to a definition.

#include "app/base/session/SessionUnits.h"

#include "app/base/session/Session.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/services/units/Units.h"

#include <gtest/gtest.h>

namespace {

using vorn::String;
using vorn::units::UnitID;

TEST(SessionUnits, InstalledSessionsApplyTheirChoicesToADefinition) {
    // The factory is shared by the whole process, so it is cleared first in case an earlier test
    // left one.
    setSessionUnitPreferencesFactory({});
    {
        Session without(nullptr, nullptr, 0);
        EXPECT_EQ(without.unitPreferences(), nullptr);
    }
    installSessionUnits();
    // Made only after the installation, since the factory serves sessions created from then on.
    Session session(nullptr, nullptr, 0);
    auto* units = dynamic_cast<SessionUnits*>(session.unitPreferences());
    ASSERT_NE(units, nullptr);

    vorncom::test::TestDefinition def;
    auto* boost = def.add(new vorncom::UserScalar(def.vyn.get()));
    boost->setName(String("Boost"));
    boost->setUnits(UnitID(String("kPa")));
    boost->setEnabled(true);
    def.attach();
    // Choosing by object needs no definition in the session, whereas the choice by name below has
    // to look the name up in one and so fails.
    ASSERT_TRUE(units->preferences().setSelection(boost, UnitID(String("pressure:psi"))));
    EXPECT_FALSE(units->preferences().setSelectionByName(String("Boost"), UnitID(String("pressure:bar"))))
        << "the session has no definition";
    // The definition is passed in directly, so the choices can be applied although the session has
    // none itself.
    session.unitPreferences()->applyToDefinition(*def.vyn);
    EXPECT_EQ(boost->displayUnits().toString(), String("pressure:psi"));
    EXPECT_EQ(units->preferences().sourceUnit(*boost).toString(), String("pressure:kPa"))
        << "the session's unit system completes the unit";
    // Leaves no factory behind for later tests.
    setSessionUnitPreferencesFactory({});
}

}  // namespace
