#pragma once
// The log-map builder's options: the X, Y and value channels a log map is
// built from, the value's latency and range, the smoothing window and up to
// four filter channels with their range and hold time. Shared by the
// builder's dialog and the log layers that accumulate and plot a log.

#include "framework/core/String.h"

namespace yev {

struct LogMapBuilderFilter {
    vorn::String channel;
    double minimum = 0.0;
    double maximum = 0.0;
    double hold = 0.0;
    bool operator==(const LogMapBuilderFilter&) const = default;
};

struct LogMapBuilderOptions {
    vorn::String xChannel, yChannel, valueChannel;
    double valueLatency = 0.0;
    double valueMinimum = 0.0, valueMaximum = 0.0;
    int windowSize = 0;
    LogMapBuilderFilter filters[4];
    bool operator==(const LogMapBuilderOptions&) const = default;
};

}  // namespace yev
