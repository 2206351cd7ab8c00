#pragma once
// What the tests of the object models, the table core, the graphs and their
// windows share: a session that owns a model manager over an ECU session
// object, and the pieces of the definition most of them build in code (the
// calibration and live memory, the RPM and Load channels, the 16 x 12 Fuel
// map over them).

#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "framework/core/GuardedPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorncom {
class Axis;
class Ecu;
class ICalibration;
class LogMap;
class Map;
class MetaObject;
class Parameter;
class Table;
class Vyn;
}  // namespace vorncom

namespace editors_test {

class TestSession : public vorn::GuardedObject, public ObjectModelSession {
public:
    explicit TestSession(vorncom::Ecu* ecu);
    ~TestSession() override;
    vorncom::Ecu* ecu() const override { return m_ecu; }
    ModelManager* modelManager() const override { return m_manager.get(); }
    // A second manager over the same session (the layout-archive tests).
    void replaceManager();

private:
    vorncom::Ecu* m_ecu;
    std::unique_ptr<ModelManager> m_manager;
};

// "Main" at 0x1000 (mainSize bytes, calibration memory) and "Ram" at 0x8000
// (64 bytes, live memory, kind 5).
void addMainAndRam(vorncom::Vyn& definition, uint32_t mainSize = 1024);

// The channels "RPM" at 0x8000 and "Load" at 0x8002, 2 bytes each.
struct RpmAndLoad {
    vorncom::Parameter* rpm = nullptr;
    vorncom::Parameter* load = nullptr;
};
RpmAndLoad addRpmAndLoad(vorncom::Vyn& definition);
// The same two channels at the given addresses.
RpmAndLoad addRpmAndLoad(vorncom::Vyn& definition, uint32_t rpmAddress, uint32_t loadAddress);

// count sites from start, step apart.
void computedAxis(vorncom::Axis& axis, int count, double start, double step);

// "Fuel" at the address: 16 columns x 12 rows of 2-byte cells (x 0.1), its
// X axis 500 .. 8000 by 500 following RPM, its Y axis 10 .. 120 by 10
// following Load.
vorncom::Map* addFuelMap(vorncom::Vyn& definition, const RpmAndLoad& inputs, uint32_t address = 0x1000);

// A map of columns x rows 2-byte cells (x 0.1) at the address, its X axis
// 500 by 500 following RPM and its Y axis 10 by 10 following Load.
vorncom::Map* addSizedMap(vorncom::Vyn& definition, const RpmAndLoad& inputs, const wchar_t* name, uint32_t address,
                          int columns, int rows);

// A table of 2-byte cells (x 0.1) at the address over the given
// breakpoints (a fixed list), its axis following RPM when given.
vorncom::Table* addCurveTable(vorncom::Vyn& definition, const RpmAndLoad& inputs, const wchar_t* name,
                              uint32_t address, const std::vector<double>& breakpoints);

// The channels "AFR" at 0x8004 and "Coolant" at 0x8006 (2 bytes each) and
// the log map "Lambda" over the base map, logging AFR.
struct LambdaLogMap {
    vorncom::Parameter* afr = nullptr;
    vorncom::Parameter* coolant = nullptr;
    vorncom::LogMap* logMap = nullptr;
};
LambdaLogMap addLambdaLogMap(vorncom::Vyn& definition, const vorncom::Map& baseMap);

// Zeros mainSize bytes from 0x1000, then sets every Fuel cell to raw
// 100 + column + 16 x row.
void fillFuelMap(vorncom::Map& fuel, vorncom::ICalibration& calibration, uint32_t mainSize = 1024);

// A site's real value through the calibration, and a write of one.
double realAt(const vorncom::MetaObject& object, int column, int row, vorncom::ICalibration* calibration);
bool setRealAt(const vorncom::MetaObject& object, int column, int row, double value,
               vorncom::ICalibration* calibration);

}  // namespace editors_test
