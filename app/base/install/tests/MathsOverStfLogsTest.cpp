// The maths over STF logs opened as log files: channels of two rates in one
// expression, metres read in kilometres, a second log's layer aligned by
// time and by distance, and a layer that has no distance channel.

#include "ecu/session/base/StfIds.h"
#include "framework/core/TextConversion.h"
#include "framework/services/units/Units.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/formats/LogDataSourceStf.h"
#include "logdata/formats/LogFileTypes.h"
#include "logdata/formats/StfFile.h"
#include "logdata/maths/MathCompiler.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace yev {
namespace {

namespace ids = vorncom::stf;
using vorn::String;

struct Channel {
    const char* name;
    int rateIndex;  // 0: 1 ms, 3: 10 ms
    std::vector<uint16_t> values;
    const char* units = "";
    uint8_t interpolation = 0;  // 0 hold, 1 linear
};

// A QF7 log of 16-bit channels, high byte first, without scaling.
std::string writeLog(const vorn::testing_support::TempFolder& folder, const char* name,
                     const std::vector<Channel>& channels) {
    stf::File file;
    file.ensureSession();
    Corvane5::Item logger = file.loggerItem();
    for (const Channel& c : channels) {
        Corvane5::Item source = logger.appendChild(ids::TID_SOURCE);
        source.setUtf16(ids::VID_NAME, String(c.name));
        Corvane5::Item group = logger.appendChild(ids::TID_RATE_GROUP);
        group.setUtf16(ids::VID_NAME, String(c.name));
        group.setValue<uint8_t>(ids::VID_RATE_INDEX, uint8_t(c.rateIndex));
        std::vector<uint8_t> bytes;
        for (const uint16_t v : c.values) {
            bytes.push_back(uint8_t(v >> 8));
            bytes.push_back(uint8_t(v));
        }
        Corvane5::Item data = logger.appendChild(ids::TID_DATA);
        data.setUtf16(ids::VID_NAME, String(c.name));
        data.setData(bytes);
        Corvane5::Item output = logger.appendChild(ids::TID_OUTPUT);
        output.setUtf16(ids::VID_NAME, String(c.name));
        output.setUtf16(ids::VID_UNITS, String(c.units));
        output.setValue<uint8_t>(ids::VID_INTERPOLATION, c.interpolation);
        output.createReference(ids::REF_SOURCE, ids::VID_NAME, source);
    }
    logger.setValue<uint32_t>(ids::VID_TIME_MS, 1000);
    const std::string path = folder.file(name);
    EXPECT_EQ(file.session()->save(String(wxString::FromUTF8(path.c_str()))), 0);
    return path;
}

class LoadRecorder : public vorn::GuardedObject, public vorn::EventHandler<events::LogLoaded> {
public:
    void handle(const events::LogLoaded& e) override {
        ++loads;
        success = e.success;
    }
    int loads = 0;
    bool success = false;
};

class OpenGate : public LogAccessGate {
public:
    bool isProtected(SetupAclInterface& acl) override { return acl.isProtected(); }
    bool hasRight(SetupAclInterface& acl, const std::string& right) override { return acl.hasRight(right); }
    bool requestRight(SetupAclInterface&, const std::string&, const String&) override { return false; }
};

struct OpenLog {
    LoadRecorder recorder;
    vorn::RCPtr<LogFile> file;
    ~OpenLog() {
        if (file) file->close();
    }
};

class MathsOverStfLogs : public ::testing::Test {
protected:
    void SetUp() override {
        registerLogFormats();
        setStoreLogClassifier([](const String&) { return LogTypeCode::StoreLog; });
        setLogAccessGate(&gate);
    }
    void TearDown() override {
        setLogAccessGate(nullptr);
        setStoreLogClassifier({});
        for (const int code : kStfTypeCodes) registerLogDataSource(code, {});
        setLogTypeDetector({});
    }
    void open(OpenLog& log, const std::string& path) {
        log.file = vorn::RCPtr<LogFile>(new LogFile(vorn::RefCountedGuardedPtr<LogFile>()));
        log.file->setFileName(String(wxString::FromUTF8(path.c_str())));
        log.file->addEventHandler(&log.recorder);
        log.file->open();
        ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return log.recorder.loads > 0; }));
        ASSERT_TRUE(log.recorder.success);
    }
    static MathLayerContext layerOf(OpenLog& log, const char* distance = nullptr) {
        MathLayerContext layer;
        layer.source = LogDataSourcePtr(log.file->dataSource());
        if (distance) layer.distance = log.file->findChannel(String(distance));
        return layer;
    }

    struct Outcome {
        std::vector<double> values;
        std::string error;
    };
    static Outcome run(const char* text, const std::vector<MathLayerContext>& layers, uint32_t lanes,
                       bool byDistance = false) {
        Outcome out;
        MathInfoPtr catalogue(new MathInfo());
        catalogue->units = std::make_shared<vorn::units::UnitsModel>(vorn::units::builtInUnits());
        try {
            auto p = std::make_unique<MathProgram>(catalogue);
            p->setDistanceAligned(byDistance);
            const MathCompileResult compiled = compileMaths(String(text), *p, nullptr, catalogue);
            if (!compiled.ok) {
                out.error = vorn::toUtf8(compiled.message);
                return out;
            }
            if (!p->link(layers)) {
                out.error = "link failed";
                return out;
            }
            const MathValueBlock block = MathVM().run(*p, lanes);
            for (uint32_t i = 0; i < block.count; ++i) out.values.push_back(block.lanes[i].real());
        } catch (const MathVMException& e) {
            out.error = vorn::toUtf8(e.message());
        }
        return out;
    }

    vorn::testing_support::TempFolder folder{"maths-stf"};
    OpenGate gate;
};

