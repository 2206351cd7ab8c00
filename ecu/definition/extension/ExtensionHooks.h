#pragma once
// How stored calibrations get their extension: the hooks this layer installs
// into the calibration model, and the version texts of a definition that
// extension tests and version tests of formulas read.

#include "ecu/definition/extension/DefinitionFormula.h"

namespace vorncom {

class Vyn;

// The version texts of the definition's recorded identity: its version
// with fallbacks, its own "Version" text and its "EPK" key.
DefinitionVersionTexts definitionVersionTexts(const Vyn* definition);

// Installs, for every calibration made afterwards, the making of its
// extension (each of the calibration's extension sources, in order), of
// its runtime functions and their update. The application calls it once
// at start-up.
void installCalibrationExtensionHooks();

}  // namespace vorncom
