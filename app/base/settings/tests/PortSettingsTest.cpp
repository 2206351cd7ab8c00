#include "app/base/settings/PortSettings.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/Settings.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using vorn::String;
using vorn::Variant;
namespace keys = vorn::port_keys;

namespace {

// Keeps the log lines a test writes, and takes the logger down after it.
class LogCapture {
public:
    LogCapture() {
        auto policy = std::make_unique<Policy>(m_lines, m_mutex);
        vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(std::move(policy)));
    }
    ~LogCapture() { vorn::logging::Logger::install(nullptr); }

    // The lines whose text after the level ends with text.
    std::vector<std::string> matching(const std::string& level, const std::string& text) const {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> found;
        for (const std::string& line : m_lines) {
            const auto at = line.find("<" + level + "> :");
            if (at != std::string::npos && line.find(text, at) != std::string::npos) found.push_back(line);
        }
        return found;
    }
    std::size_t count(const std::string& text) const {
        std::lock_guard lock(m_mutex);
        std::size_t n = 0;
        for (const std::string& line : m_lines) n += line.find(text) != std::string::npos;
        return n;
    }

private:
    class Policy : public vorn::logging::LoggerPolicy {
    public:
        Policy(std::vector<std::string>& lines, std::mutex& mutex) : m_lines(lines), m_mutex(mutex) {}
        void write(const std::string& line) override {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        }
        void flush() override {}

    private:
        std::vector<std::string>& m_lines;
        std::mutex& m_mutex;
    };

    std::vector<std::string> m_lines;
    mutable std::mutex m_mutex;
};

// A store that remembers the order in which keys were first written.
class RecordingStore : public vorn::ISettings {
public:
    bool setValue(const String& key, const Variant& value) override {
        if (!values.count(key)) order.push_back(key);
        values[key] = value;
        return true;
    }
    Variant value(const String& key, const Variant& defaultValue) const override {
        auto it = values.find(key);
        return it != values.end() ? it->second : defaultValue;
    }
    void remove(const String& key) override { values.erase(key); }

    std::map<String, Variant> values;
    std::vector<String> order;
};

class PortSettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("HOME", folder.path().string());
        env.set("XDG_CONFIG_HOME", (folder.path() / "config").string());
        env.set("XDG_DATA_HOME", (folder.path() / "data").string());
    }

    // A settings file whose user-settings element holds body.
    String writeUserSettings(const std::string& name, const std::string& body) {
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                 "<user_settings>" + body + "</user_settings>\n";
        folder.put(name, text);
        return vorn::fromFsPath(folder.path() / name);
    }

    // One loading pass over the file's user-settings element, as the store's
    // load runs it.
    static void migrate(const String& path, vorn::ISettings& store) {
        vorn::ArchiveXml archive(path, vorn::Archive::Load);
        vorn::ArchiveElement element(archive, L"user_settings");
        ASSERT_TRUE(element.entered());
        vorn::migrateLegacyPortSettings(archive, store);
    }

    vorn::testing_support::TempFolder folder{"calvix-port-settings"};
    vorn::testing_support::ScopedEnvironment env;
};

uint32_t storedUnsigned(const RecordingStore& store, const wchar_t* key) {
    return store.values.at(String(key)).toUInt();
}

String storedText(const RecordingStore& store, const wchar_t* key) { return store.values.at(String(key)).toString(); }

}  // namespace

TEST(PortKinds, NameTableBothWaysIgnoringCase) {
    const std::vector<std::pair<int, const char*>> table{
        {0, "COM"},       {1, "VSB"},       {2, "USB"},      {3, "Simulator"}, {4, "FTDI"},     {5, "HID"},
        {6, "PCAN"},      {7, "Ethernet"},  {8, "ZeravidCAN"}, {9, "DebugCAN"}, {10, "XcpCAN"}, {11, "KvaserCAN"},
        {12, "vCAN_UDP"}, {13, "XcpTCP"},   {14, "XcpUDP"},  {15, "VectorCAN"},
    };
    for (const auto& [number, name] : table) {
        SCOPED_TRACE(name);
        EXPECT_EQ(String(name), vorn::portKindName(number));
        EXPECT_EQ(number, vorn::portKindFromName(String(name)));
        EXPECT_EQ(number, vorn::portKindFromName(vorn::toLower(String(name))));
        EXPECT_EQ(number, vorn::portKindFromName(String(name).Upper()));
    }
    for (int unknown : {-1, -2, 16, 100}) EXPECT_EQ(String(), vorn::portKindName(unknown)) << unknown;
    for (const char* unknown : {"", "COM2", " VSB", "Sim", "-1", "1"})
        EXPECT_EQ(-1, vorn::portKindFromName(String(unknown))) << unknown;
}

