/*
 * Builds small .stf logs in a temporary folder with stf::File, then reopens them through
 * LogDataSourceStf and checks what comes back. Most cases run along one path: items are appended
 * under the logger item, the session is saved, the fixture opens the path streamed or held in
 * memory, and samples are read raw with readSamples or scaled through a channel and
 * ChannelSampleReader. The in-memory reading often serves as the reference for the streamed one.
 * Streaming has to be chosen before the log is opened, and the cache budget is one object shared
 * by the whole process, so the test that changes its limit puts it back.
 */
#include "logdata/testsupport/BulkReadCheck.h"
#include "logdata/formats/LogDataSourceStf.h"

#include "ecu/session/base/StfIds.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/formats/FormatChannels.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace yev {
namespace {

namespace ids = vorncom::stf;
using vorn::String;
using vorn::testing_support::TempFolder;

// A source is constructed with a pointer to a host; this one ignores the notifications, so the
// tests judge a source by its return values and state and not by its callbacks.
class NullHost : public LogDataSourceHost {
public:
    void notifyChannelChanged(LogChannel&) override {}
    void notifyBaseUnitsChanged() override {}
    void notifyLimitsChanged() override {}
    void notifyPeakDataChanged(LogChannel&) override {}
    void notifyChannelsChanged() override {}
    vorn::String fileName() const override { return vorn::String(); }
};

// One 10 ms source of big-endian 16-bit values per entry, each with an
// output of the same name in upper case and a sensor that doubles it.
String writeLog(const TempFolder& folder, const std::vector<std::pair<const char*, std::vector<uint16_t>>>& channels,
                uint32_t runTimeMs = 60000, const char* name = "log.stf") {
    stf::File file;
    // This File was not opened from disk, so its session is set up here; the items below and the
    // final save both depend on it.
    file.ensureSession();
    Corvane5::Item logger = file.loggerItem();
    // One sensor item serves all the outputs written below; each output refers to it, so its
    // factor of 2.0 applies to each channel.
    Corvane5::Item sensor = logger.appendChild(ids::TID_SENSOR_SCALAR);
    sensor.setUtf16(ids::VID_NAME, String("double"));
    sensor.setValue<double>(ids::VID_FACTOR, 2.0);
    sensor.setValue<double>(ids::VID_OFFSET, 0.0);
    for (const auto& [channel, values] : channels) {
        // The source, its rate group and its data are given the same name and no reference to one
        // another, so the three names must stay equal. The output is different: it carries
        // explicit references to its source and sensor.
        Corvane5::Item source = logger.appendChild(ids::TID_SOURCE);
        source.setUtf16(ids::VID_NAME, String(channel));
        Corvane5::Item group = logger.appendChild(ids::TID_RATE_GROUP);
        group.setUtf16(ids::VID_NAME, String(channel));
        // Rate index 3 is the 10 ms rate, so sample k lies at k * 10'000'000 ns. The tests' seek
        // times and durations rest on this.
        group.setValue<uint8_t>(ids::VID_RATE_INDEX, 3);
        std::vector<uint8_t> bytes;
        for (const uint16_t v : values) {
            // High byte first: 0x0102 is stored as 01 02. No data type is set on the group, so
            // this layout relies on how a group without one is read.
            bytes.push_back(uint8_t(v >> 8));
            bytes.push_back(uint8_t(v));
        }
        Corvane5::Item data = logger.appendChild(ids::TID_DATA);
        data.setUtf16(ids::VID_NAME, String(channel));
        data.setData(bytes);
        Corvane5::Item output = logger.appendChild(ids::TID_OUTPUT);
        // Channels are looked up by the output's name, so a log written with "rpm" is asked for
        // "RPM".
        output.setUtf16(ids::VID_NAME, String(String(channel).Upper()));
        output.createReference(ids::REF_SOURCE, ids::VID_NAME, source);
        output.createReference(ids::REF_SENSOR, ids::VID_NAME, sensor);
    }
    // One run record at 40 ms goes into each log; the save test finds it again as the marker at
    // 40'000'000 ns.
    Corvane5::Item marker = logger.appendChild(ids::TID_RUN_RECORD);
    stf::RunRecord record;
    record.timeMs = 40;
    record.kind = 2;
    record.name = String("pit");
    stf::writeRunRecord(marker, record);
    // The run time is set apart from the sample count: with the default of 60000 ms the log lasts
    // 60 s even if a channel holds just four samples, or 40 ms.
    logger.setValue<uint32_t>(ids::VID_TIME_MS, runTimeMs);
    const String path = vorn::fromNativePath(folder.file(name));
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot be used
    // in a function that returns one. The same holds for the fixture's open.
    EXPECT_EQ(file.session()->save(path), 0);
    return path;
}

// Start and count are in samples, not bytes. The element size has to be that of the channel (2 for
// logs from writeLog), or readSamples throws.
SampleBlock rawRequest(uint64_t start, uint32_t count, uint32_t elementSize = 2) {
    SampleBlock block;
    block.elementSize = elementSize;
    block.start = start;
    block.size(count, false);
    return block;
}

// Puts sample k together low byte first. The stored bytes 03 04 are handed over swapped as 04 03,
// and 0x04 | 0x03 << 8 gives 0x0304. k must stay below the count that readSamples returned.
uint16_t rawAt(const SampleBlock& block, uint32_t k) {
    return uint16_t(block.raw[2 * k] | block.raw[2 * k + 1] << 8);
}

// gtest makes a new fixture for each test, so each has its own folder and host. Sources keep to
// locals of the test body and go before these members, which matters because they were given a
// pointer to the host.
class StfDataSourceTest : public ::testing::Test {
protected:
    vorn::RCPtr<LogDataSourceStf> open(const String& path, bool streamed = true) {
        vorn::RCPtr<LogDataSourceStf> source(new LogDataSourceStf(&host, formatSourceServices()));
        // The mode has to be set before open, which is when the log is loaded or left on disk.
        source->setStreaming(streamed);
        String error;
        // A failed open is recorded but the source is still returned, so a caller may go on with a
        // source that is not open.
        EXPECT_TRUE(source->open(path, &error)) << error;
        return source;
    }

