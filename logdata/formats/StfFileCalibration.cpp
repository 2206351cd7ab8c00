// The calibration copy an ECU log carries: zlib-compressed, enciphered with
// Blowfish block by block under the key of the log-calibration setting.

#include "ecu/session/base/StfIds.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/services/crypto/Blowfish.h"
#include "framework/services/streams/ZipReader.h"
#include "logdata/formats/StfFile.h"

#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace yev::stf {

namespace ids = vorncom::stf;
using vorn::String;

namespace {

// Reads the calibration copy that an ECU log carries, reports the outcome as a code or a text, and
// exports the copy to a file. The stored block is decrypted and inflated, and an installed loader
// turns the image into a calibration for the log's definition. The outcome stays in m_calibration
// and m_calibrationCode, which the later calls work from, so the definition must be found before
// the copy is read. The loader slot is shared by the whole program and is read and written under
// one lock.
std::mutex& loaderLock() {
    static std::mutex lock;
    return lock;
}

EmbeddedCalibrationLoader& loaderSlot() {
    static EmbeddedCalibrationLoader loader;
    return loader;
}

std::string calibrationKey() {
    vorn::ISettings* settings = vorn::appSettings();
    if (!settings) return std::string();
    const String key =
        settings->value(String(ids::kLogCalibrationKeySetting), vorn::Variant(String())).toString();
    // The writer takes the key's narrow form; so must the reader.
    return key.toAnsi();
}

}  // namespace

void setEmbeddedCalibrationLoader(EmbeddedCalibrationLoader loader) {
    std::lock_guard<std::mutex> hold(loaderLock());
    loaderSlot() = std::move(loader);
}

// Sets the code ahead of the step it describes, so an early return already carries the right
// reason: absent until the item is found, unreadable from then on. A repeated call starts afresh
// and drops the calibration read before.
int File::readEmbeddedCalibration() {
    m_calibration.reset();
    m_calibrationCode = kCalibrationAbsent;
    if (!m_session || !m_definition) return m_calibrationCode;
    const Corvane5::Item item = m_session->root().firstChild(ids::TID_CALIBRATION);
    if (!item || item.isDetached()) return m_calibrationCode;
    m_calibrationCode = kCalibrationUnreadable;
    // Blowfish works on 8-byte blocks, so a count of 4096 passes while 4100 leaves 4 bytes over
    // and is refused.
    const uint32_t count = item.getValue<uint32_t>(ids::VID_DATA_SIZE, 0u);
    // The stored count must describe the block itself: anything else is a
    // damaged copy, never a size to allocate.
    if (count == 0 || count % 8 != 0 || item.valueSize(ids::VID_DATA) != count) return m_calibrationCode;
    const std::string key = calibrationKey();
    if (key.empty()) return m_calibrationCode = kCalibrationNoKey;
    // The loader is copied out under the lock and called after the lock is released, so a slow
    // load holds up no other thread and a loader may itself install another.
    EmbeddedCalibrationLoader loader;
    {
        std::lock_guard<std::mutex> hold(loaderLock());
        loader = loaderSlot();
    }
    if (!loader) return m_calibrationCode;
    std::vector<uint8_t> bytes;
    if (!item.getData(bytes) || bytes.size() != count) return m_calibrationCode;
    try {
        const uint8_t vector[8] = {};
        vorn::Blowfish cipher;
        cipher.setKey(key.data(), key.size(), vector);
        cipher.decrypt(bytes.data(), bytes.data(), bytes.size());
        std::vector<unsigned char> image;
        // A wrong key gives bytes that are no zlib stream.
        if (!vorn::inflateBuffer(bytes.data(), unsigned(bytes.size()), image)) return m_calibrationCode;
        vorn::RefCountedGuardedPtr<vorncom::ICalibration> calibration;
        const int code = loader(*m_definition, image, calibration);
        // A loader that reports success without handing over a calibration counts as unreadable;
        // otherwise loadCalibration would return true with nothing behind it.
        if (code == kCalibrationLoaded && !calibration) return m_calibrationCode;
        m_calibrationCode = code;
        if (code == kCalibrationLoaded) {
            m_calibration = calibration;
            // A definition that already carries a calibration (the one being
            // edited, say) keeps it; the log's copy stays with the log.
            if (!m_definition->calibration()) m_definition->setCalibration(m_calibration.get());
        }
    } catch (const std::exception&) {
        m_calibration.reset();
        m_calibrationCode = kCalibrationUnreadable;
    }
    return m_calibrationCode;
}

// Tries again whenever no calibration is held, so a key or loader set after the log was opened
// takes effect at the next call. The switch then words whatever code the last read left.
bool File::loadCalibration(uint32_t, String* error) {
    const auto fail = [error](const String& text) {
        if (error) *error = text;
        return false;
    };
    if (!m_session) return fail(String("Log file does not appear to be open."));
    if (m_identity.empty())
        return fail(String("The log file deos not appear to be an ECU log or does not specify the ECU type."));
    if (!m_calibration) readEmbeddedCalibration();
    switch (m_calibrationCode) {
    case kCalibrationLoaded: return true;
    case kCalibrationWrongEcu: {
        const String name = m_identity.displayName();
        return fail(String("The calibration data is not for the correct ECU type (%0).")
                        .arg(name.empty() ? String("Unknown") : name));
    }
    case kCalibrationNoKey:
        return fail(String("The log's calibration is unavailable: no log calibration key is set."));
    default: return fail(String("Failed to load calibration data."));
    }
}

bool File::saveEmbeddedCalibration(const String& path, int option) {
    if (!m_calibration) return false;
    std::vector<uint8_t> image;
    // The image is made before the target is opened, because opening truncates: a failed export
    // leaves an existing file as it was.
    if (m_calibration->saveToMemory(image, option) != 0 || image.empty()) return false;
    std::ofstream out(vorn::toNativePath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    // A failed open or write leaves the stream in its error state, so this one test covers those
    // as well as the flush.
    return bool(out.flush());
}

}  // namespace yev::stf
