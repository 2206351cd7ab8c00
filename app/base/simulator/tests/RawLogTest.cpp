#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/RawLogGenerator.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "ecu/definition/InternalLogFile.h"
#include "framework/core/FsPath.h"
#include "framework/core/MemoryStream.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorncom {
namespace {

namespace fx = simfixture;
using Bytes = std::vector<uint8_t>;

uint16_t be16(const std::string& s, std::size_t at) {
    return uint16_t(uint8_t(s[at]) << 8 | uint8_t(s[at + 1]));
}

// A simulation of the fixture definition whose temporary files go into a
// folder of the test; "Map Value" holds 0x1234 and "Stat Prog EE" 0xFF.
class RawLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        definition = fx::makeDefinition();
        sim.setDefinition("COM", definition.get(), fx::protocol());
        sim.setTemporaryFileNamer([this](const vorn::String& prefix) {
            const std::string name = std::string(prefix.utf8_str()) + std::to_string(++made);
            folder.put(name, "");
            return vorn::String::FromUTF8(folder.file(name).c_str());
        });
        const uint8_t map[2] = {0x12, 0x34};
        sim.image().writeRange(EcuDataRef{fx::kMapValue, 2, 0}, map);
        const uint8_t stat = 0xFF;
        sim.image().writeRange(EcuDataRef{fx::kStatProgEE, 1, 0}, &stat);
    }

    CreateRawLogResult create(std::shared_ptr<const IInternalLoggingSetups> setups, int32_t duration = 20000) {
        sim.setLoggingSetups(std::move(setups));
        CreateRawLogRequest request;
        request.duration = duration;
        return sim.createLog(request);
    }
    std::string contents(const vorn::String& path) {
        return folder.get(std::filesystem::path(std::string(path.utf8_str())).filename().string());
    }
    std::size_t fileCount() const {
        return std::size_t(std::distance(std::filesystem::directory_iterator(folder.path()),
                                          std::filesystem::directory_iterator()));
    }

    vorn::testing_support::TempFolder folder{"rawlogtest"};
    int made = 0;
    vorn::RefCountedGuardedPtr<Vyn> definition;
    EcuSimulation sim{0};
};

std::shared_ptr<const IInternalLoggingSetups> oneSetup(int format, std::optional<int> rate,
                                                       std::vector<EcuComCode> slots) {
    return std::make_shared<InternalLoggingSetupList>(
        std::vector<InternalLoggingSetupData>{InternalLoggingSetupData(format, rate, std::move(slots))});
}

