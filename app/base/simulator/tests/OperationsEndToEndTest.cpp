// The ECU transactions against the simulated ECU, through the session and
// its comms facade, with a scripted mediator: connect plain and secured,
// a chain of connect and read, write with a refused conversion, verify,
// clear, synchronisation with checksums, the not-running check and an
// abort in the middle of a request.

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/operations/EcuCalXfer.h"
#include "ecu/operations/EcuChecks.h"
#include "ecu/operations/EcuConnect.h"
#include "ecu/operations/EcuFiles.h"
#include "ecu/operations/EcuFirmware.h"
#include "ecu/operations/EcuValueOps.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/testsupport/operations/FakeEcu.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace vorncom {
namespace {

namespace fx = simfixture;
using namespace std::chrono_literals;
using testing::Observer;
using vorn::testing_support::runLoopUntil;

constexpr uint32_t kStat1 = 0x0017;

std::vector<uint8_t> bytesOf(ICalibration& c, uint32_t address, uint32_t size) {
    std::vector<uint8_t> out(size);
    c.peek(EcuDataRef{address, size, 0}, out.data(), nullptr);
    return out;
}

// Compares the calibration regions byte by byte, as the application's
// comparison decides.
class SimMediator : public testing::ScriptedMediator {
public:
    EcuError compareWithEcu(ICalibration* read) override {
        calls.push_back("compareWithEcu");
        ICalibration* open = ecu ? ecu->calibration().get() : nullptr;
        if (!open || !read) return 19;
        for (auto [start, size] :
             {std::pair{fx::kRegion0, fx::kRegion0Size}, std::pair{fx::kRegion1, fx::kRegion1Size}})
            if (bytesOf(*open, start, size) != bytesOf(*read, start, size)) return 19;
        return 0;
    }
    bool convertCalibration(ICalibration*, ICalibration*, bool) override {
        calls.push_back("convertCalibration");
        return convertAnswer;
    }
    bool convertAnswer = false;
};

class OperationsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        simDefinition = fx::makeDefinition();
        simDefinition->ecuRegister(2)->setDataRef({kStat1, 1, 0});
        CommsApi::setPortFactory(comms::port_type::kSimulator,
                                 [](const EcuPortDescription&) { return std::make_shared<fx::SimCommsFactory>(); });
        CommsApi::setProtocolLookup([](const Vyn&, const std::string&) { return fx::protocol(); });
        hostDefinition = fx::makeDefinition();
        hostDefinition->ecuRegister(2)->setDataRef({kStat1, 1, 0});
        // Two elements of two bytes.
        hostDefinition->fixedString(Vyn::kSerialNumber)->setDataRef({fx::kSerialNumber, 2, 0});
        hostDefinition->fixedString(Vyn::kSerialNumber)->setLength(2);
        ecu = std::make_unique<Ecu>(std::make_unique<CommsApi>());
        mediator.ecu = ecu.get();
        mediator.port = EcuPortDescription{comms::port_type::kSimulator, vorn::String("Simulator"), 0};
        mediator.definition = hostDefinition;
    }
    void TearDown() override {
        if (ecu && ecu->comms()) ecu->comms()->disconnect(true);
        ecu.reset();
        CommsApi::setPortFactory(comms::port_type::kSimulator, {});
        CommsApi::setProtocolLookup({});
    }

    // Runs the transaction to its end: its observer's finished codes.
    std::vector<EcuError> run(EcuTransaction* t, Observer& o) {
        mediator.runImmediately(t, o.signals);
        const bool ended = runLoopUntil([&] { return !o.finished.empty() && mediator.running().empty(); }, 30s);
        EXPECT_TRUE(ended);
        if (!ended)
            for (const auto& m : o.messages) ADD_FAILURE() << "said: " << m.first << " (" << m.second << ")";
        return o.finished;
    }
    bool connectFirst() {
        Observer o;
        vorn::RefCountedGuardedPtr<EcuConnect> c(new EcuConnect(0));
        return run(c.get(), o) == std::vector<EcuError>{0};
    }
    std::vector<uint8_t> ecuBytes(uint32_t address, uint32_t size) {
        return sim->image().readRange(EcuDataRef{address, size, 0});
    }

    vorn::RefCountedGuardedPtr<Vyn> simDefinition;
    vorn::RefCountedGuardedPtr<Vyn> hostDefinition;
    std::unique_ptr<Ecu> ecu;
    SimMediator mediator;
    EcuSimulation* sim = nullptr;
    bool secured = false;
    fx::SimStarter starter{[this](EcuSimulation& started) {
        fx::prepareSimulation(started, simDefinition.get());
        const uint8_t key = sim::kIspEnableValue;
        started.image().writeRange(EcuDataRef{fx::kIspEnableCode, 1, 0}, &key);
        const uint8_t serial[4] = {0x12, 0x34, 0x56, 0x78};
        started.image().writeRange(EcuDataRef{fx::kSerialNumber, 4, 0}, serial);
        for (const auto& [address, bytes] : preset)
            started.image().writeRange(EcuDataRef{address, uint32_t(bytes.size()), 0}, bytes.data());
        if (secured) started.setSecured(true);
        sim = &started;
    }};
    // Memory the simulated ECU holds when it starts.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> preset;
};

