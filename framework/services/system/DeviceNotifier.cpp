#include "framework/services/system/DeviceNotifier.h"

#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/TextConversion.h"
#include "framework/platform/ErrorText.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/thread.h>

#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace vorn {

namespace {

class SystemDeviceEvents : public IDeviceEventSource {
public:
    explicit SystemDeviceEvents(platform::DeviceMonitor* monitor) : m_monitor(monitor) {}
    ~SystemDeviceEvents() override { platform::closeDeviceMonitor(m_monitor); }
    int descriptor() const override { return platform::deviceMonitorDescriptor(m_monitor); }
    bool next(platform::DeviceEvent& event) override { return platform::readDeviceEvent(m_monitor, event); }

private:
    platform::DeviceMonitor* m_monitor;
};

// Events handled per wake of the event loop; the rest wait for the next.
constexpr int kEventsPerWake = 64;

// 1 to 4 hexadecimal digits at text[at].
bool readHex16(const std::wstring& text, std::size_t at, unsigned short& value) {
    unsigned result = 0;
    std::size_t digits = 0;
    for (; digits < 4 && at + digits < text.size(); ++digits) {
        const wchar_t c = text[at + digits];
        unsigned digit = 0;
        if (c >= L'0' && c <= L'9')
            digit = static_cast<unsigned>(c - L'0');
        else if (c >= L'A' && c <= L'F')
            digit = static_cast<unsigned>(c - L'A' + 10);
        else if (c >= L'a' && c <= L'f')
            digit = static_cast<unsigned>(c - L'a' + 10);
        else
            break;
        result = result * 16 + digit;
    }
    if (digits == 0) return false;
    value = static_cast<unsigned short>(result);
    return true;
}

}  // namespace

