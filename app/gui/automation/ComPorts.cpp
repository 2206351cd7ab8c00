/*
 * Lists serial, FTDI and simulator ports for automation clients and reads or changes the user's
 * port settings. Refresh fills m_ports, and the indexed getters and SelectPort work on that list
 * alone, as the last Refresh left it. A port also travels as a memento, an XML text with its type,
 * name and device, which a client can keep and assign later without the port being listed. The
 * selection, baud rate, CAN and Ethernet properties bypass the list and go straight to the
 * settings store, where the port kinds keep their devices under separate keys.
 */
#include "app/gui/automation/ComPorts.h"

#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "app/gui/automation/AutomationCall.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/FromString.h"
#include "framework/services/ports/PortEnum.h"

#include <wx/arrstr.h>

namespace vorn::automation {

using namespace com;
namespace keys = port_keys;

namespace {

ISettings& store() { return ::appSettings().user; }

// Bit 29 of a CAN identifier word marks an extended identifier.
constexpr uint32_t kExtendedFlag = 0x20000000u;
// The low 29 bits, the full width of an extended identifier; a standard one uses only the lowest
// 11.
constexpr uint32_t kIdentifierBits = 0x1FFFFFFFu;

// An empty filter admits every kind. Otherwise the whole entry has to match: "COM,FTDI" admits
// both kinds, but "COM, FTDI" only the first, because the blank stays part of the second entry.
bool listed(const std::vector<String>& kinds, const char* kind) {
    if (kinds.empty()) return true;
    for (const String& k : kinds)
        if (k == String(kind)) return true;  // case matters
    return false;
}

// Stores the record as the selected port, with its device under the key of
// its kind.
void select(const ComPorts::Port& port) {
    ISettings& s = store();
    // Type and name are written for every kind, the device only for the kinds named in the switch.
    // The simulator falls to the default, so its device is not stored. Devices stored earlier for
    // other kinds stay as they are.
    setPortSetting(s, keys::kSelectedType, port.type);
    setPortSetting(s, keys::kSelectedName, port.name);
    switch (port.type) {
    case PortKindCom: setPortSetting(s, keys::kComName, port.dev); break;
    case PortKindVsb: setPortSetting(s, keys::kVsbSerial, port.dev); break;
    case PortKindUsb: setPortSetting(s, keys::kLibUsbName, port.dev); break;
    case PortKindFtdi: setPortSetting(s, keys::kFtdiSerial, port.dev); break;
    case PortKindHid: setPortSetting(s, keys::kHidUsbPath, port.dev); break;
    // The record carries this device as text, the setting as a number; get_SelectedPortMemento
    // turns it back into text with %u.
    case PortKindPcan: setPortSetting(s, keys::kCanPcanId, fromString<unsigned int>(port.dev, nullptr, -1)); break;
    case PortKindEthernet: {
        // host;port;serial, each part optional.
        wxArrayString parts = wxSplit(port.dev, ';', '\0');
        // An empty host, or a part missing altogether, leaves the stored setting alone:
        // "bench;8080" sets host and port and keeps the stored serial.
        if (parts.size() > 0 && !parts[0].empty()) setPortSetting(s, keys::kEthernetHost, String(parts[0]));
        // The port is cut to 16 bits before it is stored, so 65616 becomes 80.
        if (parts.size() > 1)
            setPortSetting(s, keys::kEthernetPort, uint32_t(uint16_t(fromString<unsigned int>(String(parts[1]), nullptr, 10))));
        if (parts.size() > 2)
            setPortSetting(s, keys::kEthernetSerial, fromString<unsigned int>(String(parts[2]), nullptr, 10));
        // Tests the stored value and not the part, so the fallback covers both a record that gives
        // port 0 and a record without a port while 0 is stored.
        if (portSetting(s, keys::kEthernetPort) == 0) setPortSetting(s, keys::kEthernetPort, uint32_t(37373));
        break;
    }
    default: break;
    }
}

// The key of the selected kind's baud rate; null for kinds without one.
const PortUnsignedKey* baudKey(int type) {
    // get_Baudrate and put_Baudrate both choose their setting here, so a kind added to this switch
    // can be read and written at once. Each kind has its own key: selecting another kind brings up
    // that kind's rate.
    switch (type) {
    case PortKindCom: return &keys::kComBaud;
    case PortKindVsb: return &keys::kVsbBaud;
    case PortKindFtdi: return &keys::kFtdiBaud;
    case PortKindPcan: return &keys::kCanBitrate;
    default: return nullptr;
    }
}

// A stored identifier word; a stored -1 counts as 0.
uint32_t canWord(const PortCanIdKey& key) {
    // As a 32-bit word -1 is 0xFFFFFFFF, with the extended flag set like every other bit. Taken as
    // 0 it reads as standard identifier 0 instead.
    const uint32_t word = portSetting(store(), key);
    return word == 0xFFFFFFFFu ? 0 : word;
}

}  // namespace

String ComPorts::mementoOf(const Port& port) {
    ArchiveXml archive(Archive::Save);
    {
        // The inner block ends the element before the text is taken from the archive.
        ArchiveElement element(archive, L"port");
        int type = port.type;
        // Copies, because the archive functions used here also serve loading and write to their
        // arguments, while port is const.
        String name = port.name, dev = port.dev;
        archiveIntAttribute(archive, L"type", type);
        archiveStringAttribute(archive, L"name", name);
        archiveStringAttribute(archive, L"dev", dev);
    }
    String text;
    archive.toString(text, true);
    return text;
}

ComPorts::Port ComPorts::portOfMemento(const String& memento) {
    Port port;
    try {
        ArchiveXml archive(Archive::Load);
        archive.fromString(memento);
        ArchiveElement element(archive, L"port");
        if (!element) return port;
        // Read into a local first, so port.type is set only after name and device have been read.
        // Text without a port element or a type returns the record untouched.
        int type = -1;
        if (!archiveIntAttribute(archive, L"type", type)) return port;
        archiveStringAttribute(archive, L"name", port.name);
        archiveStringAttribute(archive, L"dev", port.dev);
        port.type = type;
    } catch (const Exception&) {
        // Drops whatever was read before the failure, so that no half-filled record gets out. The
        // caller sees a bad text by the type, not by an exception.
        port = Port();
    }
    port.memento = memento;
    return port;
}

HRESULT ComPorts::Refresh(const String& typelist) {
    return automationMember([&]() -> HRESULT {
        // The list is rebuilt from nothing, so an index from before a Refresh may mean another
        // port or none afterwards.
        m_ports.clear();
        std::vector<String> kinds;
        if (!typelist.empty())
            for (const wxString& k : wxSplit(typelist, ',', '\0')) kinds.push_back(String(k));
        // The memento is made from the other three fields, so it is filled in once they are set.
        auto add = [&](int type, const String& name, const String& dev) {
            Port port{type, name, dev, String()};
            port.memento = mementoOf(port);
            m_ports.push_back(std::move(port));
        };
        if (listed(kinds, "COM"))
            for (const SerialEnum::PortEntry& entry : SerialEnum::enumerate()) add(PortKindCom, entry.name, entry.path);
        // A kind whose driver library is absent lists nothing.
        if (listed(kinds, "FTDI") && isFtdiAvailable())
            for (const FtdiDeviceInfo& device : enumerateFtdiDevices())
                add(PortKindFtdi, device.description, String::FromUTF8(device.serialNumber.c_str()));
        // Listed last, after the COM and FTDI ports, and without asking any device. Names in the
        // filter that match none of the three kinds are ignored.
        if (listed(kinds, "Simulator")) add(PortKindSimulator, String("Simulator"), String("sim"));
        return hresult::S_OK;
    });
}

template <class T, class F>
HRESULT ComPorts::field(uint32_t index, T* value, F&& pick) {
    // The pointer is checked before the index. After a Refresh that found nothing, every index, 0
    // included, gives E_INVALIDARG.
    if (!value) return hresult::E_INVALIDARG;
    return guardedMember([&]() -> HRESULT {
        if (index >= m_ports.size()) return hresult::E_INVALIDARG;
        *value = pick(m_ports[index]);
        return hresult::S_OK;
    });
}

HRESULT ComPorts::get_Length(uint32_t* value) {
    if (!value) return hresult::E_INVALIDARG;
    *value = uint32_t(m_ports.size());
    return hresult::S_OK;
}

HRESULT ComPorts::GetPortName(uint32_t index, String* value) {
    return field(index, value, [](const Port& p) { return p.name; });
}
HRESULT ComPorts::GetPortType(uint32_t index, int32_t* value) {
    return field(index, value, [](const Port& p) { return int32_t(p.type); });
}
HRESULT ComPorts::GetPortMemento(uint32_t index, String* value) {
    return field(index, value, [](const Port& p) { return p.memento; });
}
HRESULT ComPorts::GetPortDevice(uint32_t index, String* value) {
    return field(index, value, [](const Port& p) { return p.dev; });
}

HRESULT ComPorts::get_SelectedPortMemento(String* value) {
    if (!value) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        ISettings& s = store();
        Port port;
        // The record is put together from the settings and not looked up in m_ports, so it is
        // available without a Refresh and for kinds that Refresh does not list.
        port.type = portSetting(s, keys::kSelectedType);
        port.name = portSetting(s, keys::kSelectedName);
        switch (port.type) {
        case PortKindCom: port.dev = portSetting(s, keys::kComName); break;
        case PortKindVsb: port.dev = portSetting(s, keys::kVsbSerial); break;
        case PortKindUsb: port.dev = portSetting(s, keys::kLibUsbName); break;
        case PortKindFtdi: port.dev = portSetting(s, keys::kFtdiSerial); break;
        case PortKindHid: port.dev = portSetting(s, keys::kHidUsbPath); break;
        case PortKindPcan: port.dev = String::Format("%u", portSetting(s, keys::kCanPcanId)); break;
        case PortKindEthernet:
            // Writes all three parts in the order in which select splits them, as in
            // "bench;8080;12", so the memento can be assigned back.
            port.dev = portSetting(s, keys::kEthernetHost) +
                       String::Format(";%u;%u", portSetting(s, keys::kEthernetPort), portSetting(s, keys::kEthernetSerial));
            break;
        default: break;
        }
        *value = mementoOf(port);
        return hresult::S_OK;
    });
}

