/*
 * Reads channels held in memory through a sample reader and compares the results with values
 * worked out by hand or with the same samples read one at a time. Small helpers build channels
 * with stored stamps or a fixed period, and the reader's block sizes are kept small so that seeks,
 * walks and interpolation cross block edges. Subclasses of the channels count or record the loads
 * they are asked for, so the tests also hold the reader to how often and in what lengths it calls
 * its source. The last tests cover failing searches, raw elements, units and channels built by a
 * log source.
 */
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/testsupport/BulkReadCheck.h"
#include "logdata/files/LogSensorInformation.h"
#include "logdata/files/tests/MemoryLogSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace yev {
namespace {

// Times and periods are counted in nanoseconds.
constexpr int64_t kSecond = 1000000000;

using logtest::MemoryChannel;

// Describes samples that are stored as ready doubles, type 0x48, so the reader has no raw elements
// to decode. Interpolation 1, the default here, is linear.
LogChannelInfoPtr doubleInfo(SampleRate rate, uint64_t count, int32_t interpolation = 1) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->setFlag(LogChannelInfo::FieldDecode, false);  // typed samples
    info->layout.setRawType(0x48);
    info->setFlag(LogChannelInfo::OwnData, true);
    info->rate = rate;
    info->sampleCount = count;
    info->interpolation = interpolation;
    return info;
}

vorn::RCPtr<MemoryChannel> variable(std::vector<int64_t> times, std::vector<double> values, int32_t mode = 1) {
    // Counted before the vectors are moved: the constructor's arguments are evaluated in no fixed
    // order, so calling values.size() among them could see an emptied vector.
    const uint64_t n = values.size();
    return vorn::RCPtr<MemoryChannel>(
        new MemoryChannel(doubleInfo(SampleRate(SampleRate::Variable), n, mode), std::move(times), std::move(values)));
}

// The period goes in twice, as the rate in the description and as the channel's own period, and
// the two must agree. There are no stamps, hence the empty list.
vorn::RCPtr<MemoryChannel> fixed(int64_t period, std::vector<double> values, int32_t mode = 1) {
    const uint64_t n = values.size();
    return vorn::RCPtr<MemoryChannel>(new MemoryChannel(
        doubleInfo(SampleRate::fromNanoseconds(uint64_t(period)), n, mode), {}, std::move(values), period));
}

// The product is cut to whole nanoseconds, so the tests ask at times such as 0.125 s that come out
// exact.
double at(ChannelSampleReader& r, double seconds) { return r.valueAt(TimeValue(int64_t(seconds * kSecond))).toDouble(); }

TEST(ChannelSampleReaderTest, LateFirstSampleReadsNaNAtTimeZero) {
    auto ch = variable({2 * kSecond, 3 * kSecond}, {10, 20}, 0);
    ChannelSampleReader r(ch, 4);
    EXPECT_EQ(r.sampleCount(), 3u);
    EXPECT_TRUE(r.hasLeadingSample());
    // Indexes count the added sample: 0 is the NaN at time 0, 1 is the stored 10 at 2 s and 2 is
    // the 20 at 3 s. A stored sample therefore sits one index later in the reader.
    r.loadBlockFor(0);
    EXPECT_TRUE(std::isnan(r.currentValue().toDouble()));
    EXPECT_EQ(r.currentValue().type(), 0x48);
    EXPECT_EQ(r.currentTime(), TimeValue(0));
    r.next();
    EXPECT_EQ(r.currentValue().toDouble(), 10);
    EXPECT_EQ(r.currentTime(), TimeValue(2 * kSecond));
    // Between the added NaN and the first stored sample nothing is known, so the value is NaN and
    // not an early 10.
    EXPECT_TRUE(std::isnan(at(r, 1.0)));
    EXPECT_EQ(at(r, 2.5), 10);  // hold
    // The override takes the place of the channel's mode 0. Halfway from 10 at 2 s to 20 at 3 s,
    // linear interpolation gives 15 where holding gave 10.
    r.setInterpolationOverride(1);
    EXPECT_EQ(at(r, 2.5), 15);
    // The index is that of the last sample at or before the time, so 1 s still belongs to the NaN
    // at time 0.
    EXPECT_EQ(r.indexAtTime(TimeValue(kSecond)), 0u);
    EXPECT_EQ(r.indexAtTime(TimeValue(3 * kSecond)), 2u);
}

TEST(ChannelSampleReaderTest, SingleValuedChannel) {
    vorn::RCPtr<MemoryChannel> ch(new MemoryChannel(doubleInfo(SampleRate(SampleRate::Constant), 1), {0}, {7}));
    ChannelSampleReader r(ch);
    EXPECT_EQ(r.sampleRateHz(), 0);
    EXPECT_TRUE(r.seek(TimeValue(0)));
    // A seek needs a sample at the time asked for and fails past the only one, but valueAt gives
    // the single value for later times too, as the loop shows.
    EXPECT_FALSE(r.seek(TimeValue(5 * kSecond)));
    for (double t : {0.0, 1.0, 1000.0})
        EXPECT_EQ(at(r, t), 7) << t;
}

TEST(ChannelSampleReaderTest, FixedRateBoundsAndWalking) {
    std::vector<double> values;
    for (int i = 0; i < 20; ++i)
        values.push_back(i);
    // Twenty samples 10 ms apart run from 0 to 190 ms, with values equal to their indexes. Blocks
    // of 8 split them into 8, 8 and 4.
    auto ch = fixed(kSecond / 100, values);
    ChannelSampleReader r(ch, 8);
    EXPECT_DOUBLE_EQ(r.sampleRateHz(), 100);
    EXPECT_FALSE(r.seek(TimeValue(-5 * kSecond / 1000)));
    // Before the first sample the answer is an empty value of type 0. That differs from the NaN
    // double that stands in front of a late first sample.
    const vorncom::Var before = r.valueAt(TimeValue(-5 * kSecond / 1000));
    EXPECT_EQ(before.type(), 0);
    EXPECT_EQ(before.payload(), 0u);
    EXPECT_FALSE(r.seek(TimeValue(kSecond)));  // past the last sample
    // 55 ms lies between samples 5 and 6, and the seek lands on the earlier one, at 50 ms.
    EXPECT_TRUE(r.seek(TimeValue(55 * kSecond / 1000)));
    EXPECT_EQ(r.currentValue().toDouble(), 5);
    EXPECT_EQ(r.currentTime(), TimeValue(50 * kSecond / 1000));
    // 125 ms is 12.5 periods, halfway between the samples 12 and 13.
    EXPECT_EQ(at(r, 0.125), 12.5);
    EXPECT_EQ(r.indexAtTime(TimeValue(kSecond / 10)), 10u);

    // next walks across blocks; rewind starts over.
    r.rewind();
    // The 20 values from 0 to 19 add up to 190, so a sample skipped or read twice at a block edge
    // shows in the count or in the sum.
    double sum = 0;
    int n = 0;
    for (; !r.atEnd(); r.next(), ++n)
        sum += r.currentValue().toDouble();
    EXPECT_EQ(n, 20);
    EXPECT_EQ(sum, 190);
    r.rewind();
    // From sample 0 this jumps over the edge at 8 into the second block; the step of 3 after it,
    // to 14, stays within that block.
    r.advance(11);
    EXPECT_EQ(r.currentValue().toDouble(), 11);
    r.advance(3);
    EXPECT_EQ(r.currentValue().toDouble(), 14);
    EXPECT_TRUE(r.seekLast());
    EXPECT_EQ(r.currentValue().toDouble(), 19);
    r.rewind();
    // Starts at 1 because rewind has already loaded the first block.
    int blocks = 1;
    while (r.nextBlock())
        ++blocks;
    EXPECT_EQ(blocks, 3);
}

