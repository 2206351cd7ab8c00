#include "logdata/formats/ITLogFile.h"
#include "logdata/formats/tests/ITLogFixture.h"
#include "logdata/testsupport/BulkReadCheck.h"

#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"
#include "framework/platform/FaultInjection.h"
#include "framework/services/units/Units.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/formats/FormatChannels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace yev {
namespace {

using itlogtest::ITLogFileLayout;
using itlogtest::StandardITLog;
using vorn::testing_support::TempFolder;

std::string utf8(const vorn::String& s) { return vorn::toUtf8(s); }
vorn::String text(const std::string& s) { return vorn::String(wxString::FromUTF8(s.c_str())); }

class UnitsHost : public LogDataSourceHost {
public:
    void notifyChannelChanged(LogChannel&) override {}
    void notifyBaseUnitsChanged() override {}
    void notifyLimitsChanged() override {}
    void notifyPeakDataChanged(LogChannel&) override {}
    void notifyChannelsChanged() override {}
    vorn::String fileName() const override { return vorn::String(); }
    std::shared_ptr<const vorn::units::UnitsModel> unitsModel() const override { return units; }
    std::shared_ptr<const vorn::units::UnitsModel> units{
        std::make_shared<vorn::units::UnitsModel>(vorn::units::builtinUnits())};
};

using SourcePtr = vorn::RCPtr<LogDataSourceITLog>;

struct ITLogTest : ::testing::Test {
    TempFolder folder{"calvix-itlog"};
    UnitsHost host;

