#pragma once
// The live correction handler of a log map. The logging subsystem, which
// sits above the object models, supplies it through a factory it registers
// at start-up; while none is registered a log map's model has no handler
// and every caller goes without. GUI thread only.

#include "framework/core/Signal.h"

#include <functional>
#include <memory>

namespace vorn {
class Archive;
}
namespace vorncom {
class ICalibration;
class LogMap;
}  // namespace vorncom

class LogMapHandler {
public:
    virtual ~LogMapHandler() = default;
    // Switches the handler on or off; a repeated state changes nothing.
    virtual void setActive(bool on) = 0;
    virtual bool isActive() const = 0;
    // The handler's own settings, inside the element the caller opened.
    virtual void serialize(vorn::Archive& archive) = 0;

    // A corrected cell (x, y); negative for the whole map.
    vorn::Signal<int, int> cellChanged;
};

using LogMapHandlerFactory =
    std::function<std::unique_ptr<LogMapHandler>(vorncom::LogMap&, vorncom::ICalibration&)>;

// An empty factory unregisters; handlers made before stay.
void setLogMapHandlerFactory(LogMapHandlerFactory factory);
// Null without a registered factory, or when it makes none.
std::unique_ptr<LogMapHandler> makeLogMapHandler(vorncom::LogMap& map, vorncom::ICalibration& calibration);
