#include "framework/services/ports/MonitoredPort.h"
#include "framework/testsupport/RecordingSink.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vorn;
using vorn::testing_support::RecordingSink;

TEST(MonitoredPort, RecordsFramesBytesAndTexts) {
    MonitoredPort port;
    auto sink = std::make_shared<RecordingSink>();
    port.setFixedTime(1234);
    port.setSink(sink);

    const uint8_t frame[] = {1, 2, 3};
    port.recordFrame(10, 0x80000123u, true, frame, 3, 0);
    port.recordFrame(10, 0x7FF, false, frame, 3, 0x40);
    port.recordBytes(19, false, frame, 2, 0);
    port.recordBytes(19, true, frame, 2, 0x2000);
    port.recordText(String("link up"), 0);
    port.recordText(String("link down"), 5);

    const auto records = sink->records();
    ASSERT_EQ(records.size(), 6u);
    struct Expected {
        uint8_t type;
        uint16_t format;
        bool hasExtra;
        uint32_t extra;
        std::string payload;
    } expected[] = {
        {vcap::RecordRx, 10, true, 0x80000123u, "\x01\x02\x03"},
        {vcap::RecordTxError, vcap::kFormatText, true, 0x7FF, "ERROR"},
        {vcap::RecordTx, 19, false, 0, "\x01\x02"},
        {vcap::RecordRxError, vcap::kFormatText, true, 0x2000, "ERROR"},
        {vcap::RecordInfo, vcap::kFormatText, false, 0, "link up"},
        {vcap::RecordError, vcap::kFormatText, false, 0, "link down"},
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].header.type, expected[i].type);
        EXPECT_EQ(records[i].header.format, expected[i].format);
        EXPECT_EQ(records[i].header.hasExtra, expected[i].hasExtra);
        EXPECT_EQ(records[i].header.extra, expected[i].extra);
        EXPECT_EQ(records[i].header.time, 1234u);
        EXPECT_EQ(records[i].payload, expected[i].payload);
    }

    // Without a sink, or with one that does not record, nothing is written.
    sink->active = false;
    port.recordText(String("lost"), 0);
    port.setSink(nullptr);
    port.recordBytes(10, true, frame, 3, 0);
    EXPECT_EQ(sink->records().size(), 6u);
}
