/*
 * Drives LogChannel through small subclasses with canned or no samples and a source that counts
 * the calls it gets. A channel publishes its description as info records: a setter replaces the
 * record, reports whether a value changed, and the tests compare records, change counter and
 * source counts. Statistics are computed from samples or handed to setStatistics, then go out to a
 * cache file and come back through a second channel of the same name. The fixture also rewrites
 * that file's bytes to see which damage deletes it and which is merely ignored. Channels get their
 * source by address, so a source is declared before the channels that use it.
 */
#include "logdata/files/LogChannel.h"
#include "logdata/files/tests/MemoryLogSource.h"

#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace yev {
namespace {

// Records what channels tell their source.
class FakeSource : public LogChannelSourceHooks {
public:
    // Hands out the very lock that a test can hold itself, which is how the lock order test
    // provokes a refusal.
    ReadWriteLock& sourceLock() override { return lock; }
    vorn::String sourceFilePath() const override { return path; }
    void notifyDataChanged(LogChannel&) override { ++dataChanged; }
    void notifyPropertiesChanged(LogChannel&) override { ++propertiesChanged; }
    void notifyLimitsChanged(LogChannel&) override { ++limitsChanged; }
    void notifyPeakDataChanged(LogChannel&) override { ++peakChanged; }
    void requestLimits(LogChannel&) override { ++limitsRequested; }
    void prioritiseLimits(LogChannel&) override { ++prioritised; }
    void cancelLimits(LogChannel&) override { ++cancelled; }

    ReadWriteLock lock;
    vorn::String path;
    // Plain ints suffice because the tests call the channel from their own thread.
    int dataChanged = 0, propertiesChanged = 0, limitsChanged = 0, peakChanged = 0, limitsRequested = 0, prioritised = 0,
        cancelled = 0;
};

// The least a kind supplies.
class PlainChannel : public LogChannel {
public:
    using LogChannel::LogChannel;
    // No samples come from here, so statistics seen on a PlainChannel were either set by hand or
    // loaded from the cache.
    uint32_t readSamples(SampleBlock&, uint64_t& next) override {
        next = 0;
        return 0;
    }
    bool indexAtTime(TimeValue, uint64_t& index) override {
        index = 0;
        return false;
    }
    TimeValue timeAtIndex(uint64_t) override { return TimeValue(0); }
    bool hasSamples() override { return false; }
    bool onChannelChanged(LogChannel&) override { return false; }
    TimeValue duration() override { return TimeValue(0); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }
};

// Everything but the name keeps its default, and the tests lean on that: interpolation 0 and empty
// ranges mean that nothing has been stored yet.
LogChannelInfoPtr namedInfo(const char* name) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->name = name;
    return info;
}

// Checks that a setter counts and notifies on a real change alone, and that the source's own mark
// stays outside the count.
TEST(LogChannelTest, SettersPublishCountAndNotifyOnlyOnChange) {
    FakeSource source;
    vorn::RCPtr<PlainChannel> channel(new PlainChannel(namedInfo("rpm"), &source));
    // Holding the first record keeps it alive after later setters publish new ones, so it can be
    // checked for being untouched.
    const LogChannelInfoPtr first = channel->info();
    EXPECT_EQ(channel->changeCounter(), 0);

    EXPECT_TRUE(channel->setInterpolation(2, LogChannel::Notify{}));
    EXPECT_EQ(channel->changeCounter(), 1);
    EXPECT_EQ(source.dataChanged, 1);
    EXPECT_EQ(first->interpolation, 0) << "a published record is never changed";
    EXPECT_EQ(channel->info()->interpolation, 2);
    // Setting the value already held returns false and moves neither the change counter nor the
    // source's count.
    EXPECT_FALSE(channel->setInterpolation(2, LogChannel::Notify{}));
    EXPECT_EQ(channel->changeCounter(), 1);
    EXPECT_EQ(source.dataChanged, 1);
    EXPECT_TRUE(channel->resetInterpolation());
    EXPECT_EQ(channel->changeCounter(), 2);
    EXPECT_EQ(channel->info()->interpolation, 0);
    EXPECT_FALSE(channel->resetInterpolation());

    const vorn::units::UnitID rpm(vorn::String("rpm"), vorn::String("speed"));
    // The first call finds no user units and stores rpm. The Hz call is then refused because units
    // exist, and setUserUnits with the same rpm is no change, so the source still counts one
    // notification.
    EXPECT_TRUE(channel->setUserUnitsIfUnset(rpm, LogChannel::Notify{}));
    EXPECT_EQ(source.propertiesChanged, 1);
    EXPECT_FALSE(channel->setUserUnitsIfUnset(vorn::units::UnitID(vorn::String("Hz"), vorn::String("f"))));
    EXPECT_FALSE(channel->setUserUnits(rpm, LogChannel::Notify{}));
    EXPECT_EQ(source.propertiesChanged, 1);
    EXPECT_TRUE(channel->setFileUnits(rpm));
    EXPECT_TRUE(channel->setZeroFlags(false, true));
    EXPECT_FALSE(channel->info()->flag(LogChannelInfo::ZeroFlag0));
    EXPECT_FALSE(channel->setZeroFlags(false, true));
    EXPECT_TRUE(channel->setUnitConversion(rpm, 2.0, 0.0));
    EXPECT_FALSE(channel->setUnitConversion(rpm, 2.0, 0.0));

    // Read afresh because the unit and flag setters above moved the counter too; the checks below
    // are relative to this value.
    const int32_t before = channel->changeCounter();
    channel->markSourceFlag();
    EXPECT_TRUE(channel->info()->flag(LogChannelInfo::SourceMark));
    EXPECT_EQ(channel->changeCounter(), before) << "the source's mark is not counted";
    channel->requestLimitsPriority();
    EXPECT_TRUE(channel->info()->flag(LogChannelInfo::LimitsRequested));
    EXPECT_EQ(channel->changeCounter(), before + 1);
    EXPECT_EQ(source.prioritised, 1);
    // The flag is already set, so a repeated request publishes nothing new and the counter stays
    // where the first request left it.
    channel->requestLimitsPriority();
    EXPECT_EQ(channel->changeCounter(), before + 1);
}

