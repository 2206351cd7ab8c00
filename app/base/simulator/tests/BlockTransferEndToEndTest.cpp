// Block transfers through the comms engine against the simulated ECU: log
// downloads and erases, firmware uploads, and the faults the simulation can
// stage (bad block checks, 'f' repeats, an early 'Z', a file that will not
// open, kinds these ports cannot carry).

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/comms/requests/BlockXferRequest.h"
#include "ecu/comms/requests/IdentifyRequest.h"
#include "ecu/comms/requests/SecurityRequest.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

namespace vorncom {
namespace {

namespace fx = simfixture;
using namespace std::chrono_literals;
using comms::BlockXferRequest;
using vorn::testing_support::runLoopUntil;

class Mediator : public fx::RecordingMediator {
public:
    void statusMessage(uint64_t id, const vorn::String& text, CommsMsgLevel level) override {
        messages[id].push_back({vorn::toUtf8(text), int(level)});
    }
    int askIgnoreCorruptedData() override {
        ++questions;
        return answer;
    }

    bool said(uint64_t id, const std::string& text, int level) const {
        auto it = messages.find(id);
        if (it == messages.end()) return false;
        for (const auto& m : it->second)
            if (m.first == text && m.second == level) return true;
        return false;
    }

    std::map<uint64_t, std::vector<std::pair<std::string, int>>> messages;
    int questions = 0;
    int answer = 1;
};

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class BlockTransferEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        definition = fx::makeDefinition();
        EngineSettings settings;
        settings.mediator = &mediator;
        engine = fx::makeEngine(settings);
        ASSERT_EQ(engine->connect(), 0u);
        ASSERT_TRUE(fx::waitForSimulationStart());
        engine->onEcuDefinitionLoaded(definition.get());
        // The comms thread makes the port, and with it starts the simulation.
        ASSERT_TRUE(runLoopUntil([&] { return starter.started() != nullptr; }, 10s));
        sim = starter.started();
    }
    void TearDown() override { engine.reset(); }

    uint64_t transfer(int operation, const std::string& path, int fileType = -1, uint32_t flags = 0) {
        auto request = std::make_unique<BlockXferRequest>(engine.get(), mediator.nextRequestId(),
                                                          vorn::String::FromUTF8(path.c_str()), operation, flags,
                                                          fileType);
        engine->storeIdentity(fx::makeHeader(2).bytes, EcuIdentity(), EcuIdentity());
        return engine->enqueueRequest(std::move(request), comms::VornComms::ListKind::Normal);
    }
    EcuError finish(uint64_t id) {
        const bool ended = runLoopUntil([&] { return mediator.finished(id); }, 30s);
        EXPECT_TRUE(ended);
        if (!ended)
            for (const auto& m : mediator.messages[id]) ADD_FAILURE() << "said: " << m.first << " (" << m.second << ")";
        return mediator.finished(id) ? mediator.results[id].front() : 0xFFFFFFFFu;
    }

    vorn::testing_support::TempFolder folder;
    vorn::RefCountedGuardedPtr<Vyn> definition;
    Mediator mediator;
    // Programming is allowed once the ISP enable code holds its key. It is
    // there before the simulation runs: an engine that meets errors while
    // connecting reads the code, and when it read 0 writes its own enable
    // byte, which a key written after that read would lose.
    fx::SimStarter starter{[this](EcuSimulation& s) {
        fx::prepareSimulation(s, definition.get());
        const uint8_t key = sim::kIspEnableValue;
        s.image().writeRange(EcuDataRef{fx::kIspEnableCode, 1, 0}, &key);
    }};
    std::unique_ptr<comms::VornComms> engine;
    EcuSimulation* sim = nullptr;
};

TEST_F(BlockTransferEndToEnd, LogDownloadStoresEveryBlockInOrder) {
    const std::string path = folder.file("log.bin");
    const uint64_t id = transfer(BlockXferRequest::kDownloadInternalLog, path);
    EXPECT_EQ(finish(id), 0u);
    const std::vector<uint8_t> expected = sim->loggerImage();
    EXPECT_EQ(readFile(path), expected);
    EXPECT_TRUE(mediator.said(id, "Receiving Log...", 0));
    EXPECT_TRUE(mediator.said(id, "Block 512 of 512", 1));
    EXPECT_TRUE(mediator.said(id, "Log download completed.", 0));
    EXPECT_FALSE(std::filesystem::exists(path + ".corrupt"));
    // The engine serves ordinary requests again afterwards.
    EXPECT_EQ(engine->consecutiveErrors(), 0);
}

