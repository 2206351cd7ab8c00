#include "framework/platform/HidDevices.h"

#include "framework/platform/ErrorText.h"

#include <hidapi/hidapi.h>

#include <cerrno>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vorn::platform {

struct HidHandle {
    hid_device* device = nullptr;
    HidReportLengths lengths;
    uint32_t inputBuffers = kHidInputQueueReports;
};

namespace {

bool initHid() {
    static int result = -1;
    static std::once_flag once;
    std::call_once(once, [] { result = hid_init(); });
    return result == 0;
}

std::wstring wideOrEmpty(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

// The report descriptor of a hidraw node.
bool readDescriptor(const std::string& path, std::vector<uint8_t>& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setLastErrorFromErrno();
        return false;
    }
    int size = 0;
    hidraw_report_descriptor descriptor{};
    bool ok = ::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size >= 0 && size <= HID_MAX_DESCRIPTOR_SIZE;
    if (ok) {
        descriptor.size = static_cast<uint32_t>(size);
        ok = ::ioctl(fd, HIDIOCGRDESC, &descriptor) == 0;
    }
    if (!ok) setLastErrorFromErrno();
    ::close(fd);
    if (ok) out.assign(descriptor.value, descriptor.value + descriptor.size);
    return ok;
}

bool readString(HidHandle* handle, std::wstring& out, std::size_t maxChars,
                int (*get)(hid_device*, wchar_t*, size_t)) {
    out.clear();
    if (!handle || !handle->device || maxChars == 0) return false;
    std::wstring buffer(maxChars, L'\0');
    if (get(handle->device, buffer.data(), maxChars) != 0) return false;
    buffer.resize(buffer.find(L'\0') == std::wstring::npos ? maxChars : buffer.find(L'\0'));
    out = buffer;
    return true;
}

}  // namespace

bool listHidDevices(std::vector<HidDeviceRecord>& out) {
    out.clear();
    if (!initHid()) {
        setLastError(31);
        return false;
    }
    hid_device_info* list = hid_enumerate(0, 0);
    for (const hid_device_info* info = list; info; info = info->next) {
        HidDeviceRecord record;
        record.path = info->path ? info->path : "";
        record.vendorId = info->vendor_id;
        record.productId = info->product_id;
        record.serialNumber = wideOrEmpty(info->serial_number);
        record.productName = wideOrEmpty(info->product_string);
        record.manufacturer = wideOrEmpty(info->manufacturer_string);
        record.interfaceNumber = info->interface_number;
        out.push_back(std::move(record));
    }
    hid_free_enumeration(list);
    return true;
}

bool parseHidReportDescriptor(const uint8_t* d, std::size_t size, HidReportLengths& lengths) {
    lengths = {};
    struct Globals {
        uint32_t reportSize = 0;
        uint32_t reportCount = 0;
        uint32_t reportId = 0;
    } globals;
    std::vector<Globals> stack;
    // Bits per report ID, for input, output and feature reports.
    std::map<uint32_t, uint64_t> bits[3];
    std::size_t i = 0;
    while (i < size) {
        const uint8_t prefix = d[i++];
        if (prefix == 0xFE) {  // long item: size, tag, data
            if (i + 2 > size) return false;
            const std::size_t dataSize = d[i];
            i += 2;
            if (dataSize > size - i) return false;
            i += dataSize;
            continue;
        }
        const std::size_t dataSize = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (dataSize > size - i) return false;
        uint32_t value = 0;
        for (std::size_t k = 0; k < dataSize; ++k) value |= uint32_t(d[i + k]) << (8 * k);
        i += dataSize;
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        if (type == 1) {  // global
            switch (tag) {
            case 7: globals.reportSize = value; break;
            case 8:
                globals.reportId = value;
                lengths.reportIds = true;
                break;
            case 9: globals.reportCount = value; break;
            case 10: stack.push_back(globals); break;
            case 11:
                if (stack.empty()) return false;
                globals = stack.back();
                stack.pop_back();
                break;
            default: break;
            }
        } else if (type == 0) {  // main
            int kind = -1;
            if (tag == 8) kind = 0;
            if (tag == 9) kind = 1;
            if (tag == 11) kind = 2;
            if (kind >= 0)
                bits[kind][globals.reportId] += uint64_t(globals.reportSize) * globals.reportCount;
        }
    }
    uint32_t* targets[3] = {&lengths.input, &lengths.output, &lengths.feature};
    for (int kind = 0; kind < 3; ++kind) {
        uint64_t most = 0;
        bool any = false;
        for (const auto& [id, count] : bits[kind]) {
            any = true;
            if (count > most) most = count;
        }
        const uint64_t bytes = (most + 7) / 8 + 1;
        if (bytes > 0xFFFFFFFFu) return false;
        *targets[kind] = any ? static_cast<uint32_t>(bytes) : 0;
    }
    return true;
}

