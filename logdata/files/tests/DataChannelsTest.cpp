/*
 * Checks how channels work out their samples, times and ranges, and how a proxy stands in for the
 * channel it wraps. The first tests need no log: they build a descriptor with rateInfo and call
 * the channel or the index function directly. The others fill an in-memory source with records,
 * open it, and then build channels over its descriptors or fetch them by name. Sample i of a
 * record holds 2 * i at 10 ms spacing, so the expected values and times follow from the index.
 */
#include "logdata/files/DataChannels.h"
#include "logdata/files/tests/MemoryLogSource.h"

#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

namespace yev {
namespace {

using logtest::MemoryChannelFactory;
using logtest::MemoryLogSource;
using logtest::MemoryRecord;

constexpr int64_t kMs = 1000000;

LogChannelInfoPtr rateInfo(SampleRate rate, uint64_t count, const char* name = "Channel") {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->name = vorn::String(name);
    info->rate = rate;
    info->sampleCount = count;
    info->setFlag(LogChannelInfo::Enabled, true);
    return info;
}

TEST(DataChannelsTest, NullChannelsHaveTimesButNoValues) {
    NullChannel channel(rateInfo(SampleRate::fromNanoseconds(10 * kMs), 5));
    SampleBlock block;
    block.start = 3;
    block.count = 10;
    // The block starts out dirty, so a sample the channel left alone would still show type 0x48.
    // All ten entries must come back as type 0, including the eight beyond the returned count.
    block.samples.assign(10, PackedSample{0x48, 99});
    block.times.assign(10, TimeValue(7));
    uint64_t next = 0;
    // Of the ten indexes asked for from 3, only 3 and 4 lie below the count of 5, so two are read
    // and the next index is 5. Their times are 3 * 10 ms and 4 * 10 ms.
    EXPECT_EQ(channel.readSamples(block, next), 2u);
    EXPECT_EQ(next, 5u);
    EXPECT_EQ(block.times[0].count, 30 * kMs);
    EXPECT_EQ(block.times[1].count, 40 * kMs);
    for (const PackedSample& s : block.samples)
        EXPECT_EQ(s.type, 0);
    double low = 5, high = 6;
    EXPECT_TRUE(channel.valueRange(low, high));
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 0.0);
    EXPECT_EQ(channel.duration().count, 50 * kMs);

    // The message is compared as well as the type, which is why the exception is caught by hand;
    // ADD_FAILURE reports the case where nothing is thrown.
    try {
        NullChannel variable(rateInfo(SampleRate(SampleRate::Variable), 5));
        ADD_FAILURE() << "a variable-rate null channel was built";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(vorn::toUtf8(e.message()), "NullChannel: Cannot be a variable rate channel.");
    }
}

TEST(DataChannelsTest, FixedRateTimesTruncateTowardZero) {
    struct Case {
        int64_t time;
        bool found;
        uint64_t index;
    };
    // With 100 samples of 10 ms, 995 / 10 gives 99 and 1000 / 10 gives 100, one past the end.
    // Integer division drops the fraction toward zero, so -5 ms lands on 0 and is accepted, while
    // -15 ms gives -1 and is refused.
    const Case cases[] = {{995 * kMs, true, 99}, {1000 * kMs, false, 0}, {-5 * kMs, true, 0}, {-15 * kMs, false, 0},
                          {0, true, 0}};
    for (const Case& c : cases) {
        uint64_t index = 12345;
        EXPECT_EQ(fixedRateIndex(TimeValue(c.time), TimeValue(10 * kMs), 100, index), c.found) << c.time;
        if (c.found) {
            EXPECT_EQ(index, c.index) << c.time;
        }
    }
}

struct SourceFixture : ::testing::Test {
    // The source is built from pointers to the host and the factory, so both are declared before
    // it and destroyed after it.
    logtest::MemoryHost host;
    MemoryChannelFactory factory;
    vorn::RCPtr<MemoryLogSource> source{new MemoryLogSource(&host, {&factory, nullptr, nullptr})};

    void open(std::vector<LogChannelInfoPtr> infos) {
        for (const LogChannelInfoPtr& info : infos) {
            MemoryRecord r;
            r.info = info;
            r.period = 10 * kMs;
            for (uint64_t i = 0; i < info->sampleCount; ++i)
                r.values.push_back(double(i) * 2.0);
            source->records.push_back(r);
        }
        vorn::String error;
        ASSERT_TRUE(source->open(vorn::String("memory.log"), &error)) << vorn::toUtf8(error);
    }
};

TEST_F(SourceFixture, DataChannelsAskTheSourceByNumber) {
    open({rateInfo(SampleRate::fromNanoseconds(10 * kMs), 4, "Speed"), rateInfo(SampleRate::fromNanoseconds(10 * kMs), 3, "Rpm")});
    LogDataChannel rpm(*source, source->records[1].info, 1);
    SampleBlock block;
    block.start = 0;
    block.count = 8;
    block.samples.resize(8);
    uint64_t next = 0;
    // Number 1 is the record with three samples, so a request for eight ends at 3.
    EXPECT_EQ(rpm.readSamples(block, next), 3u);
    EXPECT_EQ(next, 3u);
    EXPECT_EQ(sampleAsDouble(block.samples[2]), 4.0);
    EXPECT_EQ(rpm.timeAtIndex(2).count, 20 * kMs);
    uint64_t index = 0;
    EXPECT_TRUE(rpm.indexAtTime(TimeValue(15 * kMs), index));
    EXPECT_EQ(index, 1u);

    // The range is known once the statistics have found it.
    double low = -1, high = -1;
    EXPECT_FALSE(rpm.valueRange(low, high));
    // The first two arguments are the low and high that valueRange gives back afterwards.
    ASSERT_TRUE(rpm.setStatistics(0.0, 4.0, 1, true, 2.0, 1.6));
    EXPECT_TRUE(rpm.valueRange(low, high));
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 4.0);

