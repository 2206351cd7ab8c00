/*
 * Writes small PC logs into a temporary folder, opens them through a VloChannelReader whose
 * streams come from makeVloReaderStreamFor, and compares what the streams return with the samples
 * that went in. Most tests build a ChannelPlan, let openOne write and open it, move the cursor by
 * tick, time or byte, and then read values and times from there. A read carries the cursor
 * forward, so a test seeks again before it reads the same samples twice. The later tests change
 * bytes of a finished log on disk, or write thousands of channels, to check cut streams, damaged
 * formats and descriptions parsed on several threads.
 */
#include "logdata/formats/VloSampleStreams.h"
#include "logdata/formats/tests/VloFixtures.h"

#include "framework/core/CompoundFile.h"
#include "framework/core/TextConversion.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/formats/vlo/VloReader.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace yev {
namespace {

using vlotest::ChannelPlan;
using vlotest::Sample;
using vorn::testing_support::TempFolder;

// The tests share one reader per fixture, and the stream that openOne returns is a reference into
// it. Tests that open several logs are done with that reference before they call reader.clear(),
// and give each log its own name.
class VloStreamTest : public ::testing::Test {
protected:
    vorn::String path(const std::string& name) const { return vorn::fromNativePath(folder.file(name)); }

    // Opens a one-channel log and returns its stream.
    vorn::VloReaderStream& openOne(const ChannelPlan& plan, const std::string& name = "one.ZolPcLog") {
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and so can't be
        // used in a function that returns a reference.
        EXPECT_TRUE(vlotest::writeLog(path(name), {plan}));
        EXPECT_TRUE(reader.open(path(name))) << vorn::toUtf8(reader.errorText());
        EXPECT_EQ(reader.streamCount(), 1u);
        return reader.stream(0);
    }

