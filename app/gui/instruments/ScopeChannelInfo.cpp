/*
 * Gives a new channel an empty 0 to 0 range and its own identity, reads undefined limits as 0, and
 * compares channels by identity before parameter.
 */
#include "app/gui/instruments/ScopeChannelInfo.h"

#include "ecu/definition/Parameter.h"

namespace vorn {

ScopeChannelInfo::ScopeChannelInfo()
    : minimum(0.0), maximum(0.0), colour("DodgerBlue"), identity(Uuid::Create) {}

double ScopeChannelInfo::minimumValue() const { return minimum.isUndefined() ? 0.0 : minimum.toDouble(); }

double ScopeChannelInfo::maximumValue() const { return maximum.isUndefined() ? 0.0 : maximum.toDouble(); }

bool ScopeChannelInfo::sameChannel(const ScopeChannelInfo& other) const {
    if (!(identity == other.identity)) return false;
    if (parameter.object() && parameter.object() == other.parameter.object()) return true;
    // Unresolved references can still match here, by comparing equal.
    return parameter == other.parameter;
}

}  // namespace vorn