    std::string put(const std::string& name, const std::string& bytes) {
        const std::string path = folder.file(name);
        itlogtest::writeFile(path, bytes);
        return path;
    }
    SourcePtr openSource(const std::string& path, vorn::String* error = nullptr) {
        SourcePtr source(new LogDataSourceITLog(&host, formatSourceServices()));
        vorn::String ignored;
        source->open(text(path), error ? error : &ignored);
        return source;
    }
    // Reads n float samples of a column from first on, with their times.
    static SampleBlock readFloats(LogDataSourceITLog& source, uint32_t column, uint64_t first, uint32_t n,
                                  uint32_t& got, uint64_t& next) {
        SampleBlock block;
        block.start = first;
        block.size(n, true);
        got = source.readSamples(column, block, next);
        return block;
    }
};

// The last record at or before t, record 0 before every record.
uint64_t referenceIndex(uint64_t records, int64_t t) {
    uint64_t found = 0;
    for (uint64_t i = 0; i < records && StandardITLog::timeNs(i) <= t; ++i)
        found = i;
    return found;
}

TEST_F(ITLogTest, OpensBothByteOrdersWithTheirTimeIndex) {
    struct Case {
        bool big;
        uint64_t records;
        uint64_t step;
    };
    for (const Case c : {Case{false, 10000, 1}, Case{true, 10000, 1}, Case{false, 20000, 2}, Case{true, 20000, 2}}) {
        SCOPED_TRACE(std::string(c.big ? "big" : "little") + " endian, " + std::to_string(c.records) + " records");
        const std::string path = put("run.itlog", StandardITLog::bytes(c.big, c.records));
        ITLogReader reader;
        reader.setUnitsModel(host.units);
        ASSERT_TRUE(reader.open(text(path)));
        const ITLogHeader& header = reader.header();
        EXPECT_EQ(header.bigEndian, c.big);
        EXPECT_EQ(header.version, 516u);
        EXPECT_EQ(header.headerWord, 0x1234);
        EXPECT_EQ(header.trailer, (std::vector<uint8_t>{0xAB, 0xCD, 0xEF}));
        EXPECT_EQ(header.timeLowIndex, StandardITLog::kTimeLow);
        EXPECT_EQ(header.timeHighIndex, StandardITLog::kTimeHigh);
        EXPECT_EQ(header.entries[StandardITLog::kTimeHigh].timeRole, 1);
        EXPECT_EQ(header.entries[StandardITLog::kTimeLow].timeRole, 2);
        EXPECT_EQ(header.entries[StandardITLog::kSpeed].timeRole, 0);
        EXPECT_EQ(reader.recordSize(), 240u);
        EXPECT_EQ(reader.recordCount(), c.records);
        EXPECT_EQ(reader.fileSize(), std::filesystem::file_size(path));
        EXPECT_EQ(reader.firstRecordTime(), int64_t(StandardITLog::kBaseStamp * 100));
        EXPECT_EQ(reader.lastRecordTime(), StandardITLog::timeNs(c.records - 1));
        EXPECT_EQ(reader.timeIndex().size(), 8192u);
        EXPECT_EQ(reader.timeIndexStep(), c.step);
        EXPECT_EQ(reader.timeIndex()[100], StandardITLog::timeNs(100 * c.step));
        EXPECT_EQ(reader.timeIndex().back(), StandardITLog::timeNs(8191 * c.step));

        ASSERT_EQ(reader.infos().size(), 60u);
        const LogChannelInfo& time = *reader.infos()[StandardITLog::kTimeHigh];
        EXPECT_EQ(utf8(time.name), "TimeHigh");
        EXPECT_EQ(time.layout.rawType, 4);
        EXPECT_TRUE(time.flag(LogChannelInfo::FieldDecode));
        const LogChannelInfo& speed = *reader.infos()[StandardITLog::kSpeed];
        EXPECT_EQ(utf8(speed.name), "Speed");
        EXPECT_EQ(speed.layout.rawType, 0x44);
        EXPECT_EQ(speed.layout.rawSize, 4);
        EXPECT_FALSE(speed.flag(LogChannelInfo::FieldDecode));
        EXPECT_TRUE(speed.flag(LogChannelInfo::Raw));
        EXPECT_EQ(speed.flag(LogChannelInfo::ByteSwapped), c.big);
        EXPECT_EQ(speed.streamIndex, int32_t(StandardITLog::kSpeed));
        EXPECT_EQ(speed.sampleCount, c.records);
        EXPECT_EQ(speed.sampleRate().kind(), SampleRate::Variable);
        reader.close();
        EXPECT_TRUE(reader.infos().empty());
        EXPECT_EQ(reader.recordCount(), 0u);
    }
}

// The time columns anywhere in the record: side by side either way round,
// a few words apart and far apart (each word of its own read). The first,
// last and indexed times are the records' own, in both byte orders.
TEST_F(ITLogTest, TimeColumnsAnywhereInTheRecordGiveTheRecordsTimes) {
    struct Case {
        uint32_t high, low, columns;
    };
    const uint64_t records = 9000;
    const auto stamp = [](uint64_t i) { return StandardITLog::kBaseStamp + StandardITLog::stampOffset(i); };
    for (const Case c : {Case{0, 1, 4}, Case{1, 0, 4}, Case{3, 17, 20}, Case{16, 0, 20}, Case{2, 40, 41},
                         Case{60, 5, 61}})
        for (const bool big : {false, true}) {
            SCOPED_TRACE("TimeHigh at " + std::to_string(c.high) + ", TimeLow at " + std::to_string(c.low) +
                         (big ? ", big endian" : ", little endian"));
            ITLogFileLayout layout;
            layout.bigEndian = big;
            for (uint32_t k = 0; k < c.columns; ++k)
                layout.labels.push_back(k == c.high  ? "TimeHigh [100ns]"
                                        : k == c.low ? "TimeLow [100ns]"
                                                     : "V" + std::to_string(k) + " [V]");
            const itlogtest::ITLogWordMaker word = [&](uint64_t i, uint32_t k) {
                if (k == c.high) return uint32_t(stamp(i) >> 32);
                if (k == c.low) return uint32_t(stamp(i));
                return itlogtest::floatWord(float(i) + float(k));
            };
            const std::string path = put("placed.itlog", itlogtest::itlogBytes(layout, records, word));
            ITLogReader reader;
            reader.setUnitsModel(host.units);
            ASSERT_TRUE(reader.open(text(path)));
            EXPECT_EQ(reader.firstRecordTime(), int64_t(stamp(0) * 100));
            EXPECT_EQ(reader.lastRecordTime(), StandardITLog::timeNs(records - 1));
            ASSERT_EQ(reader.timeIndex().size(), 8192u);
            ASSERT_EQ(reader.timeIndexStep(), 1u);
            for (const uint64_t k : {uint64_t(0), uint64_t(1), uint64_t(4095), uint64_t(8191)})
                EXPECT_EQ(reader.timeIndex()[k], StandardITLog::timeNs(k)) << "entry " << k;
            reader.close();
        }
}

TEST_F(ITLogTest, SplitsLabelsIntoNameAndUnits) {
    struct Case {
        const char* label;
        const char* name;
        const char* unit;
        const char* quantity;
    };
    const Case cases[] = {
        {"Speed [km/h]", "Speed", "km/h", "speed"},
        {"  Road Speed  [ KPH ] extra", "Road Speed", "km/h", "speed"},
        {"Throttle [%", "Throttle", "%", nullptr},
        {"Boost [pressure:kPa]", "Boost", "kPa", "pressure"},
        {"Mode [unitless:]", "Mode", "", ""},
        {"Gear", "Gear", "", ""},
    };
    ITLogFileLayout layout;
    layout.labels = {"TimeHigh [100ns]", "TimeLow [100ns]"};
    for (const Case& c : cases)
        layout.labels.push_back(c.label);
    const std::string path = put("labels.itlog", itlogtest::itlogBytes(layout, 3, [](uint64_t i, uint32_t c) {
        return c == 1 ? uint32_t(i) : 0u;
    }));
    ITLogReader reader;
    reader.setUnitsModel(host.units);
    ASSERT_TRUE(reader.open(text(path)));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].label);
        const LogChannelInfo& info = *reader.infos()[k + 2];
        EXPECT_EQ(utf8(info.name), cases[k].name);
        EXPECT_EQ(utf8(info.fileUnits.unit), cases[k].unit);
        if (cases[k].quantity) {
            EXPECT_EQ(utf8(info.fileUnits.quantity), cases[k].quantity);
        }
    }
    // Without a bracket the entry names no time column, so the same word
    // without a unit part is an ordinary column.
    layout.labels = {"TimeHigh", "TimeLow [100ns]", "Speed [km/h]"};
    const std::string plain = put("plain.itlog", itlogtest::itlogBytes(layout, 3, [](uint64_t, uint32_t) { return 0u; }));
    EXPECT_THROW(
        {
            try {
                reader.open(text(plain));
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Failed to find time channels");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_FALSE(reader.isOpen());
}

TEST_F(ITLogTest, DamagedFilesFailToOpenWithTheirErrorAndStayUnchanged) {
    ITLogFileLayout good = StandardITLog::layout(false);
    const std::string header = itlogtest::itlogHeader(good);
    ITLogFileLayout badMagic = good;
    badMagic.magic = "XXXX";
    ITLogFileLayout oldVersion = good;
    oldVersion.version = 515;
    ITLogFileLayout noTimes = good;
    noTimes.labels[StandardITLog::kTimeHigh] = "Lap [1]";
    ITLogFileLayout three = good;
    three.labels.resize(3);
    const std::string shortHeader = itlogtest::itlogHeader(three);
    // A count of 60000 labels in a file of a few dozen bytes.
    std::string manyLabels = "L-LE";
    itlogtest::putWord(manyLabels, 516, false);
    itlogtest::putHalf(manyLabels, 60000, false);
    itlogtest::putHalf(manyLabels, 0, false);
    manyLabels += std::string(20, '\x03');
    struct Case {
        const char* label;
        std::string bytes;
        std::string message;  // "%1" stands for the path
    };
    const Case cases[] = {
        {"unknown magic", itlogtest::itlogBytes(badMagic, 4, StandardITLog::word), "unrecognised file type"},
        {"version 515", itlogtest::itlogBytes(oldVersion, 4, StandardITLog::word), "Unrecognised ITLOG version"},
        {"no TimeHigh", itlogtest::itlogBytes(noTimes, 4, StandardITLog::word), "Failed to find time channels"},
        {"data shorter than a record", header + std::string(239, '\0'), "file has no data"},
        {"label count beyond the file", manyLabels,
         "corrupt ITLog file '%1': the label count 60000 is larger than the file"},
        {"trailer cut short", header.substr(0, header.size() - 2), "Failed to read from stream: End of stream"},
        {"label cut short", shortHeader.substr(0, shortHeader.size() - 12), "Failed to read from stream: End of stream"},
        {"three bytes", "L-L", "Failed to read from stream: End of stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = put("damaged.itlog", c.bytes);
        vorn::String error;
        SourcePtr source = openSource(path, &error);
        EXPECT_FALSE(source->isOpen());
        std::string expected = c.message;
        if (const std::size_t at = expected.find("%1"); at != std::string::npos) expected.replace(at, 2, path);
        EXPECT_EQ(utf8(error), expected);
        EXPECT_EQ(folder.get("damaged.itlog"), c.bytes);
        SampleBlock block;
        block.start = 0;
        block.size(4, false);
        uint64_t next = 7;
        EXPECT_EQ(source->readSamples(1, block, next), 0u);
    }
    vorn::String error;
    SourcePtr missing = openSource(folder.file("absent.itlog"), &error);
    EXPECT_FALSE(missing->isOpen());
    EXPECT_NE(utf8(error).find("absent.itlog"), std::string::npos) << utf8(error);
}

TEST_F(ITLogTest, ReadsColumnsAcrossWindowsInBothByteOrders) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        const uint64_t records = 20000;
        SourcePtr source = openSource(put("run.itlog", StandardITLog::bytes(big, records)));
        ASSERT_TRUE(source->isOpen());
        // A window holds 4369 records of 240 bytes: these runs start inside
        // one window and go on in the next, and the last one is cut by the
        // end of the file.
        struct Run {
            uint64_t first;
            uint32_t count;
            uint32_t column;
        };
        for (const Run run : {Run{0, 256, StandardITLog::kSpeed}, Run{4360, 20, StandardITLog::kLoad},
                              Run{8730, 300, StandardITLog::kSpeed}, Run{4368, 2, 59}, Run{19990, 64, StandardITLog::kLoad},
                              Run{100, 5, StandardITLog::kSpeed}}) {
            SCOPED_TRACE("from " + std::to_string(run.first));
            uint32_t got = 0;
            uint64_t next = 0;
            const SampleBlock block = readFloats(*source, run.column, run.first, run.count, got, next);
            const uint32_t expected = uint32_t(std::min<uint64_t>(run.count, records - run.first));
            ASSERT_EQ(got, expected);
            EXPECT_EQ(next, run.first + expected);
            for (uint32_t k = 0; k < got; ++k) {
                const uint64_t i = run.first + k;
                const float want = run.column == StandardITLog::kSpeed  ? StandardITLog::speed(i)
                                   : run.column == StandardITLog::kLoad ? StandardITLog::load(i)
                                                                        : StandardITLog::filler(i, run.column);
                ASSERT_EQ(block.samples[k].type, 0x48) << k;
                ASSERT_EQ(sampleAsDouble(block.samples[k]), double(want)) << "record " << i;
                ASSERT_EQ(block.times[k].count, StandardITLog::timeNs(i)) << "record " << i;
            }
        }
        // Past the end and an unknown column read nothing.
        uint32_t got = 9;
        uint64_t next = 0;
        readFloats(*source, StandardITLog::kSpeed, records, 4, got, next);
        EXPECT_EQ(got, 0u);
        readFloats(*source, 60, 0, 4, got, next);
        EXPECT_EQ(got, 0u);
    }
}

TEST_F(ITLogTest, AViewKeepsItsWindowUntilARecordLeavesIt) {
    const std::string path = put("run.itlog", StandardITLog::bytes(false, 20000));
    ITLogReader reader;
    ASSERT_TRUE(reader.open(text(path)));
    const uint64_t first = reader.firstRecordOffset();
    ITLogView view;
    view.attach(&reader);
    // 4369 whole records of 240 bytes fit in 1 MiB.
    EXPECT_EQ(view.windowLength(), 4369u * 240u);
    EXPECT_EQ(view.currentIndex(), 20000u);
    EXPECT_EQ(view.currentTime().count, StandardITLog::timeNs(19999));
    struct Step {
        uint64_t record;
        uint64_t windowOffset;
    };
    const uint64_t lastWindow = reader.fileSize() - view.windowLength();
    for (const Step step : {Step{0, first}, Step{4368, first}, Step{4369, first + 4369 * 240}, Step{10000, first + 10000 * 240},
                            Step{17000, lastWindow},
                            Step{19999, lastWindow}, Step{16000, lastWindow}, Step{15000, first + 15000 * 240}}) {
        ASSERT_TRUE(view.seekRecord(step.record));
        EXPECT_EQ(view.windowOffset(), step.windowOffset) << "record " << step.record;
        EXPECT_EQ(view.currentTime().count, StandardITLog::timeNs(step.record));
    }
    EXPECT_FALSE(view.seekRecord(20000));
    EXPECT_EQ(view.currentIndex(), 20000u);
    EXPECT_EQ(view.currentTime().count, StandardITLog::timeNs(19999));
}

TEST_F(ITLogTest, TimeColumnsReadAsRawWords) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        SourcePtr source = openSource(put("run.itlog", StandardITLog::bytes(big, 500)));
        ASSERT_TRUE(source->isOpen());
        for (const uint32_t column : {StandardITLog::kTimeLow, StandardITLog::kTimeHigh}) {
            const LogChannelInfo& info = *source->reader().infos()[column];
            SampleBlock::Descriptor descriptor;
            info.fillDescriptor(descriptor);
            SampleBlock block;
            block.applyDescriptor(descriptor);
            block.start = 490;
            block.size(16, false);
            uint64_t next = 0;
            ASSERT_EQ(source->readSamples(column, block, next), 10u);
            block.setDelivered(10);
            for (uint32_t k = 0; k < 10; ++k) {
                const uint32_t word = StandardITLog::word(490 + k, column);
                const PackedSample sample = block.samples[k];
                EXPECT_EQ(sample.type, 0x08);
                EXPECT_EQ(uint64_t(sample.payload), word);
            }
            // The raw elements decode to the same words.
            convertRawBlock(block);
            for (uint32_t k = 0; k < 10; ++k)
                EXPECT_EQ(sampleAsDouble(block.samples[k]), double(StandardITLog::word(490 + k, column)));
        }
    }
}

TEST_F(ITLogTest, TimeSearchesFindTheLastRecordAtOrBeforeTheTime) {
    for (const uint64_t records : {uint64_t(10000), uint64_t(20000)}) {
        SCOPED_TRACE(std::to_string(records) + " records");
        SourcePtr source = openSource(put("run.itlog", StandardITLog::bytes(records % 20000 == 0, records)));
        ASSERT_TRUE(source->isOpen());
        const int64_t last = StandardITLog::timeNs(records - 1);
        struct Case {
            int64_t t;
            uint64_t index;
        };
        const Case cases[] = {
            {-5000, 0},
            {0, 0},
            {StandardITLog::timeNs(1) - 1, 0},
            {StandardITLog::timeNs(1), 1},
            {StandardITLog::timeNs(8191) + 1, 8191},
            {StandardITLog::timeNs(9000), 9000},
            {last, records - 1},
            {last + 1000000000, records - 1},
        };
        for (const Case& c : cases) {
            uint64_t index = 77;
            EXPECT_TRUE(source->indexAtTime(0, TimeValue(c.t), index));
            EXPECT_EQ(index, c.index) << "t " << c.t;
        }
        TimeValue t;
        source->timeAtIndex(t, 0, records + 10);
        EXPECT_EQ(t.count, last);
        source->timeAtIndex(t, 0, 1234);
        EXPECT_EQ(t.count, StandardITLog::timeNs(1234));

        // One view searching back and forth from wherever the last search
        // left it, against a plain scan.
        ITLogView view;
        view.attach(const_cast<ITLogReader*>(&source->reader()));
        std::mt19937_64 random(records);
        std::uniform_int_distribution<int64_t> times(0, last + 50000000);
        for (int k = 0; k < 400; ++k) {
            const int64_t when = times(random);
            view.findTime(when);
            ASSERT_EQ(view.currentIndex(), referenceIndex(records, when)) << "t " << when;
        }
    }
}