    TempFolder folder{"stf-source"};
    NullHost host;
};

// Runs the same reads in both modes, first raw by channel index, then scaled through the channel
// and its sensor, and last on the closed source.
TEST_F(StfDataSourceTest, ReadsBlocksStreamedAndInMemory) {
    const String path = writeLog(folder, {{"rpm", {0x0102, 0x0304, 0x0506, 0x0708}}});
    for (const bool streamed : {true, false}) {
        SCOPED_TRACE(streamed ? "streamed" : "in memory");
        const vorn::RCPtr<LogDataSourceStf> source = open(path, streamed);
        EXPECT_EQ(source->isStreamed(), streamed);
        LogDataSourceInfo info;
        source->fillInfo(info);
        EXPECT_EQ(info.channelCount, 1u);
        // 60000 ms * 1'000'000 gives 60'000'000'000 ns, taken from the run time and not from the
        // four samples.
        EXPECT_EQ(info.duration.count, 60'000'000'000);

        SampleBlock block = rawRequest(1, 2);
        uint64_t next = 0;
        ASSERT_EQ(source->readSamples(0, block, next), 2u);
        // next is the index after the last sample read: start 1 plus 2 samples is 3, ready to be
        // the start of a following read.
        EXPECT_EQ(next, 3u);
        EXPECT_EQ(rawAt(block, 0), 0x0304);
        EXPECT_EQ(rawAt(block, 1), 0x0506);
        // More than remain gives what remains; from the end, nothing.
        SampleBlock tail = rawRequest(2, 10);
        EXPECT_EQ(source->readSamples(0, tail, next), 2u);
        EXPECT_EQ(rawAt(tail, 1), 0x0708);
        SampleBlock past = rawRequest(4, 1);
        EXPECT_EQ(source->readSamples(0, past, next), 0u);
        // Asks for 4-byte elements from a 2-byte channel. The exception is caught by hand and not
        // with EXPECT_THROW so that its message can be compared too.
        SampleBlock wide = rawRequest(0, 1, 4);
        try {
            source->readSamples(0, wide, next);
            ADD_FAILURE() << "no exception";
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(e.message(), String("BufferCpy: raw size mismatch"));
        }
        if (streamed) {
            // Reads on one thread follow one another and share a reader, so one is idle here, even
            // after the read that threw.
            EXPECT_EQ(source->idleReaderCount(), 1u);
        }

        // Through the channel and its sensor.
        const LogChannelPtr channel = source->channelByName(String("RPM"));
        ASSERT_TRUE(channel);
        ChannelSampleReader reader(channel);
        EXPECT_EQ(reader.sampleCount(), 4u);
        // 10'000'000 ns is sample 1 at 10 ms a sample; 0x0304 is 772, and the sensor makes it
        // 1544.
        ASSERT_TRUE(reader.seek(TimeValue(10'000'000)));
        EXPECT_DOUBLE_EQ(reader.currentValue().toDouble(), 2.0 * 0x0304);
        uint64_t index = 0;
        // A time between two samples gives the earlier one: 25 ms lies between sample 2 at 20 ms
        // and sample 3 at 30 ms, so the index is 2.
        ASSERT_TRUE(source->indexAtTime(0, TimeValue(25'000'000), index));
        EXPECT_EQ(index, 2u);
        TimeValue t;
        source->timeAtIndex(t, 0, 3);
        EXPECT_EQ(t.count, 30'000'000);
        source->channelDuration(t, *channel);
        // The duration runs to the end of the last sample's period: 4 samples * 10 ms is 40 ms,
        // although the last sample begins at 30 ms.
        EXPECT_EQ(t.count, 40'000'000);
        source->close();
        // A closed source answers with no samples and does not throw, even for a request that gave
        // two samples before.
        EXPECT_EQ(source->readSamples(0, block, next), 0u);
    }
}

TEST_F(StfDataSourceTest, BulkReadsGiveTheValuesAndTimesOfTheSampleBySampleReads) {
    // 2000 raw 16-bit samples through the doubling sensor, in blocks of 96
    // (a last block of 80), streamed and in memory.
    std::vector<uint16_t> values(2000);
    // The cast wraps modulo 65536: k = 67 gives 65464, and k = 68 gives 66441, stored as 905. As
    // 977 is odd, the 2000 values are all different, so a read shifted by even one sample shows
    // up.
    for (size_t k = 0; k < values.size(); ++k) values[k] = uint16_t(k * 977 + 5);
    const String path = writeLog(folder, {{"a", values}});
    for (const bool streamed : {true, false}) {
        SCOPED_TRACE(streamed ? "streamed" : "in memory");
        const vorn::RCPtr<LogDataSourceStf> source = open(path, streamed);
        bulkreadcheck::expectBulkReadMatchesEachSample(source->channelByName(String("A")), 96, 2000);
        source->close();
    }
}

TEST_F(StfDataSourceTest, BulkReadsOfEachElementTypeGiveTheValuesOfTheSampleBySampleReads) {
    // 2000 elements of each type in both byte orders, with and without the
    // doubling sensor; doubles with NaN and -0 among them. Blocks of 96.
    const struct {
        vorncom::DataType type;
        bool big;
    } kinds[] = {{vorncom::kTypeUInt8, false}, {vorncom::kTypeInt8, false},  {vorncom::kTypeInt16, false},
                 {vorncom::kTypeInt16, true},  {vorncom::kTypeUInt16, true}, {vorncom::kTypeInt32, false},
                 {vorncom::kTypeUInt32, true}, {vorncom::kTypeFloat, false}, {vorncom::kTypeFloat, true},
                 {vorncom::kTypeDouble, false}};
    stf::File file;
    file.ensureSession();
    Corvane5::Item logger = file.loggerItem();
    Corvane5::Item sensor = logger.appendChild(ids::TID_SENSOR_SCALAR);
    sensor.setUtf16(ids::VID_NAME, String("double"));
    sensor.setValue<double>(ids::VID_FACTOR, 2.0);
    sensor.setValue<double>(ids::VID_OFFSET, 0.0);
    std::vector<String> names;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    uint64_t seed = 12345;
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        const uint32_t size = uint32_t(vorncom::dataTypeSize(kinds[k].type));
        std::vector<uint8_t> bytes(2000 * size);
        for (uint8_t& b : bytes) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            // The product above wraps modulo 2^64, as unsigned arithmetic does. The top byte is
            // taken because the low bits of such a generator repeat after short periods.
            b = uint8_t(seed >> 56);
        }
        if (kinds[k].type == vorncom::kTypeDouble)
            for (uint32_t i = 0; i < 2000; i += 50) {
                // i runs 0, 50, 100, 150 and so on: multiples of 100 become NaN and those between
                // become -0.0, 20 of each. NaN is not equal to itself and -0.0 is equal to 0.0, so
                // a plain == cannot check either.
                const double special = i % 100 == 0 ? std::nan("") : -0.0;
                // The bytes are copied in the machine's own order. Doubles stand in the table with
                // big set to false, which fits on a little-endian machine; a big-endian double
                // kind would need its bytes turned round here.
                std::memcpy(bytes.data() + size_t(i) * 8, &special, 8);
            }
        // The same bytes are written twice, as "K3" without the sensor and "K3s" with it for kind
        // 3, so the ten kinds give twenty channels.
        for (const bool sensed : {false, true}) {
            const String name = String("K") + String::number(int(k)) + (sensed ? String("s") : String(""));
            Corvane5::Item source = logger.appendChild(ids::TID_SOURCE);
            source.setUtf16(ids::VID_NAME, name);
            Corvane5::Item group = logger.appendChild(ids::TID_RATE_GROUP);
            group.setUtf16(ids::VID_NAME, name);
            group.setValue<uint8_t>(ids::VID_RATE_INDEX, 3);
            // The element type and byte order belong to the rate group, packed into one store
            // value; the data item holds bare bytes.
            group.setValue<uint8_t>(ids::VID_DATA_TYPE, vorncom::toStoreValueType(kinds[k].type, kinds[k].big));
            Corvane5::Item data = logger.appendChild(ids::TID_DATA);
            data.setUtf16(ids::VID_NAME, name);
            data.setData(bytes);
            Corvane5::Item output = logger.appendChild(ids::TID_OUTPUT);
            output.setUtf16(ids::VID_NAME, name);
            output.createReference(ids::REF_SOURCE, ids::VID_NAME, source);
            if (sensed) output.createReference(ids::REF_SENSOR, ids::VID_NAME, sensor);
            names.push_back(name);
        }
    }
    // Must cover the samples: 2000 at 10 ms take 20 s. Elements beyond the run time do not count,
    // and the expected 2000 would not be reached.
    logger.setValue<uint32_t>(ids::VID_TIME_MS, 60000);
    const String path = vorn::fromNativePath(folder.file("kinds.stf"));
    ASSERT_EQ(file.session()->save(path), 0);
    for (const bool streamed : {true, false}) {
        SCOPED_TRACE(streamed ? "streamed" : "in memory");
        const vorn::RCPtr<LogDataSourceStf> source = open(path, streamed);
        for (const String& name : names) {
            SCOPED_TRACE(name.ToStdString());
            bulkreadcheck::expectBulkReadMatchesEachSample(source->channelByName(name), 96, 2000);
        }
        source->close();
    }
}

