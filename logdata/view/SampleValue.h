#pragma once
// A stored sample as a double in the workers' inner loops: doubles, by far
// the most common samples, without the call of sampleAsDouble.

#include "logdata/files/SampleBlock.h"

#include <cstring>

namespace yev {

inline double sampleValue(const PackedSample& s) {
    if (s.type == 0x48) {
        double d;
        std::memcpy(&d, &s.payload, sizeof d);
        return d;
    }
    return sampleAsDouble(s);
}

}  // namespace yev
