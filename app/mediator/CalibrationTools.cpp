/*
 * Holds the program-wide calibration tools and capability query, which stay empty until a setter
 * registers them.
 */
#include "app/mediator/CalibrationTools.h"

#include "ecu/session/Ecu.h"

#include <utility>

namespace {
std::shared_ptr<CalibrationTools>& registeredTools() {
    // Constructed on first use, so registration does not depend on the order of static
    // initialisation.
    static std::shared_ptr<CalibrationTools> tools;
    return tools;
}
EcuCapabilityQuery& registeredQuery() {
    static EcuCapabilityQuery query;
    return query;
}
}  // namespace

void setCalibrationTools(std::shared_ptr<CalibrationTools> tools) { registeredTools() = std::move(tools); }

CalibrationTools* calibrationTools() { return registeredTools().get(); }

void setEcuCapabilityQuery(EcuCapabilityQuery query) { registeredQuery() = std::move(query); }

EcuCapabilitySet ecuCapabilities(vorncom::Ecu* session) {
    // An empty std::function would throw when called.
    if (!session || !session->vyn() || !registeredQuery()) return {};
    return registeredQuery()(*session);
}
