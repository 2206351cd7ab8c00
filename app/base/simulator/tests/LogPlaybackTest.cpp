/*
 * Follows a logger file from its records to values in the simulated ECU's memory. LogFileBuilder
 * writes the files, SimLogSource or the simulation opens them, and the usable outputs are bound to
 * the definition's channels by name. Playback turns the elapsed time into a sample index and
 * writes the raw sample at the bound address, under the channel's mask. The tests take these steps
 * one at a time, mostly without an event loop, and the last one reads a playing log through the
 * comms engine.
 */
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/LogDataSensor.h"
#include "app/base/simulator/SimLogSource.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/definition/Parameter.h"
#include "ecu/session/base/Corvane5.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vorncom {
namespace {

namespace fx = simfixture;
namespace lf = logfile;
using Bytes = std::vector<uint8_t>;

// A logger file built through the store: a processor, sensor records and
// outputs with their configuration and samples.
class LogFileBuilder {
public:
    // A value of 0 leaves the field out altogether, which is how a test gets a file without a
    // processor value. The bookmark taken at the end is where all later records are attached.
    explicit LogFileBuilder(uint16_t processorKind = 3, int32_t processorValue = 17) {
        s.gotoRoot();
        s.appendAndSelect(processorKind);
        if (processorValue != 0) s.setValue<int32_t>(lf::kProcessorValue, processorValue);
        processor = s.bookmarkCurrent();
    }

    // A sensor record of a kind; its bookmark.
    int sensor(uint16_t kind, const std::string& name, uint8_t shift = 0) {
        // Goes back to the processor first and leaves the cursor on the new record, so a caller
        // can add more fields through s right after the call.
        atProcessor();
        s.appendAndSelect(kind);
        s.setUtf16(lf::kName, vorn::String(name.c_str()));
        if (shift != 0) s.setValue<uint8_t>(lf::kShift, shift);
        return s.bookmarkCurrent();
    }
    // An output referring to a sensor record (or another output; 0: to
    // nothing); its configuration and samples when given.
    int output(const std::string& name, int target, int rateIndex, bool eightBit, const Bytes& samples,
               bool withConfiguration = true, bool excluded = false) {
        // Writes up to three records under the processor that belong together only by their equal
        // name: the output, its configuration and its samples. Leaving one out gives the
        // incomplete outputs that opening has to drop.
        atProcessor();
        s.appendAndSelect(lf::kOutputGroup);
        s.setUtf16(lf::kName, vorn::String(name.c_str()));
        s.setValue<uint8_t>(lf::kRateIndex, uint8_t(rateIndex));
        if (excluded) s.setValue<uint8_t>(lf::kExcluded, 1);
        if (target != 0) s.createReference(target, lf::kOutputReference);
        // Taken before the next records move the cursor, so that the result names the output
        // itself and can serve as the target of another output's reference.
        const int mark = s.bookmarkCurrent();
        if (withConfiguration) {
            atProcessor();
            s.appendAndSelect(lf::kConfigurationGroup);
            s.setUtf16(lf::kName, vorn::String(name.c_str()));
            s.setValue<uint8_t>(lf::kEightBitSamples, eightBit ? 1 : 0);
            s.setValue<uint8_t>(lf::kRateIndex, uint8_t(rateIndex));
        }
        // Empty samples write no data record at all, not a record without content.
        if (!samples.empty()) {
            atProcessor();
            s.appendAndSelect(lf::kDataGroup);
            s.setUtf16(lf::kName, vorn::String(name.c_str()));
            s.setData(samples);
        }
        return mark;
    }
    void save(const std::string& path) {
        const vorn::String target = vorn::String::FromUTF8(path.c_str());
        ASSERT_EQ(s.save(target), 0);
    }

