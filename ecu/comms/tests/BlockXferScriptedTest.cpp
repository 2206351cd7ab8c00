// Block uploads against a scripted ECU for what the simulator never does:
// an answer byte outside 'G', 'X', 'Z' and 'f'.

#include "ecu/comms/engine/VornComms.h"
#include "ecu/comms/requests/BlockXferRequest.h"
#include "ecu/comms/tests/ScriptedPort.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace vorncom::testing {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopUntil;

class Mediator : public IEcuMediator {
public:
    void onRequestFinished(uint64_t id, EcuError e) override { results[id] = e; }
    void statusMessage(uint64_t id, const vorn::String& text, CommsMsgLevel) override {
        messages[id].push_back(vorn::toUtf8(text));
    }
    uint64_t nextRequestId() override { return ++last; }
    std::map<uint64_t, EcuError> results;
    std::map<uint64_t, std::vector<std::string>> messages;
    uint64_t last = 0;
};

TEST(BlockXferScriptedTest, AnUnknownAnswerToABlockEndsTheUploadWith25) {
    vorn::testing_support::TempFolder folder;
    const std::string path = folder.file("fw.fin");
    std::ofstream(path, std::ios::binary) << std::string(200, 'F');
    // Reads and the start echo as the ECU would; the second block is
    // answered 'Q'.
    int blocks = 0;
    auto factory = std::make_shared<ScriptedFactory>();
    factory->script = [&blocks](const std::vector<uint8_t>& frame) -> std::vector<uint8_t> {
        if (frame.size() == 2 && (frame[0] & 0xC0) == 0xC0) return answer13bit(frame);
        if (frame.size() == 4 && frame[0] == 0x58) return frame;  // start: four blocks of 64
        if (frame.size() == 1 && frame[0] == 0x47) return {0x47};  // handshake
        if (frame.size() == 65) return {uint8_t(++blocks == 2 ? 'Q' : 'G')};
        return {};
    };
    Mediator mediator;
    EngineSettings settings;
    settings.mediator = &mediator;
    comms::VornComms engine(settings, factory);
    ASSERT_EQ(engine.connect(), 0u);
    vorn::RefCountedGuardedPtr<Vyn> definition(new Vyn);
    engine.onEcuDefinitionLoaded(definition.get());
    const uint64_t id = engine.enqueueRequest(
        std::make_unique<comms::BlockXferRequest>(&engine, mediator.nextRequestId(),
                                                  vorn::String::FromUTF8(path.c_str()),
                                                  comms::BlockXferRequest::kProgramFirmwareFin, 0, -1),
        comms::VornComms::ListKind::Normal);
    ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 20s));
    EXPECT_EQ(mediator.results[id], 25u);
    const std::vector<std::string>& said = mediator.messages[id];
    EXPECT_NE(std::find(said.begin(), said.end(), "Block 1 of 4"), said.end());
    EXPECT_EQ(std::find(said.begin(), said.end(), "Block 2 of 4"), said.end());
    EXPECT_NE(std::find(said.begin(), said.end(), "Firmware upload failed with code 0x00000019."), said.end());
    // The start frame announced four blocks: 200 bytes in 64-byte blocks.
    bool announced = false;
    for (const auto& f : factory->last.load()->sentFrames())
        announced = announced || (f == std::vector<uint8_t>{0x58, 0x00, 0x00, 0x04});
    EXPECT_TRUE(announced);
    engine.disconnect(true);
}

}  // namespace
}  // namespace vorncom::testing
