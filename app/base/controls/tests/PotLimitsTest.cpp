// The dial's range rules as tables: the custom, normal and extended
// limits with the marked band, and the script's limit functions; and the
// limit pairs read from a real ECU object.
#include "app/base/controls/PotLimits.h"

#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/definition/Option.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace {

using Band = std::optional<std::pair<double, double>>;

TEST(PotLimits, TheRangeFollowsTheCustomNormalOrExtendedLimits) {
    const PotObjectLimits bound{{10.0, 20.0}, {0.0, 50.0}};
    const PotObjectLimits reversed{{20.0, 10.0}, {50.0, 0.0}};
    struct Case {
        const char* name;
        PotLimitSettings settings;
        std::optional<PotObjectLimits> object;
        PotRange expected;
    };
    const Case cases[] = {
        {"unbound: the custom pair even when custom limits are off", {false, 3.0, 7.0, false, true}, std::nullopt,
         {3.0, 7.0, Band()}},
        {"unbound and reversed custom limits", {false, 5.0, 2.0, false, true}, std::nullopt, {2.0, 5.0, Band()}},
        {"custom limits over a bound object", {true, 5.0, 2.0, true, true}, bound, {2.0, 5.0, Band()}},
        {"the object's normal limits", {false, 3.0, 7.0, false, true}, bound, {10.0, 20.0, Band()}},
        {"extended limits with the normal band shown", {false, 3.0, 7.0, true, true}, bound,
         {0.0, 50.0, Band({10.0, 20.0})}},
        {"extended limits, band hidden", {false, 3.0, 7.0, true, false}, bound, {0.0, 50.0, Band()}},
        {"reversed object limits are swapped", {false, 0.0, 1.0, false, true}, reversed, {10.0, 20.0, Band()}},
        {"reversed extended limits and band", {false, 0.0, 1.0, true, true}, reversed,
         {0.0, 50.0, Band({10.0, 20.0})}},
    };
    for (const Case& c : cases) EXPECT_EQ(potRangeFor(c.settings, c.object), c.expected) << c.name;
}

TEST(PotLimits, TheScriptsLimitFunctionsGiveTheRange) {
    struct Case {
        std::optional<double> minimum, maximum;
        double low, high;
    };
    const Case cases[] = {
        {std::nullopt, 10.0, 9.0, 10.0},
        {4.0, std::nullopt, 4.0, 5.0},
        {std::nullopt, std::nullopt, -1.0, 1.0},
        {-3.0, 8.0, -3.0, 8.0},
        {8.0, -3.0, -3.0, 8.0},
    };
    for (const Case& c : cases) {
        const PotRange range = potRangeFromScript(c.minimum, c.maximum);
        EXPECT_EQ(std::make_pair(range.minimum, range.maximum), std::make_pair(c.low, c.high))
            << c.minimum.value_or(-99) << " " << c.maximum.value_or(-99);
        EXPECT_FALSE(range.band);
    }
}

TEST(PotLimits, AnObjectsNormalLimitsFallBackToItsExtendedOnesAndThoseToItsType) {
    tables_test::ItemGridWorld w;
    // One unsigned byte each.
    w.idle->setLimits(vorncom::Var(10.0), vorncom::Var(20.0));
    w.idle->setExtendedLimits(vorncom::Var(5.0), vorncom::Var(40.0));
    w.boost->setExtendedLimits(vorncom::Var(5.0), vorncom::Var(40.0));
    struct Case {
        const char* name;
        vorncom::MetaObject* object;
        std::pair<double, double> normal, extended;
    };
    const Case cases[] = {
        {"both pairs", w.idle, {10.0, 20.0}, {5.0, 40.0}},
        {"extended only", w.boost, {5.0, 40.0}, {5.0, 40.0}},
        {"neither: the byte's range", w.launch, {0.0, 255.0}, {0.0, 255.0}},
    };
    for (const Case& c : cases) {
        const PotObjectLimits limits = potObjectLimits(*c.object, &w.ecu);
        EXPECT_EQ(limits.normal, c.normal) << c.name;
        EXPECT_EQ(limits.extended, c.extended) << c.name;
    }
}

}  // namespace