// The standard layout with the stamps (100 ns units from the first record)
// of a pattern instead of its own.
std::string stampedBytes(bool big, uint64_t records, const std::function<uint64_t(uint64_t)>& stamp) {
    return itlogtest::itlogBytes(StandardITLog::layout(big), records, [&stamp](uint64_t i, uint32_t c) {
        const uint64_t at = StandardITLog::kBaseStamp + stamp(i);
        if (c == StandardITLog::kTimeLow) return uint32_t(at);
        if (c == StandardITLog::kTimeHigh) return uint32_t(at >> 32);
        return StandardITLog::word(i, c);
    });
}

TEST_F(ITLogTest, SearchesFromAnyRecordFindTheFirstRecordStampedTOrTheLastBefore) {
    struct Pattern {
        const char* name;
        uint64_t records;
        std::function<uint64_t(uint64_t)> stamp;
    };
    // 20000 records index every second one, 30011 every third with a last
    // stretch of several thousand; the patterns defeat a guess from the
    // index in different ways.
    const Pattern patterns[] = {
        {"even 1 ms", 20000, [](uint64_t i) { return i * 10000; }},
        {"runs of equal stamps", 20000, [](uint64_t i) { return (i / 5) * 10000; }},
        {"a long gap", 30011, [](uint64_t i) { return i * 10000 + (i >= 12345 ? 100000000000ull : 0); }},
        {"bursts", 30011, [](uint64_t i) { return i * 3 + (i / 700) * 50000000; }},
        {"one stamp then even", 20000, [](uint64_t i) { return i < 9000 ? 0 : (i - 9000) * 20000; }},
    };
    for (const Pattern& pattern : patterns) {
        SCOPED_TRACE(pattern.name);
        std::vector<int64_t> times(pattern.records);
        for (uint64_t i = 0; i < pattern.records; ++i)
            times[i] = int64_t(pattern.stamp(i)) * 100;
        // The first record stamped t, else the last one before t, else 0.
        const auto reference = [&times](int64_t t) -> uint64_t {
            const uint64_t first = uint64_t(std::lower_bound(times.begin(), times.end(), t) - times.begin());
            if (first == times.size()) return times.size() - 1;
            if (times[first] == t) return first;
            return first > 0 ? first - 1 : 0;
        };
        const bool big = pattern.records % 2 == 1;
        SourcePtr source = openSource(put("stamps.itlog", stampedBytes(big, pattern.records, pattern.stamp)));
        ASSERT_TRUE(source->isOpen());
        ASSERT_FALSE(source->reader().timeIndex().empty());
        ITLogView view;
        view.attach(const_cast<ITLogReader*>(&source->reader()));
        std::mt19937_64 random(pattern.records);
        for (int k = 0; k < 300; ++k) {
            // From a random record, times at it, just before it, at the
            // record before it and anywhere.
            const uint64_t from = random() % pattern.records;
            const int64_t at = times[from];
            const int64_t before = from > 0 ? times[from - 1] : at;
            const int64_t anywhere = int64_t(random() % uint64_t(times.back() + 2000000)) - 1000000;
            for (const int64_t t : {at, at - 1, before, before + 1, anywhere}) {
                ASSERT_TRUE(view.seekRecord(from));
                view.findTime(t);
                ASSERT_EQ(view.currentIndex(), reference(t)) << "from " << from << ", t " << t;
                ASSERT_EQ(view.currentTime().count, times[reference(t)]);
            }
        }
        // Through the data source, whose pooled view stands wherever the last
        // read left it.
        for (int k = 0; k < 100; ++k) {
            const uint64_t target = random() % pattern.records;
            uint32_t got = 0;
            uint64_t next = 0;
            readFloats(*source, StandardITLog::kSpeed, target, 16, got, next);
            const int64_t t = times[target] - int64_t(random() % 3);
            uint64_t index = 0;
            ASSERT_TRUE(source->indexAtTime(0, TimeValue(t), index));
            ASSERT_EQ(index, reference(t)) << "t " << t;
        }
    }
}

// A file's records decoded straight from its bytes: the times relative to
// the first record's and the Speed column.
struct PlainScan {
    std::vector<int64_t> times;
    std::vector<float> speed;

    PlainScan(const std::string& bytes, const ITLogFileLayout& layout) {
        const std::size_t header = itlogtest::itlogHeader(layout).size();
        const std::size_t record = layout.labels.size() * 4;
        const auto word = [&](uint64_t i, uint32_t c) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data()) + header + i * record + c * 4;
            return layout.bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                                    : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        };
        const auto stamp = [&](uint64_t i) {
            return uint64_t(word(i, StandardITLog::kTimeHigh)) << 32 | word(i, StandardITLog::kTimeLow);
        };
        for (uint64_t i = 0; header + (i + 1) * record <= bytes.size(); ++i) {
            times.push_back(int64_t((stamp(i) - stamp(0)) * 100));
            const uint32_t w = word(i, StandardITLog::kSpeed);
            float value;
            std::memcpy(&value, &w, 4);
            speed.push_back(value);
        }
    }
    // The first record stamped t, else the last one before t, else 0.
    uint64_t answer(int64_t t) const {
        const uint64_t first = uint64_t(std::lower_bound(times.begin(), times.end(), t) - times.begin());
        if (first == times.size()) return times.size() - 1;
        if (times[first] == t) return first;
        return first > 0 ? first - 1 : 0;
    }
};

// Seeks land where a scan of the file says, and the walk on from there (out
// of the short block a seek loads into whole blocks, and on into the next
// window of the file) gives the file's samples, for a reader seeking afresh
// and for one seeking on from wherever its last seek left it.
TEST_F(ITLogTest, SeeksLandAndWalkOnAsAPlainScanOfTheFileSays) {
    struct File {
        const char* name;
        bool big;
        bool cut;
        std::function<uint64_t(uint64_t)> stamp;
    };
    const File files[] = {
        {"even 1 ms", false, false, [](uint64_t i) { return i * 10000; }},
        {"even 1 ms, last record cut", true, true, [](uint64_t i) { return i * 10000; }},
        {"runs of equal stamps", true, false, [](uint64_t i) { return (i / 5) * 10000; }},
        {"runs of equal stamps, last record cut", false, true, [](uint64_t i) { return (i / 5) * 10000; }},
        {"irregular", false, true, StandardITLog::stampOffset},
    };
    const uint64_t records = 12001;
    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        const ITLogFileLayout layout = StandardITLog::layout(file.big);
        std::string bytes = stampedBytes(file.big, records, file.stamp);
        if (file.cut) bytes.erase(bytes.size() - 100);
        const PlainScan scan(bytes, layout);
        const uint64_t whole = scan.times.size();
        ASSERT_EQ(whole, file.cut ? records - 1 : records);
        SourcePtr source = openSource(put("seek.itlog", bytes));
        ASSERT_TRUE(source->isOpen());
        const LogChannelPtr speed = source->channelByName(text("Speed"));
        ASSERT_TRUE(speed);

        const std::size_t header = itlogtest::itlogHeader(layout).size();
        const std::size_t record = layout.labels.size() * 4;
        const uint64_t window = kITLogWindowBytes / record;
        const auto at = [&scan](uint64_t i) { return scan.times[i]; };
        std::vector<int64_t> times = {
            -5000, 0, 1,                                        // before and at the first record
            at(5), at(5) - 1, at(7), at(9) + 1,                 // a run's first stamp, inside it, after it
            at(1000) + 1, at(1001) - 1, (at(2000) + at(2001)) / 2,  // between records
            at(whole - 1), at(whole - 1) - 1, at(whole - 1) + 1, at(whole - 1) + 1000000000,  // the last
            at(window - 1), at(window), at(window + 1), at(2 * window) + 1,  // window edges
        };
        // Records that straddle a page of the file, and their neighbours.
        for (uint64_t i = 1, found = 0; i < whole && found < 4; ++i) {
            const std::size_t from = header + i * record, to = from + record - 1;
            if (from / 4096 == to / 4096) continue;
            ++found;
            times.insert(times.end(), {at(i), at(i) + 1, at(i) - 1, at(i - 1)});
        }
        std::mt19937_64 random(whole);
        for (int k = 0; k < 40; ++k)
            times.push_back(int64_t(random() % uint64_t(at(whole - 1) + 2000000)) - 1000000);

        ChannelSampleReader kept(speed, 256);
        for (const int64_t t : times) {
            const uint64_t want = scan.answer(t);
            ChannelSampleReader fresh(speed, 256);
            for (ChannelSampleReader* reader : {&fresh, &kept}) {
                SCOPED_TRACE(std::string(reader == &fresh ? "fresh" : "kept") + " reader, t " + std::to_string(t));
                ASSERT_TRUE(reader->seek(TimeValue(t)));
                ASSERT_EQ(reader->position(), want);
                // Past the end of the first window the walk has read on from.
                const uint64_t walk = std::min<uint64_t>(whole - want, window + 300);
                uint64_t bad = 0;
                for (uint64_t k = 0; k < walk; ++k, reader->next()) {
                    const uint64_t i = want + k;
                    if (reader->atEnd() || reader->position() != i || reader->currentTime().count != scan.times[i] ||
                        reader->currentValue().toDouble() != double(scan.speed[i])) {
                        ADD_FAILURE() << "record " << i;
                        if (++bad > 3) break;
                    }
                }
                EXPECT_TRUE(want + walk < whole || reader->atEnd());
                // Back to the answer, for the kept reader's next seek to start
                // from a block of its own.
                ASSERT_TRUE(reader->seek(TimeValue(t)));
                ASSERT_EQ(reader->position(), want);
            }
        }
        EXPECT_TRUE(source->lastError().empty()) << utf8(source->lastError());
        source->close();
    }
}

