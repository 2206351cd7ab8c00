#pragma once
// A session over a small definition (one map, "Fuel") and an empty
// calibration in memory, with a model manager: enough for views to archive
// and find their models.

#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/GuardedPtr.h"

#include <memory>

namespace graphs_test {

using ReferenceSession = editors_test::TestSession;

struct ReferenceWorld {
    ReferenceWorld() : definition(new vorncom::Vyn()) {
        vorncom::Vyn* d = definition.get();
        d->setName(vorn::String(L"GraphsTest"));
        d->regions().append(new vorncom::Region(d, 256, vorncom::EcuDataRef{0x1000, 1, 0},
                                                vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, vorn::String(L"Main"), 0));
        fuel = static_cast<vorncom::Map*>(d->maps().append(new vorncom::Map(d, vorn::String(L"Fuel"), {0x1000, 1, 0})));
        fuel->xAxis().setCount(4);
        fuel->yAxis().setCount(3);
        calibration = vorncom::Calibration::create(d);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        session = std::make_unique<ReferenceSession>(&ecu);
    }
    ~ReferenceWorld() {
        session.reset();
        ecu.setCalibration(nullptr);
    }
    ModelManager& manager() const { return *session->modelManager(); }
    IMetaObjectModel* model(vorncom::MetaObject* object) const { return manager().model(object); }

    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    vorncom::Map* fuel = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu;
    std::unique_ptr<ReferenceSession> session;
};

}  // namespace graphs_test
