/*
 * Writes PC logs from channel plans and reads them back at three levels: YevVloReader, which turns
 * stored channels into outputs and streams; LogDataSourceVlo, which serves blocks of samples,
 * times, indexes and markers; and LogFile, which loads on its own thread and is read through
 * ChannelSampleReader. Plans give sample times in milliseconds, the streams answer in microseconds
 * and the data source in nanoseconds. Damaged and shortened files, reads during a close and the
 * limits queue have tests of their own. Tests that go through LogFile register the formats first
 * and take them out at the end.
 */
#include "logdata/formats/LogDataSourceVlo.h"
#include "logdata/formats/FormatChannels.h"
#include "logdata/formats/LogFileTypes.h"
#include "logdata/formats/YevVloReader.h"
#include "logdata/formats/tests/VloFixtures.h"
#include "logdata/testsupport/BulkReadCheck.h"

#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/DataChannels.h"
#include "logdata/files/InternalChannels.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"

#include "logdata/files/LimitsQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace yev {
namespace {

using vlotest::ChannelPlan;
using vlotest::described;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

std::string utf8(const vorn::String& s) { return vorn::toUtf8(s); }

// Ignores each notification, so a data source can be driven directly with no LogFile behind it.
class NullHost : public LogDataSourceHost {
public:
    void notifyChannelChanged(LogChannel&) override {}
    void notifyBaseUnitsChanged() override {}
    void notifyLimitsChanged() override {}
    void notifyPeakDataChanged(LogChannel&) override {}
    void notifyChannelsChanged() override {}
    vorn::String fileName() const override { return vorn::String(); }
};

// Two stored channels with three outputs in all, markers, notes and ECU texts.
struct TwoChannelLog {
    // The first channel has 100 two-byte samples, 1000 + i every 10 ms, and is read by the outputs
    // A and B. The second has 70 doubles, 0.5 * i every millisecond, for C. The numbers in the
    // tests below follow from these.
    ChannelPlan first, second;
    TwoChannelLog() {
        first.typeCode = 2;
        first.description = described("ObjA", {"A", "B"});
        first.description.outputs[1].rawType = 130;  // B reads the same bytes as signed
        first.description.outputs[0].units = "temperature:degC";
        // Nothing follows the colon, and the reader is expected to give an empty quantity as well
        // as an empty unit for it.
        first.description.outputs[1].units = "unitless:";
        for (uint64_t i = 0; i < 100; ++i) first.samples.push_back({i * 10, 1000 + i});
        second.typeCode = 72;
        second.offsetSize = 0;
        second.description = described("ObjC", {"C"});
        for (uint64_t i = 0; i < 70; ++i) {
            double d = 0.5 * double(i);
            uint64_t bits = 0;
            // Copies the bits of the double. Assigning it to the integer would convert the value
            // and lose the half.
            std::memcpy(&bits, &d, 8);
            second.samples.push_back({i, bits});
        }
    }
    // The markers are handed over with 2000 ms ahead of 500 ms, so a test can tell sorting by time
    // from the stored order.
    bool write(const vorn::String& path) const {
        return vlotest::writeLog(path, {first, second},
                                 {vorn::VloMarker{2000, 3, 0, vorn::String("third")},
                                  vorn::VloMarker{500, 0, 0, vorn::String()}},
                                 {vorn::String("notes one"), vorn::String("notes two")}, true);
    }
};

class VloSourceTest : public ::testing::Test {
protected:
    vorn::String path(const std::string& name) const { return vorn::fromNativePath(folder.file(name)); }

