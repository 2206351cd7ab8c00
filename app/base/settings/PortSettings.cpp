/*
 * Reads and writes the port settings through typed keys and carries the previous archive format
 * over into the settings store. The key's type selects the portSetting() or setPortSetting()
 * overload, and with it the conversion; reads fall back to the key's default when the stored value
 * is absent or does not convert. Port kinds are stored by name, so the name table here is part of
 * the stored format. migrateLegacyPortSettings() runs once per store: it loads a
 * LegacyPortSettings from the archive, writes it out through the same keys, then sets a flag.
 * applyPortFlags() hands four of the stored switches to the comms engine.
 */
#include "app/base/settings/PortSettings.h"

#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/ports/CanPort.h"
#include "ecu/comms/ports/EthernetEndpoint.h"
#include "ecu/comms/ports/Port.h"
#include "framework/core/Archive.h"
#include "framework/core/CanId.h"
#include "framework/core/Logger.h"
#include "framework/core/Settings.h"
#include "framework/core/Variant.h"

#include <array>

namespace vorn {

// The comms engine numbers the kinds it opens the same way.
static_assert(PortKindCom == vorncom::comms::port_type::kSerial);
// These checks let a kind number pass between the settings and the engine without a translation
// table; renumbering one side alone stops the build.
static_assert(PortKindSimulator == vorncom::comms::port_type::kSimulator);
static_assert(PortKindFtdi == vorncom::comms::port_type::kFtdi);
static_assert(PortKindHid == vorncom::comms::port_type::kHid);
static_assert(PortKindPcan == vorncom::comms::port_type::kPcan);
static_assert(PortKindEthernet == vorncom::comms::port_type::kEthernet);
static_assert(PortKindZeravidCan == vorncom::comms::port_type::kZeravidCan);
// These three kinds are checked against CanPortID instead, whose type numbers they share.
static_assert(PortKindKvaserCan == CanPortID::TypeKvaser && PortKindVectorCan == CanPortID::TypeVectorXL &&
              PortKindCanUdp == CanPortID::TypeUdp);

namespace {

// Indexed by kind number, so portKindName(4) gives "FTDI". The texts are what the store and the
// previous format hold: after a renaming, a value stored under the old name reads as PortKindNone.
constexpr std::array<const wchar_t*, 16> kKindNames{
    L"COM",        L"VSB",      L"USB",    L"Simulator", L"FTDI",   L"HID",    L"PCAN",   L"Ethernet",
    L"ZeravidCAN", L"DebugCAN", L"XcpCAN", L"KvaserCAN", L"vCAN_UDP", L"XcpTCP", L"XcpUDP", L"VectorCAN",
};

constexpr uint32_t kFallbackCanBitrate = 500000;

// Present means a value of a kind that converts.
template <class T, class Convert>
T readOr(const ISettings& store, const wchar_t* key, T fallback, Convert convert) {
    // Only an absent value or a failed conversion yields the fallback. A stored false, 0 or empty
    // text that converts is returned as it is, even where the default differs.
    const Variant stored = store.value(String(key));
    if (stored.type() == Variant::Null || stored.type() == Variant::Empty) return fallback;
    bool ok = false;
    T value = convert(stored, &ok);
    return ok ? value : fallback;
}

// An absent attribute leaves kind as it was, whereas a name outside the table sets it to
// PortKindNone.
void readKindAttribute(Archive& archive, const wchar_t* name, int& kind) {
    String text;
    if (archiveStringAttribute(archive, name, text)) kind = portKindFromName(text);
}

void readUtf8Attribute(Archive& archive, const wchar_t* name, std::string& value) {
    String text;
    if (archiveStringAttribute(archive, name, text)) value = text.utf8_string();
}

void readShortAttribute(Archive& archive, const wchar_t* name, uint16_t& value) {
    // The attribute object has to stay in scope during readValue(), which reads from whatever the
    // archive has open. An absent attribute leaves the value untouched.
    ArchiveAttribute attribute(archive, String(name));
    if (attribute.exists()) archive.readValue(value);
}

}  // namespace

// A number outside 0 to 15 gives an empty string, which portKindFromName() turns back into
// PortKindNone, so "no port" survives being stored.
String portKindName(int kind) {
    if (kind < 0 || kind >= static_cast<int>(kKindNames.size())) return String();
    return String(kKindNames[static_cast<std::size_t>(kind)]);
}

// Case is ignored, so "pcan" and "PCAN" both give 6. An unknown name cannot be told from an empty
// one: both give PortKindNone.
int portKindFromName(const String& name) {
    if (name.isEmpty()) return PortKindNone;
    for (std::size_t i = 0; i < kKindNames.size(); ++i)
        if (name.CmpNoCase(kKindNames[i]) == 0) return static_cast<int>(i);
    return PortKindNone;
}

namespace port_keys {

// The engine's endpoint is the one source of these defaults. LegacyPortSettings starts from it
// too, so a host or port absent from the previous format comes out the same.
String defaultEthernetHost() { return vorncom::comms::defaultEthernetEndpoint().host; }
uint32_t defaultEthernetPort() { return vorncom::comms::defaultEthernetEndpoint().port; }

}  // namespace port_keys

// ---- typed access -------------------------------------------------------------

bool portSetting(const ISettings& store, const PortBoolKey& key) {
    return readOr(store, key.name, key.defaultValue, [](const Variant& v, bool* ok) { return v.toBool(ok); });
}

uint32_t portSetting(const ISettings& store, const PortUnsignedKey& key) {
    // The default is a call here and is made even when a stored value exists, so it should stay
    // cheap and free of side effects.
    return readOr(store, key.name, key.defaultValue(), [](const Variant& v, bool* ok) { return v.toUInt(ok); });
}

int32_t portSetting(const ISettings& store, const PortSignedKey& key) {
    return readOr(store, key.name, key.defaultValue, [](const Variant& v, bool* ok) { return v.toInt(ok); });
}

double portSetting(const ISettings& store, const PortRealKey& key) {
    return readOr(store, key.name, key.defaultValue, [](const Variant& v, bool* ok) { return v.toDouble(ok); });
}

String portSetting(const ISettings& store, const PortTextKey& key) {
    return readOr(store, key.name, key.defaultValue(), [](const Variant& v, bool* ok) { return v.toString(ok); });
}

int portSetting(const ISettings& store, const PortKindKey& key) {
    // The cast fixes T as int, the type portKindFromName() returns. An unrecognised name counts as
    // converted and still ends as PortKindNone.
    return readOr(store, key.name, static_cast<int>(PortKindNone),
                  [](const Variant& v, bool* ok) { return portKindFromName(v.toString(ok)); });
}

uint32_t portSetting(const ISettings& store, const PortCanIdKey& key) {
    return readOr(store, key.name, key.defaultValue, [](const Variant& v, bool* ok) { return v.toUInt(ok); });
}

void setPortSetting(ISettings& store, const PortBoolKey& key, bool value) {
    store.setValue(String(key.name), Variant(value));
}

void setPortSetting(ISettings& store, const PortUnsignedKey& key, uint32_t value) {
    store.setValue(String(key.name), Variant(value));
}

void setPortSetting(ISettings& store, const PortSignedKey& key, int32_t value) {
    store.setValue(String(key.name), Variant(value));
}

void setPortSetting(ISettings& store, const PortRealKey& key, double value) {
    store.setValue(String(key.name), Variant(value));
}

void setPortSetting(ISettings& store, const PortTextKey& key, const String& value) {
    store.setValue(String(key.name), Variant(value));
}

// Writes the name, not the number, so the stored value does not depend on the numbering. A kind
// outside the table is written as an empty string.
void setPortSetting(ISettings& store, const PortKindKey& key, int kind) {
    store.setValue(String(key.name), Variant(portKindName(kind)));
}

// Stored as a CanId, not as a plain number, while the matching read takes it back with toUInt().
// For a raw identifier, encodePortCanId() comes first.
void setPortSetting(ISettings& store, const PortCanIdKey& key, uint32_t value) {
    store.setValue(String(key.name), Variant(CanId(value)));
}

// Only the COM, VSB and FTDI kinds have a baud key. Other kinds get an empty string, which the
// caller must check before using it as a key.
String portBaudKey(int kind) {
    switch (kind) {
    case PortKindCom: return String(port_keys::kComBaud.name);
    case PortKindVsb: return String(port_keys::kVsbBaud.name);
    case PortKindFtdi: return String(port_keys::kFtdiBaud.name);
    default: return String();
    }
}

// Puts the standard or extended choice into the number itself. writeTo() stores no separate flag
// for it, so an identifier written without this step would lose the distinction.
uint32_t encodePortCanId(uint32_t id, bool extended) {
    const CanIdFormat plain;
    return extended ? plain.extendedCanIdFromNumber(id) : plain.standardCanIdFromNumber(id);
}

uint32_t legacyCanBitrate(uint32_t rateCode) {
    // The table is searched by signed code. Without this test a large value would turn negative in
    // the cast, 0xFFFFFFFF becoming -1, and be looked up as that. Such codes take the same path as
    // unknown ones: a warning and 500000 bit/s.
    if (rateCode <= 0x7FFFFFFFu) {
        if (const CanRateCode* row = canRateOfCode(pcanRateTable(), static_cast<int32_t>(rateCode)))
            return static_cast<uint32_t>(row->rate);
    }
    logging::warning(String("Unknown CAN rate code %0 in the previous port settings; using %1 bit/s")
                         .arg(rateCode)
                         .arg(kFallbackCanBitrate));
    return kFallbackCanBitrate;
}

// ---- the previous format --------------------------------------------------------

LegacyPortSettings::LegacyPortSettings()
    : ethernetHost(vorncom::comms::defaultEthernetEndpoint().host.utf8_string()), ethernetPort(vorncom::comms::defaultEthernetEndpoint().port) {}

// Loads only; when saving it does nothing. Absent elements and attributes leave the fields at
// their initial values, and found records whether either section was there at all. The element and
// attribute names are those of the existing archives and must stay as they are, even where they
// differ from the field names.
void LegacyPortSettings::serialize(Archive& archive) {
    if (!archive.isLoading()) return;
    if (ArchiveElement ports{archive, L"ports"}) {
        found = true;
        archiveBoolAttribute(archive, L"enable_hotplug", hotplug);
        archiveBoolAttribute(archive, L"pulse_rts", pulseRts);
        archiveBoolAttribute(archive, L"timeout_multiplier_enable", timeoutMultiplierEnabled);
        archiveDoubleAttribute(archive, L"timeout_multiplier", timeoutMultiplier);
        archiveBoolAttribute(archive, L"find_matching_cal_on_connect", findMatchingCalOnConnect);
        archiveBoolAttribute(archive, L"enable_high_baud", highBaud);
        archiveBoolAttribute(archive, L"enable_high_baud_on_com", highBaudOnCom);
        archiveBoolAttribute(archive, L"enable_comms_throttling", commsThrottling);
        archiveBoolAttribute(archive, L"is_basic_port_page", basicPageShown);
        // Each element is opened in its own if, so it closes before the next sibling is looked up
        // under "ports".
        if (ArchiveElement element{archive, L"default_port"}) {
            readKindAttribute(archive, L"type", selectedKind);
            archiveStringAttribute(archive, L"name", selectedName);
        }
        if (ArchiveElement element{archive, L"com_port"}) {
            archiveStringAttribute(archive, L"name", comName);
            archiveUnsignedAttribute(archive, L"baud", comBaud);
        }
        if (ArchiveElement element{archive, L"vsb_port"}) {
            archiveStringAttribute(archive, L"serial", vsbSerial);
            archiveUnsignedAttribute(archive, L"baud", vsbBaud);
        }
        if (ArchiveElement element{archive, L"ftdi_port"}) {
            archiveStringAttribute(archive, L"serial", ftdiSerial);
            archiveUnsignedAttribute(archive, L"baud", ftdiBaud);
        }
        if (ArchiveElement element{archive, L"libusb_port"}) archiveStringAttribute(archive, L"name", libUsbName);
        if (ArchiveElement element{archive, L"pcan_port"}) {
            archiveUnsignedAttribute(archive, L"chan", pcanChannel);
            archiveUnsignedAttribute(archive, L"baud", pcanBaud);
            archiveUnsignedAttribute(archive, L"rxid", pcanRxId);
            archiveUnsignedAttribute(archive, L"txid", pcanTxId);
            archiveBoolAttribute(archive, L"ext", pcanExtended);
        }
        if (ArchiveElement element{archive, L"shifteccan_port"}) {
            archiveStringAttribute(archive, L"serial", zeravidSerial);
            archiveUnsignedAttribute(archive, L"baud", zeravidBaud);
            archiveUnsignedAttribute(archive, L"rxid", zeravidRxId);
            archiveUnsignedAttribute(archive, L"txid", zeravidTxId);
            archiveBoolAttribute(archive, L"ext", zeravidExtended);
        }
        if (ArchiveElement element{archive, L"vorncom_ethernet_port"}) {
            readUtf8Attribute(archive, L"host", ethernetHost);
            readShortAttribute(archive, L"port", ethernetPort);
            archiveUnsignedAttribute(archive, L"serial", ethernetSerial);
            archiveIntAttribute(archive, L"timeout_adj", ethernetTimeoutAdjust);
        }
    }
    // A sibling of "ports", not a child, hence opened after that element has closed. This section
    // alone is enough to set found.
    if (ArchiveElement ecusim{archive, L"ecusim"}) {
        found = true;
        archiveStringAttribute(archive, L"name", simEcuName);
        archiveStringAttribute(archive, L"version", simEcuVersion);
        archiveStringAttribute(archive, L"blocksize", simBlockSize);
        archiveIntAttribute(archive, L"eeprom_size", simEepromSize);
        archiveIntAttribute(archive, L"rom_checksum", simRomChecksum);
        archiveIntAttribute(archive, L"romsec", simRomSecurity);
        archiveBoolAttribute(archive, L"blocksize_valid", simBlockSizeValid);
        archiveBoolAttribute(archive, L"crc16", simCrc16);
        archiveBoolAttribute(archive, L"fast_cal", simFastCal);
    }
}

void LegacyPortSettings::writeTo(ISettings& store) const {
    // With neither section present the store stays untouched and reads go on using the key
    // defaults. Otherwise every field below is written, including those the archive lacked,
    // replacing what the store held under those keys.
    if (!found) return;
    using namespace port_keys;
    setPortSetting(store, kSelectedType, selectedKind);
    setPortSetting(store, kSelectedName, selectedName);
    setPortSetting(store, kShowBasic, basicPageShown);
    setPortSetting(store, kComName, comName);
    setPortSetting(store, kComBaud, comBaud);
    setPortSetting(store, kVsbSerial, vsbSerial);
    setPortSetting(store, kVsbBaud, vsbBaud);
    setPortSetting(store, kFtdiSerial, ftdiSerial);
    setPortSetting(store, kFtdiBaud, ftdiBaud);
    setPortSetting(store, kLibUsbName, libUsbName);
    setPortSetting(store, kHidUsbPath, hidPath);
    setPortSetting(store, kCanPcanId, pcanChannel);
    // The previous format kept the adapter's rate code; the key holds bit/s.
    setPortSetting(store, kCanBitrate, legacyCanBitrate(pcanBaud));
    // pcanExtended applies to both identifiers and reaches the store only through this encoding.
    setPortSetting(store, kCanRxId, encodePortCanId(pcanRxId, pcanExtended));
    setPortSetting(store, kCanTxId, encodePortCanId(pcanTxId, pcanExtended));
    // serialize() reads none of the xcp fields, so a migration writes their initial values.
    setPortSetting(store, kXcpCanType, xcpKind);
    setPortSetting(store, kXcpCanPcanId, xcpPcanChannel);
    setPortSetting(store, kXcpCanKvaserId, xcpKvaserChannel);
    setPortSetting(store, kXcpCanZeravidId, xcpZeravidChannel);
    setPortSetting(store, kXcpCanBitrate, xcpBitrate);
    setPortSetting(store, kXcpCanHostId, xcpHostId);
    setPortSetting(store, kXcpCanClientId, xcpClientId);
    setPortSetting(store, kXcpCanBroadcastId, xcpBroadcastId);
    setPortSetting(store, kXcpCanClientBlockMode, xcpClientBlockMode);
    setPortSetting(store, kXcpCanBlockModeIncrementalCanId, xcpBlockModeIncrementalCanId);
    setPortSetting(store, kEthernetHost, String::FromUTF8(ethernetHost.c_str()));
    setPortSetting(store, kEthernetPort, static_cast<uint32_t>(ethernetPort));
    setPortSetting(store, kEthernetSerial, ethernetSerial);
    setPortSetting(store, kEthernetName, ethernetName);
    setPortSetting(store, kEthernetTimeoutAdjust, ethernetTimeoutAdjust);
    setPortSetting(store, kEcuSimEcuName, simEcuName);
    setPortSetting(store, kEcuSimEcuVersion, simEcuVersion);
    setPortSetting(store, kEcuSimBlockSize, simBlockSize);
    // The three simulator numbers are loaded as signed but their keys are unsigned, so a negative
    // one wraps: -1 is stored as 4294967295.
    setPortSetting(store, kEcuSimEepromSize, static_cast<uint32_t>(simEepromSize));
    setPortSetting(store, kEcuSimRomChecksum, static_cast<uint32_t>(simRomChecksum));
    setPortSetting(store, kEcuSimRomSecurity, static_cast<uint32_t>(simRomSecurity));
    setPortSetting(store, kEcuSimBlockSizeValid, simBlockSizeValid);
    setPortSetting(store, kEcuSimCrc16, simCrc16);
    setPortSetting(store, kEcuSimFastCal, simFastCal);
    setPortSetting(store, kHotplug, hotplug);
    setPortSetting(store, kPulseRts, pulseRts);
    setPortSetting(store, kTimeoutMultiplierEnable, timeoutMultiplierEnabled);
    setPortSetting(store, kTimeoutMultiplier, timeoutMultiplier);
    setPortSetting(store, kFindMatchingCalOnConnect, findMatchingCalOnConnect);
    setPortSetting(store, kHighBaud, highBaud);
    setPortSetting(store, kHighBaudOnCom, highBaudOnCom);
    setPortSetting(store, kCommsThrottling, commsThrottling);
}

// Needs the archive positioned where "ports" and "ecusim" are direct children. A saving archive
// returns before the flag is looked at, so saving cannot mark the store as migrated.
void migrateLegacyPortSettings(Archive& archive, ISettings& store) {
    if (!archive.isLoading()) return;
    if (portSetting(store, port_keys::kMigratedLegacy)) {
        logging::info(String("Already migrated legacy port settings"));
        return;
    }
    logging::info(String("Migrating legacy port settings"));
    LegacyPortSettings legacy;
    legacy.serialize(archive);
    legacy.writeTo(store);
    // Set last, so that an exception during the load or the writing leaves the flag unset and the
    // next load tries again. It is also set when nothing was found, which ends the search for
    // good.
    setPortSetting(store, port_keys::kMigratedLegacy, true);
}

// The engine gets the values as they are at the time of the call; after changing one of these four
// keys, call this again for it to take effect. The setters are static, so the flags belong to no
// single port.
void applyPortFlags(const ISettings& store) {
    using namespace port_keys;
    vorncom::CommsApi::setHotplug(portSetting(store, kHotplug));
    vorncom::CommsApi::setHighBaud(portSetting(store, kHighBaud));
    vorncom::CommsApi::setHighBaudOnCom(portSetting(store, kHighBaudOnCom));
    vorncom::CommsApi::setCommsThrottling(portSetting(store, kCommsThrottling));
}

}  // namespace vorn
