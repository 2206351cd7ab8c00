/*
 * Checks the Unit record on its own, without a quantity or catalogue around it. The tests build
 * units through the constructors, change single fields by hand and look at what the record derives
 * from them: its copies, its resolved state and the id of its base. The quantity part is set by
 * hand where a test needs it, because the constructors leave it empty.
 */
#include "framework/services/units/UnitId.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn::units {
namespace {

TEST(UnitRecordTest, ConstructorsDefineAgainstTheRoot) {
    const Unit full(String(L"Metres / Second Squared"), String(L"m/s\u00b2"), String(L"m/s/s"), 1.0, 0.0);
    const Unit kelvin(String(L"Kelvin"), String(L"K"), 1.0, 273.15);
    EXPECT_EQ(full.id, UnitID(String(L"m/s/s"), String()));
    EXPECT_EQ(full.unitText, String(L"m/s\u00b2"));
    EXPECT_EQ(kelvin.id.unit, String(L"K"));
    EXPECT_EQ(kelvin.unitText, String(L"K"));  // the short form shows its identifier
    EXPECT_EQ(kelvin.name, String(L"Kelvin"));
    // Both units are defined directly against the root, so the two transforms agree and there is
    // no base to name.
    for (const Unit* unit : {&full, &kelvin}) {
        EXPECT_EQ(unit->transform, unit->relTransform);
        EXPECT_TRUE(unit->rel.isEmpty());
        EXPECT_EQ(unit->relativeUnitId(), UnitID());
        EXPECT_TRUE(unit->aliases.empty());
        EXPECT_TRUE(unit->attributes.empty());
        EXPECT_TRUE(unit->description.isEmpty());
        EXPECT_EQ(unit->userDefined, 0);
        EXPECT_TRUE(unit->id.quantity.isEmpty());
        EXPECT_TRUE(unit->id.variant.isEmpty());
    }
    EXPECT_EQ(kelvin.transform, LinearTransform(1.0, 273.15));
}

TEST(UnitRecordTest, WithAliasesCopiesEverythingElse) {
    Unit rpm(String(L"Revolutions / Minute"), String(L"rpm"), 1.0, 0.0);
    rpm.userDefined = 1;
    rpm.attributes[String(L"k")] = String(L"v");
    rpm.description = String(L"engine speed");
    rpm.rel = String(L"rps");
    // Differs from the absolute transform (1, 0), so a copy that mixed up the two sides would be
    // noticed.
    rpm.relTransform = LinearTransform(60.0, 0.0);

    const Unit named = rpm.withAliases({String(L"RPM")});
    EXPECT_EQ(named.aliases, std::vector<String>{String(L"RPM")});
    // An empty list clears the aliases; it does not mean that the old ones are kept.
    const Unit bare = named.withAliases({});
    EXPECT_TRUE(bare.aliases.empty());
    for (const Unit* copy : {&named, &bare}) {
        EXPECT_EQ(copy->id, rpm.id);
        EXPECT_EQ(copy->name, rpm.name);
        EXPECT_EQ(copy->unitText, rpm.unitText);
        EXPECT_EQ(copy->transform, rpm.transform);
        EXPECT_EQ(copy->relTransform, rpm.relTransform);
        EXPECT_EQ(copy->rel, rpm.rel);
        EXPECT_EQ(copy->userDefined, 1);
        EXPECT_EQ(copy->attributes, rpm.attributes);
        EXPECT_EQ(copy->description, rpm.description);
    }
    EXPECT_TRUE(rpm.aliases.empty());  // the source keeps its own list
}

TEST(UnitRecordTest, UnresolvedWhenEitherFactorIsZero) {
    // The rule is a plain comparison with zero on either side. -0.0 equals zero and counts as
    // unresolved, while NaN equals nothing and counts as resolved.
    const struct {
        double m, relM;
        bool unresolved;
    } cases[] = {
        {0.0, 1.0, true}, {1.0, 0.0, true}, {-0.0, 1.0, true}, {1.0, -0.0, true},
        {1.0, 1.0, false}, {NAN, 1.0, false}, {1.0, NAN, false}, {0.0, 0.0, true},
    };
    for (const auto& c : cases) {
        Unit unit(String(L"u"), String(L"u"), c.m, 0.0);
        // The constructor gave both sides the factor m, so the relative one has to be set
        // afterwards.
        unit.relTransform.factor = c.relM;
        EXPECT_EQ(unit.isUnresolved(), c.unresolved) << c.m << " " << c.relM;
        EXPECT_EQ(unit.isResolved(), !c.unresolved);
    }
}

TEST(UnitRecordTest, RelativeUnitIdTakesTheUnitsQuantity) {
    Unit milliG(String(L"Milli G Force"), String(L"mG"), 0.0, 0.0);
    milliG.id.quantity = String(L"acceleration");
    // The variant belongs to this unit alone and must not turn up in the id of its base.
    milliG.id.variant = String(L"x");
    milliG.rel = String(L"G");
    const UnitID base = milliG.relativeUnitId();
    EXPECT_EQ(base.unit, String(L"G"));
    EXPECT_EQ(base.quantity, String(L"acceleration"));
    EXPECT_TRUE(base.variant.isEmpty());
    EXPECT_EQ(base.toString(), String(L"acceleration:G"));
}

}  // namespace
}  // namespace vorn::units
