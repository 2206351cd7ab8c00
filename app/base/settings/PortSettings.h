#pragma once
// The comms port settings: flat keys under "port/" in the user settings
// store, each with its value kind and the one default that every reader
// passes, the text form of a port kind, and the one-time move of the
// previous format (the "ports" and "ecusim" elements) into those keys.
//
// Callers read and write these keys only through portSetting and
// setPortSetting with the constants below, so a key's default lives in one
// place.

#include "framework/core/String.h"

#include <cstdint>
#include <string>

namespace vorn {

class Archive;
class ISettings;

// A port kind is a number; the store keeps its name.
enum PortKind : int {
    PortKindNone = -1,
    PortKindCom = 0,
    PortKindVsb = 1,
    PortKindUsb = 2,
    PortKindSimulator = 3,
    PortKindFtdi = 4,
    PortKindHid = 5,
    PortKindPcan = 6,
    PortKindEthernet = 7,
    PortKindZeravidCan = 8,
    PortKindDebugCan = 9,
    PortKindXcpCan = 10,
    PortKindKvaserCan = 11,
    PortKindCanUdp = 12,
    PortKindXcpTcp = 13,
    PortKindXcpUdp = 14,
    PortKindVectorCan = 15,
};

// The empty text for a number not in the table.
String portKindName(int kind);
// Case is ignored; a text not in the table gives -1.
int portKindFromName(const String& name);

// ---- keys -------------------------------------------------------------------
// One descriptor type per value kind. Text and unsigned keys may take their
// default from a record that lives elsewhere (the default Ethernet endpoint).

struct PortBoolKey {
    const wchar_t* name;
    bool defaultValue;
};

struct PortUnsignedKey {
    const wchar_t* name;
    uint32_t defaultNumber = 0;
    uint32_t (*defaultFrom)() = nullptr;
    uint32_t defaultValue() const { return defaultFrom ? defaultFrom() : defaultNumber; }
};

struct PortSignedKey {
    const wchar_t* name;
    int32_t defaultValue;
};

struct PortRealKey {
    const wchar_t* name;
    double defaultValue;
};

struct PortTextKey {
    const wchar_t* name;
    const wchar_t* defaultText = L"";
    String (*defaultFrom)() = nullptr;
    String defaultValue() const { return defaultFrom ? defaultFrom() : String(defaultText); }
};

// Stored as the kind's name; absent or unknown reads as -1.
struct PortKindKey {
    const wchar_t* name;
};

// An identifier word: bit 29 marks a 29-bit extended identifier in bits
// 0-28, clear an 11-bit standard one. Written as "0x" and hex digits.
struct PortCanIdKey {
    const wchar_t* name;
    uint32_t defaultValue;
};

namespace port_keys {

String defaultEthernetHost();
uint32_t defaultEthernetPort();

// Selection and comms options.
inline constexpr PortKindKey kSelectedType{L"port/selected_type"};
inline constexpr PortTextKey kSelectedName{L"port/selected_name"};
inline constexpr PortBoolKey kShowBasic{L"port/show_basic", true};
inline constexpr PortBoolKey kHotplug{L"port/hotplug", true};
inline constexpr PortBoolKey kPulseRts{L"port/pulse_rts", true};
inline constexpr PortBoolKey kTimeoutMultiplierEnable{L"port/timeout_multiplier_enable", false};
inline constexpr PortRealKey kTimeoutMultiplier{L"port/timeout_multiplier", 1.0};
inline constexpr PortBoolKey kHighBaud{L"port/high_baud", true};
inline constexpr PortBoolKey kHighBaudOnCom{L"port/high_baud_on_com", false};
inline constexpr PortBoolKey kCommsThrottling{L"port/comms_throttling", true};
inline constexpr PortRealKey kFastestMeasurementRate{L"port/fastest_measurement_rate", 10.0};
inline constexpr PortBoolKey kFindMatchingCalOnConnect{L"port/find_matching_cal_on_connect2", true};
inline constexpr PortBoolKey kMigratedLegacy{L"port/migrated_legacy", false};

// Serial, VSB, FTDI and USB ports.
inline constexpr PortTextKey kComName{L"port/com/name", L"COM1"};
inline constexpr PortUnsignedKey kComBaud{L"port/com/baud", 0};
inline constexpr PortTextKey kVsbSerial{L"port/vsb/serial", L"99999"};
inline constexpr PortUnsignedKey kVsbBaud{L"port/vsb/baud", 0};
inline constexpr PortTextKey kFtdiSerial{L"port/ftdi/serial"};
inline constexpr PortUnsignedKey kFtdiBaud{L"port/ftdi/baud", 0};
inline constexpr PortTextKey kLibUsbName{L"port/libusb/name"};
inline constexpr PortTextKey kHidUsbPath{L"port/hidusb/path"};

// CAN channels.
inline constexpr PortKindKey kCanType{L"port/can/type"};
inline constexpr PortUnsignedKey kCanPcanId{L"port/can/pcan_id", 0};
inline constexpr PortUnsignedKey kCanKvaserId{L"port/can/kvaser_id", 0};
inline constexpr PortUnsignedKey kCanVectorId{L"port/can/vector_id", 0};
inline constexpr PortUnsignedKey kCanZeravidId{L"port/can/zeravid_id", 0};
inline constexpr PortUnsignedKey kCanBitrate{L"port/can/bitrate", 500000};
inline constexpr PortCanIdKey kCanRxId{L"port/can/rxid", 0x20001B58u};
inline constexpr PortCanIdKey kCanTxId{L"port/can/txid", 0x20001B59u};
inline constexpr PortBoolKey kHidePcanIsa{L"port/hide_pcan_isa", true};
inline constexpr PortBoolKey kHideKvaserVirtual{L"port/hide_kvaser_virtual", true};
inline constexpr PortBoolKey kHideVectorVirtual{L"port/hide_vector_virtual", true};

// XCP over CAN: carried over from the previous format only.
inline constexpr PortKindKey kXcpCanType{L"port/xcp/can/type"};
inline constexpr PortUnsignedKey kXcpCanPcanId{L"port/xcp/can/pcan_id", 0};
inline constexpr PortUnsignedKey kXcpCanKvaserId{L"port/xcp/can/kvaser_id", 0};
inline constexpr PortUnsignedKey kXcpCanZeravidId{L"port/xcp/can/zeravid_id", 0};
inline constexpr PortUnsignedKey kXcpCanBitrate{L"port/xcp/can/bitrate", 500000};
inline constexpr PortCanIdKey kXcpCanHostId{L"port/xcp/can/host_id", 0x200};
inline constexpr PortCanIdKey kXcpCanClientId{L"port/xcp/can/client_id", 0x300};
inline constexpr PortCanIdKey kXcpCanBroadcastId{L"port/xcp/can/broadcast_id", 0x100};
inline constexpr PortBoolKey kXcpCanClientBlockMode{L"port/xcp/can/client_block_mode", false};
inline constexpr PortBoolKey kXcpCanBlockModeIncrementalCanId{L"port/xcp/can/block_mode_incremental_can_id", false};

// Ethernet ECU link.
inline constexpr PortTextKey kEthernetHost{L"port/vethernet/host", L"", &defaultEthernetHost};
inline constexpr PortUnsignedKey kEthernetPort{L"port/vethernet/port", 0, &defaultEthernetPort};
inline constexpr PortUnsignedKey kEthernetSerial{L"port/vethernet/serial", 0};
inline constexpr PortTextKey kEthernetName{L"port/vethernet/name"};
inline constexpr PortSignedKey kEthernetTimeoutAdjust{L"port/vethernet/timeout_adjust", 0};

// ECU simulator.
inline constexpr PortTextKey kEcuSimEcuName{L"port/ecusim/ecu_name"};
inline constexpr PortTextKey kEcuSimEcuVersion{L"port/ecusim/ecu_version"};
// The programming block size: "default", "64", "128", "256" or "512".
inline constexpr PortTextKey kEcuSimBlockSize{L"port/ecusim/name", L"default"};
inline constexpr PortUnsignedKey kEcuSimEepromSize{L"port/ecusim/eeprom_size", 8192};
inline constexpr PortUnsignedKey kEcuSimRomChecksum{L"port/ecusim/rom_checksum", 0};
inline constexpr PortUnsignedKey kEcuSimRomSecurity{L"port/ecusim/romsec", 0};
inline constexpr PortBoolKey kEcuSimBlockSizeValid{L"port/ecusim/blocksize_valid", true};
inline constexpr PortBoolKey kEcuSimCrc16{L"port/ecusim/crc16", false};
inline constexpr PortBoolKey kEcuSimFastCal{L"port/ecusim/fast_cal", false};

}  // namespace port_keys

// ---- typed access -------------------------------------------------------------
// An absent key, or a value that does not convert, reads as the key's default.

bool portSetting(const ISettings& store, const PortBoolKey& key);
uint32_t portSetting(const ISettings& store, const PortUnsignedKey& key);
int32_t portSetting(const ISettings& store, const PortSignedKey& key);
double portSetting(const ISettings& store, const PortRealKey& key);
String portSetting(const ISettings& store, const PortTextKey& key);
int portSetting(const ISettings& store, const PortKindKey& key);
uint32_t portSetting(const ISettings& store, const PortCanIdKey& key);

void setPortSetting(ISettings& store, const PortBoolKey& key, bool value);
void setPortSetting(ISettings& store, const PortUnsignedKey& key, uint32_t value);
void setPortSetting(ISettings& store, const PortSignedKey& key, int32_t value);
void setPortSetting(ISettings& store, const PortRealKey& key, double value);
void setPortSetting(ISettings& store, const PortTextKey& key, const String& value);
void setPortSetting(ISettings& store, const PortKindKey& key, int kind);
void setPortSetting(ISettings& store, const PortCanIdKey& key, uint32_t value);

// The key that holds the baud rate of a kind: COM, VSB and FTDI have one;
// the empty text for the others, which store no baud rate.
String portBaudKey(int kind);

// The identifier word of a stored id: extended keeps 29 bits and sets bit
// 29, standard keeps 11 bits.
uint32_t encodePortCanId(uint32_t id, bool extended);

// ---- the previous format --------------------------------------------------------

// The port values of the previous settings format, with the values they hold
// when the file does not give them.
class LegacyPortSettings {
public:
    LegacyPortSettings();

