#include "framework/services/ports/PortEnum.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace vorn {
namespace {

class PortEnumTest : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(root + "/class"); }
    void addUsb(const std::string& name, const std::string& product) {
        const std::string device = root + "/devices/" + name + "/intf/" + name;
        fs::create_directories(device);
        fs::create_directories(root + "/class/" + name);
        fs::create_symlink(device, root + "/class/" + name + "/device");
        if (!product.empty()) std::ofstream(root + "/devices/" + name + "/product") << product << "\n";
    }
    testing_support::TempFolder folder{"portenum"};
    const std::string root = folder.str();
};

TEST_F(PortEnumTest, PortsAreSortedByPathWithDescriptions) {
    addUsb("ttyUSB10", "");
    addUsb("ttyUSB2", "FT232R USB UART");
    addUsb("ttyACM0", "Gadget");
    const auto ports = SerialEnum::enumerate(root + "/class", "/dev");
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].path, String("/dev/ttyACM0"));
    EXPECT_EQ(ports[0].name, String("ttyACM0 (Gadget)"));
    // Ordinal order of the paths: ttyUSB10 before ttyUSB2.
    EXPECT_EQ(ports[1].path, String("/dev/ttyUSB10"));
    EXPECT_EQ(ports[1].name, String("ttyUSB10"));
    EXPECT_EQ(ports[2].name, String("ttyUSB2 (FT232R USB UART)"));
}

TEST_F(PortEnumTest, UnreadablePortListThrows) {
    EXPECT_THROW(SerialEnum::enumerate(root + "/missing", "/dev"), SerialEnumException);
}

TEST(FtdiTest, MissingDriverSwitchesTheFeatureOffWithAClearMessage) {
    if (isFtdiAvailable()) GTEST_SKIP() << "the D2XX driver is installed here";
    try {
        enumerateFtdiDevices();
        FAIL();
    } catch (const FtdiEnumException& e) {
        EXPECT_EQ(e.message(), String("The FTDI D2XX driver (libftd2xx.so) is not installed."));
    }
}

}  // namespace
}  // namespace vorn