TEST(ChannelSampleReaderTest, EqualStampsAreSkippedBeforeInterpolating) {
    // Between two stamps the value runs from the last of the equal stamps;
    // at a stamp it is the first sample of that stamp. Neither depends on
    // how much of the channel the reader's block holds.
    auto ch = variable({0, kSecond, kSecond, kSecond, 2 * kSecond}, {0, 10, 20, 30, 40});
    // At 1 s the answer is 10, the first of the three samples there. After it the line starts from
    // 30, the last of them: 30 + 0.5 * (40 - 30) = 35 at 1.5 s, and 37.5 at 1.75 s.
    const struct {
        double t, expected;
    } cases[] = {{0.5, 5}, {1.0, 10}, {1.5, 35}, {1.75, 37.5}, {2.0, 40}};
    // Blocks of 1 and 2 spread the three equal stamps over several loads, while a block of 8 holds
    // the whole channel. The answers must be the same.
    for (const uint32_t blockSize : {1u, 2u, 3u, 4u, 8u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "block " << blockSize << " at " << c.t);
            ChannelSampleReader fresh(ch, blockSize);
            EXPECT_EQ(at(fresh, c.t), c.expected);
        }
        // The same questions one after another, from wherever the last left
        // the reader.
        ChannelSampleReader walking(ch, blockSize);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "walking, block " << blockSize << " at " << c.t);
            EXPECT_EQ(at(walking, c.t), c.expected);
        }
        // In falling order of time the reader has to go back past the equal stamps, and must again
        // find the first of them at the stamp itself and the last of them after it.
        for (auto c = std::rbegin(cases); c != std::rend(cases); ++c) {
            SCOPED_TRACE(testing::Message() << "backwards, block " << blockSize << " at " << c->t);
            EXPECT_EQ(at(walking, c->t), c->expected);
        }
    }
}

TEST(ChannelSampleReaderTest, FourInterpolations) {
    const std::vector<double> values{0, 10, 40, 90};
    struct Case {
        int32_t mode;
        bool uniform;
        double t, expected;
    };
    // A quarter of the way from 10 to 40 the cosine weight is (1 - cos(pi/4)) / 2, about 0.146,
    // which gives about 14.39. Halfway the weight is 0.5, so mode 2 agrees there with the linear
    // 25.
    const double cosineQuarter = 10 + 30 * (1 - std::cos(3.14159265358979323846 / 4)) / 2;
    // The cubic differs between the two kinds of channel. At 1.5 the uniform 20 is 60x^3 - 70x^2 +
    // 40x + 10 at x = 0.5, built from 0, 10, 40 and 90. The stamped 22.5 is a Hermite curve with
    // the tangents (40 - 0) / 2 = 20 and (90 - 10) / 2 = 40: 25 + (20 - 40) / 8. In the first
    // interval the stamped curve starts with the slope 10, so 5 + (10 - 20) / 8 = 3.75.
    const Case cases[] = {
        {0, true, 1.5, 10},          {0, true, 1.0, 10},     {1, true, 1.5, 25},
        {2, true, 1.5, 25},          {2, true, 1.25, cosineQuarter},
        {3, true, 1.5, 20},          {3, true, 0.5, 1.25},   // first interval: P is A
        {3, false, 1.5, 22.5},       {3, false, 0.5, 3.75},  // no tangent before the first
        {7, true, 1.5, 10},          // an unknown mode holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.uniform ? " uniform" : " stamped") << " at " << c.t);
        auto ch = c.uniform ? fixed(kSecond, values, c.mode) : variable({0, kSecond, 2 * kSecond, 3 * kSecond}, values, c.mode);
        // With blocks of 2, the four samples that a cubic needs never fit into one block.
        ChannelSampleReader r(ch, 2);
        EXPECT_NEAR(at(r, c.t), c.expected, 1e-9);
    }
    // The last interval has no sample after it: cubic gives NaN.
    ChannelSampleReader r(fixed(kSecond, values, 3), 2);
    EXPECT_TRUE(std::isnan(at(r, 2.5)));
}

TEST(ChannelSampleReaderTest, StepBackSwapsBlocksAndReadsNothingTwice) {
    std::vector<double> values(20);
    for (int i = 0; i < 20; ++i)
        values[i] = i;
    auto ch = fixed(kSecond, values);
    ChannelSampleReader r(ch, 4);
    // A block holds 4 samples, so 8 and 9 come from one load, and 5 and 6 from another. Going back
    // and forth between the two must cost no further reads.
    r.loadBlockFor(8);
    EXPECT_EQ(ch->reads.load(), 1);
    r.loadBlockFor(5);  // one block back: the old block is kept
    EXPECT_EQ(ch->reads.load(), 2);
    EXPECT_EQ(r.currentValue().toDouble(), 5);
    r.loadBlockFor(9);
    EXPECT_EQ(ch->reads.load(), 2) << "the kept block serves";
    EXPECT_EQ(r.currentValue().toDouble(), 9);
    r.loadBlockFor(6);
    EXPECT_EQ(ch->reads.load(), 2);
    EXPECT_EQ(r.currentValue().toDouble(), 6);
    // Sample 17 is in neither of the two blocks the reader holds, so this is the third read.
    r.loadBlockFor(17);
    EXPECT_EQ(ch->reads.load(), 3);
}

