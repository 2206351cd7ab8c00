/*
 * Builds the definition, calibration and ECU first and the session over them last, then takes them
 * apart from the session down. Tests reach the map through the spark pointer and compare cell
 * values through real().
 */
#include "app/gui/graphs/tests/GraphWindowsWorld.h"

#include "ecu/definition/Region.h"

namespace graphs_gui_test {

using vorncom::EcuDataRef;
using vorncom::SiteIndex;
using vorncom::Var;

GraphWindowsWorld::GraphWindowsWorld()
    : definition(new vorncom::Vyn()), ecuObject(std::make_unique<vorncom::Ecu>()), ecu(*ecuObject) {
    vorncom::Vyn* d = definition.get();
    d->setName(vorn::String(L"GraphWindows"));
    // The values are written little-endian before the session reads them;
    // the definition says so.
    d->setBigEndian(false);
    // The region spans 1024 bytes from 0x1000, of which the map's 8 x 6 two-byte cells take 96.
    d->regions().append(new vorncom::Region(d, 1024, EcuDataRef{0x1000, 1, 0}, EcuDataRef{vorncom::kNoEcuAddress, 1, 0},
                                            vorn::String(L"Main"), 0));
    spark = static_cast<vorncom::Map*>(d->maps().append(new vorncom::Map(d, vorn::String(L"Spark"), {0x1000, 2, 0})));
    spark->xAxis().setCount(kColumns);
    spark->xAxis().setFixedStart(Var(1000.0));
    spark->xAxis().setFixedOffset(Var(1000.0));
    spark->yAxis().setCount(kRows);
    spark->yAxis().setFixedStart(Var(20.0));
    spark->yAxis().setFixedOffset(Var(20.0));
    spark->setMultiplier(Var(0.1));
    spark->setFloatingPoint(true);

    calibration = vorncom::Calibration::create(d);
    std::vector<uint8_t> blank(1024, 0);
    calibration->writeWithState(EcuDataRef{0x1000, 1024, 0}, blank.data(), nullptr, 1);
    // The last cell, column 7 and row 5, gets raw 100 + 70 + 100 = 270, which the multiplier turns
    // into 27.0.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            spark->setRaw(Var(uint16_t(100 + 10 * c + 20 * r)), SiteIndex{uint32_t(c), uint32_t(r)}, 1,
                          calibration.get());
    ecu.setVyn(d);
    ecu.setCalibration(calibration.get());
    session = std::make_unique<TestSession>(&ecu);
}

GraphWindowsWorld::~GraphWindowsWorld() {
    // The session works on the ECU, so it goes first; the ECU then lets go of the calibration
    // before the members are destroyed.
    session.reset();
    ecu.setCalibration(nullptr);
}

double GraphWindowsWorld::real(int column, int row) const {
    Var v;
    spark->getReal(v, SiteIndex{uint32_t(column), uint32_t(row)}, nullptr, &ecu);
    return v.toDouble();
}

}  // namespace graphs_gui_test
