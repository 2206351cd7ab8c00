// An internal log of the simulated ECU, processed into an STF document,
// opens as a log through the log file's loader with the samples the
// simulator logged.

#include "app/base/core/LogCalibrationLoader.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/RawLogGenerator.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/comms/requests/BlockXferRequest.h"
#include "ecu/definition/InternalLogFile.h"
#include "ecu/definition/Parameter.h"
#include "ecu/operations/internal_log/LogProcessor.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/base/StfIds.h"
#include "framework/core/Settings.h"
#include "framework/services/units/Units.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/MemorySettings.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/DistanceSettings.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/formats/LogDataSourceStf.h"
#include "logdata/formats/LogFileTypes.h"
#include "logdata/formats/StfFile.h"
#include "logdata/maths/MathCatalogue.h"
#include "logdata/maths/MathChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fx = vorncom::simfixture;
using vorn::String;

// Lets the processing run to its end without a window: no abort, and messages and progress go
// nowhere.
struct QuietDelegate : vorncom::IProcessLogDelegate {
    bool isAborted() override { return false; }
    void logMessage(const vorn::String&) override {}
    void setProgress(double) override {}
};

// Remembers the last load event for the tests, which run the event loop until loads is above zero
// and then look at success. The message is kept as the text to print when a load failed.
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
    // A log that needed a right it does not have would be refused here without a prompt.
    bool requestRight(yev::SetupAclInterface&, const std::string&, const String&) override { return false; }
};

TEST(InternalLogToStfTest, TheSimulatorsLogOpensAsALogWithTheSamplesItLogged) {
    vorn::testing_support::TempFolder folder{"intlog-stf"};
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition();
    vorncom::EcuSimulation sim{0};
    // The simulation needs its definition and protocol before it can make a log from the logging
    // setups given below.
    sim.setDefinition("COM", definition.get(), fx::protocol());
    int made = 0;
    sim.setTemporaryFileNamer([&](const String& prefix) {
        const std::string name = std::string(prefix.utf8_str()) + std::to_string(++made);
        folder.put(name, "");
        return String::FromUTF8(folder.file(name).c_str());
    });
    // Eight channels at the rate 10, in the simulator's format 0.
    sim.setLoggingSetups(fx::makeLoggingSetups(0, 10, 8));
    vorncom::CreateRawLogRequest request;
    request.duration = 2000;
    const vorncom::CreateRawLogResult raw = sim.createLog(request);
    ASSERT_TRUE(raw.success) << raw.errorText.utf8_str();

    const String output = String::FromUTF8(folder.file("log.stf").c_str());
    // The simulator's file goes straight into the processing here, without a download in between.
    // The file itself tells its type and size.
    vorncom::InternalLogFile file(raw.rawLogPath);
    QuietDelegate delegate;
    // Without a calibration no channel can take a parameter's name, so the look-up below can rely
    // on the code and the index.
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
        // Where the processing resampled a channel, the resampled bytes are the ones in the
        // document, so they are what the log has to show.
        const std::vector<uint8_t>& bytes = data.resampled.empty() ? data.raw : data.resampled;
        // Channels without data and those with samples wider than two bytes are passed over; the
        // count after the loop makes sure that enough were compared.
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
            // The first byte is the high one: 0x12 followed by 0x34 is 0x1234, or 4660.
            const double logged = data.sampleSize == 2 ? double(bytes[2 * i] << 8 | bytes[2 * i + 1]) : double(bytes[i]);
            ASSERT_EQ(reader.currentValue().toDouble(), logged) << i;
        }
        ++checked;
    }
    // Without this the test would pass even if every channel had been skipped.
    EXPECT_GE(checked, 4u);
    log->close();
    // The gate and the other hooks belong to the process, and the gate is a local object, so they
    // are removed once the log is closed.
    yev::setLogAccessGate(nullptr);
    yev::setStoreLogClassifier({});
    for (const int code : yev::kStfTypeCodes) yev::registerLogDataSource(code, {});
    yev::setLogTypeDetector({});
}

