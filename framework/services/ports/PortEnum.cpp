#include "framework/services/ports/PortEnum.h"

#include "framework/core/FsPath.h"
#include "framework/core/Translator.h"
#include "framework/platform/SerialDevices.h"
#include "framework/services/system/DllHandler.h"
#include "framework/core/TextConversion.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

String utf8(const std::string& text) { return DecodeString(text, 65001); }

// The driver's device record, as its header declares it (DWORD is 32 bits
// in the Linux driver, the handle a pointer).
struct FtDeviceListInfoNode {
    uint32_t flags;
    uint32_t type;
    uint32_t id;
    uint32_t locId;
    char serialNumber[16];
    char description[64];
    void* ftHandle;
};

using FtCreateDeviceInfoList = uint32_t (*)(uint32_t* count);
using FtGetDeviceInfoList = uint32_t (*)(FtDeviceListInfoNode* list, uint32_t* count);

std::string boundedText(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

}  // namespace

std::vector<SerialEnum::PortEntry> SerialEnum::enumerate() {
    const platform::SerialDeviceRoots roots;
    return enumerate(roots.sysfsClass, roots.dev);
}

std::vector<SerialEnum::PortEntry> SerialEnum::enumerate(const std::string& sysfsClass, const std::string& devFolder) {
    std::vector<platform::SerialDevice> devices;
    if (!platform::listSerialDevices(devices, {sysfsClass, devFolder}))
        throw SerialEnumException(tr("Can't get create device information set."));
    std::vector<PortEntry> ports;
    for (const platform::SerialDevice& device : devices) {
        PortEntry entry{fromNativePath(device.devicePath), utf8(device.name)};
        if (!device.description.empty()) entry.name += String(" (") + utf8(device.description) + String(")");
        // A later entry with the same path (case ignored) replaces the earlier one.
        ports.erase(std::remove_if(ports.begin(), ports.end(),
                                   [&](const PortEntry& p) { return p.path.CmpNoCase(entry.path) == 0; }),
                    ports.end());
        const auto at = std::lower_bound(ports.begin(), ports.end(), entry, [](const PortEntry& a, const PortEntry& b) {
            const int byPath = a.path.compare(b.path);
            return byPath != 0 ? byPath < 0 : a.name.compare(b.name) < 0;
        });
        ports.insert(at, std::move(entry));
    }
    return ports;
}

bool isFtdiAvailable() {
    DllHandler library;
    return library.load(String(kFtdiLibrary));
}

std::vector<FtdiDeviceInfo> enumerateFtdiDevices() {
    DllHandler library;
    if (!library.load(String(kFtdiLibrary)))
        throw FtdiEnumException(tr("The FTDI D2XX driver (%1) is not installed.").arg(kFtdiLibrary));
    const FtCreateDeviceInfoList createList = library.procAddress("FT_CreateDeviceInfoList");
    const FtGetDeviceInfoList getList = library.procAddress("FT_GetDeviceInfoList");
    if (!createList || !getList) throw FtdiEnumException(tr("Failed to enumerate ftdi devices"));

    uint32_t count = 0;
    if (createList(&count) != 0) throw FtdiEnumException(tr("Failed to enumerate ftdi devices"));
    std::vector<FtdiDeviceInfo> devices;
    if (count == 0) return devices;
    std::vector<FtDeviceListInfoNode> nodes(count);
    uint32_t filled = count;
    if (getList(nodes.data(), &filled) != 0) throw FtdiEnumException(tr("Failed to enumerate ftdi devices"));
    // The driver reports how many records it wrote; never read past what was asked.
    filled = std::min(filled, count);
    for (uint32_t i = 0; i < filled; ++i) {
        FtdiDeviceInfo info;
        info.index = i;
        info.description = String(boundedText(nodes[i].description, sizeof nodes[i].description).c_str());
        info.serialNumber = boundedText(nodes[i].serialNumber, sizeof nodes[i].serialNumber);
        devices.push_back(std::move(info));
    }
    return devices;
}

}  // namespace vorn
