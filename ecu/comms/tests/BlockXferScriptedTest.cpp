// Block transfers against a scripted ECU for what the simulator never does:
// an answer byte outside 'G', 'X', 'Z' and 'f', and the ECU-file transfers
// (co-processor images, the engine history log, ECU files) over the
// loopback port.

#include "ecu/comms/engine/VornComms.h"
#include "ecu/comms/ports/PortAdapter.h"
#include "ecu/comms/requests/BlockXferRequest.h"
#include "ecu/comms/tests/ScriptedPort.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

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

// An ECU that takes every block with 'G', the last one too, and never
// sends the end mark: the upload sends each block once, then its finish
// command, and ends with 0. An empty file sends no block at all.
TEST(BlockXferScriptedTest, AnUploadEndsAfterItsLastBlockThoughTheEcuNeverMarksTheEnd) {
    const struct {
        std::size_t bytes;
        int blocks;
    } cases[] = {{200, 4}, {64, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        vorn::testing_support::TempFolder folder;
        const std::string path = folder.file("fw.fin");
        std::ofstream(path, std::ios::binary) << std::string(c.bytes, 'F');
        std::atomic<int> blocks{0};
        std::atomic<int> finishes{0};
        auto factory = std::make_shared<ScriptedFactory>();
        factory->script = [&](const std::vector<uint8_t>& frame) -> std::vector<uint8_t> {
            if (frame.size() == 2 && (frame[0] & 0xC0) == 0xC0) return answer13bit(frame);
            if (frame.size() == 4 && frame[0] == 0x58) return frame;   // start
            if (frame.size() == 1 && frame[0] == 0x47) return {0x47};  // handshake
            if (frame.size() == 65) {
                ++blocks;
                return {0x47};
            }
            if (frame.size() == 1 && (frame[0] == 0x5A || frame[0] == 0x58)) {
                ++finishes;
                return frame;
            }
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
        ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 20s)) << blocks.load() << " blocks sent";
        EXPECT_EQ(mediator.results[id], 0u);
        EXPECT_EQ(blocks.load(), c.blocks);
        EXPECT_EQ(finishes.load(), 1);
        engine.disconnect(true);
    }
}

// What the ECU keeps: its files by type and the frames it was sent. It
// outlives the port, which the engine owns.
struct EcuFiles {
    std::mutex lock;
    std::map<int, std::vector<uint8_t>> files;
    std::vector<std::vector<uint8_t>> frames;
};

// An ECU holding files by type, on the far side of the loopback port: it
// answers each frame the engine writes as the ECU's block protocol does.
class FileEcu : public comms::PortAdapter {
public:
    static constexpr std::size_t kBlock = 256;

    explicit FileEcu(std::shared_ptr<EcuFiles> state) : m_state(std::move(state)) {}

    void onReceive() override {}
    void onTransmit() override {
        std::vector<uint8_t> frame;
        takeTransmitted(frame, 4096);
        std::vector<uint8_t> reply;
        {
            std::lock_guard<std::mutex> lock(m_state->lock);
            m_state->frames.push_back(frame);
            reply = answer(frame, m_state->files);
        }
        if (!reply.empty()) putReceived(reply);
    }

private:
    static uint8_t sum(const std::vector<uint8_t>& bytes) {
        uint8_t s = 0;
        for (uint8_t b : bytes) s = uint8_t(s + b);
        return s;
    }
    std::vector<uint8_t> answer(const std::vector<uint8_t>& f, std::map<int, std::vector<uint8_t>>& files) {
        if (f.size() == 2 && (f[0] & 0xC0) == 0xC0) return answer13bit(f);
        if (m_uploadBlocks > 0 && f.size() == kBlock + 1) {
            // A block of the file being written: kept when its sum is right.
            const std::vector<uint8_t> data(f.begin(), f.end() - 1);
            if (sum(data) != f.back()) return {'f'};
            std::vector<uint8_t>& file = files[m_type];
            file.insert(file.end(), data.begin(), data.end());
            return {uint8_t(++m_received == m_uploadBlocks ? 'Z' : 'G')};
        }
        if (f.size() == 3 && f[0] == 0 && f[1] == 0x46) {  // read a file: its block count
            m_type = f[2];
            m_next = 0;
            const std::size_t blocks = (files[m_type].size() + kBlock - 1) / kBlock;
            return {0, 0, uint8_t(blocks >> 8), uint8_t(blocks)};
        }
        if (f.size() == 3 && f[0] == 0 && f[1] == 0x45) {  // erase a file
            files.erase(f[2]);
            return {0, 0, 0, 0};
        }
        if (f.size() == 6 && f[0] == 0 && f[1] == 0x55) {  // write a file of that many blocks
            m_type = f[2];
            files[m_type].clear();
            m_uploadBlocks = (f[3] << 16) | (f[4] << 8) | f[5];
            m_received = 0;
            return {0x55, f[3], f[4], f[5]};
        }
        if (f.size() == 1 && f[0] == 0x47) {
            if (m_uploadBlocks > 0) return {0x47};  // the write's handshake
            std::vector<uint8_t> block(kBlock, 0);
            const std::vector<uint8_t>& file = files[m_type];
            for (std::size_t i = 0; i < kBlock && m_next * kBlock + i < file.size(); ++i)
                block[i] = file[m_next * kBlock + i];
            ++m_next;
            block.push_back(sum(block));
            return block;
        }
        if (f.size() == 1 && (f[0] == 0x5A || f[0] == 0x58)) {
            m_uploadBlocks = 0;
            return f;
        }
        return {};
    }

