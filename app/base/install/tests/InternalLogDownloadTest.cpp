// Internal logs downloaded from the simulated ECU through the comms engine,
// converted by the internal-log processing and opened as logs whose samples
// are the ECU's: an RX36M log through the log formats' record decoder, and
// the simulator's own RX36 log (its format-3 writer) through the processing's
// RX36 branch.

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/InternalLogFile.h"
#include "ecu/operations/EcuValueOps.h"
#include "ecu/operations/internal_log/LogProcessor.h"
#include "ecu/session/Calibration.h"
#include "ecu/testsupport/operations/FakeEcu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/formats/LogDataSourceStf.h"
#include "logdata/formats/LogFileTypes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorncom {
namespace {

namespace fx = simfixture;
using namespace std::chrono_literals;
using vorn::String;

// Lets a conversion run to its end: it does not ask for an abort, and it drops messages and
// progress.
struct QuietDelegate : IProcessLogDelegate {
    bool isAborted() override { return false; }
    void logMessage(const vorn::String&) override {}
    void setProgress(double) override {}
};

// Answers from the log's own access list and refuses any request for a further right, so no
// password is asked for in these tests.
class OpenGate : public yev::LogAccessGate {
public:
    bool isProtected(yev::SetupAclInterface& acl) override { return acl.isProtected(); }
    bool hasRight(yev::SetupAclInterface& acl, const std::string& right) override { return acl.hasRight(right); }
    bool requestRight(yev::SetupAclInterface&, const std::string&, const String&) override { return false; }
};

// Keeps the outcome of the latest load. The counter is what the tests wait on, because success is
// false both before the event and after a failed load.
class LoadRecorder : public vorn::GuardedObject, public vorn::EventHandler<yev::events::LogLoaded> {
public:
    void handle(const yev::events::LogLoaded& e) override {
        ++loads;
        success = e.success;
        message = std::string(e.message.utf8_str());
    }
    int loads = 0;
    bool success = false;
    std::string message;
};

// Appends the value's lowest bytes, low byte first: 256 in two bytes becomes 00 01.
void put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// The ECU's RX36M set-up: one 2-byte value on every 1 ms tick, in 256-byte
// pages without check bytes.
std::vector<uint8_t> rx36mSetup() {
    std::vector<uint8_t> setup;
    for (const char c : std::string("RX36M LOG 01 LE")) setup.push_back(uint8_t(c));
    // The text has 15 characters; this zero fills it up to 16 bytes.
    setup.push_back(0);
    put(setup, 256, 2);
    put(setup, 0, 2);
    put(setup, 1000, 4);
    put(setup, 0, 2);
    // The number of channel entries that follow. Each takes eight bytes, here the code and four
    // zero bytes.
    put(setup, 1, 2);
    // This code comes back in the name of the opened channel, "Param_0x02001000".
    put(setup, 0x02001000, 4);
    put(setup, 0, 4);
    return setup;
}

// One second of the value counting up, in pages of block 0.
std::vector<uint8_t> rx36mPages(std::vector<double>& logged) {
    std::vector<uint8_t> records;
    for (int tick = 0; tick < 1000; ++tick) {
        // The largest value is 3 * 999 + 1 = 2998, which fits into two bytes, so the values in the
        // file and those in logged agree without wrapping.
        put(records, uint16_t(3 * tick + 1), 2);
        logged.push_back(double(3 * tick + 1));
    }
    std::vector<uint8_t> pages;
    // A page holds 256 - 4 = 252 bytes of records, that is 126 values, so no value is split
    // between two pages. The 2000 bytes of records fill seven pages and leave 236 bytes for an
    // eighth.
    for (std::size_t at = 0; at < records.size(); at += 252) {
        std::vector<uint8_t> page = {0, 0, 0xFF, 0xFF};
        page.insert(page.end(), records.begin() + std::ptrdiff_t(at),
                    records.begin() + std::ptrdiff_t(std::min(records.size(), at + 252)));
        // Brings the last page to its full size with 16 zero bytes. They must not be read as eight
        // more samples: the test expects exactly the 1000 logged ones.
        page.resize(256, 0);
        pages.insert(pages.end(), page.begin(), page.end());
    }
    return pages;
}

// Holds both ends of the connection: the simulation that starter sets up and the host's Ecu with
// its comms engine. Each end has its own definition object, so what the host learns has to come
// over the connection or from its own copy.
class InternalLogDownload : public ::testing::Test {
protected:
    void SetUp() override {
        // The port factory and the protocol lookup belong to the process and not to this engine,
        // so they are put in place here for every test and removed again in TearDown.
        CommsApi::setPortFactory(comms::port_type::kSimulator,
                                 [](const EcuPortDescription&) { return std::make_shared<fx::SimCommsFactory>(); });
        CommsApi::setProtocolLookup([](const Vyn&, const std::string&) { return fx::protocol(); });
        simDefinition = fx::makeDefinition();
        hostDefinition = fx::makeDefinition();
        ecu = std::make_unique<Ecu>(std::make_unique<CommsApi>());
        // The mediator gets a bare pointer; the fixture stays the owner.
        mediator.ecu = ecu.get();
        mediator.port = EcuPortDescription{comms::port_type::kSimulator, vorn::String("Simulator"), 0};
        mediator.definition = hostDefinition;
        const std::vector<uint8_t> setup = rx36mSetup();
        // Also fills logged, the values the opened log is compared with later.
        const std::vector<uint8_t> pages = rx36mPages(logged);
        folder.put("rawsetup.bin", std::string(setup.begin(), setup.end()));
        folder.put("rawlog.bin", std::string(pages.begin(), pages.end()));
    }
    void TearDown() override {
        // The connection is closed while the engine still exists, and the factories are removed
        // after that. The checks for null cover a set-up that ended early.
        if (ecu && ecu->comms()) ecu->comms()->disconnect(true);
        ecu.reset();
        CommsApi::setPortFactory(comms::port_type::kSimulator, {});
        CommsApi::setProtocolLookup({});
    }

