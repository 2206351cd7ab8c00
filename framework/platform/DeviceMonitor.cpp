#include "framework/platform/DeviceMonitor.h"

#include "framework/platform/ErrorText.h"

#include <libudev.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vorn::platform {

struct DeviceMonitor {
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
};

namespace {

std::string text(const char* value) { return value ? std::string(value) : std::string(); }

// Four (or fewer) hexadecimal digits, as udev writes vendor and product ids.
bool parseHex16(const char* value, std::size_t length, uint16_t& out) {
    if (!value || length == 0 || length > 4) return false;
    unsigned result = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = value[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        result = result * 16 + digit;
    }
    out = static_cast<uint16_t>(result);
    return true;
}

bool parseHex16(const char* value, uint16_t& out) { return value && parseHex16(value, std::strlen(value), out); }

// The ids of a whole USB device: the device manager's properties, or the
// kernel's PRODUCT ("403/6001/600") where those are missing.
void readUsbIds(udev_device* device, DeviceEvent& event) {
    if (event.subsystem != "usb" || event.deviceType != "usb_device") return;
    uint16_t vendor = 0, product = 0;
    bool found = parseHex16(udev_device_get_property_value(device, "ID_VENDOR_ID"), vendor) &&
                 parseHex16(udev_device_get_property_value(device, "ID_MODEL_ID"), product);
    if (!found) {
        const char* ids = udev_device_get_property_value(device, "PRODUCT");
        const char* slash = ids ? std::strchr(ids, '/') : nullptr;
        const char* second = slash ? std::strchr(slash + 1, '/') : nullptr;
        const std::size_t productLength = second ? static_cast<std::size_t>(second - slash - 1)
                                          : slash ? std::strlen(slash + 1)
                                                  : 0;
        found = slash && parseHex16(ids, static_cast<std::size_t>(slash - ids), vendor) &&
                parseHex16(slash + 1, productLength, product);
    }
    if (!found) return;
    event.hasUsbIds = true;
    event.vendorId = vendor;
    event.productId = product;
    const char* serial = udev_device_get_property_value(device, "ID_SERIAL_SHORT");
    // A device that is still there can be asked directly.
    if (!serial && event.action == DeviceAction::Add) serial = udev_device_get_sysattr_value(device, "serial");
    event.serial = text(serial);
}

}  // namespace

DeviceMonitor* openDeviceMonitor() {
    DeviceMonitor* monitor = new DeviceMonitor;
    errno = 0;
    monitor->context = udev_new();
    if (monitor->context) monitor->monitor = udev_monitor_new_from_netlink(monitor->context, "udev");
    if (!monitor->monitor || udev_monitor_enable_receiving(monitor->monitor) < 0) {
        const int error = errno ? errno : ENODEV;
        closeDeviceMonitor(monitor);
        errno = error;
        setLastErrorFromErrno();
        return nullptr;
    }
    return monitor;
}

void closeDeviceMonitor(DeviceMonitor* monitor) {
    if (!monitor) return;
    if (monitor->monitor) udev_monitor_unref(monitor->monitor);
    if (monitor->context) udev_unref(monitor->context);
    delete monitor;
}

int deviceMonitorDescriptor(const DeviceMonitor* monitor) {
    return monitor && monitor->monitor ? udev_monitor_get_fd(monitor->monitor) : -1;
}

bool readDeviceEvent(DeviceMonitor* monitor, DeviceEvent& event) {
    event = DeviceEvent();
    if (!monitor || !monitor->monitor) {
        setLastError(6);  // ERROR_INVALID_HANDLE
        return false;
    }
    errno = 0;
    udev_device* device = udev_monitor_receive_device(monitor->monitor);
    if (!device) {
        // Nothing waiting is no failure.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == 0)
            setLastError(0);
        else
            setLastErrorFromErrno();
        return false;
    }
    const std::string action = text(udev_device_get_action(device));
    event.action = action == "add" ? DeviceAction::Add : action == "remove" ? DeviceAction::Remove : DeviceAction::Other;
    event.subsystem = text(udev_device_get_subsystem(device));
    event.deviceType = text(udev_device_get_devtype(device));
    event.sysName = text(udev_device_get_sysname(device));
    event.deviceNode = text(udev_device_get_devnode(device));
    event.deviceNumber = event.deviceNode.empty() ? 0 : static_cast<uint64_t>(udev_device_get_devnum(device));
    readUsbIds(device, event);
    udev_device_unref(device);
    return true;
}

bool deviceNumberOf(NativeFile file, uint64_t& number) {
    struct stat info {};
    if (!file.isValid() || ::fstat(file.descriptor(), &info) != 0) {
        if (!file.isValid()) errno = EBADF;
        setLastErrorFromErrno();
        return false;
    }
    if (!S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode)) {
        setLastError(1);  // ERROR_INVALID_FUNCTION: not a device
        return false;
    }
    number = static_cast<uint64_t>(info.st_rdev);
    return true;
}

}  // namespace vorn::platform
