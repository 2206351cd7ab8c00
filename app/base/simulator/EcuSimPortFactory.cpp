/*
 * Makes a proxy port on the main thread and hands it to the asking thread through one atomic
 * pointer. createPort runs createProxy directly or through the request signal, then swaps the
 * pointer for null, so ownership leaves only once. A proxy still in the pointer when the next one
 * is made, or when the factory goes, is deleted.
 */
#include "app/base/simulator/EcuSimPortFactory.h"

#include "app/base/simulator/EcuSimulation.h"
#include "ecu/comms/ports/PortProxy.h"
#include "framework/core/MessageDelegate.h"

#include <wx/thread.h>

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

EcuSimPortFactory::EcuSimPortFactory() : EcuSimPortFactory(Settings()) {}

EcuSimPortFactory::EcuSimPortFactory(const Settings& settings) : m_settings(settings) {
    m_createRequest.connect([this] { createProxy(); }, this);
}

EcuSimPortFactory::~EcuSimPortFactory() { release(); }

void EcuSimPortFactory::setStarter(Starter starter) {
    std::lock_guard lock(starterLock());
    starterSlot() = std::move(starter);
}

std::unique_ptr<comms::Port> EcuSimPortFactory::createPort() {
    if (wxThread::IsMain())
        createProxy();
    else
        // A send that times out leaves the delegate queued after this
        // factory is gone: it reaches the factory only while it lives.
        vorn::sendDelegate([request = vorn::SignalProxy<>(m_createRequest)] { request(); });
    return std::unique_ptr<comms::Port>(m_created.exchange(nullptr));
}

void EcuSimPortFactory::createProxy() {
    release();
    EcuSimulation* simulation = EcuSimulation::instance(0);
    if (!simulation->isRunning()) {
        // The starter is copied under the lock and called after the lock is released, so a starter
        // that itself calls setStarter does not deadlock.
        Starter starter;
        {
            std::lock_guard lock(starterLock());
            starter = starterSlot();
        }
        if (starter) starter(*simulation);
    }
    m_created.store(new comms::PortProxy(simulation));
}

void EcuSimPortFactory::release() { delete m_created.exchange(nullptr); }

}  // namespace vorncom
