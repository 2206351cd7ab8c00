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

constexpr char kEhlHeader[] = "VORN EHL 01v00";
constexpr std::size_t kEhlHeaderSize = 14;
constexpr std::size_t kEhlDigestSize = vorn::Gost3411::kDigestSize;
// A file holds at most 16 MiB; its payload may not inflate past this, so a
// crafted stream cannot take all memory.
constexpr std::size_t kEhlMaxPayloadSize = std::size_t(256) << 20;
constexpr std::size_t kEhlGrowStep = std::size_t(128) << 10;

std::mutex g_calibrationLoaderMutex;
CalibrationImageLoader g_calibrationLoader;

[[noreturn]] void ehlFail(const char* text) { throw vorn::Exception(vorn::tr(text)); }

vorn::Blowfish ehlCipher() {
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

void ehlDigest(const uint8_t* bytes, std::size_t size, uint8_t out[kEhlDigestSize]) {
    vorn::Gost3411 gost;
    gost.update(bytes, size);
    gost.final(out);
}

void putLength32(std::vector<uint8_t>& out, uint32_t n) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(n >> (8 * i)));
}

uint32_t length32At(const std::vector<uint8_t>& bytes, std::size_t at) {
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
        out.resize(done + kEhlGrowStep);
        z.next_out = out.data() + done;
        z.avail_out = uInt(kEhlGrowStep);
        rc = deflate(&z, Z_FINISH);
        out.resize(done + kEhlGrowStep - z.avail_out);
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
        if (out.size() >= kEhlMaxPayloadSize) break;
        const std::size_t done = out.size();
        out.resize(done + kEhlGrowStep);
        z.next_out = out.data() + done;
        z.avail_out = uInt(kEhlGrowStep);
        rc = inflate(&z, Z_NO_FLUSH);
        out.resize(done + kEhlGrowStep - z.avail_out);
        // No progress with input left means the stream is cut short.
        if (rc == Z_BUF_ERROR) break;
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

}  // namespace

void setCalibrationImageLoader(CalibrationImageLoader loader) {
    std::lock_guard<std::mutex> lock(g_calibrationLoaderMutex);
    g_calibrationLoader = std::move(loader);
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
            if (cal->saveToMemory(calibrationImage, 0) != kCalibrationOk) ehlFail("Failed to generate file");
        }
    }
    if (m_history.size() > 0xFFFFFFFFu || calibrationImage.size() > 0xFFFFFFFFu) ehlFail("Failed to generate file");

    std::vector<uint8_t> payload;
    payload.reserve(8 + m_history.size() + calibrationImage.size());
    putLength32(payload, uint32_t(m_history.size()));
    payload.insert(payload.end(), m_history.begin(), m_history.end());
    putLength32(payload, uint32_t(calibrationImage.size()));
    payload.insert(payload.end(), calibrationImage.begin(), calibrationImage.end());

    std::vector<uint8_t> block;
    if (!deflateAll(payload, block)) ehlFail("Failed to generate file");
    // Readers refuse files below 78 bytes, so a short stream gets zero bytes
    // after it up to 32 (a reader ignores what follows the stream); beyond
    // that the zeros only fill the last 8-byte block.
    const std::size_t packedMinimum = kMinFileSize - kEhlHeaderSize - kEhlDigestSize;
    block.resize(std::max((block.size() + 7) / 8 * 8, packedMinimum), 0);
    uint8_t digest[kEhlDigestSize];
    ehlDigest(block.data(), block.size(), digest);
    block.insert(block.end(), digest, digest + kEhlDigestSize);
    ehlCipher().encryptInPlace(block.data(), block.size());

    vorn::TFileStream file(fileName.ToStdWstring(), vorn::StreamOpenMode::Create);
    file.write(kEhlHeader, uint32_t(kEhlHeaderSize));
    file.write(block.data(), uint32_t(block.size()));
    file.flush();
}

void EngineHistoryLog::load(const vorn::String& fileName, int flags) {
    std::vector<uint8_t> body;
    {
        vorn::TFileStream file(fileName.ToStdWstring(), vorn::StreamOpenMode::Read);
        const uint64_t size = file.size();
        if (size < kMinFileSize || size > kMaxFileSize) ehlFail("Invalid file size");
        char header[kEhlHeaderSize];
        file.read(header, uint32_t(kEhlHeaderSize));
        if (std::memcmp(header, kEhlHeader, kEhlHeaderSize) != 0) ehlFail("Invalid file type");
        body.resize(std::size_t(size) - kEhlHeaderSize);
        file.read(body.data(), uint32_t(body.size()));
    }
    // Cipher text comes in whole blocks; anything else is no file of ours.
    if (body.size() % 8 != 0) ehlFail("Invalid file");
    ehlCipher().decryptInPlace(body.data(), body.size());

    const std::size_t packedSize = body.size() - kEhlDigestSize;
    uint8_t digest[kEhlDigestSize];
    ehlDigest(body.data(), packedSize, digest);
    if (std::memcmp(digest, body.data() + packedSize, kEhlDigestSize) != 0) ehlFail("Invalid file");

    std::vector<uint8_t> payload;
    // A stream that does not inflate is reported: keeping the old content
    // silently would pass a broken file off as read.
    if (!inflateStart(body.data(), packedSize, payload)) ehlFail("Invalid file");

    if (payload.size() < 4) ehlFail("Invalid file (1)");
    const uint64_t historyLength = length32At(payload, 0);
    if (historyLength + 4 > payload.size()) ehlFail("Invalid file (1)");

    vorn::RefCountedGuardedPtr<ICalibration> loaded;
    if (!(flags & kHistoryOnly)) {
        if (historyLength + 8 > payload.size()) ehlFail("Invalid file (2)");
        const uint64_t calibrationLength = length32At(payload, std::size_t(historyLength) + 4);
        if (historyLength + 8 + calibrationLength > payload.size()) ehlFail("Invalid file (2)");
        if (calibrationLength != 0) {
            CalibrationImageLoader loader;
            {
                std::lock_guard<std::mutex> lock(g_calibrationLoaderMutex);
                loader = g_calibrationLoader;
            }
            std::vector<vorn::String> messages;
            if (loader)
                loaded = loader(payload.data() + historyLength + 8, std::size_t(calibrationLength), messages);
            if (!loaded.get()) ehlFail("Failed to load cal data");
            if (Vyn* definition = loaded->vyn()) definition->setCalibration(loaded.get());
        }
    }
    m_history.assign(payload.begin() + 4, payload.begin() + 4 + std::ptrdiff_t(historyLength));
    m_calibration = loaded;
}

}  // namespace vorncom