TEST_F(MathsOverStfLogs, MixedRatesReadTheSlowerChannelAtTheFasterOnesTimes) {
    std::vector<uint16_t> fast(40), slow(4);
    for (uint16_t i = 0; i < 40; ++i) fast[i] = uint16_t(i * 3);
    for (uint16_t k = 0; k < 4; ++k) slow[k] = uint16_t(1000 + 100 * k);
    OpenLog log;
    open(log, writeLog(folder, "rates.stf", {{"fast", 0, fast}, {"slow", 3, slow}}));
    const Outcome out = run("'fast' + 'slow'", {layerOf(log)}, 40);
    ASSERT_EQ(out.error, "");
    ASSERT_EQ(out.values.size(), 40u);
    // The 1 ms channel is the time base; the 10 ms one holds each value
    // until its next sample.
    for (uint32_t i = 0; i < 40; ++i) EXPECT_DOUBLE_EQ(out.values[i], fast[i] + slow[i / 10]) << i;
}

TEST_F(MathsOverStfLogs, MetresStoredInTheLogAreReadInKilometres) {
    OpenLog log;
    open(log, writeLog(folder, "dist.stf", {{"Dist", 3, {0, 500, 1500}, "m"}}));
    const Outcome out = run("'Dist' [km] * 2", {layerOf(log)}, 3);
    ASSERT_EQ(out.error, "");
    ASSERT_EQ(out.values.size(), 3u);
    EXPECT_DOUBLE_EQ(out.values[0], 0.0);
    EXPECT_DOUBLE_EQ(out.values[1], 1.0);
    EXPECT_DOUBLE_EQ(out.values[2], 3.0);
}

TEST_F(MathsOverStfLogs, ASecondLogsLayerLinesUpByTimeOrByDistance) {
    OpenLog main, second, bare;
    open(main, writeLog(folder, "main.stf", {{"v", 3, {1, 2, 3, 4, 5}}, {"dist", 3, {0, 10, 20, 30, 40}, "m"}}));
    open(second,
         writeLog(folder, "second.stf", {{"v", 3, {100, 200, 300, 400, 500}, "", 1}, {"dist", 3, {0, 20, 40, 60, 80}, "m", 1}}));
    open(bare, writeLog(folder, "bare.stf", {{"v", 3, {7, 8, 9, 10, 11}}}));

    // The second log covers distance twice as fast: main's 10 m is its 5 ms,
    // where its linear channel is halfway between two samples.
    const Outcome aligned = run("layer(2) 'v'", {layerOf(main, "dist"), layerOf(second, "dist")}, 4, true);
    ASSERT_EQ(aligned.error, "");
    const double expected[] = {100, 150, 200, 250};
    ASSERT_EQ(aligned.values.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(aligned.values[i], expected[i]) << i;

    // By time the second log is read at main's times.
    const Outcome byTime = run("layer(2) 'v' + layer(1) 'v'", {layerOf(main), layerOf(second)}, 4);
    ASSERT_EQ(byTime.error, "");
    ASSERT_EQ(byTime.values.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(byTime.values[i], 100.0 * (i + 1) + (i + 1)) << i;

    // A held channel keeps its sample until the next one.
    const Outcome held = run("layer(2) 'v'", {layerOf(second, "dist"), layerOf(main, "dist")}, 4, true);
    ASSERT_EQ(held.error, "");
    const double heldExpected[] = {1, 3, 5, 5};
    ASSERT_EQ(held.values.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(held.values[i], heldExpected[i]) << i;

    // A layer without a distance channel cannot be lined up by distance.
    EXPECT_EQ(run("layer(2) 'v'", {layerOf(main, "dist"), layerOf(bare)}, 4, true).error,
              "Invalid distance channel on layer 2");
    EXPECT_EQ(run("layer(2) 'v'", {layerOf(bare), layerOf(second, "dist")}, 4, true).error,
              "Invalid distance channel on main layer");
}

}  // namespace
}  // namespace yev