    vorn::testing_support::TempFolder folder{"rx36m-download"};
    std::vector<double> logged;
    vorn::RefCountedGuardedPtr<Vyn> simDefinition;
    vorn::RefCountedGuardedPtr<Vyn> hostDefinition;
    std::unique_ptr<Ecu> ecu;
    testing::ScriptedMediator mediator;
    // What the simulation logs: by default the RX36M files written above.
    std::function<void(EcuSimulation&)> prepareLog = [this](EcuSimulation& started) {
        // The paths are read when the simulation starts and not when the fixture is built, so a
        // test can replace prepareLog at any time before its download.
        started.setFilePath(EcuSimulation::kRawSetup, String::FromUTF8(folder.file("rawsetup.bin").c_str()));
        started.setFilePath(EcuSimulation::kRawLog, String::FromUTF8(folder.file("rawlog.bin").c_str()));
    };
    // Runs when the simulation is started: the definition goes in first, then the log that this
    // simulation is to deliver.
    fx::SimStarter starter{[this](EcuSimulation& started) {
        fx::prepareSimulation(started, simDefinition.get());
        prepareLog(started);
    }};

    // Downloads the ECU's log through the comms engine and converts it; the
    // processor is kept for what it decoded.
    std::unique_ptr<LogProcessor> downloadAndConvert(const String& output, int expectedType) {
        const String download = String::FromUTF8(folder.file("log.bin").c_str());
        testing::Observer o;
        vorn::RefCountedGuardedPtr<EcuDownloadLog> d(new EcuDownloadLog(download));
        // The prepare callback is tied to this object, so it has to live until the download is
        // over.
        vorn::GuardedObject owner;
        d->setPrepareFile([](vorn::String&) {}, &owner);
        d->setAskErase([] { return 0; });
        mediator.runImmediately(d.get(), o.signals);
        // Waits for the operation's own report and also until the mediator has nothing running, so
        // that the downloaded file is complete before it is opened. The check is non-fatal because
        // the function returns a value.
        EXPECT_TRUE(vorn::testing_support::runLoopUntil(
            [&] { return !o.finished.empty() && mediator.running().empty(); }, 30s));
        EXPECT_EQ(o.finished, std::vector<EcuError>{0});
        InternalLogFile file(download);
        EXPECT_EQ(file.type, expectedType);
        // No calibration is passed, so the channels are named after their codes. The processor
        // keeps using the fixture's delegate, which outlives it.
        auto processor = std::make_unique<LogProcessor>(file.type, uint64_t(file.size), nullptr, &quiet);
        processor->process(file.stream, download, output);
        return processor;
    }

