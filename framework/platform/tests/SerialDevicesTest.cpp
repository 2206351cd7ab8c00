#include "framework/platform/ErrorText.h"
#include "framework/platform/SerialDevices.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace vorn::platform;

namespace {

// A sysfs tree as the kernel lays it out: class entries link to devices.
class FakeSysfs : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root + "/class/tty");
        fs::create_directories(root + "/dev");
        roots.sysfsClass = root + "/class/tty";
        roots.dev = root + "/dev";
    }

    // devicePath is below root/devices; product (if any) goes into the USB device folder.
    void addTty(const std::string& name, const std::string& devicePath, const std::string& productFolder = {},
                const std::string& product = {}) {
        fs::create_directories(root + "/class/tty/" + name);
        if (devicePath.empty()) return;
        fs::create_directories(root + "/devices/" + devicePath);
        fs::create_symlink(root + "/devices/" + devicePath, root + "/class/tty/" + name + "/device");
        if (!productFolder.empty()) std::ofstream(root + "/devices/" + productFolder + "/product") << product << "\n";
    }

    vorn::testing_support::TempFolder folder{"sysfs"};
    const std::string root = folder.str();
    SerialDeviceRoots roots;
};

TEST_F(FakeSysfs, ListsUsbAndAcmPortsWithTheirProductNames) {
    addTty("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0", "usb1/1-1", "FT232R USB UART");
    addTty("ttyACM0", "usb1/1-2/1-2:1.0", "usb1/1-2", "Arduino Uno");
    addTty("tty1", "");                     // a virtual console: no device link
    addTty("ttyUSB1", "usb1/1-3/1-3:1.0/ttyUSB1");  // no product text
    addTty("console", "platform/console");  // not a serial port name

    std::vector<SerialDevice> devices;
    ASSERT_TRUE(listSerialDevices(devices, roots));
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].name, "ttyACM0");
    EXPECT_EQ(devices[0].devicePath, root + "/dev/ttyACM0");
    EXPECT_EQ(devices[0].description, "Arduino Uno");
    EXPECT_EQ(devices[1].name, "ttyUSB0");
    EXPECT_EQ(devices[1].description, "FT232R USB UART");
    EXPECT_EQ(devices[2].name, "ttyUSB1");
    EXPECT_EQ(devices[2].description, "");
}

TEST_F(FakeSysfs, Placeholder8250PortsWithoutHardwareAreLeftOut) {
    addTty("ttyS0", "platform/serial8250/tty/ttyS0");
    fs::create_directories(root + "/drivers/serial8250");
    fs::create_symlink(root + "/drivers/serial8250", root + "/devices/platform/serial8250/tty/ttyS0/driver");
    addTty("ttyS4", "pnp0/00:05/tty/ttyS4");
    fs::create_directories(root + "/drivers/pnp");
    fs::create_symlink(root + "/drivers/pnp", root + "/devices/pnp0/00:05/tty/ttyS4/driver");

    std::vector<SerialDevice> devices;
    ASSERT_TRUE(listSerialDevices(devices, roots));
    ASSERT_EQ(devices.size(), 1u);  // ttyS0's device node does not answer as a UART
    EXPECT_EQ(devices[0].name, "ttyS4");
}

TEST_F(FakeSysfs, UnreadableClassFolderFails) {
    roots.sysfsClass = root + "/missing";
    std::vector<SerialDevice> devices;
    EXPECT_FALSE(listSerialDevices(devices, roots));
    EXPECT_EQ(lastError(), 3u);
}

}  // namespace
