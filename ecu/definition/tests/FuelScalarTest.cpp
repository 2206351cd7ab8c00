#include "ecu/definition/FuelScalar.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Table.h"
#include "ecu/testsupport/definition/TestObjects.h"

#include <gtest/gtest.h>

using namespace vorncom;
using namespace vorncom::test;

namespace {

struct FuelDefinition : TestDefinition {
    Map* map;
    Option* mspb;
    Option* ld0mpc = nullptr;
    explicit FuelDefinition(bool withLoadOption, const char* mapUnits = "") {
        map = add(new Map(vyn.get(), vorn::String("Fuel"), {0x1020, 1, 0}));
        map->setUnits(vorn::units::UnitID(vorn::String(mapUnits), vorn::String()));
        map->xAxis().setCount(8);
        map->xAxis().setFixedStart(Var(1000.0));
        map->xAxis().setFixedOffset(Var(1000.0));
        map->yAxis().setCount(11);
        mspb = add(new Option(vyn.get(), vorn::String("Inj Microsec/Bit"), {0x1000, 1, 0}));
        if (withLoadOption) ld0mpc = add(new Option(vyn.get(), vorn::String("LD0MPC"), {0x1001, 1, 0}));
        attach();
        mspb->setRaw(Var(uint8_t(100)));
    }
};

double pw(const UserScalar& s, double x, uint32_t i0, uint32_t i1) {
    return s.apply(Var(x), SiteIndex{i0, i1}, nullptr).toDouble();
}

}  // namespace

TEST(FuelScalar, PulseWidthWithLoadCorrection) {
    FuelDefinition def(true);
    def.ld0mpc->setRaw(Var(uint8_t(128)));
    PulseWidthScalar s(def.vyn.get(), def.map);
    EXPECT_FALSE(s.isLinear());
    EXPECT_TRUE(s.isEnabled());
    EXPECT_EQ(s.plainName().ToStdString(), "Pulse Width");
    const struct {
        uint32_t load;
        double ms;
    } cases[] = {{0, 0.5 * 2.0}, {5, 0.75 * 2.0}, {10, 2.0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(pw(s, 20.0, 0, c.load), c.ms, 1e-12) << "20 bits of 100 us at load " << c.load;
        EXPECT_NEAR(s.applyInverse(Var(c.ms), SiteIndex{0, c.load}, nullptr).toDouble(), 20.0, 1e-9);
    }
    for (uint8_t raw : {uint8_t(0), uint8_t(255)}) {
        def.ld0mpc->setRaw(Var(raw));
        EXPECT_NEAR(pw(s, 20.0, 0, 0), 2.0, 1e-12) << "raw " << int(raw) << " leaves values alone";
    }
    EXPECT_EQ(s.dependency(6), def.ld0mpc);
    EXPECT_EQ(s.dependency(5), def.mspb) << "found without regard to case";
    EXPECT_EQ(s.dependency(7), nullptr);
}

TEST(FuelScalar, MapAlreadyInMillisecondsAndDutyCycle) {
    FuelDefinition ms(false, "MS");
    PulseWidthScalar same(ms.vyn.get(), ms.map);
    EXPECT_TRUE(same.mapInMilliseconds());
    EXPECT_DOUBLE_EQ(pw(same, 6.0, 0, 3), 6.0);
    DutyCycleScalar duty(ms.vyn.get(), ms.map, 1.0);
    EXPECT_DOUBLE_EQ(pw(duty, 6.0, 0, 0), 10.0) << "6 ms at 1000 rpm";
    EXPECT_DOUBLE_EQ(duty.applyInverse(Var(10.0), SiteIndex{0, 0}, nullptr).toDouble(), 6.0);
    EXPECT_DOUBLE_EQ(pw(duty, 6.0, 1, 0), 20.0) << "2000 rpm";

    FuelDefinition zero(false);
    zero.mspb->setRaw(Var(uint8_t(0)));
    PulseWidthScalar none(zero.vyn.get(), zero.map);
    EXPECT_DOUBLE_EQ(none.applyInverse(Var(3.0), SiteIndex{0, 0}, nullptr).toDouble(), 0.0);
}