    // Declared before the reader, so it is destroyed after it: the reader is gone before its log's
    // folder is.
    TempFolder folder{"vlo-streams"};
    vorn::VloChannelReader reader{&makeVloReaderStreamFor};
};

// Sample i has tick firstTick + i * tickStep. While i stays below 256 only the lowest byte of the
// value changes, so even a one-byte read tells samples apart; the fixed upper bytes differ from
// one another and show up a misplaced byte. Sample 3 stored in two bytes is 0x7703.
std::vector<Sample> ramp(uint64_t n, uint64_t tickStep, uint64_t firstTick = 0) {
    std::vector<Sample> out;
    for (uint64_t i = 0; i < n; ++i) out.push_back({firstTick + i * tickStep, 0x1122334455667700ull + i});
    return out;
}

// A width of 8 or more returns v itself, since shifting a 64-bit one by 64 bits is undefined. For
// n = 2 the mask is 0xFFFF, so 0x1122334455667703 gives 0x7703.
uint64_t lowBytes(uint64_t v, uint32_t n) { return n >= 8 ? v : v & ((uint64_t(1) << (8 * n)) - 1); }

// Every pair of offset size and width: times, values and the record count
// come back as written, through a narrower, equal and wider destination.
TEST_F(VloStreamTest, EveryOffsetSizeAndWidthReadsBackItsSamples) {
    const uint8_t offsets[] = {0, 1, 2, 3, 4, 8};
    const uint32_t codes[] = {1, 2, 3, 4, 8, 129, 130, 131, 132, 136, 68, 72};
    int file = 0;
    for (uint8_t o : offsets) {
        for (uint32_t code : codes) {
            // The low four bits of each code listed above are its width in bytes: 129 is 0x81 and
            // gives 1, 68 is 0x44 and gives 4, 72 is 0x48 and gives 8.
            const uint32_t w = code & 0xF;
            ChannelPlan plan;
            plan.typeCode = code;
            plan.offsetSize = o;
            // Offset streams step 3 ticks, so one-byte offsets need new blocks.
            plan.samples = ramp(120, o == 0 ? 1 : 3);
            vorn::VloReaderStream& s = openOne(plan, "all" + std::to_string(file++) + ".ZolPcLog");
            const std::string what = "o=" + std::to_string(o) + " code=" + std::to_string(code);
            EXPECT_EQ(s.recordSize(), o + w) << what;
            EXPECT_EQ(s.index().recordCount, 120u) << what;
            EXPECT_EQ(s.fixedRate(), o == 0) << what;
            // The width is set anew for each pass, and w can equal 1 or 8, in which case a pass
            // simply repeats. The seek back to tick 0 is needed because the pass before left the
            // cursor at the end.
            for (uint32_t d : {1u, w, 8u}) {
                s.seekTick(0);
                // There is room for 200 samples but only 120 exist, so the read has to stop by
                // itself. The 0xEE fill shows whether it wrote beyond them.
                std::vector<uint8_t> values(size_t(d) * 200, 0xEE);
                std::vector<uint64_t> times(200);
                ASSERT_EQ(s.readWidth(d, values.data(), times.data(), 200), 120u) << what << " d=" << d;
                for (uint32_t i = 0; i < 120; ++i) {
                    uint64_t v = 0;
                    for (uint32_t b = 0; b < d; ++b) v |= uint64_t(values[size_t(i) * d + b]) << (8 * b);
                    // Cut twice, in the order the data travels: first to the stored width, then to
                    // the destination. With w = 2, sample 3 is 0x7703 for d = 8 and 0x03 for d =
                    // 1.
                    ASSERT_EQ(v, lowBytes(lowBytes(plan.samples[i].value, w), d)) << what << " d=" << d << " i=" << i;
                    // The plan's default period is 1/1000 second and times are in microseconds,
                    // hence 1000 per tick.
                    ASSERT_EQ(times[i], plan.samples[i].tick * 1000) << what << " i=" << i;
                }
                EXPECT_EQ(values[size_t(120) * d], 0xEE) << what;  // nothing written past the samples read
            }
            const uint64_t lastTick = plan.samples.back().tick;
            // The two kinds of stream end differently. A fixed-rate one ends one tick past its
            // last sample, 120 for ticks 0 to 119; one with offsets ends on the last sample's own
            // tick, 119 * 3 = 357.
            EXPECT_EQ(s.endTick(), o == 0 ? 120u : lastTick) << what;
            reader.clear();
        }
    }
}

TEST_F(VloStreamTest, DefaultPeriodGivesMillisecondTimes) {
    ChannelPlan plan;
    plan.samples = {{5, 1}};
    vorn::VloReaderStream& s = openOne(plan);
    // The scale is microseconds per tick, numerator 1 times 1000000 over denominator 1000. Tick 5
    // therefore reads as 5 * 1000 = 5000.
    EXPECT_EQ(s.scale(), vorn::RationalU64(1000000, 1000));
    EXPECT_EQ(s.periodMicroseconds(), 1000u);
    uint64_t t = 0;
    ASSERT_TRUE(s.readTime(t));
    EXPECT_EQ(t, 5000u);
    // readTime moves on by one record, so with a single sample the second call finds nothing.
    EXPECT_FALSE(s.readTime(t));
}

TEST_F(VloStreamTest, FixedRateSeekAndReadFromTheMiddle) {
    ChannelPlan plan;
    plan.offsetSize = 0;
    // Without stored offsets a sample's tick is its record number, so the plan has to count up
    // from 0 in steps of 1.
    plan.samples = ramp(5, 1);
    vorn::VloReaderStream& s = openOne(plan);
    EXPECT_EQ(s.endTick(), 5u);
    s.seekTick(3);
    // Records are two bytes of value and no offset, so tick 3 is at byte 3 * 2 = 6. Records 3 and
    // 4 are left, and the read for ten returns two.
    EXPECT_EQ(s.cursorPosition(), 6u);
    uint16_t values[10] = {};
    uint64_t times[10] = {};
    ASSERT_EQ(s.readWidth2(values, times, 10), 2u);
    EXPECT_EQ(values[0], 0x7703);
    EXPECT_EQ(times[0], 3000u);
    EXPECT_EQ(times[1], 4000u);
    // Count 0 reads nothing and leaves the cursor.
    s.seekTick(1);
    EXPECT_EQ(s.readWidth2(values, times, 0), 0u);
    EXPECT_EQ(s.cursorPosition(), 2u);
}

TEST_F(VloStreamTest, OffsetStreamsStartANewBlockPastTheLargestOffset) {
    ChannelPlan plan;  // 2-byte offsets
    // 65535 is the largest two-byte offset from tick 0 and still fits the first block; 70000 does
    // not and opens the second. Records take 2 + 2 bytes, so the three before it put the new
    // block's data at byte 12.
    plan.samples = {{0, 10}, {10, 11}, {65535, 12}, {70000, 13}, {70001, 14}};
    vorn::VloReaderStream& s = openOne(plan);
    ASSERT_EQ(s.index().records.size(), 2u);
    EXPECT_EQ(s.index().records[1].firstTick, 70000u);
    EXPECT_EQ(s.index().records[1].dataPosition, 12u);
    uint16_t values[8] = {};
    uint64_t times[8] = {};
    ASSERT_EQ(s.readWidth2(values, times, 8), 5u);
    const uint64_t expected[] = {0, 10000, 65535000, 70000000, 70001000};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(times[i], expected[i]) << i;
        EXPECT_EQ(values[i], 10 + i) << i;
    }
    EXPECT_EQ(s.readWidth2(values, times, 8), 0u);  // the end stays the end
    EXPECT_EQ(s.endTick(), 70001u);
    EXPECT_EQ(s.endTime(), 70001000u);
}

