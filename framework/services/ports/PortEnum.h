#pragma once
// The serial ports the system knows and the FTDI devices the D2XX driver
// (libftd2xx.so, loaded when asked) sees. Ports come from sysfs: on-board
// UARTs, USB serial adapters and USB modems.

#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class SerialEnumException : public Exception {
public:
    explicit SerialEnumException(const String& message) : Exception(message) {}
};

class FtdiEnumException : public Exception {
public:
    explicit FtdiEnumException(const String& message) : Exception(message) {}
};

class SerialEnum {
public:
    struct PortEntry {
        String path;  // the device to open, /dev/ttyUSB0
        String name;  // what the user sees: ttyUSB0 (FT232R USB UART)
    };

    // Sorted by path (ordinal, then name); no two paths equal ignoring case.
    // Throws SerialEnumException when the system's port list cannot be read.
    static std::vector<PortEntry> enumerate();
    // The same over another sysfs class folder and device folder (tests).
    static std::vector<PortEntry> enumerate(const std::string& sysfsClass, const std::string& devFolder);
};

struct FtdiDeviceInfo {
    uint32_t index = 0;
    String description;
    std::string serialNumber;
};

// The D2XX driver library's file name.
inline constexpr const char* kFtdiLibrary = "libftd2xx.so";

// Whether the D2XX library loads (it is loaded and freed again); never throws.
bool isFtdiAvailable();
// The devices in driver order; throws FtdiEnumException "Failed to enumerate
// ftdi devices" when the driver fails, and, when the library is missing,
// "The FTDI D2XX driver (libftd2xx.so) is not installed.".
std::vector<FtdiDeviceInfo> enumerateFtdiDevices();

}  // namespace vorn
