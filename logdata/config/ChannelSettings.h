#pragma once
// The per-name settings records of channels that several log parts share.

#include <cstdint>

namespace yev {

// A limit that may be unset: alarm limits and the computed view limits.
struct BoundSetting {
    bool set = false;
    double value = 0.0;
    int32_t mode = 0;

    friend bool operator==(const BoundSetting&, const BoundSetting&) = default;
};

}  // namespace yev
