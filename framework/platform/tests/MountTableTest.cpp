// The mount table read from a fixed mountinfo text: fixed disks, shares,
// FUSE and removable devices, escaped mount points and nested mounts.
#include "framework/platform/MountTable.h"

#include <gtest/gtest.h>

namespace vorn::platform {
namespace {

const char* const kMountInfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "23 22 0:21 / /proc rw - proc proc rw\n"
    "24 22 0:40 / /mnt/share rw - nfs4 server:/export rw\n"
    "25 22 0:41 / /home/u/remote rw shared:5 - fuse.sshfs u@host:/ rw\n"
    "26 22 8:17 / /media/u/STICK rw - vfat /dev/sdb1 rw\n"
    "27 22 8:2 / /data\\040disk rw - xfs /dev/sda2 rw\n"
    "28 27 0:42 / /data\\040disk/tmp rw - tmpfs tmpfs rw\n"
    "garbage line\n";

bool sdbRemovable(const std::string& device) { return device.rfind("/dev/sdb", 0) == 0; }

TEST(MountTable, ClassifiesTheMountHoldingAPath) {
    const auto table = parseMountInfo(kMountInfo);
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(table[5].mountPoint, "/data disk");
    struct Case {
        const char* path;
        const char* mount;
        bool fixed;
    } cases[] = {
        {"/home/u/docs", "/", true},
        {"/mnt/share/a", "/mnt/share", false},
        {"/mnt/shared", "/", true},  // a prefix of a mount point is not inside it
        {"/home/u/remote/x", "/home/u/remote", false},
        {"/media/u/STICK/photos", "/media/u/STICK", false},
        {"/data disk/work", "/data disk", true},
        {"/data disk/tmp/x", "/data disk/tmp", false},
        {"/proc/1", "/proc", false},
    };
    for (const Case& c : cases) {
        const MountEntry* entry = mountOf(table, c.path);
        ASSERT_NE(entry, nullptr) << c.path;
        EXPECT_EQ(entry->mountPoint, c.mount) << c.path;
        EXPECT_EQ(isFixedMount(*entry, sdbRemovable), c.fixed) << c.path;
    }
    EXPECT_EQ(mountOf(table, "relative/path"), nullptr);
}

TEST(MountTable, LocalDisksAreFixedRemovableAndRamDisksButNoShares) {
    const auto table = parseMountInfo(kMountInfo);
    const struct {
        const char* path;
        bool local;
    } cases[] = {
        {"/home/u/docs", true},          {"/media/u/STICK/a", true}, {"/data disk/tmp/x", true},
        {"/mnt/share/a", false},         {"/home/u/remote/x", false},
    };
    for (const auto& c : cases) {
        const MountEntry* entry = mountOf(table, c.path);
        ASSERT_NE(entry, nullptr) << c.path;
        EXPECT_EQ(isLocalMount(*entry), c.local) << c.path;
    }
}

}  // namespace
}  // namespace vorn::platform