TEST(PortKinds, KindKeysReadStoredNamesAndMinusOneOtherwise) {
    RecordingStore store;
    EXPECT_EQ(-1, vorn::portSetting(store, keys::kSelectedType)) << "absent";
    const std::vector<std::pair<Variant, int>> cases{
        {Variant(String("VSB")), 1},   {Variant(String("vsb")), 1}, {Variant(String("kvasercan")), 11},
        {Variant(String("Serial")), -1}, {Variant(String("")), -1}, {Variant(int32_t(1)), -1},
    };
    for (const auto& [stored, kind] : cases) {
        store.setValue(String(keys::kSelectedType.name), stored);
        EXPECT_EQ(kind, vorn::portSetting(store, keys::kSelectedType)) << stored.toString();
    }
    vorn::setPortSetting(store, keys::kCanType, vorn::PortKindVectorCan);
    EXPECT_EQ(String("VectorCAN"), store.values.at(String("port/can/type")).toString());
    vorn::setPortSetting(store, keys::kCanType, 42);
    EXPECT_EQ(String(), store.values.at(String("port/can/type")).toString());
}

TEST(PortKeys, AbsentKeysReadTheirTableDefaults) {
    RecordingStore store;
    using vorn::portSetting;
    EXPECT_TRUE(portSetting(store, keys::kShowBasic));
    EXPECT_TRUE(portSetting(store, keys::kHotplug));
    EXPECT_TRUE(portSetting(store, keys::kPulseRts));
    EXPECT_FALSE(portSetting(store, keys::kTimeoutMultiplierEnable));
    EXPECT_DOUBLE_EQ(1.0, portSetting(store, keys::kTimeoutMultiplier));
    EXPECT_TRUE(portSetting(store, keys::kHighBaud));
    EXPECT_FALSE(portSetting(store, keys::kHighBaudOnCom));
    EXPECT_TRUE(portSetting(store, keys::kCommsThrottling));
    EXPECT_DOUBLE_EQ(10.0, portSetting(store, keys::kFastestMeasurementRate));
    EXPECT_TRUE(portSetting(store, keys::kFindMatchingCalOnConnect));
    EXPECT_FALSE(portSetting(store, keys::kMigratedLegacy));
    EXPECT_EQ(String("COM1"), portSetting(store, keys::kComName));
    EXPECT_EQ(0u, portSetting(store, keys::kComBaud));
    EXPECT_EQ(String("99999"), portSetting(store, keys::kVsbSerial));
    EXPECT_EQ(String(), portSetting(store, keys::kFtdiSerial));
    EXPECT_EQ(-1, portSetting(store, keys::kCanType));
    EXPECT_EQ(500000u, portSetting(store, keys::kCanBitrate));
    EXPECT_EQ(0x20001B58u, portSetting(store, keys::kCanRxId));
    EXPECT_EQ(0x20001B59u, portSetting(store, keys::kCanTxId));
    EXPECT_TRUE(portSetting(store, keys::kHidePcanIsa));
    EXPECT_EQ(500000u, portSetting(store, keys::kXcpCanBitrate));
    EXPECT_EQ(0x200u, portSetting(store, keys::kXcpCanHostId));
    EXPECT_EQ(0x300u, portSetting(store, keys::kXcpCanClientId));
    EXPECT_EQ(0x100u, portSetting(store, keys::kXcpCanBroadcastId));
    EXPECT_EQ(String("127.0.0.1"), portSetting(store, keys::kEthernetHost));
    EXPECT_EQ(37373u, portSetting(store, keys::kEthernetPort));
    EXPECT_EQ(0, portSetting(store, keys::kEthernetTimeoutAdjust));
    EXPECT_EQ(String("default"), portSetting(store, keys::kEcuSimBlockSize));
    EXPECT_EQ(8192u, portSetting(store, keys::kEcuSimEepromSize));
    EXPECT_TRUE(portSetting(store, keys::kEcuSimBlockSizeValid));
    EXPECT_FALSE(portSetting(store, keys::kEcuSimFastCal));

    // A value that does not convert falls back as well.
    store.setValue(String("port/com/baud"), Variant(String("fast")));
    store.setValue(String("port/timeout_multiplier"), Variant(String("x2")));
    EXPECT_EQ(0u, portSetting(store, keys::kComBaud));
    EXPECT_DOUBLE_EQ(1.0, portSetting(store, keys::kTimeoutMultiplier));
}