TEST_F(VloStreamTest, SeekByTickLandsOnTheSampleAtOrBefore) {
    ChannelPlan plan;
    plan.samples = {{100, 1}, {200, 2}, {300, 3}, {70000, 4}, {70100, 5}};
    vorn::VloReaderStream& s = openOne(plan);
    struct Case {
        uint64_t target;
        uint64_t expectedValue;
    };
    // 50 lies before the first sample and falls back to it. 69999 lies between the blocks and must
    // give the last sample of the first block, not the first of the second. 999999 lies past the
    // end and gives the last sample.
    const Case cases[] = {{200, 2}, {250, 2}, {50, 1}, {300, 3}, {69999, 3}, {70000, 4}, {70050, 4}, {999999, 5}};
    for (const Case& c : cases) {
        s.seekTick(c.target);
        uint16_t v = 0;
        ASSERT_EQ(s.readWidth2(&v, nullptr, 1), 1u) << c.target;
        EXPECT_EQ(v, c.expectedValue) << c.target;
    }
    // seekTime goes through the inverse scale (microseconds to ticks).
    s.seekTime(250000);
    uint64_t t = 0;
    ASSERT_TRUE(s.readTime(t));
    EXPECT_EQ(t, 200000u);
}

// Uneven ticks with repeats and gaps that open new blocks; sample i holds
// the value i, so a read tells which record the cursor is on.
std::vector<Sample> unevenSamples(uint8_t offsetSize) {
    // The zeros repeat a tick, twice in a row near the end for three samples on one tick. 260 is
    // too far for a one-byte offset and 70000 for a two-byte one, while four-byte offsets hold the
    // whole run.
    const uint64_t steps[] = {1, 0, 3, 1, 40, 1, 1, 260, 2, 1, 0, 0, 7, 1, 1, 70000};
    std::vector<Sample> out;
    uint64_t tick = 5;
    for (uint64_t i = 0; i < 400; ++i) {
        out.push_back({tick, i});
        uint64_t step = steps[i % std::size(steps)];
        // 999 is still more than 255, so one-byte streams open a new block here too.
        if (offsetSize == 1 && step > 1000) step = 999;
        tick += step;
    }
    return out;
}