TEST_F(RawLogTest, FailuresEndTheGenerationWithTheirTexts) {
    const EcuComCode wide = fx::comCode(fx::kLogFillerBase, 4);
    struct Case {
        const char* what;
        std::shared_ptr<const IInternalLoggingSetups> setups;
        const char* text;
    };
    const Case cases[] = {
        {"no setups", nullptr, "ECU does not support internal logging"},
        {"an empty setup list", std::make_shared<InternalLoggingSetupList>(), "ECU does not support internal logging"},
        {"format 4", fx::makeLoggingSetups(4, 10, 8), "ECU internal logging format not supported by simulator"},
        {"no rate", fx::makeLoggingSetups(1, std::nullopt, 3), "Invalid log rate"},
        {"rate 0", fx::makeLoggingSetups(3, 0, 3), "Invalid log rate"},
        {"V0.06 with 44 channels", fx::makeLoggingSetups(2, 10, 44), "Internal logging channel count mismatch"},
        {"V0.01 with 7 channels", fx::makeLoggingSetups(0, 10, 7), "Internal logging channel count mismatch"},
        {"a 4-byte linear channel", oneSetup(1, 10, {fx::comCode(fx::kMapValue, 2), wide}), "Invalid channel size"},
        {"a 4-byte RX36 channel", oneSetup(3, 10, {wide}), "Invalid channel size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CreateRawLogResult result = create(c.setups);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(std::string(result.errorText.utf8_str()), c.text);
    }
    // Without a setup nothing was written at all.
    sim.setLoggingSetups(nullptr);
    const std::size_t before = fileCount();
    create(nullptr);
    EXPECT_EQ(fileCount(), before);
}

TEST_F(RawLogTest, LinearLogHoldsARampPerChannelAndIsRecognised) {
    // Slot 2 is empty and slot 3 has size 0: neither is sampled, only the
    // empty one is left out of the table.
    auto setups = oneSetup(1, 10,
                           {fx::comCode(fx::kMapValue, 2), fx::comCode(fx::kStatProgEE, 1), EcuComCode(),
                            fx::comCode(fx::kLogFillerBase, 0)});
    const CreateRawLogResult result = create(setups);
    ASSERT_TRUE(result.success) << result.errorText.utf8_str();
    EXPECT_TRUE(result.rawSetupPath.isEmpty());
    const std::string log = contents(result.rawLogPath);

    EXPECT_EQ(log.substr(0, 26), std::string("ECU LINEAR LOG FILE V0.01\x1A", 26));
    EXPECT_EQ(be16(log, 26), 3);     // channels
    EXPECT_EQ(be16(log, 28), 10);    // rate
    EXPECT_EQ(be16(log, 30), 512);
    EXPECT_EQ(be16(log, 32), 1024);
    EXPECT_EQ(be16(log, 34), 256);   // big-endian definition
    EXPECT_EQ(be16(log, 36), fx::comCode(fx::kMapValue, 2).toCc16());
    EXPECT_EQ(be16(log, 38), fx::comCode(fx::kStatProgEE, 1).toCc16());
    EXPECT_EQ(log.find_first_not_of('\0', 42), 512u) << "zero padding up to the records";

    // 20 s at 10 ms: 2001 records of marker, 2 bytes and 1 byte.
    constexpr std::size_t kRecord = 5;
    ASSERT_EQ(log.size(), 512 + 2001 * kRecord);
    const std::size_t first = 512, second = 512 + kRecord;
    EXPECT_EQ(be16(log, first), 256);
    EXPECT_EQ(be16(log, first + 2), 0x1235) << "a ramp from the current value, high byte first";
    EXPECT_EQ(uint8_t(log[first + 4]), 0x00) << "0xFF wraps to 0";
    EXPECT_EQ(be16(log, second + 2), 0x1236);
    EXPECT_EQ(uint8_t(log[second + 4]), 0x01);

    InternalLogFile recognised(result.rawLogPath);
    EXPECT_EQ(recognised.type, 7);
}

TEST_F(RawLogTest, V001RotatesTheChannelsAfterTheSeventh) {
    const CreateRawLogResult result = create(fx::makeLoggingSetups(0, 10, 9), 1000);
    ASSERT_TRUE(result.success) << result.errorText.utf8_str();
    const std::string log = contents(result.rawLogPath);
    EXPECT_EQ(log.substr(0, 23), std::string("ECU LOGGING FILE V0.01\x1A", 23));
    EXPECT_EQ(uint8_t(log[23]), 9);
    EXPECT_EQ(be16(log, 24), 1000);
    // Table from byte 26: code, 0, rate code; step = 10 * 41 / 10 = 41.
    EXPECT_EQ(be16(log, 26), fx::comCode(fx::kMapValue, 2).toCc16());
    EXPECT_EQ(uint8_t(log[28]), 0);
    EXPECT_EQ(uint8_t(log[29]), 41);
    EXPECT_EQ(uint8_t(log[26 + 4 * 6 + 3]), 41);
    EXPECT_EQ(uint8_t(log[26 + 4 * 7 + 3]), uint8_t(41 << 3));
    EXPECT_EQ(log.find_first_not_of('\0', 26 + 4 * 9), 256u);

    // Records at t = 0, 41, ... up to 1000: 25 of them; each holds channel
    // 0 (2 bytes), 1 (1 byte), 2 to 6 (2 bytes each) and then 7 or 8.
    constexpr std::size_t kRecord = 2 + 1 + 5 * 2 + 2;
    ASSERT_EQ(log.size(), 256 + 25 * kRecord);
    auto rotating = [&](int record) { return be16(log, 256 + std::size_t(record) * kRecord + 13); };
    // Channels 7 and 8 name no object: each ramps from 0 in its own records.
    EXPECT_EQ(rotating(0), 1);  // channel 7
    EXPECT_EQ(rotating(1), 1);  // channel 8
    EXPECT_EQ(rotating(2), 2);  // channel 7
    EXPECT_EQ(rotating(3), 2);
    EXPECT_EQ(be16(log, 256 + 24 * kRecord), 0x1234 + 25) << "channel 0 is in every record";

    InternalLogFile recognised(result.rawLogPath);
    EXPECT_EQ(recognised.type, 1);
}

TEST_F(RawLogTest, V006SamplesGroupsAtTheirOwnPace) {
    // Rate 5 for 200 ms: 41 records, numbered 0 to 31 and again 0 to 8.
    const CreateRawLogResult result = create(fx::makeLoggingSetups(2, 5, 45), 200);
    ASSERT_TRUE(result.success) << result.errorText.utf8_str();
    const std::string log = contents(result.rawLogPath);
    EXPECT_EQ(log.substr(0, 23), std::string("ECU LOGGING FILE V0.06\x1A", 23));
    EXPECT_EQ(uint8_t(log[23]), 45);
    EXPECT_EQ(be16(log, 24), 1000);
    EXPECT_EQ(be16(log, 26), 512);
    auto rateCode = [&](int channel) { return uint8_t(log[28 + 4 * std::size_t(channel) + 3]); };
    EXPECT_EQ(rateCode(5), 5);
    EXPECT_EQ(rateCode(6), 40);
    EXPECT_EQ(rateCode(13), 40);
    EXPECT_EQ(rateCode(14), 160);
    EXPECT_EQ(rateCode(44), 160);

    // Channel 1 is 1 byte, the others 2: a record holds 11 bytes of channels
    // 0 to 5 and 2 of each of the two rotating channels, record 31 only one.
    std::size_t expected = 512;
    for (int record = 0; record < 41; ++record) {
        const int f = record % 32;
        expected += (f == 0 ? 2 : 0) + 11 + 2 + (f <= 30 ? 2 : 0);
    }
    ASSERT_EQ(log.size(), expected);
    EXPECT_EQ(be16(log, 512), 256) << "record 0 begins with the marker";
    // Record 1 follows record 0 (2 + 15 bytes) and has no marker.
    EXPECT_EQ(be16(log, 512 + 17), 0x1236);

    InternalLogFile recognised(result.rawLogPath);
    EXPECT_EQ(recognised.type, 6);
}

TEST_F(RawLogTest, Rx36WritesASetupAndBlocksOf4096) {
    const CreateRawLogResult result = create(fx::makeLoggingSetups(3, 1, 5), 1000);
    ASSERT_TRUE(result.success) << result.errorText.utf8_str();
    const std::string setup = contents(result.rawSetupPath);
    ASSERT_EQ(setup.size(), 16 + 6 + 3 + 5 * 2);
    EXPECT_EQ(setup.substr(0, 16), "RX36 SETUP 00v01");
    EXPECT_EQ(be16(setup, 16), 4096);
    EXPECT_EQ(be16(setup, 18), 0);
    EXPECT_EQ(be16(setup, 20), 1000);
    EXPECT_EQ(uint8_t(setup[22]), 1);  // rate
    EXPECT_EQ(uint8_t(setup[23]), 5);  // group A: the first 24 slots
    EXPECT_EQ(uint8_t(setup[24]), 0);  // group C
    EXPECT_EQ(be16(setup, 25), fx::comCode(fx::kMapValue, 2).toCc16());

    // 1001 records of 10 bytes (the 1-byte channel is padded with a 0)
    // in blocks of 4092 data bytes behind 00 00 FF FF.
    const std::string log = contents(result.rawLogPath);
    ASSERT_EQ(log.size(), 10010u + 3 * 4);
    for (std::size_t at : {0u, 4096u, 8192u}) EXPECT_EQ(log.substr(at, 4), std::string("\0\0\xFF\xFF", 4)) << at;
    std::string data;
    for (std::size_t at = 0; at < log.size(); at += 4096) data += log.substr(at + 4, 4092);
    ASSERT_EQ(data.size(), 10010u);
    for (int record = 0; record < 1001; ++record) {
        const std::size_t at = std::size_t(record) * 10;
        ASSERT_EQ(be16(data, at), 0x1234 + record + 1) << record;
        ASSERT_EQ(uint8_t(data[at + 2]), uint8_t(record)) << record;
        ASSERT_EQ(uint8_t(data[at + 3]), 0) << record;
        ASSERT_EQ(be16(data, at + 4), record + 1) << record;
    }
}

TEST_F(RawLogTest, CompletionRunsOnTheGuiThreadWithTheResult) {
    sim.setLoggingSetups(fx::makeLoggingSetups(1, 10, 3));
    std::optional<CreateRawLogResult> delivered;
    CreateRawLogRequest request;
    request.duration = 100;
    request.completion = [&](const CreateRawLogResult& result) { delivered = result; };
    const CreateRawLogResult returned = sim.createLog(request);
    EXPECT_FALSE(delivered) << "posted, not called on the generating task";
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return delivered.has_value(); }));
    EXPECT_TRUE(delivered->success);
    EXPECT_EQ(delivered->rawLogPath, returned.rawLogPath);
}

