#pragma once
// One channel of the oscilloscope: the ECU parameter it shows, the value
// range of its axis, its colour, how much of the plot's height it takes and
// where, whether and in which column its value axis is drawn, and the
// identity that keeps its sample history across channel list changes.

#include "app/base/browser/MetaObjectID.h"
#include "ecu/definition/Var.h"
#include "framework/core/SmartColour.h"
#include "framework/services/system/Uuid.h"

namespace vorncom {
class Parameter;
}

namespace vorn {

struct ScopeChannelInfo {
    ScopeChannelInfo();

    // The parameter shown; a channel without a resolved object is skipped
    // when drawing and its samples go nowhere.
    TMetaObjectID<vorncom::Parameter> parameter;
    vorncom::Var minimum;
    vorncom::Var maximum;
    SmartColour colour;
    double percentHeight = 100.0;
    double percentOffset = 0.0;
    bool drawAxis = true;
    // Negative: the next free column.
    int axisColumn = -1;
    Uuid identity;

    vorncom::Parameter* object() const { return parameter.object(); }
    double minimumValue() const;
    double maximumValue() const;
    // The same channel as other: the same identity and the same parameter
    // (the same object, or an equal reference).
    bool sameChannel(const ScopeChannelInfo& other) const;
};

}  // namespace vorn
