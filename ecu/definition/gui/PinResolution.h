#pragma once
// Works out who uses a connector pin of a definition extension, against a
// calibration: the options that select its analogue input, PWM output,
// output pin, switch input or timer, options holding a comm code inside one
// of its channels, and its "used_if" entries; with its pull-up (a number or
// a formula) and the warning colour of a pin used twice. The pin models and
// the pin-out model of the definition library reach this through the hooks
// that installPinHooks sets; the pin-out and pin-selector windows need it.

#include "ecu/definition/PinModel.h"
#include "ecu/definition/PinUsage.h"
#include "ecu/definition/PinoutModel.h"
#include "ecu/definition/extension/EcuDefExtension.h"

#include <memory>

namespace vorncom {

class ICalibration;

// Fills the usage unless it is resolved already; leaves it unresolved when
// the calibration has no definition or no extension. Formula errors go to
// the usage's error text; they never leave this call.
void resolvePinUsage(PinUsage& usage, ICalibration* calibration, const EcuDefExtension::Pin& pin);

// Finds the row's pin by the model's kind and fills its pin text, labels
// and usage (rows without a pin resolve with a stand-in pin that carries
// only the row's number, so that selecting options are still found).
void resolvePinModelRow(const PinModel& model, PinModel::Row& row, ICalibration& calibration,
                        EcuDefExtension& extension);

// The pins of an extension for the pin-out model, in connector, section,
// pin order; each keeps its pin (and, when it can, the extension) alive.
std::vector<std::shared_ptr<const PinoutPin>> pinoutPinsOf(EcuDefExtension& extension);

// The drawing of the extension's connectors: one entry per connector, one
// element per section with its diagram items and pins; null without
// connectors.
std::shared_ptr<const PinoutDiagram> pinoutDiagramOf(const EcuDefExtension& extension);

// Sets the pin-model and pin-out hooks of the definition library. The
// application calls it once at start-up.
void installPinHooks();

}  // namespace vorncom
