// The port list through the application's CreatePortList: listing by kind,
// selecting into the user settings' port keys, and the selected kind's
// baud rate and CAN identifiers.
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "app/gui/automation/ComApplication.h"
#include "app/gui/automation/ComPorts.h"
#include "app/gui/automation/tests/FakeHost.h"
#include "app/gui/automation/tests/LateBound.h"
#include "framework/services/ports/PortEnum.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::automation;
using namespace vorn::automation::testing;
using com::AutomationValue;
namespace keys = vorn::port_keys;

namespace {

// Checks the port list object against the real user settings store, which it reads and writes
// through the port keys. Each test gets a new list, empty until Refresh, and calls it late bound,
// then compares the answers with the stored keys. The fixture resets the selected kind and both
// CAN identifiers; the other port keys keep what was written before, so a test sets those it
// relies on.
ISettings& store() { return ::appSettings().user; }

struct PortsWorld : ::testing::Test {
    PortsWorld() {
        setLastError(String());
        setPortSetting(store(), keys::kSelectedType, int(PortKindNone));
        // Bit 29 (0x20000000) marks an extended identifier and the rest is the identifier itself,
        // here 0x1B59.
        setPortSetting(store(), keys::kCanTxId, 0x20001B59u);
        setPortSetting(store(), keys::kCanRxId, 0x20001B58u);
        Answer a = method(application, "CreatePortList");
        EXPECT_EQ(a.hr, hresult::S_OK);
        ports = a.result.objectValue();
        // The list must outlive the local Answer it came in, so the fixture holds a reference of
        // its own until the destructor.
        ports->AddRef();
    }
    ~PortsWorld() override {
        ports->Release();
        application->Release();
    }
    FakeHost host;
    ComApplication* application = new ComApplication;
    com::IDispatch* ports = nullptr;
};

int64_t length(com::IDispatch* ports) { return get(ports, "Length").result.integerValue(); }

}  // namespace

using Ports = PortsWorld;

TEST_F(Ports, RefreshListsTheKindsNamedWithTheirCaseAndTheSimulatorLast) {
    ASSERT_EQ(method(ports, "Refresh", {text("COM,Simulator")}).hr, hresult::S_OK);
    const int64_t listed = length(ports);
    // How many COM ports there are depends on the machine, so only the simulator is certain. With
    // it alone the loop below has nothing to check.
    ASSERT_GE(listed, 1);
    for (int64_t i = 0; i + 1 < listed; ++i) EXPECT_EQ(method(ports, "GetPortType", {i4(i)}).result.integerValue(), 0);
    EXPECT_EQ(method(ports, "GetPortType", {i4(listed - 1)}).result.integerValue(), 3);
    EXPECT_EQ(stringFromBstr(method(ports, "GetPortName", {i4(listed - 1)}).result.textValue()), String("Simulator"));
    // The count itself is the first index past the end.
    EXPECT_EQ(method(ports, "GetPortName", {i4(listed)}).member(), hresult::E_INVALIDARG);

    // Kind names match only in their exact case. Unknown names are no error, but the refresh still
    // drops the earlier entries, leaving a length of 0.
    ASSERT_EQ(method(ports, "Refresh", {text("com,simulator")}).hr, hresult::S_OK);
    EXPECT_EQ(length(ports), 0);
    if (!isFtdiAvailable()) {
        // Without the D2XX library the kind lists nothing and that is no failure.
        EXPECT_EQ(method(ports, "Refresh", {text("FTDI")}).hr, hresult::S_OK);
        EXPECT_EQ(length(ports), 0);
    }
}

TEST_F(Ports, SelectingStoresTheKindNameAndDevice) {
    EXPECT_EQ(method(ports, "SelectPort", {i4(3), text("sim")}).result.integerValue(), 0);  // nothing listed yet
    ASSERT_EQ(method(ports, "Refresh", {text("Simulator")}).hr, hresult::S_OK);
    // The simulator is listed as kind 3, so the right device under kind 0 finds nothing: both have
    // to match an entry.
    EXPECT_EQ(method(ports, "SelectPort", {i4(0), text("sim")}).result.integerValue(), 0);
    Answer chosen = method(ports, "SelectPort", {i4(3), text("sim")});
    EXPECT_EQ(chosen.result.integerValue(), 1);
    EXPECT_EQ(portSetting(store(), keys::kSelectedType), 3);
    // The caller gave only kind and device; the stored name comes from the listed entry.
    EXPECT_EQ(portSetting(store(), keys::kSelectedName), String("Simulator"));

    // A memento round trip through the selection.
    const String memento = stringFromBstr(method(ports, "GetPortMemento", {i4(0)}).result.textValue());
    EXPECT_EQ(ComPorts::portOfMemento(memento).dev, String("sim"));
    EXPECT_EQ(put(ports, "SelectedPortMemento", text("not a memento")).member(), hresult::E_INVALIDARG);
}

