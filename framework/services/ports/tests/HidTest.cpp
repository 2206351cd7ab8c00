#include "framework/services/ports/Hid.h"
#include "framework/services/ports/VSBPort.h"

#include "framework/platform/ErrorText.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

platform::HidDeviceRecord device(const char* path, uint16_t vendor, uint16_t product, const wchar_t* serial,
                                 const wchar_t* name = L"") {
    platform::HidDeviceRecord record;
    record.path = path;
    record.vendorId = vendor;
    record.productId = product;
    record.serialNumber = serial;
    record.productName = name;
    return record;
}

RCPtr<HidDeviceInfoList> someDevices() {
    return RCPtr<HidDeviceInfoList>(new HidDeviceInfoList({
        device("/dev/hidraw0", 0x046D, 0xC52B, L"K1", L"Receiver"),
        device("/dev/hidraw1", kVsbVendorId, kVsbProductId, L"VSB-0042", L"VSB interface"),
        device("/dev/hidraw2", kVsbVendorId, 7, L"POT-1", L"Pot box"),
        device("/dev/hidraw3", kVsbVendorId, kVsbProductId, L"VSB-0007"),
    }));
}

std::vector<String> pathsOf(HidDeviceEnumerator enumerator) {
    std::vector<String> paths;
    while (enumerator.next()) paths.push_back(enumerator.devicePath());
    return paths;
}

TEST(HidDeviceEnumerator, MatchesVendorAndProductOrAnyProduct) {
    EXPECT_EQ(pathsOf(HidDeviceEnumerator(kVsbVendorId, kVsbProductId, someDevices())),
              (std::vector<String>{"/dev/hidraw1", "/dev/hidraw3"}));
    EXPECT_EQ(pathsOf(HidDeviceEnumerator(kVsbVendorId, -1, someDevices())),
              (std::vector<String>{"/dev/hidraw1", "/dev/hidraw2", "/dev/hidraw3"}));
    EXPECT_EQ(pathsOf(HidDeviceEnumerator(0x046D, 0xC52B, someDevices())), (std::vector<String>{"/dev/hidraw0"}));
    EXPECT_TRUE(pathsOf(HidDeviceEnumerator(0x1234, -1, someDevices())).empty());
}

TEST(HidDeviceEnumerator, AnswersForTheCurrentDeviceOnly) {
    HidDeviceEnumerator e(kVsbVendorId, 7, someDevices());
    EXPECT_FALSE(e.isValid());
    EXPECT_EQ(e.devicePath(), String());
    EXPECT_EQ(e.serialNumber(), String());
    ASSERT_TRUE(e.next());
    EXPECT_EQ(e.serialNumber(), String("POT-1"));
    EXPECT_EQ(e.productName(), String("Pot box"));
    EXPECT_EQ(e.instanceId(), String());  // hidraw paths have no '#' fields
    EXPECT_FALSE(e.next());
    EXPECT_FALSE(e.next());
    EXPECT_EQ(e.devicePath(), String());
}

TEST(HidDeviceInfoList, SelectsOnlyIndexesThatExist) {
    RCPtr<HidDeviceInfoList> list = someDevices();
    EXPECT_FALSE(list->select(-1));
    EXPECT_FALSE(list->select(4));
    EXPECT_EQ(list->devicePath(), String());
    ASSERT_TRUE(list->select(2));
    EXPECT_TRUE(list->select(2));
    EXPECT_TRUE(list->matches(kVsbVendorId, -1));
    EXPECT_FALSE(list->matches(kVsbVendorId, kVsbProductId));
    EXPECT_FALSE(list->select(9));
    EXPECT_FALSE(list->matches(kVsbVendorId, -1));  // nothing selected any more

    RCPtr<HidDeviceInfoList> empty(new HidDeviceInfoList(std::vector<platform::HidDeviceRecord>{}));
    EXPECT_FALSE(empty->select(0));
}

