#include "ecu/definition/EngineHistoryLog.h"

#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/services/crypto/Blowfish.h"
#include "framework/services/crypto/Digests.h"
#include "framework/testsupport/MemorySettings.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace vorncom;

namespace {

// A calibration whose file image is a fixed byte block.
class ImageCalibration : public NullCalibration {
public:
    explicit ImageCalibration(std::vector<uint8_t> image, bool fails = false)
        : m_image(std::move(image)), m_fails(fails) {}
    int saveToMemory(std::vector<uint8_t>& out, int) override {
        if (m_fails) return kCalibrationLoadFailed;
        out = m_image;
        return kCalibrationOk;
    }
    const std::vector<uint8_t>& image() const { return m_image; }

private:
    std::vector<uint8_t> m_image;
    bool m_fails;
};

using MapSettings = vorn::testing_support::MemorySettings;

MapSettings* g_settings = nullptr;
vorn::ISettings* testSettings() { return g_settings; }

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> bytesOf(std::size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
    return v;
}

vorn::Blowfish defaultCipher() {
    const std::string key = vorn::String(kEngineHistoryDefaultKey).toAnsi();
    const uint8_t iv[8] = {};
    vorn::Blowfish b;
    b.setKey(key.data(), key.size(), iv);
    return b;
}

// Enciphers a protected block made of the given packed bytes the way the
// file format says, so tests can build files the writer would not write.
std::vector<uint8_t> fileOf(std::vector<uint8_t> packed) {
    packed.resize(std::max<std::size_t>((packed.size() + 7) / 8 * 8, 32), 0);
    vorn::Gost3411 gost;
    gost.update(packed.data(), packed.size());
    uint8_t digest[32];
    gost.final(digest);
    packed.insert(packed.end(), digest, digest + 32);
    defaultCipher().encryptInPlace(packed.data(), packed.size());
    std::vector<uint8_t> file = {'V', 'O', 'R', 'N', ' ', 'E', 'H', 'L', ' ', '0', '1', 'v', '0', '0'};
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& payload) {
    uLongf size = compressBound(uLong(payload.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, payload.data(), uLong(payload.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

std::vector<uint8_t> payloadOf(const std::vector<uint8_t>& history, const std::vector<uint8_t>& cal,
                               uint32_t historyLength, uint32_t calLength) {
    std::vector<uint8_t> p;
    for (int i = 0; i < 4; ++i) p.push_back(uint8_t(historyLength >> (8 * i)));
    p.insert(p.end(), history.begin(), history.end());
    for (int i = 0; i < 4; ++i) p.push_back(uint8_t(calLength >> (8 * i)));
    p.insert(p.end(), cal.begin(), cal.end());
    return p;
}

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const vorn::Exception& e) {
        return e.what();
    }
    return "<no error>";
}

class EngineHistoryLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        setCalibrationImageLoader([this](const uint8_t* bytes, std::size_t size, std::vector<vorn::String>&) {
            vorn::RefCountedGuardedPtr<ICalibration> cal;
            if (size > 0 && bytes[0] == 0xEE) return cal;  // an image the loader refuses
            auto* made = new ImageCalibration(std::vector<uint8_t>(bytes, bytes + size));
            loaded.push_back(made);
            cal = made;
            return cal;
        });
    }
    void TearDown() override {
        setCalibrationImageLoader(nullptr);
        vorn::setAppSettingsAccessor(nullptr);
        g_settings = nullptr;
    }

    std::string path(const char* name) const { return folder.file(name); }
    vorn::String wpath(const char* name) const { return vorn::fromNativePath(path(name)); }

    vorn::testing_support::TempFolder folder;
    std::vector<ImageCalibration*> loaded;
};

}  // namespace

