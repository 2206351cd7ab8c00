// An RX36M internal log downloaded from the simulated ECU through the comms
// engine, converted by the internal-log processing with the log formats'
// record decoder, and opened as a log whose samples are the ECU's.

#include "app/automation/simulator/EcuSimulation.h"
#include "app/automation/simulator/fixture/SimFixture.h"
#include "app/automation/simulator/fixture/SimRig.h"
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
#include <memory>
#include <string>
#include <vector>

namespace vorncom {
namespace {

namespace fx = simfixture;
using namespace std::chrono_literals;
using vorn::String;

struct QuietDelegate : IProcessLogDelegate {
    bool isAborted() override { return false; }
    void logMessage(const vorn::String&) override {}
    void setProgress(double) override {}
};

class OpenGate : public yev::LogAccessGate {
public:
    bool isProtected(yev::SetupAclInterface& acl) override { return acl.isProtected(); }
    bool hasRight(yev::SetupAclInterface& acl, const std::string& right) override { return acl.hasRight(right); }
    bool requestRight(yev::SetupAclInterface&, const std::string&, const String&) override { return false; }
};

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

void put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// The ECU's RX36M set-up: one 2-byte value on every 1 ms tick, in 256-byte
// pages without check bytes.
std::vector<uint8_t> rx36mSetup() {
    std::vector<uint8_t> setup;
    for (const char c : std::string("RX36M LOG 01 LE")) setup.push_back(uint8_t(c));
    setup.push_back(0);
    put(setup, 256, 2);
    put(setup, 0, 2);
    put(setup, 1000, 4);
    put(setup, 0, 2);
    put(setup, 1, 2);
    put(setup, 0x02001000, 4);
    put(setup, 0, 4);
    return setup;
}

// One second of the value counting up, in pages of block 0.
std::vector<uint8_t> rx36mPages(std::vector<double>& logged) {
    std::vector<uint8_t> records;
    for (int tick = 0; tick < 1000; ++tick) {
        put(records, uint16_t(3 * tick + 1), 2);
        logged.push_back(double(3 * tick + 1));
    }
    std::vector<uint8_t> pages;
    for (std::size_t at = 0; at < records.size(); at += 252) {
        std::vector<uint8_t> page = {0, 0, 0xFF, 0xFF};
        page.insert(page.end(), records.begin() + std::ptrdiff_t(at),
                    records.begin() + std::ptrdiff_t(std::min(records.size(), at + 252)));
        page.resize(256, 0);
        pages.insert(pages.end(), page.begin(), page.end());
    }
    return pages;
}

class InternalLogDownload : public ::testing::Test {
protected:
    void SetUp() override {
        CommsApi::setPortFactory(comms::port_type::kSimulator,
                                 [](const EcuPortDescription&) { return std::make_shared<fx::SimCommsFactory>(); });
        CommsApi::setProtocolLookup([](const Vyn&, const std::string&) { return fx::protocol(); });
        simDefinition = fx::makeDefinition();
        hostDefinition = fx::makeDefinition();
        ecu = std::make_unique<Ecu>(std::make_unique<CommsApi>());
        mediator.ecu = ecu.get();
        mediator.port = EcuPortDescription{comms::port_type::kSimulator, vorn::String("Simulator"), 0};
        mediator.definition = hostDefinition;
        const std::vector<uint8_t> setup = rx36mSetup();
        const std::vector<uint8_t> pages = rx36mPages(logged);
        folder.put("rawsetup.bin", std::string(setup.begin(), setup.end()));
        folder.put("rawlog.bin", std::string(pages.begin(), pages.end()));
    }
    void TearDown() override {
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
    fx::SimStarter starter{[this](EcuSimulation& started) {
        fx::prepareSimulation(started, simDefinition.get());
        started.setFilePath(EcuSimulation::kRawSetup, String::FromUTF8(folder.file("rawsetup.bin").c_str()));
        started.setFilePath(EcuSimulation::kRawLog, String::FromUTF8(folder.file("rawlog.bin").c_str()));
    }};
};

TEST_F(InternalLogDownload, TheDownloadedRx36mLogOpensWithTheValuesTheEcuLogged) {
    const String download = String::FromUTF8(folder.file("log.bin").c_str());
    testing::Observer o;
    vorn::RefCountedGuardedPtr<EcuDownloadLog> d(new EcuDownloadLog(download));
    vorn::GuardedObject owner;
    d->setPrepareFile([](vorn::String&) {}, &owner);
    d->setAskErase([] { return 0; });
    mediator.runImmediately(d.get(), o.signals);
    ASSERT_TRUE(vorn::testing_support::runLoopUntil(
        [&] { return !o.finished.empty() && mediator.running().empty(); }, 30s));
    ASSERT_EQ(o.finished, std::vector<EcuError>{0});

    yev::registerLogFormats();
    const String output = String::FromUTF8(folder.file("log.stf").c_str());
    {
        InternalLogFile file(download);
        ASSERT_EQ(file.type, 8);
        QuietDelegate delegate;
        LogProcessor processor(file.type, uint64_t(file.size), nullptr, &delegate);
        processor.process(file.stream, download, output);
    }

    OpenGate gate;
    yev::setStoreLogClassifier([](const String&) { return yev::LogTypeCode::StoreLog; });
    yev::setLogAccessGate(&gate);
    LoadRecorder recorder;
    vorn::RCPtr<yev::LogFile> log(new yev::LogFile(vorn::RefCountedGuardedPtr<yev::LogFile>()));
    log->setFileName(output);
    log->addEventHandler(&recorder);
    log->open();
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return recorder.loads > 0; }));
    ASSERT_TRUE(recorder.success) << recorder.message;
    const yev::LogChannelPtr channel = log->findChannel(String("Param_0x02001000"));
    ASSERT_TRUE(channel);
    yev::ChannelSampleReader reader(channel);
    ASSERT_EQ(reader.sampleCount(), logged.size());
    reader.rewind();
    for (std::size_t i = 0; i < logged.size() && !reader.atEnd(); reader.next(), ++i)
        ASSERT_EQ(reader.currentValue().toDouble(), logged[i]) << i;
    log->close();
    yev::setLogAccessGate(nullptr);
    yev::setStoreLogClassifier({});
    for (const int code : yev::kStfTypeCodes) yev::registerLogDataSource(code, {});
    yev::setLogTypeDetector({});
    setRecordLogDecoder({});
}

}  // namespace
}  // namespace vorncom