TEST_F(StfDataSourceTest, LongWalksThroughAStreamedLogGiveTheValuesOfTheLogInMemory) {
    // Channels long enough for a walk's long reads: one-byte samples (also
    // those of a narrow group naming no element type, which a source takes
    // for the other byte order, as one byte has none), words in the file's
    // byte order, words of the other order through a sensor, and words
    // whose size value cuts the last one in half (their last block ends a
    // word early). 1 ms groups.
    constexpr uint32_t kCount = 150001;
    stf::File file;
    file.ensureSession();
    Corvane5::Item logger = file.loggerItem();
    Corvane5::Item sensor = logger.appendChild(ids::TID_SENSOR_SCALAR);
    sensor.setUtf16(ids::VID_NAME, String("double"));
    sensor.setValue<double>(ids::VID_FACTOR, 2.0);
    sensor.setValue<double>(ids::VID_OFFSET, -1.0);
    const struct {
        const char* name;
        vorncom::DataType type;
        bool big;
        bool sensed;
        bool cut;
        bool narrow;
    } kinds[] = {{"B", vorncom::kTypeUInt8, false, false, false, false},
                 {"N", vorncom::kTypeUInt8, false, false, false, true},
                 {"W", vorncom::kTypeInt16, false, false, false, false},
                 {"S", vorncom::kTypeUInt16, true, true, false, false},
                 {"H", vorncom::kTypeUInt16, false, false, true, false}};
    // Seeded once before the loop, so each kind gets different bytes and a mix-up of two channels
    // would show.
    uint64_t seed = 99;
    for (const auto& kind : kinds) {
        const uint32_t size = uint32_t(vorncom::dataTypeSize(kind.type));
        std::vector<uint8_t> bytes(size_t(kCount) * size);
        for (uint8_t& b : bytes) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            b = uint8_t(seed >> 56);
        }
        Corvane5::Item source = logger.appendChild(ids::TID_SOURCE);
        source.setUtf16(ids::VID_NAME, String(kind.name));
        Corvane5::Item group = logger.appendChild(ids::TID_RATE_GROUP);
        group.setUtf16(ids::VID_NAME, String(kind.name));
        // Rate index 0 is the 1 ms rate: 150001 samples take about 150 s, within the run time of
        // 200000 ms set below.
        group.setValue<uint8_t>(ids::VID_RATE_INDEX, 0);
        // A narrow group gets the narrow flag in place of a data type. Setting both would lose the
        // case this kind stands for.
        if (kind.narrow)
            group.setValue<uint8_t>(ids::VID_NARROW, 1);
        else
            group.setValue<uint8_t>(ids::VID_DATA_TYPE, vorncom::toStoreValueType(kind.type, kind.big));
        Corvane5::Item data = logger.appendChild(ids::TID_DATA);
        data.setUtf16(ids::VID_NAME, String(kind.name));
        data.setData(bytes);
        // Set after setData, so that the shorter size is the one that stays. 150001 words are
        // 300002 bytes; a size of 300001 holds 150000 whole words and one byte over.
        if (kind.cut) data.setValue<uint32_t>(ids::VID_DATA_SIZE, uint32_t(bytes.size() - 1));
        Corvane5::Item output = logger.appendChild(ids::TID_OUTPUT);
        output.setUtf16(ids::VID_NAME, String(kind.name));
        output.createReference(ids::REF_SOURCE, ids::VID_NAME, source);
        if (kind.sensed) output.createReference(ids::REF_SENSOR, ids::VID_NAME, sensor);
    }
    logger.setValue<uint32_t>(ids::VID_TIME_MS, 200000);
    const String path = vorn::fromNativePath(folder.file("long.stf"));
    ASSERT_EQ(file.session()->save(path), 0);

    // Both sources read the same file at once: the one in memory gives the expected values, the
    // streamed one is under test.
    const vorn::RCPtr<LogDataSourceStf> memory = open(path, false);
    const vorn::RCPtr<LogDataSourceStf> streamed = open(path, true);
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const LogChannelPtr held = memory->channelByName(String(kind.name));
        const LogChannelPtr channel = streamed->channelByName(String(kind.name));
        ASSERT_TRUE(held && channel);
        if (kind.narrow) {
            // The case's premise: such a group's bytes count as of the other
            // byte order.
            const stf::Source* data = streamed->file().outputs()[std::size_t(&kind - kinds)]->dataSource();
            ASSERT_TRUE(data);
            EXPECT_TRUE(data->info()->flag(LogChannelInfo::ByteSwapped));
        }
        // The reference is read one sample at a time from the log in memory, so neither streaming
        // nor bulk reading has a part in the expected values.
        const bulkreadcheck::Samples expected = bulkreadcheck::readEach(held, 4096, 1.0, 0.0);
        // The cut channel has lost its last word: 150000 samples in place of 150001.
        const uint64_t count = kind.cut ? kCount - 1 : kCount;
        ASSERT_EQ(expected.values.size(), count);
        EXPECT_EQ(ChannelSampleReader(channel).sampleCount(), count);
        // 4096 is the reader's own block size, 999 never divides it, so pieces start and end
        // inside blocks, and 20000 spans several blocks in one call.
        for (const std::size_t piece : {std::size_t(4096), std::size_t(999), std::size_t(20000)}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            ChannelSampleReader reader(channel, 4096);
            std::vector<double> values(piece);
            uint64_t at = 0;
            while (at < count) {
                const std::size_t got = reader.readValues(at, piece, values.data());
                // Each piece must be full except the last, which holds what is left: for 150001
                // samples in pieces of 999, 150 pieces cover 149850 and the last gives 151.
                ASSERT_EQ(got, std::min<uint64_t>(piece, count - at)) << "from " << at;
                for (std::size_t k = 0; k < got; ++k)
                    ASSERT_TRUE(bulkreadcheck::sameValue(values[k], expected.values[at + k])) << "sample " << at + k;
                at += got;
            }
            EXPECT_TRUE(reader.atEnd());
            // The start is one past the last sample: the reader gives 0 and does not fail.
            EXPECT_EQ(reader.readValues(count, piece, values.data()), 0u);
            // Back into the walk's long blocks, sample by sample.
            ASSERT_TRUE(reader.seek(TimeValue(int64_t(100000) * 1'000'000)));
            // Index and reader must advance together. 5000 steps are more than a block of 4096, so
            // the walk passes at least one change of block.
            for (uint64_t i = 100000; i < 100000 + 5000; reader.next(), ++i)
                ASSERT_TRUE(bulkreadcheck::sameValue(reader.currentValue().toDouble(), expected.values[i]))
                    << "sample " << i;
        }
    }
    memory->close();
    streamed->close();
}

