/*
 * Builds a small ECU definition with one 16 by 12 map, two channels as its axis sources and a
 * calibration filled with known values, then opens a session on that ECU. Tests address cells by
 * column and row, and both accessors go through the ECU and so reach the calibration set on it.
 * The ECU and the session are handed plain pointers to objects held here, so the order of setup
 * and teardown matters.
 */
#include "app/editors/tables/tests/TableWindowsWorld.h"

#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"

#include <gtest/gtest.h>

namespace tables_gui_test {

using vorncom::EcuDataRef;
using vorncom::SiteIndex;
using vorncom::Var;

TableWindowsWorld::TableWindowsWorld()
    : definition(new vorncom::Vyn()), ecuObject(std::make_unique<vorncom::Ecu>()), ecu(*ecuObject) {
    vorncom::Vyn* d = definition.get();
    d->setName(vorn::String(L"TableWindows"));
    d->regions().append(new vorncom::Region(d, 1024, EcuDataRef{0x1000, 1, 0}, EcuDataRef{vorncom::kNoEcuAddress, 1, 0},
                                            vorn::String(L"Main"), 0));
    d->regions().append(new vorncom::Region(d, 64, EcuDataRef{0x8000, 1, 0}, EcuDataRef{vorncom::kNoEcuAddress, 1, 0},
                                            vorn::String(L"Ram"), 5));
    auto* rpm = d->channels().append(new vorncom::Parameter(d, vorn::String(L"RPM"), {0x8000, 2, 0}));
    auto* load = d->channels().append(new vorncom::Parameter(d, vorn::String(L"Load"), {0x8002, 2, 0}));
    fuel = static_cast<vorncom::Map*>(d->maps().append(new vorncom::Map(d, vorn::String(L"Fuel"), {0x1000, 2, 0})));
    fuel->xAxis().setCount(16);
    fuel->xAxis().setFixedStart(Var(500.0));
    fuel->xAxis().setFixedOffset(Var(500.0));
    fuel->xAxis().setSourceIndex(rpm->vynIndex());
    fuel->yAxis().setCount(12);
    fuel->yAxis().setFixedStart(Var(10.0));
    fuel->yAxis().setFixedOffset(Var(10.0));
    fuel->yAxis().setSourceIndex(load->vynIndex());
    fuel->setMultiplier(Var(0.1));
    fuel->setFloatingPoint(true);

    calibration = vorncom::Calibration::create(d);
    // The zeroed block is as long as the Main region, 1024 bytes from 0x1000. The map's 192
    // uint16_t values need 384 of them.
    std::vector<uint8_t> blank(1024, 0);
    calibration->writeWithState(EcuDataRef{0x1000, 1024, 0}, blank.data(), nullptr, 1);
    // Gives each cell its own raw value: column 3 of row 2 holds 100 + 3 + 32 = 135, and the last
    // cell holds 291. A mixed-up column and row therefore shows in a test.
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c)
            fuel->setRaw(Var(uint16_t(100 + c + 16 * r)), SiteIndex{uint32_t(c), uint32_t(r)}, 1, calibration.get());
    ecu.setVyn(d);
    ecu.setCalibration(calibration.get());
    session = std::make_unique<TestSession>(&ecu);
}

TableWindowsWorld::~TableWindowsWorld() {
    // The session was built on the ECU's address, so it goes first. The ECU then drops its plain
    // calibration pointer before the members are destroyed.
    session.reset();
    ecu.setCalibration(nullptr);
}

double TableWindowsWorld::fuelReal(int column, int row) const {
    Var v;
    fuel->getReal(v, SiteIndex{uint32_t(column), uint32_t(row)}, nullptr, &ecu);
    return v.toDouble();
}

void TableWindowsWorld::setFuelReal(int column, int row, double value) {
    // A failed ASSERT leaves only this function: the test is marked as failed, but its body runs
    // on after the call.
    ASSERT_TRUE(fuel->setReal(Var(value), SiteIndex{uint32_t(column), uint32_t(row)}, 1, &ecu));
}

}  // namespace tables_gui_test