HRESULT ComPorts::put_SelectedPortMemento(const String& value) {
    return automationMember([&]() -> HRESULT {
        const Port port = portOfMemento(value);
        // Type -1 marks a text that gave no usable port. Nothing has been stored at this point, so
        // the old selection remains.
        if (port.type == -1) return hresult::E_INVALIDARG;
        select(port);
        return hresult::S_OK;
    });
}

HRESULT ComPorts::SelectPort(int32_t type, const String& device, int32_t* result) {
    if (!result) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        // Device and type both have to match, and the first match wins. A port that the last
        // Refresh did not list is not selected: the answer is S_OK with 0 in *result, and the
        // settings stay unchanged.
        for (const Port& port : m_ports)
            if (port.dev == device && port.type == type) {
                select(port);
                *result = 1;
                return hresult::S_OK;
            }
        *result = 0;
        return hresult::S_OK;
    });
}

HRESULT ComPorts::get_Baudrate(uint32_t* value) {
    if (!value) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        const PortUnsignedKey* key = baudKey(portSetting(store(), keys::kSelectedType));
        // Kinds without a baud rate (USB, HID, Ethernet, none) read 0.
        *value = key ? portSetting(store(), *key) : 0;
        return hresult::S_OK;
    });
}

HRESULT ComPorts::put_Baudrate(uint32_t value) {
    return automationMember([&]() -> HRESULT {
        // For a kind without a baud rate the value is dropped and the answer is still S_OK.
        if (const PortUnsignedKey* key = baudKey(portSetting(store(), keys::kSelectedType)))
            setPortSetting(store(), *key, value);
        return hresult::S_OK;
    });
}