TEST_F(EngineHistoryLogTest, RoundTripsHistoryAndCalibration) {
    const std::vector<uint8_t> history = bytesOf(1000, 3);
    const std::vector<uint8_t> image = bytesOf(5000, 9);
    vorn::RefCountedGuardedPtr<ICalibration> cal(new ImageCalibration(image));

    EngineHistoryLog log;
    log.setHistory(history.data(), int(history.size()));
    log.setCalibration(cal);
    log.save(wpath("a.vehl"), 0);

    const std::vector<uint8_t> file = readAll(path("a.vehl"));
    ASSERT_GT(file.size(), 14u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 14), "VORN EHL 01v00");
    EXPECT_EQ((file.size() - 14) % 8, 0u);

    EngineHistoryLog back;
    back.load(wpath("a.vehl"), 0);
    EXPECT_EQ(back.history(), history);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(back.calibration().get(), loaded[0]);
    EXPECT_EQ(loaded[0]->image(), image);

    // History only: the calibration part is neither loaded nor written.
    EngineHistoryLog historyOnly;
    historyOnly.load(wpath("a.vehl"), EngineHistoryLog::kHistoryOnly);
    EXPECT_EQ(historyOnly.history(), history);
    EXPECT_FALSE(historyOnly.calibration());
    EXPECT_EQ(loaded.size(), 1u);

    log.save(wpath("b.vehl"), EngineHistoryLog::kHistoryOnly);
    EngineHistoryLog fromB;
    fromB.load(wpath("b.vehl"), 0);
    EXPECT_EQ(fromB.history(), history);
    EXPECT_FALSE(fromB.calibration());
}

TEST_F(EngineHistoryLogTest, FileHoldsTheSpecifiedLayout) {
    const std::vector<uint8_t> history = bytesOf(100, 1);
    EngineHistoryLog log;
    log.setHistory(history.data(), 100);
    log.save(wpath("h.vehl"), 0);

    std::vector<uint8_t> body = readAll(path("h.vehl"));
    body.erase(body.begin(), body.begin() + 14);
    ASSERT_EQ(body.size() % 8, 0u);
    defaultCipher().decryptInPlace(body.data(), body.size());
    vorn::Gost3411 gost;
    gost.update(body.data(), body.size() - 32);
    uint8_t digest[32];
    gost.final(digest);
    EXPECT_EQ(std::memcmp(digest, body.data() + body.size() - 32, 32), 0);

    std::vector<uint8_t> payload(1000);
    z_stream z{};
    ASSERT_EQ(inflateInit(&z), Z_OK);
    z.next_in = body.data();
    z.avail_in = uInt(body.size() - 32);
    z.next_out = payload.data();
    z.avail_out = uInt(payload.size());
    ASSERT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    payload.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_EQ(payload, payloadOf(history, {}, 100, 0));
    EXPECT_EQ(payload.size(), 108u);
}

TEST_F(EngineHistoryLogTest, EmptyHistoryWithoutCalibrationRoundTrips) {
    EngineHistoryLog log;
    const uint8_t one = 5;
    log.setHistory(&one, 1);
    log.setHistory(&one, 0);
    EXPECT_TRUE(log.history().empty());
    log.save(wpath("e.vehl"), 0);
    // The shortest file the writer makes is still one a reader accepts.
    EXPECT_EQ(readAll(path("e.vehl")).size(), 78u);
    EngineHistoryLog back;
    back.setHistory(&one, 1);
    back.load(wpath("e.vehl"), 0);
    EXPECT_TRUE(back.history().empty());
    EXPECT_FALSE(back.calibration());
}

