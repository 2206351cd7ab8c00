#include "logdata/formats/StfChannels.h"

#include "ecu/session/base/StfIds.h"
#include "ecu/definition/Parameter.h"
#include "logdata/formats/StfFile.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace ids = vorncom::stf;
using vorn::String;
using yev::LogChannelInfo;
using yev::stf::File;

String pathOf(const vorn::testing_support::TempFolder& folder, const char* name) {
    return vorn::fromNativePath(folder.file(name));
}

// A QF7 document built item by item.
struct Doc {
    File file;
    Corvane5::Item logger;

    explicit Doc(uint32_t runTime = 1000) {
        file.ensureSession();
        logger = file.loggerItem();
        runTimeMs = runTime;
    }
    Corvane5::Item source(const char* name, int rateIndex = 3, uint8_t narrow = 0, uint16_t tid = ids::TID_SOURCE) {
        Corvane5::Item item = logger.appendChild(tid);
        item.setUtf16(ids::VID_NAME, String(name));
        if (rateIndex >= 0) {
            Corvane5::Item group = logger.appendChild(ids::TID_RATE_GROUP);
            group.setUtf16(ids::VID_NAME, String(name));
            group.setValue<uint8_t>(ids::VID_RATE_INDEX, uint8_t(rateIndex));
            group.setValue<uint8_t>(ids::VID_NARROW, narrow);
        }
        return item;
    }
    Corvane5::Item data(const char* name, const std::vector<uint8_t>& bytes) {
        Corvane5::Item item = logger.appendChild(ids::TID_DATA);
        item.setUtf16(ids::VID_NAME, String(name));
        item.setData(bytes);
        return item;
    }
    Corvane5::Item output(const char* name, const Corvane5::Item& from) {
        Corvane5::Item item = logger.appendChild(ids::TID_OUTPUT);
        item.setUtf16(ids::VID_NAME, String(name));
        if (from) item.createReference(ids::REF_SOURCE, ids::VID_NAME, from);
        return item;
    }
    // The items as built: the file's own model holds none of them.
    String save(const vorn::testing_support::TempFolder& folder, const char* name = "log.stf") {
        const String path = pathOf(folder, name);
        logger.setValue<uint32_t>(ids::VID_TIME_MS, runTimeMs);
        EXPECT_EQ(file.session()->save(path), 0);
        return path;
    }
    uint32_t runTimeMs;
};

std::vector<uint8_t> bytesOf(const File& file, const yev::stf::Source& source) {
    std::vector<uint8_t> out(source.byteCount());
    EXPECT_TRUE(source.readBytes(*file.session(), nullptr, 0, out.data(), uint32_t(out.size())));
    return out;
}

