#include "app/base/install/PortInfo.h"

#include "app/base/settings/PortSettings.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"

namespace qvcore {

using vorn::ISettings;
using vorn::portSetting;
using vorn::setPortSetting;
using vorn::String;
namespace keys = vorn::port_keys;

namespace {

int selectedType(const ISettings& settings) { return portSetting(settings, keys::kSelectedType); }

// The CAN kinds share one pattern: type, CAN type, name and channel key.
void selectCan(ISettings& settings, int type, const String& name, const vorn::PortUnsignedKey& idKey, uint32_t id) {
    setPortSetting(settings, keys::kSelectedType, type);
    setPortSetting(settings, keys::kCanType, type);
    setPortSetting(settings, keys::kSelectedName, name);
    setPortSetting(settings, idKey, id);
}

bool isCanSelected(const ISettings& settings, int type, const String& name, const vorn::PortUnsignedKey& idKey,
                   uint32_t id) {
    return selectedType(settings) == type && portSetting(settings, keys::kSelectedName) == name &&
           portSetting(settings, idKey) == id;
}

// Handles of the ISA cards and the parallel-port dongle.
bool isPcanIsaHandle(uint8_t handle) { return (handle >= 0x21 && handle <= 0x28) || handle == 0x31; }

String friendlyComName(const String& portName, const String& friendlyName) {
    return friendlyName.isEmpty() ? portName : friendlyName;
}

}  // namespace

vorn::CanPortID PortInfo::canPortInfo() const { return vorn::CanPortID(); }

bool PortInfo::isCanType(int32_t type) { return type == 6 || type == 8 || type == 9 || type == 11 || type == 15; }

String portTypeText(const PortInfo& port) {
    return port.typeText.isEmpty() ? vorn::portKindName(port.type) : port.typeText;
}

// ---- COM ----

PortInfoCOM::PortInfoCOM(const String& portName, const String& friendlyName)
    : PortInfo(friendlyComName(portName, friendlyName), vorn::PortKindCom),
      portName(portName),
      friendlyName(friendlyName) {}

void PortInfoCOM::select(ISettings& settings) const {
    setPortSetting(settings, keys::kSelectedType, vorn::PortKindCom);
    setPortSetting(settings, keys::kComName, portName);
}

bool PortInfoCOM::isSelected(const ISettings& settings) const {
    return selectedType(settings) == vorn::PortKindCom && portSetting(settings, keys::kComName) == portName;
}

// ---- VSB ----

PortInfoVSB::PortInfoVSB(const String& serial) : PortInfo(serial, vorn::PortKindVsb), serial(serial) {}

void PortInfoVSB::select(ISettings& settings) const {
    setPortSetting(settings, keys::kSelectedType, vorn::PortKindVsb);
    setPortSetting(settings, keys::kVsbSerial, serial);
}

bool PortInfoVSB::isSelected(const ISettings& settings) const {
    return selectedType(settings) == vorn::PortKindVsb && portSetting(settings, keys::kVsbSerial) == serial;
}

// ---- libusb ----

PortInfoLibUsb::PortInfoLibUsb(const vorn::LibUsbDevice& device)
    : PortInfo(device.productName, vorn::PortKindUsb), device(device) {}

void PortInfoLibUsb::select(ISettings& settings) const {
    setPortSetting(settings, keys::kSelectedType, vorn::PortKindUsb);
    setPortSetting(settings, keys::kLibUsbName, device.productName);
}

bool PortInfoLibUsb::isSelected(const ISettings& settings) const {
    return selectedType(settings) == vorn::PortKindUsb &&
           portSetting(settings, keys::kLibUsbName) == device.productName;
}

// ---- simulator ----

PortInfoSimulator::PortInfoSimulator() : PortInfo(vorn::tr("ECU Simulator"), vorn::PortKindSimulator) {}

void PortInfoSimulator::select(ISettings& settings) const {
    setPortSetting(settings, keys::kSelectedType, vorn::PortKindSimulator);
    setPortSetting(settings, keys::kSelectedName, vorn::tr("ECU Simulator"));
}

bool PortInfoSimulator::isSelected(const ISettings& settings) const {
    return selectedType(settings) == vorn::PortKindSimulator;
}

// ---- FTDI ----

PortInfoFTDI::PortInfoFTDI(const vorn::FtdiDeviceInfo& device)
    : PortInfo(String(), vorn::PortKindFtdi), device(device), serial(vorn::DecodeString(device.serialNumber, 65001)) {
    name = String("%1 (%2)").arg(device.description).arg(serial);
}

void PortInfoFTDI::select(ISettings& settings) const {
    setPortSetting(settings, keys::kSelectedType, vorn::PortKindFtdi);
    setPortSetting(settings, keys::kFtdiSerial, serial);
}

bool PortInfoFTDI::isSelected(const ISettings& settings) const {
    return selectedType(settings) == vorn::PortKindFtdi && portSetting(settings, keys::kFtdiSerial) == serial;
}

// ---- HID ----

PortInfoHID::PortInfoHID(const std::wstring& product, const std::wstring& path)
    : PortInfo(String(product), vorn::PortKindHid), product(product), path(path) {}

void PortInfoHID::select(ISettings& settings) const {
    setPortSetting(settings, keys::kSelectedType, vorn::PortKindHid);
    setPortSetting(settings, keys::kHidUsbPath, String(path));
}

bool PortInfoHID::isSelected(const ISettings& settings) const {
    return selectedType(settings) == vorn::PortKindHid &&
           portSetting(settings, keys::kHidUsbPath).ToStdWstring() == path;
}

// ---- PCAN ----

PortInfoPCAN::PortInfoPCAN(const vorn::PcanChannel& channel)
    : PortInfo(channel.name, vorn::PortKindPcan), channel(channel) {}

void PortInfoPCAN::select(ISettings& settings) const {
    selectCan(settings, vorn::PortKindPcan, name, keys::kCanPcanId, channel.handle);
}

bool PortInfoPCAN::isSelected(const ISettings& settings) const {
    return isCanSelected(settings, vorn::PortKindPcan, name, keys::kCanPcanId, channel.handle);
}

bool PortInfoPCAN::isVisible(const ISettings& settings) const {
    return !(isPcanIsaHandle(channel.handle) && portSetting(settings, keys::kHidePcanIsa));
}

vorn::CanPortID PortInfoPCAN::canPortInfo() const { return vorn::CanPortID(name, vorn::PortKindPcan, channel.handle); }

// ---- Zeravid ----

PortInfoZeravidCAN::PortInfoZeravidCAN(const vorn::ZeravidAdapter& adapter)
    : PortInfo(adapter.description, vorn::PortKindZeravidCan), adapter(adapter) {}

void PortInfoZeravidCAN::select(ISettings& settings) const {
    selectCan(settings, vorn::PortKindZeravidCan, name, keys::kCanZeravidId, uint32_t(adapter.deviceIndex));
}

bool PortInfoZeravidCAN::isSelected(const ISettings& settings) const {
    return isCanSelected(settings, vorn::PortKindZeravidCan, name, keys::kCanZeravidId, uint32_t(adapter.deviceIndex));
}

vorn::CanPortID PortInfoZeravidCAN::canPortInfo() const {
    return vorn::CanPortID(name, vorn::PortKindZeravidCan, adapter.deviceIndex);
}

// ---- Kvaser ----

PortInfoKvaserCAN::PortInfoKvaserCAN(const vorn::KvaserChannel& channel)
    : PortInfo(channel.name, vorn::PortKindKvaserCan), channel(channel) {}

void PortInfoKvaserCAN::select(ISettings& settings) const {
    selectCan(settings, vorn::PortKindKvaserCan, name, keys::kCanKvaserId, uint32_t(channel.channel));
}

bool PortInfoKvaserCAN::isSelected(const ISettings& settings) const {
    return isCanSelected(settings, vorn::PortKindKvaserCan, name, keys::kCanKvaserId, uint32_t(channel.channel));
}

bool PortInfoKvaserCAN::isVisible(const ISettings& settings) const {
    return !(channel.isVirtual && portSetting(settings, keys::kHideKvaserVirtual));
}

vorn::CanPortID PortInfoKvaserCAN::canPortInfo() const {
    return vorn::CanPortID(name, vorn::PortKindKvaserCan, channel.channel);
}

// ---- Vector ----

PortInfoVectorCAN::PortInfoVectorCAN(const vorn::VectorChannel& channel)
    : PortInfo(channel.name, vorn::PortKindVectorCan), channel(channel) {}

void PortInfoVectorCAN::select(ISettings& settings) const {
    selectCan(settings, vorn::PortKindVectorCan, name, keys::kCanVectorId, uint32_t(channel.channelIndex));
}

bool PortInfoVectorCAN::isSelected(const ISettings& settings) const {
    return isCanSelected(settings, vorn::PortKindVectorCan, name, keys::kCanVectorId, uint32_t(channel.channelIndex));
}

bool PortInfoVectorCAN::isVisible(const ISettings& settings) const {
    return !(channel.isVirtual && portSetting(settings, keys::kHideVectorVirtual));
}

vorn::CanPortID PortInfoVectorCAN::canPortInfo() const {
    return vorn::CanPortID(name, vorn::PortKindVectorCan, channel.channelIndex);
}

}  // namespace qvcore