    Corvane5::LegacySession s;

private:
    void atProcessor() { s.gotoBookmark(processor); }
    int processor = 0;
};

TEST(LogDataSensor, KindsConvertRawValues) {
    LogDataOutput output;
    LogDataSensorScalar scalar(&output);
    // The value is raw * factor + offset: 100 * 0.5 + 10 is 60.
    scalar.setLinear(0.5, 10);
    EXPECT_DOUBLE_EQ(scalar.value(100), 60.0);
    EXPECT_DOUBLE_EQ(scalar.maximum(), 65535.0);

    LogDataSensorFunction function(&output);
    // The points are given out of order on purpose: interpolation needs them sorted by x, and
    // setPoints sees to that.
    function.setPoints({{300, 3.0}, {100, 1.0}, {200, 2.0}});
    ASSERT_EQ(function.points().size(), 3u);
    EXPECT_EQ(function.points()[0].x, 100);
    EXPECT_EQ(function.points()[1].x, 200);
    EXPECT_EQ(function.points()[2].x, 300);

    LogDataSensorFunction line(&output);
    EXPECT_DOUBLE_EQ(line.value(5), 0.0) << "no points";
    // Between points the value is interpolated, so 50 gives 25; past the last point it stays at
    // 70. At the double x of 100 the first point wins and gives 50, while 120 already lies on the
    // flat part at 70.
    line.setPoints({{0, 0.0}, {100, 50.0}, {100, 70.0}, {150, 70.0}});
    struct Case {
        double raw, expected;
    };
    for (const Case& c : {Case{50, 25.0}, Case{0, 0.0}, Case{200, 70.0}, Case{120, 70.0}, Case{100, 50.0}})
        EXPECT_DOUBLE_EQ(line.value(c.raw), c.expected) << c.raw;
}

TEST(LogDataSensor, SettingsComeFromTheRecord) {
    LogFileBuilder file;
    const int e = file.sensor(lf::kScalarSensor, "e");
    file.s.setValue<double>(lf::kFactor, 2.0);
    file.s.setValue<double>(lf::kOffset, -1.0);
    file.s.setValue<double>(lf::kMaximum, 500.0);
    const int mask = file.sensor(lf::kBitmaskSensor, "mask", 3);
    file.s.setValue<uint16_t>(lf::kMask, 0x00F0);
    file.s.setValue<double>(lf::kFactor, 0.5);
    const int f = file.sensor(lf::kFunctionSensor, "f");
    // The larger x is written first, so the reads below also depend on sorting. gotoParent returns
    // to the sensor, or the next point would be nested in this one.
    for (auto [x, y] : {std::pair{200, 20.0}, std::pair{100, 10.0}}) {
        file.s.appendAndSelect(lf::kPointGroup);
        file.s.setValue<uint16_t>(lf::kPointX, uint16_t(x));
        file.s.setValue<double>(lf::kPointY, y);
        file.s.gotoParent();
    }
    file.s.appendAndSelect(lf::kPointGroup);  // a point without keys is (0, 0)
    const int other = file.sensor('x', "other");

    LogDataOutput output;
    // makeLogDataSensor reads the record under the cursor, so the bookmark has to be selected
    // before each call.
    auto at = [&](int mark) {
        file.s.gotoBookmark(mark);
        return makeLogDataSensor(file.s, &output);
    };
    const vorn::RCPtr<LogDataSensor> scalar = at(e);
    ASSERT_TRUE(scalar);
    EXPECT_DOUBLE_EQ(scalar->value(10), 19.0);
    EXPECT_DOUBLE_EQ(scalar->maximum(), 500.0);
    const vorn::RCPtr<LogDataSensor> bits = at(mask);
    ASSERT_TRUE(bits);
    EXPECT_EQ(bits->shift(), 3);
    // The mask keeps 0x30 of 0x1234, which is 48, and the factor makes it 24. The shift of 3 is
    // only reported by shift() and plays no part in value().
    EXPECT_DOUBLE_EQ(bits->value(0x1234), 0x30 * 0.5);
    const vorn::RCPtr<LogDataSensor> function = at(f);
    ASSERT_TRUE(function);
    EXPECT_DOUBLE_EQ(function->value(150), 15.0);
    // Lies between the point without keys at (0, 0) and (100, 10), which gives 5; without that
    // third point there would be nothing to interpolate from below 100.
    EXPECT_DOUBLE_EQ(function->value(50), 5.0);
    EXPECT_FALSE(at(other)) << "an unknown type character gives no sensor";
}

// The sample index is time / period, held at the last sample: with a period of 100, time 150 is
// index 1. Pairs of 16-bit samples have the high byte first and are shifted right, so 12 34 with a
// shift of 4 becomes 0x123. Without one whole sample the result is 0.
TEST(LogDataOutput, SamplesAtAPlaybackTime) {
    struct Case {
        const char* what;
        Bytes samples;
        bool eightBit;
        uint8_t shift;
        uint64_t time;
        uint16_t expected;
    };
    const Case cases[] = {
        {"8-bit at 0", {10, 20, 30}, true, 0, 0, 10},
        {"8-bit at 150", {10, 20, 30}, true, 0, 150, 20},
        {"8-bit from 200 on", {10, 20, 30}, true, 0, 200, 30},
        {"8-bit past the end", {10, 20, 30}, true, 0, 100000, 30},
        {"16-bit shifted", {0x12, 0x34}, false, 4, 0, 0x123},
        {"16-bit second pair", {0x00, 0x01, 0x00, 0x02}, false, 0, 100, 2},
        {"16-bit past the end, odd byte left out", {0x00, 0x01, 0x00, 0x02, 0x09}, false, 0, 900, 2},
        {"16-bit single byte", {0x12}, false, 0, 0, 0},
        {"no samples", {}, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        LogDataOutput output;
        output.period = 100;
        output.samples = c.samples;
        output.eightBitSamples = c.eightBit;
        auto* sensor = new LogDataSensorFunction(&output);
        // This first sensor has no shift. In the shifted case a second one follows it, which shows
        // that the last entry is the one that counts.
        output.sensors.emplace_back(sensor);
        if (c.shift) {
            // The last sensor gives the shift.
            LogFileBuilder file;
            // The builder leaves its cursor on this new record, so the sensor can be made from it
            // at once.
            file.sensor(lf::kScalarSensor, "s", c.shift);
            output.sensors.push_back(makeLogDataSensor(file.s, &output));
        }
        EXPECT_EQ(output.rawSample(c.time), c.expected) << c.what;
    }
    EXPECT_EQ(logSamplePeriod(6), 100u);
    EXPECT_EQ(logSamplePeriod(16), 300000u);
    // 16 is the last valid rate index. A period of 0 marks an unknown rate, and opening drops such
    // outputs.
    EXPECT_EQ(logSamplePeriod(17), 0u);
}

// Adds a one-byte channel with the mask 0x0F to the common definition, so that a write under a
// mask can be told from a plain one. The definition is declared before the simulation and so
// outlives it.
class LogPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        definition = fx::makeDefinition();
        auto masked = std::make_unique<Parameter>(definition.get(), vorn::String(L"Masked"), EcuDataRef{kMasked, 1, 0});
        masked->setBitMask(0x0F);
        definition->channels().append(std::move(masked));
        sim.setDefinition("COM", definition.get(), fx::protocol());
    }
    std::string path(const std::string& name) const { return folder.file(name); }
    vorn::String vpath(const std::string& name) const { return vorn::String::FromUTF8(path(name).c_str()); }
    uint8_t memory(uint32_t address) {
        uint8_t b = 0;
        sim.image().readRange(EcuDataRef{address, 1, 0}, &b);
        return b;
    }