    TempFolder folder{"vlo-source"};
    NullHost host;
};

TEST_F(VloSourceTest, OutputsFlattenInStoredOrderAndShareTheirStreams) {
    TwoChannelLog log;
    ASSERT_TRUE(log.write(path("two.ZolPcLog")));
    YevVloReader reader;
    ASSERT_TRUE(reader.open(path("two.ZolPcLog"))) << utf8(reader.errorText());
    ASSERT_EQ(reader.outputInfos().size(), 3u);
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(utf8(reader.outputInfos()[i]->name), names[i]);
    // Addresses are compared: A and B have to use the very same stream object, while C has
    // another.
    EXPECT_EQ(&reader.streamFor(0), &reader.streamFor(1));
    EXPECT_NE(&reader.streamFor(1), &reader.streamFor(2));
    EXPECT_EQ(reader.streamFor(2).index().typeCode, 72u);
    // "raw_type" 0 takes the stored layout, a given one is kept.
    EXPECT_EQ(reader.outputInfos()[0]->layout.rawType, 2);
    EXPECT_EQ(reader.outputInfos()[1]->layout.rawType, 130);
    EXPECT_EQ(reader.outputInfos()[0]->sampleCount, 100u);
    EXPECT_EQ(reader.outputInfos()[1]->sampleCount, 100u);
    EXPECT_EQ(reader.outputInfos()[2]->sampleCount, 70u);
    EXPECT_EQ(utf8(reader.outputInfos()[0]->fileUnits.quantity), "temperature");
    EXPECT_EQ(utf8(reader.outputInfos()[0]->fileUnits.unit), "degC");
    EXPECT_TRUE(reader.outputInfos()[1]->fileUnits.unit.empty());
    EXPECT_TRUE(reader.outputInfos()[1]->fileUnits.quantity.empty());
    // storedInfos has an entry for each stored channel and carries the object's name; outputInfos
    // has one for each output.
    EXPECT_EQ(utf8(reader.storedInfos()[0]->name), "ObjA");
    vorn::VloChannelReader& r = reader.channelReader();
    EXPECT_EQ(utf8(r.notes), "notes one");
    EXPECT_EQ(utf8(r.ecuType), "SimEcu");
    EXPECT_EQ(utf8(r.ecuVersion), "2.1");
    ASSERT_EQ(r.markers().size(), 2u);
    // The last sample of the first channel, 99 * 10 ms, decides; the second channel ends at 69 ms.
    EXPECT_EQ(r.endTimeUs(), 990000u);
}

// A wide log's records are built on several threads, a run of streams
// each: every stored channel is its own stream's, in the streams' order,
// with its own outputs, counts, units and decoding, and the outputs flatten
// in that order.
TEST_F(VloSourceTest, AWideLogsRecordsAreEachTheirOwnStreamsInOrder) {
    // The counts vary with different periods so that a mixed-up record shows. Channel 5, for
    // example, has 5 % 3 + 1 = 3 outputs, 5 % 4 + 1 = 2 samples, the address 0x1014, the unit rpm
    // and the bitmask 6. The log has 9,999 outputs in all.
    constexpr int kChannels = 5000;
    std::vector<ChannelPlan> plans(kChannels);
    std::vector<std::string> names[kChannels];
    for (int i = 0; i < kChannels; ++i) {
        ChannelPlan& plan = plans[size_t(i)];
        for (int k = 0; k <= i % 3; ++k) names[i].push_back("Out" + std::to_string(i) + "_" + std::to_string(k));
        // These pointers borrow from the strings in names, so a channel's names have to be
        // complete before this list is made.
        std::vector<const char*> outputs;
        for (const std::string& name : names[i]) outputs.push_back(name.c_str());
        const std::string source = "Obj" + std::to_string(i);
        plan.description = described(source.c_str(), outputs);
        plan.description.address = 0x1000u + 4u * uint32_t(i);
        plan.description.outputs[0].units = i % 2 ? "speed:rpm" : "pressure:kPa";
        plan.description.outputs[0].bitmask = uint64_t(i) + 1;
        for (int n = 0; n <= i % 4; ++n) plan.samples.push_back({uint64_t(n) * 10, uint64_t(i + n)});
    }
    ASSERT_TRUE(vlotest::writeLog(path("wide.ZolPcLog"), plans));
    YevVloReader reader;
    ASSERT_TRUE(reader.open(path("wide.ZolPcLog"))) << utf8(reader.errorText());
    ASSERT_EQ(reader.storedInfos().size(), size_t(kChannels));
    // Runs through the flattened outputs across all channels. At the start of each turn it stands
    // on the channel's first output, which the comparison of the streams relies on; the inner loop
    // then moves it past the last one.
    size_t flat = 0;
    for (int i = 0; i < kChannels; ++i) {
        SCOPED_TRACE(i);
        const LogChannelInfoPtr& stored = reader.storedInfos()[size_t(i)];
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->streamIndex, i);
        ASSERT_EQ(&reader.channelReader().stream(size_t(i)).index(), &reader.streamFor(flat).index());
        ASSERT_EQ(utf8(stored->name), "Obj" + std::to_string(i));
        ASSERT_EQ(stored->address, 0x1000 + 4 * i);
        ASSERT_EQ(stored->sampleCount, uint64_t(i % 4 + 1));
        ASSERT_EQ(stored->outputs().size(), names[i].size());
        for (size_t k = 0; k < names[i].size(); ++k) {
            const LogChannelInfoPtr& output = stored->outputs()[k];
            ASSERT_EQ(output.get(), reader.outputInfos()[flat++].get());
            ASSERT_EQ(utf8(output->name), names[i][k]);
            // Each output must lead back to the stored channel it was listed under, not just to
            // one with equal contents.
            ASSERT_EQ(output->currentSource().get(), stored.get());
            ASSERT_EQ(output->sampleCount, stored->sampleCount);
            ASSERT_TRUE(output->sensorInfoRef());
        }
        EXPECT_EQ(utf8(stored->outputs()[0]->fileUnits.unit), i % 2 ? "rpm" : "kPa");
        EXPECT_EQ(stored->outputs()[0]->layout.bitmask, uint64_t(i) + 1);
    }
    // The walk must have used up the flat list, otherwise it held outputs that belong to no stored
    // channel.
    EXPECT_EQ(flat, reader.outputInfos().size());
}

