#pragma once
// The radio telemetry export without windows: from a vehicle ECU's CAN
// telemetry and a base-station receiver's definition, a copy of the
// receiver's definition in which every telemetry signal is a channel at
// the CANDATA channel that receives it (category "generated_radio_telemetry"
// under "generated"; a second export replaces the first one's channels),
// and the option values that set the receiver's own CAN telemetry to the
// same identifiers, bytes, rates and slots. GUI thread only.

#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <vector>

namespace vorncom {
class ICalibration;
}  // namespace vorncom

// The option values the receiver needs, in the order they were first set:
// name, value (real) and its text.
struct RadioTelemetryAspect {
    struct Value {
        vorn::String name;
        vorncom::Var value;
        vorn::String text;
    };
    vorncom::EcuIdentity identity;
    std::vector<Value> options;

    const Value* find(const vorn::String& name) const;
};

struct RadioTelemetryPackage {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    RadioTelemetryAspect aspect;
};

inline constexpr const wchar_t* kGeneratedCategory = L"generated";
inline constexpr const wchar_t* kRadioTelemetryCategory = L"generated_radio_telemetry";

// Builds the package. The vehicle's values are read through vehicleCal
// (null: its definition's calibration). Throws InvalidCTeleSetup when
// either telemetry description is invalid.
RadioTelemetryPackage buildRadioTelemetryPackage(const vorncom::Vyn& receiver, const vorncom::Vyn& vehicle,
                                                 vorncom::ICalibration* vehicleCal = nullptr);

// Writes the aspect as a calibration aspect file (the identity and one
// option item per value). Throws vorn::Exception when the file cannot be
// written.
void writeRadioTelemetryAspect(const vorn::String& path, const RadioTelemetryAspect& aspect);
// Reads what writeRadioTelemetryAspect wrote. Throws vorn::Exception.
RadioTelemetryAspect readRadioTelemetryAspect(const vorn::String& path);

// Builds the package, writes the definition file (with the receiver's
// file data, its connections and protocol) and, only when that succeeded,
// the aspect file. False (the reason logged) when either failed or a
// telemetry description is invalid.
bool exportRadioTelemetry(const vorncom::Vyn& receiver, const vorncom::Vyn& vehicle, vorncom::ICalibration* vehicleCal,
                          const vorn::String& definitionPath, const vorn::String& aspectPath,
                          const vorncom::VynFileData& fileData = {});
