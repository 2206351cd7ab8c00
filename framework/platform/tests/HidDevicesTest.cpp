#include "framework/platform/HidDevices.h"

#include "framework/platform/ErrorText.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn::platform {
namespace {

TEST(HidReportDescriptor, LengthsCountTheLargestReportAndTheIdByte) {
    struct Case {
        const char* name;
        std::vector<uint8_t> descriptor;
        HidReportLengths expected;
    };
    const Case cases[] = {
        {"vendor page, 64-byte reports without IDs",
         {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  // usage page, usage, collection
          0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,  // logical min/max, size 8
          0x95, 0x40, 0x09, 0x01, 0x81, 0x02,        // count 64, input
          0x95, 0x40, 0x09, 0x01, 0x91, 0x02,        // count 64, output
          0xC0},
         {65, 65, 0, false}},
        {"numbered reports: the largest of each kind",
         {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08,
          0x85, 0x01, 0x95, 0x07, 0x81, 0x02,        // ID 1: 7 bytes in
          0x85, 0x02, 0x95, 0x1F, 0x81, 0x02,        // ID 2: 31 bytes in
          0x85, 0x03, 0x95, 0x03, 0x91, 0x02,        // ID 3: 3 bytes out
          0x85, 0x04, 0x95, 0x10, 0xB1, 0x02,        // ID 4: 16 bytes feature
          0xC0},
         {32, 4, 17, true}},
        {"bits add up within one report and round up",
         {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02,
          0x75, 0x05, 0x95, 0x01, 0x81, 0x01, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06,
          0x75, 0x01, 0x95, 0x03, 0x91, 0x02, 0xC0},
         {4, 2, 0, false}},
        {"push and pop keep the globals",
         {0x75, 0x08, 0x95, 0x04, 0xA4, 0x95, 0x10, 0x81, 0x02, 0xB4, 0x91, 0x02},
         {17, 5, 0, false}},
        {"a long item is skipped", {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02}, {3, 0, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HidReportLengths lengths;
        ASSERT_TRUE(parseHidReportDescriptor(c.descriptor.data(), c.descriptor.size(), lengths));
        EXPECT_EQ(lengths.input, c.expected.input);
        EXPECT_EQ(lengths.output, c.expected.output);
        EXPECT_EQ(lengths.feature, c.expected.feature);
        EXPECT_EQ(lengths.reportIds, c.expected.reportIds);
    }
}

TEST(HidReportDescriptor, RejectsItemsThatRunPastTheEnd) {
    const std::vector<std::vector<uint8_t>> bad = {
        {0x75},                    // size 8 without its data byte
        {0x75, 0x08, 0x27, 0x01},  // four data bytes announced, one there
        {0xFE, 0x05, 0x10, 0x01},  // long item cut short
        {0xFE},                    // long item without its header
        {0xB4},                    // pop without push
    };
    for (const auto& d : bad) {
        HidReportLengths lengths;
        EXPECT_FALSE(parseHidReportDescriptor(d.data(), d.size(), lengths)) << d.size();
    }
}

TEST(HidDevices, ListingWorksWithOrWithoutDevices) {
    std::vector<HidDeviceRecord> devices;
    ASSERT_TRUE(listHidDevices(devices));
    for (const HidDeviceRecord& d : devices) EXPECT_FALSE(d.path.empty());
}

TEST(HidDevices, OpeningAMissingDeviceFailsWithItsCode) {
    setLastError(0);
    EXPECT_EQ(hidOpen("/dev/hidrawCalvixMissing"), nullptr);
    EXPECT_EQ(lastError(), 2u);
    // Not a HID device at all.
    EXPECT_EQ(hidOpen("/dev/null"), nullptr);
    EXPECT_NE(lastError(), 0u);
}

TEST(HidDevices, ClosedHandlesAnswerFailure) {
    uint8_t buffer[8] = {};
    std::wstring text;
    EXPECT_EQ(hidReadReport(nullptr, buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(hidWriteReport(nullptr, buffer, sizeof buffer), -1);
    EXPECT_FALSE(hidFlushInput(nullptr));
    EXPECT_FALSE(hidSerialNumber(nullptr, text, 10));
    EXPECT_FALSE(hidSetInputBuffers(nullptr, 1));
    hidClose(nullptr);
}

}  // namespace
}  // namespace vorn::platform