// Four threads read one open source at the same time, each comparing its samples with the known
// pattern; a stream position shared between them would give another thread's values.
TEST_F(StfDataSourceTest, ReadersOnSeveralThreadsEachGetTheirOwnStream) {
    std::vector<uint16_t> values(2000);
    for (size_t k = 0; k < values.size(); ++k) values[k] = uint16_t(k * 7);
    const String path = writeLog(folder, {{"a", values}});
    const vorn::RCPtr<LogDataSourceStf> source = open(path);
    std::vector<std::thread> threads;
    // One counter per thread, each written by its own thread and read after the joins, so no lock
    // is needed.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The threads start at 0 to 3 and step by 97, so their blocks overlap. The highest
            // start is below 1900 and 1899 + 50 is 1949, so each read can be full.
            for (uint64_t start = uint64_t(t); start < 1900; start += 97) {
                SampleBlock block = rawRequest(start, 50);
                uint64_t next = 0;
                if (source->readSamples(0, block, next) != 50) ++wrong[size_t(t)];
                for (uint32_t k = 0; k < 50; ++k)
                    if (rawAt(block, k) != uint16_t((start + k) * 7)) ++wrong[size_t(t)];
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    // How many readers come into being depends on how far the threads overlapped: one if they
    // happened to take turns, four if they all read at once. So a range is checked and not a
    // number.
    EXPECT_GE(source->idleReaderCount(), 1u);
    EXPECT_LE(source->idleReaderCount(), 4u);
}

// A plot or limits worker may be inside a read when the log closes: the
// read finishes on the open file or finds it closed (the sanitizers watch
// the streams going).
TEST_F(StfDataSourceTest, ReadsOnOtherThreadsFinishBeforeTheLogCloses) {
    std::vector<uint16_t> values(2000);
    for (size_t k = 0; k < values.size(); ++k) values[k] = uint16_t(k * 7);
    const String path = writeLog(folder, {{"a", values}});
    // Where the close falls within a read is up to the scheduler; ten rounds with a new source
    // give it ten chances to land differently.
    for (int round = 0; round < 10; ++round) {
        const vorn::RCPtr<LogDataSourceStf> source = open(path);
        std::atomic<int> reads{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        std::vector<int> wrong(3, 0);
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&, t] {
                // Runs until stop is set, so reads go on during and after the close. The modulo
                // keeps start below 1900, where a block of 50 fits into the 2000 samples.
                for (uint64_t start = uint64_t(t); !stop; start = (start + 97) % 1900) {
                    SampleBlock block = rawRequest(start, 50);
                    uint64_t next = 0;
                    const uint32_t n = source->readSamples(0, block, next);
                    // A read gives the whole block, or nothing once the log is closed. A count in
                    // between would mean that the close cut into a read.
                    if (n != 0 && n != 50) ++wrong[size_t(t)];
                    for (uint32_t k = 0; k < n; ++k)
                        if (rawAt(block, k) != uint16_t((start + k) * 7)) ++wrong[size_t(t)];
                    ++reads;
                }
            });
        while (reads < 30) std::this_thread::yield();
        // The close comes while the threads are still reading, after at least 30 reads. Setting
        // stop first would let them leave and take away the overlap being tested.
        source->close();
        stop = true;
        // The threads use this round's locals by reference and must be joined before those go;
        // destroying a thread that was not joined also ends the program.
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(wrong, std::vector<int>(3, 0));
        SampleBlock after = rawRequest(0, 5);
        uint64_t next = 0;
        EXPECT_EQ(source->readSamples(0, after, next), 0u);
    }
}