TEST(ChannelSampleReaderTest, ALongReadCallsTheSourceOncePerLongRunAndAWalkOncePerPiece) {
    // Each load is a call to the source with its locks: small reader blocks
    // must not turn one long read into thousands of them.
    std::vector<double> values(10000);
    for (int i = 0; i < 10000; ++i)
        values[i] = i * 0.5;
    auto ch = fixed(kSecond, values);
    {
        // The reader's own block is 4 samples. Loading by that length would take 2500 calls for
        // this read.
        ChannelSampleReader r(ch, 4);
        std::vector<double> out(10000);
        ASSERT_EQ(r.readValues(0, out.size(), out.data()), out.size());
        EXPECT_EQ(out, values);
        EXPECT_TRUE(r.atEnd());
        // 4096, 4096 and 1808 samples, then the empty block past the end.
        EXPECT_EQ(ch->reads.load(), 4);
    }
    // Starts the count again, so that the walk below is judged by its own loads.
    ch->reads = 0;
    {
        // A walk in pieces of 1000 loads blocks of 1000, the next one ahead.
        ChannelSampleReader r(ch, 4);
        std::vector<double> piece(1000);
        for (uint64_t at = 0; at < values.size(); at += piece.size()) {
            ASSERT_EQ(r.readValues(at, piece.size(), piece.data()), piece.size());
            ASSERT_TRUE(std::equal(piece.begin(), piece.end(), values.begin() + std::ptrdiff_t(at))) << "from " << at;
        }
        EXPECT_TRUE(r.atEnd());
        // Ten pieces of 1000 cover the 10,000 samples, and one more load finds nothing past the
        // end, which is what puts the reader at its end.
        EXPECT_EQ(ch->reads.load(), 11);
        // A short read after a seek loads the reader's own small block.
        ch->reads = 0;
        double one[3];
        ASSERT_EQ(r.readValues(5000, 3, one), 3u);
        // The third value is that of sample 5002, and 5002 * 0.5 = 2501.
        EXPECT_EQ(one[2], 2501.0);
        EXPECT_EQ(ch->reads.load(), 1);
    }
}

TEST(ChannelSampleReaderTest, BulkReadsGiveTheValuesAndTimesOfTheSampleBySampleReads) {
    // A late first sample (the NaN block before it) at uneven times, and
    // fixed-rate raw 16-bit elements decoded per block; blocks of 8.
    std::vector<int64_t> times;
    std::vector<double> values;
    for (int64_t k = 0; k < 100; ++k) {
        // The gaps between the stamps grow with k, so no fixed period fits them, and the start at
        // 2 s brings in the NaN sample at time 0.
        times.push_back(2 * kSecond + k * k * 1000);
        // The NaN and the -0.0 are there because == can't judge them: NaN equals nothing, and -0.0
        // equals 0.0.
        values.push_back(k == 40 ? std::nan("") : k == 41 ? -0.0 : double(k) * 0.75 - 20.0);
    }
    LogChannelInfoPtr raw(new LogChannelInfo());
    raw->setFlag(LogChannelInfo::OwnData, true);
    raw->rate = SampleRate::fromMilliseconds(1);
    // Not a multiple of the block length 8: twelve full blocks are followed by one of 3 samples.
    raw->sampleCount = 99;
    std::vector<double> words;
    // The mask keeps each product within 16 bits. The products pass 65535 near the end and wrap,
    // so words with and without the top bit set both occur.
    for (int k = 0; k < 99; ++k) words.push_back(double((k * 977) & 0xFFFF));
    const LogChannelPtr channels[] = {variable(times, values),
                                      vorn::RCPtr<MemoryChannel>(new MemoryChannel(raw, {}, words, kSecond / 1000))};
    for (const LogChannelPtr& channel : channels)
        bulkreadcheck::expectBulkReadMatchesEachSample(channel, 8, 99);
}