#if CALVIX_FAULT_INJECTION
std::atomic<uint64_t> g_bytesRead{0};
ssize_t countingPread(int fd, void* buffer, size_t count, off_t offset) {
    const ssize_t n = vorn::platform::systemFileCalls().pread(fd, buffer, count, offset);
    if (n > 0) g_bytesRead += static_cast<uint64_t>(n);
    return n;
}

// A seek on an evenly stamped file reads the page or two the search probes
// and no more: its answer and the records after it in those pages make the
// reader's first block, where a whole block of one column reaches over 256
// records (60 KiB here).
TEST_F(ITLogTest, ASeekReadsOnlyThePagesItsSearchProbes) {
    const uint64_t records = 20000;
    SourcePtr source = openSource(put("pages.itlog", stampedBytes(false, records, [](uint64_t i) { return i * 10000; })));
    ASSERT_TRUE(source->isOpen());
    std::vector<std::unique_ptr<ChannelSampleReader>> readers;
    for (const char* name : {"Speed", "Load", "Ch0", "Ch17", "Ch55"})
        readers.push_back(std::make_unique<ChannelSampleReader>(source->channelByName(text(name)), 256));

    namespace platform = vorn::platform;
    platform::resetFileFaults();
    platform::FileCallTable calls = platform::fileCalls();
    calls.pread = countingPread;
    platform::ScopedFileCalls counted(calls);
    // The byte counter is the program's; a repeated run starts from where
    // the last one left it.
    const uint64_t readsBefore = platform::fileCallCount(platform::FileCall::Read);
    const uint64_t bytesBefore = g_bytesRead.load();
    std::mt19937_64 random(7);
    const int seeks = 2000;
    uint64_t mostReads = 0, mostBytes = 0;
    for (int k = 0; k < seeks; ++k) {
        ChannelSampleReader& reader = *readers[random() % readers.size()];
        const uint64_t want = random() % records;
        const int64_t t = StandardITLog::timeNs(0) + int64_t(want) * 1000000 + int64_t(random() % 1000000);
        const uint64_t reads = platform::fileCallCount(platform::FileCall::Read);
        const uint64_t bytes = g_bytesRead.load();
        ASSERT_TRUE(reader.seek(TimeValue(t)));
        ASSERT_EQ(reader.position(), want);
        if (&reader == readers[0].get()) {
            ASSERT_EQ(reader.currentValue().toDouble(), double(StandardITLog::speed(want)));
        }
        mostReads = std::max(mostReads, platform::fileCallCount(platform::FileCall::Read) - reads);
        mostBytes = std::max(mostBytes, g_bytesRead.load() - bytes);
    }
    const double readsPerSeek = double(platform::fileCallCount(platform::FileCall::Read) - readsBefore) / seeks;
    const double bytesPerSeek = double(g_bytesRead.load() - bytesBefore) / seeks;
    // About one page a seek (the search's probes now and then reach into a
    // second one), never a block's worth.
    EXPECT_LE(readsPerSeek, 1.25);
    EXPECT_LE(bytesPerSeek, 5.5 * 1024);
    EXPECT_LE(mostReads, 2u);
    EXPECT_LE(mostBytes, 2u * 4096);
    EXPECT_TRUE(source->lastError().empty());
}

TEST_F(ITLogTest, PagesLoadedOutOfOrderAreReadOnceAndGiveTheFile) {
    // All records in one window: searches load the pages they probe here
    // and there, then column reads in blocks run over them and the gaps.
    const uint64_t records = 3000;
    SourcePtr source = openSource(put("scattered.itlog", stampedBytes(false, records, [](uint64_t i) { return i * 10000; })));
    ASSERT_TRUE(source->isOpen());
    namespace platform = vorn::platform;
    platform::resetFileFaults();
    platform::FileCallTable calls = platform::fileCalls();
    calls.pread = countingPread;
    platform::ScopedFileCalls counted(calls);
    const uint64_t before = g_bytesRead.load();
    for (const uint64_t want : {2100u, 300u, 2900u, 1200u, 1201u, 700u}) {
        uint64_t index = 0;
        ASSERT_TRUE(source->indexAtTime(0, TimeValue(StandardITLog::timeNs(0) + int64_t(want) * 1000000), index));
        EXPECT_EQ(index, want);
    }
    for (const uint32_t column : {StandardITLog::kSpeed, 7u}) {
        SCOPED_TRACE(column);
        const uint32_t sizes[] = {137, 1, 3, 1, 20};
        size_t piece = 0;
        for (uint64_t first = 0; first < records;) {
            const uint32_t n = sizes[piece++ % std::size(sizes)];
            uint32_t got = 0;
            uint64_t next = 0;
            const SampleBlock block = readFloats(*source, column, first, n, got, next);
            ASSERT_EQ(got, std::min<uint64_t>(n, records - first));
            for (uint32_t k = 0; k < got; ++k) {
                const uint64_t i = first + k;
                const float want =
                    column == StandardITLog::kSpeed ? StandardITLog::speed(i) : StandardITLog::filler(i, column);
                ASSERT_EQ(sampleAsDouble(block.samples[k]), double(want)) << i;
                ASSERT_EQ(block.times[k].count, StandardITLog::timeNs(0) + int64_t(i) * 1000000) << i;
            }
            first += got;
        }
    }
    // Each page of the records once, and the one the header shares with them.
    EXPECT_LE(g_bytesRead.load() - before, records * 240 + 4096);
    EXPECT_TRUE(source->lastError().empty());
}
#endif

TEST_F(ITLogTest, EveryColumnReadInPiecesMatchesTheFileDecodedRecordByRecord) {
    // Records cut by the end of the file (the last one short), read in
    // pieces that start and end inside windows and run across them.
    const uint64_t records = 9500;
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        const ITLogFileLayout layout = StandardITLog::layout(big);
        const std::size_t headerSize = itlogtest::itlogHeader(layout).size();
        const uint32_t recordSize = uint32_t(layout.labels.size() * 4);
        std::string bytes = StandardITLog::bytes(big, records);
        bytes.erase(bytes.size() - recordSize / 2);  // the last record cut in half
        SourcePtr source = openSource(put("cut.itlog", bytes));
        ASSERT_TRUE(source->isOpen());
        const uint64_t whole = records - 1;
        ASSERT_EQ(source->reader().recordCount(), whole);
        const auto word = [&](uint64_t i, uint32_t c) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data()) + headerSize + i * recordSize + c * 4;
            return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                       : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        };
        const auto time = [&](uint64_t i) {
            const uint64_t stamp = uint64_t(word(i, StandardITLog::kTimeHigh)) << 32 | word(i, StandardITLog::kTimeLow);
            const uint64_t first = uint64_t(word(0, StandardITLog::kTimeHigh)) << 32 | word(0, StandardITLog::kTimeLow);
            return int64_t((stamp - first) * 100);
        };
        const uint32_t pieces[] = {1, 7, 255, 4370, 3};
        for (uint32_t column = 0; column < layout.labels.size(); ++column) {
            const LogChannelInfo& info = *source->reader().infos()[column];
            SampleBlock::Descriptor descriptor;
            info.fillDescriptor(descriptor);
            const bool raw = descriptor.rawType != 0;
            uint64_t at = column * 13;
            for (std::size_t p = 0; at < whole; ++p) {
                SampleBlock block;
                block.applyDescriptor(descriptor);
                block.start = at;
                block.size(pieces[p % std::size(pieces)], true);
                uint64_t next = 0;
                const uint32_t got = source->readSamples(column, block, next);
                ASSERT_EQ(got, std::min<uint64_t>(pieces[p % std::size(pieces)], whole - at)) << "column " << column;
                ASSERT_EQ(next, at + got);
                for (uint32_t k = 0; k < got; ++k) {
                    const uint64_t i = at + k;
                    const uint32_t w = word(i, column);
                    if (raw) {
                        ASSERT_EQ(block.samples[k].type, 0x08);
                        ASSERT_EQ(uint64_t(block.samples[k].payload), w) << "column " << column << ", record " << i;
                        ASSERT_GE(block.raw.size(), std::size_t(k + 1) * 4);
                        const uint8_t* r = &block.raw[std::size_t(k) * 4];
                        ASSERT_EQ(uint32_t(r[3]) << 24 | uint32_t(r[2]) << 16 | uint32_t(r[1]) << 8 | r[0], w);
                    } else {
                        float value;
                        std::memcpy(&value, &w, 4);
                        ASSERT_EQ(block.samples[k].type, 0x48);
                        ASSERT_EQ(sampleAsDouble(block.samples[k]), double(value)) << "column " << column << ", record " << i;
                    }
                    ASSERT_EQ(block.times[k].count, time(i)) << "column " << column << ", record " << i;
                }
                at += got;
            }
        }
        // Side by side, as a view of several channels reads: each column in
        // turn reads a piece of the same records, some from inside the piece
        // the column before it read and some reaching past it.
        for (uint64_t first = 0; first < whole; first += 300) {
            for (uint32_t column = 0; column < 8; ++column) {
                const uint64_t at = first + column % 3 * 7;
                if (at >= whole) continue;
                const uint32_t count = 300 - column % 3 * 7 + (column % 4 == 3 ? 20 : 0);
                uint32_t got = 0;
                uint64_t next = 0;
                const SampleBlock block = readFloats(*source, column, at, count, got, next);
                ASSERT_EQ(got, std::min<uint64_t>(count, whole - at));
                for (uint32_t k = 0; k < got; ++k)
                    ASSERT_EQ(block.times[k].count, time(at + k)) << "column " << column << ", record " << at + k;
            }
        }
    }
}

