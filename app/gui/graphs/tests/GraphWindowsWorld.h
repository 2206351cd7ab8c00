#pragma once
// The world the graph windows' tests run in: a definition built in code
// with one map, a calibration in memory, the ECU session object over both
// and a session with a model manager.
//
// Map "Spark" at 0x1000: 8 columns x 6 rows of 2-byte cells (x 0.1), its X
// axis 1000 .. 8000 by 1000, its Y axis 20 .. 120 by 20; every cell starts
// at raw 100 + 10 x column + 20 x row, so the surface rises to one corner.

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

namespace graphs_gui_test {

using TestSession = editors_test::TestSession;

struct GraphWindowsWorld {
    static constexpr int kColumns = 8;
    static constexpr int kRows = 6;

    GraphWindowsWorld();
    ~GraphWindowsWorld();

    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    vorncom::Map* spark = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    std::unique_ptr<vorncom::Ecu> ecuObject;
    vorncom::Ecu& ecu;
    std::unique_ptr<TestSession> session;

    IMetaObjectModel* model() const { return session->modelManager()->model(spark); }
    double real(int column, int row) const;
};

}  // namespace graphs_gui_test