HRESULT ComPorts::get_CanRXID(uint32_t* value) {
    if (!value) return hresult::E_INVALIDARG;
    // The mask hides the extended flag: a stored 0x20000123 reads as 0x123. Use get_CanExtendedIDs
    // to learn the format.
    return automationMember([&]() -> HRESULT {
        *value = canWord(keys::kCanRxId) & kIdentifierBits;
        return hresult::S_OK;
    });
}

HRESULT ComPorts::put_CanRXID(uint32_t value) {
    return automationMember([&]() -> HRESULT {
        // Stored whole, with no mask, so the value replaces the extended flag in bit 29 as well.
        // Setting the format after the identifiers keeps the two in step; put_CanTXID works the
        // same way.
        setPortSetting(store(), keys::kCanRxId, value);
        return hresult::S_OK;
    });
}

HRESULT ComPorts::get_CanTXID(uint32_t* value) {
    if (!value) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        *value = canWord(keys::kCanTxId) & kIdentifierBits;
        return hresult::S_OK;
    });
}

HRESULT ComPorts::put_CanTXID(uint32_t value) {
    return automationMember([&]() -> HRESULT {
        setPortSetting(store(), keys::kCanTxId, value);
        return hresult::S_OK;
    });
}

HRESULT ComPorts::get_CanExtendedIDs(int32_t* value) {
    if (!value) return hresult::E_INVALIDARG;
    // Only the transmit word is asked, though put_CanExtendedIDs sets the flag in both words.
    return automationMember([&]() -> HRESULT {
        *value = (canWord(keys::kCanTxId) & kExtendedFlag) ? 1 : 0;
        return hresult::S_OK;
    });
}

