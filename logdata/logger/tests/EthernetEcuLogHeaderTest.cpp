// The period codes of Ethernet ECU log headers and the record periods they give.

#include "logdata/logger/EthernetEcuLogHeader.h"

#include <gtest/gtest.h>

namespace yev {
namespace {

TEST(EthernetEcuLogHeader, PeriodCodesGiveMicrosecondsOrMillisecondsOverAMillion) {
    struct Case {
        uint16_t code;
        int64_t numerator;
    };
    const Case cases[] = {
        {0x8001, 1},          {0x0001, 1000},  {0x7FFF, 32767000}, {0xFFFF, 32767},
        {0x0000, 0},          {0x8000, 0},     {0x000A, 10000},    {0x83E8, 1000},
    };
    for (const Case& c : cases) {
        EthernetEcuLogHeader header;
        header.periodCode = c.code;
        const vorn::Rational64 period = header.recordPeriod();
        EXPECT_EQ(period.numerator, c.numerator) << std::hex << c.code;
        // Never normalised: 1 ms stays 1000/1000000.
        EXPECT_EQ(period.denominator, 1000000) << std::hex << c.code;
    }
}

}  // namespace
}  // namespace yev
