#pragma once
// The formatters of the internal channels: times as log times, lap numbers
// as lap names. The user formatter of a display format comes from above,
// through LogChannelInfo::setUserFormatterMaker.
#include "logdata/files/LogChannelInfo.h"

namespace yev {

// A value as a number: a double or float as it is, a signed type as a
// signed 64-bit integer, any other as an unsigned one.
double sampleValueAsDouble(const vorncom::Var& value);

// Seconds shown as the log's time text with 3 decimals ("00:01.500");
// a value that is no time (NaN) shows as an empty text.
class TimeFormatter : public SampleFormatter {
public:
    vorn::String format(const vorncom::Var& value) const override;
};

// "Out Lap" for 0, "Lap n" above, "Lap ?" below.
class LapFormatter : public SampleFormatter {
public:
    vorn::String format(const vorncom::Var& value) const override;
};

}  // namespace yev