TEST_F(EngineHistoryLogTest, DamagedFilesGiveClearErrorsAndLeaveTheObjectAlone) {
    const std::vector<uint8_t> history = bytesOf(300, 4);
    EngineHistoryLog log;
    log.setHistory(history.data(), int(history.size()));
    log.save(wpath("good.vehl"), 0);
    const std::vector<uint8_t> good = readAll(path("good.vehl"));

    std::vector<uint8_t> flippedBody = good;
    flippedBody[20] ^= 0x01;
    std::vector<uint8_t> flippedLast = good;
    flippedLast.back() ^= 0x80;
    std::vector<uint8_t> flippedHeader = good;
    flippedHeader[3] = 'X';
    std::vector<uint8_t> short77(good.begin(), good.begin() + 77);
    std::vector<uint8_t> wrongFirst78(78, 0);
    wrongFirst78[0] = 'X';
    std::vector<uint8_t> oddLength = good;
    oddLength.push_back(0);
    std::vector<uint8_t> huge(0x1000001, 0);

    const std::vector<uint8_t> otherBytes = bytesOf(40, 2);
    std::vector<uint8_t> cutStream = deflated(payloadOf(bytesOf(4000, 1), {}, 4000, 0));
    cutStream.resize(cutStream.size() / 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* message;
    } cases[] = {
        {"77 bytes", short77, "Invalid file size"},
        {"over 16 MiB", huge, "Invalid file size"},
        {"wrong first byte", wrongFirst78, "Invalid file type"},
        {"header byte", flippedHeader, "Invalid file type"},
        {"body byte", flippedBody, "Invalid file"},
        {"digest byte", flippedLast, "Invalid file"},
        {"not whole blocks", oddLength, "Invalid file"},
        {"no zlib stream", fileOf(otherBytes), "Invalid file"},
        {"cut zlib stream", fileOf(cutStream), "Invalid file"},
        {"history past the end", fileOf(deflated(payloadOf(bytesOf(10, 1), {}, 100, 0))), "Invalid file (1)"},
        {"no history length", fileOf(deflated({1, 2})), "Invalid file (1)"},
        {"no calibration length", fileOf(deflated(payloadOf(bytesOf(10, 1), {}, 10, 0))), ""},
        {"calibration past the end", fileOf(deflated(payloadOf(bytesOf(10, 1), bytesOf(5, 1), 10, 6))),
         "Invalid file (2)"},
        {"calibration refused", fileOf(deflated(payloadOf(bytesOf(10, 1), {0xEE, 1}, 10, 2))),
         "Failed to load cal data"},
    };
    // A payload without the calibration length word reads only as history.
    cases[11].file = fileOf(deflated(std::vector<uint8_t>{10, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    cases[11].message = "Invalid file (2)";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(path("bad.vehl"), c.file);
        EngineHistoryLog target;
        const uint8_t keep[3] = {7, 8, 9};
        target.setHistory(keep, 3);
        EXPECT_EQ(messageOf([&] { target.load(wpath("bad.vehl"), 0); }), c.message);
        EXPECT_EQ(target.history(), std::vector<uint8_t>(keep, keep + 3));
    }

    // The file without its calibration length still reads with history only.
    writeAll(path("bad.vehl"), cases[11].file);
    EngineHistoryLog historyOnly;
    historyOnly.load(wpath("bad.vehl"), EngineHistoryLog::kHistoryOnly);
    EXPECT_EQ(historyOnly.history(), std::vector<uint8_t>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    EngineHistoryLog missing;
    EXPECT_THROW(missing.load(wpath("missing.vehl"), 0), vorn::Exception);
}

TEST_F(EngineHistoryLogTest, ACalibrationThatCannotBeWrittenFailsTheSaveBeforeAnyFile) {
    vorn::RefCountedGuardedPtr<ICalibration> cal(new ImageCalibration({1, 2, 3}, true));
    EngineHistoryLog log;
    log.setCalibration(cal);
    EXPECT_EQ(messageOf([&] { log.save(wpath("f.vehl"), 0); }), "Failed to generate file");
    EXPECT_FALSE(std::filesystem::exists(path("f.vehl")));
    // With history only the calibration is not asked.
    log.save(wpath("f.vehl"), EngineHistoryLog::kHistoryOnly);
    EXPECT_TRUE(std::filesystem::exists(path("f.vehl")));
}

TEST_F(EngineHistoryLogTest, TheKeyIsASettingAndOtherKeysCannotRead) {
    EXPECT_EQ(EngineHistoryLog::key(), vorn::String(kEngineHistoryDefaultKey));
    EXPECT_EQ(EngineHistoryLog::key().length(), 38u);

    const std::vector<uint8_t> history = bytesOf(64, 5);
    EngineHistoryLog log;
    log.setHistory(history.data(), int(history.size()));
    log.save(wpath("default.vehl"), 0);

    MapSettings settings;
    g_settings = &settings;
    vorn::setAppSettingsAccessor(&testSettings);
    EXPECT_EQ(EngineHistoryLog::key(), vorn::String(kEngineHistoryDefaultKey));
    settings.setValue(kEngineHistoryKeySetting, vorn::String(L"{11111111-2222-3333-4444-555555555555}"));
    log.save(wpath("other.vehl"), 0);

    EngineHistoryLog back;
    back.load(wpath("other.vehl"), 0);
    EXPECT_EQ(back.history(), history);
    EXPECT_EQ(messageOf([&] { back.load(wpath("default.vehl"), 0); }), "Invalid file");

    settings.setValue(kEngineHistoryKeySetting, vorn::String());
    EXPECT_EQ(messageOf([&] { back.load(wpath("other.vehl"), 0); }), "Incorrect key length");
}
