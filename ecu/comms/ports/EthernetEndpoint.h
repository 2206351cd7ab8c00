#pragma once
// Where the Ethernet port connects unless the port settings say otherwise.
// Lives with the ports, below every settings layer, so that the window-free
// settings store can name it.

#include "framework/core/String.h"

#include <cstdint>

namespace vorncom::comms {

struct EthernetEndpoint {
    vorn::String host;
    uint16_t port;
};

inline const EthernetEndpoint& defaultEthernetEndpoint() {
    static const EthernetEndpoint endpoint{vorn::String("127.0.0.1"), 37373};
    return endpoint;
}

}  // namespace vorncom::comms