HidHandle* hidOpen(const std::string& path) {
    if (!initHid()) {
        setLastError(31);
        return nullptr;
    }
    std::vector<uint8_t> descriptor;
    HidReportLengths lengths;
    if (!readDescriptor(path, descriptor)) return nullptr;
    if (!parseHidReportDescriptor(descriptor.data(), descriptor.size(), lengths)) {
        setLastError(13);  // ERROR_INVALID_DATA
        return nullptr;
    }
    hid_device* device = hid_open_path(path.c_str());
    if (!device) {
        setLastErrorFromErrno();
        return nullptr;
    }
    auto* handle = new HidHandle;
    handle->device = device;
    handle->lengths = lengths;
    return handle;
}

void hidClose(HidHandle* handle) {
    if (!handle) return;
    if (handle->device) hid_close(handle->device);
    delete handle;
}

HidReportLengths hidReportLengths(const HidHandle* handle) { return handle ? handle->lengths : HidReportLengths{}; }

int hidReadReport(HidHandle* handle, uint8_t* buffer, std::size_t length, int timeoutMs) {
    if (!handle || !handle->device || length == 0) return -1;
    if (handle->lengths.reportIds) return hid_read_timeout(handle->device, buffer, length, timeoutMs);
    // hidraw gives unnumbered reports without the ID byte.
    const int n = hid_read_timeout(handle->device, buffer + 1, length - 1, timeoutMs);
    if (n <= 0) return n;
    buffer[0] = 0;
    return n + 1;
}

int hidWriteReport(HidHandle* handle, const uint8_t* data, std::size_t length) {
    if (!handle || !handle->device) return -1;
    const int n = hid_write(handle->device, data, length);
    if (n < 0) setLastErrorFromErrno();
    return n;
}

bool hidFlushInput(HidHandle* handle) {
    if (!handle || !handle->device) return false;
    std::vector<uint8_t> scratch(handle->lengths.input > 1 ? handle->lengths.input : 4096);
    for (uint32_t i = 0; i < kHidInputQueueReports * 2; ++i) {
        const int n = hid_read_timeout(handle->device, scratch.data(), scratch.size(), 0);
        if (n < 0) return false;
        if (n == 0) return true;
    }
    return true;
}

bool hidSerialNumber(HidHandle* handle, std::wstring& out, std::size_t maxChars) {
    return readString(handle, out, maxChars, &hid_get_serial_number_string);
}

bool hidProductString(HidHandle* handle, std::wstring& out, std::size_t maxChars) {
    return readString(handle, out, maxChars, &hid_get_product_string);
}

bool hidSetInputBuffers(HidHandle* handle, uint32_t count) {
    if (!handle || count == 0 || count > kHidInputQueueReports) return false;
    handle->inputBuffers = count;
    return true;
}

uint32_t hidInputBuffers(const HidHandle* handle) { return handle ? handle->inputBuffers : 0; }

}  // namespace vorn::platform