TEST(PortKeys, BaudKeyOnlyForSerialVsbAndFtdi) {
    EXPECT_EQ(String("port/com/baud"), vorn::portBaudKey(vorn::PortKindCom));
    EXPECT_EQ(String("port/vsb/baud"), vorn::portBaudKey(vorn::PortKindVsb));
    EXPECT_EQ(String("port/ftdi/baud"), vorn::portBaudKey(vorn::PortKindFtdi));
    for (int kind : {-1, 2, 3, 5, 6, 7, 8, 15, 16}) EXPECT_EQ(String(), vorn::portBaudKey(kind)) << kind;
}

TEST(PortKeys, CanIdEncodingKeepsTheMaskOfItsForm) {
    struct Case {
        uint32_t id;
        bool extended;
        uint32_t word;
    };
    for (const Case& c : std::vector<Case>{{0x1234, false, 0x234},
                                           {0x7FF, false, 0x7FF},
                                           {0x20000123, false, 0x123},
                                           {7000, true, 0x20001B58},
                                           {0x3FFFFFFF, true, 0x3FFFFFFF},
                                           {0xFFFFFFFF, true, 0x3FFFFFFF},
                                           {0, true, 0x20000000}})
        EXPECT_EQ(c.word, vorn::encodePortCanId(c.id, c.extended)) << std::hex << c.id << " " << c.extended;
}

TEST_F(PortSettingsFiles, CanIdsAreWrittenInHexAndReadBack) {
    const String path = vorn::fromFsPath(folder.path() / "user_settings.xml");
    {
        vorn::Settings store;
        vorn::setPortSetting(store, keys::kCanRxId, 0x20001B58u);
        vorn::setPortSetting(store, keys::kCanTxId, 0x7E8u);
        vorn::setPortSetting(store, keys::kCanBitrate, 250000u);
        store.saveToFile(path);
    }
    const std::string text = folder.get("user_settings.xml");
    EXPECT_NE(std::string::npos, text.find("\"port/can/rxid\":0x20001B58")) << text;
    EXPECT_NE(std::string::npos, text.find("\"port/can/txid\":0x7E8")) << text;
    EXPECT_NE(std::string::npos, text.find("\"port/can/bitrate\":250000")) << text;

    vorn::Settings reloaded;
    reloaded.loadFromFile(path);
    EXPECT_EQ(0x20001B58u, vorn::portSetting(reloaded, keys::kCanRxId));
    EXPECT_EQ(0x7E8u, vorn::portSetting(reloaded, keys::kCanTxId));
    EXPECT_EQ(250000u, vorn::portSetting(reloaded, keys::kCanBitrate));
}

TEST_F(PortSettingsFiles, FileWithoutPreviousFormatOnlyMarksTheMigration) {
    LogCapture log;
    const String path = writeUserSettings("plain.xml", "<options safety_warning=\"0\"/>");
    RecordingStore store;
    migrate(path, store);
    EXPECT_EQ(std::vector<String>{String("port/migrated_legacy")}, store.order);
    EXPECT_TRUE(vorn::portSetting(store, keys::kMigratedLegacy));
    EXPECT_EQ(1u, log.matching("Info", "Migrating legacy port settings").size());

    migrate(path, store);
    EXPECT_EQ(1u, store.order.size());
    EXPECT_EQ(1u, log.matching("Info", "Already migrated legacy port settings").size());
    EXPECT_EQ(1u, log.count("Migrating legacy port settings"));
}

