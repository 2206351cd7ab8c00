#include "ecu/definition/EngineHistoryLog.h"

#include "ecu/definition/Vyn.h"
#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/services/crypto/Blowfish.h"
#include "framework/services/crypto/Digests.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace vorncom {

namespace {

constexpr char kHeader[] = "VORN EHL 01v00";
constexpr std::size_t kHeaderSize = 14;
constexpr std::size_t kDigestSize = vorn::Gost3411::kDigestSize;
// A file holds at most 16 MiB; its payload may not inflate past this, so a
// crafted stream cannot take all memory.
constexpr std::size_t kMaxPayloadSize = std::size_t(256) << 20;
constexpr std::size_t kGrowStep = std::size_t(128) << 10;

std::mutex g_loaderMutex;
CalibrationImageLoader g_loader;

[[noreturn]] void fail(const char* text) { throw vorn::Exception(vorn::tr(text)); }

vorn::Blowfish cipher() {
    const std::string keyText = EngineHistoryLog::key().toAnsi();
    const uint8_t vector[8] = {};
    vorn::Blowfish blowfish;
    try {
        blowfish.setKey(keyText.data(), keyText.size(), vector);
    } catch (const std::length_error& e) {
        throw vorn::Exception(vorn::tr(e.what()));
    }
    return blowfish;
}

void digestOf(const uint8_t* bytes, std::size_t size, uint8_t out[kDigestSize]) {
    vorn::Gost3411 gost;
    gost.update(bytes, size);
    gost.final(out);
}

void putLength(std::vector<uint8_t>& out, uint32_t n) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(n >> (8 * i)));
}

uint32_t lengthAt(const std::vector<uint8_t>& bytes, std::size_t at) {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= uint32_t(bytes[at + std::size_t(i)]) << (8 * i);
    return n;
}

