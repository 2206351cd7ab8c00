// The identify request against a scripted ECU that answers at one baud rate
// only: the search order, three attempts per rate, the rate texts and the
// identity built from the block.

#include "ecu/comms/engine/VornComms.h"
#include "ecu/comms/requests/IdentifyRequest.h"
#include "ecu/comms/tests/ScriptedPort.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>

namespace vorncom::testing {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopUntil;

class Mediator : public IEcuMediator {
public:
    void onRequestFinished(uint64_t id, EcuError e) override { results[id] = e; }
    void statusMessage(uint64_t id, const vorn::String& text, CommsMsgLevel level) override {
        messages[id].push_back(vorn::toUtf8(text) + "|" + std::to_string(int(level)));
    }
    void onRequestError(uint64_t, EcuError) override { ++errors; }
    void onOperationError(uint64_t, const Operation&) override { ++errors; }
    uint64_t nextRequestId() override { return ++last; }

    std::map<uint64_t, EcuError> results;
    std::map<uint64_t, std::vector<std::string>> messages;
    int errors = 0;
    uint64_t last = 0;
};

class IdentifyRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        factory->baud = 9600;
        // The ECU answers reads at 115200 only (or at any rate while
        // answerAll is set); its identity block is the text of `block`.
        factory->script = [this](const std::vector<uint8_t>& frame) -> std::vector<uint8_t> {
            ScriptedPort* port = factory->last.load();
            std::lock_guard<std::mutex> lock(m_rateLock);
            rates.push_back(port ? port->baud : 0);
            if (!answerAll.load() && (!port || port->baud != 115200)) return {};
            if (frame.size() < 2 || (frame[0] & 0xC0) != 0xC0) return answer13bit(frame);
            const uint32_t address = (uint32_t(frame[0] & 0x1F) << 8) | frame[1];
            const uint8_t b = address >= 0x1F00 && address < 0x1F15 ? block[address - 0x1F00] : 0;
            return {frame[0], frame[1], b, b};
        };
        settings.mediator = &mediator;
        engine = std::make_unique<comms::VornComms>(settings, factory);
        ASSERT_EQ(engine->connect(), 0u);
        definition = new Vyn;
        engine->onEcuDefinitionLoaded(definition.get());
        // One answered read at 9600 makes it the engine's current rate.
        CommsMessage read;
        read.type = 2;
        read.dataRef = EcuDataRef{0x100, 2, 0};
        const uint64_t id = engine->queueMessage(read, -1, -1);
        ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 10s));
        answerAll = false;
        setPermittedBaudRates({115200});
        engine->setBaudRateDetection(true);
    }
    void TearDown() override {
        engine.reset();
        setPermittedBaudRates({});
    }

    uint64_t identify() {
        return engine->enqueueRequest(std::make_unique<comms::IdentifyRequest>(
                                          engine.get(), mediator.nextRequestId(),
                                          [this](const comms::IdentityBlock&, const EcuIdentity& i, const EcuIdentity&) {
                                              identity = i;
                                          }),
                                      comms::VornComms::ListKind::Identify);
    }
    std::vector<int> ratesSent() {
        std::lock_guard<std::mutex> lock(m_rateLock);
        return rates;
    }
    // The rates of the reads from `from` on, from the request's first: the
    // engine's keep-alive reads the block's first byte at the current rate
    // while the link is idle, so on a loaded machine one may come between the
    // set-up's read and the request's first, which the port cannot tell apart.
    std::vector<int> requestRates(std::size_t from, int currentRate) {
        std::vector<int> sent = ratesSent();
        std::size_t first = from;
        while (first + 1 < sent.size() && sent[first] == currentRate && sent[first + 1] == currentRate) ++first;
        return std::vector<int>(sent.begin() + long(std::min(first, sent.size())), sent.end());
    }

    std::array<uint8_t, 21> block{'E', 'C', 'U', 'T', 'E', 'S', 'T', 'X', '0', '2', '.', '1', '0',
                                  0,   0,   0,   0,   0,   0,   0,   0x91};
    std::atomic<bool> answerAll{true};
    std::shared_ptr<ScriptedFactory> factory = std::make_shared<ScriptedFactory>();
    Mediator mediator;
    EngineSettings settings;
    vorn::RefCountedGuardedPtr<Vyn> definition;
    std::unique_ptr<comms::VornComms> engine;
    EcuIdentity identity;
    std::mutex m_rateLock;
    std::vector<int> rates;
};

TEST_F(IdentifyRequestTest, SearchFindsTheOnePermittedRateAndIdentifies) {
    const std::size_t before = ratesSent().size();
    const uint64_t id = identify();
    ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 20s));
    EXPECT_EQ(mediator.results[id], 0u);
    const std::vector<int> sent = requestRates(before, 9600);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], 9600);
    EXPECT_EQ(sent[1], 115200);
    const std::vector<std::string>& said = mediator.messages[id];
    EXPECT_EQ(said.front(), "Identifying ECU|0");
    EXPECT_NE(std::find(said.begin(), said.end(), "Baud rate set at 115200|0"), said.end());
    EXPECT_NE(std::find(said.begin(), said.end(), "Baud rate set at 115200|1"), said.end());
    EXPECT_NE(std::find(said.begin(), said.end(), "Identified ECU: ECUTESTX02.10|0"), said.end());
    EXPECT_EQ(identity.name(), "ECUTESTX");
    EXPECT_EQ(identity.text("Version").value_or(""), "02.10");
    // Flags 0x91: calibration block transfer.
    EXPECT_TRUE(identity.hasCalBlockTransfer());
    // The failed read came within the first five seconds: no error reached
    // the mediator.
    EXPECT_EQ(mediator.errors, 0);
}

TEST_F(IdentifyRequestTest, TheEngineKeepsTheBlockAndIdentityItLearned) {
    EXPECT_FALSE(engine->identityBlock().has_value());
    answerAll = true;
    const uint64_t id = engine->identify();
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 20s));
    EXPECT_EQ(mediator.results[id], 0u);
    ASSERT_TRUE(engine->identityBlock().has_value());
    EXPECT_EQ(*engine->identityBlock(), block);
    EXPECT_EQ(engine->identity().name(), "ECUTESTX");
    EXPECT_EQ(engine->identity().text("Version").value_or(""), "02.10");
    EXPECT_TRUE(engine->identity().hasCalBlockTransfer());
}

TEST_F(IdentifyRequestTest, ASilentEcuGetsThreeAttemptsAtEachRateInTurn) {
    const std::size_t before = ratesSent().size();
    answerAll = false;
    block[0] = 0;
    factory->last.load()->setScript([this](const std::vector<uint8_t>&) -> std::vector<uint8_t> {
        std::lock_guard<std::mutex> lock(m_rateLock);
        rates.push_back(factory->last.load()->baud);
        return {};
    });
    const uint64_t id = identify();
    ASSERT_TRUE(runLoopUntil([&] { return requestRates(before, 9600).size() >= 8; }, 20s));
    engine->cancelRequest(id);
    ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 10s));
    EXPECT_EQ(mediator.results[id], ecu_error::kAborted);
    const std::vector<int> sent = requestRates(before, 9600);
    const std::vector<int> first(sent.begin(), sent.begin() + 8);
    EXPECT_EQ(first, (std::vector<int>{9600, 115200, 115200, 115200, 9600, 9600, 9600, 115200}));
}

}  // namespace
}  // namespace vorncom::testing
