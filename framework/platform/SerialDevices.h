#pragma once
// Serial ports the kernel knows, read from sysfs (/sys/class/tty): on-board
// UARTs (ttyS*), USB serial adapters (ttyUSB*) and USB modems and CDC
// devices (ttyACM*). Both roots can be moved, so tests describe devices with
// an ordinary folder tree.

#include <string>
#include <vector>

namespace vorn::platform {

struct SerialDevice {
    std::string name;         // ttyUSB0
    std::string devicePath;   // /dev/ttyUSB0
    std::string description;  // the USB product text, empty when there is none
};

struct SerialDeviceRoots {
    std::string sysfsClass = "/sys/class/tty";
    std::string dev = "/dev";
};

// Lists the ports in name order. An entry needs a "device" link (virtual
// terminals have none); a ttyS* port of the 8250 driver is listed only when
// its device node answers with a real UART, since the driver registers
// placeholders that have no hardware. False when the class folder cannot be
// read (the thread's last error says why).
bool listSerialDevices(std::vector<SerialDevice>& out, const SerialDeviceRoots& roots = {});

}  // namespace vorn::platform
