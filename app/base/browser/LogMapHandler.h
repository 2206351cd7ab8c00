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

// How automapping changes the base map: by a percentage of the value or
// by an absolute amount.
enum class LogMapModMethod : int {
    Percentage = 0,
    Additive = 1,
};

class LogMapHandler {
public:
    virtual ~LogMapHandler() = default;

    // The automapping settings, as the control view edits them.
    double targetAccuracy = 0.1;
    double weightBeforeChange = 100.0;
    double modMultiplier = 1.0;
    double modOffset = 0.0;
    LogMapModMethod modMethod = LogMapModMethod::Percentage;
    double maxValueChangePositive = 10.0;
    double maxValueChangeNegative = 10.0;
    double maxPercentChangePositive = 50.0;
    double maxPercentChangeNegative = 50.0;
    // Modify the base map by itself whenever a site is ready.
    bool enabled = false;

    // The running figures of the current site: the weight captured there,
    // target minus averaged reading, the change of the base value the site
    // would receive, and that change in percent of the value first seen.
    double captureWeight = 0.0;
    double targetError = 0.0;
    double adjustment = 0.0;
    double adjustmentRawPercent = 0.0;

    virtual bool hasBaseMap() const { return false; }
    // Turns automapping on or off; only a handler with a base map takes
    // it, and one may refuse to turn it on. Whether it now is as asked.
    virtual bool setAutomapping(bool on) {
        if (hasBaseMap()) enabled = on;
        return enabled == on;
    }
    // Applies the current site's correction to the base map.
    virtual void applyOneAdjustment() {}
    // Drops the captured weight of every site, keeping the averages; the
    // log map's row count.
    virtual int restartCapturing() { return 0; }
    // Raised after each sample that moved the figures.
    vorn::Signal<> changed;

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