TEST_F(OperationsEndToEnd, ConnectIdentifiesAndReadsTheSerialNumber) {
    Observer o;
    vorn::RefCountedGuardedPtr<EcuConnect> c(new EcuConnect(0));
    EXPECT_EQ(run(c.get(), o), std::vector<EcuError>{0});
    EXPECT_EQ(ecu->vyn(), hostDefinition.get());
    EXPECT_EQ(ecu->serialNumber(), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
    EXPECT_TRUE(o.said("Reading serial number...", 0));
    EXPECT_TRUE(o.said("Opening Connection on Simulator...", 0));
    EXPECT_TRUE(o.said("Reading serial number...", 0));
    EXPECT_TRUE(o.said("Read serial number successfully.", 0));
    EXPECT_EQ(ecuBytes(fx::kIspEnableCode, 1), std::vector<uint8_t>{1}) << "ISP enable written";
    auto* api = dynamic_cast<CommsApi*>(ecu->comms());
    ASSERT_NE(api, nullptr);
    EXPECT_TRUE(api->isOnlineIdentified());
    EXPECT_EQ(mediator.closes, 0);
}

TEST_F(OperationsEndToEnd, ConnectReadsTheCoProcessorVersionAndWarnsWhenItIsOld) {
    constexpr uint32_t kCoPro = 0x0060;
    hostDefinition->ecuStrings().append(std::unique_ptr<EcuString>(
        EcuString::create(hostDefinition.get(), "copro version", EcuDataRef{kCoPro, 1, 0}, true, 8)));
    hostDefinition->finishLoad();
    hostDefinition->setConstant(vorn::String("MIN_COPRO_VERSION"), vorn::String("03x05"));
    preset.push_back({kCoPro, {'0', '2', 'X', '1', '1', 0, 0, 0}});
    Observer o;
    vorn::RefCountedGuardedPtr<EcuConnect> c(new EcuConnect(0));
    EXPECT_EQ(run(c.get(), o), std::vector<EcuError>{0});
    EXPECT_TRUE(o.said("Reading CoPro version...", 0));
    EXPECT_TRUE(o.said("CoPro version: 02X11", 0));
    EXPECT_EQ(ecu->coProVersionText, std::string("02X11\0\0\0", 8)) << "kept as read";
    EXPECT_TRUE(o.said("CoPro version 02X11 is outdated and may have compatibility issues with SIMFIXTR01.00.  "
                       "Upgrading to at least CoPro version 03x05 is recommended.",
                       2))
        << (o.messages.empty() ? "" : o.messages.back().first);
    // The padded text does not parse for the switches: nothing is switched
    // off and nothing said about it.
    EXPECT_FALSE(o.mentions("Disabling"));
}

TEST_F(OperationsEndToEnd, ASecuredEcuUnlocksWithTheRightPasswordOnly) {
    secured = true;
    Observer o;
    vorn::RefCountedGuardedPtr<EcuConnect> c(new EcuConnect(0));
    c->passwords = {vorn::String("WRONG1"), vorn::String(fx::kPassword)};
    EXPECT_EQ(run(c.get(), o), std::vector<EcuError>{0});
    EXPECT_FALSE(sim->isSecured());
    EXPECT_EQ(mediator.count("askPassword"), 0);
    EXPECT_FALSE(o.mentions(fx::kPassword));
    EXPECT_TRUE(o.said("Read serial number successfully.", 0));
}

TEST_F(OperationsEndToEnd, WrongPasswordsEndWithTheUsersRefusal) {
    secured = true;
    Observer o;
    vorn::RefCountedGuardedPtr<EcuConnect> c(new EcuConnect(0));
    c->passwords = {vorn::String("WRONG1")};
    mediator.stored = vorn::String("WRONG2");
    EXPECT_EQ(run(c.get(), o), std::vector<EcuError>{ecu_error::kAbortedByUser});
    EXPECT_EQ(mediator.count("storedPassword"), 1);
    EXPECT_EQ(mediator.count("askPassword"), 1);
    EXPECT_TRUE(sim->isSecured());
    EXPECT_GE(mediator.closes, 1);
}

TEST_F(OperationsEndToEnd, TheUserMayContinueWithTheEcuSecured) {
    secured = true;
    mediator.answers.push_back({"", 3});
    Observer o;
    vorn::RefCountedGuardedPtr<EcuConnect> c(new EcuConnect(0));
    EXPECT_EQ(run(c.get(), o), std::vector<EcuError>{0});
    EXPECT_TRUE(ecu->continueSecured);
    EXPECT_TRUE(sim->isSecured());
    EXPECT_TRUE(o.said("Read serial number successfully.", 0));
}

TEST_F(OperationsEndToEnd, AReadRunsTheConnectFirstAndReportsOneEnd) {
    Observer o;
    const vorn::String path(vorn::String::FromUTF8((::testing::TempDir() + "ops_read.cal").c_str()));
    vorn::RefCountedGuardedPtr<EcuDownloadCal> read(new EcuDownloadCal(path, 0));
    EXPECT_EQ(run(read.get(), o), std::vector<EcuError>{0});
    EXPECT_TRUE(o.said("Read serial number successfully.", 0)) << "the connect ran first";
    EXPECT_TRUE(o.mentions("Read calibration in "));
    ICalibration* installed = ecu->calibration().get();
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(bytesOf(*installed, fx::kRegion0, fx::kRegion0Size), ecuBytes(fx::kRegion0, fx::kRegion0Size));
    EXPECT_TRUE(ecu->calibrationSynchronised);
    vorn::RefCountedGuardedPtr<Calibration> saved = Calibration::loadForVyn(path, hostDefinition.get());
    ASSERT_TRUE(saved);
    EXPECT_EQ(bytesOf(*saved, fx::kRegion1, fx::kRegion1Size), ecuBytes(fx::kRegion1, fx::kRegion1Size));
}

TEST_F(OperationsEndToEnd, AnAbortedReadKeepsTheOpenCalibration) {
    ASSERT_TRUE(connectFirst());
    auto open = Calibration::create(hostDefinition.get());
    open->write(EcuDataRef{fx::kMapValue, 1, 0}, EcuRaw(uint8_t(0x42), 1), 0, 1);  // an unsaved edit
    ecu->setCalibration(open.get());
    Observer o;
    vorn::RefCountedGuardedPtr<EcuDownloadCal> read(new EcuDownloadCal(0));
    bool aborted = false;
    o.signals.progress->connect([&](double, int) {
        if (!aborted) aborted = read->abort();
    });
    EXPECT_EQ(run(read.get(), o), std::vector<EcuError>{ecu_error::kAborted});
    EXPECT_TRUE(aborted);
    EXPECT_EQ(ecu->calibration().get(), open.get());
    EXPECT_EQ(bytesOf(*ecu->calibration(), fx::kMapValue, 1), std::vector<uint8_t>{0x42});
}

TEST_F(OperationsEndToEnd, VerifyReportsDifferencesAndNeverInstallsWhatItRead) {
    ASSERT_TRUE(connectFirst());
    {
        Observer o;
        vorn::RefCountedGuardedPtr<EcuVerifyCal> v(new EcuVerifyCal);
        EXPECT_EQ(run(v.get(), o), std::vector<EcuError>{kVerificationFailed}) << "nothing open to compare";
    }
    auto same = fx::makeCalibration(hostDefinition.get());
    ecu->setCalibration(same.get());
    {
        Observer o;
        vorn::RefCountedGuardedPtr<EcuVerifyCal> v(new EcuVerifyCal);
        EXPECT_EQ(run(v.get(), o), std::vector<EcuError>{0});
        EXPECT_TRUE(o.mentions("[Verify] Read calibration in "));
        EXPECT_EQ(ecu->calibration().get(), same.get());
    }
    same->write(EcuDataRef{fx::kMapValue, 1, 0}, EcuRaw(uint8_t(fx::patternByte(fx::kMapValue) ^ 0xFF), 1), 0, 1);
    {
        Observer o;
        vorn::RefCountedGuardedPtr<EcuVerifyCal> v(new EcuVerifyCal);
        EXPECT_EQ(run(v.get(), o), std::vector<EcuError>{kVerificationFailed});
        EXPECT_EQ(ecu->calibration().get(), same.get());
        EXPECT_EQ(bytesOf(*same, fx::kMapValue, 1)[0], uint8_t(fx::patternByte(fx::kMapValue) ^ 0xFF));
    }
}

TEST_F(OperationsEndToEnd, WritesTheCalibrationOrStopsWhenTheConversionIsRefused) {
    ASSERT_TRUE(connectFirst());
    auto changed = fx::makeCalibration(hostDefinition.get());
    changed->write(EcuDataRef{fx::kMapValue, 1, 0}, EcuRaw(uint8_t(0x99), 1), 0, 1);
    {
        Observer o;
        // The ECU ends its commit once the program waits for it.
        const uint8_t busy = 1;
        sim->image().writeRange(EcuDataRef{fx::kStatProgEE, 1, 0}, &busy);
        o.signals.message->connect([&](const vorn::String& text, CommsMsgLevel, int) {
            if (text.StartsWith("Waiting for ECU")) {
                const uint8_t done = 0;
                sim->image().writeRange(EcuDataRef{fx::kStatProgEE, 1, 0}, &done);
            }
        });
        vorn::RefCountedGuardedPtr<EcuUploadCal> w(new EcuUploadCal(vorn::RefCountedGuardedPtr<ICalibration>(changed)));
        EXPECT_EQ(run(w.get(), o), std::vector<EcuError>{0});
        EXPECT_TRUE(o.mentions("Wrote calibration in "));
        EXPECT_TRUE(o.said("Program EE...", 0));
        EXPECT_FALSE(o.mentions("EE commit")) << "the write reports its own result";
        EXPECT_EQ(ecuBytes(fx::kMapValue, 1), std::vector<uint8_t>{0x99});
    }
    // A calibration of another ECU type, on a synchronised session, needs a
    // conversion; the user refuses it.
    auto otherDefinition = fx::makeDefinition();
    otherDefinition->setName(vorn::String("OTHERECU"));
    setDefinitionIdentity(otherDefinition.get(),
                          EcuIdentity::fromNameAndVersion(vorn::String("OTHERECU"), vorn::String("02.00")));
    auto foreign = fx::makeCalibration(otherDefinition.get());
    ecu->calibrationSynchronised = true;
    Observer o;
    vorn::RefCountedGuardedPtr<EcuUploadCal> w(new EcuUploadCal(vorn::RefCountedGuardedPtr<ICalibration>(foreign)));
    EXPECT_EQ(run(w.get(), o), std::vector<EcuError>{ecu_error::kAbortedByUser});
    EXPECT_TRUE(o.mentions("Converting calibration data from "));
    EXPECT_EQ(mediator.count("convertCalibration"), 1);
    EXPECT_EQ(ecuBytes(fx::kMapValue, 1), std::vector<uint8_t>{0x99}) << "nothing written";
}

TEST_F(OperationsEndToEnd, ClearBlanksTheEcuCalibration) {
    ASSERT_TRUE(connectFirst());
    const uint8_t done = 0;
    sim->image().writeRange(EcuDataRef{fx::kStatProgEE, 1, 0}, &done);
    Observer o;
    vorn::RefCountedGuardedPtr<EcuClearCal> clear(new EcuClearCal(false, 0));
    EXPECT_EQ(run(clear.get(), o), std::vector<EcuError>{0});
    EXPECT_TRUE(o.mentions("Cleared calibration in "));
    EXPECT_EQ(ecuBytes(fx::kMapValue, 2), (std::vector<uint8_t>{0, 0}));
    EXPECT_TRUE(ecu->calibrationSynchronised);
}

TEST_F(OperationsEndToEnd, SynchronisingReadsTheChecksumsThenTheCalibration) {
    Observer o;
    vorn::RefCountedGuardedPtr<EcuSynchronizeCal> s(new EcuSynchronizeCal(0));
    EXPECT_EQ(run(s.get(), o), std::vector<EcuError>{0});
    ASSERT_EQ(s->regionChecksums.size(), 2u);
    EXPECT_EQ(s->regionChecksums[0], int32_t(ecuBytes(fx::kRegion0 + fx::kRegion0Size - 1, 1)[0]));
    EXPECT_EQ(s->regionChecksums[1], int32_t(ecuBytes(fx::kRegion1 + fx::kRegion1Size - 1, 1)[0]));
    EXPECT_TRUE(o.said("Reading checksums...", 0));
    EXPECT_TRUE(o.said("Reading Calibration...", 0));
    EXPECT_EQ(mediator.synchronised, std::vector<EcuError>{0});
    ASSERT_NE(ecu->calibration().get(), nullptr);
    EXPECT_EQ(bytesOf(*ecu->calibration(), fx::kRegion0, 64), ecuBytes(fx::kRegion0, 64));

    Observer checksums;
    vorn::RefCountedGuardedPtr<EcuReadChecksums> r(new EcuReadChecksums);
    EXPECT_EQ(run(r.get(), checksums), std::vector<EcuError>{0});
    ASSERT_EQ(r->values.size(), 2u);
    EXPECT_EQ(int32_t(r->values[1].payload()), s->regionChecksums[1]);
    EXPECT_TRUE(checksums.said("Read checksums.", 0));
}

TEST_F(OperationsEndToEnd, TheNotRunningCheckStopsWhileTheEngineRuns) {
    ASSERT_TRUE(connectFirst());
    const uint8_t running = 0x21;
    sim->image().writeRange(EcuDataRef{kStat1, 1, 0}, &running);
    {
        Observer o;
        vorn::RefCountedGuardedPtr<EcuCheckNotRunning> c(new EcuCheckNotRunning);
        EXPECT_EQ(run(c.get(), o), std::vector<EcuError>{kNotRunningFlagSet});
        EXPECT_TRUE(o.said("System is running.", 3));
        EXPECT_EQ(mediator.count("requestEngineStop"), 1);
    }
    // The user stops the engine and tries again.
    mediator.engineStopAnswers = 1;
    Observer o;
    vorn::RefCountedGuardedPtr<EcuCheckNotRunning> c(new EcuCheckNotRunning);
    c->started.connect([&](EcuTransaction*) {
        const uint8_t stopped = 0x1F;
        sim->image().writeRange(EcuDataRef{kStat1, 1, 0}, &stopped);
    });
    mediator.runImmediately(c.get(), o.signals);
    ASSERT_TRUE(runLoopUntil([&] { return !o.finished.empty(); }, 30s));
    EXPECT_EQ(o.finished, std::vector<EcuError>{0});
    EXPECT_TRUE(o.said("System is not running.", 0));

    // Read element by element.
    Observer a;
    vorn::RefCountedGuardedPtr<EcuReadArray> array(
        new EcuReadArray(vorn::String("Reading"), EcuDataRef{fx::kRegion0, 4, 0}, 3));
    EXPECT_EQ(run(array.get(), a), std::vector<EcuError>{0});
    EXPECT_EQ(array->data, ecuBytes(fx::kRegion0, 12));
}

// ---- values, store, log, firmware and ECU files ----

TEST_F(OperationsEndToEnd, ValuesReachTheEcuOneAfterTheOtherUntilOneFails) {
    ASSERT_TRUE(connectFirst());
    ecu->newCalibration();
    EcuObject* object = ecu->vyn()->findChannelByName(vorn::String("Map Value"));
    ASSERT_NE(object, nullptr);
    const std::vector<Var> values{Var(uint16_t(0x1111)), Var(uint16_t(0x2222)), Var(uint16_t(0x0A0B))};
    {
        std::vector<std::vector<uint8_t>> seen;
        Observer o;
        // Each finished write is in the ECU before the next one is sent.
        o.signals.operation->connect([&](const EcuOperation&, int) { seen.push_back(ecuBytes(fx::kMapValue, 2)); });
        vorn::RefCountedGuardedPtr<EcuWriteValues> w(new EcuWriteValues(object, values));
        EXPECT_EQ(run(w.get(), o), std::vector<EcuError>{0});
        EXPECT_EQ(seen, (std::vector<std::vector<uint8_t>>{{0x11, 0x11}, {0x22, 0x22}, {0x0A, 0x0B}}));
    }
    // The ECU refuses writes after the first value: the second fails, the
    // third is never sent.
    const std::vector<uint8_t> zero{0, 0};
    sim->image().writeRange(EcuDataRef{fx::kMapValue, 2, 0}, zero.data());
    int written = 0;
    Observer o;
    o.signals.operation->connect([&](const EcuOperation& op, int) {
        if (op.error == 0 && ++written == 1) sim->readOnly = 1;
    });
    vorn::RefCountedGuardedPtr<EcuWriteValues> w(new EcuWriteValues(object, values));
    const std::vector<EcuError> ended = run(w.get(), o);
    sim->readOnly = 0;
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_NE(ended[0], 0u);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(ecuBytes(fx::kMapValue, 2), (std::vector<uint8_t>{0x11, 0x11}));
    EXPECT_EQ(mediator.closes, 0) << "a failed value write keeps the connection";
}

TEST_F(OperationsEndToEnd, StoreWaitsForTheCommitThenReadsTheChecksums) {
    for (bool statusObject : {true, false}) {
        SCOPED_TRACE(statusObject);
        if (!statusObject) {
            // The same definition without the status object.
            hostDefinition->channels().erase(hostDefinition->channels().find(vorn::String("Stat Prog EE")));
            hostDefinition->finishLoad();
        }
        Observer o;
        vorn::RefCountedGuardedPtr<EcuProgramChecksum> store(new EcuProgramChecksum);
        EXPECT_EQ(run(store.get(), o), std::vector<EcuError>{0});
        EXPECT_TRUE(o.said("Requesting store Calibration...", 0));
        EXPECT_TRUE(o.said("Stored Calibration.", 0));
        EXPECT_EQ(o.said("Waiting for ECU to commit data to non-volatile storage...", 0), statusObject);
        EXPECT_EQ(o.said("EE commit completed.", 0), statusObject);
        EXPECT_TRUE(o.mentions("checksum") || o.mentions("Checksum")) << "the checksums are read next";
    }
}

TEST_F(OperationsEndToEnd, TheLogDownloadWritesTheLoggerMemoryIntoTheFile) {
    vorn::testing_support::TempFolder folder;
    const std::string path = folder.file("log.bin");
    Observer o;
    vorn::RefCountedGuardedPtr<EcuDownloadLog> d(new EcuDownloadLog(vorn::String::FromUTF8(path.c_str())));
    int prepared = 0;
    vorn::GuardedObject owner;
    d->setPrepareFile([&](vorn::String&) { ++prepared; }, &owner);
    d->setAskErase([] { return 0; });
    EXPECT_EQ(run(d.get(), o), std::vector<EcuError>{0});
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(o.mentions("Read log in "));
    EXPECT_TRUE(d->hasPartialFile()) << "a new, non-empty file";
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, sim->loggerImage());
    EXPECT_FALSE(o.mentions("transfer rate"));
}

