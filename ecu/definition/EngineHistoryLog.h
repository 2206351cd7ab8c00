#pragma once
// Engine history log files (".vehl"): the history block an ECU keeps while
// the engine runs, packed with a calibration into one protected file.
//
// File: the 14 bytes "VORN EHL 01v00", then Blowfish (ECB) cipher text of
// the zlib-compressed payload (history length and bytes, calibration length
// and file image, lengths 32-bit little-endian), zero-padded to 8 bytes and
// followed by the 32-byte GOST R 34.11-94 digest of the padded bytes.
//
// The cipher key is the setting kEngineHistoryKeySetting; files written
// under one key read only under the same key.

#include "ecu/definition/ICalibration.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorncom {

inline constexpr const wchar_t* kEngineHistoryKeySetting = L"EngineHistoryLog/Key";
inline constexpr const wchar_t* kEngineHistoryDefaultKey = L"{6F0C2D4A-9B1E-4E37-A5C8-3D72B1F94E06}";
inline constexpr const wchar_t* kEngineHistoryFileFilter = L"VEHL Files (*.vehl)|*.vehl";

// Makes a calibration from a calibration file image, adding any messages;
// empty when the image gives none. The calibration layer installs it (this
// layer cannot make calibrations); without one no calibration part loads.
using CalibrationImageLoader = std::function<vorn::RefCountedGuardedPtr<ICalibration>(
    const uint8_t* bytes, std::size_t size, std::vector<vorn::String>& messages)>;
void setCalibrationImageLoader(CalibrationImageLoader loader);

class EngineHistoryLog : public vorn::RCObject {
public:
    static constexpr int kHistoryOnly = 1;
    static constexpr uint64_t kMinFileSize = 78;
    static constexpr uint64_t kMaxFileSize = 0x1000000;

    EngineHistoryLog() = default;

    void setCalibration(const vorn::RefCountedGuardedPtr<ICalibration>& calibration) { m_calibration = calibration; }
    const vorn::RefCountedGuardedPtr<ICalibration>& calibration() const { return m_calibration; }
    // A copy of length bytes; length 0 or less empties the history.
    void setHistory(const uint8_t* bytes, int length);
    const std::vector<uint8_t>& history() const { return m_history; }

    // Throws vorn::Exception "Failed to generate file" when the calibration
    // cannot be written or compression fails (nothing is written then), and
    // the file stream's exceptions.
    void save(const vorn::String& fileName, int flags) const;
    // Throws vorn::Exception "Invalid file size", "Invalid file type",
    // "Invalid file", "Invalid file (1)", "Invalid file (2)" or "Failed to
    // load cal data"; the object changes only when the whole file was read.
    void load(const vorn::String& fileName, int flags);

    // The cipher key: the setting, or its default without settings.
    static vorn::String key();

private:
    std::vector<uint8_t> m_history;
    vorn::RefCountedGuardedPtr<ICalibration> m_calibration;
};

}  // namespace vorncom