// A fixed-rate channel of raw elements of any width, as stored.
class RawElementChannel : public LogChannel {
public:
    RawElementChannel(LogChannelInfoPtr info, std::vector<uint8_t> bytes, uint32_t size)
        : LogChannel(std::move(info), nullptr), m_bytes(std::move(bytes)), m_size(size) {}
    // Copies stored bytes without decoding them, so the block must have room for count elements.
    // The last block may be short, and a start past the end gives 0 samples. That case is tested
    // before the subtraction, which would wrap around in unsigned arithmetic.
    uint32_t readSamples(SampleBlock& block, uint64_t& next) override {
        const uint64_t total = m_bytes.size() / m_size, first = block.start;
        const uint32_t n = first >= total ? 0 : uint32_t(std::min<uint64_t>(block.count, total - first));
        std::copy_n(m_bytes.begin() + std::ptrdiff_t(first * m_size), std::size_t(n) * m_size, block.raw.begin());
        next = first + n;
        return n;
    }
    bool indexAtTime(TimeValue t, uint64_t& index) override {
        // Samples lie one second apart here. Times before 0 give index 0, but there is no upper
        // limit, so a late time gives an index past the last sample.
        index = uint64_t(std::max<int64_t>(0, t.count / kSecond));
        return true;
    }
    TimeValue timeAtIndex(uint64_t i) override { return TimeValue(int64_t(i) * kSecond); }
    bool hasSamples() override { return !m_bytes.empty(); }
    bool onChannelChanged(LogChannel&) override { return false; }
    TimeValue duration() override { return TimeValue(int64_t(m_bytes.size() / m_size) * kSecond); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_size;
};

TEST(ChannelSampleReaderTest, BulkReadsOfRawElementsGiveTheValuesOfTheSampleBySampleReads) {
    // Each raw kind of 1000 elements (random bytes, zeros, float NaN, -0 and
    // infinity) through sensors of each loop and without one; blocks of 64.
    struct Case {
        const char* label;
        int32_t rawType;
        bool isSigned = false;
        bool swap = false;
        uint8_t narrowing = 10;
        uint64_t mask = 0;
        vorncom::RationalFunction scaling{};
        // Without a sensor, the sign, swap, narrowing, mask, scaling and table of a case aren't
        // used.
        bool sensor = true;
        bool tabled = false;
    };
    const vorncom::RationalFunction linear(0.01, -40.0), negating(-0.5, 0.0);
    const Case cases[] = {
        {"plain unsigned bytes", 0x01, false, false, 10, 0, {}, false},
        {"plain signed words", 0x82, false, false, 10, 0, {}, false},
        {"plain unsigned longs", 0x04, false, false, 10, 0, {}, false},
        {"plain 3-byte", 0x83, false, false, 10, 0, {}, false},
        {"signed bytes", 0x81, true},
        {"unsigned words", 0x02},
        {"signed words swapped", 0x82, true, true},
        {"byte-selected signed", 0x82, true, false, 9},
        {"byte-selected unsigned swapped", 0x02, false, true, 4},
        {"masked signed words scaled", 0x82, true, false, 10, 0x0FFF, linear},
        {"linear-scaled signed words", 0x82, true, false, 10, 0, linear},
        {"-0 from zeros", 0x02, false, false, 10, 0, negating},
        {"3-byte signed swapped", 0x83, true, true},
        {"signed longs scaled", 0x84, true, false, 10, 0, linear},
        {"8-byte unsigned swapped", 0x08, false, true},
        {"8-byte signed masked", 0x88, true, false, 10, 0xFFFFFFFFFF00ull},
        {"floats", 0x44},
        {"floats swapped and masked", 0x44, false, true, 10, 0xFFFFFFF0u},
        {"floats scaled", 0x44, false, false, 10, 0, linear},
        {"words through a table", 0x02, false, false, 10, 0, {}, true, true},
    };
    std::mt19937_64 random(31);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The low four bits of the type give the element's size in bytes: 2 for 0x82, 3 for 0x83,
        // 4 for 0x44.
        const uint32_t size = uint32_t(c.rawType & 0xF);
        std::vector<uint8_t> bytes(size_t(1000) * size);
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        // Makes element 70 all zeros, so that the negating case surely has a zero to work on;
        // random bytes can't be relied on to give one.
        std::fill_n(bytes.begin() + 70 * size, size, uint8_t(0));
        if (c.rawType == 0x44) {
            // Kept as bit patterns and copied in as bytes, so the NaNs reach the decoder exactly
            // as written here. They are placed near the start, in the middle and at the very end,
            // which is in the short last block: 1000 is 15 * 64 + 40.
            const uint32_t specials[] = {0x7FC00000u, 0x80000000u, 0xFF800000u, 0x7F800001u};
            for (int k = 0; k < 4; ++k)
                for (int at : {k + 1, 500 + k, 999 - k})
                    std::memcpy(bytes.data() + 4 * at, &specials[k], 4);
        }
        LogChannelInfoPtr info(new LogChannelInfo());
        info->setFlag(LogChannelInfo::OwnData, true);
        info->layout.setRawType(c.rawType);
        info->rate = SampleRate::fromNanoseconds(uint64_t(kSecond));
        info->sampleCount = 1000;
        if (c.sensor) {
            vorn::RCPtr<LogSensorInformation> sensor(new LogSensorInformation());
            sensor->setSigned(c.isSigned);
            sensor->narrowing = c.narrowing;
            sensor->bitmask = c.mask;
            sensor->scaling = c.scaling;
            if (c.swap) sensor->flags |= LogSensorInformation::EndianSettingPresent | LogSensorInformation::EndianSwap;
            if (c.tabled) {
                // Seventeen points from 0 to 65536 in steps of 4096 cover the whole range of an
                // unsigned word, each mapped to half its value. The ranges are updated once all
                // the entries are in.
                for (int k = 0; k <= 65536; k += 4096)
                    sensor->functionTable.entries.push_back({vorncom::Var(double(k)), vorncom::Var(double(k) * 0.5)});
                sensor->functionTable.updateRanges();
                sensor->flags |= LogSensorInformation::HasFunctionTable;
            }
            info->setSensorInfo(sensor);
        }
        const LogChannelPtr channel(new RawElementChannel(info, bytes, size));
        bulkreadcheck::expectBulkReadMatchesEachSample(channel, 64, 1000);
    }
}

// The same, from a source that reads long runs cheaply, counting its reads
// and the longest block asked for.
class LongReadChannel : public RawElementChannel {
public:
    LongReadChannel(LogChannelInfoPtr info, std::vector<uint8_t> bytes, uint32_t size, uint32_t longBytes)
        : RawElementChannel(std::move(info), std::move(bytes), size), m_longBytes(longBytes) {}
    uint32_t readSamples(SampleBlock& block, uint64_t& next) override {
        ++reads;
        // Takes the length asked for, not the length delivered, so a short last block doesn't hide
        // how far the reader went.
        longest = std::max(longest, block.count);
        return RawElementChannel::readSamples(block, next);
    }
    uint32_t longReadBytes() override { return m_longBytes; }
    int reads = 0;
    uint32_t longest = 0;

private:
    uint32_t m_longBytes;
};

