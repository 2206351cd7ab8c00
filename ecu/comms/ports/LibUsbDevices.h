#pragma once
// The maker's USB interfaces reachable through the libusb 0.1 driver, for
// the port selection. The driver is loaded while the program runs; the
// listing is all that is done with it.

#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <cstdint>
#include <vector>

struct usb_device;

namespace vorn {

// libusb 0.1's Linux library.
inline constexpr const char* kLibUsbLibrary = "libusb-0.1.so.4";
// The maker's USB vendor id.
inline constexpr uint16_t kVornUsbVendorId = 7006;

class LibUsbEnumException : public Exception {
public:
    using Exception::Exception;
};

struct LibUsbDevice {
    usb_device* device = nullptr;
    String productName;
    String fileName;
    String serialNumber;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

// The maker's devices: vendor 7006, or any vendor whose manufacturer string
// is "Vorn Ltd.". Throws LibUsbEnumException "Libusb driver is not
// installed" when the library does not load and "Libusb driver did not
// initialize" when it fails to start.
std::vector<LibUsbDevice> listLibUsbDevices(const char* libraryName = kLibUsbLibrary);

// The text of a string descriptor as usb_get_string returned it (count is
// its result); false when it is no valid string descriptor.
bool decodeUsbStringDescriptor(const uint8_t* buffer, int count, String& text);

}  // namespace vorn