    QuietDelegate quiet;
};

TEST_F(InternalLogDownload, TheDownloadedRx36mLogOpensWithTheValuesTheEcuLogged) {
    // The formats have to be registered before the conversion, because this is what supplies the
    // record decoder an RX36M log needs.
    yev::registerLogFormats();
    const String output = String::FromUTF8(folder.file("log.stf").c_str());
    downloadAndConvert(output, 8);

    OpenGate gate;
    yev::setStoreLogClassifier([](const String&) { return yev::LogTypeCode::StoreLog; });
    // The gate is a local object behind a process-wide pointer, which is why the pointer is
    // cleared before the test ends.
    yev::setLogAccessGate(&gate);
    LoadRecorder recorder;
    vorn::RCPtr<yev::LogFile> log(new yev::LogFile(vorn::RefCountedGuardedPtr<yev::LogFile>()));
    log->setFileName(output);
    log->addEventHandler(&recorder);
    log->open();
    // The result of open arrives as an event, so the loop has to run until the recorder has seen
    // one.
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return recorder.loads > 0; }));
    ASSERT_TRUE(recorder.success) << recorder.message;
    const yev::LogChannelPtr channel = log->findChannel(String("Param_0x02001000"));
    ASSERT_TRUE(channel);
    yev::ChannelSampleReader reader(channel);
    // The counts are compared first; otherwise a log that ended early would pass the loop below
    // with fewer comparisons.
    ASSERT_EQ(reader.sampleCount(), logged.size());
    reader.rewind();
    for (std::size_t i = 0; i < logged.size() && !reader.atEnd(); reader.next(), ++i)
        ASSERT_EQ(reader.currentValue().toDouble(), logged[i]) << i;
    log->close();
    yev::setLogAccessGate(nullptr);
    yev::setStoreLogClassifier({});
    // Takes back what registerLogFormats put in place for the whole process, the record decoder
    // included, so that later tests start without it.
    for (const int code : yev::kStfTypeCodes) yev::registerLogDataSource(code, {});
    yev::setLogTypeDetector({});
    setRecordLogDecoder({});
}