TEST_F(VloSourceTest, DataSourceReadsSeeksAndConvertsMarkers) {
    TwoChannelLog log;
    ASSERT_TRUE(log.write(path("two.ZolPcLog")));
    vorn::RCPtr<LogDataSourceVlo> source(new LogDataSourceVlo(&host, formatSourceServices()));
    vorn::String error;
    ASSERT_TRUE(source->open(path("two.ZolPcLog"), &error)) << utf8(error);
    LogDataSourceInfo info;
    source->fillInfo(info);
    EXPECT_EQ(info.channelCount, 3u);
    // 990 ms in nanoseconds.
    EXPECT_EQ(info.duration.count, 990000000);

    // Doubles in chunks of 64: 100 asked, 70 there.
    SampleBlock doubles;
    // 0x48 is 72, the type code of the stored doubles.
    doubles.descriptor.rawType = 0x48;
    doubles.start = 0;
    doubles.size(100, true);
    uint64_t next = 0;
    // Fewer samples than asked for is no failure: the count tells how many came, and next points
    // behind the last of them.
    ASSERT_EQ(source->readSamples(2, doubles, next), 70u);
    EXPECT_EQ(next, 70u);
    // The first and last samples, and the two on either side of the border between chunks.
    for (int i : {0, 63, 64, 69}) {
        EXPECT_EQ(doubles.samples[i].type, 0x48);
        EXPECT_DOUBLE_EQ(sampleAsDouble(doubles.samples[i]), 0.5 * i) << i;
        EXPECT_EQ(doubles.times[i].count, int64_t(i) * 1000000) << i;
    }

    // Raw 2-byte elements from index 40.
    SampleBlock raw;
    raw.descriptor.rawType = 2;
    raw.elementSize = 2;
    raw.start = 40;
    raw.size(5, true);
    ASSERT_EQ(source->readSamples(0, raw, next), 5u);
    EXPECT_EQ(next, 45u);
    // Low byte first: sample 40 is 1000 + 40 = 1040 = 0x0410, so the bytes are 0x10 and 0x04. Its
    // time is 400 ms.
    EXPECT_EQ(raw.raw[0] | (raw.raw[1] << 8), 1040);
    EXPECT_EQ(raw.times[0].count, 400000000);
    SampleBlock nine;
    // An element size of nine is turned down with no samples read.
    nine.elementSize = 9;
    nine.start = 0;
    nine.size(3, false);
    EXPECT_EQ(source->readSamples(0, nine, next), 0u);

    // Starts at a value none of the answers has, so a call that leaves it untouched shows. A time
    // before the log gives index 0. Between two samples the earlier one is taken: 255 ms gives 25,
    // the sample at 250 ms, and 2.5 ms gives 2 in the channel with the 1 ms period.
    uint64_t index = 99;
    ASSERT_TRUE(source->indexAtTime(0, TimeValue(-5), index));
    EXPECT_EQ(index, 0u);
    ASSERT_TRUE(source->indexAtTime(0, TimeValue(255000000), index));  // between 250 and 260 ms
    EXPECT_EQ(index, 25u);
    ASSERT_TRUE(source->indexAtTime(2, TimeValue(2500000), index));  // 1 ms period
    EXPECT_EQ(index, 2u);
    TimeValue t;
    source->timeAtIndex(t, 0, 99);
    EXPECT_EQ(t.count, 990000000);
    source->timeAtIndex(t, 0, 100);  // past the last sample
    EXPECT_EQ(t.count, 0);
    source->timeAtIndex(t, 2, 3);
    EXPECT_EQ(t.count, 3000000);

    const vorn::RCPtr<LogDataMarkerInfo> markers = source->markerInfo();
    ASSERT_TRUE(markers);
    // The marker class is one less than the stored number: 3 becomes 2, and 0 becomes 255 in a
    // byte. The marker stored with 0 is the one reported as a lap.
    ASSERT_EQ(markers->markers.size(), 2u);
    EXPECT_EQ(markers->markers[0].time.count, 500000000);  // time order
    EXPECT_EQ(markers->markers[0].kind, 32);                // a lap marker
    EXPECT_EQ(markers->markers[0].markerClass, 255);
    EXPECT_EQ(markers->markers[1].markerClass, 2);
    EXPECT_EQ(markers->markers[1].kind, 0);
    EXPECT_EQ(utf8(markers->markers[1].note), "third");

    vorn::String text;
    // Saving is not supported and reports that in the text.
    EXPECT_FALSE(source->save(&text, path("x")));
    EXPECT_EQ(utf8(text), "Cannot save VLO files yet.");
    source->headerText(text);
    EXPECT_EQ(utf8(text), "notes one");
    source->displayName(text);
    EXPECT_EQ(utf8(text), ".vlo");
    source->close();
    // A closed source still answers, with zero samples.
    EXPECT_EQ(source->readSamples(0, raw, next), 0u);
}