TEST_F(BlockTransferEndToEnd, BadBlockChecksAreRepeatedAndTheFifthIsKeptOnceIgnored) {
    const std::string path = folder.file("log.bin");
    // A few bad checks: each block is asked for again ('f') and arrives sound.
    sim->corruptSentBlocks = 3;
    uint64_t id = transfer(BlockXferRequest::kDownloadInternalLog, path);
    EXPECT_EQ(finish(id), 0u);
    EXPECT_EQ(readFile(path), sim->loggerImage());
    EXPECT_EQ(mediator.questions, 0);

    // A block that never checks out: after 16 the user is asked; once the
    // corrupted blocks are ignored the fifth failure keeps the block and
    // lists it in the companion file.
    std::filesystem::remove(path);
    sim->corruptSentBlocks = 200;
    id = transfer(BlockXferRequest::kDownloadInternalLog, path);
    EXPECT_EQ(finish(id), 0u);
    EXPECT_EQ(mediator.questions, 1);
    EXPECT_TRUE(mediator.said(id, "Log download completed.", 0));
    const std::vector<uint8_t> corrupt = readFile(path + ".corrupt");
    ASSERT_GE(corrupt.size(), 8u);
    ASSERT_EQ(corrupt.size() % 4, 0u);
    auto le32 = [&](std::size_t at) {
        return uint32_t(corrupt[at]) | uint32_t(corrupt[at + 1]) << 8 | uint32_t(corrupt[at + 2]) << 16 |
               uint32_t(corrupt[at + 3]) << 24;
    };
    EXPECT_EQ(le32(0), 64u);  // the block size
    // Then the block counter of each kept block: one past its number.
    for (std::size_t at = 4, expected = 1; at < corrupt.size(); at += 4, ++expected) EXPECT_EQ(le32(at), expected);
    EXPECT_EQ(readFile(path).size(), sim->loggerImage().size());
}

TEST_F(BlockTransferEndToEnd, RefusingToIgnoreCorruptionCancelsTheDownload) {
    mediator.answer = 2;
    sim->corruptSentBlocks = 40;
    const uint64_t id = transfer(BlockXferRequest::kDownloadInternalLog, folder.file("log.bin"));
    EXPECT_EQ(finish(id), ecu_error::kAborted);
    EXPECT_TRUE(mediator.said(id, "Log download aborted.", 0));
    sim->corruptSentBlocks = 0;
}

TEST_F(BlockTransferEndToEnd, FirmwareUploadFillsTheLastBlockAndSurvivesRepeats) {
    const std::string path = folder.file("fw.fin");
    std::vector<uint8_t> image(1000);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 13 + 1);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    sim->repeatReceivedBlocks = 2;
    const uint64_t id = transfer(BlockXferRequest::kProgramFirmwareFin, path);
    EXPECT_EQ(finish(id), 0u);
    EXPECT_TRUE(mediator.said(id, "Sending Firmware (fin)...  Do not disconnect the ECU!", 0));
    EXPECT_TRUE(mediator.said(id, "Firmware programming (fin) completed.", 0));
    const std::vector<uint8_t> received = sim->ispImage();
    ASSERT_EQ(received.size(), 1024u);  // 16 blocks of 64
    EXPECT_TRUE(std::equal(image.begin(), image.end(), received.begin()));
    EXPECT_TRUE(std::all_of(received.begin() + 1000, received.end(), [](uint8_t b) { return b == 0xFF; }));
}

TEST_F(BlockTransferEndToEnd, AnEarlyEndMarkAbortsTheUpload) {
    const std::string path = folder.file("fw.fin");
    std::ofstream(path, std::ios::binary) << std::string(640, 'A');
    sim->endReceiveAfter = 4;
    const uint64_t id = transfer(BlockXferRequest::kProgramFirmwareFin, path);
    EXPECT_EQ(finish(id), ecu_error::kAborted);
    EXPECT_TRUE(mediator.said(id, "Firmware upload aborted.", 0));
}