// A reader that can take the times apart gets a block of values alone and
// the times on a second request, which leaves the values as they were; a
// seek's block keeps its times, and a request that does not defer gets them.
TEST_F(ITLogTest, TimesLeftForLaterComeOnARequestOfTheirOwn) {
    const uint64_t records = 3000;
    SourcePtr source = openSource(put("late.itlog", StandardITLog::bytes(true, records)));
    ASSERT_TRUE(source->isOpen());
    const struct {
        uint32_t column;
        bool asValues;
        uint64_t first;
        uint32_t count;
    } cases[] = {
        {StandardITLog::kSpeed, true, 0, 256},
        {StandardITLog::kLoad, false, 1000, 300},
        {StandardITLog::kTimeHigh, false, 2900, 256},  // raw words; runs past the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("column " + std::to_string(c.column) + " from " + std::to_string(c.first));
        const uint32_t expected = uint32_t(std::min<uint64_t>(c.count, records - c.first));
        SampleBlock::Descriptor descriptor;
        source->reader().infos()[c.column]->fillDescriptor(descriptor);
        SampleBlock block;
        block.applyDescriptor(descriptor);
        block.start = c.first;
        block.size(c.count, true);
        if (c.asValues) block.values.resize(c.count);
        block.acceptsValues = c.asValues;
        block.defersTimes = true;
        uint64_t next = 0;
        ASSERT_EQ(source->readSamples(c.column, block, next), expected);
        block.setDelivered(expected);
        ASSERT_TRUE(block.timesPending);
        EXPECT_EQ(block.valuesHeld, c.asValues);
        const SampleBlock values = block;

        block.defersTimes = false;
        block.acceptsValues = false;
        block.timesOnly = true;
        block.times.assign(expected, TimeValue(-1));
        ASSERT_EQ(source->readSamples(c.column, block, next), expected);
        EXPECT_EQ(next, c.first + expected);
        for (uint32_t k = 0; k < expected; ++k) {
            ASSERT_EQ(block.times[k].count, StandardITLog::timeNs(c.first + k)) << "record " << c.first + k;
            ASSERT_EQ(int(block.samples[k].type), int(values.samples[k].type)) << "record " << c.first + k;
            ASSERT_EQ(uint64_t(block.samples[k].payload), uint64_t(values.samples[k].payload)) << "record " << c.first + k;
        }
        EXPECT_EQ(block.values, values.values);
        EXPECT_EQ(block.raw, values.raw);

        // A seek's block, and a request that does not defer, hold their times.
        for (const bool seek : {true, false}) {
            SampleBlock timed;
            timed.applyDescriptor(descriptor);
            timed.start = c.first;
            timed.size(c.count, true);
            timed.defersTimes = seek;
            timed.answersSeek = seek;
            const uint32_t got = source->readSamples(c.column, timed, next);
            ASSERT_GE(got, 1u);
            timed.setDelivered(got);
            EXPECT_FALSE(timed.timesPending);
            ASSERT_EQ(timed.times.size(), got);
            for (uint32_t k = 0; k < got; ++k)
                ASSERT_EQ(timed.times[k].count, StandardITLog::timeNs(c.first + k)) << "record " << c.first + k;
        }
    }

    // Through a sample reader, against the file: values alone in pieces
    // that end inside blocks, the time under the position after each, and
    // a walk sample by sample.
    ChannelSampleReader reader(source->channelByName(text("Speed")), 64);
    std::vector<double> values(100);
    for (uint64_t at = 0; at < records;) {
        const std::size_t got = reader.readValues(at, values.size(), values.data());
        ASSERT_GT(got, 0u) << "from " << at;
        for (std::size_t k = 0; k < got; ++k)
            ASSERT_EQ(values[k], double(StandardITLog::speed(at + k))) << "record " << at + k;
        at += got;
        if (at < records) {
            ASSERT_EQ(reader.currentTime().count, StandardITLog::timeNs(at)) << "record " << at;
        }
    }
    uint64_t walked = 0;
    for (reader.rewind(); !reader.atEnd(); reader.next(), ++walked)
        ASSERT_EQ(reader.currentTime().count, StandardITLog::timeNs(reader.position())) << "record " << walked;
    EXPECT_EQ(walked, records);
}

TEST_F(ITLogTest, BulkReadsGiveTheValuesAndTimesOfTheSampleBySampleReads) {
    // Float columns and a time column read as raw words, in both byte
    // orders; 1000 records in blocks of 64 leave a last block of 40. The
    // second file has NaNs, -0 and infinities in the Speed column.
    const uint32_t specials[] = {0x7FC00000u, 0x80000000u, 0xFF800000u, 0x7F800001u, 0xFFC12345u};
    const itlogtest::ITLogWordMaker special = [&specials](uint64_t i, uint32_t c) {
        if (c == StandardITLog::kSpeed && i % 37 < 5) return specials[i % 37];
        return StandardITLog::word(i, c);
    };
    for (const bool big : {false, true})
        for (const bool withSpecials : {false, true}) {
            SCOPED_TRACE(std::string(big ? "big endian" : "little endian") + (withSpecials ? ", NaN and -0" : ""));
            const std::string bytes = withSpecials ? itlogtest::itlogBytes(StandardITLog::layout(big), 1000, special)
                                                   : StandardITLog::bytes(big, 1000);
            SourcePtr source = openSource(put("bulk.itlog", bytes));
            ASSERT_TRUE(source->isOpen());
            for (const char* name : {"Speed", "Load", "TimeHigh", "Ch7"}) {
                SCOPED_TRACE(name);
                bulkreadcheck::expectBulkReadMatchesEachSample(source->channelByName(text(name)), 64, 1000);
            }
            source->close();
        }
}

TEST_F(ITLogTest, TimesThatGoBackLeaveNoIndexAndSearchesStillEnd) {
    ITLogFileLayout layout = StandardITLog::layout(false);
    layout.labels.resize(4);
    const std::string path = put("back.itlog", itlogtest::itlogBytes(layout, 50, [](uint64_t i, uint32_t c) {
        const uint32_t stamp = uint32_t(i < 25 ? i * 100 : (i - 25) * 100 + 50);
        return c == StandardITLog::kTimeLow ? stamp : c == StandardITLog::kTimeHigh ? 0u : 0u;
    }));
    SourcePtr source = openSource(path);
    ASSERT_TRUE(source->isOpen());
    EXPECT_TRUE(source->reader().timeIndex().empty());
    uint64_t index = 99;
    EXPECT_TRUE(source->indexAtTime(0, TimeValue(10000), index));
    EXPECT_LT(index, 50u);
}