// The record a seek by tick is to land on: the first of the target's tick,
// else the last before it, else the first record.
std::size_t expectedRecord(const std::vector<Sample>& samples, uint64_t target) {
    // An exact match is looked for first and stops at the first of several equal ticks. The
    // samples begin at ticks 5, 6, 6, 9, so target 6 gives record 1.
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (samples[i].tick == target) return i;
    std::size_t at = 0;
    // Goes on to the last smaller tick, so between samples the last of several equal ones wins:
    // target 8 gives record 2, not 1. Target 4 finds none and leaves 0.
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (samples[i].tick < target) at = i;
    return at;
}

TEST_F(VloStreamTest, SeekByTickOnEveryBoundaryLandsOnTheFirstSampleAtOrBefore) {
    for (uint8_t o : {uint8_t(1), uint8_t(2), uint8_t(4)}) {
        ChannelPlan plan;
        plan.offsetSize = o;
        plan.samples = unevenSamples(o);
        vorn::VloReaderStream& s = openOne(plan, "uneven" + std::to_string(o) + ".ZolPcLog");
        ASSERT_GT(s.index().records.size(), o == 4 ? 0u : 3u) << int(o);
        // 0 and 4 come before the first tick, which is 5, and the third lies far beyond the last
        // one.
        std::vector<uint64_t> targets = {0, 4, ~uint64_t(0) / 2};
        for (std::size_t i = 0; i < plan.samples.size(); ++i) {
            const uint64_t t = plan.samples[i].tick;
            // The first tick is 5, so t - 1 can't wrap below zero.
            targets.insert(targets.end(), {t - 1, t, t + 1});
            if (i + 1 < plan.samples.size()) targets.push_back(t + (plan.samples[i + 1].tick - t) / 2);
        }
        targets.push_back(plan.samples.back().tick + 1000);
        // Seeks in a random order, so that every search starts from anywhere.
        std::mt19937_64 random(3);
        std::shuffle(targets.begin(), targets.end(), random);
        for (uint64_t target : targets) {
            const std::size_t expected = expectedRecord(plan.samples, target);
            s.seekTick(target);
            uint8_t value[8] = {};
            uint64_t time = 0;
            ASSERT_EQ(s.readWidth8(value, &time, 1), 1u) << "o=" << int(o) << " target=" << target;
            // Sample numbers go up to 399 and need two bytes: 399 is 0x8F | 0x01 << 8. The shift
            // binds tighter than the or.
            EXPECT_EQ(value[0] | value[1] << 8, int(expected)) << "o=" << int(o) << " target=" << target;
            EXPECT_EQ(time, plan.samples[expected].tick * 1000) << "o=" << int(o) << " target=" << target;
        }
        reader.clear();
    }
}

