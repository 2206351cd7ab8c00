#pragma once
// What the sensor calibration's steps report: whether a step succeeded
// with the user-facing reason when it did not, and the pair of values a
// conversion through a table's user scalar gives.

#include "ecu/definition/Var.h"
#include "framework/core/String.h"

struct SensorStepResult {
    bool ok = true;
    // Empty on success.
    vorn::String message;

    static SensorStepResult succeeded() { return {}; }
    static SensorStepResult failed(const vorn::String& message) { return {false, message}; }
};

struct RangeConversionResult {
    bool ok = false;
    vorncom::Var first;
    vorncom::Var second;
    // The reason on failure, else empty.
    vorn::String message;
};
