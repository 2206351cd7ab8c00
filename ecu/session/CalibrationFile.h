#pragma once
// The reader and writer of calibration files (docs/calibration-file.md), and
// the working record of one read.

#include "ecu/session/Calibration.h"
#include "ecu/session/base/Corvane5.h"

#include <memory>
#include <vector>

namespace vorncom {

class CalibrationReader;

// The working record of reading one calibration file.
class CalibrationFileContext {
public:
    explicit CalibrationFileContext(const vorn::String& path);
    ~CalibrationFileContext();
    CalibrationFileContext(const CalibrationFileContext&) = delete;
    CalibrationFileContext& operator=(const CalibrationFileContext&) = delete;

    const vorn::String& path() const { return m_path; }

    // Reads the document of the session into a new calibration, for the
    // definition given or (null) the one openVyn finds for its identity.
    // Throws BadCalibration, IncorrectCalibration, or the opener's error.
    vorn::RefCountedGuardedPtr<Calibration> read(Vyn* definition);

    std::unique_ptr<CalibrationReader> reader;
    std::vector<uint8_t> bytes;
    CalibrationMessages messages;

private:
    vorn::RefCountedGuardedPtr<Calibration> readDocument(Vyn* definition);

    vorn::String m_path;

public:
    Corvane5::Session session;
    vorn::String detail;
};

// The identity a calibration document holds; empty when it holds none.
EcuIdentity readDocumentIdentity(const Corvane5::Item& root, bool* hasIdentityValue = nullptr);

// Blowfish over the plain image padded with zero bytes to whole blocks.
std::vector<uint8_t> encipherCalibrationImage(std::vector<uint8_t> plain, const void* key, std::size_t keyLength);
// The plain image back (with its padding); empty when the size is not a
// whole number of blocks.
std::vector<uint8_t> decipherCalibrationImage(const std::vector<uint8_t>& cipher, const void* key,
                                              std::size_t keyLength);

}  // namespace vorncom