HRESULT ComPorts::put_CanExtendedIDs(int32_t value) {
    return automationMember([&]() -> HRESULT {
        // Both words change together. Going to standard, 0x38DAF110 loses the flag and bits 11 to
        // 28 and becomes 0x110; going back gives 0x20000110, as the cleared bits are not kept
        // anywhere.
        for (const PortCanIdKey* key : {&keys::kCanTxId, &keys::kCanRxId}) {
            uint32_t word = canWord(*key);
            // A standard identifier keeps its low 11 bits (and bits 30, 31).
            word = value ? (word | kExtendedFlag) : (word & ~(kExtendedFlag | 0x1FFFF800u));
            setPortSetting(store(), *key, word);
        }
        return hresult::S_OK;
    });
}

HRESULT ComPorts::get_EthernetTimeoutAdjust(uint32_t* value) {
    if (!value) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        *value = uint32_t(portSetting(store(), keys::kEthernetTimeoutAdjust));
        return hresult::S_OK;
    });
}

HRESULT ComPorts::put_EthernetTimeoutAdjust(uint32_t value) {
    return automationMember([&]() -> HRESULT {
        // The setting is signed while the property is unsigned. A client passes -5 as 0xFFFFFFFB,
        // and the getter returns the same bits.
        setPortSetting(store(), keys::kEthernetTimeoutAdjust, int32_t(value));
        return hresult::S_OK;
    });
}

const DispatchTable<ComPorts>& ComPorts::dispatchTable() {
    using C = ComPorts;
    // Built once, on the first call. Each property from 9 to 13 binds its getter and setter to one
    // id, as 7 does, so the dispatch kind tells them apart.
    static const DispatchTable<C> table = {
        bind(1, kMethod, &C::Refresh),
        bind(2, kGet, &C::get_Length),
        bind(3, kMethod, &C::GetPortName),
        bind(4, kMethod, &C::GetPortType),
        bind(5, kMethod, &C::GetPortMemento),
        bind(6, kMethod, &C::GetPortDevice),
        bind(7, kGet, &C::get_SelectedPortMemento),
        bind(7, kPut, &C::put_SelectedPortMemento),
        bind(8, kMethod, &C::SelectPort),
        bind(9, kGet, &C::get_Baudrate),
        bind(9, kPut, &C::put_Baudrate),
        bind(10, kGet, &C::get_CanRXID),
        bind(10, kPut, &C::put_CanRXID),
        bind(11, kGet, &C::get_CanTXID),
        bind(11, kPut, &C::put_CanTXID),
        bind(12, kGet, &C::get_CanExtendedIDs),
        bind(12, kPut, &C::put_CanExtendedIDs),
        bind(13, kGet, &C::get_EthernetTimeoutAdjust),
        bind(13, kPut, &C::put_EthernetTimeoutAdjust),
    };
    return table;
}

}  // namespace vorn::automation