TEST_F(BlockTransferEndToEnd, FilesThatWillNotOpenAndKindsThesePortsCannotCarryEndTheRequestOnly) {
    const std::string missing = folder.file("none/fw.fin");
    uint64_t id = transfer(BlockXferRequest::kProgramFirmwareFin, missing);
    EXPECT_EQ(finish(id), 15u);
    EXPECT_TRUE(mediator.said(id, "Failed to open file: " + missing, 3));
    EXPECT_TRUE(mediator.said(id, "Firmware upload failed with code 0x0000000F.", 0));

    id = transfer(BlockXferRequest::kReadEcuFile, folder.file("identity.json"), 9);
    EXPECT_EQ(finish(id), 57u);
    EXPECT_TRUE(mediator.said(id, "Reading File (type ECU Identity)...", 0));
    EXPECT_TRUE(mediator.said(id, "File download failed with code 0x00000039.", 0));

    id = transfer(BlockXferRequest::kEraseEcuFile, std::string(), 42);
    EXPECT_EQ(finish(id), 57u);
    EXPECT_TRUE(mediator.said(id, "Erasing File (type type 42)...", 0));

    // The session is still up: a log erase runs next.
    id = transfer(BlockXferRequest::kEraseLog, std::string(), -1, 1);
    EXPECT_EQ(finish(id), 0u);
    EXPECT_TRUE(mediator.said(id, "Erasing Log...", 0));
    EXPECT_TRUE(mediator.said(id, "Log erase completed.", 0));
}

TEST_F(BlockTransferEndToEnd, AnEmptyLogEndsWithTwelveButAnEraseGoesStraightToTheFinish) {
    const std::string empty = folder.file("empty.log");
    std::ofstream(empty, std::ios::binary).flush();
    sim->setFilePath(EcuSimulation::kRawLog, vorn::fromNativePath(empty));
    uint64_t id = transfer(BlockXferRequest::kDownloadInternalLog, folder.file("log.bin"));
    EXPECT_EQ(finish(id), 12u);
    EXPECT_TRUE(mediator.said(id, "Nothing to download", 3));
    EXPECT_TRUE(mediator.said(id, "Nothing to download; the log is empty.", 0));

    id = transfer(BlockXferRequest::kEraseLog, std::string(), -1, 1);
    EXPECT_EQ(finish(id), 0u);
    EXPECT_TRUE(mediator.said(id, "Log erase completed.", 0));
}

TEST_F(BlockTransferEndToEnd, AnInvalidBlockSizeCodeInTheHeaderStopsBeforeTheStart) {
    auto request = std::make_unique<BlockXferRequest>(engine.get(), mediator.nextRequestId(),
                                                      vorn::String::FromUTF8(folder.file("log.bin").c_str()),
                                                      BlockXferRequest::kDownloadInternalLog, 0, -1);
    comms::IdentityBlock header = fx::makeHeader(2).bytes;
    header[comms::kIdentityBlockSizeByte] = 7;
    engine->storeIdentity(header, EcuIdentity(), EcuIdentity());
    const uint64_t id = engine->enqueueRequest(std::move(request), comms::VornComms::ListKind::Normal);
    EXPECT_EQ(finish(id), 36u);
    EXPECT_TRUE(mediator.said(id, "Invalid block size in ECU header", 3));
    EXPECT_TRUE(mediator.said(id, "Log download failed with code 0x00000024.", 0));
}

using IdentifyEndToEnd = BlockTransferEndToEnd;