bool deflateAll(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    out.clear();
    int rc = Z_OK;
    while (rc == Z_OK) {
        const std::size_t done = out.size();
        out.resize(done + kGrowStep);
        z.next_out = out.data() + done;
        z.avail_out = uInt(kGrowStep);
        rc = deflate(&z, Z_FINISH);
        out.resize(done + kGrowStep - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_out == 0) rc = Z_OK;
    }
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

// The stream at the start of in; what follows its end is ignored.
bool inflateStart(const uint8_t* in, std::size_t size, std::vector<uint8_t>& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(size);
    out.clear();
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (out.size() >= kMaxPayloadSize) break;
        const std::size_t done = out.size();
        out.resize(done + kGrowStep);
        z.next_out = out.data() + done;
        z.avail_out = uInt(kGrowStep);
        rc = inflate(&z, Z_NO_FLUSH);
        out.resize(done + kGrowStep - z.avail_out);
        // No progress with input left means the stream is cut short.
        if (rc == Z_BUF_ERROR) break;
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

}  // namespace

void setCalibrationImageLoader(CalibrationImageLoader loader) {
    std::lock_guard<std::mutex> lock(g_loaderMutex);
    g_loader = std::move(loader);
}

vorn::String EngineHistoryLog::key() {
    if (vorn::ISettings* settings = vorn::appSettings())
        return settings->value(kEngineHistoryKeySetting, vorn::Variant(vorn::String(kEngineHistoryDefaultKey)))
            .toString();
    return vorn::String(kEngineHistoryDefaultKey);
}

void EngineHistoryLog::setHistory(const uint8_t* bytes, int length) {
    if (length <= 0 || !bytes)
        m_history.clear();
    else
        m_history.assign(bytes, bytes + length);
}

void EngineHistoryLog::save(const vorn::String& fileName, int flags) const {
    std::vector<uint8_t> calibrationImage;
    if (!(flags & kHistoryOnly)) {
        if (ICalibration* cal = m_calibration.get()) {
            if (cal->saveToMemory(calibrationImage, 0) != kCalibrationOk) fail("Failed to generate file");
        }
    }
    if (m_history.size() > 0xFFFFFFFFu || calibrationImage.size() > 0xFFFFFFFFu) fail("Failed to generate file");

    std::vector<uint8_t> payload;
    payload.reserve(8 + m_history.size() + calibrationImage.size());
    putLength(payload, uint32_t(m_history.size()));
    payload.insert(payload.end(), m_history.begin(), m_history.end());
    putLength(payload, uint32_t(calibrationImage.size()));
    payload.insert(payload.end(), calibrationImage.begin(), calibrationImage.end());

    std::vector<uint8_t> block;
    if (!deflateAll(payload, block)) fail("Failed to generate file");
    // Readers refuse files below 78 bytes, so a short stream gets zero bytes
    // after it up to 32 (a reader ignores what follows the stream); beyond
    // that the zeros only fill the last 8-byte block.
    const std::size_t packedMinimum = kMinFileSize - kHeaderSize - kDigestSize;
    block.resize(std::max((block.size() + 7) / 8 * 8, packedMinimum), 0);
    uint8_t digest[kDigestSize];
    digestOf(block.data(), block.size(), digest);
    block.insert(block.end(), digest, digest + kDigestSize);
    cipher().encryptInPlace(block.data(), block.size());

    vorn::TFileStream file(fileName.ToStdWstring(), vorn::StreamOpenMode::Create);
    file.write(kHeader, uint32_t(kHeaderSize));
    file.write(block.data(), uint32_t(block.size()));
    file.flush();
}

void EngineHistoryLog::load(const vorn::String& fileName, int flags) {
    std::vector<uint8_t> body;
    {
        vorn::TFileStream file(fileName.ToStdWstring(), vorn::StreamOpenMode::Read);
        const uint64_t size = file.size();
        if (size < kMinFileSize || size > kMaxFileSize) fail("Invalid file size");
        char header[kHeaderSize];
        file.read(header, uint32_t(kHeaderSize));
        if (std::memcmp(header, kHeader, kHeaderSize) != 0) fail("Invalid file type");
        body.resize(std::size_t(size) - kHeaderSize);
        file.read(body.data(), uint32_t(body.size()));
    }
    // Cipher text comes in whole blocks; anything else is no file of ours.
    if (body.size() % 8 != 0) fail("Invalid file");
    cipher().decryptInPlace(body.data(), body.size());

    const std::size_t packedSize = body.size() - kDigestSize;
    uint8_t digest[kDigestSize];
    digestOf(body.data(), packedSize, digest);
    if (std::memcmp(digest, body.data() + packedSize, kDigestSize) != 0) fail("Invalid file");

    std::vector<uint8_t> payload;
    // A stream that does not inflate is reported: keeping the old content
    // silently would pass a broken file off as read.
    if (!inflateStart(body.data(), packedSize, payload)) fail("Invalid file");

    if (payload.size() < 4) fail("Invalid file (1)");
    const uint64_t historyLength = lengthAt(payload, 0);
    if (historyLength + 4 > payload.size()) fail("Invalid file (1)");

    vorn::RefCountedGuardedPtr<ICalibration> loaded;
    if (!(flags & kHistoryOnly)) {
        if (historyLength + 8 > payload.size()) fail("Invalid file (2)");
        const uint64_t calibrationLength = lengthAt(payload, std::size_t(historyLength) + 4);
        if (historyLength + 8 + calibrationLength > payload.size()) fail("Invalid file (2)");
        if (calibrationLength != 0) {
            CalibrationImageLoader loader;
            {
                std::lock_guard<std::mutex> lock(g_loaderMutex);
                loader = g_loader;
            }
            std::vector<vorn::String> messages;
            if (loader)
                loaded = loader(payload.data() + historyLength + 8, std::size_t(calibrationLength), messages);
            if (!loaded.get()) fail("Failed to load cal data");
            if (Vyn* definition = loaded->vyn()) definition->setCalibration(loaded.get());
        }
    }
    m_history.assign(payload.begin() + 4, payload.begin() + 4 + std::ptrdiff_t(historyLength));
    m_calibration = loaded;
}

}  // namespace vorncom