TEST_F(ITLogTest, SeveralThreadsReadAtOnceEachThroughItsOwnView) {
    const uint64_t records = 20000;
    SourcePtr source = openSource(put("run.itlog", StandardITLog::bytes(true, records)));
    ASSERT_TRUE(source->isOpen());
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            for (int pass = 0; pass < 60; ++pass) {
                const uint64_t first = random() % records;
                const uint32_t column = t % 2 ? StandardITLog::kSpeed : 4 + t;
                SampleBlock block;
                block.start = first;
                block.size(128, true);
                uint64_t next = 0;
                const uint32_t n = source->readSamples(column, block, next);
                if (n != std::min<uint64_t>(128, records - first)) ++faults;
                for (uint32_t k = 0; k < n; ++k) {
                    const uint64_t i = first + k;
                    const float want = column == StandardITLog::kSpeed ? StandardITLog::speed(i)
                                                                       : StandardITLog::filler(i, column);
                    if (sampleAsDouble(block.samples[k]) != double(want) || block.times[k].count != StandardITLog::timeNs(i))
                        ++faults;
                }
                uint64_t index = 0;
                const uint64_t target = random() % records;
                if (!source->indexAtTime(column, TimeValue(StandardITLog::timeNs(target)), index) || index != target)
                    ++faults;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(source->busyViews(), 0u);
    EXPECT_GE(source->idleViews(), 1u);
}

// Readers walking channels side by side, as a view of many channels reads
// them: each in pieces of its own length from where it stands, round and
// round until all are at their ends. Gives the values each reader read.
std::vector<std::vector<double>> walkSideBySide(std::vector<std::unique_ptr<ChannelSampleReader>>& readers,
                                                const std::vector<std::size_t>& pieces) {
    std::vector<std::vector<double>> read(readers.size());
    std::vector<double> values;
    for (auto& reader : readers)
        reader->rewind();
    for (bool more = true; more;) {
        more = false;
        for (std::size_t r = 0; r < readers.size(); ++r) {
            ChannelSampleReader& reader = *readers[r];
            if (reader.atEnd()) continue;
            values.resize(pieces[r % pieces.size()]);
            const std::size_t n = reader.readValues(reader.position(), values.size(), values.data());
            read[r].insert(read[r].end(), values.begin(), values.begin() + std::ptrdiff_t(n));
            more = more || !reader.atEnd();
        }
    }
    return read;
}

TEST_F(ITLogTest, ChannelsWalkedSideBySideGiveTheFileAcrossTheStretchesReadAhead) {
    // A file of several stretches read ahead and a short last one; NaNs, -0
    // and infinities in the Speed column; the float columns at both ends of
    // the record and a time column read as raw words; pieces of several
    // lengths, so that blocks run across the stretches' edges.
    const uint64_t records = 20011;
    const uint32_t specials[] = {0x7FC00000u, 0x80000000u, 0xFF800000u, 0x7F800001u, 0xFFC12345u};
    const itlogtest::ITLogWordMaker word = [&specials](uint64_t i, uint32_t c) {
        if (c == StandardITLog::kSpeed && i % 41 < 5) return specials[i % 41];
        return StandardITLog::word(i, c);
    };
    ASSERT_GT(records * 240, 4u * kITLogStretchBytes);
    const char* const names[] = {"Speed", "Load", "Ch0", "Ch55", "TimeHigh", "Ch20"};
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        SourcePtr source = openSource(put("walk.itlog", itlogtest::itlogBytes(StandardITLog::layout(big), records, word)));
        ASSERT_TRUE(source->isOpen());
        // Float columns take long blocks; the time columns do not.
        EXPECT_GT(source->longReadBytes(StandardITLog::kSpeed), 0u);
        EXPECT_GT(source->longReadBytes(59), 0u);
        EXPECT_EQ(source->longReadBytes(StandardITLog::kTimeHigh), 0u);
        EXPECT_EQ(source->longReadBytes(60), 0u);
        if (!big) {
            // Records of 300 columns leave a stretch too few records for
            // long blocks.
            ITLogFileLayout wide = StandardITLog::layout(false);
            for (uint32_t k = StandardITLog::kFillers; k < 296; ++k)
                wide.labels.push_back("Ch" + std::to_string(k) + " [V]");
            SourcePtr wideSource = openSource(put("wide.itlog", itlogtest::itlogBytes(wide, 10, StandardITLog::word)));
            ASSERT_TRUE(wideSource->isOpen());
            EXPECT_EQ(wideSource->longReadBytes(StandardITLog::kSpeed), 0u);
        }

        std::vector<std::unique_ptr<ChannelSampleReader>> readers;
        std::vector<bulkreadcheck::Samples> expected;
        for (const char* name : names) {
            const LogChannelPtr channel = source->channelByName(text(name));
            ASSERT_TRUE(channel) << name;
            expected.push_back(bulkreadcheck::readEach(channel, 256, 1.0, 0.0));
            ASSERT_EQ(expected.back().values.size(), records) << name;
            readers.push_back(std::make_unique<ChannelSampleReader>(channel, 256));
        }
        const std::vector<std::vector<double>> read = walkSideBySide(readers, {256, 100, 1000, 333, 4096, 256});
        for (std::size_t r = 0; r < readers.size(); ++r) {
            SCOPED_TRACE(names[r]);
            ASSERT_EQ(read[r].size(), records);
            for (uint64_t i = 0; i < records; ++i)
                ASSERT_TRUE(bulkreadcheck::sameValue(read[r][i], expected[r].values[i])) << "record " << i;
        }

        // A walk begun again inside the file, and one behind another on the
        // same thread, read on from where they stand.
        for (const uint64_t from : {uint64_t(7777), uint64_t(1)}) {
            ChannelSampleReader& reader = *readers[from == 1 ? 1 : 0];
            ASSERT_TRUE(reader.seek(TimeValue(StandardITLog::timeNs(from))));
            ASSERT_EQ(reader.position(), from);
            ChannelSampleReader& other = *readers[3];
            other.rewind();
            std::vector<double> piece(512), otherPiece(700);
            uint64_t at = from, otherAt = 0;
            while (!reader.atEnd()) {
                const std::size_t n = reader.readValues(at, piece.size(), piece.data());
                for (std::size_t k = 0; k < n; ++k)
                    ASSERT_TRUE(bulkreadcheck::sameValue(piece[k], expected[from == 1 ? 1 : 0].values[at + k]))
                        << "record " << at + k;
                at += n;
                if (!other.atEnd()) {
                    const std::size_t m = other.readValues(otherAt, otherPiece.size(), otherPiece.data());
                    for (std::size_t k = 0; k < m; ++k)
                        ASSERT_TRUE(bulkreadcheck::sameValue(otherPiece[k], expected[3].values[otherAt + k]))
                            << "record " << otherAt + k;
                    otherAt += m;
                }
            }
            EXPECT_EQ(at, records);
        }
        // Times asked after the walk's values come right.
        readers[1]->loadBlockFor(15000);
        EXPECT_EQ(readers[1]->currentTime().count, StandardITLog::timeNs(15000));
        EXPECT_TRUE(source->lastError().empty()) << utf8(source->lastError());
        source->close();
    }
}

TEST_F(ITLogTest, BlocksAWalkLoadsComeWholeAsTheSingleReadsOfTheSameRecords) {
    // Each block of the walk against the same records read on their own:
    // the same count (a stretch still being read is waited for, never cut
    // short) and the same doubles.
    const uint64_t records = 20011;
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        SourcePtr source = openSource(put("blocks.itlog", StandardITLog::bytes(big, records)));
        ASSERT_TRUE(source->isOpen());
        for (const uint32_t column : {StandardITLog::kSpeed, StandardITLog::kLoad, 4u, 59u})
            for (const uint32_t length : {700u, 1024u}) {
                SCOPED_TRACE("column " + std::to_string(column) + ", blocks of " + std::to_string(length));
                uint64_t first = 0;
                while (first < records) {
                    SampleBlock blocks[2];
                    uint32_t got[2] = {0, 0};
                    for (int k = 0; k < 2; ++k) {
                        SampleBlock& block = blocks[k];
                        block.start = first;
                        block.size(length, true);
                        block.values.assign(length, 0.0);
                        block.acceptsValues = true;
                        block.defersTimes = true;
                        block.followsWalk = k == 1 && first != 0;
                        uint64_t next = 0;
                        got[k] = source->readSamples(column, block, next);
                        ASSERT_EQ(next, first + got[k]);
                    }
                    ASSERT_EQ(got[1], got[0]) << "from " << first;
                    ASSERT_EQ(got[0], std::min<uint64_t>(length, records - first));
                    ASSERT_TRUE(blocks[0].valuesHeld && blocks[1].valuesHeld);
                    for (uint32_t k = 0; k < got[0]; ++k)
                        ASSERT_EQ(blocks[1].values[k], blocks[0].values[k]) << "record " << first + k;
                    EXPECT_TRUE(blocks[1].timesPending);
                    first += got[0];
                }
            }
        EXPECT_TRUE(source->lastError().empty()) << utf8(source->lastError());
    }
}

TEST_F(ITLogTest, BlocksAWalkBorrowsHoldTheSingleReadsFloatsAndOutliveTheStretchesBeingReadAgain) {
    // A block that takes lent floats gets a stretch's column as it lies, up
    // to the stretch's end: the same values as the records read on their
    // own. Blocks kept while the walk goes on over the rest of the file
    // (its stretches' memory filled again) keep their values.
    const uint64_t records = 20011;
    const uint32_t perStretch = kITLogStretchBytes / (60 * 4);
    ASSERT_GT(records, 4u * perStretch);
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        const std::string path = put("lent.itlog", StandardITLog::bytes(big, records));
        for (const uint32_t column : {StandardITLog::kSpeed, 4u, 59u}) {
            SCOPED_TRACE("column " + std::to_string(column));
            // A source of its own: a walk behind the stretches another one
            // left is not read ahead for at first.
            SourcePtr source = openSource(path);
            ASSERT_TRUE(source->isOpen());
            std::vector<SampleBlock> kept;
            std::vector<std::vector<double>> keptValues;
            uint64_t first = 0;
            uint32_t lentBlocks = 0;
            while (first < records) {
                const uint32_t length = 4096;
                SampleBlock single, walked;
                for (SampleBlock* block : {&single, &walked}) {
                    block->start = first;
                    block->size(length, true);
                    block->values.assign(length, 0.0);
                    block->acceptsValues = true;
                    block->defersTimes = true;
                }
                walked.acceptsLentFloats = true;
                walked.followsWalk = first != 0;
                uint64_t next = 0;
                const uint32_t want = source->readSamples(column, single, next);
                ASSERT_EQ(want, std::min<uint64_t>(length, records - first));
                const uint32_t got = source->readSamples(column, walked, next);
                ASSERT_EQ(next, first + got);
                ASSERT_GE(got, 1u);
                ASSERT_LE(got, want);
                ASSERT_TRUE(single.valuesHeld);
                std::vector<double> values(got);
                if (walked.lent) {
                    ++lentBlocks;
                    EXPECT_FALSE(walked.valuesHeld);
                    // Never past the stretch that holds the first record.
                    EXPECT_LE(got, perStretch) << "from " << first;
                    floatWordsToDoubles(walked.lent.words(), got, values.data());
                    EXPECT_TRUE(walked.timesPending);
                } else {
                    ASSERT_TRUE(walked.valuesHeld);
                    ASSERT_EQ(got, want);
                    std::copy_n(walked.values.begin(), got, values.begin());
                }
                for (uint32_t k = 0; k < got; ++k)
                    ASSERT_EQ(std::memcmp(&values[k], &single.values[k], sizeof(double)), 0) << "record " << first + k;
                if (walked.lent && kept.size() < 2) {
                    walked.count = got;
                    kept.push_back(walked);
                    keptValues.push_back(values);
                }
                first += got;
            }
            // Every stretch after the first lends its blocks.
            EXPECT_GE(lentBlocks, records / perStretch);
            ASSERT_FALSE(kept.empty());
            for (std::size_t b = 0; b < kept.size(); ++b) {
                std::vector<double> now(kept[b].count);
                floatWordsToDoubles(kept[b].lent.words(), kept[b].count, now.data());
                for (uint32_t k = 0; k < kept[b].count; ++k)
                    ASSERT_EQ(std::memcmp(&now[k], &keptValues[b][k], sizeof(double)), 0)
                        << "kept block " << b << ", value " << k;
            }
            EXPECT_TRUE(source->lastError().empty()) << utf8(source->lastError());
        }
    }
}

