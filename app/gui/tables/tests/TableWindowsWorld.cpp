/*
 * Builds the definition, fills a calibration for it, hands both to the ECU object and opens the
 * session last; the destructor drops the session before it detaches the calibration.
 */
#include "app/gui/tables/tests/TableWindowsWorld.h"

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
    // The values are written little-endian before the session reads them;
    // the definition says so.
    d->setBigEndian(false);
    editors_test::addMainAndRam(*d);
    fuel = editors_test::addFuelMap(*d, editors_test::addRpmAndLoad(*d));
    calibration = vorncom::Calibration::create(d);
    editors_test::fillFuelMap(*fuel, *calibration);
    ecu.setVyn(d);
    ecu.setCalibration(calibration.get());
    session = std::make_unique<TestSession>(&ecu);
}

TableWindowsWorld::~TableWindowsWorld() {
    // The session works on the ECU object, so it goes before the calibration is taken from under
    // it.
    session.reset();
    ecu.setCalibration(nullptr);
}

double TableWindowsWorld::fuelReal(int column, int row) const {
    return editors_test::realAt(*fuel, column, row, &ecu);
}

void TableWindowsWorld::setFuelReal(int column, int row, double value) {
    // A failed ASSERT returns from this method alone; the calling test runs on with the failure
    // recorded.
    ASSERT_TRUE(editors_test::setRealAt(*fuel, column, row, value, &ecu));
}

}  // namespace tables_gui_test
