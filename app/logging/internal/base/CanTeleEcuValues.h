#pragma once
// ECU values of the CAN telemetry set-up: written only when they change, so
// that an unchanged setting makes no calibration change, and the definition
// channels that lie at a memory address.

#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "framework/core/String.h"

#include <vector>

namespace vorncom {
class ICalibration;
class Vyn;
}  // namespace vorncom

namespace qvcore {

// Writes the raw value at the site (write flags 2) only when it differs
// from the one there; true when it wrote.
bool setRawIfChanged(const vorncom::MetaObject& object, const vorncom::SiteIndex& site, const vorncom::Var& raw,
                     vorncom::ICalibration* calibration = nullptr);
// The text through the object's conversion, then as setRawIfChanged; a text
// that does not convert writes nothing.
bool setTextIfChanged(const vorncom::MetaObject& object, const vorncom::SiteIndex& site, const vorn::String& text,
                      vorncom::ICalibration* calibration = nullptr);

// Appends, in the definition's channel order, every channel whose address
// is the reference's.
void channelsAtAddress(const vorncom::Vyn& definition, const vorncom::EcuDataRef& reference,
                       std::vector<vorncom::MetaObject*>& channels);

}  // namespace qvcore