    static constexpr uint32_t kMasked = 0x0060;
    vorn::testing_support::TempFolder folder{"playbacktest"};
    vorn::RefCountedGuardedPtr<Vyn> definition;
    EcuSimulation sim{0};
};

// Each output but the good ones lacks exactly one thing, and its name says which. A missing
// channel is no reason to drop an output, since channels only come into play with bind().
TEST_F(LogPlaybackTest, OpeningKeepsUsableOutputsAndBindsThemByName) {
    LogFileBuilder file(5);
    const int e = file.sensor(lf::kScalarSensor, "scale");
    const int x = file.sensor('x', "odd");
    file.output("Map Value", e, 6, false, {0x12, 0x34});
    file.output("No Channel", e, 6, true, {1});
    file.output("No Sensor", x, 6, true, {1});
    file.output("No Configuration", e, 6, true, {1}, false);
    file.output("No Data", e, 6, true, {});
    file.output("Excluded", e, 6, true, {1}, true, true);
    file.output("Rate 17", e, 17, true, {1});
    // A link to an output: its sensor and samples under the linking name.
    const int target = file.output("Target", e, 3, true, {7, 8});
    // Has a configuration but no samples of its own. It must still be kept, because the reference
    // leads to the sensor and the samples of the target.
    file.output("Stat Prog EE", target, 3, true, {});
    file.save(path("log.vlg"));

    SimLogSource source;
    ASSERT_TRUE(source.open(vpath("log.vlg")));
    EXPECT_EQ(source.processorKind(), 5);
    EXPECT_EQ(source.processorValue(), 17);
    std::vector<std::string> names;
    for (const auto& output : source.outputs()) names.emplace_back(output->name.utf8_str());
    EXPECT_EQ(names, (std::vector<std::string>{"Map Value", "No Channel", "Target", "Stat Prog EE"}));
    const auto& linked = *source.outputs()[3];
    EXPECT_EQ(linked.samples, (Bytes{7, 8}));
    // Rate index 3 stands for 10 ms per sample.
    EXPECT_EQ(linked.period, 10u);

    source.bind(definition.get());
    EXPECT_EQ(source.outputs()[0]->ref.address, fx::kMapValue);
    EXPECT_FALSE(source.outputs()[1]->isBound()) << "no channel of that name";
    EXPECT_EQ(source.outputs()[3]->ref.address, fx::kStatProgEE);
    EXPECT_EQ(source.rawSample(0, 0), 0x1234);
    // Four outputs were kept, so 4 is the first index past the end; it reads as 0 and is no error.
    EXPECT_EQ(source.rawSample(4, 0), 0) << "an index past the end";
}

