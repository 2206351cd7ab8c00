#pragma once
// The failures of loading a calibration, and the ECU session's failure when
// its definition has gone. Each carries its message; the named constructors
// hold the texts, translated, with their arguments in place.

#include "framework/core/Exception.h"

namespace vorncom {

class EcuIdentity;

class CalibrationException : public vorn::Exception {
public:
    explicit CalibrationException(const vorn::String& message) : vorn::Exception(message) {}

    // "This file can't be opened by <program>".
    static CalibrationException cannotBeOpenedBy(const vorn::String& programName);
};

// The file is not a readable calibration.
class BadCalibration : public CalibrationException {
public:
    explicit BadCalibration(const vorn::String& message) : CalibrationException(message) {}

    static BadCalibration failedToLoad(const vorn::String& path);
    static BadCalibration notACalibrationFile(const vorn::String& programName);
    static BadCalibration failedToReadIdentity(const vorn::String& path);
    static BadCalibration failedToReadHeader(const vorn::String& path);
    static BadCalibration failedToOpen(const vorn::String& path);
    // The file was read, but its content ends early or does not hold
    // together (a copy cut short, say). Names no path: the caller's message
    // already does.
    static BadCalibration incomplete();
};

// The calibration belongs to another definition.
class IncorrectCalibration : public CalibrationException {
public:
    explicit IncorrectCalibration(const vorn::String& message) : CalibrationException(message) {}
    // "Incorrect Calibration: loading <file's identity> for <definition's
    // identity>", both by their display names.
    IncorrectCalibration(const EcuIdentity& fileIdentity, const EcuIdentity& definitionIdentity);
};

// The ECU session was asked for work on a definition that no longer exists.
class NullVynException : public vorn::Exception {
public:
    explicit NullVynException(const vorn::String& message) : vorn::Exception(message) {}
};

}  // namespace vorncom