TEST_F(IdentifyEndToEnd, ReadsTheIdentityBlockAndBuildsTheIdentity) {
    comms::IdentityBlock block{};
    EcuIdentity identity;
    int hooks = 0;
    const uint64_t id = engine->enqueueRequest(
        std::make_unique<comms::IdentifyRequest>(engine.get(), mediator.nextRequestId(),
                                                 [&](const comms::IdentityBlock& b, const EcuIdentity& i,
                                                     const EcuIdentity&) {
                                                     block = b;
                                                     identity = i;
                                                     ++hooks;
                                                 }),
        comms::VornComms::ListKind::Identify);
    EXPECT_EQ(finish(id), 0u);
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(block, fx::makeHeader(2).bytes);
    const std::string name(fx::kDefinitionName, fx::kDefinitionName + 8);
    EXPECT_EQ(identity.name(), name);
    EXPECT_EQ(identity.text("Version").value_or(""), "01.00");
    EXPECT_TRUE(identity.isLegacy());
    EXPECT_EQ(identity.text("DefinitionType").value_or(""), "vyn");
    // Flags 0x94: valid header with a block size, no calibration block transfer.
    EXPECT_FALSE(identity.hasCalBlockTransfer());
    EXPECT_TRUE(mediator.said(id, "Identifying ECU", 0));
    EXPECT_TRUE(mediator.said(id, "Identified ECU: " + name + "01.00", 0));
}

class SecurityEndToEnd : public BlockTransferEndToEnd {
protected:
    void SetUp() override {
        BlockTransferEndToEnd::SetUp();
        state.bind(*definition);
        const uint8_t password[6] = {'S', 'E', 'C', 'R', 'E', 'T'};
        sim->image().writeRange(EcuDataRef{fx::kPasswordChars, 6, 0}, password);
    }
    EcuError check() {
        const uint64_t id = engine->enqueueRequest(
            std::make_unique<comms::SecurityRequest>(engine.get(), mediator.nextRequestId(), state),
            comms::VornComms::ListKind::Normal);
        lastId = id;
        return finish(id);
    }
    EcuError writePassword(comms::WritePasswordRequest::Mode mode, const std::string& text) {
        const uint64_t id = engine->enqueueRequest(std::make_unique<comms::WritePasswordRequest>(
                                                       engine.get(), mediator.nextRequestId(), hostDefinition.get(), mode, text),
                                                   comms::VornComms::ListKind::Normal);
        lastId = id;
        return finish(id);
    }

    comms::SecurityState state;
    uint64_t lastId = 0;
    // The host's own copy: the simulation's definition has the simulated
    // ECU's memory attached as its calibration.
    vorn::RefCountedGuardedPtr<Vyn> hostDefinition = fx::makeDefinition();
};

TEST_F(SecurityEndToEnd, ProbesTellLockedFromUnlocked) {
    // Password character 0, then the first byte of the first region.
    ASSERT_EQ(state.probes.size(), 2u);
    EXPECT_EQ(state.probes[0].address, fx::kPasswordChars);
    EXPECT_EQ(state.probes[1].address, fx::kRegion0);
    EXPECT_EQ(check(), 0u);
    EXPECT_FALSE(state.locked);
    EXPECT_TRUE(mediator.said(lastId, "Checking Security...", 0));
    EXPECT_TRUE(mediator.said(lastId, "ECU is not locked.", 0));

    sim->setSecured(true);
    EXPECT_EQ(check(), 9u);
    EXPECT_TRUE(state.locked);
}

TEST_F(SecurityEndToEnd, OnlyTheRightPasswordUnlocks) {
    sim->setSecured(true);
    using Mode = comms::WritePasswordRequest::Mode;
    EXPECT_EQ(writePassword(Mode::Write, "WRONG!"), 0u);
    EXPECT_TRUE(mediator.said(lastId, "Setting password...", 0));
    EXPECT_TRUE(mediator.said(lastId, "Written password.", 0));
    EXPECT_TRUE(sim->isSecured());
    EXPECT_EQ(check(), 9u);

    EXPECT_EQ(writePassword(Mode::Write, "SECRET"), 0u);
    EXPECT_FALSE(sim->isSecured());
    EXPECT_EQ(check(), 0u);
    EXPECT_FALSE(state.locked);
}

TEST_F(SecurityEndToEnd, DestroyingTheSecureCalibrationWipesALockedEcu) {
    sim->setSecured(true);
    EXPECT_EQ(writePassword(comms::WritePasswordRequest::Mode::DestroySecureCalibration, std::string()), 0u);
    EXPECT_TRUE(mediator.said(lastId, "Destroying secure calibration...", 0));
    EXPECT_TRUE(mediator.said(lastId, "Destroyed secure calibration.", 0));
    uint8_t first = 0x55;
    sim->image().readRange(EcuDataRef{fx::kRegion0, 1, 0}, &first);
    EXPECT_EQ(first, 0u);
}


