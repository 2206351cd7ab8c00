#pragma once
// Small texts and tests of log values that the log views and the log data
// code share: raw sample type names, numbers that may be invalid, durations,
// the archive form of a time, a channel's alarm state and the text value of
// a tree-store item. The text of a time is the log files' timeText.

#include "framework/core/String.h"
#include "logdata/config/ChannelSettings.h"
#include "logdata/files/TimeValue.h"
#include "store/corvane5.h"

#include <cstdint>
#include <string>

namespace vorn {
class Archive;
}

namespace yev {

// "u16", "i32", "f64", "u8[4]", "u8[N]", "undefined" or "unknown".
vorn::String rawTypeName(uint32_t code);
// "invalid" for a NaN, else six significant digits.
vorn::String numberText(double value);
// "-", then days "d", hours "h", two-digit minutes "m" and two-digit
// seconds "s" from the first part that is not 0; fractions are dropped:
// 65 s is "01m05s", 90000 s "1d1h00m00s".
vorn::String durationText(TimeValue time);
// The named value of the current object: whole microseconds as a plain
// number, other times with the suffix "ns". Reading also takes "us", "ms",
// "ps" and "fs" and a leading "0x"; an empty text leaves the time as it is.
// Throws vorn::Exception in a binary archive and for an unknown suffix.
void serializeTimeValue(vorn::Archive& archive, const wchar_t* name, TimeValue& time);

struct AlarmLimits {
    BoundSetting minimum;
    BoundSetting maximum;
};
bool alarmsSet(const AlarmLimits& limits);
// 1 below a set minimum, else 2 above a set maximum, else 0; a value equal
// to a limit is not in alarm.
int alarmState(const AlarmLimits& limits, double value);

// The text value (id 2005) of a tree-store item, up to its first zero byte.
// An item with an empty value answers whether the value exists at all.
bool readItemText(QX5_Item* item, std::string& out);

}  // namespace yev
