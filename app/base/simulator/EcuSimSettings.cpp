/*
 * Loads and saves one set of ECU options as eight named values under a registry key. Both
 * directions open the key through openKey, which creates it, so even a load leaves the key behind.
 * Each value falls back to its default on its own, so a partly filled key still loads.
 */
#include "app/base/simulator/EcuSimSettings.h"

#include "framework/services/system/Registry.h"

namespace vorncom::EcuSimSettings {
namespace {

// Read and write with every query and set right.
constexpr uint32_t kAccess = 0x2001F;

// These names are the stored format: after a rename, load no longer finds the values saved before
// and gives the defaults.
const vorn::String kVyn("vyn");
const vorn::String kBlockSize("blocksize");
const vorn::String kEeprom("eeprom");
const vorn::String kRomChk("romchk");
const vorn::String kRomSec("romsec");
const vorn::String kBlockSizeValid("blocksize_valid");
const vorn::String kCrc16Enabled("crc16_enabled");
const vorn::String kFastCalEnabled("fastcal_enabled");

vorn::RegistryKey openKey(const vorn::String& registryPath) {
    vorn::RegistryKey key(vorn::HKEY_CURRENT_USER);
    key.create(registryPath, kAccess);
    return key;
}

}  // namespace

vorn::String keyPath(int kind) {
    return vorn::String(kind == 0 ? kSerialSimSettingsKey : kEthernetSimSettingsKey);
}

EcuSimOptions load(const vorn::String& registryPath) {
    const vorn::RegistryKey key = openKey(registryPath);
    // A default-constructed set supplies the fallbacks, so a default is changed in EcuSimOptions
    // alone and applies to new windows and incomplete keys alike.
    const EcuSimOptions defaults;
    EcuSimOptions options;
    bool found = false;
    const vorn::RegistryValue path = key.queryValue(kVyn, &found);
    // A value of another type counts as missing.
    options.definitionPath = found ? path.toString(defaults.definitionPath, &found) : defaults.definitionPath;
    options.blockSize = key.getDword(kBlockSize, defaults.blockSize);
    options.eepromSize = key.getDword(kEeprom, defaults.eepromSize);
    options.romChecksum = key.getDword(kRomChk, defaults.romChecksum);
    options.romSecurity = key.getDword(kRomSec, defaults.romSecurity);
    options.blockSizeValid = key.getBool(kBlockSizeValid, defaults.blockSizeValid);
    options.crc16Enabled = key.getBool(kCrc16Enabled, defaults.crc16Enabled);
    options.fastCalEnabled = key.getBool(kFastCalEnabled, defaults.fastCalEnabled);
    return options;
}

void save(const vorn::String& registryPath, const EcuSimOptions& options) {
    vorn::RegistryKey key = openKey(registryPath);
    // The type written here has to match the getter in load, since a value of another type does
    // not come back as the stored choice.
    key.setValue(kVyn, vorn::RegistryValue(options.definitionPath));
    key.setValue(kBlockSize, vorn::RegistryValue(options.blockSize));
    key.setValue(kEeprom, vorn::RegistryValue(options.eepromSize));
    key.setValue(kRomChk, vorn::RegistryValue(options.romChecksum));
    key.setValue(kRomSec, vorn::RegistryValue(options.romSecurity));
    key.setValue(kBlockSizeValid, vorn::RegistryValue(options.blockSizeValid));
    key.setValue(kCrc16Enabled, vorn::RegistryValue(options.crc16Enabled));
    key.setValue(kFastCalEnabled, vorn::RegistryValue(options.fastCalEnabled));
}

}  // namespace vorncom::EcuSimSettings