// The simulator's RX36 writer: a raw set-up of fast 2-byte and 1-byte
// channels and 4096-byte blocks, every channel counting up from its value in
// the image by one a record. The download carries both in the log-and-setup
// container; the processing's RX36 branch reads it without the log formats.
TEST_F(InternalLogDownload, TheSimulatorsRx36LogDownloadsAndOpensWithTheRampsItLogged) {
    static constexpr int kRate = 10, kChannels = 6, kDuration = 20000;
    uint64_t rawLogSize = 0;
    // Replaces the default log before the download starts the simulation: the simulator writes its
    // own log and then offers that set-up and that log for the download.
    prepareLog = [this, &rawLogSize](EcuSimulation& started) {
        int made = 0;
        // Makes an empty file in the test's folder for each name asked for and numbers them, so
        // two requests with the same prefix get different files.
        started.setTemporaryFileNamer([this, &made](const String& prefix) {
            const std::string name = std::string(prefix.utf8_str()) + std::to_string(++made);
            folder.put(name, "");
            return String::FromUTF8(folder.file(name).c_str());
        });
        started.setLoggingSetups(fx::makeLoggingSetups(3, kRate, kChannels));
        CreateRawLogRequest request;
        request.duration = kDuration;
        const CreateRawLogResult raw = started.createLog(request);
        // A fatal assertion leaves just this function and not the test. rawLogSize then stays 0
        // and the size check further down fails.
        ASSERT_TRUE(raw.success) << raw.errorText.utf8_str();
        ASSERT_FALSE(raw.rawSetupPath.isEmpty());
        started.setFilePath(EcuSimulation::kRawSetup, raw.rawSetupPath);
        started.setFilePath(EcuSimulation::kRawLog, raw.rawLogPath);
        rawLogSize = std::filesystem::file_size(std::filesystem::u8path(std::string(raw.rawLogPath.utf8_str())));
    };
    const String output = String::FromUTF8(folder.file("log.stf").c_str());
    const std::unique_ptr<LogProcessor> processor = downloadAndConvert(output, 8);

    OpenGate gate;
    yev::registerLogFormats();
    yev::setStoreLogClassifier([](const String&) { return yev::LogTypeCode::StoreLog; });
    yev::setLogAccessGate(&gate);
    LoadRecorder recorder;
    vorn::RCPtr<yev::LogFile> log(new yev::LogFile(vorn::RefCountedGuardedPtr<yev::LogFile>()));
    log->setFileName(output);
    log->addEventHandler(&recorder);
    log->open();
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return recorder.loads > 0; }));
    ASSERT_TRUE(recorder.success) << recorder.message;

    // One record (a 2-byte word per channel) every 10 ms from 0 to 20 s, in
    // blocks of 4096 bytes behind a 4-byte header. The page stream reads whole
    // pages, as an ECU's flash holds them, so the simulator's short last block
    // is not read; frames are 16 records, the unfinished last one dropped.
    const uint64_t records = kDuration / kRate + 1;
    // The first division is done on whole numbers and drops the short last block. A block holds
    // 4092 / 2 / 6 = 341 records, so five whole blocks would give 1705 records, and 106 full
    // frames or 1696 samples.
    const uint64_t wholeBlockRecords = rawLogSize / 4096 * (4096 - 4) / 2 / kChannels;
    ASSERT_GT(rawLogSize, 4 * 4096u);
    // Makes sure that the short last block really held records, so that the expected count differs
    // from the simple one.
    ASSERT_LT(wholeBlockRecords, records);
    const uint64_t expected = wholeBlockRecords / 16 * 16;
    ASSERT_EQ(processor->channelData().size(), std::size_t(kChannels));
    for (std::size_t k = 0; k < processor->channelData().size(); ++k) {
        const LogChannelFileData& data = processor->channelData()[k];
        const String name = String::Format("Param_0x%04X_SRC%u", unsigned(data.commCode), unsigned(k));
        SCOPED_TRACE(std::string(name.utf8_str()));
        const yev::LogChannelPtr channel = log->findChannel(name);
        ASSERT_TRUE(channel);
        yev::ChannelSampleReader reader(channel);
        ASSERT_EQ(reader.sampleCount(), expected);
        // A one-byte channel goes from 255 back to 0 and a two-byte channel from 65535.
        const double wrap = data.sampleSize == 1 ? 256.0 : 65536.0;
        reader.rewind();
        // The start value comes from the ECU image, so the first sample is taken as it is and the
        // following ones are checked against the one before.
        double previous = reader.currentValue().toDouble();
        reader.next();
        for (uint64_t i = 1; i < expected && !reader.atEnd(); reader.next(), ++i) {
            const double value = reader.currentValue().toDouble();
            ASSERT_EQ(value, previous + 1 == wrap ? 0.0 : previous + 1) << i;
            previous = value;
        }
    }
    log->close();
    yev::setLogAccessGate(nullptr);
    yev::setStoreLogClassifier({});
    for (const int code : yev::kStfTypeCodes) yev::registerLogDataSource(code, {});
    yev::setLogTypeDetector({});
    setRecordLogDecoder({});
}

}  // namespace
}  // namespace vorncom