TEST_F(LogPlaybackTest, ALinkBackToTheFirstOutputIsNotFollowed) {
    LogFileBuilder file;
    const int e = file.sensor(lf::kScalarSensor, "scale");
    file.output("Before", e, 6, true, {1});
    // An output that links to itself.
    const int self = file.output("Self", 0, 6, true, {2});
    // The reference is added afterwards because the output's own bookmark exists only once
    // output() has returned.
    file.s.gotoBookmark(self);
    ASSERT_TRUE(file.s.createReference(self, lf::kOutputReference));

    SimLogSource source;
    LogDataOutput output;
    file.s.gotoBookmark(self);
    // The third argument is the index of the output where the search began. The link leads
    // straight back to it, so the load gives up instead of going round for ever, and it leaves the
    // samples empty.
    EXPECT_FALSE(source.loadOutputData(file.s, output, file.s.index()));
    EXPECT_TRUE(output.samples.empty());
    // Index 1 is this output, as Before comes first with 0. A caller walking through the records
    // relies on the cursor being put back after a failure as well.
    EXPECT_EQ(file.s.current().index(), 1) << "the cursor is back on the output";
    uint16_t tid = 0;
    ASSERT_TRUE(file.s.typeId(tid));
    EXPECT_EQ(tid, lf::kOutputGroup);
}

// Each bad file fails for a reason of its own: no processor value, no output, an unknown processor
// kind, content that is no store document, and no file at all. None of them may replace the log
// that is already loaded.
TEST_F(LogPlaybackTest, OpenFailuresKeepTheLoadedLog) {
    LogFileBuilder good;
    good.output("Map Value", good.sensor(lf::kScalarSensor, "s"), 6, true, {1});
    good.save(path("good.vlg"));
    LogFileBuilder zero(3, 0);
    zero.output("Map Value", zero.sensor(lf::kScalarSensor, "s"), 6, true, {1});
    zero.save(path("zero.vlg"));
    LogFileBuilder empty;
    empty.sensor(lf::kScalarSensor, "s");
    empty.save(path("empty.vlg"));
    Corvane5::LegacySession nothing;
    nothing.gotoRoot();
    nothing.appendAndSelect(9);  // kind 9 is no processor
    nothing.setValue<int32_t>(lf::kProcessorValue, 1);
    ASSERT_EQ(nothing.save(vpath("kind9.vlg")), 0);
    folder.put("junk.vlg", "not a store document");

    ASSERT_TRUE(sim.openLog(vpath("good.vlg")));
    for (const char* bad : {"zero.vlg", "empty.vlg", "kind9.vlg", "junk.vlg", "missing.vlg"}) {
        EXPECT_FALSE(sim.openLog(vpath(bad))) << bad;
        EXPECT_EQ(sim.filePath(EcuSimulation::kPlaybackLog), vpath("good.vlg")) << bad;
        EXPECT_TRUE(sim.playLog()) << bad << ": the old log stays loaded";
        // Stops again, so that the next round's playLog() starts from the stopped state.
        sim.stopLog();
    }
    EcuSimulation fresh(0);
    EXPECT_FALSE(fresh.playLog()) << "nothing loaded";
}

