#pragma once
// HID devices through hidapi (its hidraw back end): the present devices with
// their identifiers and strings, and a device handle for input and output
// reports. Reports cross in the Windows form: the report ID comes first, 0
// for a device that numbers none, and the lengths count that byte; the
// lengths come from the device's report descriptor.
//
// hidraw keeps a fixed queue of input reports per open device, so the number
// of input buffers cannot be raised: counts up to that queue are accepted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::platform {

struct HidDeviceRecord {
    std::string path;  // /dev/hidraw3
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::wstring serialNumber;
    std::wstring productName;
    std::wstring manufacturer;
    int interfaceNumber = -1;
};

// The present HID devices in the system's order; false (and nothing listed)
// when the HID layer cannot be initialised.
bool listHidDevices(std::vector<HidDeviceRecord>& out);

// Report lengths in bytes, the report-ID byte included; 0 for a kind of
// report the device does not have.
struct HidReportLengths {
    uint32_t input = 0;
    uint32_t output = 0;
    uint32_t feature = 0;
    bool reportIds = false;
};
// Reads the lengths from a report descriptor; false for a malformed one.
bool parseHidReportDescriptor(const uint8_t* descriptor, std::size_t size, HidReportLengths& lengths);

inline constexpr uint32_t kHidInputQueueReports = 64;

struct HidHandle;

// Opens the device for reading and writing and reads its report lengths;
// null on failure (the thread's last error says why).
HidHandle* hidOpen(const std::string& path);
void hidClose(HidHandle* handle);
HidReportLengths hidReportLengths(const HidHandle* handle);

// One input report of at most length bytes into buffer: the bytes stored,
// 0 when none came within timeoutMs (-1 waits without limit), -1 on error.
int hidReadReport(HidHandle* handle, uint8_t* buffer, std::size_t length, int timeoutMs);
// One output report (report ID first): the bytes written, or -1.
int hidWriteReport(HidHandle* handle, const uint8_t* data, std::size_t length);
// Drops the input reports waiting in the queue.
bool hidFlushInput(HidHandle* handle);

// Device strings of at most maxChars characters; false when unreadable.
bool hidSerialNumber(HidHandle* handle, std::wstring& out, std::size_t maxChars);
bool hidProductString(HidHandle* handle, std::wstring& out, std::size_t maxChars);

// Accepts counts from 1 to kHidInputQueueReports.
bool hidSetInputBuffers(HidHandle* handle, uint32_t count);
uint32_t hidInputBuffers(const HidHandle* handle);

}  // namespace vorn::platform
