// A stand-in for the FTDI D2XX driver library with the vendor's documented
// C calling convention: every call returns 0 for success, handles are
// opaque pointers, counts are 32-bit. Built as libftd2xx.so for the tests.

#include "framework/platform/ftdi_standin/FtdiStandIn.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#define FT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint32_t kOk = 0;
constexpr uint32_t kInvalidHandle = 1;
constexpr uint32_t kDeviceNotFound = 2;
constexpr uint32_t kIoError = 4;
constexpr uint32_t kOtherError = 18;

struct Device {
    std::string serial;
    std::string description;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    bool present = true;
    bool open = false;
    uint32_t readTimeout = 0;
    std::deque<uint8_t> toProgram;
    std::vector<uint8_t> fromProgram;
};

struct StandIn {
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<Device> devices;
    std::map<std::string, int> failures;
    std::string calls;
    std::string callsCopy;
};

StandIn& state() {
    static StandIn s;
    return s;
}

// Handles are the device index plus one, so that null is never valid.
void* handleOf(int index) { return reinterpret_cast<void*>(static_cast<uintptr_t>(index + 1)); }

Device* deviceOf(StandIn& s, void* handle) {
    const uintptr_t raw = reinterpret_cast<uintptr_t>(handle);
    if (raw == 0 || raw > s.devices.size()) return nullptr;
    Device& d = s.devices[raw - 1];
    return d.open && d.present ? &d : nullptr;
}

// Logs the call; true when it is scripted to fail.
bool enter(StandIn& s, const char* name, const std::string& args = {}) {
    s.calls += name;
    if (!args.empty()) s.calls += " " + args;
    s.calls += "\n";
    auto it = s.failures.find(name);
    if (it == s.failures.end() || it->second == 0) return false;
    if (it->second > 0) --it->second;
    return true;
}

std::string num(uint64_t v) { return std::to_string(v); }

void copyText(char* out, std::size_t room, const std::string& text) {
    if (!out || room == 0) return;
    const std::size_t n = std::min(room - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

uint32_t simpleCall(const char* name, void* handle, const std::string& args = {}) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (enter(s, name, args)) return kOtherError;
    return deviceOf(s, handle) ? kOk : kInvalidHandle;
}

struct DeviceListNode {
    uint32_t flags;
    uint32_t type;
    uint32_t id;
    uint32_t locId;
    char serialNumber[16];
    char description[64];
    void* handle;
};

// The leading fields of the driver's EEPROM record; the caller's record is
// larger, and nothing past these is written.
struct ProgramData {
    uint32_t signature1;
    uint32_t signature2;
    uint32_t version;
    uint16_t vendorId;
    uint16_t productId;
    char* manufacturer;
    char* manufacturerId;
    char* description;
    char* serialNumber;
};

}  // namespace

// ---- control side ----

extern "C" {

__attribute__((visibility("default"))) void ftStandInReset() {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.devices.clear();
    s.failures.clear();
    s.calls.clear();
}

__attribute__((visibility("default"))) int ftStandInAddDevice(const char* serialNumber, const char* description,
                                                              uint16_t vendorId, uint16_t productId) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    Device d;
    d.serial = serialNumber;
    d.description = description;
    d.vendorId = vendorId;
    d.productId = productId;
    s.devices.push_back(std::move(d));
    return int(s.devices.size()) - 1;
}

__attribute__((visibility("default"))) void ftStandInSetPresent(int index, int present) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (index >= 0 && std::size_t(index) < s.devices.size()) s.devices[index].present = present != 0;
    s.arrived.notify_all();
}

__attribute__((visibility("default"))) void ftStandInFail(const char* function, int count) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.failures[function] = count;
}

__attribute__((visibility("default"))) void ftStandInPeerSend(int index, const uint8_t* bytes, size_t count) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (index < 0 || std::size_t(index) >= s.devices.size()) return;
    s.devices[index].toProgram.insert(s.devices[index].toProgram.end(), bytes, bytes + count);
    s.arrived.notify_all();
}

__attribute__((visibility("default"))) size_t ftStandInPeerTake(int index, uint8_t* bytes, size_t max) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (index < 0 || std::size_t(index) >= s.devices.size()) return 0;
    std::vector<uint8_t>& from = s.devices[index].fromProgram;
    const std::size_t n = std::min(max, from.size());
    std::memcpy(bytes, from.data(), n);
    from.erase(from.begin(), from.begin() + std::ptrdiff_t(n));
    return n;
}

__attribute__((visibility("default"))) size_t ftStandInPendingReceive(int index) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (index < 0 || std::size_t(index) >= s.devices.size()) return 0;
    return s.devices[index].toProgram.size();
}