// Answers the password prompt as a user who knows the group password.
class TypingGate : public yev::LogAccessGate {
public:
    bool isProtected(yev::SetupAclInterface& acl) override { return acl.isProtected(); }
    bool hasRight(yev::SetupAclInterface& acl, const std::string& right) override { return acl.hasRight(right); }
    // Tries the stored password and reports whether the group it opens has the wanted right, so a
    // correct password for a group without that right is still refused. The grant is kept in the
    // gate, which lets a later opening of the same log go through without another call to this
    // method.
    bool requestRight(yev::SetupAclInterface& acl, const std::string& right, const String&) override {
        ++prompts;
        const yev::SetupAclGrant grant = acl.unlock(password);
        // An empty grant means that the password opened no group.
        if (grant.empty()) return false;
        addGrant(grant);
        return acl.grantHasRight(right, grant);
    }
    int prompts = 0;
    std::string password;
};

// The maths catalogue of the running program: the built-ins over the
// built-in units.
class UnitsCatalogue : public yev::MathInfoProvider {
public:
    yev::MathInfoPtr getMathInfo() override { return m_info; }
    // There are no other open files for a maths channel to draw on.
    void collectFiles(std::vector<yev::LogFile*>&) override {}
    vorn::Signal<>& mathsChangedSignal() override { return m_changed; }

private:
    // Built once for each catalogue, so every caller gets the same object and the same units.
    yev::MathInfoPtr m_info =
        yev::newBuiltinMathInfo(std::make_shared<vorn::units::UnitsModel>(vorn::units::builtInUnits()));
    vorn::Signal<> m_changed;
};

// One store for the whole process. The settings accessor is a plain function pointer that can't
// carry a test's own object, so the store has to be reachable from a free function.
vorn::testing_support::MemorySettings& keySettings() {
    static vorn::testing_support::MemorySettings settings;
    return settings;
}
vorn::ISettings* keySettingsAccessor() { return &keySettings(); }

// Reads the whole file unchanged, thanks to the binary mode. A file that can't be opened gives an
// empty vector, so callers check the size.
std::vector<uint8_t> fileBytes(const String& path) {
    std::ifstream in(std::string(path.utf8_str()), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The recorder is declared first and is therefore destroyed last, so this reference to the log is
// gone before the handler the log was given.
struct OpenedLog {
    LoadRecorder recorder;
    vorn::RCPtr<yev::LogFile> file;
};

// Opens the log and waits for its load event. A failed wait leaves just this function, so callers
// still have to check the recorder's success, which stays false when no event came.
void openLog(OpenedLog& log, const String& path) {
    log.file = vorn::RCPtr<yev::LogFile>(new yev::LogFile(vorn::RefCountedGuardedPtr<yev::LogFile>()));
    log.file->setFileName(path);
    log.file->addEventHandler(&log.recorder);
    log.file->open();
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return log.recorder.loads > 0; }));
}

