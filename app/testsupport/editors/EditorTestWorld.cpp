/*
 * Builds the parts of a test definition in code and reads or writes single sites through a
 * calibration. Each object is created for its definition and appended to one of its lists. Axes
 * and log maps refer to other objects by their index in the definition, so channels are added
 * before the maps and tables that follow them. The session here owns its model manager but holds
 * the ECU as a plain pointer.
 */
#include "app/testsupport/editors/EditorTestWorld.h"

#include "ecu/definition/Axis.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"

#include <vector>

namespace editors_test {

using vorncom::EcuDataRef;
using vorncom::SiteIndex;
using vorncom::Var;

// The manager receives a session still under construction. m_ecu is declared before m_manager, so
// ecu() already answers correctly at that point.
TestSession::TestSession(vorncom::Ecu* ecu) : m_ecu(ecu), m_manager(std::make_unique<ModelManager>(this)) {}

// reset() clears the pointer before it deletes, so modelManager() answers null while the manager's
// destructor runs.
TestSession::~TestSession() { m_manager.reset(); }

// The old manager is destroyed before the new one is built, so the two never share the session. A
// manager pointer fetched earlier dangles after this.
void TestSession::replaceManager() {
    m_manager.reset();
    m_manager = std::make_unique<ModelManager>(this);
}

// With the default 1024 bytes Main spans 0x1000 to 0x13FF. The Fuel map at 0x1000 takes 16 x 12 x
// 2 = 384 bytes of it, up to 0x117F.
void addMainAndRam(vorncom::Vyn& d, uint32_t mainSize) {
    d.regions().append(new vorncom::Region(&d, mainSize, EcuDataRef{0x1000, 1, 0},
                                           EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, vorn::String(L"Main"), 0));
    d.regions().append(new vorncom::Region(&d, 64, EcuDataRef{0x8000, 1, 0}, EcuDataRef{vorncom::kNoEcuAddress, 1, 0},
                                           vorn::String(L"Ram"), 5));
}

// Both default addresses lie in the Ram region, which spans 0x8000 to 0x803F.
RpmAndLoad addRpmAndLoad(vorncom::Vyn& d) {
    return addRpmAndLoad(d, 0x8000, 0x8002);
}

RpmAndLoad addRpmAndLoad(vorncom::Vyn& d, uint32_t rpmAddress, uint32_t loadAddress) {
    RpmAndLoad inputs;
    inputs.rpm = static_cast<vorncom::Parameter*>(
        d.channels().append(new vorncom::Parameter(&d, vorn::String(L"RPM"), {rpmAddress, 2, 0})));
    inputs.load = static_cast<vorncom::Parameter*>(
        d.channels().append(new vorncom::Parameter(&d, vorn::String(L"Load"), {loadAddress, 2, 0})));
    return inputs;
}

// The fixed offset is the distance between neighbouring sites, so the last site is start + (count
// - 1) x step: 12 sites from 10 by 10 end at 10 + 11 x 10 = 120.
void computedAxis(vorncom::Axis& axis, int count, double start, double step) {
    axis.setCount(count);
    axis.setFixedStart(Var(start));
    axis.setFixedOffset(Var(step));
}

vorncom::Map* addFuelMap(vorncom::Vyn& d, const RpmAndLoad& inputs, uint32_t address) {
    auto* fuel =
        static_cast<vorncom::Map*>(d.maps().append(new vorncom::Map(&d, vorn::String(L"Fuel"), {address, 2, 0})));
    computedAxis(fuel->xAxis(), 16, 500.0, 500.0);
    // A null channel leaves the axis without a source.
    if (inputs.rpm) fuel->xAxis().setSourceIndex(inputs.rpm->vynIndex());
    computedAxis(fuel->yAxis(), 12, 10.0, 10.0);
    if (inputs.load) fuel->yAxis().setSourceIndex(inputs.load->vynIndex());
    fuel->setMultiplier(Var(0.1));
    fuel->setFloatingPoint(true);
    return fuel;
}

vorncom::Map* addSizedMap(vorncom::Vyn& d, const RpmAndLoad& inputs, const wchar_t* name, uint32_t address,
                          int columns, int rows) {
    auto* map =
        static_cast<vorncom::Map*>(d.maps().append(new vorncom::Map(&d, vorn::String(name), {address, 2, 0})));
    // Five columns run from 500 to 2500; four rows run from 10 to 40.
    computedAxis(map->xAxis(), columns, 500.0, 500.0);
    if (inputs.rpm) map->xAxis().setSourceIndex(inputs.rpm->vynIndex());
    computedAxis(map->yAxis(), rows, 10.0, 10.0);
    if (inputs.load) map->yAxis().setSourceIndex(inputs.load->vynIndex());
    map->setMultiplier(Var(0.1));
    map->setFloatingPoint(true);
    return map;
}

vorncom::Table* addCurveTable(vorncom::Vyn& d, const RpmAndLoad& inputs, const wchar_t* name, uint32_t address,
                              const std::vector<double>& breakpoints) {
    auto* table =
        static_cast<vorncom::Table*>(d.tables().append(new vorncom::Table(&d, vorn::String(name), {address, 2, 0})));
    std::vector<Var> points;
    // The points keep the order given and are not sorted, so a list such as 0, 20, 10 stays
    // non-monotonic.
    for (double b : breakpoints) points.emplace_back(b);
    table->xAxis().setCount(int(breakpoints.size()));
    table->xAxis().setBreakpoints(std::move(points));
    if (inputs.rpm) table->xAxis().setSourceIndex(inputs.rpm->vynIndex());
    table->setMultiplier(Var(0.1));
    table->setFloatingPoint(true);
    return table;
}

LambdaLogMap addLambdaLogMap(vorncom::Vyn& d, const vorncom::Map& baseMap) {
    LambdaLogMap out;
    out.afr = static_cast<vorncom::Parameter*>(
        d.channels().append(new vorncom::Parameter(&d, vorn::String(L"AFR"), {0x8004, 2, 0})));
    out.coolant = static_cast<vorncom::Parameter*>(
        d.channels().append(new vorncom::Parameter(&d, vorn::String(L"Coolant"), {0x8006, 2, 0})));
    out.logMap = static_cast<vorncom::LogMap*>(d.logMaps().append(new vorncom::LogMap(&d, vorn::String(L"Lambda"))));
    // Indices are stored, not pointers, so the base map must already be in this definition.
    // Coolant is added to the channels but not linked to the log map.
    out.logMap->baseMapIndex = baseMap.vynIndex();
    out.logMap->logParam = out.afr->vynIndex();
    return out;
}

void fillFuelMap(vorncom::Map& fuel, vorncom::ICalibration& calibration, uint32_t mainSize) {
    std::vector<uint8_t> blank(mainSize, 0);
    // Clearing comes before the cells are set; the other way round it would wipe them.
    calibration.writeWithState(EcuDataRef{0x1000, mainSize, 0}, blank.data(), nullptr, 1);
    // The loops assume a map of 16 columns and 12 rows, and give each cell its own value. Column
    // 3, row 2 gets raw 100 + 3 + 32 = 135, which is 13.5 at the 0.1 multiplier; the last cell
    // gets 291.
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c)
            fuel.setRaw(Var(uint16_t(100 + c + 16 * r)), SiteIndex{uint32_t(c), uint32_t(r)}, 1, &calibration);
}

// Column and row must not be negative: the cast to uint32_t would turn -1 into 4294967295.
double realAt(const vorncom::MetaObject& object, int column, int row, vorncom::ICalibration* calibration) {
    Var v;
    object.getReal(v, SiteIndex{uint32_t(column), uint32_t(row)}, nullptr, calibration);
    return v.toDouble();
}

// Takes the real value, not the raw one: 13.5 for a Fuel cell of raw 135. The result of setReal is
// passed on for the test to check.
bool setRealAt(const vorncom::MetaObject& object, int column, int row, double value,
               vorncom::ICalibration* calibration) {
    return object.setReal(Var(value), SiteIndex{uint32_t(column), uint32_t(row)}, 1, calibration);
}

}  // namespace editors_test
