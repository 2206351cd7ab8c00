#pragma once
// The world the table windows' tests run in: a definition built in code
// with one map over two channels, a calibration in memory, the ECU session
// object over both and a session with a model manager.
//
// Memory: "Main" 0x1000 (1024 bytes, calibration), "Ram" 0x8000 (64 bytes).
// Map "Fuel" at 0x1000: 16 columns x 12 rows of 2-byte cells (x 0.1), its X
// axis 500 .. 8000 by 500 following channel "RPM", its Y axis 10 .. 120 by
// 10 following "Load"; every cell starts at raw 100 + column + 16 x row.

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/GuardedPtr.h"

#include <memory>

namespace tables_gui_test {

using TestSession = editors_test::TestSession;

struct TableWindowsWorld {
    TableWindowsWorld();
    ~TableWindowsWorld();

    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    vorncom::Map* fuel = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    std::unique_ptr<vorncom::Ecu> ecuObject;
    vorncom::Ecu& ecu;
    std::unique_ptr<TestSession> session;

    IMetaObjectModel* model(vorncom::MetaObject* object) const { return session->modelManager()->model(object); }
    double fuelReal(int column, int row) const;
    void setFuelReal(int column, int row, double value);
};

}  // namespace tables_gui_test