// The whole road: the simulated ECU logs, the log is downloaded through the
// comms engine, processed into a document with a calibration copy, and opened
// as a log whose channels, maths and calibration are the ECU's. A protected
// copy asks for its password once.
TEST(InternalLogToStfTest, ADownloadedLogOpensWithItsSamplesMathsAndCalibration) {
    using namespace std::chrono_literals;
    vorn::testing_support::TempFolder folder{"intlog-e2e"};
    // The same definition serves the simulation, the session's calibration and, near the end, the
    // opened log.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition();
    // The third logged code carries a speed under one of the usual names,
    // so the log can be given a distance; the 16-bit code it is logged
    // under keeps the low 13 bits of its address.
    definition->channels().append(std::make_unique<vorncom::Parameter>(
        definition.get(), String("Ground Speed"), vorncom::EcuDataRef{(fx::kLogFillerBase + 4) & 0x1FFF, 2, 0}));
    fx::RecordingMediator mediator;
    fx::SimRig rig(definition, mediator);
    ASSERT_EQ(rig.connect(), 0u);
    // The simulation is started by the connection and may not be there yet when connect returns;
    // the pointer is null until then.
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return rig.starter.started() != nullptr; }, 10s));
    vorncom::EcuSimulation& sim = *rig.starter.started();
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
    // From here on this file is the logger memory that the download reads.
    sim.setFilePath(vorncom::EcuSimulation::kRawLog, raw.rawLogPath);

    const String downloaded = String::FromUTF8(folder.file("download.bin").c_str());
    // The transfer's block size comes from the identity block the ECU sent.
    rig.engine->storeIdentity(fx::makeHeader(2).bytes, vorncom::EcuIdentity(), vorncom::EcuIdentity());
    const uint64_t id = rig.engine->enqueueRequest(
        std::make_unique<vorncom::comms::BlockXferRequest>(rig.engine.get(), mediator.nextRequestId(), downloaded,
                                                           vorncom::comms::BlockXferRequest::kDownloadInternalLog, 0u,
                                                           -1),
        vorncom::comms::VornComms::ListKind::Normal);
    // The request runs in the background, so the loop is run until the mediator has recorded a
    // result for this id.
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return mediator.finished(id); }, 30s));
    ASSERT_EQ(mediator.results[id].front(), 0u);
    // The logger memory arrives in whole blocks: the log, then what the
    // last block holds beyond it.
    const std::vector<uint8_t> got = fileBytes(downloaded);
    const std::vector<uint8_t> logged = fileBytes(raw.rawLogPath);
    // The size has to be checked first, because std::equal reads as many bytes from the download
    // as the logged file has.
    ASSERT_GE(got.size(), logged.size());
    ASSERT_TRUE(std::equal(logged.begin(), logged.end(), got.begin()));

    // Processed with the session's calibration and the log-calibration key.
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration = vorncom::Calibration::create(definition.get());
    // The settings are reached through a process-wide accessor, so the key stored next is the one
    // found during the processing and again when the calibration is loaded from the log. The
    // accessor is cleared at the end of the test.
    vorn::setAppSettingsAccessor(keySettingsAccessor);
    keySettings().setValue(String(vorncom::stf::kLogCalibrationKeySetting),
                           vorn::Variant(String("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}")));
    const String output = String::FromUTF8(folder.file("log.stf").c_str());
    vorncom::InternalLogFile file(downloaded);
    QuietDelegate delegate;
    // Unlike the test above, this one passes a calibration: a copy of it goes into the document,
    // and channels that match one of its parameters take the parameter's name.
    vorncom::LogProcessor processor(file.type, uint64_t(file.size), calibration.get(), &delegate);
    processor.process(file.stream, downloaded, output);

    // Two channels of one rate named as logged (those the calibration
    // matched carry their parameter's name), and a maths channel over them
    // stored with the log.
    const std::vector<vorncom::LogChannelFileData>& channels = processor.channelData();
    // Builds the name a channel has when no parameter matched it, from its code and its place in
    // the processor's list.
    const auto channelName = [&](size_t k) {
        return String::Format("Param_0x%04X_SRC%u", unsigned(channels[k].commCode), unsigned(k));
    };
    // The names actually stored are read back from the document, which shows which channels were
    // renamed. The document is closed again at the end of the block.
    std::vector<String> outputs;
    {
        yev::stf::File document;
        ASSERT_TRUE(document.open(output)) << document.errorText().utf8_str();
        for (size_t k = 0; k < document.outputCount(); ++k) outputs.push_back(document.outputInfo(k)->name);
    }
    // A channel can be used when it has data, its samples are one or two bytes wide, and the
    // document still lists it under its logged name.
    const auto usable = [&](size_t k) {
        const std::vector<uint8_t>& bytes = channels[k].resampled.empty() ? channels[k].raw : channels[k].resampled;
        return !bytes.empty() && channels[k].sampleSize >= 1 && channels[k].sampleSize <= 2 &&
               std::find(outputs.begin(), outputs.end(), channelName(k)) != outputs.end();
    };
    // Takes the first two usable channels with the same period and the same number of samples.
    // With equal times, each sample of the maths channel comes from exactly one sample of either
    // input. Both loops end as soon as a pair is found.
    std::vector<size_t> pair;
    for (size_t x = 0; x < channels.size() && pair.empty(); ++x)
        for (size_t y = x + 1; y < channels.size() && pair.empty(); ++y)
            if (usable(x) && usable(y) && channels[x].period == channels[y].period &&
                channels[x].sampleCount() == channels[y].sampleCount())
                pair = {x, y};
    // The indexes are used without further checks from here on, so a missing pair has to end the
    // test.
    ASSERT_EQ(pair.size(), 2u);
    // The maths channel goes into a second file. The first document stays as the processing wrote
    // it, for the distance, calibration and password parts below.
    const String withMaths = String::FromUTF8(folder.file("maths.stf").c_str());
    {
        yev::stf::File document;
        ASSERT_TRUE(document.open(output)) << document.errorText().utf8_str();
        yev::LogChannelInfoPtr maths(new yev::LogChannelInfo);
        maths->name = String("Blend");
        // Channel names stand in single quotes in a script. The factor 2 makes mixed-up inputs
        // visible: samples 3 and 5 give 13, but 11 when they are swapped.
        maths->script = "'" + channelName(pair[0]) + "' + 2 * '" + channelName(pair[1]) + "'";
        maths->setFlag(yev::LogChannelInfo::OwnData, true);
        document.storeMathsChannel(maths);
        ASSERT_TRUE(document.save(withMaths)) << document.errorText().utf8_str();
    }

    TypingGate gate;
    gate.password = "pit-wall";
    yev::registerLogFormats();
    yev::setStoreLogClassifier([](const String&) { return yev::LogTypeCode::StoreLog; });
    yev::setLogAccessGate(&gate);

    // Without the ECU's definition the channels are the logged ones.
    OpenedLog log;
    openLog(log, withMaths);
    ASSERT_TRUE(log.recorder.success) << log.recorder.message;
    // This copy is not protected, so the gate must not have been asked for a password.
    EXPECT_EQ(gate.prompts, 0);
    // Decodes a channel's bytes into the values the log should show. The loop's condition leaves
    // out an incomplete sample at the end. The sample size must not be 0, or the loop would not
    // advance; the pair was chosen among channels with sizes of 1 or 2.
    const auto samplesOf = [&](size_t k) {
        const vorncom::LogChannelFileData& data = processor.channelData()[k];
        const std::vector<uint8_t>& bytes = data.resampled.empty() ? data.raw : data.resampled;
        std::vector<double> values;
        // High byte first, as the ECU sent it.
        for (size_t i = 0; i + data.sampleSize <= bytes.size(); i += data.sampleSize)
            values.push_back(data.sampleSize == 2 ? double(bytes[i] << 8 | bytes[i + 1]) : double(bytes[i]));
        return values;
    };
    const std::vector<double> a = samplesOf(pair[0]);
    const std::vector<double> b = samplesOf(pair[1]);
    const yev::LogChannelPtr blend = log.file->findChannel(String("Blend"));
    ASSERT_TRUE(blend);
    ASSERT_TRUE(blend->isComputed());
    // A computed channel has no values until its script is compiled. That may already have
    // happened while the log was loaded, so it is done here just when it is still needed.
    if (blend->needsCompile()) {
        const yev::CompileStatus status = blend->compile();
        ASSERT_TRUE(status.ok) << status.message.utf8_str() << " in " << blend->info()->script.utf8_str();
    }
    yev::ChannelSampleReader reader(blend);
    const uint64_t count = std::min(a.size(), b.size());
    ASSERT_EQ(reader.sampleCount(), count);
    reader.rewind();
    uint64_t i = 0;
    for (; i < count && !reader.atEnd(); reader.next(), ++i)
        ASSERT_DOUBLE_EQ(reader.currentValue().toDouble(), a[i] + 2 * b[i]) << i;
    // The loop also ends when the reader runs out, so this makes sure that every sample was
    // compared.
    EXPECT_EQ(i, count);

    log.file->close();

    // Opened as the open-files model opens a log in use (its catalogue
    // knows the units, it hands over its distance settings and activates
    // the log), the default settings find the speed channel and integrate
    // it: metres from the logged speed (taken as m/s) over its own times.
    UnitsCatalogue catalogue;
    // openLog is not used here, because the catalogue and the distance settings have to be in
    // place before the file is opened. The catalogue is declared first and so outlives the log
    // that points to it.
    OpenedLog distanceLog;
    distanceLog.file = vorn::RCPtr<yev::LogFile>(new yev::LogFile(vorn::RefCountedGuardedPtr<yev::LogFile>()));
    distanceLog.file->setFileName(output);
    distanceLog.file->setMathInfoProvider(&catalogue);
    distanceLog.file->setDistanceSettings(yev::DistanceSettings::modelDefaults());
    distanceLog.file->addEventHandler(&distanceLog.recorder);
    distanceLog.file->open();
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return distanceLog.recorder.loads > 0; }));
    ASSERT_TRUE(distanceLog.recorder.success) << distanceLog.recorder.message;
    distanceLog.file->setActive(true);
    // Found under the parameter's name, which shows that the calibration given to the processing
    // matched this channel.
    const yev::LogChannelPtr speed = distanceLog.file->findChannel(String("Ground Speed"));
    ASSERT_TRUE(speed);
    std::vector<std::pair<double, double>> speedSamples;
    {
        yev::ChannelSampleReader speedReader(speed);
        // Times are counted in nanoseconds, so a count of 10000000 becomes 0.01 s.
        speedReader.rewind();
        for (; !speedReader.atEnd(); speedReader.next())
            speedSamples.emplace_back(double(speedReader.currentTime().count) * 1e-9,
                                      speedReader.currentValue().toDouble());
    }
    ASSERT_GE(speedSamples.size(), 10u);
    // Two bounds for the distance that hold however the speed is joined up between two samples.
    // For speeds of 10 and 12 over 0.01 s the step lies between 0.10 and 0.12; the trapezoid rule
    // gives 0.11.
    double lowerSum = 0, upperSum = 0;
    for (size_t k = 1; k < speedSamples.size(); ++k) {
        const double dt = speedSamples[k].first - speedSamples[k - 1].first;
        // Times that stand still or go back would make the bounds meaningless.
        ASSERT_GT(dt, 0.0) << k;
        lowerSum += dt * std::min(speedSamples[k].second, speedSamples[k - 1].second);
        upperSum += dt * std::max(speedSamples[k].second, speedSamples[k - 1].second);
    }
    // With a speed of zero throughout, both bounds could be 0 and an empty distance would pass.
    ASSERT_GT(lowerSum, 0.0);
    // The distance channel is not there at once after the log is activated, so the loop runs until
    // it appears.
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return bool(distanceLog.file->distanceChannel()); }));
    const yev::LogChannelPtr distance = distanceLog.file->distanceChannel();
    EXPECT_EQ(std::string(distance->name().utf8_str()), "Calculated Distance");
    EXPECT_TRUE(distance->info()->flag(yev::LogChannelInfo::Calculated));
    // The log has to hand out the same channel by its name and as its distance channel, not two
    // copies.
    EXPECT_EQ(distanceLog.file->findChannel(String("Calculated Distance")).get(), distance.get());
    if (distance->needsCompile()) {
        const yev::CompileStatus status = distance->compile();
        ASSERT_TRUE(status.ok) << status.message.utf8_str() << " in " << distance->info()->script.utf8_str();
    }
    yev::ChannelSampleReader distanceReader(distance);
    distanceReader.rewind();
    // Starting at 0 also rules out a negative first value.
    double previous = 0, last = 0;
    size_t read = 0;
    for (; !distanceReader.atEnd(); distanceReader.next(), ++read) {
        last = distanceReader.currentValue().toDouble();
        ASSERT_GE(last, previous) << "a non-negative speed never shortens the distance";
        previous = last;
    }
    // One distance value is expected for every speed sample, so the distance uses the speed
    // channel's own times.
    EXPECT_EQ(read, speedSamples.size());
    // The total may miss either bound by a thousandth, which leaves room for rounding in the sums.
    EXPECT_GE(last, lowerSum * 0.999);
    EXPECT_LE(last, upperSum * 1.001);

    distanceLog.file->close();

    // With the ECU's definition, the calibration copy is the session's calibration.
    yev::setLogDefinitionOpener([&](const vorncom::EcuIdentity&) { return definition; });
    vorncom::installLogCalibrationLoader();
    OpenedLog ecuLog;
    openLog(ecuLog, output);
    ASSERT_TRUE(ecuLog.recorder.success) << ecuLog.recorder.message;
    // The calibration is reached through the STF source itself. The cast gives null if the log was
    // opened through another kind of source.
    auto* source = dynamic_cast<yev::LogDataSourceStf*>(ecuLog.file->dataSource());
    ASSERT_NE(source, nullptr);
    String error;
    EXPECT_FALSE(source->file().identity().empty());
    ASSERT_NE(source->file().definition(), nullptr);
    // The calibration copy is loaded on request, and for that both the definition from the opener
    // and the key from the settings are needed.
    ASSERT_TRUE(source->loadCalibration(0, &error)) << error.utf8_str();
    ASSERT_NE(source->file().embeddedCalibration(), nullptr);
    // The two calibrations are different objects, so their saved images are compared instead, byte
    // by byte.
    std::vector<uint8_t> original, copy;
    ASSERT_EQ(calibration->saveToMemory(original, 0), 0);
    ASSERT_EQ(source->file().embeddedCalibration()->saveToMemory(copy, 0), 0);
    EXPECT_EQ(copy, original);
    ecuLog.file->close();

    // Without the key the log still opens; its calibration is unavailable.
    keySettings().remove(String(vorncom::stf::kLogCalibrationKeySetting));
    OpenedLog keyless;
    // The loader and the opener are still in place, so the missing key is the one thing that
    // differs from the opening before.
    openLog(keyless, output);
    ASSERT_TRUE(keyless.recorder.success) << keyless.recorder.message;
    auto* keylessSource = dynamic_cast<yev::LogDataSourceStf*>(keyless.file->dataSource());
    ASSERT_NE(keylessSource, nullptr);
    // The error variable is used again here and has to hold the full message for the user
    // afterwards.
    EXPECT_FALSE(keylessSource->loadCalibration(0, &error));
    EXPECT_EQ(error, String("The log's calibration is unavailable: no log calibration key is set."));
    keyless.file->close();

    // A protected copy asks once in the run; the grant opens it again.
    const String locked = String::FromUTF8(folder.file("locked.stf").c_str());
    {
        yev::stf::File document;
        ASSERT_TRUE(document.open(output)) << document.errorText().utf8_str();
        // Protects a copy with one group that has the right to view the log. The group's password
        // is the one the gate types in.
        yev::SetupAcl& acl = document.protect();
        yev::SetupAclGroupPtr group = acl.createGroup(String("Pit"));
        group->setPassword(gate.password);
        group->setRight(yev::kRightViewLog, true);
        ASSERT_TRUE(document.save(locked)) << document.errorText().utf8_str();
    }
    // The first run has to ask and leaves its grant in the gate; the second finds the right
    // through that grant. This is why both runs need the same gate, and why the count below is 1
    // and not 2.
    for (int run = 0; run < 2; ++run) {
        OpenedLog again;
        openLog(again, locked);
        ASSERT_TRUE(again.recorder.success) << again.recorder.message;
        EXPECT_TRUE(again.file->findChannel(channelName(pair[0])));
        again.file->close();
    }
    EXPECT_EQ(gate.prompts, 1);

    // All of these hooks belong to the process, and some of them point to objects of this test, so
    // they are removed before those objects go.
    yev::stf::setEmbeddedCalibrationLoader({});
    yev::setLogDefinitionOpener({});
    vorn::setAppSettingsAccessor(nullptr);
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
    // Two channel entries follow, each of eight bytes: the code, the rate byte and three zero
    // bytes.
    put(setup, 2, 2);
    const uint32_t codes[2] = {0x02001000, 0x01001002};
    // The rate 0 goes with the value written on every tick, and 10 with the one written on every
    // hundredth tick.
    const uint8_t rates[2] = {0, 10};
    for (int i = 0; i < 2; ++i) {
        put(setup, codes[i], 4);
        setup.push_back(rates[i]);
        put(setup, 0, 3);
    }
    std::vector<uint8_t> records;
    // A sequence takes 1000 * 2 + 10 = 2010 bytes. The single bytes shift the two-byte values to
    // odd places, so some of them are split between pages: tick 250 starts at byte 503, the last
    // one of the second page, and ends in the third. The decoder has to join the pages before it
    // reads values.
    for (int s = 0; s < sequences; ++s)
        for (int tick = 0; tick < 1000; ++tick) {
            const uint16_t value = uint16_t(s * 1000 + tick);
            put(records, value, 2);
            fast.push_back(double(value));
            if (tick % 100 == 0) {
                // The size already includes the value just added: tick 100 gives 101 / 100 = 1,
                // and the first tick of the second sequence 1001 / 100 = 10. Two sequences
                // therefore give 0 to 19.
                records.push_back(uint8_t(fast.size() / 100));
                slow.push_back(double(uint8_t(fast.size() / 100)));
            }
        }
    std::vector<uint8_t> image;
    // The length is given explicitly and covers the 23 visible characters and the closing control
    // byte.
    for (const char c : std::string("ECU LOG AND SETUP 00v01\x1A", 24)) image.push_back(uint8_t(c));
    // The container's header takes 24 + 8 + 4 + 8 = 44 bytes, so the set-up begins at 44. The
    // set-up is 28 + 2 * 8 = 44 bytes long as well, which puts the first page at 88, the offset
    // written two lines below.
    put(image, 44, 8);
    put(image, 1, 4);
    put(image, 44 + setup.size(), 8);
    image.insert(image.end(), setup.begin(), setup.end());
    // Cuts the records into pages of 252 bytes behind four header bytes. Two sequences are 4020
    // bytes, so there are 16 pages, and the last one is filled up with 12 zero bytes.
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
    // Two sequences give 2000 samples of the fast value and 20 of the slow one.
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
    // Supplies the record decoder; the same file that was refused above can be converted from here
    // on.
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

    // The record decoder names a channel by its code alone, in eight digits and without the index
    // that other logs carry at the end.
    const std::pair<const char*, const std::vector<double>*> channels[] = {{"Param_0x02001000", &fast},
                                                                           {"Param_0x01001002", &slow}};
    for (const auto& [name, expected] : channels) {
        SCOPED_TRACE(name);
        const yev::LogChannelPtr channel = log->findChannel(String(name));
        ASSERT_TRUE(channel);
        yev::ChannelSampleReader reader(channel);
        // The zero bytes that fill the last page must not show up as further samples, so the
        // counts have to match exactly.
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
    // Registering the formats also set this hook, so it is cleared together with the others.
    vorncom::setRecordLogDecoder({});
}

}  // namespace