__attribute__((visibility("default"))) const char* ftStandInCalls() {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.callsCopy = s.calls;
    return s.callsCopy.c_str();
}

__attribute__((visibility("default"))) void ftStandInClearCalls() {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.calls.clear();
}

}  // extern "C"

// ---- the driver's calls ----

FT_EXPORT uint32_t FT_CreateDeviceInfoList(uint32_t* count) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (enter(s, "FT_CreateDeviceInfoList")) return kOtherError;
    uint32_t n = 0;
    for (const Device& d : s.devices) n += d.present ? 1 : 0;
    *count = n;
    return kOk;
}

FT_EXPORT uint32_t FT_GetDeviceInfoList(DeviceListNode* list, uint32_t* count) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (enter(s, "FT_GetDeviceInfoList")) return kOtherError;
    uint32_t n = 0;
    for (std::size_t i = 0; i < s.devices.size() && n < *count; ++i) {
        const Device& d = s.devices[i];
        if (!d.present) continue;
        DeviceListNode& node = list[n++];
        std::memset(&node, 0, sizeof node);
        node.flags = d.open ? 1 : 0;
        node.id = (uint32_t(d.vendorId) << 16) | d.productId;
        copyText(node.serialNumber, sizeof node.serialNumber, d.serial);
        copyText(node.description, sizeof node.description, d.description);
    }
    *count = n;
    return kOk;
}

FT_EXPORT uint32_t FT_Open(int deviceNumber, void** handle) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (enter(s, "FT_Open", num(uint64_t(deviceNumber)))) return kDeviceNotFound;
    // Positions count present devices, as the list does.
    int seen = 0;
    for (std::size_t i = 0; i < s.devices.size(); ++i) {
        if (!s.devices[i].present) continue;
        if (seen++ == deviceNumber) {
            if (s.devices[i].open) return kDeviceNotFound;
            s.devices[i].open = true;
            *handle = handleOf(int(i));
            return kOk;
        }
    }
    return kDeviceNotFound;
}

FT_EXPORT uint32_t FT_OpenEx(void* arg, uint32_t flags, void** handle) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    const std::string serial = static_cast<const char*>(arg);
    if (enter(s, "FT_OpenEx", serial + " " + num(flags))) return kDeviceNotFound;
    for (std::size_t i = 0; i < s.devices.size(); ++i) {
        Device& d = s.devices[i];
        if (d.present && !d.open && flags == 1 && d.serial == serial) {
            d.open = true;
            *handle = handleOf(int(i));
            return kOk;
        }
    }
    return kDeviceNotFound;
}

FT_EXPORT uint32_t FT_Close(void* handle) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (enter(s, "FT_Close")) return kOtherError;
    const uintptr_t raw = reinterpret_cast<uintptr_t>(handle);
    if (raw == 0 || raw > s.devices.size() || !s.devices[raw - 1].open) return kInvalidHandle;
    s.devices[raw - 1].open = false;
    return kOk;
}

FT_EXPORT uint32_t FT_Read(void* handle, void* buffer, uint32_t toRead, uint32_t* returned) {
    StandIn& s = state();
    std::unique_lock<std::mutex> guard(s.lock);
    *returned = 0;
    if (enter(s, "FT_Read", num(toRead))) return kIoError;
    Device* d = deviceOf(s, handle);
    if (!d) return kInvalidHandle;
    // Waits up to the read time-out for all the bytes asked for.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(d->readTimeout);
    s.arrived.wait_until(guard, until, [&] {
        Device* now = deviceOf(s, handle);
        return !now || now->toProgram.size() >= toRead;
    });
    d = deviceOf(s, handle);
    if (!d) return kIoError;
    const uint32_t n = uint32_t(std::min<std::size_t>(toRead, d->toProgram.size()));
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = d->toProgram.front();
        d->toProgram.pop_front();
    }
    *returned = n;
    return kOk;
}

FT_EXPORT uint32_t FT_Write(void* handle, void* buffer, uint32_t toWrite, uint32_t* written) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    *written = 0;
    if (enter(s, "FT_Write", num(toWrite))) return kIoError;
    Device* d = deviceOf(s, handle);
    if (!d) return kInvalidHandle;
    const auto* in = static_cast<const uint8_t*>(buffer);
    d->fromProgram.insert(d->fromProgram.end(), in, in + toWrite);
    *written = toWrite;
    return kOk;
}

FT_EXPORT uint32_t FT_SetBaudRate(void* handle, uint32_t rate) { return simpleCall("FT_SetBaudRate", handle, num(rate)); }

FT_EXPORT uint32_t FT_SetDataCharacteristics(void* handle, uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
    return simpleCall("FT_SetDataCharacteristics", handle, num(wordLength) + " " + num(stopBits) + " " + num(parity));
}