// Adds up in file order: 400, then 900; 200 more would make 1100, so the third is passed over; 100
// more makes exactly 1000, which is still allowed.
TEST_F(StfDataSourceTest, ActivationHoldsChannelsInFileOrderWithinTheBudget) {
    // 400, 500, 200 and 100 bytes against a budget of 1000: the third would
    // pass it and stays on disk, the fourth still fits.
    const String path = writeLog(folder, {{"a", std::vector<uint16_t>(200, 1)},
                                          {"b", std::vector<uint16_t>(250, 2)},
                                          {"c", std::vector<uint16_t>(100, 3)},
                                          {"d", std::vector<uint16_t>(50, 4)}});
    // The budget is shared by the sources of the process. The old limit is kept and put back at
    // the end, and the test needs nothing to be held when it starts.
    StfCacheBudget& budget = StfCacheBudget::instance();
    const uint64_t limit = budget.limit();
    ASSERT_EQ(budget.used(), 0u);
    budget.setLimit(1000);
    {
        // The inner scope drops the last reference to the source without calling close, so the
        // check after it shows that destruction alone frees the budget.
        const vorn::RCPtr<LogDataSourceStf> source = open(path);
        source->setActivation(true);
        std::vector<bool> cached;
        for (const auto& s : source->file().sources()) cached.push_back(s->isCached());
        EXPECT_EQ(cached, (std::vector<bool>{true, true, false, true}));
        EXPECT_EQ(budget.used(), 1000u);
        // Channel n holds the value n + 1 throughout. The third, which is not cached, must read
        // just as the others do, from disk.
        for (uint32_t channel = 0; channel < 4; ++channel) {
            SampleBlock block = rawRequest(10, 5);
            uint64_t next = 0;
            ASSERT_EQ(source->readSamples(channel, block, next), 5u);
            EXPECT_EQ(rawAt(block, 4), channel + 1);
        }
        // Deactivation gives back the whole amount, and activating again arrives at the same 1000
        // bytes, so nothing is counted twice.
        source->setActivation(false);
        EXPECT_EQ(budget.used(), 0u);
        source->setActivation(true);
        EXPECT_EQ(budget.used(), 1000u);
    }
    // The budget is given back when the log goes.
    EXPECT_EQ(budget.used(), 0u);
    budget.setLimit(limit);
}

