// The libusb listing against the stand-in libusb 0.1 and its scripted bus.

#include "ecu/comms/ports/LibUsbDevices.h"
#include "framework/platform/usb_standin/UsbStandIn.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

class LibUsbDevicesTest : public ::testing::Test {
protected:
    void SetUp() override { usbStandInReset(); }
    void TearDown() override { usbStandInReset(); }
};

TEST_F(LibUsbDevicesTest, KeepsTheMakersDevicesOnly) {
    // Either the vendor id or the exact maker string admits a device, so entries one and two pass,
    // while the third fails on its missing full stop. A matching id still needs a readable maker
    // string and a language list of at least 4 bytes, which drops the fourth and fifth.
    usbStandInAddDevice(7006, 0x10, "Someone Else", "Logger", "SN1", 4);      // our vendor id
    usbStandInAddDevice(0x1234, 0x20, "Vorn Ltd.", "Interface", nullptr, 4);  // our name, no serial
    usbStandInAddDevice(0x1234, 0x21, "Vorn Ltd", "Near miss", "SN3", 4);
    usbStandInAddDevice(7006, 0x11, nullptr, "No maker string", "SN4", 4);
    usbStandInAddDevice(7006, 0x12, "Vorn Ltd.", "Short language list", "SN5", 3);
    usbStandInAddDevice(7006, 0x13, "Vorn Ltd.", "Six bytes", "SN6", 6);
    const auto devices = listLibUsbDevices();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].productName, String("Logger"));
    EXPECT_EQ(devices[0].serialNumber, String("SN1"));
    EXPECT_EQ(devices[0].vendorId, 7006);
    EXPECT_EQ(devices[0].productId, 0x10);
    EXPECT_EQ(devices[0].fileName, String("001"));
    EXPECT_NE(devices[0].device, nullptr);
    EXPECT_EQ(devices[1].productName, String("Interface"));
    EXPECT_TRUE(devices[1].serialNumber.empty());
    EXPECT_EQ(devices[2].productName, String("Six bytes"));
    // Reading the strings needs an open device; none may stay open once the list is returned.
    EXPECT_EQ(usbStandInOpenCount(), 0);
}

TEST_F(LibUsbDevicesTest, MissingLibraryThrows) {
    try {
        listLibUsbDevices("libusb-absent.so");
        FAIL() << "no exception";
    } catch (const LibUsbEnumException& e) {
        EXPECT_STREQ(e.what(), "Libusb driver is not installed");
    }
}

TEST_F(LibUsbDevicesTest, StringDescriptorChecks) {
    // Byte 0 is the descriptor's length, byte 1 its type (3 for a string), then UTF-16LE text: 2 +
    // 2 x 2 = 6 bytes for "AB".
    const uint8_t good[] = {6, 3, 'A', 0, 'B', 0};
    const uint8_t wrongType[] = {6, 2, 'A', 0, 'B', 0};
    const uint8_t longer[] = {8, 3, 'A', 0, 'B', 0};
    String text;
    EXPECT_TRUE(decodeUsbStringDescriptor(good, 6, text));
    EXPECT_EQ(text, String("AB"));
    EXPECT_FALSE(decodeUsbStringDescriptor(good, 2, text));
    EXPECT_FALSE(decodeUsbStringDescriptor(good, -1, text));
    EXPECT_FALSE(decodeUsbStringDescriptor(wrongType, 6, text));
    EXPECT_FALSE(decodeUsbStringDescriptor(longer, 6, text));
    // A result shorter than the descriptor's own length is refused.
    EXPECT_FALSE(decodeUsbStringDescriptor(good, 5, text));
}

}  // namespace
}  // namespace vorn