TEST(StfChannelsTest, SourcesOutputsAndSensorsReadBackStreamedAndInMemory) {
    vorn::testing_support::TempFolder folder;
    Doc doc;
    const Corvane5::Item rpm = doc.source("rpm");
    const Corvane5::Item speed = doc.source("speed", 2, 1);
    doc.data("rpm", {0x12, 0x34, 0x56, 0x78});
    doc.data("speed", {1, 2, 3});
    Corvane5::Item sensor = doc.logger.appendChild(ids::TID_SENSOR_SCALAR);
    sensor.setUtf16(ids::VID_NAME, String("speed scaling"));
    sensor.setValue<double>(ids::VID_FACTOR, 2.0);
    sensor.setValue<double>(ids::VID_OFFSET, 0.5);
    doc.output("RPM", rpm);
    Corvane5::Item speedOut = doc.output("Speed", speed);
    speedOut.setUtf16(ids::VID_UNITS, String("km/h"));
    speedOut.createReference(ids::REF_SENSOR, ids::VID_NAME, sensor);
    const String path = doc.save(folder);

    for (const bool streamed : {true, false}) {
        SCOPED_TRACE(streamed ? "streamed" : "in memory");
        File file;
        ASSERT_TRUE(file.open(path, streamed)) << file.errorText();
        EXPECT_EQ(file.isStreamed(), streamed);
        ASSERT_EQ(file.sourceCount(), 2u);
        ASSERT_EQ(file.outputCount(), 2u);
        const yev::stf::Source& s0 = *file.sources()[0];
        const yev::stf::Source& s1 = *file.sources()[1];
        EXPECT_EQ(s0.info()->name, String("rpm"));
        EXPECT_EQ(s0.info()->layout.rawSize, 2);
        EXPECT_EQ(s0.info()->sampleCount, 2u);
        EXPECT_EQ(s0.info()->rate, yev::SampleRate::fromMilliseconds(10));
        // Logged values are big-endian unless the element type says otherwise.
        EXPECT_TRUE(s0.info()->flag(LogChannelInfo::ByteSwapped));
        EXPECT_EQ(s1.info()->layout.rawSize, 1);
        EXPECT_EQ(s1.info()->sampleCount, 3u);
        EXPECT_EQ(bytesOf(file, s0), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
        EXPECT_EQ(bytesOf(file, s1), (std::vector<uint8_t>{1, 2, 3}));

        yev::stf::Output& out0 = *file.outputs()[0];
        yev::stf::Output& out1 = *file.outputs()[1];
        EXPECT_EQ(out0.dataSource(), &s0);
        EXPECT_EQ(out1.dataSource(), &s1);
        EXPECT_EQ(out1.info()->currentSource().get(), s1.info().get());
        EXPECT_EQ(out1.info()->layout.rawSize, 1);
        EXPECT_EQ(out1.info()->sampleCount, 3u);
        EXPECT_EQ(out1.info()->fileUnits.toString(), String("km/h"));
        ASSERT_TRUE(out1.info()->sensorInfoRef());
        EXPECT_DOUBLE_EQ(out1.info()->sensorInfoRef()->realValue(10.0), 20.5);
        EXPECT_FALSE(out0.info()->sensorInfoRef());
        EXPECT_EQ(file.notes().value(String("notes/main/log/total_samples")), String("5"));
    }
}

TEST(StfChannelsTest, DataItemsGoToSourcesOfTheirNameInDocumentOrder) {
    vorn::testing_support::TempFolder folder;
    Doc doc;
    doc.source("a");
    doc.source("a");
    doc.data("a", {1, 1});
    doc.data("a", {2, 2, 2, 2});
    doc.data("a", {3, 3, 3, 3, 3, 3});
    const String path = doc.save(folder);
    File file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    ASSERT_EQ(file.sourceCount(), 2u);
    EXPECT_EQ(bytesOf(file, *file.sources()[0]), (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(bytesOf(file, *file.sources()[1]), (std::vector<uint8_t>{2, 2, 2, 2}));
}

TEST(StfChannelsTest, FixedRateBlocksAreCappedByTheRunTimeAndNeverGrow) {
    vorn::testing_support::TempFolder folder;
    Doc doc(1000);
    doc.source("long");   // 10 ms
    doc.source("short");  // 10 ms
    doc.source("variable", -1);
    doc.data("long", std::vector<uint8_t>(600, 7));
    doc.data("short", std::vector<uint8_t>(100, 7));
    doc.data("variable", std::vector<uint8_t>(1001, 7));
    const String path = doc.save(folder);
    File file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    ASSERT_EQ(file.sourceCount(), 3u);
    EXPECT_EQ(file.sources()[0]->elementCount(), 100u);
    EXPECT_EQ(file.sources()[0]->byteCount(), 200u);
    EXPECT_EQ(file.sources()[1]->elementCount(), 50u);
    // An odd byte count leaves the last byte outside every element.
    EXPECT_EQ(file.sources()[2]->elementCount(), 500u);
}

// A time item under the logger: raw times of rawSize bytes, scaled.
Corvane5::Item timeItem(Doc& doc, uint8_t rawSize, const std::vector<uint8_t>& raw, int32_t indexType = 0) {
    Corvane5::Item item = doc.logger.appendChild(249);
    item.setUtf16(ids::VID_NAME, String("times"));
    item.setValue<uint8_t>(ids::VID_BYTE_LENGTH, rawSize);
    if (indexType != 0) item.setValue<int32_t>(ids::VID_TIME_INDEX_TYPE, indexType);
    Corvane5::Item scaling = item.appendChild(ids::TID_TIME_INDEX);
    scaling.setValue<int64_t>(ids::VID_TIME_SCALE_NUM, 1);
    scaling.setValue<int64_t>(ids::VID_TIME_SCALE_DEN, 1000);
    scaling.setValue<int64_t>(ids::VID_TIME_OFFSET_NUM, 0);
    scaling.setValue<int64_t>(ids::VID_TIME_OFFSET_DEN, 1);
    Corvane5::Item data = item.appendChild(ids::TID_DATA);
    data.setData(raw);
    return item;
}

TEST(StfChannelsTest, TimeSourcesTurnRawTimesOfAnyWidthIntoNanoseconds) {
    vorn::testing_support::TempFolder folder;
    Doc doc;
    // 10, 20 and 30 ms in three-byte little-endian raw times.
    const Corvane5::Item times = timeItem(doc, 3, {10, 0, 0, 20, 0, 0, 30, 0, 0});
    Corvane5::Item a = doc.source("a", -1);
    Corvane5::Item b = doc.source("b", -1);
    a.createReference(ids::REF_TIME_SOURCE, ids::VID_NAME, times);
    b.createReference(ids::REF_TIME_SOURCE, ids::VID_NAME, times);
    doc.data("a", {0, 1, 0, 2, 0, 3});
    doc.data("b", {0, 1, 0, 2, 0, 3});
    const String path = doc.save(folder);

    for (const bool streamed : {true, false}) {
        SCOPED_TRACE(streamed ? "streamed" : "in memory");
        File file;
        ASSERT_TRUE(file.open(path, streamed)) << file.errorText();
        ASSERT_EQ(file.sourceCount(), 2u);
        ASSERT_EQ(file.timeSources().size(), 1u);
        const yev::stf::TimeSource* ts = file.sources()[0]->timeSource();
        ASSERT_NE(ts, nullptr);
        EXPECT_EQ(file.sources()[1]->timeSource(), ts);
        ASSERT_EQ(ts->elementCount(), 3u);
        yev::TimeValue out[3];
        ASSERT_TRUE(ts->readTimes(0, out, 3, nullptr));
        EXPECT_EQ(out[0].count, 10'000'000);
        EXPECT_EQ(out[1].count, 20'000'000);
        EXPECT_EQ(out[2].count, 30'000'000);
        EXPECT_EQ(ts->timeAt(99, nullptr).count, 30'000'000);

        const struct {
            int64_t ms;
            uint64_t index;
        } lookups[] = {{5, 0}, {10, 0}, {20, 1}, {25, 1}, {30, 2}, {100, 2}};
        for (const auto& l : lookups) {
            uint64_t index = 99;
            ASSERT_TRUE(ts->indexAtTime(index, yev::TimeValue(l.ms * 1'000'000), nullptr));
            EXPECT_EQ(index, l.index) << l.ms << " ms";
        }
    }

    // 01 02 03 is 197121 thousandths of a second.
    File file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    const uint8_t raw[3] = {1, 2, 3};
    yev::TimeValue t;
    file.timeSources()[0]->convert(&t, 1, raw);
    EXPECT_EQ(t.count, 197'121'000'000);
}

TEST(StfChannelsTest, TimeItemsThatCannotBeReadLeaveTheirSourcesWithoutTimes) {
    const struct {
        uint8_t rawSize;
        int32_t indexType;
        const char* error;
    } cases[] = {{2, 1, "Unsupported time index type"},
                 {9, 0, "Raw sample size cannot exceed 64bits for time channels"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        vorn::testing_support::TempFolder folder;
        Doc doc;
        const Corvane5::Item times = timeItem(doc, c.rawSize, std::vector<uint8_t>(18, 1), c.indexType);
        Corvane5::Item a = doc.source("a", -1);
        a.createReference(ids::REF_TIME_SOURCE, ids::VID_NAME, times);
        doc.data("a", {0, 1, 0, 2});
        const String path = doc.save(folder);
        File file;
        ASSERT_TRUE(file.open(path)) << file.errorText();
        const yev::stf::TimeSource* ts = file.sources()[0]->timeSource();
        ASSERT_NE(ts, nullptr);
        EXPECT_EQ(ts->info()->errorText, String(c.error));
        EXPECT_EQ(ts->elementCount(), 0u);
        uint64_t index = 0;
        EXPECT_FALSE(ts->indexAtTime(index, yev::TimeValue(0), nullptr));
        const uint8_t raw[9] = {};
        yev::TimeValue t;
        if (c.rawSize > 8) {
            EXPECT_THROW(ts->convert(&t, 1, raw), vorn::Exception);
        }
    }
}

TEST(StfChannelsTest, DisplaySourcesWithoutRateAreVariableAndMultiplexingIsOneLevel) {
    vorn::testing_support::TempFolder folder;
    Doc doc;
    doc.source("burst", -1, 0, ids::TID_DISPLAY_SOURCE_E);
    Corvane5::Item parent = doc.source("parent");
    Corvane5::Item child = parent.appendChild(ids::TID_MULTIPLEX);
    child.setUtf16(ids::VID_NAME, String("child"));
    Corvane5::Item grandchild = child.appendChild(ids::TID_MULTIPLEX);
    grandchild.setUtf16(ids::VID_NAME, String("grandchild"));
    Corvane5::Item unnamed = doc.logger.appendChild(ids::TID_SOURCE);
    unnamed.setValue<uint16_t>(ids::VID_COMCODE, 5);
    const String path = doc.save(folder);
    File file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    std::vector<String> names;
    for (const auto& source : file.sources()) names.push_back(source->info()->name);
    EXPECT_EQ(names, (std::vector<String>{String("parent"), String("child"), String("burst")}));
    EXPECT_EQ(file.sources()[2]->info()->rate.kind(), yev::SampleRate::Variable);
    EXPECT_EQ(file.sources()[1]->path().size(), 3u);
    EXPECT_EQ(file.sources()[1]->item(*file.session()).getUtf16(ids::VID_NAME), String("child"));
}

TEST(StfChannelsTest, FormulaTemplatesNameTheInputsByReference) {
    const std::vector<std::pair<int, String>> inputs = {{1, String("RPM")}, {2, String("Speed")}};
    const struct {
        const char* formula;
        const char* expected;
    } cases[] = {{"($0 + $1) / 2", "(RPM + Speed) / 2"}, {"$ 1", "$ 1"}, {"x$5y", "xy"}, {"$", "$"}, {"$1$0", "SpeedRPM"}};
    for (const auto& c : cases)
        EXPECT_EQ(yev::stf::expandFormulaTemplate(String(c.formula), inputs), String(c.expected)) << c.formula;
}

TEST(StfChannelsTest, MathsFunctionOutputsOwnTheirValues) {
    vorn::testing_support::TempFolder folder;
    Doc doc;
    Corvane5::Item rpm = doc.source("rpm");
    Corvane5::Item speed = doc.source("speed");
    Corvane5::Item rpmOut = doc.output("RPM", rpm);
    Corvane5::Item speedOut = doc.output("Speed", speed);
    Corvane5::Item maths = doc.logger.appendChild(ids::TID_MATHS);
    maths.setUtf16(ids::VID_NAME, String("mean"));
    maths.setUtf16(ids::VID_MATH_FUNCTION, String("($0 + $1) / 2"));
    maths.setValue<double>(ids::VID_MIN, 100.0);
    maths.setValue<double>(ids::VID_MAX, 10.0);
    Corvane5::Item mean = doc.output("Mean", Corvane5::Item());
    mean.createReference(1, ids::VID_NAME, rpmOut);
    mean.createReference(2, ids::VID_NAME, speedOut);
    mean.createReference(ids::REF_SENSOR, ids::VID_NAME, maths);
    const String path = doc.save(folder);
    File file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    ASSERT_EQ(file.outputCount(), 3u);
    const LogChannelInfo& d = *file.outputs()[2]->info();
    EXPECT_EQ(d.script, String("(RPM + Speed) / 2"));
    EXPECT_TRUE(d.flag(LogChannelInfo::OwnData));
    EXPECT_FALSE(d.flag(LogChannelInfo::FieldDecode));
    EXPECT_EQ(d.layout.rawType, 72);
    EXPECT_EQ(d.layout.rawSize, 8);
    EXPECT_FALSE(d.currentSource());
    EXPECT_DOUBLE_EQ(d.range.low, 10.0);
    EXPECT_DOUBLE_EQ(d.range.high, 100.0);
    EXPECT_EQ(file.outputs()[2]->dataSource(), nullptr);
}

TEST(StfChannelsTest, OutputsThatFeedEachOtherLinkOnlyOnce) {
    vorn::testing_support::TempFolder folder;
    Doc doc;
    Corvane5::Item first = doc.output("first", Corvane5::Item());
    Corvane5::Item second = doc.output("second", first);
    first.createReference(ids::REF_SOURCE, ids::VID_NAME, second);
    const String path = doc.save(folder);
    File file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    ASSERT_EQ(file.outputCount(), 2u);
    EXPECT_EQ(file.outputs()[0]->sourceChannel(), file.outputs()[1].get());
    EXPECT_EQ(file.outputs()[1]->sourceChannel(), nullptr);
}

TEST(StfChannelsTest, FieldSettingsOfOutputsAndTheirConcealedForms) {
    const struct {
        const char* name;
        int endian;        // -1 absent
        int hiddenEndian;  // -1 absent
        uint32_t byteMask;
        yev::Endian expected;
        bool concealed;
        int32_t rawType;
    } cases[] = {
        {"none", -1, -1, 0, yev::Endian::NotSet, false, 2},
        {"swap", 0, -1, 0, yev::Endian::Swap, false, 2},
        {"retain", 1, -1, 0, yev::Endian::Retain, false, 2},
        {"hidden swap", 1, 0, 0, yev::Endian::Swap, true, 2},
        {"masked", -1, -1, 0x0B, yev::Endian::NotSet, false, 0x8003},
    };
    vorn::testing_support::TempFolder folder;
    Doc doc;
    for (const auto& c : cases) {
        Corvane5::Item out = doc.output(c.name, Corvane5::Item());
        if (c.endian >= 0) out.setValue<uint8_t>(ids::VID_ENDIAN, uint8_t(c.endian));
        if (c.hiddenEndian >= 0) out.setValue<uint8_t>(ids::VID_HIDDEN_ENDIAN, uint8_t(c.hiddenEndian));
        if (c.byteMask) out.setValue<uint32_t>(ids::VID_BYTE_MASK, c.byteMask);
    }
    const String path = doc.save(folder);
    File file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    ASSERT_EQ(file.outputCount(), std::size(cases));
    for (size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        const LogChannelInfo& d = *file.outputs()[k]->info();
        EXPECT_EQ(d.layout.endian, c.expected) << c.name;
        EXPECT_EQ(d.flag(LogChannelInfo::Concealed), c.concealed) << c.name;
        EXPECT_EQ(d.layout.rawType, c.rawType) << c.name;
    }
    EXPECT_EQ(file.outputs()[4]->info()->layout.rawSize, 3);

    // A concealed field is written back as it was stored.
    const String copy = pathOf(folder, "copy.stf");
    ASSERT_TRUE(file.save(copy)) << file.errorText();
    File again;
    ASSERT_TRUE(again.open(copy)) << again.errorText();
    const Corvane5::Item hidden = again.outputs()[3]->item(*again.session());
    EXPECT_EQ(hidden.getValue<uint8_t>(ids::VID_ENDIAN, uint8_t(9)), 1);
    EXPECT_EQ(hidden.getValue<uint8_t>(ids::VID_HIDDEN_ENDIAN, uint8_t(9)), 0);
    EXPECT_EQ(again.outputs()[1]->info()->layout.endian, yev::Endian::Swap);
    EXPECT_EQ(again.outputs()[4]->info()->layout.rawType, 0x8003);
}

TEST(StfChannelsTest, ASavedModelReadsBackWithItsLinksAndRateGroups) {
    vorn::testing_support::TempFolder folder;
    String path;
    {
        Doc doc;
        Corvane5::Item rpm = doc.source("rpm", 4);
        doc.data("rpm", {0, 1, 0, 2, 0, 3});
        Corvane5::Item out = doc.output("RPM", rpm);
        doc.output("RPM copy", out);
        path = doc.save(folder);
    }
    File file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    const String copy = pathOf(folder, "copy.stf");
    ASSERT_TRUE(file.save(copy)) << file.errorText();
    File again;
    ASSERT_TRUE(again.open(copy)) << again.errorText();
    ASSERT_EQ(again.sourceCount(), 1u);
    ASSERT_EQ(again.outputCount(), 2u);
    EXPECT_EQ(again.sources()[0]->info()->rate, yev::SampleRate::fromMilliseconds(20));
    EXPECT_EQ(again.sources()[0]->info()->channelId, file.sources()[0]->info()->channelId);
    EXPECT_EQ(again.outputs()[0]->dataSource(), again.sources()[0].get());
    EXPECT_EQ(again.outputs()[1]->sourceChannel(), again.outputs()[0].get());
    EXPECT_EQ(again.outputs()[1]->info()->sampleCount, 3u);
    EXPECT_EQ(again.loggerItem().childCount(ids::TID_RATE_GROUP), 1u);
    const Corvane5::Item outItem = again.outputs()[0]->item(*again.session());
    EXPECT_EQ(outItem.reference(ids::REF_RATE_GROUP).getUtf16(ids::VID_NAME), String("rpm"));
}

TEST(StfChannelsTest, AnOutputWithAnUnknownRateOpensNothing) {
    vorn::testing_support::TempFolder folder;
    Doc doc;
    doc.source("rpm");
    Corvane5::Item out = doc.output("RPM", Corvane5::Item());
    out.setValue<int32_t>(ids::VID_RATE_US, -7);
    const String path = doc.save(folder);
    File file;
    EXPECT_FALSE(file.open(path));
    EXPECT_EQ(file.errorText(), String("Unknown log rate -7"));
    EXPECT_EQ(file.session(), nullptr);
    EXPECT_EQ(file.sourceCount(), 0u);
}

}  // namespace

namespace {

// Two 10 ms sources of 300 elements whose values are their indexes, an
// output each, and run records at 0.5, 1.5 and 2.5 s.
String trimFixture(const vorn::testing_support::TempFolder& folder) {
    Doc doc(3000);
    for (const char* name : {"a", "b"}) {
        Corvane5::Item source = doc.source(name);
        std::vector<uint8_t> bytes;
        for (int k = 0; k < 300; ++k) {
            bytes.push_back(uint8_t(k >> 8));
            bytes.push_back(uint8_t(k));
        }
        doc.data(name, bytes);
        doc.output(String(name).Upper().utf8_str(), source);
    }
    for (const uint32_t ms : {500u, 1500u, 2500u}) {
        Corvane5::Item marker = doc.logger.appendChild(ids::TID_RUN_RECORD);
        yev::stf::RunRecord record;
        record.timeMs = ms;
        record.kind = 42;
        yev::stf::writeRunRecord(marker, record);
    }
    return doc.save(folder, "full.stf");
}

int firstValue(const File& file) {
    const std::vector<uint8_t> bytes = bytesOf(file, *file.sources()[0]);
    return bytes.size() >= 2 ? bytes[0] << 8 | bytes[1] : -1;
}

}  // namespace

TEST(StfChannelsTest, TrimKeepsTheNamedChannelsOnPeriodBoundaries) {
    vorn::testing_support::TempFolder folder;
    const String full = trimFixture(folder);
    File file;
    ASSERT_TRUE(file.open(full)) << file.errorText();
    File::TrimRequest request;
    request.channels = {String("A")};
    request.start = 1'234'000'000;
    request.end = 2'000'000'000;
    request.targetPath = pathOf(folder, "trimmed.stf");
    request.processingText = String("trimmed");
    std::vector<double> steps;
    const uint8_t running = 1;
    ASSERT_TRUE(file.trim(request, [&](double f) { steps.push_back(f); }, &running)) << file.errorText();
    ASSERT_FALSE(steps.empty());
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_DOUBLE_EQ(steps.back(), 1.0);

    File trimmed;
    ASSERT_TRUE(trimmed.open(request.targetPath)) << trimmed.errorText();
    ASSERT_EQ(trimmed.sourceCount(), 1u);
    ASSERT_EQ(trimmed.outputCount(), 1u);
    EXPECT_EQ(trimmed.outputs()[0]->info()->name, String("A"));
    // From 1230 ms, the period boundary at or before the start, to 2000 ms.
    EXPECT_EQ(firstValue(trimmed), 123);
    // Elements 123 to 200 are stored; the run time of 770 ms covers 77.
    EXPECT_EQ(trimmed.sources()[0]->byteCount(), 77u * 2);
    EXPECT_EQ(trimmed.runTimeMs(), 770u);
    EXPECT_EQ(trimmed.processingText(), String("trimmed"));
    ASSERT_EQ(trimmed.runRecords().size(), 1u);
    EXPECT_EQ(trimmed.runRecords()[0].timeMs, 270u);
    // The original is untouched.
    File again;
    ASSERT_TRUE(again.open(full)) << again.errorText();
    EXPECT_EQ(again.sources()[0]->elementCount(), 300u);

    request.start = -5'000'000;
    request.targetPath = pathOf(folder, "from-start.stf");
    ASSERT_TRUE(file.trim(request, nullptr, nullptr)) << file.errorText();
    File fromStart;
    ASSERT_TRUE(fromStart.open(request.targetPath)) << fromStart.errorText();
    EXPECT_EQ(firstValue(fromStart), 0);

    const uint8_t stop = 0;
    request.targetPath = pathOf(folder, "stopped.stf");
    EXPECT_FALSE(file.trim(request, nullptr, &stop));
    EXPECT_FALSE(std::filesystem::exists(folder.file("stopped.stf")));
}

TEST(StfChannelsTest, ATemplateKeepsTheChannelsWithoutDataOrRunRecords) {
    vorn::testing_support::TempFolder folder;
    const String full = trimFixture(folder);
    File file;
    ASSERT_TRUE(file.openTemplate(full)) << file.errorText();
    EXPECT_EQ(file.sourceCount(), 2u);
    EXPECT_EQ(file.outputCount(), 2u);
    EXPECT_FALSE(file.hasData());
    EXPECT_FALSE(file.sources()[0]->hasData());
    EXPECT_TRUE(file.runRecords().empty());
    EXPECT_EQ(file.runTimeMs(), 0u);
    EXPECT_FALSE(file.isStreamed());
    EXPECT_EQ(file.loggerItem().childCount(ids::TID_DATA), 0u);
    EXPECT_EQ(file.loggerItem().childCount(ids::TID_RUN_RECORD), 0u);

    File none;
    const String missing = pathOf(folder, "missing.stf");
    EXPECT_FALSE(none.openTemplate(missing));
    EXPECT_EQ(none.session(), nullptr);
}

TEST(StfChannelsTest, ExtractedSetupsDropTheDataOfSetupItems) {
    vorn::testing_support::TempFolder folder;
    Doc doc;
    Corvane5::Item setup = doc.file.session()->root().appendChild(170);
    Corvane5::Item part = setup.appendChild(171);
    Corvane5::Item text = part.appendChild(ids::TID_DATA);
    const uint8_t bytes[3] = {1, 2, 3};
    text.setData(bytes, 3);
    text.setUtf16(ids::VID_NAME, String("kept"));
    const String path = doc.save(folder);
    File file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    File target;
    ASSERT_TRUE(file.extractSetup(target)) << target.errorText();
    const Corvane5::Item copied = target.session()->root().firstChild(170).firstChild(171).firstChild(ids::TID_DATA);
    ASSERT_TRUE(copied);
    EXPECT_FALSE(copied.hasValue(ids::VID_DATA));
    EXPECT_EQ(copied.getUtf16(ids::VID_NAME), String("kept"));
}

namespace {

// A definition with two objects over the byte 0x1A2B and one elsewhere.
vorn::RefCountedGuardedPtr<vorncom::Vyn> parameterDefinition() {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn(new vorncom::Vyn);
    vyn->channels().append(std::make_unique<vorncom::Parameter>(vyn.get(), String(L"Boost"),
                                                                vorncom::EcuDataRef{0x1A2A, 2, 0}));
    vyn->channels().append(std::make_unique<vorncom::Parameter>(vyn.get(), String(L"Boost low"),
                                                                vorncom::EcuDataRef{0x1A2B, 1, 0}));
    vyn->channels().append(std::make_unique<vorncom::Parameter>(vyn.get(), String(L"Elsewhere"),
                                                                vorncom::EcuDataRef{0x0200, 2, 0}));
    return vyn;
}

}  // namespace

TEST(StfChannelsTest, ParameterOutputsGiveAGeneratedScalarPerOverlappingObject) {
    vorn::testing_support::TempFolder folder;
    Doc doc;
    Corvane5::Item identity = doc.file.session()->root().appendChild(ids::TID_IDENTITY);
    identity.setUtf16(ids::VID_NAME, String("ECU-A"));
    identity.setVersion(String("1.00 "));
    Corvane5::Item source = doc.source("raw");
    doc.data("raw", {1, 2, 3, 4});
    doc.output("Param_0x1A2B", source);
    doc.output("Param_0x1A2B5", source);
    const String path = doc.save(folder);

    const vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = parameterDefinition();
    int asked = 0;
    File file;
    file.setDefinitionFinder([&](const vorncom::EcuIdentity&) {
        ++asked;
        return definition;
    });
    ASSERT_TRUE(file.open(path)) << file.errorText();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(file.outputCount(), 4u);
    const LogChannelInfo& param = *file.outputs()[0]->info();
    EXPECT_FALSE(param.flag(LogChannelInfo::LoggerFlag));
    EXPECT_FALSE(param.sensorInfoRef());
    // The generated scalars follow the output they come from; five digits
    // make none.
    EXPECT_TRUE(file.outputs()[3]->info()->flag(LogChannelInfo::LoggerFlag));
    EXPECT_EQ(file.outputs()[3]->info()->name, String("Param_0x1A2B5"));
    const char* names[] = {"Boost", "Boost low"};
    for (size_t k = 0; k < 2; ++k) {
        yev::stf::Output& generated = *file.outputs()[1 + k];
        EXPECT_EQ(generated.info()->name, String(names[k]));
        EXPECT_EQ(generated.sourceChannel(), file.outputs()[0].get());
        EXPECT_EQ(generated.dataSource(), file.sources()[0].get());
        EXPECT_TRUE(generated.info()->flag(LogChannelInfo::LoggerFlag));
        const auto* sensor = dynamic_cast<const yev::LogSensorInformation*>(generated.info()->sensorInfoRef().get());
        ASSERT_NE(sensor, nullptr);
        EXPECT_TRUE(sensor->name.EndsWith(String(" Generated Scalar"))) << sensor->name;
    }

    // Without a definition the output stays as stored.
    File plain;
    ASSERT_TRUE(plain.open(path)) << plain.errorText();
    EXPECT_EQ(plain.outputCount(), 2u);
    EXPECT_TRUE(plain.outputs()[0]->info()->flag(LogChannelInfo::LoggerFlag));
}
