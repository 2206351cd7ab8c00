// The security check and the password writes against a scripted ECU: the
// SECSTAT path, the probe choice, padding of short passwords and the silent
// last character of a secure-calibration wipe.

#include "ecu/comms/engine/VornComms.h"
#include "ecu/comms/requests/SecurityRequest.h"
#include "ecu/comms/tests/ScriptedPort.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace vorncom::testing {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopUntil;
using Mode = comms::WritePasswordRequest::Mode;

constexpr uint32_t kSecstat = 0x11;
constexpr uint32_t kPassword = 0x30;

class Mediator : public IEcuMediator {
public:
    void onRequestFinished(uint64_t id, EcuError e) override { results[id] = e; }
    void statusMessage(uint64_t id, const vorn::String& text, CommsMsgLevel) override {
        messages[id].push_back(vorn::toUtf8(text));
    }
    uint64_t nextRequestId() override { return ++last; }
    bool said(uint64_t id, const std::string& text) {
        return std::find(messages[id].begin(), messages[id].end(), text) != messages[id].end();
    }
    std::map<uint64_t, EcuError> results;
    std::map<uint64_t, std::vector<std::string>> messages;
    uint64_t last = 0;
};

class SecurityRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reads answer secstatValue; writes echo, except at silentAddress.
        factory->script = [this](const std::vector<uint8_t>& frame) -> std::vector<uint8_t> {
            if (frame.size() < 2) return {};
            const uint32_t address = (uint32_t(frame[0] & 0x1F) << 8) | frame[1];
            if ((frame[0] & 0xC0) == 0xC0) return {frame[0], frame[1], 0, secstatValue.load()};
            if (address == silentAddress.load()) return {};
            return std::vector<uint8_t>(frame.begin(), frame.begin() + std::min<std::size_t>(4, frame.size()));
        };
        settings.mediator = &mediator;
        definition = new Vyn;
        definition->setSecurable(true);
        for (int i = 0; i < 6; ++i) definition->securityChar(i)->setDataRef({kPassword + uint32_t(i), 1, 0});
        definition->channels().append(
            std::make_unique<Parameter>(definition.get(), vorn::String(L"secstat"), EcuDataRef{kSecstat, 1, 0}));
        engine = std::make_unique<comms::VornComms>(settings, factory);
        ASSERT_EQ(engine->connect(), 0u);
        engine->onEcuDefinitionLoaded(definition.get());
        ASSERT_TRUE(runLoopUntil([&] { return factory->last.load() != nullptr; }, 10s));
    }

    EcuError run(std::unique_ptr<comms::VornCommsRequest> request) {
        lastId = request->id();
        engine->enqueueRequest(std::move(request), comms::VornComms::ListKind::Normal);
        EXPECT_TRUE(runLoopUntil([&] { return mediator.results.count(lastId) != 0; }, 20s));
        return mediator.results.count(lastId) ? mediator.results[lastId] : 0xFFFFFFFFu;
    }
    EcuError check() {
        return run(std::make_unique<comms::SecurityRequest>(engine.get(), mediator.nextRequestId(), state));
    }
    EcuError write(Mode mode, const std::string& text) {
        return run(std::make_unique<comms::WritePasswordRequest>(engine.get(), mediator.nextRequestId(),
                                                                 definition.get(), mode, text));
    }
    // (address, data byte) of every write frame sent.
    std::vector<std::pair<uint32_t, uint8_t>> writes() {
        std::vector<std::pair<uint32_t, uint8_t>> out;
        for (const auto& f : factory->last.load()->sentFrames())
            if (f.size() == 4 && (f[0] & 0xC0) == 0x80) out.emplace_back((uint32_t(f[0] & 0x1F) << 8) | f[1], f[3]);
        return out;
    }

    std::atomic<uint8_t> secstatValue{0};
    std::atomic<uint32_t> silentAddress{0xFFFFFFFFu};
    std::shared_ptr<ScriptedFactory> factory = std::make_shared<ScriptedFactory>();
    Mediator mediator;
    EngineSettings settings;
    vorn::RefCountedGuardedPtr<Vyn> definition;
    std::unique_ptr<comms::VornComms> engine;
    comms::SecurityState state;
    uint64_t lastId = 0;
};

TEST_F(SecurityRequestTest, SecstatBit7DecidesWhenThereAreNoProbes) {
    // Password character 0 has no address here and there are no regions.
    definition->securityChar(0)->setDataRef({kNoEcuAddress, 1, 0});
    state.bind(*definition);
    ASSERT_TRUE(state.probes.empty());
    ASSERT_TRUE(state.secstat.isValid());
    const std::pair<uint8_t, EcuError> cases[] = {{0x80, 9}, {0x7F, 0}, {0xC1, 9}, {0x00, 0}};
    for (const auto& [value, expected] : cases) {
        secstatValue = value;
        EXPECT_EQ(check(), expected) << int(value);
        EXPECT_EQ(state.locked, expected == 9);
        EXPECT_TRUE(mediator.said(lastId, "Checking Security..."));
        EXPECT_EQ(mediator.said(lastId, "ECU is not locked."), expected == 0);
    }
}

