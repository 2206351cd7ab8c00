#pragma once
// Carries the values of a calibration over to a calibration of another
// version of its definition: the notes and file settings, the security
// bytes a newly secured definition needs, then the conversion passes with
// the name matcher (each destination item takes the first source item of
// its kind whose name or old names match). The remarks go out on the
// processor's messages; the six lists say what was converted, skipped or
// left without a partner.
//
// GUI thread.

#include "app/base/conversion/CalibrationProcessor.h"

namespace vorncom {

class ICalibration;

class CalibrationConverter : public CalibrationProcessor {
public:
    CalibrationConverter() = default;
    ~CalibrationConverter() override;

    // The destination must be attached to its definition.
    void convert(ICalibration* dest, ICalibration* source);
};

}  // namespace vorncom
