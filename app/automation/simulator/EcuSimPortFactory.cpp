/*
 * Hands out simulator ports as proxies over simulation instance 0, running the registered starter
 * first when that simulation is not running yet.
 */
#include "app/automation/simulator/EcuSimPortFactory.h"

#include "app/automation/simulator/EcuSimulation.h"
#include "ecu/comms/ports/PortProxy.h"

#include <mutex>

namespace vorncom {
namespace {

std::mutex& starterLock() {
    static std::mutex lock;
    return lock;
}

EcuSimPortFactory::Starter& starterSlot() {
    static EcuSimPortFactory::Starter starter;
    return starter;
}

}  // namespace

void EcuSimPortFactory::setStarter(Starter starter) {
    std::lock_guard lock(starterLock());
    starterSlot() = std::move(starter);
}

std::unique_ptr<comms::Port> EcuSimPortFactory::createPort() {
    EcuSimulation* simulation = EcuSimulation::instance(0);
    if (!simulation->isRunning()) {
        Starter starter;
        {
            // The starter is copied under the lock and called after its release, so a starter that
            // itself calls setStarter does not block on this mutex.
            std::lock_guard lock(starterLock());
            starter = starterSlot();
        }
        if (starter) starter(*simulation);
    }
    return std::make_unique<comms::PortProxy>(simulation);
}

}  // namespace vorncom