TEST(ChannelSampleReaderTest, AWalkThroughASourceOfLongReadsTakesLongerBlocksWithTheSameValues) {
    // 200,003 signed words (a short last block whichever the length), with
    // and without a sensor, walked in pieces as a view of many channels
    // reads them; the source reads up to 64 KiB at a time.
    constexpr uint64_t kCount = 200003;
    std::mt19937_64 random(7);
    // Two bytes for each sample, to go with the element size of 2 given to the channels below.
    std::vector<uint8_t> bytes(kCount * 2);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    for (const bool sensed : {false, true}) {
        SCOPED_TRACE(sensed ? "through a sensor" : "plain");
        LogChannelInfoPtr info(new LogChannelInfo());
        info->setFlag(LogChannelInfo::OwnData, true);
        info->layout.setRawType(0x82);
        info->rate = SampleRate::fromMilliseconds(1);
        info->sampleCount = kCount;
        if (sensed) {
            vorn::RCPtr<LogSensorInformation> sensor(new LogSensorInformation());
            sensor->setSigned(true);
            sensor->scaling = vorncom::RationalFunction(0.01, -40.0);
            info->setSensorInfo(sensor);
        }
        const LogChannelPtr plain(new RawElementChannel(info, bytes, 2));
        // The reference: the same bytes read sample by sample from a source that doesn't offer
        // long reads.
        const bulkreadcheck::Samples expected = bulkreadcheck::readEach(plain, 4096, 1.0, 0.0);
        ASSERT_EQ(expected.values.size(), kCount);

        // Pieces of 4096 fit evenly into power-of-two blocks and pieces of 1000 mostly don't. 7919
        // is odd, so within this channel the ends of its pieces never meet an edge at a multiple
        // of 32,768.
        for (const std::size_t piece : {std::size_t(4096), std::size_t(1000), std::size_t(7919)}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            vorn::RCPtr<LongReadChannel> channel(new LongReadChannel(info, bytes, 2, 1u << 16));
            ChannelSampleReader reader(channel, 256);
            std::vector<double> values(piece);
            uint64_t at = 0;
            while (at < kCount) {
                const std::size_t got = reader.readValues(at, piece, values.data());
                // The last piece is short. With pieces of 4096 it is what 48 full ones leave over:
                // 200003 - 196608 = 3395 samples.
                ASSERT_EQ(got, std::min<uint64_t>(piece, kCount - at)) << "from " << at;
                for (std::size_t k = 0; k < got; ++k)
                    ASSERT_TRUE(bulkreadcheck::sameValue(values[k], expected.values[at + k])) << "sample " << at + k;
                at += got;
            }
            EXPECT_TRUE(reader.atEnd());
            // Blocks doubled up to 32,768 words: a few reads where pieces of
            // the walk's length would take hundreds.
            EXPECT_EQ(channel->longest, 32768u);
            EXPECT_LE(channel->reads, 20) << "reads of the walk";

            // A range elsewhere starts again from its own length.
            channel->reads = 0;
            // Both counters are cleared, so the checks below see just the one read at 150000.
            channel->longest = 0;
            std::vector<double> few(10);
            ASSERT_EQ(reader.readValues(150000, 10, few.data()), 10u);
            EXPECT_EQ(channel->reads, 1);
            EXPECT_LE(channel->longest, 256u);

            // Samples one by one from a long block of the walk, across its
            // edges: the block's samples are made when first asked for.
            ChannelSampleReader mixed(channel, 256);
            std::vector<double> walked(4096);
            // Sixteen pieces of 4096 bring the reader to sample 65536, through a walk long enough
            // for its blocks to have grown.
            for (uint64_t from = 0; from < 65536; from += walked.size())
                ASSERT_EQ(mixed.readValues(from, walked.size(), walked.data()), walked.size());
            // 40,000 samples are more than the longest block of 32,768, so the walk crosses at
            // least one block edge.
            for (uint64_t i = 65536; i < 65536 + 40000; mixed.next(), ++i) {
                ASSERT_FALSE(mixed.atEnd());
                ASSERT_EQ(mixed.position(), i);
                ASSERT_TRUE(bulkreadcheck::sameValue(mixed.currentValue().toDouble(), expected.values[i])) << "sample " << i;
            }
            // The time is the sample's index times the 1 ms of the description's rate. The
            // channel's own indexAtTime counts in seconds and would give another index, so this
            // seek rests on the rate.
            ASSERT_TRUE(mixed.seek(TimeValue(int64_t(kCount - 1) * kSecond / 1000)));
            EXPECT_TRUE(bulkreadcheck::sameValue(mixed.currentValue().toDouble(), expected.values[kCount - 1]));
            ASSERT_TRUE(mixed.seek(TimeValue(70000 * kSecond / 1000)));
            EXPECT_TRUE(bulkreadcheck::sameValue(mixed.currentValue().toDouble(), expected.values[70000]));
        }
        // Through the common checks: edges, the short last block, times.
        const LogChannelPtr channel(new LongReadChannel(info, bytes, 2, 1u << 16));
        bulkreadcheck::expectBulkReadMatchesEachSample(channel, 4096, kCount);
    }
}

// Plain doubles at stored times from a source that says how long a run of
// them it reads cheaply, recording each load: where it starts, how long it
// is and whether it follows a bulk read.
class LongValuesChannel : public MemoryChannel {
public:
    struct Load {
        uint64_t start;
        uint32_t count;
        bool followsWalk;
        bool timesOnly;
    };
    LongValuesChannel(LogChannelInfoPtr info, std::vector<int64_t> times, std::vector<double> values, uint32_t longBytes)
        : MemoryChannel(std::move(info), std::move(times), std::move(values)), m_longBytes(longBytes) {}
    uint32_t readSamples(SampleBlock& block, uint64_t& next) override {
        // Recorded before the base class runs, so the entry shows what the reader asked for,
        // whatever the read does to the block.
        loads.push_back({block.start, block.count, block.followsWalk, block.timesOnly});
        return MemoryChannel::readSamples(block, next);
    }
    // The length is given in bytes, so the reader has to divide it by the 8 bytes of a double to
    // get samples.
    uint32_t longReadBytes() override { return m_longBytes; }
    std::vector<Load> loads;

private:
    uint32_t m_longBytes;
};

TEST(ChannelSampleReaderTest, AWalkOfPlainDoublesTakesTheLongBlocksItsSourceReadsCheaply) {
    // 50,003 samples at stored times, walked in pieces of 256 with their
    // times; the source reads 2,048 doubles cheaply, or says nothing.
    constexpr uint64_t kCount = 50003;
    std::vector<int64_t> times(kCount);
    std::vector<double> values(kCount);
    for (uint64_t i = 0; i < kCount; ++i) {
        // The stamps are 1 microsecond apart plus 0 to 60 ns, so they are uneven but still rise:
        // from sample 6 to 7 the time goes from 6060 to 7000. The first is 0, so no NaN is added
        // and the indexes match those of the vectors.
        times[i] = int64_t(i) * 1000 + int64_t(i % 7) * 10;
        values[i] = double(i) * 0.25 - 100.0;
    }
    struct Case {
        uint32_t longBytes;
        uint32_t longest;
    };
    // 2048 * 8 bytes allow blocks of 2048 doubles. A source that says 0 leaves the reader at its
    // own block length of 256.
    for (const Case c : {Case{2048 * 8, 2048}, Case{0, 256}}) {
        SCOPED_TRACE("long reads of " + std::to_string(c.longBytes) + " bytes");
        vorn::RCPtr<LongValuesChannel> channel(new LongValuesChannel(
            doubleInfo(SampleRate(SampleRate::Variable), kCount), times, values, c.longBytes));
        ChannelSampleReader reader(channel, 256);
        reader.rewind();
        std::vector<double> piece(256);
        std::vector<TimeValue> pieceTimes(256);
        uint64_t at = 0;
        while (!reader.atEnd()) {
            // Each read starts at the position where the last one left the reader, which is what
            // makes this a walk.
            const std::size_t got = reader.readValues(reader.position(), piece.size(), piece.data(), pieceTimes.data());
            ASSERT_EQ(got, std::min<uint64_t>(piece.size(), kCount - at)) << "from " << at;
            for (std::size_t k = 0; k < got; ++k) {
                ASSERT_EQ(piece[k], values[at + k]) << "sample " << at + k;
                ASSERT_EQ(pieceTimes[k].count, times[at + k]) << "sample " << at + k;
            }
            at += got;
        }
        EXPECT_EQ(at, kCount);
        uint32_t longest = 0;
        // Loads of times alone are left out: the limit being checked is on blocks of values.
        for (const LongValuesChannel::Load& load : channel->loads)
            if (!load.timesOnly) longest = std::max(longest, load.count);
        EXPECT_EQ(longest, c.longest);
        // The rewind's block is a load of its own; every block after it is
        // the one after a range just read, and says so.
        ASSERT_FALSE(channel->loads.empty());
        EXPECT_FALSE(channel->loads.front().followsWalk);
        for (std::size_t k = 1; k < channel->loads.size(); ++k) {
            if (!channel->loads[k].timesOnly) {
                EXPECT_TRUE(channel->loads[k].followsWalk) << "load " << k;
            }
        }

        // Neither a seek nor a value asked at a time, nor the times a block
        // left for later, is the walk's.
        channel->loads.clear();
        // Both times are stamps of the channel, so the answers are stored values without
        // interpolation. Samples 30000 and 12345 are too far apart for one block to hold both.
        ASSERT_TRUE(reader.seek(TimeValue(times[30000])));
        EXPECT_EQ(reader.currentValue().toDouble(), values[30000]);
        EXPECT_EQ(reader.valueAt(TimeValue(times[12345])).toDouble(), values[12345]);
        ASSERT_FALSE(channel->loads.empty());
        for (const LongValuesChannel::Load& load : channel->loads)
            EXPECT_FALSE(load.followsWalk) << "load from " << load.start;
    }
}

