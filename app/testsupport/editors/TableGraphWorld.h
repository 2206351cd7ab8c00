#pragma once
// A definition built in code for the 2D table graph's tests: "Curve" (three
// points over the breakpoints 0, 10, 40 following RPM), "Even" (five points
// 0 .. 4000), "Single" (one point), "Long" (120 points 1000 .. 2190), "Bent"
// (breakpoints 0, 20, 10: not monotonic) and the map "Grid" of 5 columns x
// 4 rows, every cell raw 10 x row + column. The display range of a table is
// set by the tests through the User range mode.

#include "app/base/browser/IMetaObjectModel.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"

#include <memory>
#include <vector>

namespace editors_test {

struct TableGraphWorld {
    TableGraphWorld() : definition(new vorncom::Vyn()) {
        vorncom::Vyn* d = definition.get();
        d->setName(vorn::String(L"TableGraphTest"));
        addMainAndRam(*d);
        inputs = addRpmAndLoad(*d);
        curve = addCurveTable(*d, inputs, L"Curve", 0x1000, {0.0, 10.0, 40.0});
        even = addCurveTable(*d, inputs, L"Even", 0x1010, {0.0, 1000.0, 2000.0, 3000.0, 4000.0});
        single = addCurveTable(*d, inputs, L"Single", 0x1020, {5.0});
        grid = addSizedMap(*d, inputs, L"Grid", 0x1100, 5, 4);
        std::vector<double> many;
        for (int i = 0; i < 120; ++i) many.push_back(1000.0 + 10.0 * i);
        longTable = addCurveTable(*d, inputs, L"Long", 0x1200, many);
        bent = addCurveTable(*d, inputs, L"Bent", 0x1300, {0.0, 20.0, 10.0});
        calibration = vorncom::Calibration::create(d);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 5; ++c)
                grid->setRaw(vorncom::Var(uint16_t(10 * r + c)), vorncom::SiteIndex{uint32_t(c), uint32_t(r)}, 1,
                             calibration.get());
        session = std::make_unique<TestSession>(&ecu);
    }
    ~TableGraphWorld() {
        session.reset();
        ecu.setCalibration(nullptr);
    }
    IMetaObjectModel* model(vorncom::MetaObject* object) const { return session->modelManager()->model(object); }
    // A real value into point i of a table.
    void setPoint(vorncom::MetaObject* table, int i, double value) {
        table->setReal(vorncom::Var(value), vorncom::SiteIndex{uint32_t(i)}, 1, calibration.get());
    }
    double point(vorncom::MetaObject* table, int i) const {
        vorncom::Var v;
        table->getReal(v, vorncom::SiteIndex{uint32_t(i)}, nullptr, calibration.get());
        return v.toDouble();
    }
    // The display range of the model fixed at minimum .. maximum.
    static void userRange(IMetaObjectModel* model, double minimum, double maximum) {
        model->setDisplayRangeMode(5);
        model->setDisplayMinimum(vorncom::Var(minimum));
        model->setDisplayMaximum(vorncom::Var(maximum));
        model->updateDisplayRange();
    }

    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    RpmAndLoad inputs;
    vorncom::Table* curve = nullptr;
    vorncom::Table* even = nullptr;
    vorncom::Table* single = nullptr;
    vorncom::Map* grid = nullptr;
    vorncom::Table* longTable = nullptr;
    vorncom::Table* bent = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu;
    std::unique_ptr<TestSession> session;
};

}  // namespace editors_test
