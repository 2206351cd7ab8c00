/*
 * Builds a small ECU definition in code, gives its tables and maps known raw values, and passes
 * them through a saved calibration file before a session is opened on them. The constructor works
 * in a fixed order: definition objects, raw values, save and reload, then ECU, and the session
 * last. The helpers change or read the finished world through the ECU and the reloaded
 * calibration.
 */
#include "app/base/tables/tests/TablesFixture.h"

#include "ecu/definition/FunctionTable.h"
#include "ecu/definition/Region.h"

#include <gtest/gtest.h>

namespace tables_test {

using vorncom::EcuDataRef;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

vorn::String pathText(const std::string& path) { return vorn::String(wxString::FromUTF8(path.c_str())); }

using editors_test::computedAxis;

}  // namespace

// The reference ecu binds to *ecuObject, so ecuObject has to stay declared ahead of it in the
// struct.
TablesWorld::TablesWorld() : definition(new vorncom::Vyn()), ecuObject(std::make_unique<vorncom::Ecu>()), ecu(*ecuObject) {
    vorncom::Vyn* d = definition.get();
    d->setName(vorn::String(L"TablesTest"));
    // The world's memory lies little-endian (the values written before the
    // session reads them); the definition says so, as its objects read it.
    d->setBigEndian(false);
    editors_test::addMainAndRam(*d);
    const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*d);
    rpm = inputs.rpm;
    load = inputs.load;
    fuel = editors_test::addFuelMap(*d, inputs);

    boost = static_cast<vorncom::Table*>(d->tables().append(new vorncom::Table(d, vorn::String(L"Boost"), {0x1200, 1, 0})));
    boost->xAxis().setCount(8);
    // The list skips 3000, so an index is not simply the value divided by 1000: 4000 sits at index
    // 3.
    boost->xAxis().setBreakpoints({Var(0.0), Var(1000.0), Var(2000.0), Var(4000.0), Var(5000.0), Var(6000.0),
                                   Var(7000.0), Var(8000.0)});

    flow = static_cast<vorncom::Table*>(d->tables().append(new vorncom::Table(d, vorn::String(L"Flow"), {0x1210, 1, 0})));
    computedAxis(flow->xAxis(), 8, 0.0, 1.0);
    vorn::RCPtr<vorncom::FunctionTable> function(new vorncom::FunctionTable());
    // The slope changes between points (10 over the first 64 raw steps, 30 over the next 64), so
    // no single factor can stand in for this table.
    function->entries = {{Var(0.0), Var(0.0)}, {Var(64.0), Var(10.0)}, {Var(128.0), Var(40.0)}, {Var(255.0), Var(100.0)}};
    function->updateRanges();
    flow->setFunctionTable(function.get());

    trim = static_cast<vorncom::Map*>(d->maps().append(new vorncom::Map(d, vorn::String(L"Trim"), {0x1300, 1, 0})));
    computedAxis(trim->xAxis(), 4, 0.0, 1.0);
    computedAxis(trim->yAxis(), 3, 0.0, 1.0);
    trim->setAttribute(vorn::String(L"invert_lookup_y"), vorn::String(L"1"));

    lambda = static_cast<vorncom::LogMap*>(d->logMaps().append(new vorncom::LogMap(d, vorn::String(L"Lambda"))));
    // The link to the base map is an index, not a pointer, so it is taken after the fuel map has
    // joined the definition.
    lambda->baseMapIndex = fuel->vynIndex();
    oxygen = static_cast<vorncom::LogMap*>(
        d->logMaps().append(new vorncom::LogMap(d, vorn::String(L"Oxygen Feedback 1"))));
    oxygen->baseMapIndex = fuel->vynIndex();

    // The values are written through the objects into a calibration that is
    // stored and read back, so the tests read what the store library kept.
    vorn::RefCountedGuardedPtr<vorncom::Calibration> written = vorncom::Calibration::create(d);
    editors_test::fillFuelMap(*fuel, *written);
    for (int i = 0; i < 8; ++i) boost->setRaw(Var(uint8_t(10 * i)), SiteIndex{uint32_t(i)}, 1, written.get());
    for (int i = 0; i < 8; ++i) flow->setRaw(Var(uint8_t(30 * i)), SiteIndex{uint32_t(i)}, 1, written.get());
    // Raw is 5 + 10 x row + column, so row 2, column 3 holds 28. SiteIndex takes the column first.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            trim->setRaw(Var(uint8_t(5 + 10 * r + c)), SiteIndex{uint32_t(c), uint32_t(r)}, 1, written.get());
    const vorn::String path = pathText(folder.str() + "/values.cal");
    // ADD_FAILURE records the error and carries on; the ASSERT macros return from the function,
    // which a constructor does not allow.
    if (written->save(path) != vorncom::kCalibrationOk) ADD_FAILURE() << "the calibration was not saved";
    // A second calibration object is filled from the file, so nothing left in the written one can
    // reach the tests.
    calibration = vorncom::Calibration::create(d);
    if (calibration->loadFile(path, 0) != vorncom::kCalibrationOk) ADD_FAILURE() << "the calibration was not read";

    ecu.setVyn(d);
    ecu.setCalibration(calibration.get());
    session = std::make_unique<TestSession>(&ecu);
}

TablesWorld::~TablesWorld() {
    // The session was given a pointer to the ECU, so it goes first, and the ECU then lets go of
    // the calibration.
    session.reset();
    ecu.setCalibration(nullptr);
}

// A failed ASSERT here leaves only this helper; the calling test runs on.
void TablesWorld::logCell(vorncom::LogMap* map, int x, int y, float value, float weight, double target) {
    vorncom::LogMapCells* cells = calibration->logMapCells(map, true);
    ASSERT_TRUE(cells && cells->contains(x, y)) << "no log-map cell " << x << ", " << y;
    ASSERT_TRUE(calibration->setLogMapCell(map, x, y, value, 0, 0));
    // Set after setLogMapCell, so this weight stands whatever that call stored.
    cells->weight[cells->index(x, y)] = weight;
    setTarget(map, x, y, target);
}

void TablesWorld::setTarget(vorncom::LogMap* map, int x, int y, double target) {
    ASSERT_TRUE(calibration->setLogMapTarget(map, x, y, Var(target)));
}

// Gives the scaled value, not the raw one: column 2, row 1 starts at raw 118 and reads as 11.8.
double TablesWorld::fuelReal(int column, int row) const { return editors_test::realAt(*fuel, column, row, &ecu); }

void TablesWorld::setFuelReal(int column, int row, double value) {
    ASSERT_TRUE(editors_test::setRealAt(*fuel, column, row, value, &ecu));
}

}  // namespace tables_test