TEST(ChannelSampleReaderTest, SamplesOfMixedTypesTurnIntoTheirDoubles) {
    const auto make = [](uint8_t type, uint64_t payload) { return PackedSample{type, payload}; };
    float f = -1.5f;
    uint32_t fbits;
    // Copies the bits of the float, since a payload holds the stored pattern. Converting the
    // number would give another one.
    std::memcpy(&fbits, &f, 4);
    const std::vector<PackedSample> samples{
        doubleSample(2.5), doubleSample(-0.0), make(0x44, fbits), make(0x44, fbits), make(0x82, uint64_t(-7)),
        make(0x02, 65535),  make(0x00, 3),      doubleSample(std::nan("")), make(0x88, uint64_t(-1)), make(0x08, ~uint64_t(0)),
        doubleSample(1e300)};
    std::vector<double> plain(samples.size()), scaled(samples.size());
    samplesToDoubles(samples.data(), samples.size(), plain.data());
    // This overload multiplies by 2 and then adds -1, so the 2.5 in front becomes 4.
    samplesToDoubles(samples.data(), samples.size(), 2.0, -1.0, scaled.data());
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const double expected = sampleAsDouble(samples[k]);
        EXPECT_TRUE(bulkreadcheck::sameValue(plain[k], expected)) << k << ": " << plain[k];
        EXPECT_TRUE(bulkreadcheck::sameValue(scaled[k], expected * 2.0 - 1.0)) << k << ": " << scaled[k];
    }
    // The payload is -7 widened to 64 bits. With the signed type 0x82 it has to come out negative,
    // not as a huge unsigned number.
    EXPECT_EQ(plain[4], -7.0);
    // Checks the sign bit because -0.0 == 0.0. Running plain samples through a gain of 1 and an
    // offset of 0 would lose it: -0.0 + 0.0 is +0.0.
    EXPECT_TRUE(std::signbit(plain[1]));
}

TEST(ChannelSampleReaderTest, IntegerTypesOnlyWithoutATransform) {
    LogChannelInfoPtr info(new LogChannelInfo());  // raw 16-bit elements, decoded
    info->setFlag(LogChannelInfo::OwnData, true);
    info->rate = SampleRate::fromMilliseconds(1);
    info->sampleCount = 3;
    info->conversionGain = 2;
    info->conversionOffset = 1;
    vorn::RCPtr<MemoryChannel> ch(new MemoryChannel(info, {}, {5, 65535, 7}, kSecond / 1000));
    ChannelSampleReader r(ch);
    r.rewind();
    // The description has a gain of 2 and an offset of 1, but the reader applies neither until it
    // is told to, so the sample keeps its integer type and payload.
    EXPECT_EQ(r.currentValue().type(), 0x02);
    EXPECT_EQ(r.currentValue().payload(), 5u);
    r.next();
    EXPECT_EQ(r.currentValue().payload(), 65535u);
    // Takes effect on the sample the reader already stands on, with no new seek: 65535 * 2 + 1 =
    // 131071. The result is a double.
    r.useChannelTransform();
    EXPECT_EQ(r.currentValue().type(), 0x48);
    EXPECT_EQ(r.currentValue().toDouble(), 65535 * 2 + 1);
    // A gain of 1 with an offset of 0 counts as no transform, so the integer type comes back.
    r.setTransform(1, 0);
    EXPECT_EQ(r.currentValue().type(), 0x02);
}

// A channel whose time search can fail, as a source's does when a read
// under it fails: it answers false with index 0.
class FailingSearchChannel : public MemoryChannel {
public:
    using MemoryChannel::MemoryChannel;
    // Index 0 is itself a valid sample, so a reader that looked at the index and not at the answer
    // would land on the first sample.
    bool indexAtTime(TimeValue t, uint64_t& index) override {
        if (failSearch) {
            index = 0;
            return false;
        }
        return MemoryChannel::indexAtTime(t, index);
    }
    bool failSearch = false;
};