// The system's temporary folder and the prefix may both hold characters
// beyond ASCII: the file is made there, under the prefix, and named back
// whole.
TEST(SystemTemporaryFileName, AFolderAndPrefixBeyondAsciiGiveAFileThatIsThere) {
    vorn::testing_support::TempFolder base("temp");
    const struct {
        const char* folder;
        const char* prefix;
    } cases[] = {{"hömé ü", "rawsetup"}, {"Übung ø/zweite-ß日本", "kalibrierung-é"}, {"café 日本", "日本 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::filesystem::path folder = base.path() / c.folder;
        std::filesystem::create_directories(folder);
        vorn::testing_support::ScopedEnvironment environment;
        environment.set("TMPDIR", folder.string());
        const vorn::String made = systemTemporaryFileName(vorn::fromNativePath(c.prefix));
        ASSERT_FALSE(made.isEmpty());
        const std::filesystem::path file = vorn::toFsPath(made);
        EXPECT_TRUE(std::filesystem::is_regular_file(file));
        EXPECT_EQ(file.parent_path(), folder);
        EXPECT_EQ(file.filename().string().rfind(c.prefix, 0), 0u) << file.filename().string();
    }
}

TEST(SystemTemporaryFileName, NoTemporaryFolderGivesNoName) {
    vorn::testing_support::TempFolder base("temp");
    vorn::testing_support::ScopedEnvironment environment;
    environment.set("TMPDIR", (base.path() / "fehlt-日本").string());
    EXPECT_TRUE(systemTemporaryFileName(vorn::String("rawlog")).isEmpty());
}

TEST(EcuLogSimulatorBlockStream, HeadersSitAtEveryBlockStartAndSplitTheData) {
    struct Case {
        std::vector<std::string> writes;
        std::string expected;
    };
    const std::string h("\0\x07\xFF\xFF", 4);
    const Case cases[] = {
        {{""}, ""},
        {{"ab"}, h + "ab"},
        {{"abcd", "efg"}, h + "abcd" + h + "efg"},
        {{"abcdefghij"}, h + "abcd" + h + "efgh" + h + "ij"},
    };
    for (const Case& c : cases) {
        vorn::TStdStringStream inner;
        EcuLogSimulatorBlockStream blocks(inner, 8, 7);
        for (const std::string& w : c.writes) blocks.write(w.data(), uint32_t(w.size()));
        EXPECT_EQ(inner.str(), c.expected);
    }
}

}  // namespace
}  // namespace vorncom
