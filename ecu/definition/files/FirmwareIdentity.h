#pragma once
// Finding the ECU identity of a firmware file: an identity object embedded
// as JSON, the identity texts at the standard offsets of a raw image, or a
// scan of the image for 13-character identity texts with the choice of
// ProgramFileCandidates.h.

#include "ecu/definition/files/ProgramFileCandidates.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorncom {

// The first JSON object of the bytes that holds a "Name" key: from each
// match back to the nearest "{" and on to its balanced end. True when one
// was found (the identity holds whatever it parsed to).
bool findIdentityObject(const uint8_t* begin, const uint8_t* end, EcuIdentity& identity);
// Every 13-byte printable stretch whose last 4 bytes hold at least 2
// digits, with its offset.
std::vector<Candidate> scanIdentityTexts(const uint8_t* begin, const uint8_t* end);
// Whether the file starts with a definition or data-store header; throws
// vorn::Exception 'Cannot open "%1"' when it cannot be opened.
bool isDefinitionFile(const vorn::String& path);
// The identity of a firmware file; true when a definition is installed for
// it. Firmware packages (".finx") are not read here yet and answer false.
bool readFirmwareIdentity(const vorn::String& path, EcuIdentity* identity,
                          const std::function<bool(const EcuIdentity&)>& isInstalled = {});

}  // namespace vorncom
