/*
 * Builds the exceptions for calibration files that cannot be loaded, each with its message already
 * translated and filled in. The named functions return the exception and leave the throwing to the
 * caller.
 */
#include "ecu/session/base/CalibrationExceptions.h"

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Translator.h"

namespace vorncom {
namespace {

// The pattern is translated before the argument goes in, so the lookup sees the fixed text and not
// a path or program name. Each pattern passed here has a single placeholder.
vorn::String withArgument(const char* pattern, const vorn::String& argument) {
    return vorn::tr(pattern).arg(argument);
}

}  // namespace

CalibrationException CalibrationException::cannotBeOpenedBy(const vorn::String& programName) {
    return CalibrationException(withArgument("This file can't be opened by %0", programName));
}

BadCalibration BadCalibration::failedToLoad(const vorn::String& path) {
    return BadCalibration(withArgument("Failed to load calibration: \"%1\"", path));
}

BadCalibration BadCalibration::notACalibrationFile(const vorn::String& programName) {
    return BadCalibration(withArgument("This file does not appear to be a %0 calibration file", programName));
}

BadCalibration BadCalibration::failedToReadIdentity(const vorn::String& path) {
    return BadCalibration(withArgument("Failed to read ECU identity from \"%1\"", path));
}

BadCalibration BadCalibration::failedToReadHeader(const vorn::String& path) {
    return BadCalibration(withArgument("Failed to read file header from \"%1\"", path));
}

BadCalibration BadCalibration::failedToOpen(const vorn::String& path) {
    return BadCalibration(withArgument("Failed to open file \"%1\"", path));
}

BadCalibration BadCalibration::incomplete() {
    return BadCalibration(vorn::tr("The file is incomplete or damaged: its content could not be read."));
}

// The order of the two arguments matters: the file's identity fills %0 and the definition's %1, so
// the message names what was loaded first and what it was loaded for second.
IncorrectCalibration::IncorrectCalibration(const EcuIdentity& fileIdentity, const EcuIdentity& definitionIdentity)
    : CalibrationException(vorn::tr("Incorrect Calibration: loading %0 for %1")
                               .arg(fileIdentity.displayNameOrUnknown())
                               .arg(definitionIdentity.displayNameOrUnknown())) {}

}  // namespace vorncom