FT_EXPORT uint32_t FT_SetFlowControl(void* handle, uint16_t mode, uint8_t xon, uint8_t xoff) {
    return simpleCall("FT_SetFlowControl", handle, num(mode) + " " + num(xon) + " " + num(xoff));
}

FT_EXPORT uint32_t FT_SetDtr(void* handle) { return simpleCall("FT_SetDtr", handle); }
FT_EXPORT uint32_t FT_ClrDtr(void* handle) { return simpleCall("FT_ClrDtr", handle); }
FT_EXPORT uint32_t FT_SetRts(void* handle) { return simpleCall("FT_SetRts", handle); }
FT_EXPORT uint32_t FT_ClrRts(void* handle) { return simpleCall("FT_ClrRts", handle); }
FT_EXPORT uint32_t FT_SetBreakOn(void* handle) { return simpleCall("FT_SetBreakOn", handle); }
FT_EXPORT uint32_t FT_SetBreakOff(void* handle) { return simpleCall("FT_SetBreakOff", handle); }

FT_EXPORT uint32_t FT_GetModemStatus(void* handle, uint32_t* status) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (enter(s, "FT_GetModemStatus")) return kOtherError;
    if (!deviceOf(s, handle)) return kInvalidHandle;
    // Line status in the high byte, which callers mask off; CTS and DSR set.
    *status = 0x6030;
    return kOk;
}

FT_EXPORT uint32_t FT_Purge(void* handle, uint32_t mask) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (enter(s, "FT_Purge", num(mask))) return kOtherError;
    Device* d = deviceOf(s, handle);
    if (!d) return kInvalidHandle;
    if (mask & 1) d->toProgram.clear();
    return kOk;
}

FT_EXPORT uint32_t FT_SetTimeouts(void* handle, uint32_t readTimeout, uint32_t writeTimeout) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (enter(s, "FT_SetTimeouts", num(readTimeout) + " " + num(writeTimeout))) return kOtherError;
    Device* d = deviceOf(s, handle);
    if (!d) return kInvalidHandle;
    d->readTimeout = readTimeout;
    return kOk;
}

FT_EXPORT uint32_t FT_GetQueueStatus(void* handle, uint32_t* rxBytes) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (enter(s, "FT_GetQueueStatus")) return kOtherError;
    Device* d = deviceOf(s, handle);
    if (!d) return kInvalidHandle;
    *rxBytes = uint32_t(d->toProgram.size());
    return kOk;
}

FT_EXPORT uint32_t FT_GetStatus(void* handle, uint32_t* rxBytes, uint32_t* txBytes, uint32_t* events) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (enter(s, "FT_GetStatus")) return kOtherError;
    Device* d = deviceOf(s, handle);
    if (!d) return kInvalidHandle;
    *rxBytes = uint32_t(d->toProgram.size());
    *txBytes = 0;
    *events = 0;
    return kOk;
}

FT_EXPORT uint32_t FT_SetLatencyTimer(void* handle, uint8_t ms) {
    return simpleCall("FT_SetLatencyTimer", handle, num(ms));
}

FT_EXPORT uint32_t FT_SetUSBParameters(void* handle, uint32_t inSize, uint32_t outSize) {
    return simpleCall("FT_SetUSBParameters", handle, num(inSize) + " " + num(outSize));
}

FT_EXPORT uint32_t FT_EE_Read(void* handle, ProgramData* data) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (enter(s, "FT_EE_Read", num(data->signature1) + " " + num(data->signature2) + " " + num(data->version)))
        return kOtherError;
    Device* d = deviceOf(s, handle);
    if (!d) return kInvalidHandle;
    data->vendorId = d->vendorId;
    data->productId = d->productId;
    copyText(data->serialNumber, 16, d->serial);
    copyText(data->description, 64, d->description);
    return kOk;
}

FT_EXPORT uint32_t FT_GetDeviceInfo(void* handle, uint32_t* type, uint32_t* id, char* serial, char* description,
                                    void*) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (enter(s, "FT_GetDeviceInfo")) return kOtherError;
    Device* d = deviceOf(s, handle);
    if (!d) return kInvalidHandle;
    *type = 5;
    *id = (uint32_t(d->vendorId) << 16) | d->productId;
    copyText(serial, 16, d->serial);
    copyText(description, 64, d->description);
    return kOk;
}

FT_EXPORT uint32_t FT_Reload(uint16_t vendorId, uint16_t productId) {
    StandIn& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (enter(s, "FT_Reload", num(vendorId) + " " + num(productId))) return kOtherError;
    return kOk;
}