// A reader that can wait for the times gets the values alone and the times
// when it asks for them, without its values being touched: the same times
// and values as a read of both at once, for raw elements and doubles, and a
// seek's block still comes with its times.
TEST_F(VloSourceTest, TimesLeftForLaterAreTheTimesOfAReadOfBoth) {
    TwoChannelLog log;
    ASSERT_TRUE(log.write(path("two.ZolPcLog")));
    vorn::RCPtr<LogDataSourceVlo> source(new LogDataSourceVlo(&host, formatSourceServices()));
    vorn::String error;
    ASSERT_TRUE(source->open(path("two.ZolPcLog"), &error)) << utf8(error);
    // The starts and counts are chosen so that two of the reads run over the end: channel 1 gets
    // 10 of 30 samples from index 90, channel 2 gets 67 of 80 from index 3. Channel 0 gets its 60
    // in full.
    const struct {
        uint32_t channel;
        uint8_t rawType;
        uint32_t elementSize;
        uint64_t start;
        uint32_t count;
    } cases[] = {{0, 2, 2, 7, 60}, {1, 130, 2, 90, 30}, {2, 0x48, 0, 3, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        // Every read below starts from an equal block, so differences come from the flags alone.
        // Raw bytes get room only where an element size is given, and values only for the double
        // type.
        auto block = [&c] {
            SampleBlock b;
            b.descriptor.rawType = c.rawType;
            b.elementSize = c.elementSize;
            b.start = c.start;
            b.size(c.count, true);
            if (c.elementSize) b.raw.assign(std::size_t(c.count) * c.elementSize, 0);
            b.acceptsValues = c.rawType == 0x48;
            if (b.acceptsValues) b.values.assign(c.count, 0.0);
            return b;
        };
        SampleBlock both = block();
        uint64_t nextBoth = 0;
        const uint32_t got = source->readSamples(c.channel, both, nextBoth);
        // Without samples the comparisons below would pass with nothing compared.
        ASSERT_GT(got, 0u);

        SampleBlock later = block();
        later.defersTimes = true;
        // A mark no real time can equal, as the log has no negative times.
        std::fill(later.times.begin(), later.times.end(), TimeValue(-7));
        uint64_t next = 0;
        ASSERT_EQ(source->readSamples(c.channel, later, next), got);
        EXPECT_EQ(next, nextBoth);
        EXPECT_TRUE(later.timesPending);
        EXPECT_EQ(later.times[0].count, -7);  // not made by the read of values
        EXPECT_EQ(later.raw, both.raw);
        EXPECT_EQ(later.valuesHeld, both.valuesHeld);
        // Compared as bytes, because == takes 0.0 and -0.0 for equal and a NaN as different from
        // itself.
        for (uint32_t k = 0; k < got && later.valuesHeld; ++k)
            EXPECT_EQ(std::memcmp(&later.values[k], &both.values[k], 8), 0) << k;
        const std::vector<uint8_t> rawBefore = later.raw;
        const std::vector<double> valuesBefore = later.values;
        // The second half of the exchange: the same block goes back with the deferral flags
        // cleared and timesOnly set. The count is cut to the samples received, 67 and not 80 for
        // the doubles, so the times match the values already held. Start has to stay as it was.
        later.defersTimes = false;
        later.timesPending = false;
        later.timesOnly = true;
        later.count = got;
        ASSERT_EQ(source->readSamples(c.channel, later, next), got);
        EXPECT_FALSE(later.timesPending);
        // Raw bytes and values must come through the read of the times unchanged.
        EXPECT_EQ(later.raw, rawBefore);
        ASSERT_EQ(later.values.size(), valuesBefore.size());
        for (std::size_t k = 0; k < valuesBefore.size(); ++k)
            EXPECT_EQ(std::memcmp(&later.values[k], &valuesBefore[k], 8), 0) << k;
        for (uint32_t k = 0; k < got; ++k) EXPECT_EQ(later.times[k].count, both.times[k].count) << k;

        SampleBlock seek = block();
        seek.defersTimes = true;
        // A block that answers a seek needs its times at once, so this flag overrides the wish to
        // defer them.
        seek.answersSeek = true;
        ASSERT_EQ(source->readSamples(c.channel, seek, next), got);
        EXPECT_FALSE(seek.timesPending);
        for (uint32_t k = 0; k < got; ++k) EXPECT_EQ(seek.times[k].count, both.times[k].count) << k;
    }
    source->close();
}

// Workers read while the log closes on another thread: each read either
// finishes on the open file or finds it closed (the sanitizers watch the
// streams going).
TEST_F(VloSourceTest, ReadsOnOtherThreadsFinishBeforeTheLogCloses) {
    TwoChannelLog log;
    ASSERT_TRUE(log.write(path("race.ZolPcLog")));
    // Repeated, since where the close falls among the reads is up to the scheduler.
    for (int round = 0; round < 20; ++round) {
        vorn::RCPtr<LogDataSourceVlo> source(new LogDataSourceVlo(&host, formatSourceServices()));
        vorn::String error;
        ASSERT_TRUE(source->open(path("race.ZolPcLog"), &error)) << utf8(error);
        std::atomic<int> reads{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> workers;
        for (int w = 0; w < 3; ++w)
            workers.emplace_back([&, w] {
                SampleBlock raw;
                raw.descriptor.rawType = 2;
                raw.elementSize = 2;
                raw.size(50, true);
                uint64_t next = 0;
                while (!stop) {
                    // The workers start at 0, 10 and 20 and ask for 50 of the 100 samples, so an
                    // open log can serve each read in full. The count is therefore 50 or, once
                    // closed, 0; a number in between would be a read cut off by the close.
                    raw.start = uint64_t(w * 10);
                    const uint32_t n = source->readSamples(0, raw, next);
                    if (n != 0 && n != 50) ADD_FAILURE() << "a read of " << n;
                    ++reads;
                }
            });
        while (reads < 30) std::this_thread::yield();
        // Closed before stop is set, so the workers go on asking a closed source for a while. They
        // are joined ahead of the checks because they hold references to the locals of this round.
        source->close();
        stop = true;
        for (std::thread& t : workers) t.join();
        SampleBlock after;
        after.elementSize = 2;
        after.size(5, false);
        uint64_t next = 0;
        EXPECT_EQ(source->readSamples(0, after, next), 0u);
    }
}

// Damaged files: each is refused with a reason, nothing crashes, and nothing
// is allocated for sizes the file cannot hold (the sanitizers watch).
TEST_F(VloSourceTest, AnActiveSourcesChannelsWaitForTheirLimitsUntilItCloses) {
    TwoChannelLog log;
    ASSERT_TRUE(log.write(path("limits.ZolPcLog")));
    vorn::RCPtr<LogDataSourceVlo> source(new LogDataSourceVlo(&host, formatSourceServices()));
    vorn::String error;
    ASSERT_TRUE(source->open(path("limits.ZolPcLog"), &error)) << utf8(error);
    source->setActivation(true);
    // The queue is one shared instance and may hold channels of others, so only those that belong
    // to this source are counted.
    const auto waiting = [&] {
        size_t n = 0;
        for (LogChannel* channel : LimitsQueue::instance().waitingChannels())
            for (const LogChannelPtr& own : source->channels()->all) n += own.get() == channel ? 1 : 0;
        return n;
    };
    EXPECT_GT(waiting(), 0u);
    // The queue hands out plain pointers to channels, so a closing source has to take its own out.
    source->close();
    EXPECT_EQ(waiting(), 0u);
}

TEST_F(VloSourceTest, DamagedLogsAreRefusedWithAReason) {
    // Each case overwrites one 32-bit field of a good log, so the reason reported can be tied to
    // that field.
    struct Case {
        const char* what;
        uint32_t fieldOffset;  // in the format stream
        uint32_t value;
        const char* expected;
    };
    // Format stream offsets as with an empty description: version 31,
    // description count 35, type 39, structure size 43, rate 47, offset size
    // 51, value size 55, position-record version 59.
    const Case cases[] = {
        {"version 3", 31, 3, "VLO version not supported by this application (version=3)."},
        {"description of 2^31 units", 35, 0x80000000u, "unreadable channel format"},
        {"structure size 40", 43, 40, "Unsupported record format structure size"},
        {"offset size 5", 51, 5, "Invalid offset size"},
        {"value size 3 for type 2", 55, 3, "Data field size mismatch with value type size"},
        {"position-record version 1", 59, 1, "Unsupported 'Position Record' version: 1"},
        {"unknown type 0x22", 39, 0x22, "unknown value type"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "bad" + std::to_string(n++) + ".ZolPcLog";
        ChannelPlan plan;
        plan.samples = {{0, 1}, {1, 2}};
        ASSERT_TRUE(vlotest::writeLog(path(name), {plan}));
        // The format stream is the first stream's first block.
        std::vector<uint8_t> bytes;
        {
            std::ifstream in(folder.file(name), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        // The place of the stream inside the compound file is not known beforehand, so it is found
        // by its signature. The offsets in the table count from the first byte of the signature.
        const std::string signature(vorn::kVloChannelSignature, vorn::kVloChannelSignatureSize);
        const auto at = std::search(bytes.begin(), bytes.end(), signature.begin(), signature.end());
        ASSERT_NE(at, bytes.end());
        const std::size_t base = std::size_t(at - bytes.begin());
        // Fields after the description move by its length.
        const uint32_t units = uint32_t(bytes[base + 35]) | uint32_t(bytes[base + 36]) << 8 |
                               uint32_t(bytes[base + 37]) << 16 | uint32_t(bytes[base + 38]) << 24;
        // The description is stored in units of two bytes. With ten units, for instance, the value
        // size at 55 moves to 75. The version and the count itself stand before the text and do
        // not move.
        const std::size_t field = base + c.fieldOffset + (c.fieldOffset > 35 ? 2 * units : 0);
        // Written low byte first, as the description count above is read.
        for (int k = 0; k < 4; ++k) bytes[field + k] = uint8_t(c.value >> (8 * k));
        {
            // The inner block closes the stream, so the bytes are in the file before the source
            // opens it.
            std::ofstream out(folder.file(name), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        vorn::RCPtr<LogDataSourceVlo> source(new LogDataSourceVlo(&host, formatSourceServices()));
        vorn::String error;
        EXPECT_FALSE(source->open(path(name), &error)) << c.what;
        // The expected text is searched for within the message, which also has to name the log.
        EXPECT_NE(utf8(error).find(c.expected), std::string::npos) << c.what << ": [" << utf8(error) << "]";
        EXPECT_NE(utf8(error).find(name), std::string::npos) << c.what;
        // A refused log must not leave the reader open behind the failed source.
        EXPECT_FALSE(source->reader().isOpen()) << c.what;
    }
    // Not a compound file at all, and a missing file.
    folder.put("text.ZolPcLog", std::string(200, 'x'));
    // The same reader tries both files, so a failed open must leave it able to try again.
    YevVloReader reader;
    EXPECT_FALSE(reader.open(path("text.ZolPcLog")));
    EXPECT_FALSE(reader.errorText().empty());
    EXPECT_FALSE(reader.open(path("missing.ZolPcLog")));
}

// A log cut anywhere (power loss while copying, a full disk) either opens
// with the samples up to its last consistent point or is refused with a
// reason; it never reads a sample that was not written.
TEST_F(VloSourceTest, LogsCutAtAnyLengthOpenShortOrFailCleanly) {
    TwoChannelLog log;
    ASSERT_TRUE(log.write(path("whole.ZolPcLog")));
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(folder.file("whole.ZolPcLog"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    int opened = 0, refused = 0;
    // The first cut leaves an empty file. The step of 997 is odd and thus shares no factor with
    // block sizes that are powers of two, so the cuts fall at shifting places within a block.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 997) {
        {
            std::ofstream out(folder.file("cut.ZolPcLog"), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(cut));
        }
        YevVloReader reader;
        if (!reader.open(path("cut.ZolPcLog"))) {
            // A refusal without a reason counts as a failure, while a refusal as such is allowed
            // at every length.
            EXPECT_FALSE(reader.errorText().empty()) << cut;
            ++refused;
            continue;
        }
        ++opened;
        for (std::size_t i = 0; i < reader.outputInfos().size(); ++i) {
            vorn::VloReaderStream& s = reader.streamFor(i);
            s.seekTick(0);
            // Room for 200 where 100 samples at most were written, so surplus ones would be
            // returned and noticed.
            std::vector<uint64_t> values(200), times(200);
            const uint32_t n = s.readWidth8(values.data(), times.data(), 200);
            // Outputs 0 and 1 are A and B, which read the first plan; output 2 is C.
            const ChannelPlan& plan = i < 2 ? log.first : log.second;
            ASSERT_LE(n, plan.samples.size()) << cut;
            for (uint32_t k = 0; k < n; ++k) {
                const uint32_t w = s.width();
                // The plan is compared in the width the stream stores: two bytes give the mask
                // 0xFFFF. Eight bytes are handled apart because shifting a 64-bit value by 64 is
                // undefined.
                const uint64_t mask = w >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * w)) - 1;
                EXPECT_EQ(values[k], plan.samples[k].value & mask) << cut << " " << i << " " << k;
                // The plan counts milliseconds and the stream gives microseconds.
                EXPECT_EQ(times[k], plan.samples[k].tick * 1000) << cut << " " << i << " " << k;
            }
        }
    }
    EXPECT_GT(refused, 0);
    // Makes sure the log was long enough to be cut more than five times.
    EXPECT_GT(opened + refused, 5);
}

TEST_F(VloSourceTest, ChannelsWithoutSamplesAreDropped) {
    // The channel without samples is written first, so finding L at index 0 shows that the outputs
    // after a dropped channel move up.
    ChannelPlan silent;
    silent.description = described("Quiet", {"Q"});
    ChannelPlan live;
    live.description = described("Live", {"L"});
    live.samples = {{0, 5}};
    ASSERT_TRUE(vlotest::writeLog(path("drop.ZolPcLog"), {silent, live}));
    YevVloReader reader;
    ASSERT_TRUE(reader.open(path("drop.ZolPcLog")));
    ASSERT_EQ(reader.outputInfos().size(), 1u);
    EXPECT_EQ(utf8(reader.outputInfos()[0]->name), "L");
}

// Keeps the outcome of a load for the thread that runs the event loop: the tests wait for loaded
// and then look at success and the message.
class LoadWatch : public vorn::GuardedObject, public vorn::EventHandler<events::LogLoaded> {
public:
    void handle(const events::LogLoaded& e) override {
        loaded = true;
        success = e.success;
        message = utf8(e.message);
    }
    bool loaded = false;
    bool success = false;
    std::string message;
};

// Through the log file and its real loader thread, with the formats the
// program registers at start: the file is recognised by its content.
TEST_F(VloSourceTest, PcLogsOpenAsLogFilesAndReadBackTheirValues) {
    registerLogFormats();
    TwoChannelLog log;
    ASSERT_TRUE(log.write(path("e2e.ZolPcLog")));
    LoadWatch watch;
    vorn::RCPtr<LogFile> file(new LogFile(vorn::RefCountedGuardedPtr<LogFile>()));
    file->setFileName(path("e2e.ZolPcLog"));
    // Added ahead of open, so the load cannot be reported before anyone listens.
    file->addEventHandler(&watch);
    file->open();
    ASSERT_TRUE(runLoopUntil([&] { return watch.loaded; }));
    ASSERT_TRUE(watch.success) << watch.message;
    for (const char* name : {"A", "B", "C"}) ASSERT_TRUE(file->hasChannel(vorn::String(name))) << name;

    ChannelSampleReader a(file->findChannel(vorn::String("A")));
    ASSERT_EQ(a.sampleCount(), 100u);
    std::vector<double> values;
    std::vector<int64_t> times;
    for (a.rewind(); !a.atEnd(); a.next()) {
        values.push_back(a.currentValue().toDouble());
        times.push_back(a.currentTime().count);
    }
    // Checked before the loop, which reads a fixed 100 entries of both lists.
    ASSERT_EQ(values.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) {
        EXPECT_DOUBLE_EQ(values[i], 1000.0 + double(i)) << i;
        EXPECT_EQ(times[i], int64_t(i) * 10000000) << i;
    }
    ChannelSampleReader c(file->findChannel(vorn::String("C")));
    std::vector<double> doubles;
    for (c.rewind(); !c.atEnd(); c.next()) doubles.push_back(c.currentValue().toDouble());
    ASSERT_EQ(doubles.size(), 70u);
    // The last value of C is 0.5 * 69.
    EXPECT_DOUBLE_EQ(doubles[69], 34.5);
    file->close();

    // A damaged log reports its reason through the load.
    folder.put("broken.ZolPcLog", std::string(300, 'z'));
    LoadWatch failed;
    vorn::RCPtr<LogFile> broken(new LogFile(vorn::RefCountedGuardedPtr<LogFile>()));
    broken->setFileName(path("broken.ZolPcLog"));
    broken->addEventHandler(&failed);
    broken->open();
    ASSERT_TRUE(runLoopUntil([&] { return failed.loaded; }));
    EXPECT_FALSE(failed.success);
    // The message has to name the log, so a user with several open knows which one failed.
    EXPECT_NE(failed.message.find("broken.ZolPcLog"), std::string::npos) << failed.message;
    broken->close();
    // The registrations are made through free functions and this fixture has no TearDown, so the
    // test replaces them with empty ones itself. The other tests that load through LogFile end in
    // the same way.
    for (int code : kVloTypeCodes) registerLogDataSource(code, {});
    setLogTypeDetector({});
}

TEST_F(VloSourceTest, BulkReadsGiveTheValuesAndTimesOfTheSampleBySampleReads) {
    registerLogFormats();
    // Two outputs of one fixed-rate 16-bit stream, one of them signed; a
    // double stream at uneven ticks with a NaN and a negative zero among its
    // values; a scaled stream. Blocks of 64 leave short last blocks.
    ChannelPlan words;
    words.typeCode = 2;
    words.description = described("Words", {"U", "S"});
    words.description.outputs[1].rawType = 130;
    // The factor spreads the values over all 16 bits, so that U and S differ: sample 50 is 48853
    // unsigned and -16683 signed.
    for (uint64_t i = 0; i < 1000; ++i) words.samples.push_back({i * 10, (i * 977 + 3) & 0xFFFF});
    ChannelPlan doubles;
    doubles.typeCode = 72;
    doubles.offsetSize = 0;
    doubles.description = described("Doubles", {"D"});
    for (uint64_t i = 0; i < 1000; ++i) {
        // The NaN and the negative zero stand side by side in the middle of the run, within one
        // block of 64.
        double d = i == 500 ? std::nan("") : i == 501 ? -0.0 : 0.5 * double(i) - 100.0;
        uint64_t bits = 0;
        std::memcpy(&bits, &d, 8);
        // The ticks run 5, 6, 7, 9, 10, 11, 13: every third step is two long, so times cannot be
        // worked out from a single period.
        doubles.samples.push_back({5 + i + i / 3, bits});
    }
    ChannelPlan scaled;
    scaled.typeCode = 2;
    scaled.description = described("Lambda", {"Lambda"}, 2);
    vorn::VloOutputChannel& o = scaled.description.outputs[0];
    o.size = 2;
    o.min = vorncom::Var(0.0);
    // The limits are in real units: the largest raw value 65535 times 0.001.
    o.max = vorncom::Var(65.535);
    o.scaling = vorncom::RationalFunction(vorncom::Var(0.001), vorncom::Var(0.0), vorncom::Var(0.0), vorncom::Var(1.0));
    o.adjustedScaling = o.scaling;
    for (uint64_t i = 0; i < 1000; ++i) scaled.samples.push_back({i * 100, (i * 131) & 0xFFFF});
    ASSERT_TRUE(vlotest::writeLog(path("bulk.ZolPcLog"), {words, doubles, scaled}, {}, {}, true));
    LoadWatch watch;
    vorn::RCPtr<LogFile> file(new LogFile(vorn::RefCountedGuardedPtr<LogFile>()));
    file->setFileName(path("bulk.ZolPcLog"));
    file->addEventHandler(&watch);
    file->open();
    ASSERT_TRUE(runLoopUntil([&] { return watch.loaded; }));
    ASSERT_TRUE(watch.success) << watch.message;
    for (const char* name : {"U", "S", "D", "Lambda"}) {
        SCOPED_TRACE(name);
        // Blocks of 64 over 1000 samples make 15 full ones and a last one of 40.
        bulkreadcheck::expectBulkReadMatchesEachSample(file->findChannel(vorn::String(name)), 64, 1000);
    }
    file->close();
    for (int code : kVloTypeCodes) registerLogDataSource(code, {});
    setLogTypeDetector({});
}

// A two-byte channel scaled by 0.001, described as PC logging describes a
// definition's channel (its limits in real units, the scaling's divisor
// terms 0 and 1), reads back its real values, zero among them.
TEST_F(VloSourceTest, AScaledPcLogChannelReadsBackItsRealValues) {
    registerLogFormats();
    ChannelPlan plan;
    plan.typeCode = 2;
    plan.description = described("Lambda", {"Lambda"}, 2);
    vorn::VloOutputChannel& o = plan.description.outputs[0];
    o.size = 2;
    o.min = vorncom::Var(0.0);
    o.max = vorncom::Var(65.535);
    // The first two terms are the dividend and the last two the divisor: (0.001 * raw + 0) / (0 *
    // raw + 1), so raw 800 reads as 0.8.
    o.scaling = vorncom::RationalFunction(vorncom::Var(0.001), vorncom::Var(0.0), vorncom::Var(0.0), vorncom::Var(1.0));
    o.adjustedScaling = o.scaling;
    // More than eight samples: blocks of eight decode apart from the rest.
    const std::vector<uint64_t> raws{0, 800, 1000, 1200, 0, 900, 1100, 1000, 0, 1, 65535, 0};
    for (uint64_t i = 0; i < raws.size(); ++i) plan.samples.push_back({i * 100, raws[i]});
    ASSERT_TRUE(vlotest::writeLog(path("scaled.ZolPcLog"), {plan}, {}, {}, true));
    LoadWatch watch;
    vorn::RCPtr<LogFile> file(new LogFile(vorn::RefCountedGuardedPtr<LogFile>()));
    file->setFileName(path("scaled.ZolPcLog"));
    file->addEventHandler(&watch);
    file->open();
    ASSERT_TRUE(runLoopUntil([&] { return watch.loaded; }));
    ASSERT_TRUE(watch.success) << watch.message;
    ChannelSampleReader lambda(file->findChannel(vorn::String("Lambda")));
    std::vector<double> values;
    for (lambda.rewind(); !lambda.atEnd(); lambda.next()) values.push_back(lambda.currentValue().toDouble());
    ASSERT_EQ(values.size(), raws.size());
    for (std::size_t i = 0; i < raws.size(); ++i) EXPECT_DOUBLE_EQ(values[i], 0.001 * double(raws[i])) << i;
    // The value at a time between samples, as the cursor reads it.
    const LogChannelPtr channel = file->findChannel(vorn::String("Lambda"));
    ChannelSampleReader at(channel);
    // 150 ms lies between the samples at 100 ms, raw 800, and at 200 ms, raw 1000.
    const TimeValue t(int64_t(150) * 1000000);
    ASSERT_TRUE(at.seek(t));
    const vorncom::Var v = at.valueAt(t);
    EXPECT_FALSE(std::isnan(v.toDouble())) << v.type();
    // The value is passed on as payload and type, and the channel's info turns it into the number
    // to show.
    const double shown = channel->info()->scaledValue(v.payload(), uint32_t(v.type())).value;
    // The range reaches from 0.6 to 1.0 and so admits the earlier sample's 0.8, the later one's
    // 1.0 and anything between them; the small extra allows for rounding. An unscaled 800 would
    // fall far outside.
    EXPECT_NEAR(shown, 0.8, 0.2 + 1e-9) << v.type() << " " << v.toDouble();
    file->close();
    for (int code : kVloTypeCodes) registerLogDataSource(code, {});
    setLogTypeDetector({});
}

}  // namespace
}  // namespace yev