TEST_F(OperationsEndToEnd, TheLogDownloadAtASwitchedRateRevertsOnceAndMayErase) {
    vorn::testing_support::TempFolder folder;
    Observer o;
    vorn::RefCountedGuardedPtr<EcuDownloadLog> d(
        new EcuDownloadLog(vorn::String::FromUTF8(folder.file("log.bin").c_str())));
    unsigned offered = 0;
    d->setChooseTransferRate([&](TransferRateSwitchRequest& r) {
        EXPECT_NE(r.object, nullptr);
        offered = r.rate;
        r.rate = 115200;
        return true;
    });
    int asked = 0;
    d->setAskErase([&] { return ++asked, 1; });
    EXPECT_EQ(run(d.get(), o), std::vector<EcuError>{0});
    const std::string saved = std::to_string(offered);
    std::vector<std::string> said;
    for (const auto& m : o.messages)
        if (m.first.find("ransfer rate") != std::string::npos || m.first.rfind("Read log", 0) == 0)
            said.push_back(m.first.rfind("Read log", 0) == 0 ? "Read log" : m.first);
    EXPECT_EQ(said, (std::vector<std::string>{"Switching transfer rate to 115200...", "Transfer rate switched to 115200.",
                                              "Read log", "Reverting transfer rate to " + saved + "...",
                                              "Reverted transfer rate."}))
        << "the waited revert is the only one";
    EXPECT_EQ(asked, 1);
}

