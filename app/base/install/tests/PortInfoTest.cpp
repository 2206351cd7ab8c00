// The port records: what each kind writes as the selected port, whether it
// recognises itself in a store read back from its file, which ports stay out
// of the list, the names they show and their CAN identities.

#include "app/base/install/PortInfo.h"

#include "app/base/settings/PortSettings.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvcore {
namespace {

using vorn::String;
using vorn::testing_support::TempFolder;

struct KindCase {
    const char* kind;
    std::function<PortInfoPtr()> make;
    std::function<PortInfoPtr()> sibling;  // same kind, another device
    std::vector<std::pair<const wchar_t*, const char*>> written;
};

std::vector<KindCase> kindCases() {
    vorn::FtdiDeviceInfo ftdi{0, String("FT232R USB UART"), "A10K3X"};
    vorn::FtdiDeviceInfo ftdi2{1, String("FT232R USB UART"), "B20"};
    vorn::LibUsbDevice usb;
    usb.productName = String("QV Interface");
    vorn::LibUsbDevice usb2;
    usb2.productName = String("QV Interface 2");
    return {
        {"COM", [] { return PortInfoPtr(new PortInfoCOM(String("ttyUSB0"), String("FT232R USB UART (ttyUSB0)"))); },
         [] { return PortInfoPtr(new PortInfoCOM(String("ttyUSB1"), String("FT232R USB UART (ttyUSB1)"))); },
         {{L"port/selected_type", "COM"}, {L"port/com/name", "ttyUSB0"}}},
        {"VSB", [] { return PortInfoPtr(new PortInfoVSB(String("12345"))); },
         [] { return PortInfoPtr(new PortInfoVSB(String("99999"))); },
         {{L"port/selected_type", "VSB"}, {L"port/vsb/serial", "12345"}}},
        {"USB", [usb] { return PortInfoPtr(new PortInfoLibUsb(usb)); },
         [usb2] { return PortInfoPtr(new PortInfoLibUsb(usb2)); },
         {{L"port/selected_type", "USB"}, {L"port/libusb/name", "QV Interface"}}},
        {"FTDI", [ftdi] { return PortInfoPtr(new PortInfoFTDI(ftdi)); },
         [ftdi2] { return PortInfoPtr(new PortInfoFTDI(ftdi2)); },
         {{L"port/selected_type", "FTDI"}, {L"port/ftdi/serial", "A10K3X"}}},
        {"HID", [] { return PortInfoPtr(new PortInfoHID(L"Vorn [QV] Link", L"/dev/hidraw2")); },
         [] { return PortInfoPtr(new PortInfoHID(L"Vorn [QV] Link", L"/dev/hidraw3")); },
         {{L"port/selected_type", "HID"}, {L"port/hidusb/path", "/dev/hidraw2"}}},
        {"PCAN", [] { return PortInfoPtr(new PortInfoPCAN({0x51, String("PCAN-USB 1")})); },
         [] { return PortInfoPtr(new PortInfoPCAN({0x52, String("PCAN-USB 1")})); },
         {{L"port/selected_type", "PCAN"},
          {L"port/can/type", "PCAN"},
          {L"port/selected_name", "PCAN-USB 1"},
          {L"port/can/pcan_id", "81"}}},
        {"ZeravidCAN", [] { return PortInfoPtr(new PortInfoZeravidCAN({2, String("Zeravid CAN"), "Z1"})); },
         [] { return PortInfoPtr(new PortInfoZeravidCAN({3, String("Zeravid CAN"), "Z2"})); },
         {{L"port/selected_type", "ZeravidCAN"},
          {L"port/can/type", "ZeravidCAN"},
          {L"port/selected_name", "Zeravid CAN"},
          {L"port/can/zeravid_id", "2"}}},
        {"KvaserCAN", [] { return PortInfoPtr(new PortInfoKvaserCAN({1, String("Kvaser Leaf"), false})); },
         [] { return PortInfoPtr(new PortInfoKvaserCAN({1, String("Kvaser Memorator"), false})); },
         {{L"port/selected_type", "KvaserCAN"},
          {L"port/can/type", "KvaserCAN"},
          {L"port/selected_name", "Kvaser Leaf"},
          {L"port/can/kvaser_id", "1"}}},
        {"VectorCAN",
         [] {
             vorn::VectorChannel c;
             c.name = String("VN1630A Channel 1");
             c.channelIndex = 4;
             return PortInfoPtr(new PortInfoVectorCAN(c));
         },
         [] {
             vorn::VectorChannel c;
             c.name = String("VN1630A Channel 1");
             c.channelIndex = 5;
             return PortInfoPtr(new PortInfoVectorCAN(c));
         },
         {{L"port/selected_type", "VectorCAN"},
          {L"port/can/type", "VectorCAN"},
          {L"port/selected_name", "VN1630A Channel 1"},
          {L"port/can/vector_id", "4"}}},
    };
}

class PortSelection : public ::testing::Test {
protected:
    // The store as the program reads it again from its file.
    std::unique_ptr<vorn::Settings> reread(vorn::Settings& store) {
        store.save();
        return std::make_unique<vorn::Settings>(path);
    }