    // Reads "ports" and "ecusim" below the archive's current element (the
    // user-settings element). An attribute that does not parse throws the
    // archive's conversion error.
    void serialize(Archive& archive);
    // Writes the flat keys, in a fixed order; nothing unless found.
    void writeTo(ISettings& store) const;

    bool found = false;
    int selectedKind = PortKindXcpCan;
    bool basicPageShown = false;
    String comName{L"COM1"};
    uint32_t comBaud = 38400;
    String vsbSerial{L"99999"};
    uint32_t vsbBaud = 38400;
    String ftdiSerial;
    uint32_t ftdiBaud = 38400;
    String libUsbName;
    String hidPath;
    uint32_t pcanChannel = 0;
    // An adapter rate code (0x1C is 500 kbit/s), not bits per second.
    uint32_t pcanBaud = 28;
    uint32_t pcanRxId = 7000;
    uint32_t pcanTxId = 7001;
    bool pcanExtended = true;
    int xcpKind = PortKindNone;
    uint32_t xcpPcanChannel = 0;
    uint32_t xcpKvaserChannel = 0;
    uint32_t xcpZeravidChannel = 0;
    uint32_t xcpBitrate = 0;
    uint32_t xcpHostId = 0;
    uint32_t xcpClientId = 0;
    uint32_t xcpBroadcastId = 0;
    bool xcpClientBlockMode = false;
    bool xcpBlockModeIncrementalCanId = false;
    String zeravidSerial;
    uint32_t zeravidBaud = 3;
    uint32_t zeravidRxId = 0x401;
    uint32_t zeravidTxId = 0x400;
    bool zeravidExtended = false;
    std::string ethernetHost;  // UTF-8; the default endpoint's
    uint16_t ethernetPort;
    uint32_t ethernetSerial = 0;
    String ethernetName;
    int32_t ethernetTimeoutAdjust = 0;
    String selectedName;
    String simEcuName;
    String simEcuVersion;
    String simBlockSize{L"default"};
    int32_t simEepromSize = 8192;
    int32_t simRomChecksum = 0;
    int32_t simRomSecurity = 0;
    bool simBlockSizeValid = true;
    bool simCrc16 = false;
    bool simFastCal = true;
    bool hotplug = true;
    bool pulseRts = true;
    bool timeoutMultiplierEnabled = false;
    double timeoutMultiplier = 1.0;
    bool findMatchingCalOnConnect = false;
    bool highBaud = true;
    bool highBaudOnCom = false;
    bool commsThrottling = true;
};

// The bit rate of a previous-format PCAN rate code; 500000, with a warning
// in the log, for a code the PCAN rate table does not hold.
uint32_t legacyCanBitrate(uint32_t rateCode);

// One step of loading the user-settings element: unless "port/migrated_legacy"
// is already set, reads the previous format into the flat keys and sets it.
// Logs which of the two happened. Does nothing while the archive saves.
void migrateLegacyPortSettings(Archive& archive, ISettings& store);

// The comms layer's process-wide port flags (hot-plugging, the high baud
// rates, comms throttling) from a store's port keys.
void applyPortFlags(const ISettings& store);

}  // namespace vorn
