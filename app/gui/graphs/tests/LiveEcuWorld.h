#pragma once
// The world of the graph views' end-to-end tests: the fixture's definition
// with the test's input channels and the object its view shows, opened on
// the simulated ECU as the application opens it, and a session with a
// model manager over that ECU.

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <chrono>
#include <functional>

namespace graphs_gui_test {

struct LiveEcuWorld {
    // Adds the input channels (into inputs) and the shown object to the
    // fixture's definition before the ECU is made; the object.
    using Build = std::function<vorncom::MetaObject*(vorncom::Vyn& definition, editors_test::RpmAndLoad& inputs)>;

    explicit LiveEcuWorld(const Build& build)
        : definition(vorncom::simfixture::makeDefinition()),
          object(build(*definition, inputs)),
          sim(definition),
          session(&sim.ecu()) {}
    ~LiveEcuWorld() { sim.api().disconnect(true); }
    LiveEcuWorld(const LiveEcuWorld&) = delete;
    LiveEcuWorld& operator=(const LiveEcuWorld&) = delete;

    vorncom::CommsApi& facade() { return sim.api(); }
    vorncom::Comms& engine() { return *sim.api().engine(); }
    IMetaObjectModel* model() { return session.modelManager()->model(object); }
    // Writes a channel's raw value into the simulated ECU and waits for it.
    bool write(vorncom::Parameter* channel, int raw) {
        const uint64_t id = sim.queueWrite(*channel, raw);
        return vorn::testing_support::runLoopUntil([&] { return sim.mediator.finished(id); },
                                                   std::chrono::seconds(10));
    }

    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    editors_test::RpmAndLoad inputs;
    vorncom::MetaObject* object = nullptr;
    vorncom::simfixture::SimEcu sim;
    editors_test::TestSession session;
};

}  // namespace graphs_gui_test