    std::shared_ptr<EcuFiles> m_state;
    int m_type = -1;
    std::size_t m_next = 0;
    int m_uploadBlocks = 0;
    int m_received = 0;
};

class FileEcuFactory : public CommsFactory {
public:
    int portType() const override { return 0; }
    vorn::String portName() const override { return vorn::String("Loopback"); }
    std::unique_ptr<comms::Port> createPort() override { return std::make_unique<FileEcu>(state); }
    std::shared_ptr<EcuFiles> state = std::make_shared<EcuFiles>();
};

std::vector<uint8_t> pattern(std::size_t n, uint8_t seed) {
    std::vector<uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 13 + seed);
    return bytes;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Each ECU-file operation of the engine runs through the block protocol:
// its start command names the file type, reads bring the ECU's file into
// the PC's, writes leave the PC's file in the ECU, an erase removes it.
TEST(BlockXferScriptedTest, EveryEcuFileTransferRunsThroughTheBlockProtocolOverTheLoopbackPort) {
    enum class Way { Read, Write, Erase };
    struct Case {
        int code;
        int fileType;  // what the start command names
        int given;     // what the request is given
        Way way;
        std::vector<uint8_t> start;
    };
    const Case cases[] = {
        {comms::BlockXferRequest::kDownloadCoProcessorBootloader, 4, -1, Way::Read, {0, 0x46, 4}},
        {comms::BlockXferRequest::kDownloadCoProcessorApplication, 2, -1, Way::Read, {0, 0x46, 2}},
        {comms::BlockXferRequest::kDownloadEngineHistoryLog, 5, -1, Way::Read, {0, 0x46, 5}},
        {comms::BlockXferRequest::kUploadEngineHistoryLog, 5, -1, Way::Write, {0, 0x55, 5, 0, 0, 3}},
        {comms::BlockXferRequest::kReadEcuFile, 3, 3, Way::Read, {0, 0x46, 3}},
        {comms::BlockXferRequest::kWriteEcuFile, 7, 7, Way::Write, {0, 0x55, 7, 0, 0, 3}},
        {comms::BlockXferRequest::kEraseEcuFile, 9, 9, Way::Erase, {0, 0x45, 9}},
    };
    vorn::testing_support::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string path = folder.file("file-" + std::to_string(c.code) + ".bin");
        const std::vector<uint8_t> inEcu = pattern(600, uint8_t(c.code)), onPc = pattern(700, uint8_t(c.code + 100));
        auto factory = std::make_shared<FileEcuFactory>();
        factory->state->files[c.fileType] = inEcu;
        if (c.way == Way::Write) std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(onPc.data()), std::streamsize(onPc.size()));
        Mediator mediator;
        EngineSettings settings;
        settings.mediator = &mediator;
        comms::VornComms engine(settings, factory);
        ASSERT_EQ(engine.connect(), 0u);
        vorn::RefCountedGuardedPtr<Vyn> definition(new Vyn);
        engine.onEcuDefinitionLoaded(definition.get());
        const uint64_t id = engine.enqueueRequest(
            std::make_unique<comms::BlockXferRequest>(&engine, mediator.nextRequestId(),
                                                      c.way == Way::Erase ? vorn::String() : vorn::String::FromUTF8(path.c_str()),
                                                      c.code, 0, c.given),
            comms::VornComms::ListKind::Normal);
        ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 20s));
        EXPECT_EQ(mediator.results[id], 0u);
        // The engine stops before the ECU's record is read: its polls go on
        // until then.
        engine.disconnect(true);
        EcuFiles* ecu = factory->state.get();
        std::lock_guard<std::mutex> lock(ecu->lock);
        EXPECT_NE(std::find(ecu->frames.begin(), ecu->frames.end(), c.start), ecu->frames.end())
            << "the start command names the file type";
        switch (c.way) {
        case Way::Read: {
            // Whole blocks: the file is the ECU's, then the last block's fill.
            std::vector<uint8_t> expected = inEcu;
            expected.resize(768, 0);
            EXPECT_EQ(readFile(path), expected);
            break;
        }
        case Way::Write: {
            std::vector<uint8_t> expected = onPc;
            expected.resize(768, 0);
            EXPECT_EQ(ecu->files[c.fileType], expected);
            break;
        }
        case Way::Erase: EXPECT_EQ(ecu->files.count(c.fileType), 0u); break;
        }
    }
}

// The binary firmware alone has no way through the block protocol: the
// request says so and the session stays up.
TEST(BlockXferScriptedTest, BinaryFirmwareWithoutAPortWriterEndsWithUnsupportedFileType) {
    vorn::testing_support::TempFolder folder;
    const std::string path = folder.file("fw.bin");
    std::ofstream(path, std::ios::binary) << std::string(100, 'B');
    auto factory = std::make_shared<FileEcuFactory>();
    Mediator mediator;
    EngineSettings settings;
    settings.mediator = &mediator;
    comms::VornComms engine(settings, factory);
    ASSERT_EQ(engine.connect(), 0u);
    vorn::RefCountedGuardedPtr<Vyn> definition(new Vyn);
    engine.onEcuDefinitionLoaded(definition.get());
    const uint64_t id = engine.enqueueRequest(
        std::make_unique<comms::BlockXferRequest>(&engine, mediator.nextRequestId(), vorn::String::FromUTF8(path.c_str()),
                                                  comms::BlockXferRequest::kProgramFirmwareBin, 0, -1),
        comms::VornComms::ListKind::Normal);
    ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 20s));
    EXPECT_EQ(mediator.results[id], 57u);
    engine.disconnect(true);
}

}  // namespace
}  // namespace vorncom::testing
