#pragma once
// The calibration copies ECU logs carry are calibration file images; the
// log formats sit below the session's calibrations, so the program hands
// them the session's loader at start.

namespace vorncom {
// Installs the session's calibration loader for the copies STF logs carry.
void installLogCalibrationLoader();
}  // namespace vorncom