TEST_F(ITLogTest, AReaderKeepsTheValuesOfItsLentBlockWhileAnotherWalksTheFile) {
    // A reader stopped inside a block of lent floats gives the same value,
    // stored value, sample and bulk values there after another reader of
    // the same column walked the whole file through the same stretches.
    const uint64_t records = 20011;
    SourcePtr source = openSource(put("kept.itlog", StandardITLog::bytes(false, records)));
    ASSERT_TRUE(source->isOpen());
    const LogChannelPtr channel = source->channelByName(text("Load"));
    ChannelSampleReader stopped(channel, 256), walker(channel, 256);
    std::vector<double> piece(700);
    uint64_t at = 0;
    stopped.rewind();
    while (at < 9000)
        at += stopped.readValues(at, piece.size(), piece.data());
    walker.rewind();
    for (uint64_t w = 0; w < records;) {
        const std::size_t n = walker.readValues(w, piece.size(), piece.data());
        ASSERT_GT(n, 0u);
        w += n;
    }
    ASSERT_EQ(stopped.position(), at);
    EXPECT_EQ(stopped.storedValue(), double(StandardITLog::load(at)));
    EXPECT_EQ(stopped.currentValue().toDouble(), double(StandardITLog::load(at)));
    uint32_t count = 0;
    const PackedSample* samples = stopped.blockSamples(count);
    ASSERT_GT(count, 1u);
    for (uint32_t k = 0; k < count; ++k)
        ASSERT_EQ(sampleAsDouble(samples[k]), double(StandardITLog::load(at + k))) << "record " << at + k;
    const std::size_t n = stopped.readValues(at, piece.size(), piece.data());
    ASSERT_EQ(n, piece.size());
    for (std::size_t k = 0; k < n; ++k)
        ASSERT_EQ(piece[k], double(StandardITLog::load(at + k))) << "record " << at + k;
    EXPECT_EQ(stopped.currentTime().count, StandardITLog::timeNs(at + n));
    EXPECT_TRUE(source->lastError().empty()) << utf8(source->lastError());
}

TEST_F(ITLogTest, AFloatColumnsLongBlockIsAWholeStretchOrAnEvenShareOfOne) {
    // Records of many widths: a long block is at most 4,096 values and the
    // stretch's records split into such blocks evenly (the last share at
    // most one record per block shorter), so that a walk's blocks end where
    // the stretches do; records too wide for long blocks take none.
    for (const uint32_t columns : {4u, 10u, 33u, 60u, 102u, 250u, 1100u}) {
        SCOPED_TRACE(std::to_string(columns) + " columns");
        ITLogFileLayout layout = StandardITLog::layout(false);
        layout.labels.resize(4);
        for (uint32_t k = 4; k < columns; ++k)
            layout.labels.push_back("Ch" + std::to_string(k) + " [V]");
        SourcePtr source = openSource(
            put("widths.itlog", itlogtest::itlogBytes(layout, 10, [](uint64_t i, uint32_t c) {
                    return c == StandardITLog::kTimeLow || c == StandardITLog::kTimeHigh ? StandardITLog::word(i, c)
                                                                                         : itlogtest::floatWord(float(i + c));
                })));
        ASSERT_TRUE(source->isOpen());
        const uint32_t per = kITLogStretchBytes / (columns * 4);
        const uint32_t bytes = source->longReadBytes(StandardITLog::kSpeed);
        if (per < kITLogLongReadBytes / 8) {
            EXPECT_EQ(bytes, 0u);
            continue;
        }
        ASSERT_EQ(bytes % 8, 0u);
        const uint32_t block = bytes / 8;
        EXPECT_LE(block, 4096u);
        EXPECT_GE(block, kITLogLongReadBytes / 8);
        const uint32_t blocks = (per + block - 1) / block;
        EXPECT_LT(blocks * block - per, blocks) << "blocks of " << block << " for stretches of " << per;
        EXPECT_EQ(source->longReadBytes(StandardITLog::kTimeHigh), 0u);
    }
}

TEST_F(ITLogTest, AWalkOverAFileCutUnderItStopsThereWithTheMessage) {
    const uint64_t records = 30000;
    const std::string path = put("cut.itlog", StandardITLog::bytes(false, records));
    SourcePtr source = openSource(path);
    ASSERT_TRUE(source->isOpen());
    std::vector<std::unique_ptr<ChannelSampleReader>> readers;
    for (const char* name : {"Speed", "Load", "Ch9"})
        readers.push_back(std::make_unique<ChannelSampleReader>(source->channelByName(text(name)), 256));
    const auto want = [](std::size_t r, uint64_t i) {
        return r == 0 ? double(StandardITLog::speed(i)) : r == 1 ? double(StandardITLog::load(i))
                                                               : double(StandardITLog::filler(i, 4 + 9));
    };
    std::vector<uint64_t> at(readers.size(), 0);
    std::vector<double> piece(1000);
    const auto walk = [&](uint64_t until) {
        for (bool more = true; more;) {
            more = false;
            for (std::size_t r = 0; r < readers.size(); ++r) {
                if (readers[r]->atEnd() || at[r] >= until) continue;
                const std::size_t n = readers[r]->readValues(at[r], piece.size(), piece.data());
                for (std::size_t k = 0; k < n; ++k)
                    ASSERT_EQ(piece[k], want(r, at[r] + k)) << "record " << at[r] + k;
                at[r] += n;
                more = more || !readers[r]->atEnd();
            }
        }
    };
    for (auto& reader : readers)
        reader->rewind();
    walk(5000);
    ASSERT_TRUE(source->lastError().empty());
    // Cut far ahead of the walk, past the stretches read ahead of it.
    const uint64_t kept = records / 2;
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - (records - kept) * 240);
    walk(records);
    for (std::size_t r = 0; r < readers.size(); ++r) {
        EXPECT_TRUE(readers[r]->atEnd());
        EXPECT_GE(at[r], 5000u);
        EXPECT_LE(at[r], kept) << "reader " << r;
    }
    EXPECT_NE(utf8(source->lastError()).find("shorter than when it was opened"), std::string::npos)
        << utf8(source->lastError());
    // What is still in the file reads on.
    ChannelSampleReader again(source->channelByName(text("Load")), 256);
    std::vector<double> few(300);
    ASSERT_EQ(again.readValues(100, few.size(), few.data()), few.size());
    for (std::size_t k = 0; k < few.size(); ++k)
        ASSERT_EQ(few[k], double(StandardITLog::load(100 + k)));
}

TEST_F(ITLogTest, ClosingOrDroppingASourceInTheMiddleOfAWalkStopsItsReadingAhead) {
    const uint64_t records = 25000;
    const std::string path = put("reopen.itlog", StandardITLog::bytes(true, records));
    SourcePtr source = openSource(path);
    ASSERT_TRUE(source->isOpen());
    {
        std::vector<std::unique_ptr<ChannelSampleReader>> readers;
        for (const char* name : {"Speed", "Ch3", "Ch40"})
            readers.push_back(std::make_unique<ChannelSampleReader>(source->channelByName(text(name)), 256));
        std::vector<double> piece(1024);
        for (auto& reader : readers)
            reader->rewind();
        for (int round = 0; round < 6; ++round)
            for (auto& reader : readers)
                ASSERT_EQ(reader->readValues(reader->position(), piece.size(), piece.data()), piece.size());
        // Closed with stretches asked for and being read.
        source->close();
        for (auto& reader : readers)
            reader->readValues(reader->position(), piece.size(), piece.data());
    }
    // The same path, now another file, in a source of its own.
    itlogtest::writeFile(path, itlogtest::itlogBytes(StandardITLog::layout(false), records, [](uint64_t i, uint32_t c) {
        return c == StandardITLog::kSpeed ? itlogtest::floatWord(float(i) * 3.0f) : StandardITLog::word(i, c);
    }));
    source = openSource(path);
    ASSERT_TRUE(source->isOpen());
    std::vector<std::unique_ptr<ChannelSampleReader>> readers;
    readers.push_back(std::make_unique<ChannelSampleReader>(source->channelByName(text("Speed")), 256));
    readers.push_back(std::make_unique<ChannelSampleReader>(source->channelByName(text("Ch3")), 256));
    const std::vector<std::vector<double>> read = walkSideBySide(readers, {1024});
    ASSERT_EQ(read[0].size(), records);
    ASSERT_EQ(read[1].size(), records);
    for (uint64_t i = 0; i < records; ++i) {
        ASSERT_EQ(read[0][i], double(float(i) * 3.0f)) << "record " << i;
        ASSERT_EQ(read[1][i], double(StandardITLog::filler(i, 4 + 3))) << "record " << i;
    }
    EXPECT_EQ(source->busyViews(), 0u);
    // A source dropped in the middle of a walk stops its reading ahead.
    std::vector<double> piece(1024);
    readers[0]->rewind();
    for (int round = 0; round < 4; ++round)
        readers[0]->readValues(readers[0]->position(), piece.size(), piece.data());
    readers.clear();
    source = nullptr;
}

