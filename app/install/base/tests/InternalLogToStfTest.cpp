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

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// An RX36M record log as the ECU delivers it: a 2-byte value on every 1 ms
// tick and a 1-byte value every 100 ticks, in 256-byte pages. Returns the
// two values' samples as logged.
std::vector<uint8_t> rx36mImage(int sequences, std::vector<double>& fast, std::vector<double>& slow) {
    auto put = [](std::vector<uint8_t>& out, uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
    };
    std::vector<uint8_t> setup;
    for (const char c : std::string("RX36M LOG 01 LE")) setup.push_back(uint8_t(c));
    setup.push_back(0);
    put(setup, 256, 2);
    put(setup, 0, 2);
    put(setup, 1000, 4);
    put(setup, 0, 2);
    put(setup, 2, 2);
    const uint32_t codes[2] = {0x02001000, 0x01001002};
    const uint8_t rates[2] = {0, 10};
    for (int i = 0; i < 2; ++i) {
        put(setup, codes[i], 4);
        setup.push_back(rates[i]);
        put(setup, 0, 3);
    }
    std::vector<uint8_t> records;
    for (int s = 0; s < sequences; ++s)
        for (int tick = 0; tick < 1000; ++tick) {
            const uint16_t value = uint16_t(s * 1000 + tick);
            put(records, value, 2);
            fast.push_back(double(value));
            if (tick % 100 == 0) {
                records.push_back(uint8_t(fast.size() / 100));
                slow.push_back(double(uint8_t(fast.size() / 100)));
            }
        }
    std::vector<uint8_t> image;
    for (const char c : std::string("ECU LOG AND SETUP 00v01\x1A", 24)) image.push_back(uint8_t(c));
    put(image, 44, 8);
    put(image, 1, 4);
    put(image, 44 + setup.size(), 8);
    image.insert(image.end(), setup.begin(), setup.end());
    for (std::size_t at = 0; at < records.size(); at += 252) {
        std::vector<uint8_t> page = {0, 0, 0xFF, 0xFF};
        page.insert(page.end(), records.begin() + std::ptrdiff_t(at),
                    records.begin() + std::ptrdiff_t(std::min(records.size(), at + 252)));
        page.resize(256, 0);
        image.insert(image.end(), page.begin(), page.end());
    }
    return image;
}

TEST(InternalLogToStfTest, AnRx36mLogIsConvertedByTheRecordDecoderAndOpensAsALog) {
    vorn::testing_support::TempFolder folder{"intlog-rx36m"};
    std::vector<double> fast, slow;
    const std::vector<uint8_t> image = rx36mImage(2, fast, slow);
    folder.put("rx36m.bin", std::string(image.begin(), image.end()));
    const String input = String::FromUTF8(folder.file("rx36m.bin").c_str());
    const String output = String::FromUTF8(folder.file("rx36m.stf").c_str());

    // Without the log formats the internal-log processing cannot read it.
    vorncom::setRecordLogDecoder({});
    {
        vorncom::InternalLogFile file(input);
        QuietDelegate delegate;
        vorncom::LogProcessor processor(file.type, uint64_t(file.size), nullptr, &delegate);
        EXPECT_THROW(processor.process(file.stream, input, output), vorn::Exception);
    }

    OpenGate gate;
    yev::registerLogFormats();
    {
        vorncom::InternalLogFile file(input);
        ASSERT_EQ(file.type, 8);
        QuietDelegate delegate;
        vorncom::LogProcessor processor(file.type, uint64_t(file.size), nullptr, &delegate);
        processor.process(file.stream, input, output);
    }
    yev::setStoreLogClassifier([](const String&) { return yev::LogTypeCode::StoreLog; });
    yev::setLogAccessGate(&gate);
    LoadRecorder recorder;
    vorn::RCPtr<yev::LogFile> log(new yev::LogFile(vorn::RefCountedGuardedPtr<yev::LogFile>()));
    log->setFileName(output);
    log->addEventHandler(&recorder);
    log->open();
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return recorder.loads > 0; }));
    ASSERT_TRUE(recorder.success) << recorder.message;

    const std::pair<const char*, const std::vector<double>*> channels[] = {{"Param_0x02001000", &fast},
                                                                           {"Param_0x01001002", &slow}};
    for (const auto& [name, expected] : channels) {
        SCOPED_TRACE(name);
        const yev::LogChannelPtr channel = log->findChannel(String(name));
        ASSERT_TRUE(channel);
        yev::ChannelSampleReader reader(channel);
        ASSERT_EQ(reader.sampleCount(), expected->size());
        reader.rewind();
        for (std::size_t i = 0; i < expected->size() && !reader.atEnd(); reader.next(), ++i)
            ASSERT_EQ(reader.currentValue().toDouble(), (*expected)[i]) << i;
    }
    log->close();
    yev::setLogAccessGate(nullptr);
    yev::setStoreLogClassifier({});
    for (const int code : yev::kStfTypeCodes) yev::registerLogDataSource(code, {});
    yev::setLogTypeDetector({});
    vorncom::setRecordLogDecoder({});
}

}  // namespace
