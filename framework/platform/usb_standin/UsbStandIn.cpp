// The stand-in libusb 0.1 for the tests, laid out as the library's public
// usb.h declares its records.
#include "framework/platform/usb_standin/UsbStandIn.h"

#include <usb.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

namespace {

struct ScriptedDevice {
    struct usb_device device{};
    std::string strings[4];  // by descriptor index 1..3
    int languageBytes = 4;
};

struct UsbState {
    usb_bus bus{};
    std::deque<ScriptedDevice> devices;
    int openCount = 0;
};

UsbState& usbState() {
    static UsbState s;
    return s;
}

void relink() {
    UsbState& s = usbState();
    s.bus.devices = nullptr;
    struct usb_device* previous = nullptr;
    for (ScriptedDevice& d : s.devices) {
        d.device.next = nullptr;
        d.device.prev = previous;
        d.device.bus = &s.bus;
        if (previous)
            previous->next = &d.device;
        else
            s.bus.devices = &d.device;
        previous = &d.device;
    }
}

}  // namespace

extern "C" {

void usbStandInReset() {
    usbState().devices.clear();
    usbState().openCount = 0;
    relink();
}

int usbStandInAddDevice(uint16_t vendorId, uint16_t productId, const char* manufacturer, const char* product,
                        const char* serial, int languageBytes) {
    UsbState& s = usbState();
    s.devices.emplace_back();
    ScriptedDevice& d = s.devices.back();
    const int index = static_cast<int>(s.devices.size()) - 1;
    std::snprintf(d.device.filename, sizeof d.device.filename, "%03d", index + 1);
    d.device.descriptor.idVendor = vendorId;
    d.device.descriptor.idProduct = productId;
    const char* texts[3] = {manufacturer, product, serial};
    uint8_t* indexes[3] = {&d.device.descriptor.iManufacturer, &d.device.descriptor.iProduct,
                           &d.device.descriptor.iSerialNumber};
    for (int i = 0; i < 3; ++i) {
        if (!texts[i]) continue;
        *indexes[i] = static_cast<uint8_t>(i + 1);
        d.strings[i + 1] = texts[i];
    }
    d.languageBytes = languageBytes;
    relink();
    return index;
}

int usbStandInOpenCount() { return usbState().openCount; }

void usb_init() {}
int usb_find_busses() { return 1; }
int usb_find_devices() { return 0; }
usb_bus* usb_get_busses() { return &usbState().bus; }

usb_dev_handle* usb_open(struct usb_device* device) {
    ++usbState().openCount;
    return reinterpret_cast<usb_dev_handle*>(device);
}

int usb_close(usb_dev_handle*) {
    --usbState().openCount;
    return 0;
}

int usb_get_string(usb_dev_handle* handle, int index, int language, char* buffer, size_t length) {
    auto* device = reinterpret_cast<struct usb_device*>(handle);
    for (ScriptedDevice& d : usbState().devices) {
        if (&d.device != device) continue;
        auto* out = reinterpret_cast<uint8_t*>(buffer);
        if (index == 0) {
            const uint8_t list[6] = {4, USB_DT_STRING, 0x09, 0x04, 0x07, 0x04};
            const int n = d.languageBytes < 6 ? d.languageBytes : 6;
            std::memcpy(out, list, static_cast<size_t>(n));
            return n;
        }
        if (index < 1 || index > 3 || d.strings[index].empty() || language != 0x0409) return -1;
        const std::string& text = d.strings[index];
        const size_t total = 2 + 2 * text.size();
        if (total > length) return -1;
        out[0] = static_cast<uint8_t>(total);
        out[1] = USB_DT_STRING;
        for (size_t i = 0; i < text.size(); ++i) {
            out[2 + 2 * i] = static_cast<uint8_t>(text[i]);
            out[3 + 2 * i] = 0;
        }
        return static_cast<int>(total);
    }
    return -1;
}
}