TEST_F(ITLogTest, ThreadsWalkingTheirOwnChannelsAtOnceEachGetTheFile) {
    const uint64_t records = 22222;
    SourcePtr source = openSource(put("threads.itlog", StandardITLog::bytes(false, records)));
    ASSERT_TRUE(source->isOpen());
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            std::vector<std::unique_ptr<ChannelSampleReader>> readers;
            std::vector<uint32_t> columns;
            for (uint32_t k = 0; k < 3; ++k) {
                columns.push_back(4 + t * 7 + k);
                readers.push_back(std::make_unique<ChannelSampleReader>(
                    source->channelByName(text("Ch" + std::to_string(t * 7 + k))), 256));
            }
            const std::vector<std::vector<double>> read = walkSideBySide(readers, {256 + t * 100});
            for (std::size_t r = 0; r < readers.size(); ++r) {
                if (read[r].size() != records) ++faults;
                for (uint64_t i = 0; i < read[r].size(); ++i)
                    if (read[r][i] != double(StandardITLog::filler(i, columns[r]))) ++faults;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(source->busyViews(), 0u);
    EXPECT_TRUE(source->lastError().empty()) << utf8(source->lastError());
}

TEST_F(ITLogTest, TrimWritesTheChosenColumnsOfTheRangeAndReadsBack) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        const uint64_t records = 10000;
        SourcePtr source = openSource(put("run.itlog", StandardITLog::bytes(big, records)));
        ASSERT_TRUE(source->isOpen());
        ITLogTrimOptions options;
        options.channelNames = {text("Load"), text("No Such Channel"), text("Speed"), text("TimeLow")};
        options.start = TimeValue(StandardITLog::timeNs(1000));
        options.end = TimeValue(StandardITLog::timeNs(2999));
        options.outputPath = text(folder.file("cut.itlog"));
        std::vector<double> progress;
        const uint8_t keepRunning = 1;
        ASSERT_TRUE(source->trim(options, [&](double f) { progress.push_back(f); }, &keepRunning));
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 1.0);
        EXPECT_TRUE(std::adjacent_find(progress.begin(), progress.end(), std::greater_equal<double>()) == progress.end());
        EXPECT_EQ(progress.size(), 100u);  // 0.01 to 0.99, then 1.0
        EXPECT_GT(progress.front(), 0.0);

        ITLogReader cut;
        ASSERT_TRUE(cut.open(options.outputPath));
        EXPECT_EQ(cut.header().bigEndian, big);
        EXPECT_EQ(cut.header().headerWord, 0x1234);
        EXPECT_EQ(cut.header().trailer, (std::vector<uint8_t>{0xAB, 0xCD, 0xEF}));
        ASSERT_EQ(cut.infos().size(), 4u);
        std::vector<std::string> names;
        for (const LogChannelInfoPtr& info : cut.infos())
            names.push_back(utf8(info->name));
        EXPECT_EQ(names, (std::vector<std::string>{"Load", "Speed", "TimeLow", "TimeHigh"}));
        EXPECT_EQ(cut.header().entries[1].label, "Speed [km/h]");
        EXPECT_EQ(cut.recordCount(), 2000u);
        // Times are relative to the cut's own first record.
        EXPECT_EQ(cut.lastRecordTime(), StandardITLog::timeNs(2999) - StandardITLog::timeNs(1000));
        cut.close();

        SourcePtr reread = openSource(utf8(options.outputPath));
        ASSERT_TRUE(reread->isOpen());
        uint32_t got = 0;
        uint64_t next = 0;
        const SampleBlock speed = readFloats(*reread, 1, 0, 2000, got, next);
        ASSERT_EQ(got, 2000u);
        const SampleBlock load = readFloats(*reread, 0, 0, 2000, got, next);
        ASSERT_EQ(got, 2000u);
        for (uint32_t k = 0; k < 2000; ++k) {
            ASSERT_EQ(sampleAsDouble(speed.samples[k]), double(StandardITLog::speed(1000 + k)));
            ASSERT_EQ(sampleAsDouble(load.samples[k]), double(StandardITLog::load(1000 + k)));
            ASSERT_EQ(speed.times[k].count, StandardITLog::timeNs(1000 + k) - StandardITLog::timeNs(1000));
        }
    }
}

TEST_F(ITLogTest, TrimKeepsTheTimeColumnsStopsWhenCancelledAndNeverWritesItsSource) {
    const std::string bytes = StandardITLog::bytes(false, 3000);
    const std::string path = put("run.itlog", bytes);
    SourcePtr source = openSource(path);
    ASSERT_TRUE(source->isOpen());
    ITLogTrimOptions options;
    options.channelNames = {text("Unknown")};
    options.start = TimeValue(0);
    options.end = TimeValue(StandardITLog::timeNs(2999));
    options.outputPath = text(folder.file("times.itlog"));
    ASSERT_TRUE(source->trim(options, {}, nullptr));
    ITLogReader times;
    ASSERT_TRUE(times.open(options.outputPath));
    ASSERT_EQ(times.infos().size(), 2u);
    EXPECT_EQ(utf8(times.infos()[0]->name), "TimeHigh");
    EXPECT_EQ(utf8(times.infos()[1]->name), "TimeLow");
    EXPECT_EQ(times.recordCount(), 3000u);
    EXPECT_EQ(times.lastRecordTime(), StandardITLog::timeNs(2999));
    times.close();

    const uint8_t stop = 0;
    options.outputPath = text(folder.file("stopped.itlog"));
    EXPECT_FALSE(source->trim(options, {}, &stop));

    // The source itself, by its own name or another path to it.
    for (const std::string& target : {path, folder.str() + "/./run.itlog"}) {
        options.outputPath = text(target);
        EXPECT_FALSE(source->trim(options, {}, nullptr));
        EXPECT_EQ(folder.get("run.itlog"), bytes);
    }
    // An output that cannot be made, and a source cut under the trim, fail
    // with their error.
    options.outputPath = text(folder.file("no-such-folder/out.itlog"));
    EXPECT_FALSE(source->trim(options, {}, nullptr));
    EXPECT_NE(utf8(source->lastError()).find("no-such-folder"), std::string::npos) << utf8(source->lastError());
    std::filesystem::resize_file(path, bytes.size() / 2);
    options.outputPath = text(folder.file("from-cut.itlog"));
    EXPECT_FALSE(source->trim(options, {}, nullptr));
    EXPECT_EQ(utf8(source->lastError()), "Failed to read from stream: End of stream");
    // The interface without an output file writes nothing.
    EXPECT_FALSE(source->trim(TRange(0.0, 1.0), {}, nullptr));
}

TEST_F(ITLogTest, AFileCutUnderTheReaderFailsThatReadOnly) {
    const uint64_t records = 20000;
    const std::string path = put("run.itlog", StandardITLog::bytes(false, records));
    SourcePtr source = openSource(path);
    ASSERT_TRUE(source->isOpen());
    uint32_t got = 0;
    uint64_t next = 0;
    readFloats(*source, StandardITLog::kSpeed, 0, 64, got, next);
    ASSERT_EQ(got, 64u);
    EXPECT_TRUE(source->lastError().empty());

    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    readFloats(*source, StandardITLog::kSpeed, 15000, 64, got, next);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(next, 15000u);
    EXPECT_NE(utf8(source->lastError()).find("shorter than when it was opened"), std::string::npos)
        << utf8(source->lastError());
    // What is still in the file reads on.
    const SampleBlock block = readFloats(*source, StandardITLog::kSpeed, 10, 8, got, next);
    ASSERT_EQ(got, 8u);
    EXPECT_EQ(sampleAsDouble(block.samples[0]), double(StandardITLog::speed(10)));
}

// A seek reads the file as a search and a block read do: cut under the
// reader, the seek into what went fails with the message and no crash, and
// seeks into what remains land and read on.
TEST_F(ITLogTest, ASeekIntoAFileCutUnderTheReaderFailsThatSeekOnly) {
    const uint64_t records = 20000;
    const std::string path = put("run.itlog", StandardITLog::bytes(true, records));
    SourcePtr source = openSource(path);
    ASSERT_TRUE(source->isOpen());
    ChannelSampleReader reader(source->channelByName(text("Load")), 256);
    ASSERT_TRUE(reader.seek(TimeValue(StandardITLog::timeNs(17000))));
    ASSERT_EQ(reader.position(), 17000u);
    EXPECT_TRUE(source->lastError().empty());

    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    reader.seek(TimeValue(StandardITLog::timeNs(15000) + 1));
    EXPECT_NE(utf8(source->lastError()).find("shorter than when it was opened"), std::string::npos)
        << utf8(source->lastError());
    for (const uint64_t i : {uint64_t(10), uint64_t(4000), uint64_t(9000)}) {
        ASSERT_TRUE(reader.seek(TimeValue(StandardITLog::timeNs(i))));
        ASSERT_EQ(reader.position(), i);
        for (uint64_t k = i; k < i + 300; ++k, reader.next())
            ASSERT_EQ(reader.currentValue().toDouble(), double(StandardITLog::load(k))) << "record " << k;
    }
}

TEST_F(ITLogTest, AnswersTheOperationsAnITLogDoesNotHave) {
    SourcePtr source = openSource(put("run7.itlog", StandardITLog::bytes(false, 100)));
    ASSERT_TRUE(source->isOpen());
    vorn::String name;
    source->displayName(name);
    EXPECT_EQ(utf8(name), "run7");
    EXPECT_TRUE(source->isStreamed());
    vorn::String error;
    EXPECT_FALSE(source->save(&error, text(folder.file("copy.itlog"))));
    EXPECT_EQ(utf8(error), "Cannot save ITLog files.");
    vorn::RCPtr<LoggerSetup> setup;
    EXPECT_THROW(source->createLoggerSetup(setup), vorn::Exception);
    LogDataSourceInfo info;
    source->fillInfo(info);
    EXPECT_EQ(info.channelCount, 60u);
    EXPECT_EQ(info.duration.count, StandardITLog::timeNs(99));
    EXPECT_EQ(info.lapMarkerKind, 32);
    // The channels: the three internal ones and one per column.
    EXPECT_TRUE(source->channelByName(text("Speed")));
    EXPECT_TRUE(source->channelByName(text("TimeHigh")));
    EXPECT_EQ(source->channels()->data.size(), 60u);

    source->close();
    uint32_t got = 5;
    uint64_t next = 0;
    readFloats(*source, StandardITLog::kSpeed, 0, 4, got, next);
    EXPECT_EQ(got, 0u);

    SourcePtr unopened(new LogDataSourceITLog(nullptr, formatSourceServices()));
    unopened->displayName(name);
    EXPECT_EQ(utf8(name), ".itlog");
    uint64_t index = 5;
    EXPECT_FALSE(unopened->indexAtTime(0, TimeValue(0), index));
    TimeValue t(9);
    unopened->timeAtIndex(t, 0, 0);
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(unopened->idleViews(), 1u);
}

}  // namespace
}  // namespace yev
