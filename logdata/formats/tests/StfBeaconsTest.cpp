#include "logdata/formats/StfBeacons.h"

#include "ecu/session/base/Corvane5.h"

#include <gtest/gtest.h>

namespace yev::stf {
namespace {

TEST(StfBeaconsTest, LoggerCanIdentifierValues) {
    const struct {
        uint32_t identifier;
        int vid;
        uint32_t stored;
    } cases[] = {
        {0x123, 1124, 0x2460},
        {0x7FF, 1124, 0xFFE0},
        {0x100 | vorn::CanId::kExtended, 1144, 0x800},
        {0x1FFFFFFF | vorn::CanId::kExtended, 1144, 0xFFFFFFF8},
    };
    for (const auto& c : cases) {
        Corvane5::LegacySession document;
        Corvane5::Item item = document.root().appendChild(100);
        // The other form goes.
        item.setValue<uint16_t>(1124, 0x20);
        item.setValue<uint32_t>(1144, 0x8);
        writeLoggerCanId(item, c.identifier);
        EXPECT_FALSE(item.hasValue(c.vid == 1124 ? 1144 : 1124)) << c.identifier;
        if (c.vid == 1124)
            EXPECT_EQ(item.getValue<uint16_t>(1124, uint16_t(0)), c.stored);
        else
            EXPECT_EQ(item.getValue<uint32_t>(1144, 0u), c.stored);
        EXPECT_EQ(readLoggerCanId(item), c.identifier);
    }
    Corvane5::LegacySession document;
    Corvane5::Item both = document.root().appendChild(100);
    EXPECT_EQ(readLoggerCanId(both), 0u);
    // Of both forms the short one is read.
    both.setValue<uint32_t>(1144, 0x800);
    both.setValue<uint16_t>(1124, 0x2460);
    EXPECT_EQ(readLoggerCanId(both), 0x123u);
}

TEST(StfBeaconsTest, BeaconRecordsWriteAndReadBack) {
    const BeaconRecord fresh, other;
    EXPECT_NE(fresh.id, other.id);
    EXPECT_EQ(fresh.flagA, 1);
    EXPECT_EQ(fresh.flagB, 1);
    EXPECT_EQ(fresh.code, -1);
    EXPECT_EQ(fresh.itemNumber, -1);

    Corvane5::LegacySession document;
    Corvane5::Item logger = document.root().appendChild(25);
    std::vector<BeaconRecord> beacons(2);
    beacons[0].name = vorn::String("Start");
    beacons[0].timeMs = 65000;
    beacons[0].year = 2024;
    beacons[0].code = 7;
    beacons[1].text = vorn::String("pit");
    beacons[1].flagB = 0;
    writeBeacons(logger, beacons);
    EXPECT_EQ(beacons[0].itemNumber, 0);
    EXPECT_EQ(beacons[1].itemNumber, 1);

    std::vector<BeaconRecord> read = readBeacons(logger);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, vorn::String("Start"));
    EXPECT_EQ(read[0].timeMs, 65000u);
    EXPECT_EQ(read[0].year, 2024);
    EXPECT_EQ(read[0].code, 7);
    EXPECT_EQ(read[1].code, -1);
    EXPECT_EQ(read[1].flagB, 0);
    EXPECT_EQ(read[1].text, vorn::String("pit"));

    // A record dropped from the list loses its item; the rest keep theirs.
    read.erase(read.begin());
    read[0].text = vorn::String("pit lane");
    writeBeacons(logger, read);
    EXPECT_EQ(logger.childCount(137), 1);
    EXPECT_EQ(read[0].itemNumber, 0);
    EXPECT_EQ(readBeacons(logger)[0].text, vorn::String("pit lane"));
}

}  // namespace
}  // namespace yev::stf
