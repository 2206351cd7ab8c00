#pragma once
// The simulator window's definition path and ECU options, kept in the
// current user's registry (the file-backed hive), one key per simulator
// kind, so that each window reopens with its last choices. Read once when
// the window is built, written once when it goes.

#include "framework/core/String.h"

#include <cstdint>

namespace vorncom {

// The key of each simulator kind below HKEY_CURRENT_USER.
inline constexpr const char kSerialSimSettingsKey[] = "software/vorn/ecusim";
inline constexpr const char kEthernetSimSettingsKey[] = "software/vorn/ethernet_ecusim";

struct EcuSimOptions {
    vorn::String definitionPath;
    uint32_t blockSize = 256;
    uint32_t eepromSize = 8191;
    uint32_t romChecksum = 0;
    uint32_t romSecurity = 0;
    bool blockSizeValid = false;
    bool crc16Enabled = false;
    bool fastCalEnabled = false;

    bool operator==(const EcuSimOptions& other) const = default;
};

namespace EcuSimSettings {

// The registry key path of a simulator kind (0 serial, else Ethernet).
vorn::String keyPath(int kind);

// Opens (creating it when missing) the key and reads the eight values; a
// missing value gives its default. Registry failures throw
// vorn::RegistryException.
EcuSimOptions load(const vorn::String& registryPath);
// Opens the key the same way and writes the eight values: integers as
// 32-bit values, flags as 0 or 1.
void save(const vorn::String& registryPath, const EcuSimOptions& options);

}  // namespace EcuSimSettings

}  // namespace vorncom
