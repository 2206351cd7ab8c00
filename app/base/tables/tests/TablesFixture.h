#pragma once
// The world the table-core tests run in: a definition built in code, a
// stored calibration written into a temporary folder and read back through
// the store library, the ECU session object over both and a session with a
// model manager.
//
// Memory: "Main" 0x1000 (1024 bytes, calibration), "Ram" 0x8000 (64 bytes).
// Channels "RPM" at 0x8000 and "Load" at 0x8002 (2 bytes each, x 1).
// Map "Fuel" at 0x1000: 16 columns x 12 rows of 2-byte cells (x 0.1), its X
// axis 500 .. 8000 by 500 following "RPM", its Y axis 10 .. 120 by 10
// following "Load"; every cell starts at raw 100 + column + 16 x row.
// Table "Boost" at 0x1200: 8 one-byte cells over the breakpoints 0, 1000,
// 2000, 4000, 5000, 6000, 7000, 8000 (a list of its own).
// Table "Flow" at 0x1210: 8 one-byte cells on a computed axis (0 by 1),
// scaled by a function table (raw 0 .. 255 to 0 .. 100, rising).
// Map "Trim" at 0x1300: 4 x 3 one-byte cells, attribute "invert_lookup_y",
// both axes computed; column 0 holds 5, 15, 25 down the rows.
// Log map "Lambda" over "Fuel", and log map "Oxygen Feedback 1" over
// "Fuel", both with no cells logged yet.

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/browser/MetaObjectModel.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/core/GuardedPtr.h"
#include "framework/testsupport/TempFolder.h"

#include <memory>

namespace tables_test {

using TestSession = editors_test::TestSession;

struct TablesWorld {
    TablesWorld();
    ~TablesWorld();

    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    vorncom::Parameter* rpm = nullptr;
    vorncom::Parameter* load = nullptr;
    vorncom::Map* fuel = nullptr;
    vorncom::Table* boost = nullptr;
    vorncom::Table* flow = nullptr;
    vorncom::Map* trim = nullptr;
    vorncom::LogMap* lambda = nullptr;
    vorncom::LogMap* oxygen = nullptr;

    vorn::testing_support::TempFolder folder{"tables-test"};
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    std::unique_ptr<vorncom::Ecu> ecuObject;
    vorncom::Ecu& ecu;
    std::unique_ptr<TestSession> session;

    ModelManager& manager() const { return *session->modelManager(); }
    IMetaObjectModel* model(vorncom::MetaObject* object) const { return manager().model(object); }
    // A logged cell of a log map: its reading, its fractional weight and
    // its target.
    void logCell(vorncom::LogMap* map, int x, int y, float value, float weight, double target);
    void setTarget(vorncom::LogMap* map, int x, int y, double target);
    double fuelReal(int column, int row) const;
    void setFuelReal(int column, int row, double value);
};

}  // namespace tables_test
