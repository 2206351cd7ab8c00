#pragma once
// HID devices: the present devices filtered by vendor and product, a device
// handle that knows its report sizes, and report reads and writes with
// time-outs. The strings and identifiers of a device come from the system's
// device list, which has them without opening the device.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/platform/HidDevices.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorn {

enum HidResult : uint32_t {
    HidOk = 0,
    HidNotOpen = 1,
    HidOpenFailed = 2,
    HidIoError = 3,
    HidTimeout = 4,
    HidNoEvents = 6,
};

// The present HID devices, one of them selected.
class HidDeviceInfoList : public RCObject {
public:
    // Asks the system on refresh.
    HidDeviceInfoList() = default;
    // A given set of devices, which refresh keeps.
    explicit HidDeviceInfoList(std::vector<platform::HidDeviceRecord> devices);

    // Drops the old set and asks for the present devices; false when none
    // can be had.
    bool refresh();
    // False (and nothing selected) for a negative index, one past the end,
    // or without a set.
    bool select(int index);
    int selectedIndex() const { return m_selected; }
    // Whether the selected device has the vendor and, unless product < 0,
    // the product.
    bool matches(int vendor, int product) const;
    String devicePath() const;
    // The selected device, or null.
    const platform::HidDeviceRecord* selected() const;

private:
    std::vector<platform::HidDeviceRecord> m_devices;
    bool m_haveSet = false;
    bool m_given = false;
    int m_selected = -1;
};

// Walks the devices of one vendor (and product, unless it is negative).
class HidDeviceEnumerator {
public:
    HidDeviceEnumerator(int vendor, int product);
    HidDeviceEnumerator(int vendor, int product, RCPtr<HidDeviceInfoList> devices);

    // Advances to the next matching device; false at the end.
    bool next();
    // Whether the enumerator stands on a device.
    bool isValid() const;
    // Empty when there is no current device.
    String devicePath() const;
    String serialNumber() const;  // at most 1024 characters
    String productName() const;   // at most 127 characters
    // The third '#'-separated field of the device path (the device-instance
    // part of a Windows interface path); empty without one.
    String instanceId() const;

private:
    int m_vendor;
    int m_product;
    int m_index = -1;
    RCPtr<HidDeviceInfoList> m_devices;
};

// The third field of a path split at '#', or empty with fewer than two.
String hidInstanceIdOfPath(const String& path);

// Asks for 512 input buffers, then 200, 199, ... 1 until one is accepted;
// the count accepted, or 0 when none was.
uint32_t negotiateHidInputBuffers(const std::function<bool(uint32_t)>& trySet);

class HidDevice {
public:
    HidDevice() = default;
    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;
    virtual ~HidDevice();

    // Closes the old handle first. HidOpenFailed when the device cannot be
    // opened (the thread's last error has the code).
    virtual HidResult open(const String& path);
    HidResult open(const HidDeviceEnumerator& enumerator);
    virtual void close();
    bool isOpen() const { return m_handle != nullptr; }

    uint32_t inputReportLength() const { return m_inputLength; }
    uint32_t outputReportLength() const { return m_outputLength; }
    uint32_t inputBufferCount() const { return m_inputBuffers; }

    // Empty when closed or unreadable.
    String productString() const;
    String serialNumberString() const;
    bool flushQueue();
    void cancelIo();

protected:
    platform::HidHandle* m_handle = nullptr;
    uint32_t m_inputLength = 0;
    uint32_t m_outputLength = 0;
    uint32_t m_inputBuffers = 1;
};

// Report reads and writes with time-outs. A read that times out loses
// nothing: the report that arrives later is what the next read returns.
class HidOverlappedDevice : public HidDevice {
public:
    HidResult open(const String& path) override;
    using HidDevice::open;
    void close() override;

    // One output report of exactly the output report length: data is cut
    // to it or padded with zeros.
    HidResult writeReport(const std::vector<uint8_t>& data);
    // One input report, report ID first; buffer is sized to the input
    // report length.
    HidResult readReport(std::vector<uint8_t>& buffer, uint32_t timeoutMs);
    void cancel();

private:
    bool m_readPending = false;
};

}  // namespace vorn