TEST_F(PortSettingsFiles, EmptyPortsElementWritesEveryKeyInOrderFromTheInitialRecord) {
    LogCapture log;
    RecordingStore store;
    migrate(writeUserSettings("empty.xml", "<ports/>"), store);

    const std::vector<const char*> expectedOrder{
        "port/selected_type", "port/selected_name", "port/show_basic", "port/com/name", "port/com/baud",
        "port/vsb/serial", "port/vsb/baud", "port/ftdi/serial", "port/ftdi/baud", "port/libusb/name",
        "port/hidusb/path", "port/can/pcan_id", "port/can/bitrate", "port/can/rxid", "port/can/txid",
        "port/xcp/can/type", "port/xcp/can/pcan_id", "port/xcp/can/kvaser_id", "port/xcp/can/zeravid_id",
        "port/xcp/can/bitrate", "port/xcp/can/host_id", "port/xcp/can/client_id", "port/xcp/can/broadcast_id",
        "port/xcp/can/client_block_mode", "port/xcp/can/block_mode_incremental_can_id", "port/vethernet/host",
        "port/vethernet/port", "port/vethernet/serial", "port/vethernet/name", "port/vethernet/timeout_adjust",
        "port/ecusim/ecu_name", "port/ecusim/ecu_version", "port/ecusim/name", "port/ecusim/eeprom_size",
        "port/ecusim/rom_checksum", "port/ecusim/romsec", "port/ecusim/blocksize_valid", "port/ecusim/crc16",
        "port/ecusim/fast_cal", "port/hotplug", "port/pulse_rts", "port/timeout_multiplier_enable",
        "port/timeout_multiplier", "port/find_matching_cal_on_connect2", "port/high_baud", "port/high_baud_on_com",
        "port/comms_throttling", "port/migrated_legacy",
    };
    std::vector<String> expected;
    for (const char* key : expectedOrder) expected.emplace_back(key);
    EXPECT_EQ(expected, store.order);

    EXPECT_EQ(String("XcpCAN"), storedText(store, L"port/selected_type"));
    EXPECT_EQ(38400u, storedUnsigned(store, L"port/com/baud"));
    // The absent PCAN rate code 28 is the adapter's 500 kbit/s.
    EXPECT_EQ(500000u, storedUnsigned(store, L"port/can/bitrate"));
    EXPECT_EQ(Variant::CanId, store.values.at(String("port/can/rxid")).type());
    EXPECT_EQ(0x20001B58u, storedUnsigned(store, L"port/can/rxid"));
    EXPECT_EQ(0x20001B59u, storedUnsigned(store, L"port/can/txid"));
    EXPECT_EQ(0u, storedUnsigned(store, L"port/xcp/can/bitrate"));
    EXPECT_EQ(String(), storedText(store, L"port/xcp/can/type"));
    EXPECT_EQ(String("127.0.0.1"), storedText(store, L"port/vethernet/host"));
    EXPECT_EQ(37373u, storedUnsigned(store, L"port/vethernet/port"));
    EXPECT_TRUE(store.values.at(String("port/ecusim/fast_cal")).toBool());
    EXPECT_FALSE(store.values.at(String("port/find_matching_cal_on_connect2")).toBool());
    EXPECT_TRUE(log.matching("Warning", "CAN rate code").empty());
}