// Runs of any length from any record, across pages and blocks, give the
// samples as written and stop at the last one; two-byte offsets take the
// eight-record vector path, its tail, and values with the top bit set.
TEST_F(VloStreamTest, ReadsFromAnyRecordInAnyCountGiveTheSamplesWritten) {
    for (uint8_t o : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        ChannelPlan plan;
        plan.offsetSize = o;
        // Every 500 samples a stream with offsets jumps 300 ticks, too far for one byte;
        // fixed-rate ticks must stay without gaps. The values i * 7 pass 32767 from sample 4682
        // on, which sets the top bit of the two stored bytes.
        for (uint64_t i = 0, tick = 0; i < 5000; ++i, tick += (o != 0 && i % 500 == 499) ? 300 : 1)
            plan.samples.push_back({tick, i * 7});
        vorn::VloReaderStream& s = openOne(plan, "runs" + std::to_string(o) + ".ZolPcLog");
        const uint32_t r = s.recordSize();
        ASSERT_GT(s.dataLength(), 2u * 4096u);
        // Chosen around multiples of 4096 bytes. With three-byte records, record 1365 begins at
        // byte 4095 and runs across the boundary; with two-byte records, record 2048 begins
        // exactly at 4096.
        std::vector<uint64_t> starts = {0, 1, 1364, 1365, 1366, 2047, 2048, 4999};
        // Adds the last record before each block and its first two, where the tick that offsets
        // count from changes.
        for (const vorn::VloPositionRecord& block : s.index().records) {
            const uint64_t first = block.dataPosition / r;
            starts.insert(starts.end(), {first, first + 1});
            if (first > 0) starts.push_back(first - 1);
        }
        // A block's first record plus one can lie past the last sample, where no seek is possible.
        std::erase_if(starts, [&](uint64_t start) { return start >= plan.samples.size(); });
        for (uint64_t start : starts) {
            for (uint32_t count : {1u, 7u, 256u, 5000u}) {
                const std::string what = "o=" + std::to_string(o) + " start=" + std::to_string(start) +
                                         " count=" + std::to_string(count);
                // A seek by byte names no tick, so the times checked below also show that the
                // stream found the block holding that byte.
                ASSERT_TRUE(s.seekToByte(start * r)) << what;
                std::vector<uint16_t> values(count);
                std::vector<uint64_t> times(count);
                // From record 4999 a read for 7 gets the one sample left.
                const uint32_t expected = uint32_t(std::min<uint64_t>(count, plan.samples.size() - start));
                ASSERT_EQ(s.readWidth2(values.data(), times.data(), count), expected) << what;
                for (uint32_t k = 0; k < expected; ++k) {
                    const Sample& w = plan.samples[start + k];
                    ASSERT_EQ(values[k], uint16_t(w.value)) << what << " k=" << k;
                    ASSERT_EQ(times[k], w.tick * 1000) << what << " k=" << k;
                }
            }
        }
        // Byte 5000 * r is the end of the data itself, where no record begins.
        EXPECT_FALSE(s.seekToByte(5000 * uint64_t(r))) << "past the end";
        reader.clear();
    }
}

TEST_F(VloStreamTest, WideningIsZeroFilledAndNarrowingKeepsTheLowBytes) {
    struct Case {
        uint32_t code;
        uint64_t stored;
        uint32_t d;
        uint64_t expected;
    };
    // The float's bytes 0x3FC00000 are 1.5f, so converting the number instead of copying its bytes
    // would change the result.
    const Case cases[] = {
        {130, 0xFFFF, 8, 0x000000000000FFFFull},  // signed: no sign extension
        {8, 0x1122334455667788ull, 1, 0x88},
        {3, 0xABCDEF, 3, 0xABCDEF},
        {3, 0xABCDEF, 4, 0x00ABCDEF},
        {68, 0x3FC00000, 8, 0x3FC00000},  // a float moves as its bytes
    };
    int n = 0;
    for (const Case& c : cases) {
        ChannelPlan plan;
        plan.typeCode = c.code;
        plan.samples = {{0, c.stored}};
        vorn::VloReaderStream& s = openOne(plan, "w" + std::to_string(n++) + ".ZolPcLog");
        uint8_t out[8] = {};
        ASSERT_EQ(s.readWidth(c.d, out, nullptr, 1), 1u);
        uint64_t v = 0;
        for (uint32_t b = 0; b < c.d; ++b) v |= uint64_t(out[b]) << (8 * b);
        EXPECT_EQ(v, c.expected) << c.code << " d=" << c.d;
        reader.clear();
    }
}