// A thread that holds the source lock exclusively may not go on to take a channel's lock; with the
// source lock held shared, the same setter is allowed.
TEST(LogChannelTest, ChannelLockAfterAnExclusiveSourceLockIsRefused) {
    FakeSource source;
    vorn::RCPtr<PlainChannel> channel(new PlainChannel(namedInfo("a"), &source));
    {
        WriteGuard write(source.lock);
        // Caught by hand rather than with EXPECT_THROW because the message is checked as well;
        // FAIL marks the case where no exception arrives.
        try {
            channel->setInterpolation(1);
            FAIL();
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(e.message(), vorn::String("Lock ordering violation"));
        }
        // A plain lookup is refused like a setter, so the rule covers reading the value index and
        // not just changing the channel.
        EXPECT_THROW(channel->indexAtValue(vorncom::Var(1)), vorn::Exception);
    }
    // The refused setter must not have stored its value before throwing. The write guard's scope
    // has ended by this point.
    EXPECT_EQ(channel->info()->interpolation, 0);
    {
        ReadGuard read(source.lock);  // shared is the allowed order's inner lock
        EXPECT_TRUE(channel->setInterpolation(1));
    }
}

TEST(LogChannelTest, IndexAtValueAndIdentifierText) {
    // The counted pointer owns the channel and the reference below is shorthand. There is no
    // source here, so the lookups and the later notifyDataChanged must cope with a null one.
    vorn::RCPtr<PlainChannel> held(new PlainChannel(namedInfo("distance"), nullptr));
    PlainChannel& channel = *held;
    // Without an index the answer is 0, the start of the log, and not an error.
    EXPECT_EQ(channel.indexAtValue(vorncom::Var(20)), 0u);
    std::vector<ValueIndexEntry> index{{vorncom::Var(10), 0}, {vorncom::Var(20), 100}, {vorncom::Var(30), 200}};
    channel.setValueIndex(index);
    // The answer is the entry with the greatest value not above the one asked for: 25 lies between
    // 20 and 30 and gives 100. Below the first entry, 5 gives the first index, 0; beyond the last,
    // 35 gives the last index, 200.
    const std::pair<int, uint64_t> cases[] = {{20, 100}, {25, 100}, {5, 0}, {35, 200}, {10, 0}, {30, 200}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(channel.indexAtValue(vorncom::Var(value)), expected) << value;
    channel.notifyDataChanged();  // empties the index
    EXPECT_EQ(channel.indexAtValue(vorncom::Var(30)), 0u);

    LogChannelInfoPtr info = namedInfo("x");
    // A cleared identifier reads as empty text rather than as a row of digits.
    info->channelId.clear();
    vorn::RCPtr<PlainChannel> nullId(new PlainChannel(info, nullptr));
    EXPECT_TRUE(nullId->identifierText().empty());
    info = namedInfo("y");
    info->channelId.fromPacked("01AB0000000000000000000000000000");
    vorn::RCPtr<PlainChannel> someId(new PlainChannel(info, nullptr));
    EXPECT_EQ(someId->identifierText(), vorn::String("01AB0000000000000000000000000000"));
    // Every digit of every byte, as the identifier's own packed text.
    for (const char* packed : {"00112233445566778899AABBCCDDEEFF", "FFEEDDCCBBAA99887766554433221100",
                               "F0E1D2C3B4A5968778695A4B3C2D1E0F"}) {
        // In the first two texts both digits of a byte are equal, so they show up wrong byte
        // order. The third has bytes such as F0 and E1, whose two digits differ, so swapping the
        // halves of a byte shows as well.
        info = namedInfo("z");
        info->channelId.fromPacked(packed);
        vorn::RCPtr<PlainChannel> each(new PlainChannel(info, nullptr));
        EXPECT_EQ(each->identifierText(), vorn::String(info->channelId.toPacked().c_str())) << packed;
        EXPECT_EQ(vorn::toUtf8(each->identifierText()), packed);
    }
}

// The arguments are low, high, decimals, a flag, mean and deviation, and the deviation ends up in
// the field named resolution. The flag decides whether dataRange gets the range too or is left at
// 0 to 0.
TEST(LogChannelTest, StatisticsStoreTogetherAndNotify) {
    FakeSource source;
    vorn::RCPtr<PlainChannel> channel(new PlainChannel(namedInfo("t"), &source));
    EXPECT_TRUE(channel->setStatistics(1, 9, 2, true, 5, 0.5));
    const LogChannelInfoPtr i = channel->info();
    EXPECT_EQ(i->secondaryRange, TRange(1, 9));
    EXPECT_EQ(i->dataRange, TRange(1, 9));
    EXPECT_EQ(i->mean, 5);
    EXPECT_EQ(i->resolution, 0.5);
    EXPECT_EQ(i->decimals, 2);
    EXPECT_EQ(source.limitsChanged, 1);
    // Equal values store nothing and send nothing. The next call differs only in the flag and is
    // still no change, so the flag takes no part in the comparison.
    EXPECT_FALSE(channel->setStatistics(1, 9, 2, true, 5, 0.5));
    EXPECT_FALSE(channel->setStatistics(1, 9, 2, false, 5, 0.5));
    EXPECT_EQ(source.limitsChanged, 1);
    EXPECT_TRUE(channel->setStatistics(1, 9, 3, false, 5, 0.5));  // one value differs
    EXPECT_EQ(channel->info()->dataRange, TRange(0, 0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first NaN replaces the mean 5. The second call compares NaN with NaN, which is unequal,
    // so identical arguments count as a change again.
    EXPECT_TRUE(channel->setStatistics(1, 9, 3, false, nan, 0.5));
    EXPECT_TRUE(channel->setStatistics(1, 9, 3, false, nan, 0.5)) << "NaN differs from itself";
}

// A channel of typed double samples, one a second from time 0.
vorn::RCPtr<logtest::MemoryChannel> sampled(std::vector<double> values, LogChannelSourceHooks* source = nullptr) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->name = vorn::String("sampled");
    info->setFlag(LogChannelInfo::FieldDecode, false);
    info->layout.setRawType(0x48);
    info->setFlag(LogChannelInfo::OwnData, true);
    // One second in nanoseconds, the same spacing that is passed to the MemoryChannel below; the
    // two have to agree for times and indices to match.
    info->rate = SampleRate::fromNanoseconds(1000000000u);
    // Must be read here, before the values are moved into the channel and their size is no longer
    // known.
    info->sampleCount = values.size();
    return vorn::RCPtr<logtest::MemoryChannel>(
        new logtest::MemoryChannel(info, {}, std::move(values), 1000000000, source));
}

// Runs computeStatistics over short lists and checks range, mean, population deviation and the
// number of decimals that the values need.
TEST(LogChannelTest, ComputeStatisticsVisitsEveryValidSample) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // For 1.5 and 2.25 the mean is 1.875, both values lie 0.375 from it, and 2.25 needs two
    // decimals. For 4, 1, 3 and 2 the squared distances add up to 5, and dividing by the count 4
    // gives the root of 1.25. In the NaN case the count is 2, so the mean of 3 and -2 is 0.5. The
    // empty list leaves zeros.
    const struct Case {
        std::vector<double> values;
        double low, high, mean, deviation;
        int32_t decimals;
    } cases[] = {
        {{1.5, 2.25}, 1.5, 2.25, 1.875, 0.375, 2},
        {{1, 3}, 1, 3, 2, 1, 0},
        {{0.000000005, 1}, 0.000000005, 1, 0.5000000025, 0.4999999975, -1},  // too small to show
        {{4, 1, 3, 2}, 1, 4, 2.5, std::sqrt(1.25), 0},                     // population deviation
        {{3, nan, -2}, -2, 3, 0.5, 2.5, 0},                               // NaN is no value
        {{}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.values.size() << " values, first " << (c.values.empty() ? 0 : c.values[0]));
        // A new source for each case, so the cancelled count below starts from zero and must be
        // exactly one, even for the empty list.
        FakeSource source;
        auto channel = sampled(c.values, &source);
        channel->computeStatistics();
        const LogChannelInfoPtr i = channel->info();
        EXPECT_EQ(source.cancelled, 1) << "a waiting limits task is withdrawn first";
        EXPECT_DOUBLE_EQ(i->secondaryRange.low, c.low);
        EXPECT_DOUBLE_EQ(i->secondaryRange.high, c.high);
        EXPECT_EQ(i->dataRange, i->secondaryRange);
        EXPECT_DOUBLE_EQ(i->mean, c.mean);
        // The field named resolution carries the standard deviation. A tolerance is used because
        // the square root may round differently from the literal.
        EXPECT_NEAR(i->resolution, c.deviation, 1e-12);
        EXPECT_EQ(i->decimals, c.decimals);
    }
}

// Samples of the given kinds as stored, one a second; readers ask in blocks.
class TypedChannel : public LogChannel {
public:
    // Passes no source, so computeStatistics on this channel also covers the path without anyone
    // to notify or to withdraw a task from.
    TypedChannel(LogChannelInfoPtr info, std::vector<PackedSample> samples)
        : LogChannel(std::move(info), nullptr), m_samples(std::move(samples)) {}
    uint32_t readSamples(SampleBlock& block, uint64_t& next) override {
        const uint64_t first = block.start;
        // The test for a start beyond the end comes first because the unsigned subtraction would
        // otherwise wrap to a huge count. With 5 samples, start 3 and count 4, n is 2 and next
        // becomes 5. The cast cannot lose bits, as the minimum never exceeds block.count.
        const uint32_t n = first >= m_samples.size() ? 0 : uint32_t(std::min<uint64_t>(block.count, m_samples.size() - first));
        for (uint32_t k = 0; k < n; ++k)
            block.samples[k] = m_samples[first + k];
        next = first + n;
        return n;
    }
    bool indexAtTime(TimeValue t, uint64_t& index) override {
        // Whole seconds, rounded down: 2.5 s gives index 2, and negative times give 0. The index
        // is written even when it lies past the last sample; only the return value tells.
        index = uint64_t(std::max<int64_t>(0, t.count / 1000000000));
        return index < m_samples.size();
    }
    TimeValue timeAtIndex(uint64_t i) override { return TimeValue(int64_t(i) * 1000000000); }
    bool hasSamples() override { return !m_samples.empty(); }
    bool onChannelChanged(LogChannel&) override { return false; }
    TimeValue duration() override { return TimeValue(int64_t(m_samples.size()) * 1000000000); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }

private:
    std::vector<PackedSample> m_samples;
};

// Doubles are the common case and are summed as doubles; a channel that
// mixes them with integers (or changes kind between blocks) must still get
// the range of all its values.
TEST(LogChannelTest, ComputeStatisticsOverMixedKindsOfSample) {
    using vorncom::Var;
    // Stores a value as its kind plus raw payload, the form in which a channel hands out samples.
    // Var::fromPayload below reverses this.
    auto of = [](const Var& v) { return PackedSample{uint8_t(v.type()), v.payload()}; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One full block of doubles and two samples more. The maximum, 8, sits in the first block and
    // the minimum, an integer -1, is the very last sample, so a range that dropped either block or
    // ignored the change of kind would miss -1 or 8.
    std::vector<PackedSample> acrossBlocks(LogChannel::kStatisticsBlock + 2, of(Var(1.0)));
    acrossBlocks[7] = of(Var(8.0));
    acrossBlocks[LogChannel::kStatisticsBlock + 1] = of(Var(int32_t(-1)));
    // Mean and deviation are not listed, as the loop below works them out from the samples.
    // Decimals follow the value that needs most: -5.5 needs one, 0.75 needs two.
    const struct Case {
        const char* label;
        std::vector<PackedSample> samples;
        double low, high;
        int32_t decimals;
    } cases[] = {
        {"doubles, then integers", {of(Var(-5.5)), of(Var(9.0)), of(Var(int32_t(1))), of(Var(uint8_t(2)))}, -5.5, 9, 1},
        {"integers, then doubles", {of(Var(int32_t(4))), of(Var(2.5)), of(Var(int8_t(-3)))}, -3, 4, 1},
        {"an integer in the second block", acrossBlocks, -1, 8, 0},
        {"NaN and undefined samples count for nothing", {of(Var(nan)), PackedSample{}, of(Var(int16_t(6))), of(Var(0.75))}, 0.75, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogChannelInfoPtr info(new LogChannelInfo());
        info->setFlag(LogChannelInfo::FieldDecode, false);
        info->layout.setRawType(0x48);
        info->setFlag(LogChannelInfo::OwnData, true);
        // Set explicitly because computeStatistics leaves a channel alone when this flag is off,
        // as the manual channel in the next test shows.
        info->setFlag(LogChannelInfo::AutoRange, true);
        info->rate = SampleRate::fromNanoseconds(1000000000u);
        info->sampleCount = c.samples.size();
        vorn::RCPtr<TypedChannel> channel(new TypedChannel(info, c.samples));
        ASSERT_TRUE(channel->computeStatistics());
        // Works out the expected figures in two plain passes, mean first and then squared
        // distances, converting each sample to double.
        double sum = 0, squares = 0;
        int n = 0;
        for (const PackedSample& s : c.samples) {
            const Var v = Var::fromPayload(s.type, s.payload);
            // Undefined samples and NaN are left out of both the sum and the count. In the last
            // case just 6 and 0.75 remain, so n is 2, the mean 3.375 and the deviation 2.625.
            if (!v.isDefined() || v.isNaN()) continue;
            sum += v.toDouble(), ++n;
        }
        const double mean = sum / n;
        for (const PackedSample& s : c.samples) {
            const Var v = Var::fromPayload(s.type, s.payload);
            if (!v.isDefined() || v.isNaN()) continue;
            squares += (v.toDouble() - mean) * (v.toDouble() - mean);
        }
        const LogChannelInfoPtr i = channel->info();
        EXPECT_EQ(i->secondaryRange.low, c.low);
        EXPECT_EQ(i->secondaryRange.high, c.high);
        EXPECT_NEAR(i->mean, mean, 1e-12);
        EXPECT_NEAR(i->resolution, std::sqrt(squares / n), 1e-12);
        EXPECT_EQ(i->decimals, c.decimals);
    }
}

// Three channels that computeStatistics must not touch: one that already has statistics, one with
// AutoRange off and one that was cancelled.
TEST(LogChannelTest, ComputeStatisticsLeavesRangedUnrangedAndCancelledChannels) {
    FakeSource source;
    auto ranged = sampled({1, 2, 3}, &source);
    ranged->setStatistics(-5, 5, 1, true, 0, 0);
    auto manual = sampled({1, 2, 3}, &source);
    {
        // A published record is not edited in place: the flag is cleared in a copy, and
        // publishInfo makes the copy current.
        LogChannelInfoPtr copy = LogChannelInfo::cloneWithSensor(*manual->info());
        copy->setFlag(LogChannelInfo::AutoRange, false);
        manual->publishInfo(copy);
    }
    // Long enough that reading it to the end takes at least three blocks, so the count of reads at
    // the end can tell an early stop from a full pass.
    std::vector<double> many(3 * LogChannel::kStatisticsBlock, 7.0);
    auto cancelled = sampled(many, &source);
    cancelled->cancel();
    for (LogChannel* channel : {static_cast<LogChannel*>(ranged.get()), static_cast<LogChannel*>(manual.get()),
                                static_cast<LogChannel*>(cancelled.get())}) {
        const LogChannelInfoPtr before = channel->info();
        channel->computeStatistics();
        // Compares addresses, not values: the same record must still be current, which rules out
        // even a republished copy with equal contents.
        EXPECT_EQ(channel->info().get(), before.get());
    }
    EXPECT_LT(cancelled->reads.load(), 3) << "a cancelled channel stops within a block";
}

// The index is sparse, so a lookup may answer early but never late: a reader that starts at the
// answer must not have passed the first sample with that value.
TEST(LogChannelTest, ValueIndexRebuiltFromSamplesNeverPassesTheFirstReach) {
    // A distance that stands still now and then: each value is held for two
    // samples, after a leading gap without a value.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Two samples of NaN, then each value twice: value v sits at 2 + 2v and 3 + 2v, so 10 is first
    // reached at index 22. In all there are 2002 samples with values up to 999.
    std::vector<double> values{nan, nan};
    for (int i = 0; i < 2000; ++i)
        values.push_back(double(i / 2));
    auto channel = sampled(values);
    channel->rebuildValueIndex();
    for (int v = 0; v < 1000; ++v) {
        const uint64_t firstReach = 2 + 2 * uint64_t(v);
        const uint64_t found = channel->indexAtValue(vorncom::Var(double(v)));
        // This check has to come before the next one: ASSERT_LE ends the test when found is
        // larger, so the unsigned subtraction that follows cannot wrap.
        ASSERT_LE(found, firstReach) << v;
        ASSERT_LT(firstReach - found, 2 * LogChannel::kValueIndexStride) << v;
    }
    // A value between samples and one past the end.
    EXPECT_LE(channel->indexAtValue(vorncom::Var(600.5)), 2u + 2 * 601);
    // 5000 is above all values, so the lookup settles on the last index entry: at most the last
    // sample, 2001, and less than one stride before it.
    EXPECT_LE(channel->indexAtValue(vorncom::Var(5000.0)), values.size() - 1);
    EXPECT_GT(channel->indexAtValue(vorncom::Var(5000.0)), values.size() - 1 - LogChannel::kValueIndexStride);
}

// Separators, the reserved characters listed and the tab each turn into one underscore. Dots
// survive inside a longer name, where they cannot climb folders once the separators are gone, but
// a name of one or two dots is replaced entirely. An empty name becomes a single underscore so
// that there is still a file to open.
TEST(LogChannelTest, CacheFileNamesStayInTheirFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"Engine Speed", "Engine Speed"}, {"a/b\\c", "a_b_c"}, {"\"*:<>?|", "_______"}, {"..", "__"},
        {".", "_"},                       {"", "_"},           {"../../etc", ".._.._etc"}, {"tab\there", "tab_here"},
    };
    for (const auto& [name, file] : cases)
        EXPECT_EQ(cacheFileName(vorn::String(name)), vorn::String(file)) << name;
}

// A source over a real file, with the cache in a temporary XDG_CACHE_HOME.
class StatisticsCache : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be in place before a cache path is asked for, as it decides where statistics are
        // kept.
        environment.set("XDG_CACHE_HOME", folder.file("cache"));
        fs::create_directories(folder.file("cache"));
        folder.put("run.stf", "log bytes");
        logFile = folder.file("run.stf");
        source.path = vorn::fromNativePath(logFile);
        // Moves the log's write time well away from the present, so it differs from the time at
        // which the cache file itself is written.
        fs::last_write_time(logFile, fs::file_time_type::clock::now() - std::chrono::hours(5));
        channel = vorn::RCPtr<PlainChannel>(new PlainChannel(namedInfo("Oil Temp"), &source));
    }
    // Follows the channel member: a test that points channel at another name also redirects
    // readCache and writeCache to that channel's file.
    std::string cachePath() const { return vorn::toUtf8(channel->statisticsCachePath()); }
    std::string readCache() const {
        std::ifstream in(cachePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Opening truncates the old file, so a shorter text leaves no tail behind. The temporary
    // stream closes at the end of the statement, which puts the bytes on disk before the next
    // load.
    void writeCache(const std::string& bytes) const { std::ofstream(cachePath(), std::ios::binary) << bytes; }
    // A fresh channel of the same description, without statistics yet.
    vorn::RCPtr<PlainChannel> reader() {
        // Same name and same source give the same cache file and key, while the new record has
        // default statistics; whatever the reader holds afterwards came from the file.
        return vorn::RCPtr<PlainChannel>(new PlainChannel(namedInfo(toUtf8(channel->name()).c_str()), &source));
    }
    static std::string toUtf8(const vorn::String& s) { return vorn::toUtf8(s); }
    // Stores known statistics and 1500 peak entries, then saves them. The peaks go in before
    // saveStatistics, since the file takes what the channel holds at that moment. A failed ASSERT
    // here leaves only this helper, not the test that called it.
    void saveSample() {
        ASSERT_TRUE(channel->setStatistics(-2, 80, 1, true, 40, 3.5));
        PeakData peaks;
        peaks.samplesPerEntry = 16;
        for (int k = 0; k < 1500; ++k)  // more than one chunk
            peaks.entries.push_back({float(k), 0.5f});
        channel->replacePeakData(peaks);
        ASSERT_TRUE(channel->saveStatistics());
    }

    vorn::testing_support::TempFolder folder{"logstats"};
    vorn::testing_support::ScopedEnvironment environment;
    std::string logFile;
    FakeSource source;
    // Declared after source, so it is released first, while the source it was given still exists.
    vorn::RCPtr<PlainChannel> channel;
};

// Pins the file format byte by byte, then loads the file through a second channel.
TEST_F(StatisticsCache, FileLayoutAndRoundTrip) {
    saveSample();
    const std::string path = cachePath();
    // Searching backwards from position 0 can match only at the start, so this says that the path
    // begins with the cache folder.
    EXPECT_EQ(path.rfind(folder.file("cache"), 0), 0u) << path;
    EXPECT_EQ(fs::path(path).filename().string(), "Oil Temp");
    EXPECT_NE(fs::path(path).parent_path().filename().string().find("-run.stf"), std::string::npos);

    const std::string bytes = readCache();
    const std::string key = vorn::toUtf8(channel->info()->keyText());
    // The fixed fields take 60 bytes: 16 before the key and 44 after it. Each peak entry takes 8.
    // Being an ASSERT, it also keeps the copies below from reading past the end.
    ASSERT_EQ(bytes.size(), 60 + key.size() + 1500 * 8);
    uint64_t stamp;
    uint32_t version, keyLength, count, perEntry;
    double low, high, mean, deviation;
    int32_t decimals;
    // Fields are copied out with memcpy because the key may have any length, which leaves the
    // numbers behind it at unaligned offsets.
    std::memcpy(&stamp, bytes.data(), 8);
    std::memcpy(&version, bytes.data() + 8, 4);
    std::memcpy(&keyLength, bytes.data() + 12, 4);
    const size_t n = keyLength;
    std::memcpy(&low, bytes.data() + 16 + n, 8);
    std::memcpy(&high, bytes.data() + 24 + n, 8);
    std::memcpy(&mean, bytes.data() + 32 + n, 8);
    std::memcpy(&deviation, bytes.data() + 40 + n, 8);
    std::memcpy(&decimals, bytes.data() + 48 + n, 4);
    std::memcpy(&count, bytes.data() + 52 + n, 4);
    std::memcpy(&perEntry, bytes.data() + 56 + n, 4);
    EXPECT_EQ(stamp, channel->sourceFileTime());
    // 1601 to now is more than 13e16 units of 100 ns.
    EXPECT_GT(stamp, 130000000000000000ull);
    EXPECT_EQ(version, 8u);
    EXPECT_EQ(bytes.substr(16, n), key);
    EXPECT_EQ(low, -2);
    EXPECT_EQ(high, 80);
    EXPECT_EQ(mean, 40);
    EXPECT_EQ(deviation, 3.5);
    EXPECT_EQ(decimals, 1);
    EXPECT_EQ(count, 1500u);
    EXPECT_EQ(perEntry, 16u);
    float lastCentre;
    // Entry 1499 starts 1499 * 8 bytes after the fixed fields, and its centre comes first.
    std::memcpy(&lastCentre, bytes.data() + 60 + n + 1499 * 8, 4);
    EXPECT_EQ(lastCentre, 1499.0f);

    auto back = reader();
    ASSERT_TRUE(back->loadStatistics());
    const LogChannelInfoPtr i = back->info();
    EXPECT_EQ(i->secondaryRange, TRange(-2, 80));
    // The file holds one range, which comes back as secondaryRange. dataRange stays at 0 to 0
    // although the saved channel had it set.
    EXPECT_EQ(i->dataRange, TRange(0, 0));
    EXPECT_EQ(i->mean, 40);
    EXPECT_EQ(i->resolution, 3.5);
    EXPECT_EQ(back->peakDataSamplesPerEntry(), 16u);
    PeakEntry entries[3];
    // Three entries are asked for from 1498 on, but the last is 1499, so two are delivered and the
    // second of them has centre 1499.
    EXPECT_EQ(back->readPeakData(1498, entries, 3), 2u);
    EXPECT_EQ(entries[1].centre, 1499.0f);
    EXPECT_EQ(source.limitsChanged, 2);  // the save's and the load's
}

// A cache written in another format version or for another state of the log can never become valid
// again, so loading it fails and removes it.
TEST_F(StatisticsCache, WrongVersionOrTimeDeletesTheFile) {
    saveSample();
    const std::string good = readCache();
    for (int which = 0; which < 2; ++which) {
        // Each pass starts from the good bytes, so exactly one thing is wrong. Changing a single
        // bit of the stamp is enough, because the times must be equal and not merely close.
        std::string bad = good;
        if (which == 0)
            bad[8] = 7;  // version 7
        else
            bad[0] ^= 1;  // another time stamp
        writeCache(bad);
        EXPECT_FALSE(reader()->loadStatistics());
        EXPECT_FALSE(fs::exists(cachePath())) << which;
    }
    // A source file that is gone: time 0, the cache goes too.
    writeCache(good);
    fs::remove(logFile);
    EXPECT_FALSE(reader()->loadStatistics());
    EXPECT_FALSE(fs::exists(cachePath()));
}

// In contrast to a wrong version or time, these files are refused but left on disk, and the
// channel takes over nothing from them.
TEST_F(StatisticsCache, WrongKeyShortOrOversizedFilesAreKeptAndIgnored) {
    saveSample();
    const std::string good = readCache();
    uint32_t keyLength;
    std::memcpy(&keyLength, good.data() + 12, 4);
    // Replaces just the entry count behind the key and leaves the length of the file as it was, so
    // count and contents disagree.
    auto withCount = [&](uint32_t count) {
        std::string b = good;
        std::memcpy(b.data() + 52 + keyLength, &count, 4);
        return b;
    };
    std::string otherKey = good;
    // Picks a letter that differs from whatever is there. The key keeps its length, so only
    // comparing its text can reject the file.
    otherKey[16] = otherKey[16] == 'A' ? 'B' : 'A';
    // A count of 2000 would need 16000 bytes of entries where 12000 are present. The largest count
    // times 8 does not fit in 32 bits, so a size worked out in that width would come out too
    // small.
    const std::string cases[] = {
        otherKey,
        good.substr(0, good.size() - 3),      // short by part of an entry
        good.substr(0, 30),                   // short inside the key
        good.substr(0, 10),                   // short inside the header
        withCount(0x800000),                  // above the largest count
        withCount(2000),                      // past the end of the file
        withCount(0xFFFFFFFF),
    };
    int k = 0;
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(k++);
        writeCache(bytes);
        // A new reader for each case, so the zero range below proves that even a file with good
        // leading fields and a short tail is not applied in part.
        auto back = reader();
        EXPECT_FALSE(back->loadStatistics());
        EXPECT_TRUE(fs::exists(cachePath()));
        EXPECT_EQ(back->info()->secondaryRange, TRange(0, 0)) << "nothing stored";
        EXPECT_EQ(back->peakDataSamplesPerEntry(), 0u);
    }
    // Zero entries empty the peak data.
    writeCache(withCount(0).substr(0, 60 + keyLength));
    // Cut right behind the fixed fields, the file is complete for a count of zero and loads. It
    // still carries 16 samples per entry, yet the channel reports 0 because there are no entries.
    auto back = reader();
    EXPECT_TRUE(back->loadStatistics());
    EXPECT_EQ(back->peakDataSamplesPerEntry(), 0u);
}