TEST_F(Ports, AnEthernetRecordFillsItsThreeKeysAndAPortOfZeroIsTheDefault) {
    struct Case {
        const char* dev;
        const char* host;
        uint32_t port;
        uint32_t serial;
    };
    // The device text is host, port and serial separated by semicolons. The order of the cases
    // matters: the third has no host and expects the one stored by the second. A port of 0 is
    // stored as 37373.
    const Case cases[] = {
        {"10.0.0.7;4000;12", "10.0.0.7", 4000, 12},
        {"10.0.0.8;0;13", "10.0.0.8", 37373, 13},
        {";5000;14", "10.0.0.8", 5000, 14},  // an empty host keeps the stored one
    };
    for (const Case& c : cases) {
        ComPorts::Port port{7, String("Ethernet"), String(c.dev), String()};
        ASSERT_EQ(put(ports, "SelectedPortMemento", AutomationValue::text(toUtf16(ComPorts::mementoOf(port)))).hr,
                  hresult::S_OK);
        EXPECT_EQ(portSetting(store(), keys::kEthernetHost), String(c.host)) << c.dev;
        EXPECT_EQ(portSetting(store(), keys::kEthernetPort), c.port) << c.dev;
        EXPECT_EQ(portSetting(store(), keys::kEthernetSerial), c.serial) << c.dev;
        // The selection reads back in the same form.
        const String back = stringFromBstr(get(ports, "SelectedPortMemento").result.textValue());
        EXPECT_EQ(ComPorts::portOfMemento(back).dev,
                  String(c.host) + String::Format(";%u;%u", c.port, c.serial)) << c.dev;
    }
}

TEST_F(Ports, TheBaudRateBelongsToTheSelectedKindAndIsZeroForKindsWithoutOne) {
    struct Case {
        int kind;
        uint32_t written;
        uint32_t read;
    };
    // For kinds without a rate the write still succeeds and the value is dropped: 9600 goes in and
    // 0 is read back.
    const Case cases[] = {
        {PortKindCom, 57600, 57600},
        {PortKindPcan, 250000, 250000},
        {PortKindEthernet, 9600, 0},
        {PortKindHid, 9600, 0},
        {PortKindNone, 9600, 0},
    };
    for (const Case& c : cases) {
        setPortSetting(store(), keys::kSelectedType, c.kind);
        EXPECT_EQ(put(ports, "Baudrate", i4(c.written)).hr, hresult::S_OK);
        Answer a = get(ports, "Baudrate");
        EXPECT_EQ(a.hr, hresult::S_OK) << c.kind;
        EXPECT_EQ(a.result.integerValue(), int64_t(c.read)) << c.kind;
        // Early bound, the result is written even for a kind without a rate.
        void* early = nullptr;
        ASSERT_EQ(ports->QueryInterface(ICalvixPorts::iid(), &early), hresult::S_OK);
        // Starts at a value no case expects, so a getter that succeeded without writing its result
        // would be noticed.
        uint32_t rate = 777;
        EXPECT_EQ(static_cast<ICalvixPorts*>(early)->get_Baudrate(&rate), hresult::S_OK);
        EXPECT_EQ(rate, c.read) << c.kind;
        // Gives back the reference QueryInterface added in this round.
        static_cast<ICalvixPorts*>(early)->Release();
    }
    setPortSetting(store(), keys::kSelectedType, int(PortKindVsb));
    EXPECT_EQ(get(ports, "Baudrate").result.integerValue(), 0);  // the Com rate is not the VSB one
}

TEST_F(Ports, ExtendedIdentifiersAreBitTwentyNine) {
    EXPECT_EQ(get(ports, "CanExtendedIDs").result.integerValue(), 1);
    EXPECT_EQ(get(ports, "CanTXID").result.integerValue(), 0x1B59);
    EXPECT_EQ(put(ports, "CanExtendedIDs", i4(0)).hr, hresult::S_OK);
    // Turning extended off clears the flag and also cuts the identifier to 11 bits: 0x1B59 & 0x7FF
    // is 0x359, and 0x1B58 becomes 0x358.
    EXPECT_EQ(portSetting(store(), keys::kCanTxId), 0x359u);
    EXPECT_EQ(portSetting(store(), keys::kCanRxId), 0x358u);
    EXPECT_EQ(get(ports, "CanExtendedIDs").result.integerValue(), 0);
    EXPECT_EQ(put(ports, "CanExtendedIDs", i4(1)).hr, hresult::S_OK);
    EXPECT_EQ(get(ports, "CanTXID").result.integerValue(), 0x359);
    // Turning it on again only adds the flag. The bits cut off before are gone, so the identifier
    // stays 0x359 and does not return to 0x1B59.
    EXPECT_EQ(portSetting(store(), keys::kCanTxId), 0x20000359u);
    // A value written as given keeps its flag, the getter shows the identifier.
    EXPECT_EQ(put(ports, "CanRXID", i4(0x20000123)).hr, hresult::S_OK);
    EXPECT_EQ(get(ports, "CanRXID").result.integerValue(), 0x123);
}

TEST_F(Ports, APortListNeedsTheFrameAndEachListIsNew) {
    Answer second = method(application, "CreatePortList");
    // Unlike the logging object, which the application keeps, a port list is made anew for every
    // call.
    EXPECT_NE(second.result.objectValue(), ports);
    host.frame = false;
    EXPECT_EQ(method(application, "CreatePortList").member(), hresult::E_POINTER);
}