    LogDataChannelFixedRate fixed(*source, source->records[0].info, 0);
    EXPECT_EQ(fixed.duration().count, 40 * kMs);
    EXPECT_THROW(LogDataChannelFixedRate(*source, rateInfo(SampleRate(SampleRate::Variable), 3), 0), vorn::Exception);
}

TEST_F(SourceFixture, AProxyZeroesOnlyWithItsFlagsAndAZeroChannel) {
    LogChannelInfoPtr speed = rateInfo(SampleRate::fromNanoseconds(10 * kMs), 4, "Speed");
    speed->logger.proxyNumber = 0;
    speed->setFlag(LogChannelInfo::ZeroFlag0, true);
    LogChannelInfoPtr plain = rateInfo(SampleRate::fromNanoseconds(10 * kMs), 4, "Plain");
    // The third channel, named ~Z: plus the target's name, is the reference that the zero
    // expression looks up. Plain has no such partner.
    open({speed, plain, rateInfo(SampleRate::fromNanoseconds(10 * kMs), 4, "~Z:Speed")});

    LogChannelPtr target = source->channelByName(vorn::String("Speed"));
    ASSERT_TRUE(target);
    vorn::RCPtr<LogChannelProxy> proxy(new LogChannelProxy(target));
    EXPECT_TRUE(proxy->info()->flag(0x8));
    EXPECT_EQ(proxy->current().get(), target.get());
    proxy->setZeroFlags(false, false);
    EXPECT_TRUE(proxy->zeroExpression().empty()) << "zeroing is off";
    proxy->setZeroFlags(true, true);
    // The expression subtracts 0 when the reference is not valid, which leaves the target's value
    // as it is. Both flags must be set to get it: (false, false) above and (true, false) below
    // give an empty text.
    EXPECT_EQ(vorn::toUtf8(proxy->zeroExpression()),
              "'" + vorn::toUtf8(target->identifierText()) + "' - if (is_valid('~Z:Speed'),'~Z:Speed',0)");
    proxy->setZeroFlags(true, false);
    EXPECT_TRUE(proxy->zeroExpression().empty());

    // Without a zero reference there is nothing to subtract.
    vorn::RCPtr<LogChannelProxy> unzeroed(new LogChannelProxy(source->channelByName(vorn::String("Plain"))));
    unzeroed->setZeroFlags(true, true);
    EXPECT_TRUE(unzeroed->zeroExpression().empty());

    // Reads go to the current channel while the descriptor matches it.
    SampleBlock block;
    block.start = 0;
    block.count = 4;
    block.samples.resize(4);
    block.raw.resize(8);
    block.descriptor.rawType = target->info()->layout.rawType;
    ASSERT_NE(block.descriptor.rawType, 0);
    uint64_t next = 0;
    EXPECT_EQ(proxy->readSamples(block, next), 4u);
    EXPECT_EQ(block.raw[6], 6) << "the target's raw elements";
    block.descriptor.rawType = target->info()->layout.rawType + 1;
    EXPECT_EQ(proxy->readSamples(block, next), 0u) << "a stale descriptor reads nothing";

    // An override takes the target's place, and its layout is the proxy's.
    LogChannelInfoPtr other = rateInfo(SampleRate::fromNanoseconds(10 * kMs), 9, "Override");
    other->layout.setRawType(0x84);
    LogChannelPtr replacement(new logtest::MemoryChannel(other, {}, std::vector<double>(9, 1.0), 10 * kMs));
    proxy->setOverride(replacement);
    EXPECT_EQ(proxy->current().get(), replacement.get());
    // The proxy's information follows the current channel: 9 samples with the override, and 4
    // again once a null override removes it.
    EXPECT_EQ(proxy->info()->sampleCount, 9u);
    EXPECT_EQ(proxy->info()->layout.rawType, 0x84);
    EXPECT_FALSE(proxy->loadProxyStatistics()) << "an override has no stored statistics";
    proxy->setOverride(LogChannelPtr());
    EXPECT_EQ(proxy->current().get(), target.get());
    EXPECT_EQ(proxy->info()->sampleCount, 4u);
}

}  // namespace
}  // namespace yev