TEST(HidInstanceId, IsTheThirdHashSeparatedField) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"\\\\?\\hid#vid_16d0&pid_0006#7&1a2b&0&12#{4d1e55b2-f16f-11cf-88cb-001111000030}", L"7&1a2b&0&12"},
        {L"a#b#rest of it", L"rest of it"},
        {L"a#b#", L""},
        {L"a#only one", L""},
        {L"no fields", L""},
    };
    for (const auto& [path, id] : cases) EXPECT_EQ(hidInstanceIdOfPath(String(path)), String(id)) << path;
}

TEST(HidInputBuffers, TakesTheFirstCountTheDeviceAccepts) {
    struct Case {
        uint32_t deviceMax;
        uint32_t expected;
    };
    const Case cases[] = {{1000, 512}, {150, 150}, {200, 200}, {1, 1}, {0, 0}};
    for (const Case& c : cases) {
        std::vector<uint32_t> asked;
        const uint32_t got = negotiateHidInputBuffers([&](uint32_t n) {
            asked.push_back(n);
            return n <= c.deviceMax;
        });
        EXPECT_EQ(got, c.expected) << c.deviceMax;
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front(), 512u);
        if (c.expected != 512) {
            EXPECT_EQ(asked[1], 200u);
        }
    }
}

TEST(HidDevice, AMissingDeviceGivesOpenFailedAndClosedCallsGiveNotOpen) {
    HidOverlappedDevice hid;
    platform::setLastError(0);
    EXPECT_EQ(hid.open(String("/dev/hidrawCalvixMissing")), HidOpenFailed);
    EXPECT_EQ(platform::lastError(), 2u);
    EXPECT_FALSE(hid.isOpen());
    std::vector<uint8_t> report;
    EXPECT_EQ(hid.readReport(report, 10), HidNotOpen);
    EXPECT_EQ(hid.writeReport({0, 1, 2}), HidNotOpen);
    EXPECT_FALSE(hid.flushQueue());
    EXPECT_EQ(hid.serialNumberString(), String());
    EXPECT_EQ(hid.productString(), String());
    HidDeviceEnumerator atEnd(kVsbVendorId, kVsbProductId, someDevices());
    EXPECT_EQ(hid.open(atEnd), HidOpenFailed);  // no current device
}

TEST(VSBPort, FindsItsDeviceBySerialNumberExactly) {
    HidDeviceEnumerator found = VSBPort::findVsbDevice(String("VSB-0007"), someDevices());
    ASSERT_TRUE(found.isValid());
    EXPECT_EQ(found.devicePath(), String("/dev/hidraw3"));
    EXPECT_FALSE(VSBPort::findVsbDevice(String("VSB-000"), someDevices()).isValid());
    EXPECT_FALSE(VSBPort::findVsbDevice(String("POT-1"), someDevices()).isValid());  // other product
    EXPECT_EQ(VSBPort::listVsbDevices(someDevices()), (std::vector<String>{"VSB-0042", "VSB-0007"}));
}

TEST(VSBPort, AnAbsentDeviceIsAnInvalidPortAndLeavesNoThread) {
    RefCountedGuardedPtr<VSBPort> port(new VSBPort);
    EXPECT_EQ(port->open(String("Calvix-no-such-VSB")), ErrorInvalidPort);
    EXPECT_FALSE(port->isOpen());
    EXPECT_FALSE(port->isRunning());

    SerialPortBase::Settings zero = VSBPort::defaultSettings();
    EXPECT_EQ(zero.baud, 38400u);
    zero.baud = 0;
    RefCountedGuardedPtr<VSBPort> unset(new VSBPort(zero));
    EXPECT_EQ(unset->open(String("anything")), ErrorInvalidSettings);

    CommsError flags = ErrorNone;
    EXPECT_FALSE(getVsbPort(String("Calvix-no-such-VSB"), flags));
    EXPECT_EQ(flags, ErrorInvalidPort);
}

}  // namespace
}  // namespace vorn