// The separators in the name become underscores, so the file lands beside those of other channels
// and not two folders up.
TEST_F(StatisticsCache, HostileChannelNameStaysInTheCacheFolder) {
    channel = vorn::RCPtr<PlainChannel>(new PlainChannel(namedInfo("../../escape"), &source));
    ASSERT_TRUE(channel->setStatistics(0, 1, 0, true, 0, 0));
    ASSERT_TRUE(channel->saveStatistics());
    // canonical resolves parent steps and links, so the comparison is about the real place: the
    // file's folder lies three levels below the cache folder.
    const fs::path written = fs::canonical(cachePath());
    EXPECT_EQ(written.parent_path().parent_path().parent_path().parent_path(), fs::canonical(folder.file("cache")));
    EXPECT_FALSE(fs::exists(folder.file("escape")));
}

// Loads the same list once in a single call and once channel by channel, then compares the results
// field by field. The list mixes good, missing, stale and foreign entries and two sources.
TEST_F(StatisticsCache, ChannelsLoadedTogetherLoadAsEachAlone) {
    // Two sources: the second's file has no cache folder at all.
    folder.put("other.stf", "other bytes");
    FakeSource other;
    other.path = vorn::fromNativePath(folder.file("other.stf"));
    const char* names[] = {"Oil Temp", "Water", "a/b", "Unsaved", "Stale", "Other Key"};
    auto make = [](const char* name, FakeSource& on) {
        return LogChannelPtr(new PlainChannel(namedInfo(name), &on));
    };
    int k = 0;
    for (const char* name : {"Oil Temp", "Water", "a/b", "Stale", "Other Key"}) {
        channel = vorn::RCPtr<PlainChannel>(new PlainChannel(namedInfo(name), &source));
        // The figures depend on k, so mixed-up channels would show: a/b has k = 2 and gets the
        // range -2 to 21, five peak entries and 6 samples per entry.
        ASSERT_TRUE(channel->setStatistics(-k, 10 * k + 1, k, true, k + 0.25, k * 0.5));
        PeakData peaks;
        peaks.samplesPerEntry = 4 + k;
        for (int e = 0; e < 3 + k; ++e) peaks.entries.push_back({float(e * k), 0.5f});
        channel->replacePeakData(peaks);
        ASSERT_TRUE(channel->saveStatistics()) << name;
        ++k;
    }
    // Points the fixture's helpers at this channel's file; the same is done for the next name
    // below.
    channel = vorn::RCPtr<PlainChannel>(new PlainChannel(namedInfo("Stale"), &source));
    std::string stale = readCache();
    stale[8] = 7;  // another version: the load deletes it
    writeCache(stale);
    channel = vorn::RCPtr<PlainChannel>(new PlainChannel(namedInfo("Other Key"), &source));
    std::string otherKey = readCache();
    otherKey[16] = otherKey[16] == 'A' ? 'B' : 'A';
    writeCache(otherKey);

    // The same channels twice, in the order a file lists them: its own, the
    // other source's, its own again.
    auto channels = [&] {
        std::vector<LogChannelPtr> list;
        for (const char* name : names) list.push_back(make(name, source));
        list.push_back(make("Oil Temp", other));
        list.push_back(make("Water", source));
        return list;
    };
    // The joint load has to run first, as the check for the removed stale file must see its work
    // and not that of the single loads.
    const std::vector<LogChannelPtr> together = channels();
    EXPECT_EQ(LogChannel::loadCachedStatistics(together), 4u);  // Oil Temp, Water, a/b, Water again
    channel = vorn::RCPtr<PlainChannel>(new PlainChannel(namedInfo("Stale"), &source));
    EXPECT_FALSE(fs::exists(cachePath())) << "the stale file goes as a load alone removes it";
    const std::vector<LogChannelPtr> alone = channels();
    std::vector<bool> loadedAlone;
    for (const LogChannelPtr& c : alone) loadedAlone.push_back(c->loadStatistics());
    ASSERT_EQ(together.size(), alone.size());
    for (size_t i = 0; i < together.size(); ++i) {
        SCOPED_TRACE(vorn::toUtf8(together[i]->name()) + " #" + std::to_string(i));
        const LogChannelInfoPtr a = together[i]->info();
        const LogChannelInfoPtr b = alone[i]->info();
        // Every saved range here is different from 0 to 0, so a range or peak data on the jointly
        // loaded channel stands for a successful load.
        EXPECT_EQ(loadedAlone[i], !(a->secondaryRange == TRange(0, 0)) || together[i]->peakDataSamplesPerEntry() != 0);
        EXPECT_EQ(a->secondaryRange, b->secondaryRange);
        EXPECT_EQ(a->dataRange, b->dataRange);
        // Compares the bytes, so the two loads must agree to the last bit.
        EXPECT_EQ(std::memcmp(&a->mean, &b->mean, sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(&a->resolution, &b->resolution, sizeof(double)), 0);
        EXPECT_EQ(a->decimals, b->decimals);
        EXPECT_EQ(together[i]->peakDataSamplesPerEntry(), alone[i]->peakDataSamplesPerEntry());
        // Sixteen places are plenty: the largest set saved above has seven entries.
        PeakEntry x[16], y[16];
        const uint32_t n = together[i]->readPeakData(0, x, 16);
        ASSERT_EQ(n, alone[i]->readPeakData(0, y, 16));
        for (uint32_t e = 0; e < n; ++e) {
            EXPECT_EQ(x[e].centre, y[e].centre);
            EXPECT_EQ(x[e].halfRange, y[e].halfRange);
        }
    }
    EXPECT_EQ(together[0]->info()->secondaryRange, TRange(0, 1));
    EXPECT_EQ(together[2]->info()->secondaryRange, TRange(-2, 21)) << "a name made safe finds its file";
    EXPECT_EQ(together[6]->info()->secondaryRange, TRange(0, 0)) << "another source's channel of the same name";
}

TEST_F(StatisticsCache, NoSourceNoPathOrOwnDataUseNoFile) {
    vorn::RCPtr<PlainChannel> loose(new PlainChannel(namedInfo("x"), nullptr));
    EXPECT_TRUE(loose->statisticsCachePath().empty());
    EXPECT_FALSE(loose->saveStatistics());
    EXPECT_FALSE(loose->loadStatistics());
    // The channel was built while the path was set, so an empty result now shows that it asks the
    // source each time instead of keeping the path.
    source.path = vorn::String();
    EXPECT_TRUE(channel->statisticsCachePath().empty());
    EXPECT_FALSE(channel->saveStatistics());
}

// Logs in folders named beyond ASCII (one copied in with a Latin-1 name, as
// the system lists it), a cache below a home named so, and channels named
// so: the statistics go to the cache and come back, listed together.
TEST(StatisticsCacheNamesTest, LogsCachesAndChannelsNamedBeyondAsciiRoundTrip) {
    vorn::testing_support::TempFolder folder{"logstats"};
    vorn::testing_support::ScopedEnvironment environment;
    const fs::path cache = folder.path() / "hömé ü" / ".cache";
    fs::create_directories(cache);
    environment.set("XDG_CACHE_HOME", cache.native());
    const char* const channelNames[] = {"Öl Temp ß", "日本 Drehzahl", "café"};
    // The byte E9 in the last name is not valid UTF-8, so the path has to survive conversion to
    // the library's string and back without being treated as proper text.
    for (const char* log : {"Übung ø/kalibrierung-é.stf", "zweite-ß日本/café 日本.stf", "alt-\xE9/run.stf"}) {
        SCOPED_TRACE(log);
        const fs::path logFile = folder.path() / log;
        fs::create_directories(logFile.parent_path());
        std::ofstream(logFile, std::ios::binary) << "log bytes";
        FakeSource source;
        source.path = vorn::fromFsPath(logFile);
        std::vector<LogChannelPtr> again;
        int k = 1;
        for (const char* name : channelNames) {
            LogChannelInfoPtr info(new LogChannelInfo());
            info->name = vorn::String::FromUTF8(name);
            vorn::RCPtr<PlainChannel> channel(new PlainChannel(info, &source));
            // k starts at 1, so the third channel gets -3 to 30, matching the -(i + 1) and 10 * (i
            // + 1) expected after loading.
            ASSERT_TRUE(channel->setStatistics(-k, 10 * k, 1, true, k + 0.5, 0.25));
            ASSERT_TRUE(channel->saveStatistics()) << name;
            const fs::path written = vorn::toFsPath(channel->statisticsCachePath());
            EXPECT_TRUE(fs::is_regular_file(written)) << written.native();
            // Letters beyond ASCII are not replaced as separators are: the file name equals the
            // channel name byte for byte.
            EXPECT_EQ(written.filename().native(), name);
            EXPECT_EQ(written.native().rfind(cache.native(), 0), 0u) << written.native();
            // Copies the record made before setStatistics, which publishes a new one instead of
            // writing into it; the ranges checked later can therefore only come from the cache.
            again.push_back(LogChannelPtr(new PlainChannel(LogChannelInfo::cloneWithSensor(*info), &source)));
            ++k;
        }
        EXPECT_EQ(LogChannel::loadCachedStatistics(again), 3u);
        for (std::size_t i = 0; i < again.size(); ++i)
            EXPECT_EQ(again[i]->info()->secondaryRange, TRange(-double(i + 1), 10.0 * double(i + 1)))
                << channelNames[i];
    }
}

}  // namespace
}  // namespace yev
