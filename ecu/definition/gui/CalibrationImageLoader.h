#pragma once
// Gives the definition library's engine history logs the stored calibration
// of the session layer: a calibration part of a history file loads as a
// vorncom::Calibration for the definition its identity names.

namespace vorncom {

// Installs the loader (EngineHistoryLog's setCalibrationImageLoader). The
// application calls it once at start-up.
void installCalibrationImageLoader();

}  // namespace vorncom