TEST(ChannelSampleReaderTest, AFailedTimeSearchFailsTheSeekAndAnEndPastTheLastSampleLandsOnIt) {
    // Stamps from 1 s (so the reader puts a NaN at time 0) and from 0.
    for (const int64_t first : {kSecond, int64_t(0)}) {
        std::vector<int64_t> times;
        std::vector<double> values;
        for (int i = 0; i < 8; ++i) {
            times.push_back(first + i * kSecond);
            values.push_back(10.0 * (i + 1));
        }
        vorn::RCPtr<FailingSearchChannel> ch(new FailingSearchChannel(
            doubleInfo(SampleRate(SampleRate::Variable), values.size()), times, values));
        SCOPED_TRACE(testing::Message() << "first stamp " << first);
        ChannelSampleReader r(ch, 2);
        const TimeValue last(first + 7 * kSecond);

        // Past the last sample the source says false but the last answers.
        ASSERT_TRUE(r.seek(TimeValue(last.count + 5 * kSecond)));
        EXPECT_EQ(r.currentTime(), last);
        EXPECT_EQ(r.currentValue().toDouble(), 80);

        // A search that fails leaves the reader at its end, not on sample 0,
        // and the value at that time is unknown rather than sample 0's.
        ch->failSearch = true;
        const TimeValue middle(first + 4 * kSecond + kSecond / 2);
        // Leaves the last sample, so that atEnd below is the work of the failed seek.
        r.rewind();
        EXPECT_FALSE(r.seek(middle));
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(r.valueAt(middle).type(), vorncom::Var().type());

        ch->failSearch = false;
        // The same time with a working search, on a reader that no failure has touched: 4.5 s
        // after the first stamp it lands on the fifth sample, whose value is 50.
        ChannelSampleReader fresh(ch, 2);
        ASSERT_TRUE(fresh.seek(middle));
        EXPECT_EQ(fresh.currentTime(), TimeValue(first + 4 * kSecond));
        EXPECT_EQ(fresh.currentValue().toDouble(), 50);
    }
}

TEST(ChannelSampleReaderTest, BeforeItsFirstBlockAReaderIsAtTheEndAndReadsNaN) {
    auto ch = fixed(kSecond, {1, 2, 3});
    ChannelSampleReader r(ch);
    EXPECT_TRUE(r.atEnd());
    // kNoIndex stands for "no position"; 0 would look like the first sample.
    EXPECT_EQ(r.position(), ChannelSampleReader::kNoIndex);
    // Tried with and without a transform, since both ways of making a value must give a NaN double
    // while no block is loaded.
    for (double scale : {1.0, 2.0}) {
        r.setTransform(scale, 0);
        const vorncom::Var v = r.currentValue();
        EXPECT_EQ(v.type(), 0x48) << scale;
        EXPECT_TRUE(std::isnan(v.toDouble())) << scale;
    }
    r.rewind();
    EXPECT_FALSE(r.atEnd());
    // The scale of 2 from the loop's last round still holds, so the first sample, 1, reads as 2.
    EXPECT_EQ(r.currentValue().toDouble(), 2);
    r.dropBlock();
    EXPECT_TRUE(r.atEnd());
}

TEST(ChannelSampleReaderTest, RawValuesAreTheStoredElements) {
    LogChannelInfoPtr info(new LogChannelInfo());  // raw 16-bit elements
    info->setFlag(LogChannelInfo::OwnData, true);
    info->rate = SampleRate(SampleRate::Variable);
    info->sampleCount = 2;
    info->conversionGain = 2;
    // The first stamp is 1 s, so the reader puts a NaN in front and the stored 5 is at index 1.
    vorn::RCPtr<MemoryChannel> late(new MemoryChannel(info, {kSecond, 2 * kSecond}, {5, 65535}));
    ChannelSampleReader r(late);
    r.useChannelTransform();
    r.rewind();
    EXPECT_EQ(r.currentRawValue().type(), 0) << "the NaN before the first sample has no element";
    EXPECT_EQ(r.currentRawValue().payload(), 0u);
    r.next();
    EXPECT_EQ(r.currentRawValue().type(), 0x02);
    EXPECT_EQ(r.currentRawValue().payload(), 5u) << "no transform on raw values";
    EXPECT_EQ(r.currentValue().toDouble(), 10);
    r.next();
    EXPECT_EQ(r.currentRawValue().payload(), 65535u);
    // The third step goes past the NaN and the two stored samples. The raw value is then empty, as
    // it is for the NaN in front.
    r.next();
    EXPECT_EQ(r.currentRawValue().type(), 0) << "off the end";

    ChannelSampleReader typed(fixed(kSecond, {1.5, 2.5}));
    typed.rewind();
    EXPECT_EQ(typed.currentRawValue().type(), 0) << "typed samples have no raw element";
}

TEST(ChannelSampleReaderTest, UnitsConvertThroughTheUnitsModelOfTheLog) {
    using vorn::units::UnitID;
    logtest::MemoryHost host;
    // The units model is in place before the source is created and opened, since the channel's
    // conversions go through it.
    host.units = std::make_shared<vorn::units::UnitsModel>(vorn::units::builtinUnits());
    logtest::MemoryChannelFactory factory;
    vorn::RCPtr<logtest::MemoryLogSource> source(new logtest::MemoryLogSource(&host, {&factory, nullptr, nullptr}));
    auto temperature = doubleInfo(SampleRate::fromNanoseconds(uint64_t(kSecond)), 2, 1);
    temperature->setFlag(LogChannelInfo::OwnData, false);
    temperature->name = vorn::String("temperature");
    temperature->setFileUnits(UnitID(vorn::String("C"), vorn::String("temperature")));
    source->records = {{temperature, {}, {0, 100}, kSecond}};
    ASSERT_TRUE(source->open(vorn::String("memory.log"), nullptr));
    const LogChannelPtr channel = source->channelByName(vorn::String("temperature"));

    ChannelSampleReader r(channel);
    EXPECT_EQ(r.units(), UnitID(vorn::String("C"), vorn::String("temperature")));
    // From Celsius to Fahrenheit the stored 0 and 100 must read as 32 and 212.
    r.convertTo(UnitID(vorn::String("F"), vorn::String("temperature")));
    r.rewind();
    EXPECT_DOUBLE_EQ(r.currentValue().toDouble(), 32);
    r.next();
    EXPECT_DOUBLE_EQ(r.currentValue().toDouble(), 212);
    // A speed can't be made from a temperature. The call leaves the earlier transform alone, so
    // the same sample still reads as 212.
    r.convertTo(UnitID(vorn::String("km/h"), vorn::String("speed")));  // another quantity
    EXPECT_DOUBLE_EQ(r.currentValue().toDouble(), 212) << "the transform stays";

    // The user's units are the ones shown, and conversions start from them.
    ASSERT_TRUE(channel->setUserUnits(UnitID(vorn::String("F"), vorn::String("temperature"))));
    EXPECT_EQ(r.units(), UnitID(vorn::String("F"), vorn::String("temperature")));
    // The user's units say what the stored number means and don't convert it: the 100 now counts
    // as 100 F, which is about 37.8 C.
    r.convertTo(UnitID(vorn::String("C"), vorn::String("temperature")));
    EXPECT_NEAR(r.currentValue().toDouble(), (100 - 32) / 1.8, 1e-9);

    // Without a log there is no units model: nothing converts.
    ChannelSampleReader alone(fixed(kSecond, {100}));
    alone.convertTo(UnitID(vorn::String("F"), vorn::String("temperature")));
    alone.rewind();
    EXPECT_EQ(alone.currentValue().toDouble(), 100);
}