// A stream cut mid-record (a run that stopped while writing) gives its whole
// records only, and never the other channel's bytes.
TEST_F(VloStreamTest, ACutLastRecordIsNeverReturned) {
    ChannelPlan a;
    // Three records of four bytes make 12 bytes of data, while channel b has 8, so the size alone
    // tells a's stream from b's.
    a.samples = {{0, 1}, {1, 2}, {2, 3}};
    ChannelPlan b;
    b.samples = {{0, 0xBBBB}, {1, 0xBBBB}};
    const vorn::String full = path("cut.ZolPcLog");
    ASSERT_TRUE(vlotest::writeLog(full, {a, b}));
    // Shorten channel a's data stream by one byte through its stored size:
    // the size copies in the directory record of its ".vcd" stream.
    vorn::CompoundFile file;
    ASSERT_TRUE(file.open(full));
    std::string dataName;
    for (const auto& e : file.directory())
        if (e.name.size() > 4 && e.name.substr(e.name.size() - 4) == ".vcd" && e.size == 12) {
            dataName = e.name;
            break;
        }
    file.close();
    // The name only proves that a 12-byte data stream exists; the search below goes by the bytes
    // of the size.
    ASSERT_FALSE(dataName.empty());
    std::vector<uint8_t> bytes;
    {
        // The inner block closes the input before the same file is opened again and truncated.
        std::ifstream in(folder.file("cut.ZolPcLog"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The three copies of the size 12 follow one another in the record.
    std::size_t patched = 0;
    // Looks for the first 24 bytes that hold 12 as three little-endian 64-bit numbers. Position 0
    // would count as not found, which the check after the loop turns into a failure.
    for (std::size_t i = 0; i + 24 <= bytes.size() && patched == 0; ++i) {
        bool three = true;
        for (int c = 0; c < 3 && three; ++c)
            for (int k = 0; k < 8 && three; ++k) three = bytes[i + 8 * c + k] == (k == 0 ? 12 : 0);
        if (!three) continue;
        for (int c = 0; c < 3; ++c) bytes[i + 8 * c] = 11;
        patched = i;
    }
    ASSERT_NE(patched, 0u);
    {
        std::ofstream out(folder.file("cut.ZolPcLog"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ASSERT_TRUE(reader.open(full)) << vorn::toUtf8(reader.errorText());
    vorn::VloReaderStream* cut = nullptr;
    for (std::size_t i = 0; i < reader.streamCount(); ++i)
        if (reader.stream(i).dataLength() == 11) cut = &reader.stream(i);
    ASSERT_NE(cut, nullptr);
    uint16_t values[4] = {};
    uint64_t times[4] = {};
    // 11 bytes hold two whole four-byte records and three bytes of the third. Reading that one
    // would take its last byte from beyond the stream.
    ASSERT_EQ(cut->readWidth2(values, times, 4), 2u);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(cut->index().recordCount, 2u);
    EXPECT_EQ(cut->endTick(), 1u);
    uint64_t t = 0;
    // The cut sample had tick 2, so a seek past the end must settle on tick 1, which reads as
    // 1000.
    cut->seekTick(5);
    ASSERT_TRUE(cut->readTime(t));
    EXPECT_EQ(t, 1000u);
}

// A wide log's descriptions are parsed several at a time: every channel gets
// its own, exactly as parsing its text alone gives it, a damaged one leaves
// only that channel undescribed, and no text is kept once parsed.
TEST_F(VloStreamTest, AWideLogsChannelsEachGetTheirOwnDescription) {
    constexpr int kChannels = 3000;
    constexpr int kDamaged = 1777;
    const vorn::String wide = path("wide.ZolPcLog");
    std::vector<vorn::String> texts(kChannels);
    {
        vorn::VloWriter writer;
        ASSERT_TRUE(writer.open(wide));
        for (int i = 0; i < kChannels; ++i) {
            vorn::VloSourceChannel c;
            c.srcName = vorn::String(("Source" + std::to_string(i)).c_str());
            c.address = 0x1000u + 4u * static_cast<uint32_t>(i);
            c.size = 2;
            // One to three outputs by i % 3, with names, masks and scalings that depend on i, so a
            // description handed to the wrong channel can't pass unnoticed.
            for (int k = 0; k <= i % 3; ++k) {
                vorn::VloOutputChannel o;
                o.name = vorn::String(("Out" + std::to_string(i) + "_" + std::to_string(k)).c_str());
                o.units = k == 0 ? vorn::String("rpm") : vorn::String("kPa");
                o.bitmask = static_cast<uint64_t>(i);
                o.scaling = vorncom::RationalFunction(0.5 * (k + 1), double(i));
                o.adjustedScaling = o.scaling;
                c.outputs.push_back(o);
            }
            vorn::VloChannelSpec spec;
            spec.typeCode = 2;
            spec.source = c;
            // Only the text is cut; spec.source stays complete. The empty outputs expected below
            // therefore show that the reader goes by the text.
            spec.description = i == kDamaged ? vorn::String("<channel><src_name>Cut") : c.toXml();
            texts[std::size_t(i)] = spec.description;
            const std::size_t at = writer.addChannel(spec);
            const uint16_t value = static_cast<uint16_t>(i);
            ASSERT_TRUE(writer.channel(at).writeSample(0, &value));
        }
        writer.close();
    }
    ASSERT_TRUE(reader.open(wide)) << vorn::toUtf8(reader.errorText());
    ASSERT_EQ(reader.streamCount(), std::size_t(kChannels));
    std::size_t undescribed = 0;
    for (std::size_t s = 0; s < reader.streamCount(); ++s) {
        const vorn::VloChannelIndex& index = reader.stream(s).index();
        const vorn::VloSourceChannel& got = index.source;
        EXPECT_TRUE(index.description.empty()) << s;
        // Takes the channel number from the name, so the stream order is not relied on: "Source42"
        // without its first six letters is 42. An empty name counts as the damaged channel, and
        // the final count of one shows that no other came back empty.
        const int i = got.srcName.empty() ? kDamaged : std::stoi(vorn::toUtf8(got.srcName).substr(6));
        vorn::VloSourceChannel alone;
        vorn::VloSourceChannel::fromXml(texts[std::size_t(i)], alone);
        ASSERT_EQ(got.srcName, alone.srcName) << s;
        ASSERT_EQ(got.address, alone.address) << s;
        ASSERT_EQ(got.outputs.size(), alone.outputs.size()) << s;
        for (std::size_t k = 0; k < got.outputs.size(); ++k) {
            ASSERT_EQ(got.outputs[k].name, alone.outputs[k].name) << s;
            ASSERT_EQ(got.outputs[k].units, alone.outputs[k].units) << s;
            ASSERT_EQ(got.outputs[k].bitmask, alone.outputs[k].bitmask) << s;
            // Compares the scalings by their result for the same raw value, 8.
            ASSERT_EQ(got.outputs[k].rawToReal(vorncom::Var(uint16_t(8))), alone.outputs[k].rawToReal(vorncom::Var(uint16_t(8))))
                << s;
        }
        if (i == kDamaged) {
            ++undescribed;
            EXPECT_TRUE(got.outputs.empty());
            continue;
        }
        EXPECT_EQ(got.address, 0x1000u + 4u * static_cast<uint32_t>(i));
        EXPECT_EQ(got.outputs.size(), std::size_t(i % 3 + 1));
        EXPECT_EQ(got.outputs.back().bitmask, static_cast<uint64_t>(i));
    }
    EXPECT_EQ(undescribed, 1u);
}

// A wide log whose late channel format is damaged fails with its reason
// while other threads are still parsing the earlier descriptions; the
// reader is left empty and opens the whole log afterwards.
TEST_F(VloStreamTest, AWideLogDamagedLateFailsWhileItsDescriptionsAreParsed) {
    constexpr int kChannels = 2500;
    const vorn::String wide = path("late.ZolPcLog");
    {
        vorn::VloWriter writer;
        ASSERT_TRUE(writer.open(wide));
        for (int i = 0; i < kChannels; ++i) {
            vorn::VloSourceChannel c;
            c.srcName = vorn::String(("Source" + std::to_string(i)).c_str());
            vorn::VloOutputChannel o;
            o.name = c.srcName;
            o.rawType = 2;
            c.outputs.push_back(o);
            vorn::VloChannelSpec spec;
            spec.typeCode = 2;
            spec.source = c;
            spec.description = c.toXml();
            const std::size_t at = writer.addChannel(spec);
            const uint16_t value = static_cast<uint16_t>(i);
            ASSERT_TRUE(writer.channel(at).writeSample(0, &value));
            // The second sample gives each channel an end of its own, tick i + 1, which the checks
            // after the last open rely on.
            ASSERT_TRUE(writer.channel(at).writeSample(uint64_t(i) + 1, &value));
        }
        writer.close();
    }
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(folder.file("late.ZolPcLog"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Kept so that the undamaged log can be put back under the same name at the end.
    const std::vector<uint8_t> whole = bytes;
    // The last format stream in the file: its version (after the signature) becomes 3.
    const std::string signature(vorn::kVloChannelSignature, vorn::kVloChannelSignatureSize);
    const auto at = std::find_end(bytes.begin(), bytes.end(), signature.begin(), signature.end());
    ASSERT_NE(at, bytes.end());
    const std::size_t version = std::size_t(at - bytes.begin()) + vorn::kVloChannelSignatureSize;
    bytes[version] = 3;
    auto put = [&](const std::vector<uint8_t>& content) {
        std::ofstream out(folder.file("late.ZolPcLog"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    };
    put(bytes);
    EXPECT_FALSE(reader.open(wide));
    EXPECT_NE(vorn::toUtf8(reader.errorText()).find("VLO version not supported by this application (version=3)."),
              std::string::npos)
        << vorn::toUtf8(reader.errorText());
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(reader.streamCount(), 0u);
    // With an early channel damaged too (read on another thread than the
    // late one), the error is the early one's, as when read in turn.
    std::vector<uint8_t> twice = bytes;
    auto early = twice.begin();
    for (int n = 0; n <= 300; ++n) {
        // Each search starts one byte after the last match, or it would find the same signature
        // again. Counting from n = 0, the loop ends on the 301st.
        early = std::search(n == 0 ? twice.begin() : early + 1, twice.end(), signature.begin(), signature.end());
        ASSERT_NE(early, twice.end());
    }
    // Steps over the signature and the four bytes of the version to the length of the description.
    // The length is little-endian, so its fourth byte is the highest, and 0x80 there means at
    // least 2^31.
    const std::size_t units = std::size_t(early - twice.begin()) + vorn::kVloChannelSignatureSize + 4;
    twice[units + 3] = 0x80;  // a description of 2^31 units and more
    put(twice);
    EXPECT_FALSE(reader.open(wide));
    EXPECT_NE(vorn::toUtf8(reader.errorText()).find("unreadable channel format"), std::string::npos)
        << vorn::toUtf8(reader.errorText());
    EXPECT_EQ(vorn::toUtf8(reader.errorText()).find("version=3"), std::string::npos) << vorn::toUtf8(reader.errorText());
    EXPECT_EQ(reader.streamCount(), 0u);
    // The same reader has failed twice by now, so this open also shows that nothing of those
    // attempts stays behind.
    put(whole);
    ASSERT_TRUE(reader.open(wide)) << vorn::toUtf8(reader.errorText());
    ASSERT_EQ(reader.streamCount(), std::size_t(kChannels));
    // Each stream's end, found while the formats were read on several
    // threads, is its own last sample's (ticks of 1 ms).
    for (std::size_t s = 0; s < reader.streamCount(); ++s) {
        ASSERT_EQ(reader.stream(s).index().source.srcName, vorn::String(("Source" + std::to_string(s)).c_str())) << s;
        // Stream 0 ends at tick 1, or 1000 microseconds, and stream 2499 at 2500000, which is also
        // the end of the whole log.
        ASSERT_EQ(reader.stream(s).endTime(), (s + 1) * 1000) << s;
    }
    EXPECT_EQ(reader.endTimeUs(), uint64_t(kChannels) * 1000);
    // The first read after the open starts at the first sample.
    uint16_t first = 0xFFFF;
    uint64_t tick = 99;
    ASSERT_EQ(reader.stream(7).readWidth2(&first, &tick, 1), 1u);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(tick, 0u);
}

}  // namespace
}  // namespace yev
