#pragma once
// The ports the user can pick for the connection to an ECU: one record per
// enumerated port, each kind knowing how it writes itself into the port
// settings as "the selected port" and how it recognises itself there. The
// records are reference counted with an atomic count, so the enumeration
// thread makes them and the GUI thread keeps them.

#include "ecu/comms/ports/CanPort.h"
#include "ecu/comms/ports/LibUsbDevices.h"
#include "ecu/comms/ports/VendorCanPorts.h"
#include "ecu/comms/ports/ZeravidCanPort.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/ports/PortEnum.h"

#include <cstdint>
#include <string>

namespace vorn {
class ISettings;
}

namespace qvcore {

class PortInfo : public vorn::RCObject {
public:
    PortInfo(const vorn::String& name, int32_t type) : name(name), type(type) {}

    // Writes the port as the selected one.
    virtual void select(vorn::ISettings& settings) const = 0;
    virtual bool isSelected(const vorn::ISettings& settings) const = 0;
    // False for a port the user asked to keep out of the list.
    virtual bool isVisible(const vorn::ISettings& settings) const = 0;
    // The CAN channel behind the port; an empty identity (type -1, device
    // -1) for the kinds that are no CAN channel.
    virtual vorn::CanPortID canPortInfo() const;

    // PCAN, ZeravidCAN, the debug CAN type, KvaserCAN and VectorCAN.
    bool isCan() const { return isCanType(type); }
    static bool isCanType(int32_t type);

    vorn::String name;
    int32_t type;
    // A problem with the port: the row's tool tip, with a warning icon.
    vorn::String warning;
    // Shown in place of the type's name when not empty.
    vorn::String typeText;
};

using PortInfoPtr = vorn::RCPtr<PortInfo>;

// A serial port of the system: its kernel name ("ttyUSB0") is what the
// settings keep; the friendly name is what the list shows.
class PortInfoCOM : public PortInfo {
public:
    PortInfoCOM(const vorn::String& portName, const vorn::String& friendlyName);
    void select(vorn::ISettings& settings) const override;
    bool isSelected(const vorn::ISettings& settings) const override;
    bool isVisible(const vorn::ISettings&) const override { return true; }

    vorn::String portName;
    vorn::String friendlyName;
};

class PortInfoVSB : public PortInfo {
public:
    explicit PortInfoVSB(const vorn::String& serial);
    void select(vorn::ISettings& settings) const override;
    bool isSelected(const vorn::ISettings& settings) const override;
    bool isVisible(const vorn::ISettings&) const override { return true; }

    vorn::String serial;
};

class PortInfoLibUsb : public PortInfo {
public:
    explicit PortInfoLibUsb(const vorn::LibUsbDevice& device);
    void select(vorn::ISettings& settings) const override;
    bool isSelected(const vorn::ISettings& settings) const override;
    bool isVisible(const vorn::ISettings&) const override { return true; }

    vorn::LibUsbDevice device;
};

// The in-process ECU simulator; recognised by its type alone.
class PortInfoSimulator : public PortInfo {
public:
    PortInfoSimulator();
    void select(vorn::ISettings& settings) const override;
    bool isSelected(const vorn::ISettings& settings) const override;
    bool isVisible(const vorn::ISettings&) const override { return true; }
};

// Shown as "description (serial)".
class PortInfoFTDI : public PortInfo {
public:
    explicit PortInfoFTDI(const vorn::FtdiDeviceInfo& device);
    void select(vorn::ISettings& settings) const override;
    bool isSelected(const vorn::ISettings& settings) const override;
    bool isVisible(const vorn::ISettings&) const override { return true; }

    vorn::FtdiDeviceInfo device;
    vorn::String serial;
};

class PortInfoHID : public PortInfo {
public:
    PortInfoHID(const std::wstring& product, const std::wstring& path);
    void select(vorn::ISettings& settings) const override;
    bool isSelected(const vorn::ISettings& settings) const override;
    bool isVisible(const vorn::ISettings&) const override { return true; }

    std::wstring product;
    std::wstring path;
};

class PortInfoPCAN : public PortInfo {
public:
    explicit PortInfoPCAN(const vorn::PcanChannel& channel);
    void select(vorn::ISettings& settings) const override;
    bool isSelected(const vorn::ISettings& settings) const override;
    // Hides the ISA and dongle handles (0x21-0x28, 0x31) unless asked not to.
    bool isVisible(const vorn::ISettings& settings) const override;
    vorn::CanPortID canPortInfo() const override;

    vorn::PcanChannel channel;
};

class PortInfoZeravidCAN : public PortInfo {
public:
    explicit PortInfoZeravidCAN(const vorn::ZeravidAdapter& adapter);
    void select(vorn::ISettings& settings) const override;
    bool isSelected(const vorn::ISettings& settings) const override;
    bool isVisible(const vorn::ISettings&) const override { return true; }
    vorn::CanPortID canPortInfo() const override;

    vorn::ZeravidAdapter adapter;
};

class PortInfoKvaserCAN : public PortInfo {
public:
    explicit PortInfoKvaserCAN(const vorn::KvaserChannel& channel);
    void select(vorn::ISettings& settings) const override;
    bool isSelected(const vorn::ISettings& settings) const override;
    bool isVisible(const vorn::ISettings& settings) const override;
    vorn::CanPortID canPortInfo() const override;

    vorn::KvaserChannel channel;
};

class PortInfoVectorCAN : public PortInfo {
public:
    explicit PortInfoVectorCAN(const vorn::VectorChannel& channel);
    void select(vorn::ISettings& settings) const override;
    bool isSelected(const vorn::ISettings& settings) const override;
    bool isVisible(const vorn::ISettings& settings) const override;
    vorn::CanPortID canPortInfo() const override;

    vorn::VectorChannel channel;
};

// The type's name of the port-kind table, or typeText when set: what the
// list's "Type" column shows.
vorn::String portTypeText(const PortInfo& port);

}  // namespace qvcore
