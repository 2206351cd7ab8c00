#pragma once
// Channels a data logger computes itself from a formula of its set-up. When
// a log recorded with such a set-up is opened, the channel's set-up item is
// read into this description, and its formula becomes maths text so the
// program computes the channel as a maths channel.

#include "framework/core/String.h"
#include "logdata/maths/SetupFormula.h"

#include <vector>

namespace Corvane5 {
class Item;
}

namespace yev {

class LogChannelInfo;

struct CalculatedChannelDescription {
    static constexpr size_t kMaxInputs = 64;

    std::vector<SetupFormulaToken> tokens;
    vorn::String name;
    bool rangeFromData = true;
    double minimum = 0.0;
    double maximum = 65535.0;
    std::vector<vorn::String> inputNames;

    // Missing values keep the defaults.
    void read(const Corvane5::Item& channelItem);
    // The formula's translation errors propagate (MathVMException).
    void writeTo(LogChannelInfo& info) const;
};

// read and writeTo in one; the decoder finishes the information.
void describeCalculatedChannel(const Corvane5::Item& channelItem, LogChannelInfo& info);

}  // namespace yev
