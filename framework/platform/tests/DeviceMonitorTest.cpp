/*
 * Runs the device monitor against the live system: opening it, draining its events without
 * waiting, and telling device nodes from other files. Failures are reported through lastError(),
 * so each check of a code directly follows the call it belongs to. Where the monitor cannot be
 * opened, the first test is skipped rather than failed.
 */
#include "framework/platform/DeviceMonitor.h"
#include "framework/platform/ErrorText.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace vorn::platform;

TEST(DeviceMonitor, OpensOnTheDeviceManagersSocketAndNeverBlocks) {
    DeviceMonitor* monitor = openDeviceMonitor();
    if (!monitor) GTEST_SKIP() << "no device manager events here (netlink refused, code " << lastError() << ")";
    const int fd = deviceMonitorDescriptor(monitor);
    EXPECT_GE(fd, 0);
    // Whatever happens to be announced meanwhile is read, then the monitor
    // answers "nothing waiting" at once.
    DeviceEvent event;
    int taken = 0;
    while (taken < 10000 && readDeviceEvent(monitor, event)) ++taken;
    // The loop also ends on a false return; code 0 marks that as an empty queue and not a failed
    // read.
    EXPECT_EQ(lastError(), 0u);
    pollfd waiting{fd, POLLIN, 0};
    // With a zero timeout poll returns at once. An event may have arrived since, so 0 and 1 both
    // pass.
    EXPECT_GE(poll(&waiting, 1, 0), 0);
    closeDeviceMonitor(monitor);
}

TEST(DeviceMonitor, DeviceNumbersOfOpenNodes) {
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    uint64_t number = 0;
    EXPECT_TRUE(deviceNumberOf(NativeFile(null), number));
    // Linux gives /dev/null major 1 and minor 3.
    EXPECT_EQ(number, static_cast<uint64_t>(makedev(1, 3)));
    ::close(null);

    vorn::testing_support::TempFolder folder;
    folder.put("plain", "x");
    const int plain = ::open(folder.file("plain").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(plain, 0);
    EXPECT_FALSE(deviceNumberOf(NativeFile(plain), number)) << "a regular file is no device";
    EXPECT_EQ(lastError(), 1u);
    ::close(plain);
    EXPECT_FALSE(deviceNumberOf(kInvalidFile, number));
    EXPECT_EQ(lastError(), 6u);
}

TEST(DeviceMonitor, NoMonitorReadsNothing) {
    DeviceEvent event;
    // Planted so that the check below shows a refused read clearing the event.
    event.subsystem = "stale";
    EXPECT_FALSE(readDeviceEvent(nullptr, event));
    EXPECT_TRUE(event.subsystem.empty());
    EXPECT_EQ(deviceMonitorDescriptor(nullptr), -1);
    closeDeviceMonitor(nullptr);
}