// Two-digit years turn at 80: 79 becomes 2079 and 80 becomes 1980, while 1999 stays as it is.
// Month 13, month 0 and 30 February are no dates, so those records keep just their time of day.
TEST_F(StfDataSourceTest, RunRecordsBecomeMarkersWithTheirDates) {
    const struct {
        uint16_t year;
        uint8_t month, day;
        int expectedYear;  // 0: time of day only
    } cases[] = {{79, 3, 4, 2079}, {80, 3, 4, 1980}, {1999, 3, 4, 1999}, {5, 13, 4, 0}, {5, 2, 30, 0}, {5, 0, 1, 0}};
    for (const auto& c : cases) {
        stf::RunRecord r;
        r.timeMs = 1500;
        // A kind of 42 without the overridden flag ends up as marker class 255.
        r.kind = 42;
        r.year = c.year;
        r.month = c.month;
        r.day = c.day;
        r.hour = 13;
        r.minute = 7;
        r.second = 5;
        r.millisecond = 250;
        const LogDataMarker m = markerOfRunRecord(r);
        EXPECT_EQ(m.time.count, 1'500'000'000);
        EXPECT_EQ(m.markerClass, 255);
        EXPECT_EQ(m.id, r.id);
        // 13:07:05 is 47225 s, and with 250 ms this makes 47'225'250'000'000 ns. It is checked in
        // each case, as a date that cannot be used must not cost the time of day.
        EXPECT_EQ(m.date.timeOfDayNs(), ((13 * 60 + 7) * 60 + 5) * 1'000'000'000LL + 250'000'000LL);
        if (c.expectedYear == 0) {
            EXPECT_EQ(m.date.dayNumber(), 0u) << c.year << "-" << int(c.month) << "-" << int(c.day);
        } else {
            const boost::gregorian::date expected(uint16_t(c.expectedYear), c.month, c.day);
            EXPECT_EQ(m.date.dayNumber(), expected.day_number()) << c.year;
        }
    }
    // Kind 2 is kept as the class without the flag; with overridden set, 7 is kept as well.
    stf::RunRecord overridden;
    overridden.kind = 2;
    EXPECT_EQ(markerOfRunRecord(overridden).markerClass, 2);
    overridden.kind = 7;
    overridden.overridden = true;
    EXPECT_EQ(markerOfRunRecord(overridden).markerClass, 7);
}

TEST_F(StfDataSourceTest, SaveWritesBackToItsPathWithTheMarkers) {
    const String path = writeLog(folder, {{"rpm", {1, 2, 3}}});
    {
        const vorn::RCPtr<LogDataSourceStf> source = open(path);
        const vorn::RCPtr<LogDataMarkerInfo> markers = source->markerInfo();
        ASSERT_TRUE(markers);
        ASSERT_EQ(markers->markers.size(), 1u);
        EXPECT_EQ(markers->markers[0].time.count, 40'000'000);
        // A copy is edited and handed back through setMarkers; the source's own list is not
        // touched directly.
        std::deque<LogDataMarker> edited = markers->markers;
        edited[0].name = String("box");
        // Added at the end of the list but earlier in time, 20 ms against 40 ms. After reopening
        // it comes first, so the order in the list is by time and not by insertion.
        edited.push_back(newMarker(255, TimeValue(20'000'000)));
        source->setMarkers(edited);
        source->setHeaderText(String("trimmed by hand"));
        String error;
        // No target is named, so the log goes back to the path it was opened from, as the
        // reopening below shows. The source that never opened anything has no such path and fails.
        ASSERT_TRUE(source->save(&error, String())) << error;
    }
    const vorn::RCPtr<LogDataSourceStf> again = open(path);
    const vorn::RCPtr<LogDataMarkerInfo> markers = again->markerInfo();
    ASSERT_EQ(markers->markers.size(), 2u);
    EXPECT_EQ(markers->markers[0].time.count, 20'000'000);
    EXPECT_EQ(markers->markers[1].name, String("box"));
    String header;
    again->headerText(header);
    EXPECT_EQ(header, String("trimmed by hand"));
    SampleBlock block = rawRequest(0, 3);
    uint64_t next = 0;
    // The samples must come through a save that changed just the markers and the header text.
    ASSERT_EQ(again->readSamples(0, block, next), 3u);
    EXPECT_EQ(rawAt(block, 2), 3);
    String name;
    again->displayName(name);
    // The display name is the file's name without folder and extension: log.stf gives "log".
    EXPECT_EQ(name, String("log"));

    vorn::RCPtr<LogDataSourceStf> never(new LogDataSourceStf(&host, formatSourceServices()));
    String error;
    EXPECT_FALSE(never->save(&error, String()));
    EXPECT_EQ(error, String("Invalid filename"));
}

// The file does not exist at all. open returns false with a text in error, and the source stays
// usable in so far as a read gives 0 samples.
TEST_F(StfDataSourceTest, ADamagedLogOpensNothingAndKeepsItsReason) {
    vorn::RCPtr<LogDataSourceStf> source(new LogDataSourceStf(&host, formatSourceServices()));
    String error;
    const String missing = vorn::fromNativePath(folder.file("missing.stf"));
    EXPECT_FALSE(source->open(missing, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(source->isOpen());
    SampleBlock block = rawRequest(0, 1);
    uint64_t next = 0;
    EXPECT_EQ(source->readSamples(0, block, next), 0u);
}

}  // namespace
}  // namespace yev

namespace yev {
namespace {

// Documents whose channels cannot be read as stored: each opens, keeps the
// reason in the channel, reads only what the file holds, and the file is
// left as it was.
TEST_F(StfDataSourceTest, HostileChannelsOpenWithTheirReasonAndTheFileUnchanged) {
    const struct {
        const char* what;
        // A plain function pointer; the lambdas in the table convert to it because they capture
        // nothing.
        void (*damage)(Corvane5::Item& source, Corvane5::Item& data);
        const char* error;
        uint64_t samples;
    } cases[] = {
        {"an odd byte count",
         [](Corvane5::Item&, Corvane5::Item& data) {
             // Five bytes are two 16-bit words and one byte over. The odd byte is dropped without
             // an error text, leaving two samples.
             const uint8_t bytes[5] = {0, 1, 0, 2, 9};
             data.setData(bytes, 5);
         },
         "", 2},
        {"no size value", [](Corvane5::Item&, Corvane5::Item& data) { data.deleteValue(ids::VID_DATA_SIZE); },
         "Data is missing in file", 0},
        {"twelve-byte elements",
         [](Corvane5::Item& source, Corvane5::Item&) {
             // Makes an element 12 bytes long. The channel then reports an invalid sample size and
             // no samples, but the log as a whole still opens.
             source.setValue<uint8_t>(ids::VID_BYTE_LENGTH, 12);
             source.setValue<uint8_t>(ids::VID_ARITHMETIC_CODE, 0);
         },
         "Invalid sample size", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes the same file name again, so it starts from a sound log of four samples
        // and not from the damage of the case before.
        const String path = writeLog(folder, {{"rpm", {1, 2, 3, 4}}}, 60000, "hostile.stf");
        {
            Corvane5::Session session;
            ASSERT_EQ(session.open(path), 0);
            // The content is moved to memory before the save below writes over the very file it
            // came from.
            ASSERT_EQ(session.moveToMemory(), 0);
            Corvane5::Item logger = session.root().firstChild(25);
            Corvane5::Item source = logger.firstChild(ids::TID_SOURCE);
            Corvane5::Item data = logger.firstChild(ids::TID_DATA);
            c.damage(source, data);
            ASSERT_EQ(session.save(path), 0);
        }
        // Taken after the damage was saved, so the comparison at the end covers just the opening,
        // reading and closing by the source.
        const std::string before = folder.get("hostile.stf");
        for (const bool streamed : {true, false}) {
            const vorn::RCPtr<LogDataSourceStf> source = open(path, streamed);
            ASSERT_EQ(source->file().sourceCount(), 1u);
            EXPECT_EQ(source->file().sources()[0]->info()->errorText, String(c.error));
            EXPECT_EQ(source->file().sources()[0]->info()->sampleCount, c.samples);
            // Asks for ten samples, more than any case holds, so the count returned is set by the
            // file and not by the request.
            SampleBlock block = rawRequest(0, 10);
            uint64_t next = 0;
            EXPECT_EQ(source->readSamples(0, block, next), c.samples);
            // A channel without samples is not found by name; its source is still listed, with the
            // reason in errorText.
            EXPECT_EQ(bool(source->channelByName(String("RPM"))), c.samples != 0);
            source->close();
        }
        EXPECT_EQ(folder.get("hostile.stf"), before);
    }
}

}  // namespace
}  // namespace yev

namespace yev {
namespace {

// Two different reasons: no log is open, or the open log names no ECU type, as with those from
// writeLog. The error pointer may be null, and the call then just returns false.
TEST_F(StfDataSourceTest, LoadingTheCalibrationSaysWhyItCannot) {
    vorn::RCPtr<LogDataSourceStf> closed(new LogDataSourceStf(&host, formatSourceServices()));
    String error;
    EXPECT_FALSE(closed->loadCalibration(0, &error));
    EXPECT_EQ(error, String("Log file does not appear to be open."));
    const vorn::RCPtr<LogDataSourceStf> source = open(writeLog(folder, {{"rpm", {1}}}));
    EXPECT_FALSE(source->loadCalibration(0, &error));
    EXPECT_EQ(error, String("The log file deos not appear to be an ECU log or does not specify the ECU type."));
    EXPECT_FALSE(source->loadCalibration(0, nullptr));
    EXPECT_FALSE(source->canLoadCalibration());
}

}  // namespace
}  // namespace yev

namespace yev {
namespace {

// A maths channel item (with a formula) and a maths-function sensor item
// (without): only the first is a maths channel of the log.
String writeLogWithMaths(const TempFolder& folder) {
    const String path = writeLog(folder, {{"rpm", {1, 2, 3}}}, 60000, "maths.stf");
    stf::File file;
    EXPECT_TRUE(file.open(path)) << file.errorText();
    Corvane5::Item logger = file.loggerItem();
    // Both items have the same type and differ in what they carry: this one a function under
    // VID_MATH_FUNCTION, the next a formula under VID_TEXT. That difference decides which is
    // counted as a maths channel.
    Corvane5::Item sensor = logger.appendChild(ids::TID_MATHS);
    sensor.setUtf16(ids::VID_NAME, String("mean"));
    sensor.setUtf16(ids::VID_MATH_FUNCTION, String("$0 / 2"));
    Corvane5::Item maths = logger.appendChild(ids::TID_MATHS);
    maths.setUtf16(ids::VID_NAME, String("Twice"));
    maths.setUtf16(ids::VID_UNITS, String("rpm"));
    maths.setUtf16(ids::VID_TEXT, String("'RPM' * 2"));
    maths.setValue<uint8_t>(ids::VID_AUTO_RANGE, 0);
    // The minimum is above the maximum on purpose: reading puts the two in order, so the range
    // comes back as -5 to 50.
    maths.setValue<double>(ids::VID_RANGE_MIN, 50.0);
    maths.setValue<double>(ids::VID_RANGE_MAX, -5.0);
    EXPECT_EQ(file.session()->save(path), 0);
    return path;
}

// Follows the maths channels through a whole round: read from the file, one edited in place and
// one added, saved, reopened, and one removed.
TEST_F(StfDataSourceTest, MathsChannelsReadStoreAndWriteBackWithTheLog) {
    const String path = writeLogWithMaths(folder);
    {
        stf::File file;
        ASSERT_TRUE(file.open(path)) << file.errorText();
        // Two maths items are in the file, but the one without a formula is a sensor and is not
        // counted.
        ASSERT_EQ(file.mathsChannelCount(), 1u);
        const LogChannelInfo& d = *file.mathsChannelInfo(0);
        EXPECT_EQ(d.name, String("Twice"));
        EXPECT_EQ(d.script, String("'RPM' * 2"));
        EXPECT_EQ(d.fileUnits.toString(), String("rpm"));
        EXPECT_TRUE(d.flag(LogChannelInfo::OwnData));
        EXPECT_FALSE(d.flag(LogChannelInfo::AutoRange));
        EXPECT_DOUBLE_EQ(d.range.low, -5.0);
        EXPECT_DOUBLE_EQ(d.range.high, 50.0);
        EXPECT_EQ(d.cacheTime, vorn::lastWriteTime(path));
        // An index past the last channel gives a null pointer, not an exception.
        EXPECT_FALSE(file.mathsChannelInfo(1));
    }

    const vorn::RCPtr<LogDataSourceStf> source = open(path);
    LogDataSourceInfo info;
    source->fillInfo(info);
    EXPECT_EQ(info.mathsChannelCount, 1u);
    // The id is noted before the edit, as it has to survive both a changed script and the save.
    const vorn::Uuid kept = source->file().mathsChannelInfo(0)->channelId;
    // Changes the log's own object through the pointer it hands out; nothing is stored again, yet
    // the save writes the new script.
    source->file().mathsChannelInfo(0)->script = String("'RPM' * 3");
    LogChannelInfoPtr added(new LogChannelInfo);
    added->name = String("Half");
    added->script = String("'RPM' / 2");
    // The flag marks the new info as one of the log's own maths channels, as the one read from the
    // file is marked too.
    added->setFlag(LogChannelInfo::OwnData, true);
    source->storeChannelInfo(added);
    // The log holds its own copy: later edits of the caller's stay out.
    added->script = String("changed");
    ASSERT_EQ(source->file().mathsChannelCount(), 2u);
    EXPECT_NE(source->file().mathsChannelInfo(1).get(), added.get());
    String error;
    ASSERT_TRUE(source->save(&error, String())) << error;
    source->close();

    stf::File again;
    ASSERT_TRUE(again.open(path)) << again.errorText();
    ASSERT_EQ(again.mathsChannelCount(), 2u);
    EXPECT_EQ(again.mathsChannelInfo(0)->script, String("'RPM' * 3"));
    EXPECT_EQ(again.mathsChannelInfo(0)->channelId, kept);
    EXPECT_EQ(again.mathsChannelInfo(1)->name, String("Half"));
    EXPECT_EQ(again.mathsChannelInfo(1)->script, String("'RPM' / 2"));
    // The maths-function sensor is still a sensor of the output it feeds.
    EXPECT_EQ(again.loggerItem().childCount(ids::TID_MATHS), 3u);

    // Removing a channel takes its item out of the file's tree as well, so the item count falls
    // from 3 to 2 and the sensor stays.
    again.removeMathsChannel(again.mathsChannelInfo(0).get());
    EXPECT_EQ(again.mathsChannelCount(), 1u);
    EXPECT_EQ(again.loggerItem().childCount(ids::TID_MATHS), 2u);
}

TEST_F(StfDataSourceTest, TheMathsCatalogueListsTheOutputsAndIsRebuiltAfterAChange) {
    const String path = writeLog(folder, {{"rpm", {1, 2, 3}}, {"speed", {4, 5, 6}}});
    stf::File file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    const MathInfoPtr first = file.getMathInfo();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->channels.size(), 2u);
    EXPECT_EQ(first->channels[0]->name, String("RPM"));
    EXPECT_EQ(first->channels[1]->name, String("SPEED"));
    EXPECT_TRUE(first->findConstant(String("PI")));
    // Without a change in between, the same object is handed out again, so the catalogue is built
    // once and kept.
    EXPECT_EQ(file.getMathInfo().get(), first.get());
    std::vector<LogFile*> files;
    file.collectFiles(files);
    EXPECT_TRUE(files.empty());

    // Removing SPEED makes the kept catalogue out of date; the next call builds a new one with RPM
    // alone.
    file.removeOutput(file.outputInfo(1).get());
    const MathInfoPtr second = file.getMathInfo();
    // Comparing addresses is sound because first still holds the old catalogue, so the new one
    // cannot be given the same memory.
    EXPECT_NE(second.get(), first.get());
    ASSERT_EQ(second->channels.size(), 1u);

    // What the host hands over replaces the built-in constants.
    MathInfoPtr host(new MathInfo());
    host->constants.push_back(MathConstant{String("GEAR"), 25, 4, String()});
    // Handing over host data also makes the next call build a new catalogue; otherwise third would
    // still find PI.
    file.setHostMathInfo(host);
    const MathInfoPtr third = file.getMathInfo();
    EXPECT_TRUE(third->findConstant(String("GEAR")));
    EXPECT_FALSE(third->findConstant(String("PI")));
}

TEST_F(StfDataSourceTest, TrimWritesTheNamedChannelsAndMathsOfTheRange) {
    const String path = writeLogWithMaths(folder);
    const vorn::RCPtr<LogDataSourceStf> source = open(path);
    stf::File::TrimRequest request;
    // "Gone" does not exist in the log; it is passed over and the trim still succeeds. "Twice" is
    // not asked for, so the trimmed log has no maths channel.
    request.channels = {String("RPM"), String("Gone")};
    // Start and end are in nanoseconds: 10 ms to 20 ms, which gives the trimmed log a run time of
    // 10 ms.
    request.start = 10'000'000;
    request.end = 20'000'000;
    request.targetPath = vorn::fromNativePath(folder.file("trimmed.stf"));
    std::vector<double> progress;
    ASSERT_TRUE(source->trim(request, [&](double f) { progress.push_back(f); }, nullptr));
    // Progress is a fraction, and the last call must report the full 1.0.
    EXPECT_EQ(progress.back(), 1.0);
    // A bare range names no target.
    EXPECT_FALSE(source->trim(TRange(0.0, 1.0), {}, nullptr));

    stf::File trimmed;
    ASSERT_TRUE(trimmed.open(request.targetPath)) << trimmed.errorText();
    EXPECT_EQ(trimmed.outputCount(), 1u);
    EXPECT_EQ(trimmed.mathsChannelCount(), 0u);
    EXPECT_EQ(trimmed.runTimeMs(), 10u);
    ASSERT_EQ(trimmed.sourceCount(), 1u);
    // Samples at 10 and 20 ms are written; a run time of 10 ms covers one.
    EXPECT_EQ(trimmed.sources()[0]->byteCount(), 2u);
    EXPECT_EQ(trimmed.sources()[0]->elementCount(), 1u);

    request.channels = {String("Twice")};
    const uint8_t stop = 0;
    EXPECT_FALSE(source->trim(request, {}, &stop));
}

}  // namespace
}  // namespace yev
