#include "logdata/logger/EthernetEcuLogHeader.h"

namespace yev {

vorn::Rational64 EthernetEcuLogHeader::recordPeriod() const {
    const int64_t count = periodCode & 0x7FFF;
    return (periodCode & kMicrosecondsFlag) ? vorn::Rational64(count, 1000000) : vorn::Rational64(count * 1000, 1000000);
}

}  // namespace yev
