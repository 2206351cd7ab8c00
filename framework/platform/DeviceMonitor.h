#pragma once
// Device arrival and removal as the device manager announces them (a libudev
// monitor on its netlink socket): the stand-in for the device-change
// broadcasts of the original platform. Events are read without blocking from
// the thread that polls the monitor's descriptor; nothing here is locked.
//
// Error contract: failures answer null or false and leave the Windows code
// nearest to errno as the calling thread's last error (ErrorText.h). A
// system without a device manager (no netlink, a container) gives no
// monitor.

#include "framework/platform/File.h"

#include <cstdint>
#include <string>

namespace vorn::platform {

enum class DeviceAction { Add, Remove, Other };

struct DeviceEvent {
    DeviceAction action = DeviceAction::Other;
    std::string subsystem;   // "usb", "tty", "block", ...
    std::string deviceType;  // "usb_device", "usb_interface", "disk", ...; often empty
    std::string sysName;     // "1-1.2", "ttyUSB0"
    std::string deviceNode;  // "/dev/ttyUSB0"; empty for a device without one
    uint64_t deviceNumber = 0;  // of the node; 0 without one
    // A whole USB device ("usb_device") names its vendor and product, and its
    // serial number when it has one.
    bool hasUsbIds = false;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string serial;
};

struct DeviceMonitor;

// A monitor of every device's events, receiving from now on.
DeviceMonitor* openDeviceMonitor();
void closeDeviceMonitor(DeviceMonitor* monitor);
// Becomes readable while an event waits; for poll or an event loop.
int deviceMonitorDescriptor(const DeviceMonitor* monitor);
// Takes the next waiting event; false when none waits (last error 0) or
// the monitor failed.
bool readDeviceEvent(DeviceMonitor* monitor, DeviceEvent& event);

// The device number of an open device node (character or block device);
// false for any other handle.
bool deviceNumberOf(NativeFile file, uint64_t& number);

}  // namespace vorn::platform