TEST_F(SecurityRequestTest, ProbeByteSkipsUnsecurePages) {
    definition->regions().append(std::make_unique<Region>(definition.get(), 0x300, EcuDataRef{0x1000, 1, 0},
                                                          EcuDataRef{kNoEcuAddress, 1, 0}, vorn::String(L"R"), 0));
    definition->unsecurePages().push_back({0x1000, 256, 0});
    state.bind(*definition);
    ASSERT_EQ(state.probes.size(), 2u);
    EXPECT_EQ(state.probes[0].address, kPassword);
    EXPECT_EQ(state.probes[1].address, 0x1100u);
    // Every page unsecure: no probe byte, only password character 0.
    definition->unsecurePages().push_back({0x1100, 256, 0});
    definition->unsecurePages().push_back({0x1200, 256, 0});
    state.reset();
    state.bind(*definition);
    ASSERT_EQ(state.probes.size(), 1u);
    EXPECT_EQ(state.probes[0].address, kPassword);
}

TEST_F(SecurityRequestTest, NotSecurableEndsAtOnce) {
    definition->setSecurable(false);
    state.bind(*definition);
    const std::size_t before = factory->last.load()->sentFrames().size();
    EXPECT_EQ(check(), 0u);
    EXPECT_EQ(write(Mode::Write, "ABC"), 0u);
    EXPECT_TRUE(mediator.said(lastId, "ECU is not securable."));
    EXPECT_TRUE(writes().empty());
    EXPECT_LE(factory->last.load()->sentFrames().size(), before + 2);  // keep-alives at most
}

TEST_F(SecurityRequestTest, AShortPasswordIsPaddedOneCharacterAtATime) {
    EXPECT_EQ(write(Mode::Write, "AB"), 0u);
    const std::vector<std::pair<uint32_t, uint8_t>> expected{{kPassword, 'A'},     {kPassword + 1, 'B'},
                                                             {kPassword + 2, 0x14}, {kPassword + 3, 0x14},
                                                             {kPassword + 4, 0x14}, {kPassword + 5, 0x14}};
    EXPECT_EQ(writes(), expected);
    EXPECT_TRUE(mediator.said(lastId, "Setting password..."));
    EXPECT_TRUE(mediator.said(lastId, "Written password."));
}

TEST_F(SecurityRequestTest, WipeTimesOutOnTheLastCharacterAndStillSucceeds) {
    silentAddress = kPassword + 5;
    EXPECT_EQ(write(Mode::DestroySecureCalibration, "ignored"), 0u);
    EXPECT_TRUE(mediator.said(lastId, "Destroying secure calibration..."));
    EXPECT_TRUE(mediator.said(lastId, "Clear secure calibration timed out on last character."));
    const std::vector<std::pair<uint32_t, uint8_t>> sent = writes();
    ASSERT_GE(sent.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(sent[i], std::make_pair(kPassword + uint32_t(i), uint8_t(0xFF)));
}

TEST_F(SecurityRequestTest, AWriteThatKeepsFailingRestartsEightTimesThenFails) {
    silentAddress = kPassword + 2;
    EXPECT_EQ(write(Mode::Clear, std::string()), 18u);
    // Nine runs up to the third character: 0, 1, 2 each time.
    EXPECT_EQ(writes().size(), 27u);
}


TEST_F(SecurityRequestTest, TheEngineShowsTheCheckAsItsSecuredBitAndGatesThePasswordRequests) {
    // SECSTAT alone decides: password character 0 has no address.
    engine->onEcuDefinitionLoaded(nullptr);
    definition->securityChar(0)->setDataRef({kNoEcuAddress, 1, 0});
    engine->onEcuDefinitionLoaded(definition.get());
    const auto finished = [&](uint64_t id) {
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 20s));
        return mediator.results.count(id) ? mediator.results[id] : 0xFFFFFFFFu;
    };
    const auto secured = [&] { return (engine->status() & comms_status::kSecured) != 0; };

    secstatValue = 0x80;
    EXPECT_EQ(finished(engine->readSecurityStatus()), 9u);
    EXPECT_TRUE(engine->securityState().locked);
    ASSERT_TRUE(runLoopUntil(secured, 10s));
    EXPECT_EQ(engine->clearPassword(), 0u);
    EXPECT_EQ(finished(engine->destroySecureCalibration()), 0u);

    secstatValue = 0x00;
    EXPECT_EQ(finished(engine->readSecurityStatus()), 0u);
    ASSERT_TRUE(runLoopUntil([&] { return !secured(); }, 10s));
    EXPECT_EQ(engine->destroySecureCalibration(), 0u);
    const uint64_t cleared = engine->clearPassword();
    EXPECT_EQ(finished(cleared), 0u);
    EXPECT_TRUE(mediator.said(cleared, "Cleared password."));
    const uint64_t written = engine->sendPassword("AB");
    EXPECT_EQ(finished(written), 0u);
    EXPECT_TRUE(mediator.said(written, "Written password."));

    // Without a definition there is nothing to write the password to; a
    // later definition starts unlocked.
    engine->onEcuDefinitionLoaded(nullptr);
    EXPECT_EQ(engine->sendPassword("AB"), 0u);
    EXPECT_EQ(engine->clearPassword(), 0u);
    EXPECT_FALSE(engine->securityState().securable);
}

}  // namespace
}  // namespace vorncom::testing