// The session's own road: identify, security and block transfers through
// vorncom::Ecu and its facade, the transfer taking its block size from the
// identity block the engine learned.
class SessionTransfersEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        definition = fx::makeDefinition();
        CommsApi::setPortFactory(comms::port_type::kSimulator,
                                 [](const EcuPortDescription&) { return std::make_shared<fx::SimCommsFactory>(); });
    }
    void TearDown() override { CommsApi::setPortFactory(comms::port_type::kSimulator, {}); }
    EcuError finish(uint64_t id) {
        EXPECT_NE(id, 0u);
        const bool ended = runLoopUntil([&] { return mediator.finished(id); }, 30s);
        EXPECT_TRUE(ended);
        if (!ended)
            for (const auto& m : mediator.messages[id]) ADD_FAILURE() << "said: " << m.first << " (" << m.second << ")";
        return mediator.finished(id) ? mediator.results[id].front() : 0xFFFFFFFFu;
    }

    vorn::testing_support::TempFolder folder;
    vorn::RefCountedGuardedPtr<Vyn> definition;
    Mediator mediator;
    fx::SimStarter starter{[this](EcuSimulation& started) {
        fx::prepareSimulation(started, definition.get());
        const uint8_t key = sim::kIspEnableValue;
        started.image().writeRange(EcuDataRef{fx::kIspEnableCode, 1, 0}, &key);
        const uint8_t password[6] = {'S', 'E', 'C', 'R', 'E', 'T'};
        started.image().writeRange(EcuDataRef{fx::kPasswordChars, 6, 0}, password);
    }};
    const EcuPortDescription port{comms::port_type::kSimulator, vorn::String("Simulator"), 0};
};

