#include "framework/services/ports/Hid.h"

#include "framework/platform/ErrorText.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"

#include <algorithm>

namespace vorn {

namespace {

String limited(const std::wstring& text, std::size_t maxChars) {
    return String(text.substr(0, std::min(text.size(), maxChars)));
}

}  // namespace

HidDeviceInfoList::HidDeviceInfoList(std::vector<platform::HidDeviceRecord> devices)
    : m_devices(std::move(devices)), m_haveSet(true), m_given(true) {}

bool HidDeviceInfoList::refresh() {
    m_selected = -1;
    if (m_given) return true;
    m_haveSet = platform::listHidDevices(m_devices);
    return m_haveSet;
}

bool HidDeviceInfoList::select(int index) {
    if (index >= 0 && index == m_selected) return true;
    m_selected = -1;
    if (!m_haveSet || index < 0 || static_cast<std::size_t>(index) >= m_devices.size()) return false;
    m_selected = index;
    return true;
}

bool HidDeviceInfoList::matches(int vendor, int product) const {
    const platform::HidDeviceRecord* device = selected();
    if (!device) return false;
    return device->vendorId == vendor && (product < 0 || device->productId == product);
}

String HidDeviceInfoList::devicePath() const {
    const platform::HidDeviceRecord* device = selected();
    return device ? fromNativePath(device->path) : String();
}

const platform::HidDeviceRecord* HidDeviceInfoList::selected() const {
    return m_selected >= 0 ? &m_devices[static_cast<std::size_t>(m_selected)] : nullptr;
}

HidDeviceEnumerator::HidDeviceEnumerator(int vendor, int product)
    : HidDeviceEnumerator(vendor, product, RCPtr<HidDeviceInfoList>(new HidDeviceInfoList)) {}

HidDeviceEnumerator::HidDeviceEnumerator(int vendor, int product, RCPtr<HidDeviceInfoList> devices)
    : m_vendor(vendor), m_product(product), m_devices(std::move(devices)) {
    m_devices->refresh();
}

bool HidDeviceEnumerator::next() {
    for (;;) {
        ++m_index;
        if (!m_devices->select(m_index)) {
            m_index = -2;  // past the end; stays there
            m_devices->select(-1);
            return false;
        }
        if (m_devices->matches(m_vendor, m_product)) return true;
    }
}

bool HidDeviceEnumerator::isValid() const { return m_index >= 0 && m_devices->selectedIndex() == m_index; }

String HidDeviceEnumerator::devicePath() const { return isValid() ? m_devices->devicePath() : String(); }

String HidDeviceEnumerator::serialNumber() const {
    return isValid() ? limited(m_devices->selected()->serialNumber, 1024) : String();
}

String HidDeviceEnumerator::productName() const {
    return isValid() ? limited(m_devices->selected()->productName, 127) : String();
}

String HidDeviceEnumerator::instanceId() const { return isValid() ? hidInstanceIdOfPath(devicePath()) : String(); }

String hidInstanceIdOfPath(const String& path) {
    const std::size_t first = path.find(L'#');
    if (first == String::npos) return String();
    const std::size_t second = path.find(L'#', first + 1);
    if (second == String::npos) return String();
    const std::size_t third = path.find(L'#', second + 1);
    return String(path, second + 1, third == String::npos ? String::npos : third - second - 1);
}

uint32_t negotiateHidInputBuffers(const std::function<bool(uint32_t)>& trySet) {
    if (trySet(512)) return 512;
    for (uint32_t count = 200; count >= 1; --count)
        if (trySet(count)) return count;
    return 0;
}

HidDevice::~HidDevice() { HidDevice::close(); }

HidResult HidDevice::open(const String& path) {
    close();
    m_handle = platform::hidOpen(toNativePath(path));
    if (!m_handle) return HidOpenFailed;
    const platform::HidReportLengths lengths = platform::hidReportLengths(m_handle);
    m_inputLength = lengths.input;
    m_outputLength = lengths.output;
    negotiateHidInputBuffers([this](uint32_t count) { return platform::hidSetInputBuffers(m_handle, count); });
    m_inputBuffers = platform::hidInputBuffers(m_handle);
    return HidOk;
}

HidResult HidDevice::open(const HidDeviceEnumerator& enumerator) { return open(enumerator.devicePath()); }

void HidDevice::close() {
    if (m_handle) platform::hidClose(m_handle);
    m_handle = nullptr;
    m_inputLength = m_outputLength = 0;
    m_inputBuffers = 1;
}

String HidDevice::productString() const {
    std::wstring text;
    return platform::hidProductString(m_handle, text, 127) ? String(text) : String();
}

String HidDevice::serialNumberString() const {
    std::wstring text;
    return platform::hidSerialNumber(m_handle, text, 1024) ? String(text) : String();
}

bool HidDevice::flushQueue() { return m_handle && platform::hidFlushInput(m_handle); }

void HidDevice::cancelIo() {
    // Reads and writes here return before their caller does: nothing is
    // left outstanding to cancel.
}

HidResult HidOverlappedDevice::open(const String& path) {
    close();
    const HidResult result = HidDevice::open(path);
    m_readPending = false;
    return result;
}

void HidOverlappedDevice::close() {
    m_readPending = false;
    HidDevice::close();
}

HidResult HidOverlappedDevice::writeReport(const std::vector<uint8_t>& data) {
    if (!isOpen()) return HidNotOpen;
    if (m_outputLength == 0) return HidIoError;
    std::vector<uint8_t> report(m_outputLength, 0);
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), report.size()), report.begin());
    const int written = platform::hidWriteReport(m_handle, report.data(), report.size());
    return written < 0 ? HidIoError : HidOk;
}

HidResult HidOverlappedDevice::readReport(std::vector<uint8_t>& buffer, uint32_t timeoutMs) {
    if (!isOpen()) return HidNotOpen;
    if (m_inputLength == 0) return HidIoError;
    buffer.assign(m_inputLength, 0);
    m_readPending = true;
    const int timeout = timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(timeoutMs);
    const int n = platform::hidReadReport(m_handle, buffer.data(), buffer.size(), timeout);
    if (n == 0) return HidTimeout;
    m_readPending = false;
    return n < 0 ? HidIoError : HidOk;
}

void HidOverlappedDevice::cancel() {
    if (!isOpen()) return;
    cancelIo();
    m_readPending = false;
}

}  // namespace vorn
