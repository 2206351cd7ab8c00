#include "ecu/definition/files/CalibrationFolders.h"

#include "framework/core/TextConversion.h"
#include "framework/services/system/Registry.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

namespace {

std::string u(const vorn::String& s) { return vorn::toUtf8(s); }

class CalibrationFoldersTest : public ::testing::Test {
protected:
    CalibrationFoldersTest() {
        m_environment.set("HOME", m_folder.str());
        m_environment.set("XDG_CONFIG_HOME", m_folder.str() + "/config");
    }
    void setDefaults(bool last, bool ecu, bool version) {
        vorn::RegistryKey key(vorn::HKEY_CURRENT_USER);
        key.create(vorn::registryKeyPath() + "\\Defaults");
        key.setValue("UseLastDirectory", vorn::RegistryValue(last));
        key.setValue("UseECUDirectories", vorn::RegistryValue(ecu));
        key.setValue("UseVersionDirectories", vorn::RegistryValue(version));
    }
    vorn::testing_support::TempFolder m_folder;
    vorn::testing_support::ScopedEnvironment m_environment;
};

TEST_F(CalibrationFoldersTest, FoldersFromTheSettings) {
    EXPECT_EQ(u(vorncom::typeFolderName(4)), "Cal");
    EXPECT_EQ(u(vorncom::typeFolderName(6)), "Export");
    EXPECT_EQ(u(vorncom::typeFolderName(7)), "");
    EXPECT_EQ(u(vorncom::legacyDefinitionFolder()), "");

    // Missing: the default folder, written back with its separator.
    EXPECT_EQ(u(vorncom::defaultCalibrationFolder("RX36", "3.10")), "/Calibrations");
    EXPECT_EQ(u(vorncom::defaultCalibrationFolder("RX36", "3.10")), "/Calibrations/");

    setDefaults(false, true, true);
    EXPECT_EQ(u(vorncom::defaultCalibrationFolder("RX36", "3.10")), "/Calibrations/RX36/3.10/");
    EXPECT_EQ(u(vorncom::defaultCalibrationFolder("", "3.10")), "/Calibrations/");
    setDefaults(false, true, false);
    EXPECT_EQ(u(vorncom::defaultCalibrationFolder("RX36", "3.10")), "/Calibrations/RX36/");

    vorn::RegistryKey dir(vorn::HKEY_CURRENT_USER);
    dir.create(vorn::registryKeyPath() + "\\Dir");
    dir.setValue("LastCalDir", vorn::RegistryValue(vorn::String("/last")));
    dir.setValue("Vyn", vorn::RegistryValue(vorn::String("/old/vyn")));
    setDefaults(true, true, true);
    EXPECT_EQ(u(vorncom::defaultCalibrationFolder("RX36", "3.10")), "/last");
    EXPECT_EQ(u(vorncom::legacyDefinitionFolder()), "/old/vyn");
}

TEST_F(CalibrationFoldersTest, FileNames) {
    EXPECT_EQ(u(vorncom::calibrationFileName("/cal", "Tune1", " RX36 ", "3.10 ", ".ZolTune")),
              "/cal/Tune1.RX36.3.10.ZolTune");
    EXPECT_EQ(u(vorncom::calibrationFileName("/cal/", "Tune1", "RX36", "", ".ZolTune")), "/cal/Tune1.RX36.ZolTune");
    EXPECT_EQ(u(vorncom::calibrationFileName("", "T", vorncom::EcuIdentity::fromNameAndVersion("RX36", "3.10"), ".x")),
              "/Calibrations/T.RX36.3.10.x");
}

}  // namespace
