#pragma once
// Finding the ECU identity of a firmware file: an identity object embedded
// as JSON, the identity texts at the standard offsets of a raw image, or a
// scan of the image for 13-character identity texts with the choice of
// ProgramFileCandidates.h.

#include "ecu/definition/FirmwarePackage.h"
#include "ecu/definition/files/ProgramFileCandidates.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorncom {

// Every 13-byte printable stretch whose last 4 bytes hold at least 2
// digits, with its offset.
std::vector<Candidate> scanIdentityTexts(const uint8_t* begin, const uint8_t* end);
// Whether the file starts with a definition or data-store header; throws
// vorn::Exception 'Cannot open "%1"' when it cannot be opened.
bool isDefinitionFile(const vorn::String& path);
// The identity of a firmware file; true when a definition is installed for
// it (the store's answer unless isInstalled is given). A firmware package
// (".finx") that cannot be read answers false.
bool readFirmwareIdentity(const vorn::String& path, EcuIdentity* identity,
                          const std::function<bool(const EcuIdentity&)>& isInstalled = {});

// What is known of a firmware file, by its extension (any case): "fin" an
// identity file, "bin" a raw image, "finx" a firmware package.
struct FirmwareFileInfo {
    enum Kind : uint8_t { Unknown = 0, IdentityFile = 1, RawImage = 2, Package = 3 };
    vorn::String path;
    uint8_t kind = Unknown;
    bool valid = false;
    bool hasIdentity = false;
    bool definitionInstalled = false;
    bool packageFlag = false;  // a raw image: it is a co-processor image
    vorn::String displayName;
    vorn::String versionText;
    FirmwareVersion version;
    EcuIdentity identity;
    // A package: programming it clears the calibration; it also programs one.
    bool autoClearsCal = false;
    bool programsCalFile = false;
};

// Told the share of a firmware file's bytes scanned so far, now and then
// (a megabyte apart); answering false stops the identification, which then
// throws IdentificationStopped.
using ScanProgress = std::function<bool(double share)>;
class IdentificationStopped : public vorn::Exception {
public:
    IdentificationStopped();
};

// Fills info for the file. A definition or data-store file is no firmware
// (kind 0, not valid); a package that cannot be read leaves valid false.
// Throws vorn::Exception 'Cannot open "%1"' when the file cannot be opened.
void identifyFirmwareFile(const vorn::String& path, FirmwareFileInfo& info,
                          const std::function<bool(const EcuIdentity&)>& isInstalled = {},
                          const ScanProgress& progress = {});

}  // namespace vorncom