TEST_F(PortSettingsFiles, PreviousFormatValuesReachTheirKeys) {
    RecordingStore store;
    migrate(writeUserSettings("full.xml",
                              "<ports enable_hotplug=\"0\" pulse_rts=\"0\" timeout_multiplier_enable=\"1\""
                              " timeout_multiplier=\"2.5\" find_matching_cal_on_connect=\"1\" enable_high_baud=\"0\""
                              " enable_high_baud_on_com=\"1\" enable_comms_throttling=\"0\" is_basic_port_page=\"1\">"
                              "<default_port type=\"pcan\" name=\"PCAN-USB 1\"/>"
                              "<com_port name=\"/dev/ttyUSB3\" baud=\"115200\"/>"
                              "<vsb_port serial=\"12345\" baud=\"57600\"/>"
                              "<ftdi_port serial=\"FT01\" baud=\"9600\"/>"
                              "<libusb_port name=\"usb-2\"/>"
                              "<pcan_port chan=\"81\" baud=\"284\" rxid=\"4660\" txid=\"1929\" ext=\"0\"/>"
                              "<shifteccan_port serial=\"Z1\" baud=\"7\" rxid=\"1\" txid=\"2\" ext=\"1\"/>"
                              "<vorncom_ethernet_port host=\"192.168.0.9\" port=\"40000\" serial=\"77\""
                              " timeout_adj=\"-3\"/>"
                              "</ports>"
                              "<ecusim name=\"Engine\" version=\"1.2\" blocksize=\"256\" eeprom_size=\"4096\""
                              " rom_checksum=\"17\" romsec=\"5\" blocksize_valid=\"0\" crc16=\"1\" fast_cal=\"0\"/>"),
            store);

    EXPECT_EQ(String("PCAN"), storedText(store, L"port/selected_type"));
    EXPECT_EQ(String("PCAN-USB 1"), storedText(store, L"port/selected_name"));
    EXPECT_TRUE(store.values.at(String("port/show_basic")).toBool());
    EXPECT_EQ(String("/dev/ttyUSB3"), storedText(store, L"port/com/name"));
    EXPECT_EQ(115200u, storedUnsigned(store, L"port/com/baud"));
    EXPECT_EQ(String("12345"), storedText(store, L"port/vsb/serial"));
    EXPECT_EQ(57600u, storedUnsigned(store, L"port/vsb/baud"));
    EXPECT_EQ(String("FT01"), storedText(store, L"port/ftdi/serial"));
    EXPECT_EQ(9600u, storedUnsigned(store, L"port/ftdi/baud"));
    EXPECT_EQ(String("usb-2"), storedText(store, L"port/libusb/name"));
    EXPECT_EQ(81u, storedUnsigned(store, L"port/can/pcan_id"));
    EXPECT_EQ(250000u, storedUnsigned(store, L"port/can/bitrate"));
    EXPECT_EQ(0x234u, storedUnsigned(store, L"port/can/rxid"));
    EXPECT_EQ(0x789u, storedUnsigned(store, L"port/can/txid"));
    EXPECT_EQ(String("192.168.0.9"), storedText(store, L"port/vethernet/host"));
    EXPECT_EQ(40000u, storedUnsigned(store, L"port/vethernet/port"));
    EXPECT_EQ(77u, storedUnsigned(store, L"port/vethernet/serial"));
    EXPECT_EQ(-3, store.values.at(String("port/vethernet/timeout_adjust")).toInt());
    EXPECT_EQ(String("Engine"), storedText(store, L"port/ecusim/ecu_name"));
    EXPECT_EQ(String("1.2"), storedText(store, L"port/ecusim/ecu_version"));
    EXPECT_EQ(String("256"), storedText(store, L"port/ecusim/name"));
    EXPECT_EQ(4096u, storedUnsigned(store, L"port/ecusim/eeprom_size"));
    EXPECT_EQ(17u, storedUnsigned(store, L"port/ecusim/rom_checksum"));
    EXPECT_EQ(5u, storedUnsigned(store, L"port/ecusim/romsec"));
    EXPECT_FALSE(store.values.at(String("port/ecusim/blocksize_valid")).toBool());
    EXPECT_TRUE(store.values.at(String("port/ecusim/crc16")).toBool());
    EXPECT_FALSE(store.values.at(String("port/ecusim/fast_cal")).toBool());
    EXPECT_FALSE(store.values.at(String("port/hotplug")).toBool());
    EXPECT_FALSE(store.values.at(String("port/pulse_rts")).toBool());
    EXPECT_TRUE(store.values.at(String("port/timeout_multiplier_enable")).toBool());
    EXPECT_DOUBLE_EQ(2.5, store.values.at(String("port/timeout_multiplier")).toDouble());
    EXPECT_TRUE(store.values.at(String("port/find_matching_cal_on_connect2")).toBool());
    EXPECT_FALSE(store.values.at(String("port/high_baud")).toBool());
    EXPECT_TRUE(store.values.at(String("port/high_baud_on_com")).toBool());
    EXPECT_FALSE(store.values.at(String("port/comms_throttling")).toBool());
    // The Zeravid channel has no key of its own.
    // The Zeravid adapter's values are read but kept nowhere.
    for (const auto& [key, value] : store.values) {
        if (key.Contains(L"zeravid")) {
            EXPECT_EQ(String("port/xcp/can/zeravid_id"), key);
        }
    }
    EXPECT_EQ(0u, storedUnsigned(store, L"port/xcp/can/zeravid_id"));
}

