#include "app/base/simulator/EcuSimCal.h"

#include "app/base/simulator/fixture/SimFixture.h"
#include "ecu/definition/Region.h"
#include "ecu/session/Calibration.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace vorncom {
namespace {

namespace fx = simfixture;

class EcuSimCalTest : public ::testing::Test {
protected:
    void SetUp() override {
        definition = fx::makeDefinition();
        image.takeDefinition(definition.get());
        definition->setCalibration(&image);
    }
    void TearDown() override { definition->setCalibration(nullptr); }

    uint8_t byteAt(uint32_t address) {
        uint8_t b = 0;
        image.readRange(EcuDataRef{address, 1, 0}, &b);
        return b;
    }

    vorn::RefCountedGuardedPtr<Vyn> definition;
    EcuSimCal image;
};

TEST_F(EcuSimCalTest, BurstOfWritesGivesOneDeliveryWithEveryRange) {
    int deliveries = 0;
    std::vector<ChangeDetail> calibration, volatileChanges;
    image.calibrationDataChanged.connect([&](const ICalibration::Changes& c) {
        ++deliveries;
        calibration.insert(calibration.end(), c.begin(), c.end());
    });
    image.volatileDataChanged.connect([&](const ICalibration::Changes& c) {
        ++deliveries;
        volatileChanges.insert(volatileChanges.end(), c.begin(), c.end());
    });
    const uint8_t one = 1;
    image.writeRange(EcuDataRef{fx::kComok, 1, 0}, &one);      // a channel
    image.writeRange(EcuDataRef{fx::kMapValue, 1, 0}, &one);   // another
    image.writeRange(EcuDataRef{0x7000, 1, 0}, &one);          // no object
    EXPECT_TRUE(image.takeModified());
    EXPECT_FALSE(image.takeModified());
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return deliveries == 2; }));
    vorn::testing_support::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(deliveries, 2);
    EXPECT_EQ(calibration.size(), 2u);
    ASSERT_EQ(volatileChanges.size(), 1u);
}

TEST_F(EcuSimCalTest, UpdateChecksumsMatchesAFreshComputation) {
    fx::fillCalibration(image);
    int before = 0;
    ASSERT_TRUE(image.computeChecksum(0, &before));
    const Region* region = definition->region(0);
    EXPECT_EQ(byteAt(region->checksumRef().address), uint8_t(before));
    const uint8_t changed = 0x99;
    image.writeRange(EcuDataRef{fx::kRegion0 + 5, 1, 0}, &changed);
    image.updateChecksums();
    int after = 0;
    ASSERT_TRUE(image.computeChecksum(0, &after));
    EXPECT_NE(after, before);
    EXPECT_EQ(byteAt(region->checksumRef().address), uint8_t(after));
}

TEST_F(EcuSimCalTest, MaskedWriteKeepsTheBitsOutsideTheMask) {
    const uint8_t start = 0xF0;
    image.writeRange(EcuDataRef{0x100, 1, 0}, &start);
    image.writeMasked(EcuDataRef{0x100, 1, 0}, EcuRaw(0x0F, 1), EcuRaw(0x03, 1), 0, 1);
    EXPECT_EQ(byteAt(0x100), 0xF3);
    EcuRaw raw;
    EXPECT_EQ(image.read(raw, EcuDataRef{0x100, 1, 0}).value(), 0xF3u);
}

TEST_F(EcuSimCalTest, HashIsNotAvailable) {
    EXPECT_THROW(image.getCalDataHash(), std::runtime_error);
}

TEST_F(EcuSimCalTest, CopyFromTakesRegionsOfTheSameLayoutOnly) {
    auto stored = fx::makeCalibration(definition.get());
    definition->setCalibration(&image);
    ASSERT_TRUE(image.copyFrom(*stored));
    EXPECT_EQ(byteAt(fx::kRegion0 + 3), fx::patternByte(fx::kRegion0 + 3));
    EXPECT_EQ(byteAt(fx::kRegion1 + 7), fx::patternByte(fx::kRegion1 + 7));

    auto other = fx::makeDefinition();
    other->region(1)->setLength(0x80);
    auto foreign = fx::makeCalibration(other.get());
    image.clearMemory();
    EXPECT_FALSE(image.copyFrom(*foreign));
    EXPECT_EQ(byteAt(fx::kRegion0 + 3), 0);
}

}  // namespace
}  // namespace vorncom