TEST(ChannelSampleReaderTest, RawBlocksDecodeAsTheirElementReadersRead) {
    // Bytes whose every element has its top bit set somewhere, so that sign
    // extension shows.
    const std::vector<uint8_t> bytes{0xFF, 0x7F, 0x80, 0x01, 0x00, 0xFE, 0x12, 0x84, 0x55, 0xAA, 0x00, 0x80};
    // Elements are read with the low byte first: FF 7F gives 0x7FFF, and 00 FE gives 0xFE00, which
    // becomes -512 where the decoding is signed. For three bytes, FF 7F 80 gives 0x807FFF, and the
    // top bit of the third byte is extended to 0xFF807FFF.
    const struct {
        int32_t rawType;
        uint8_t arithmetic;
        std::vector<int64_t> expected;  // the first samples' payloads
    } cases[] = {
        {0x01, 0, {0xFF, 0x7F, 0x80}},
        {0x81, 1, {0xFF, 0x7F, 0x80}},  // the signed byte code reads unsigned
        {0x02, 0, {0x7FFF, 0x0180, 0xFE00}},
        {0x82, 0, {0x7FFF, 0x0180, int16_t(0xFE00)}},
        {0x04, 1, {0x01807FFF, int64_t(0x8412FE00)}},
        {0x84, 0, {0x01807FFF, int32_t(0x8412FE00)}},
        {0x02, 2, {0x7FFF, 0x0180, int16_t(0xFE00)}},  // signed arithmetic on an unsigned code
        {0x83, 0, {int32_t(0xFF807FFF), int32_t(0xFFFE0001)}},  // 3-byte elements
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "raw type 0x" << std::hex << c.rawType << " arithmetic " << int(c.arithmetic));
        SampleBlock block;
        SampleBlock::Descriptor d;
        d.rawType = c.rawType;
        d.elementSize = uint32_t(c.rawType & 0x7);
        d.arithmetic = c.arithmetic;
        block.applyDescriptor(d);
        block.raw = bytes;
        // The 12 bytes divide evenly by the sizes 1, 2, 3 and 4, so no case leaves part of an
        // element over.
        block.count = uint32_t(bytes.size() / d.elementSize);
        convertRawBlock(block);
        ASSERT_EQ(block.samples.size(), block.count);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(int64_t(block.samples[i].payload), c.expected[i]) << i;
        for (uint32_t i = 0; i < block.count; ++i) {
            const PackedSample one = block.rawGetter(block, i);
            // Copied out of the packed records before they are compared.
            const uint64_t decoded = block.samples[i].payload, read = one.payload;
            const uint8_t decodedType = block.samples[i].type, readType = one.type;
            // Arithmetic 2 makes signed numbers out of an unsigned code, so that case is judged by
            // its expected payloads alone, not against the element reader.
            if (c.arithmetic != 2) {
                EXPECT_EQ(decodedType, readType) << i;
                EXPECT_EQ(decoded, read) << i;
            }
        }
    }
}

TEST(ChannelSampleReaderTest, ChangesOfTheChannelAreNoticed) {
    auto ch = fixed(kSecond, {1, 2, 3}, 0);
    ChannelSampleReader r(ch);
    EXPECT_EQ(r.interpolation(), 0);
    // Changes the channel after the reader was made. The reader must pick up the new mode: at 0.5
    // s it gives 1.5, between 1 and 2, where holding would give 1.
    ch->setInterpolation(1);
    EXPECT_EQ(r.interpolation(), 1);
    EXPECT_EQ(at(r, 0.5), 1.5);
    ChannelSampleReader empty;
    EXPECT_FALSE(empty.isValid());
    // Cancelling the channel has to reach readers that already exist: they stop being valid, as a
    // reader without a channel is from the start.
    ch->cancel();
    EXPECT_FALSE(r.isValid());
}

// The same reading over channels that a data source built from its
// descriptions: the late first sample, equal stamps and a fixed rate.
TEST(ChannelSampleReaderTest, ChannelsOfAMemoryLogReadThroughTheirSource) {
    logtest::MemoryChannelFactory factory;
    // Built without a host, which plain reading doesn't need, unlike the unit conversion above.
    vorn::RCPtr<logtest::MemoryLogSource> source(new logtest::MemoryLogSource(nullptr, {&factory, nullptr, nullptr}));
    auto stamped = doubleInfo(SampleRate(SampleRate::Variable), 4, 1);
    stamped->setFlag(LogChannelInfo::OwnData, false);
    stamped->name = vorn::String("stamped");
    auto even = doubleInfo(SampleRate::fromNanoseconds(uint64_t(kSecond / 10)), 5, 1);
    even->setFlag(LogChannelInfo::OwnData, false);
    even->name = vorn::String("even");
    // One record has stamps and no period, the other a period and no stamps; the channels are then
    // found by the names set above.
    source->records = {{stamped, {kSecond, 2 * kSecond, 2 * kSecond, 3 * kSecond}, {10, 20, 30, 40}, 0},
                       {even, {}, {0, 1, 2, 3, 4}, kSecond / 10}};
    ASSERT_TRUE(source->open(vorn::String("memory.log"), nullptr));

    ChannelSampleReader r(source->channelByName(vorn::String("stamped")), 8);
    EXPECT_TRUE(r.hasLeadingSample());
    EXPECT_TRUE(std::isnan(at(r, 0.5)));
    EXPECT_EQ(at(r, 1.5), 15);
    EXPECT_EQ(at(r, 2.5), 35) << "from the last of the equal stamps";

    ChannelSampleReader fixedReader(source->channelByName(vorn::String("even")), 2);
    EXPECT_DOUBLE_EQ(fixedReader.sampleRateHz(), 10);
    // 0.25 s at 10 samples a second is position 2.5, halfway between the values 2 and 3.
    EXPECT_DOUBLE_EQ(at(fixedReader, 0.25), 2.5);
}

}  // namespace
}  // namespace yev
