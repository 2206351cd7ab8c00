#pragma once
// A watch on one live channel of the loaded definition: after each read of
// the channel the watcher hands its value on; a channel that goes away
// reads as no value. The mediator follows the ECU's secured bit and its
// checksum-error flag through two of them. The live-value layer above
// implements the watch and registers its factory; without a factory the
// mediator watches nothing.

#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vorncom {
class Ecu;
class Vyn;
}  // namespace vorncom

class ChannelValueWatch {
public:
    using ReadSlot = std::function<void(std::optional<int64_t> value)>;
    virtual ~ChannelValueWatch() = default;
    // Watches the definition's channel of that name (looked up as the
    // definition's name lookup does); false, and nothing watched, when the
    // definition has no such channel.
    virtual bool bind(vorncom::Vyn& definition, const vorn::String& channelName, ReadSlot afterRead) = 0;
    virtual void unbind() = 0;
};

// A watch reads the channel live from that ECU's comms.
using ChannelValueWatchFactory = std::function<std::unique_ptr<ChannelValueWatch>(vorncom::Ecu* ecu)>;
void setChannelValueWatchFactory(ChannelValueWatchFactory factory);
// A new watch, or null without a factory.
std::unique_ptr<ChannelValueWatch> makeChannelValueWatch(vorncom::Ecu* ecu);

// The program's watch: the channel's raw value, each time its live bytes
// arrive over the ECU's data listeners.
std::unique_ptr<ChannelValueWatch> makeLiveChannelValueWatch(vorncom::Ecu* ecu);
// Makes the program's watch the factory.
void installLiveChannelValueWatch();