    TempFolder folder{"port-info"};
    const String path = vorn::fromNativePath(folder.file("settings.xml"));
};

TEST_F(PortSelection, EachKindWritesItsKeysAndKnowsItselfAfterAReload) {
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.kind);
        vorn::Settings store(path);
        store.setValue(String("port/selected_type"), vorn::Variant());
        const PortInfoPtr port = c.make();
        const PortInfoPtr sibling = c.sibling();
        EXPECT_FALSE(port->isSelected(store));
        port->select(store);
        for (const auto& [key, value] : c.written)
            EXPECT_EQ(store.value(String(key)).toString(), String(value)) << String(key);

        std::unique_ptr<vorn::Settings> back = reread(store);
        EXPECT_TRUE(port->isSelected(*back));
        EXPECT_FALSE(sibling->isSelected(*back));
        // Another kind selected over it: it is no longer the one.
        PortInfoSimulator().select(*back);
        EXPECT_FALSE(port->isSelected(*back));
    }
}

TEST_F(PortSelection, WithoutAStoredTypeNothingIsSelectedAndComOneIsTheDefaultName) {
    vorn::Settings store(path);
    const PortInfoCOM com1(String("COM1"), String());
    const PortInfoSimulator simulator;
    EXPECT_FALSE(com1.isSelected(store));
    EXPECT_FALSE(simulator.isSelected(store));
    vorn::setPortSetting(store, vorn::port_keys::kSelectedType, vorn::PortKindCom);
    EXPECT_TRUE(com1.isSelected(store));
    EXPECT_FALSE(PortInfoCOM(String("ttyUSB0"), String()).isSelected(store));
}

TEST_F(PortSelection, TheSimulatorWritesItsNameAndIsKnownByItsTypeAlone) {
    vorn::Settings store(path);
    const PortInfoSimulator simulator;
    EXPECT_EQ(simulator.name, String("ECU Simulator"));
    simulator.select(store);
    EXPECT_EQ(vorn::portSetting(store, vorn::port_keys::kSelectedName), String("ECU Simulator"));
    vorn::setPortSetting(store, vorn::port_keys::kSelectedName, String("something else"));
    EXPECT_TRUE(simulator.isSelected(*reread(store)));
}

TEST_F(PortSelection, NamesComparedExactly) {
    vorn::Settings store(path);
    PortInfoCOM(String("ttyUSB0"), String()).select(store);
    EXPECT_FALSE(PortInfoCOM(String("TTYUSB0"), String()).isSelected(store));
}

