#pragma once
// The file header of logs an ECU records over its Ethernet link. Such a log
// carries its base record period itself, as a 16-bit period code, where
// other logger recordings take it from their set-up.

#include "framework/core/Rational64.h"

#include <cstdint>

namespace yev {

class EthernetEcuLogHeader {
public:
    // Bit 15 set: the count is in microseconds, else in milliseconds.
    static constexpr uint16_t kMicrosecondsFlag = 0x8000;

    uint16_t periodCode = 0;

    // The period in seconds over 1,000,000, as built (not normalised), so a
    // code of 0 gives 0/1000000.
    vorn::Rational64 recordPeriod() const;
};

}  // namespace yev
