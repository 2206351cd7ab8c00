// An internal log of the simulated ECU, processed into an STF document,
// opens as a log through the log file's loader with the samples the
// simulator logged.

#include "app/automation/simulator/EcuSimulation.h"
#include "app/automation/simulator/RawLogGenerator.h"
#include "app/automation/simulator/fixture/SimFixture.h"
#include "ecu/definition/InternalLogFile.h"
#include "ecu/operations/internal_log/LogProcessor.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/formats/LogDataSourceStf.h"
#include "logdata/formats/LogFileTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fx = vorncom::simfixture;
using vorn::String;

struct QuietDelegate : vorncom::IProcessLogDelegate {
    bool isAborted() override { return false; }
    void logMessage(const vorn::String&) override {}
    void setProgress(double) override {}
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

// Unprotected logs need no password; a gate must still be there to say so.
class OpenGate : public yev::LogAccessGate {
public:
    bool isProtected(yev::SetupAclInterface& acl) override { return acl.isProtected(); }
    bool hasRight(yev::SetupAclInterface& acl, const std::string& right) override { return acl.hasRight(right); }
    bool requestRight(yev::SetupAclInterface&, const std::string&, const String&) override { return false; }
};

TEST(InternalLogToStfTest, TheSimulatorsLogOpensAsALogWithTheSamplesItLogged) {
    vorn::testing_support::TempFolder folder{"intlog-stf"};
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition();
    vorncom::EcuSimulation sim{0};
    sim.setDefinition("COM", definition.get(), fx::protocol());
    int made = 0;
    sim.setTemporaryFileNamer([&](const String& prefix) {
        const std::string name = std::string(prefix.utf8_str()) + std::to_string(++made);
        folder.put(name, "");
        return String::FromUTF8(folder.file(name).c_str());
    });
    sim.setLoggingSetups(fx::makeLoggingSetups(0, 10, 8));
    vorncom::CreateRawLogRequest request;
    request.duration = 2000;
    const vorncom::CreateRawLogResult raw = sim.createLog(request);
    ASSERT_TRUE(raw.success) << raw.errorText.utf8_str();

    const String output = String::FromUTF8(folder.file("log.stf").c_str());
    vorncom::InternalLogFile file(raw.rawLogPath);
    QuietDelegate delegate;
    vorncom::LogProcessor processor(file.type, uint64_t(file.size), nullptr, &delegate);
    processor.process(file.stream, raw.rawLogPath, output);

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

    // Every channel the processor decoded reads back sample for sample,
    // high byte first as the ECU sent it.
    size_t checked = 0;
    for (size_t k = 0; k < processor.channelData().size(); ++k) {
        const vorncom::LogChannelFileData& data = processor.channelData()[k];
        const std::vector<uint8_t>& bytes = data.resampled.empty() ? data.raw : data.resampled;
        if (bytes.empty() || data.sampleSize == 0 || data.sampleSize > 2) continue;
        const String name = String::Format("Param_0x%04X_SRC%u", unsigned(data.commCode), unsigned(k));
        SCOPED_TRACE(std::string(name.utf8_str()));
        const yev::LogChannelPtr channel = log->findChannel(name);
        ASSERT_TRUE(channel);
        yev::ChannelSampleReader reader(channel);
        const uint64_t count = bytes.size() / data.sampleSize;
        ASSERT_EQ(reader.sampleCount(), count);
        reader.rewind();
        for (uint64_t i = 0; i < count && !reader.atEnd(); reader.next(), ++i) {
            const double logged = data.sampleSize == 2 ? double(bytes[2 * i] << 8 | bytes[2 * i + 1]) : double(bytes[i]);
            ASSERT_EQ(reader.currentValue().toDouble(), logged) << i;
        }
        ++checked;
    }
    EXPECT_GE(checked, 4u);
    log->close();
    yev::setLogAccessGate(nullptr);
    yev::setStoreLogClassifier({});
    for (const int code : yev::kStfTypeCodes) yev::registerLogDataSource(code, {});
    yev::setLogTypeDetector({});
}

}  // namespace