TEST(PortVisibility, PcanIsaHandlesAndVirtualChannelsAreHiddenUnlessAskedNotTo) {
    struct Case {
        const char* what;
        std::function<PortInfoPtr()> make;
        const wchar_t* hideKey;
        bool visibleByDefault;
    };
    auto pcan = [](uint8_t handle) {
        return [handle] { return PortInfoPtr(new PortInfoPCAN({handle, String("PCAN")})); };
    };
    auto vectorChannel = [](bool isVirtual) {
        return [isVirtual] {
            vorn::VectorChannel c;
            c.name = String("Virtual Channel 1");
            c.isVirtual = isVirtual;
            return PortInfoPtr(new PortInfoVectorCAN(c));
        };
    };
    const Case cases[] = {
        {"PCAN 0x20", pcan(0x20), L"port/hide_pcan_isa", true},
        {"PCAN 0x21", pcan(0x21), L"port/hide_pcan_isa", false},
        {"PCAN 0x25", pcan(0x25), L"port/hide_pcan_isa", false},
        {"PCAN 0x28", pcan(0x28), L"port/hide_pcan_isa", false},
        {"PCAN 0x29", pcan(0x29), L"port/hide_pcan_isa", true},
        {"PCAN 0x31", pcan(0x31), L"port/hide_pcan_isa", false},
        {"PCAN 0x51", pcan(0x51), L"port/hide_pcan_isa", true},
        {"Kvaser virtual", [] { return PortInfoPtr(new PortInfoKvaserCAN({0, String("Kvaser Virtual"), true})); },
         L"port/hide_kvaser_virtual", false},
        {"Kvaser real", [] { return PortInfoPtr(new PortInfoKvaserCAN({0, String("Kvaser Leaf"), false})); },
         L"port/hide_kvaser_virtual", true},
        {"Vector virtual", vectorChannel(true), L"port/hide_vector_virtual", false},
        {"Vector real", vectorChannel(false), L"port/hide_vector_virtual", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vorn::Settings store;
        const PortInfoPtr port = c.make();
        EXPECT_EQ(port->isVisible(store), c.visibleByDefault);
        store.setValue(String(c.hideKey), vorn::Variant(false));
        EXPECT_TRUE(port->isVisible(store));
        store.setValue(String(c.hideKey), vorn::Variant(true));
        EXPECT_EQ(port->isVisible(store), c.visibleByDefault);
    }
}

TEST(PortNames, ShownNamesTypeTextsAndCanIdentities) {
    vorn::VectorChannel vector;
    vector.name = String("VN1630A Channel 2");
    vector.channelIndex = 7;
    struct Case {
        PortInfoPtr port;
        const char* name;
        const char* type;
        bool can;
        int canType;
        int canDevice;
    };
    const Case cases[] = {
        {new PortInfoFTDI({0, String("FT232R USB UART"), "A10K3X"}), "FT232R USB UART (A10K3X)", "FTDI", false, -1, -1},
        {new PortInfoCOM(String("ttyUSB0"), String()), "ttyUSB0", "COM", false, -1, -1},
        {new PortInfoCOM(String("ttyUSB0"), String("FT232R USB UART (ttyUSB0)")), "FT232R USB UART (ttyUSB0)", "COM",
         false, -1, -1},
        {new PortInfoSimulator, "ECU Simulator", "Simulator", false, -1, -1},
        {new PortInfoHID(L"Vorn [QV] Link", L"/dev/hidraw0"), "Vorn [QV] Link", "HID", false, -1, -1},
        {new PortInfoPCAN({0x51, String("PCAN-USB 1")}), "PCAN-USB 1", "PCAN", true, 6, 0x51},
        {new PortInfoZeravidCAN({3, String("Zeravid CAN"), "Z"}), "Zeravid CAN", "ZeravidCAN", true, 8, 3},
        {new PortInfoKvaserCAN({2, String("Kvaser Leaf"), false}), "Kvaser Leaf", "KvaserCAN", true, 11, 2},
        {new PortInfoVectorCAN(vector), "VN1630A Channel 2", "VectorCAN", true, 15, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.port->name, String(c.name));
        EXPECT_EQ(portTypeText(*c.port), String(c.type));
        EXPECT_EQ(c.port->isCan(), c.can);
        const vorn::CanPortID id = c.port->canPortInfo();
        EXPECT_EQ(id.type, c.canType);
        EXPECT_EQ(id.dev, c.canDevice);
        if (c.can) {
            EXPECT_EQ(id.name, String(c.name));
        }
    }
    PortInfoSimulator shown;
    shown.typeText = String("COM");
    EXPECT_EQ(portTypeText(shown), String("COM"));
}

TEST(PortNames, CanTypesAreExactlyTheFiveCanKinds) {
    std::vector<int> can;
    for (int type = -1; type <= 15; ++type)
        if (PortInfo::isCanType(type)) can.push_back(type);
    EXPECT_EQ(can, (std::vector<int>{6, 8, 9, 11, 15}));
}

}  // namespace
}  // namespace qvcore