TEST_F(LogPlaybackTest, TicksWriteSamplesUnderTheChannelMask) {
    LogFileBuilder file;
    const int e = file.sensor(lf::kScalarSensor, "s");
    // The old byte is 0xA0 and the mask 0x0F: the upper half A stays, the lower half comes from
    // 0x37, and the result is 0xA7. Each output has a single sample, so the time at which the tick
    // falls makes no difference.
    file.output("Masked", e, 0, true, {0x37});
    file.output("Map Value", e, 0, false, {0xAB, 0xCD});
    file.save(path("log.vlg"));
    const uint8_t before = 0xA0;
    sim.image().writeRange(EcuDataRef{kMasked, 1, 0}, &before);

    ASSERT_TRUE(sim.openLog(vpath("log.vlg")));
    // Opening a log does not start it; a tick before playLog() must leave the memory alone.
    sim.playbackTick();
    EXPECT_EQ(memory(kMasked), 0xA0) << "stopped: nothing written";
    ASSERT_TRUE(sim.playLog());
    // The tick writes when the clock shows a millisecond it has not
    // written yet; the first tick always does.
    sim.playbackTick();
    EXPECT_EQ(memory(kMasked), 0xA7) << "only the masked bits change";
    EXPECT_EQ(memory(fx::kMapValue), 0xAB);
    EXPECT_EQ(memory(fx::kMapValue + 1), 0xCD);
    EXPECT_TRUE(sim.isPlaying());
    sim.stopLog();
    EXPECT_FALSE(sim.isPlaying());
}

// The whole road: the comms engine reads the simulated ECU through the
// in-process port while a log plays.
TEST(LogPlaybackEndToEnd, APlayingLogMovesAValueReadThroughComms) {
    using namespace std::chrono_literals;
    vorn::testing_support::TempFolder folder("playbacke2e");
    LogFileBuilder file;
    Bytes ramp;
    // Each number is written high byte first, so 500 becomes 01 F4. At 20 ms a sample the ramp
    // rises for 10 seconds and holds no value twice, which lets two reads be compared.
    for (int i = 1; i <= 500; ++i) {
        ramp.push_back(uint8_t(i >> 8));
        ramp.push_back(uint8_t(i));
    }
    // 16-bit samples 1, 2, ... every 20 ms.
    file.output("Map Value", file.sensor(lf::kScalarSensor, "s"), 4, false, ramp);
    file.save(folder.file("ramp.vlg"));

    fx::RecordingMediator mediator;
    fx::SimRig rig(fx::makeDefinition(), mediator);
    ASSERT_EQ(rig.connect(), 0u);
    // The simulation is started on the side of the in-process port, so the test waits for the
    // starter to have it before it opens a log.
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return rig.starter.started() != nullptr; }, 10s));
    EcuSimulation* sim = rig.starter.started();
    ASSERT_TRUE(sim->openLog(vorn::String::FromUTF8(folder.file("ramp.vlg").c_str())));
    ASSERT_TRUE(sim->playLog());
    // Queues one read of two bytes and runs the event loop until the mediator has the answer under
    // that id. The bytes are joined high byte first, as playback wrote them; a timeout or a wrong
    // size gives -1, which isSample refuses.
    auto read = [&] {
        CommsMessage msg;
        msg.type = 2;
        msg.dataRef = EcuDataRef{fx::kMapValue, 2, 0};
        const uint64_t id = rig.engine->queueMessage(msg, -1, -1);
        if (!vorn::testing_support::runLoopUntil([&] { return mediator.finished(id); }, 10s)) return -1;
        const std::vector<uint8_t>& d = mediator.data[id];
        return d.size() == 2 ? d[0] << 8 | d[1] : -1;
    };
    // A read answered before the first tick still sees the memory's own
    // value; the samples follow.
    auto isSample = [](int value) { return value >= 1 && value <= 500; };
    // Both loops share this one deadline, so a log that never moves ends the test after about 10
    // seconds and leaves the checks below to fail.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    int first = read();
    while (!isSample(first) && std::chrono::steady_clock::now() < deadline) first = read();
    ASSERT_TRUE(isSample(first)) << first;
    int later = first;
    while (later == first && std::chrono::steady_clock::now() < deadline) later = read();
    EXPECT_GT(later, first);
    EXPECT_TRUE(isSample(later)) << later;
}

}  // namespace
}  // namespace vorncom