TEST_F(PortSettingsFiles, ExtendedIdsKeepTwentyNineBitsAndUnknownKindsMigrateAsNoPort) {
    RecordingStore store;
    migrate(writeUserSettings("ext.xml", "<ports><default_port type=\"Bluetooth\"/>"
                                         "<pcan_port rxid=\"1073741823\" txid=\"4294967295\" ext=\"1\"/></ports>"),
            store);
    EXPECT_EQ(String(), storedText(store, L"port/selected_type"));
    EXPECT_EQ(-1, vorn::portSetting(store, keys::kSelectedType));
    EXPECT_EQ(0x3FFFFFFFu, storedUnsigned(store, L"port/can/rxid"));
    EXPECT_EQ(0x3FFFFFFFu, storedUnsigned(store, L"port/can/txid"));
}

TEST_F(PortSettingsFiles, PcanRateCodesBecomeBitRates) {
    struct Case {
        const char* baudAttribute;  // empty: absent
        uint32_t bitrate;
        bool warns;
    };
    const std::vector<Case> cases{
        {"", 500000, false},     {"28", 500000, false},     {"20", 1000000, false}, {"796", 125000, false},
        {"26415", 10000, false}, {"12345", 500000, true},   {"500000", 500000, true}, {"0", 500000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baudAttribute);
        LogCapture log;
        RecordingStore store;
        const std::string attribute = *c.baudAttribute ? std::string(" baud=\"") + c.baudAttribute + "\"" : "";
        migrate(writeUserSettings("rate.xml", "<ports><pcan_port" + attribute + "/></ports>"), store);
        EXPECT_EQ(c.bitrate, storedUnsigned(store, L"port/can/bitrate"));
        const auto warnings = log.matching("Warning", "CAN rate code");
        EXPECT_EQ(c.warns ? 1u : 0u, warnings.size());
        if (c.warns && !warnings.empty()) {
            EXPECT_NE(std::string::npos, warnings.front().find(c.baudAttribute)) << warnings.front();
        }
    }
}

TEST_F(PortSettingsFiles, UnreadableNumberEndsTheReadingWithoutWritingAnything) {
    LogCapture log;
    RecordingStore store;
    const String path = writeUserSettings("bad.xml", "<ports><com_port name=\"COM4\" baud=\"fast\"/></ports>");
    EXPECT_THROW(migrate(path, store), vorn::Exception);
    EXPECT_TRUE(store.values.empty());
    // Not marked: a corrected file migrates on the next load.
    EXPECT_FALSE(vorn::portSetting(store, keys::kMigratedLegacy));
}

TEST_F(PortSettingsFiles, SavedMigrationFlagSkipsTheNextLoad) {
    LogCapture log;
    const String legacy = writeUserSettings("legacy.xml", "<ports enable_hotplug=\"0\"/>");
    const String saved = vorn::fromFsPath(folder.path() / "user_settings.xml");
    {
        vorn::Settings store;
        migrate(legacy, store);
        store.saveToFile(saved);
    }
    vorn::Settings reloaded;
    reloaded.loadFromFile(saved);
    EXPECT_FALSE(vorn::portSetting(reloaded, keys::kHotplug));
    vorn::setPortSetting(reloaded, keys::kHotplug, true);
    migrate(legacy, reloaded);
    EXPECT_TRUE(vorn::portSetting(reloaded, keys::kHotplug)) << "a second migration overwrote a later choice";
    EXPECT_EQ(1u, log.matching("Info", "Migrating legacy port settings").size());
    EXPECT_EQ(1u, log.matching("Info", "Already migrated legacy port settings").size());
}

TEST(PortMigration, SavingArchiveIsLeftAlone) {
    RecordingStore store;
    vorn::ArchiveXml archive(vorn::Archive::Save);
    vorn::ArchiveElement element(archive, L"user_settings");
    vorn::migrateLegacyPortSettings(archive, store);
    EXPECT_TRUE(store.values.empty());
}