TEST_F(OperationsEndToEnd, LogErasesAndEcuFileRequestsEndCleanly) {
    ASSERT_TRUE(connectFirst());
    {
        Observer o;
        vorn::RefCountedGuardedPtr<EcuEraseLog> e(new EcuEraseLog);
        EXPECT_EQ(run(e.get(), o), std::vector<EcuError>{0});
    }
    {
        // Loggers that keep the log as ECU file 11 erase it as a file, which
        // these ports do not carry.
        EcuIdentity identity = definitionIdentity(hostDefinition.get());
        identity.set("VlsVersion", "2");
        setDefinitionIdentity(hostDefinition.get(), identity);
        Observer o;
        vorn::RefCountedGuardedPtr<EcuEraseLog> e(new EcuEraseLog);
        EXPECT_EQ(run(e.get(), o), std::vector<EcuError>{57});
    }
    vorn::testing_support::TempFolder folder;
    const vorn::String local = vorn::String::FromUTF8(folder.file("file.bin").c_str());
    std::ofstream(folder.file("file.bin")) << "data";
    ecu->calibrationSynchronised = true;
    ecu->newCalibration();
    ecu->calibrationSynchronised = true;
    for (EcuTransaction* t : std::initializer_list<EcuTransaction*>{
             new EcuReadEcuFile(9, local), new EcuWriteEcuFile(9, local), new EcuEraseEcuFile(9)}) {
        vorn::RefCountedGuardedPtr<EcuTransaction> keep(t);
        SCOPED_TRACE(vorn::toUtf8(t->title));
        Observer o;
        EXPECT_EQ(run(t, o), std::vector<EcuError>{57});
        EXPECT_EQ(o.errors, std::vector<EcuError>{57});
        EXPECT_FALSE(o.mentions(" file in "));
    }
    // No port here carries the beacon line.
    Observer b;
    vorn::RefCountedGuardedPtr<EcuProgramGpsBeaconStartLine> beacon(
        new EcuProgramGpsBeaconStartLine(GpsBeaconStartLine{0.1, 0.2, 0.3, 0.4, 1.0}));
    EXPECT_EQ(run(beacon.get(), b), std::vector<EcuError>{1});
    EXPECT_EQ(mediator.closes, 0);
}

TEST_F(OperationsEndToEnd, FirmwareGoesThroughIspIntoTheEcuByteForByte) {
    ASSERT_TRUE(connectFirst());
    vorn::testing_support::TempFolder folder;
    const std::string path = folder.file("fw.fin");
    std::vector<uint8_t> image(1000);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + 3);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    Observer o;
    vorn::RefCountedGuardedPtr<EcuUploadFirmware> f(new EcuUploadFirmware(vorn::String::FromUTF8(path.c_str())));
    EXPECT_TRUE(f->targetIdentity.empty());
    EXPECT_EQ(run(f.get(), o), std::vector<EcuError>{0});
    EXPECT_TRUE(o.said("Enabling ISP...", 0));
    EXPECT_TRUE(o.said("Programming Firmware...", 0));
    EXPECT_TRUE(o.mentions("Programmed firmware in "));
    EXPECT_EQ(mediator.count("requestEcuReset 2"), 1);
    const std::vector<uint8_t> received = sim->ispImage();
    ASSERT_GE(received.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), received.begin()));
    EXPECT_TRUE(std::all_of(received.begin() + image.size(), received.end(), [](uint8_t b) { return b == 0xFF; }));
}

}  // namespace
}  // namespace vorncom
