#include "ecu/comms/ports/LibUsbDevices.h"

#include "framework/services/system/DllHandler.h"

#include <usb.h>

#include <mutex>
#include <string>

namespace vorn {

namespace {

struct LibUsbApi {
    void (*init)() = nullptr;
    int (*findBusses)() = nullptr;
    int (*findDevices)() = nullptr;
    usb_bus* (*getBusses)() = nullptr;
    usb_dev_handle* (*open)(struct usb_device*) = nullptr;
    int (*close)(usb_dev_handle*) = nullptr;
    int (*getString)(usb_dev_handle*, int, int, char*, size_t) = nullptr;
    // Only the Windows driver has it; the Linux one starts without a check.
    const void* (*getVersion)() = nullptr;
};

bool readUsbString(const LibUsbApi& api, usb_dev_handle* handle, int index, int language, String& text) {
    char buffer[255] = {};
    const int count = api.getString(handle, index, language, buffer, sizeof buffer);
    return decodeUsbStringDescriptor(reinterpret_cast<const uint8_t*>(buffer), count, text);
}

}  // namespace

bool decodeUsbStringDescriptor(const uint8_t* buffer, int count, String& text) {
    if (count <= 2 || buffer[1] != USB_DT_STRING || count < buffer[0]) return false;
    std::wstring out;
    for (int i = 0; i < (count - 2) / 2; ++i)
        out.push_back(static_cast<wchar_t>(buffer[2 + 2 * i] | (buffer[3 + 2 * i] << 8)));
    text = String(out);
    return true;
}

std::vector<LibUsbDevice> listLibUsbDevices(const char* libraryName) {
    DllHandler dll;
    if (!dll.load(String(libraryName))) throw LibUsbEnumException(String("Libusb driver is not installed"));
    LibUsbApi api;
    api.init = dll.procAddress("usb_init");
    api.findBusses = dll.procAddress("usb_find_busses");
    api.findDevices = dll.procAddress("usb_find_devices");
    api.getBusses = dll.procAddress("usb_get_busses");
    api.open = dll.procAddress("usb_open");
    api.close = dll.procAddress("usb_close");
    api.getString = dll.procAddress("usb_get_string");
    api.getVersion = dll.procAddress("usb_get_version");
    if (!api.init || !api.findBusses || !api.findDevices || !api.getBusses || !api.open || !api.close || !api.getString)
        throw LibUsbEnumException(String("Libusb driver is not installed"));
    // usb_init once per process; the library stays loaded from then on, so
    // that the initialisation stays valid.
    static std::once_flag once;
    static DllHandler kept;
    std::call_once(once, [&] {
        kept.load(String(libraryName));
        api.init();
    });
    if (api.getVersion && api.getVersion() == nullptr)
        throw LibUsbEnumException(String("Libusb driver did not initialize"));

    std::vector<LibUsbDevice> devices;
    api.findBusses();
    api.findDevices();
    for (usb_bus* bus = api.getBusses(); bus; bus = bus->next) {
        for (struct usb_device* device = bus->devices; device; device = device->next) {
            const usb_device_descriptor& d = device->descriptor;
            if (d.iManufacturer == 0 || d.iProduct == 0) continue;
            usb_dev_handle* handle = api.open(device);
            if (!handle) continue;
            uint8_t languages[255] = {};
            const int count = api.getString(handle, 0, 0, reinterpret_cast<char*>(languages), sizeof languages);
            if (count > 3) {
                const int language = languages[2] | (languages[3] << 8);
                String manufacturer, product, serial;
                const bool hasManufacturer = readUsbString(api, handle, d.iManufacturer, language, manufacturer);
                const bool ours = d.idVendor == kVornUsbVendorId || (hasManufacturer && manufacturer == String("Vorn Ltd."));
                if (ours && readUsbString(api, handle, d.iProduct, language, product)) {
                    if (d.iSerialNumber != 0) readUsbString(api, handle, d.iSerialNumber, language, serial);
                    LibUsbDevice row;
                    row.device = device;
                    row.productName = product;
                    row.fileName = String(device->filename);
                    row.serialNumber = serial;
                    row.vendorId = d.idVendor;
                    row.productId = d.idProduct;
                    devices.push_back(row);
                }
            }
            api.close(handle);
        }
    }
    return devices;
}

}  // namespace vorn
