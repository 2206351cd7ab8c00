#pragma once
// A comms factory that also makes the comms engine of its connections: the
// engine it makes keeps a shared reference to the factory, so the factory
// has to be owned through a shared pointer.

#include "ecu/comms/engine/CommsFactory.h"
#include "ecu/comms/engine/VornComms.h"

#include <memory>

namespace vorncom {

class VornCommsFactory : public CommsFactory, public std::enable_shared_from_this<VornCommsFactory> {
public:
    // A new engine bound to this factory and the settings. Throws
    // std::bad_weak_ptr when the factory is not held by a shared pointer.
    virtual std::unique_ptr<comms::VornComms> createComms(const EngineSettings& settings) {
        return std::make_unique<comms::VornComms>(settings, shared_from_this());
    }
};

}  // namespace vorncom