TEST_F(SessionTransfersEndToEnd, IdentifyUnlockAndDownloadTheLogThroughTheSession) {
    auto facade = std::make_unique<CommsApi>();
    CommsApi& api = *facade;
    Ecu ecu(std::move(facade));
    ecu.setVyn(definition.get());
    IEcuComms& comms = *ecu.comms();
    for (const std::function<uint64_t()>& call : std::vector<std::function<uint64_t()>>{
             [&] { return comms.identify(); }, [&] { return comms.readSecurityStatus(); },
             [&] { return comms.downloadInternalLog(vorn::String("x.log"), false); },
             [&] { return ecu.eraseEcuFile(11); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception without an engine";
        } catch (const vorn::InternalException& e) {
            EXPECT_EQ(e.message(), vorn::String("Comms protocol layer not created"));
        }
    }
    EXPECT_TRUE(comms.identity().name().empty());

    ASSERT_EQ(ecu.open(nullptr, &mediator, port), 0u);
    ASSERT_TRUE(fx::waitForSimulationStart());
    api.engine()->onEcuDefinitionLoaded(definition.get());  // as the connect transaction does
    EXPECT_EQ(finish(comms.identify()), 0u);
    EXPECT_EQ(comms.identity().name(), std::string(fx::kDefinitionName, fx::kDefinitionName + 8));

    EcuSimulation* sim = EcuSimulation::instance(0);
    sim->setSecured(true);
    EXPECT_EQ(finish(comms.readSecurityStatus()), 9u);
    ASSERT_TRUE(runLoopUntil([&] { return api.isSecured(); }, 10s));
    EXPECT_EQ(comms.clearPassword(), 0u) << "a secured ECU keeps its password";
    EXPECT_EQ(finish(comms.sendPassword("SECRET")), 0u);
    EXPECT_FALSE(sim->isSecured());
    EXPECT_EQ(finish(comms.readSecurityStatus()), 0u);
    ASSERT_TRUE(runLoopUntil([&] { return !api.isSecured(); }, 10s));
    EXPECT_EQ(comms.destroySecureCalibration(), 0u) << "nothing to destroy on an unlocked ECU";

    // The identity block says 64-byte blocks; nothing else tells the
    // transfer so.
    const std::string path = folder.file("log.bin");
    const uint64_t log = comms.downloadInternalLog(vorn::fromNativePath(path), false);
    EXPECT_EQ(finish(log), 0u);
    EXPECT_EQ(readFile(path), sim->loggerImage());
    EXPECT_TRUE(mediator.said(log, "Block 512 of 512", 1));
    EXPECT_TRUE(mediator.said(log, "Log download completed.", 0));
    const uint64_t erase = comms.eraseLog();
    EXPECT_EQ(finish(erase), 0u);
    EXPECT_TRUE(mediator.said(erase, "Log erase completed.", 0));
    // No port here carries ECU files: the request ends, the session stays.
    const uint64_t file = ecu.eraseEcuFile(11);
    EXPECT_EQ(finish(file), 57u);
    EXPECT_TRUE(mediator.said(file, "Erasing File (type VLD)...", 0));
    EXPECT_TRUE(api.isConnected());
}

// The session and the simulation are given one definition object; what the
// session writes into its calibration must not become the simulated ECU's
// memory, or a wrong password would replace the one the ECU keeps.
TEST_F(SessionTransfersEndToEnd, AWrongPasswordThenTheRightOneUnlocks) {
    auto facade = std::make_unique<CommsApi>();
    CommsApi& api = *facade;
    Ecu ecu(std::move(facade));
    ecu.setVyn(definition.get());
    ASSERT_EQ(ecu.open(nullptr, &mediator, port), 0u);
    ASSERT_TRUE(fx::waitForSimulationStart());
    api.engine()->onEcuDefinitionLoaded(definition.get());
    EXPECT_EQ(finish(ecu.comms()->identify()), 0u);
    EcuSimulation* sim = EcuSimulation::instance(0);
    sim->setSecured(true);
    EXPECT_EQ(finish(ecu.comms()->readSecurityStatus()), 9u);

    EXPECT_EQ(finish(ecu.comms()->sendPassword("WRONG!")), 0u);
    EXPECT_TRUE(sim->isSecured());
    const uint8_t secret[6] = {'S', 'E', 'C', 'R', 'E', 'T'};
    EXPECT_EQ(sim->image().readRange(EcuDataRef{fx::kPasswordChars, 6, 0}),
              std::vector<uint8_t>(secret, secret + 6));
    EXPECT_EQ(finish(ecu.comms()->sendPassword("SECRET")), 0u);
    EXPECT_FALSE(sim->isSecured());
    EXPECT_EQ(finish(ecu.comms()->readSecurityStatus()), 0u);
}

TEST_F(SessionTransfersEndToEnd, RecoveryProgramsTheFirmwareWithoutIdentifying) {
    auto facade = std::make_unique<CommsApi>();
    CommsApi& api = *facade;
    Ecu ecu(std::move(facade));
    const std::string path = folder.file("fw.fin");
    std::vector<uint8_t> image(640);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + 5);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    // Without a definition the engine polls no COMOK channel, and the
    // simulated ECU wants it polled before a control command: the
    // simulation is started here, with the poll passed.
    EcuSimulation* sim = EcuSimulation::instance(0);
    sim->setDefinition("COM", definition.get(), fx::protocol());
    sim->setHeader(fx::makeHeader(2));
    const uint8_t key = sim::kIspEnableValue;
    sim->image().writeRange(EcuDataRef{fx::kIspEnableCode, 1, 0}, &key);
    sim->start();
    const auto comok = [&] { return sim->image().readRange(EcuDataRef{fx::kComok, 1, 0}).front(); };
    ASSERT_TRUE(runLoopUntil([&] { return comok() == sim::kComokReset; }, 10s));
    const uint8_t passed = 0;
    sim->image().writeRange(EcuDataRef{fx::kComok, 1, 0}, &passed);

    ecu.setSerialNumber({1, 2});
    const uint64_t id = ecu.recover(vorn::fromNativePath(path), &mediator, port, EcuIdentity());
    EXPECT_TRUE(ecu.serialNumber().empty());
    EXPECT_EQ(finish(id), 0u);
    EXPECT_TRUE(mediator.said(id, "Firmware programming (fin) completed.", 0));
    const std::vector<uint8_t> received = sim->ispImage();
    ASSERT_GE(received.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), received.begin()));
    EXPECT_EQ(api.statusWord() & comms_status::kDefinitionBound, 0u);
}

}  // namespace
}  // namespace vorncom
