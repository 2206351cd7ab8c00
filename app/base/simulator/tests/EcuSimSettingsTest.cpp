#include "app/base/simulator/EcuSimSettings.h"

#include "framework/services/system/Registry.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

namespace vorncom {
namespace {

// The registry's files live in the configuration folder, here a temporary one.
class EcuSimSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment.set("HOME", folder.str());
        environment.set("XDG_CONFIG_HOME", folder.str() + "/config");
    }
    vorn::testing_support::TempFolder folder{"ecusimsettings"};
    vorn::testing_support::ScopedEnvironment environment;
};

TEST_F(EcuSimSettingsTest, AFirstStartCreatesTheKeyAndGivesTheDefaults) {
    const vorn::String path = EcuSimSettings::keyPath(0);
    EXPECT_EQ(path, vorn::String("software/vorn/ecusim"));
    EXPECT_EQ(EcuSimSettings::keyPath(1), vorn::String("software/vorn/ethernet_ecusim"));
    EXPECT_FALSE(vorn::RegistryKey(vorn::HKEY_CURRENT_USER).openSubKey(path));

    const EcuSimOptions options = EcuSimSettings::load(path);
    EXPECT_TRUE(vorn::RegistryKey(vorn::HKEY_CURRENT_USER).openSubKey(path));
    EXPECT_TRUE(options.definitionPath.isEmpty());
    EXPECT_EQ(options.blockSize, 256u);
    EXPECT_EQ(options.eepromSize, 8191u);
    EXPECT_EQ(options.romChecksum, 0u);
    EXPECT_EQ(options.romSecurity, 0u);
    EXPECT_FALSE(options.blockSizeValid);
    EXPECT_FALSE(options.crc16Enabled);
    EXPECT_FALSE(options.fastCalEnabled);
}

TEST_F(EcuSimSettingsTest, SavedValuesReadBackPerKindAndAsStored) {
    EcuSimOptions serial;
    serial.definitionPath = vorn::String(L"/defs/\u00e9cu.vyn");
    serial.blockSize = 64;
    serial.eepromSize = 4095;
    serial.romChecksum = 0xBEEF;
    serial.romSecurity = 3;
    serial.blockSizeValid = true;
    serial.crc16Enabled = true;
    serial.fastCalEnabled = false;
    EcuSimSettings::save(EcuSimSettings::keyPath(0), serial);
    EcuSimOptions ethernet;
    ethernet.fastCalEnabled = true;
    EcuSimSettings::save(EcuSimSettings::keyPath(1), ethernet);

    EXPECT_EQ(EcuSimSettings::load(EcuSimSettings::keyPath(0)), serial);
    EXPECT_EQ(EcuSimSettings::load(EcuSimSettings::keyPath(1)), ethernet);

    // The stored forms: 32-bit values, flags as 0 or 1, the path as text.
    vorn::RegistryKey key(vorn::HKEY_CURRENT_USER);
    key.open(EcuSimSettings::keyPath(0));
    EXPECT_EQ(key.queryValue("blocksize").type, vorn::REG_DWORD);
    EXPECT_EQ(key.queryValue("blocksize_valid").data, (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(key.queryValue("fastcal_enabled").data, (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(key.queryValue("vyn").toString(), serial.definitionPath);
    EXPECT_EQ(key.getDword(vorn::String("romchk"), 0), 0xBEEFu);
}

}  // namespace
}  // namespace vorncom