// The event loop's watch of the source's descriptor.
class DeviceNotifier::Watch : public wxEventLoopSourceHandler {
public:
    explicit Watch(DeviceNotifier& owner) : m_owner(owner) {}
    void OnReadWaiting() override {
        GuardedPtr<DeviceNotifier> alive(&m_owner);
        for (int i = 0; i < kEventsPerWake && alive && alive->pumpMessages(); ++i) {
        }
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    DeviceNotifier& m_owner;
};

std::unique_ptr<IDeviceEventSource> openSystemDeviceEvents() {
    platform::DeviceMonitor* monitor = platform::openDeviceMonitor();
    if (!monitor) throw WinApiException(String(L"Failed to create DeviceNotifier server window"), platform::lastError());
    return std::make_unique<SystemDeviceEvents>(monitor);
}

DeviceNotifier::DeviceNotifier() : DeviceNotifier(&openSystemDeviceEvents) {}

DeviceNotifier::DeviceNotifier(SourceOpener opener) : m_opener(std::move(opener)) {}

DeviceNotifier::~DeviceNotifier() { destroy(); }

void DeviceNotifier::create() {
    destroy();
    m_source = m_opener();
    if (!m_source) throw WinApiException(String(L"Failed to create DeviceNotifier server window"), 31);
    // The GUI thread's event loop watches the source; other threads pump.
    const int fd = m_source->descriptor();
    if (fd >= 0 && wxThread::IsMain() && wxAppConsole::GetInstance()) {
        m_watch = std::make_unique<Watch>(*this);
        m_loopSource.reset(wxEventLoopBase::AddSourceForFD(fd, m_watch.get(), wxEVENT_SOURCE_INPUT));
    }
}

void DeviceNotifier::destroy() {
    m_loopSource.reset();
    m_watch.reset();
    m_source.reset();
    unregisterHandle();
    m_allInterfaces = false;
}

bool DeviceNotifier::registerHandle(platform::NativeFile handle) {
    if (!isCreated() || m_handle.isValid()) return false;
    uint64_t device = 0;
    if (!platform::deviceNumberOf(handle, device)) {
        logging::error(String(L"registerNotifyHandle: RegisterDeviceNotification failed: ") +
                       winErrorText(platform::lastError()));
        return false;
    }
    m_handle = handle;
    m_handleDevice = device;
    return true;
}

void DeviceNotifier::unregisterHandle() {
    m_handle = platform::kInvalidFile;
    m_handleDevice = 0;
}

bool DeviceNotifier::registerAllInterfaces() {
    if (!isCreated() || m_allInterfaces) return false;
    m_allInterfaces = true;
    return true;
}

bool DeviceNotifier::pumpMessages() {
    if (!m_source) return false;
    platform::DeviceEvent event;
    if (!m_source->next(event)) return false;
    dispatch(event);
    return true;
}

void DeviceNotifier::dispatch(const platform::DeviceEvent& event) {
    // A slot may destroy the notifier or end its registrations.
    GuardedPtr<DeviceNotifier> alive(this);
    const auto usbId = [&] {
        return usbInstanceId(event.vendorId, event.productId,
                             DecodeString(event.serial.empty() ? event.sysName : event.serial, 65001));
    };
    switch (event.action) {
    case platform::DeviceAction::Add:
        devicesChanged();
        if (!alive || !m_allInterfaces) return;
        if (event.hasUsbIds) {
            usbDeviceArrived(event.vendorId, event.productId, usbId());
            if (!alive) return;
        }
        if (event.subsystem == "sound") {
            soundDeviceChanged();
            if (!alive) return;
        }
        deviceArrived();
        return;
    case platform::DeviceAction::Remove:
        devicesChanged();
        if (!alive) return;
        if (m_handle.isValid() && event.deviceNumber != 0 && event.deviceNumber == m_handleDevice) {
            handleRemoved(m_handle);
            if (!alive) return;
        }
        if (!m_allInterfaces) return;
        if (event.hasUsbIds) {
            usbDeviceRemoved(event.vendorId, event.productId, usbId());
            if (!alive) return;
        }
        if (event.subsystem == "sound") {
            soundDeviceChanged();
            if (!alive) return;
        }
        handleRemoved(platform::kInvalidFile);
        return;
    case platform::DeviceAction::Other: return;
    }
}

bool usbIdsFromInterfaceName(const String& name, unsigned short& vendor, unsigned short& product,
                             String& instanceId) {
    const std::wstring original = name.ToStdWstring();
    std::wstring upper = original;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    const std::size_t usb = upper.find(L"\\USB");
    const std::size_t vid = upper.find(L"VID_");
    const std::size_t pid = upper.find(L"PID_");
    if (usb == std::wstring::npos || vid == std::wstring::npos || pid == std::wstring::npos) return false;
    if (upper.size() < vid + 8 || upper.size() < pid + 8) return false;
    unsigned short v = 0, p = 0;
    if (!readHex16(upper, vid + 4, v) || !readHex16(upper, pid + 4, p)) return false;
    vendor = v;
    product = p;

    std::vector<std::wstring> pieces;
    std::size_t start = 0;
    for (std::size_t hash = original.find(L'#'); hash != std::wstring::npos; hash = original.find(L'#', start)) {
        pieces.push_back(original.substr(start, hash - start));
        start = hash + 1;
    }
    pieces.push_back(original.substr(start));
    if (pieces.size() < 3) {
        instanceId = String();
        return true;
    }
    const std::size_t mark = pieces[0].find(L"?\\");
    const std::wstring first = mark != std::wstring::npos ? pieces[0].substr(mark + 2)
                               : pieces[0].empty()       ? std::wstring()
                                                         : pieces[0].substr(1);
    instanceId = String(first + L"\\" + pieces[1] + L"\\" + pieces[2]);
    return true;
}

String usbInstanceId(unsigned short vendor, unsigned short product, const String& serial) {
    wchar_t ids[32];
    std::swprintf(ids, sizeof ids / sizeof ids[0], L"USB\\VID_%04X&PID_%04X\\", unsigned(vendor), unsigned(product));
    return String(ids) + serial;
}

}  // namespace vorn
