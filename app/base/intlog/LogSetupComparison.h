#pragma once
// The set-up window's working copy against the session's calibration: which
// set-up objects differ, writing the differing ones across, and resetting
// the ECU's log. A bit field counts only its own bits, so a change of other
// bits sharing its bytes is neither an unapplied change nor an outside one.

#include "app/base/intlog/IInternalLoggingChannel.h"

#include "ecu/session/base/ChangeDetail.h"

#include <vector>

namespace vorncom {
class ICalibration;
}

namespace intlog {

// Write flags and origin of the values Apply copies.
inline constexpr int kApplyWriteFlags = 2;
inline constexpr int kApplyWriteOrigin = 1;
// Flags of the log reset write.
inline constexpr int kResetWriteFlags = 31;

// The object's bytes as the calibration holds them, a bit field's other bits
// cleared.
std::vector<uint8_t> maskedBytes(vorncom::ICalibration& calibration, const LogSetupObject& object);

// True when both exist and any object's (masked) bytes differ between them.
bool changesDiffer(vorncom::ICalibration* working, vorncom::ICalibration* session,
                   const std::vector<LogSetupObject>& objects);

// Writes every differing object from one to the other with its mask, all
// in one change batch of to; returns how many were written.
int copyDifferences(vorncom::ICalibration& from, vorncom::ICalibration& to, const std::vector<LogSetupObject>& objects);

// The objects whose memory overlaps any of the changes.
std::vector<LogSetupObject> objectsTouched(const std::vector<LogSetupObject>& objects,
                                           const std::vector<vorncom::ChangeDetail>& changes);

// Sets the reset object's bits (value doubles as the mask).
bool writeLogReset(vorncom::ICalibration& session, const LogSetupObject& reset, const vorncom::EcuRaw& value);

}  // namespace intlog
