#pragma once
// Which folders lie on a fixed local disk: the mount table tells the file
// system and the device below each mount point. A folder is on a fixed disk
// when its mount's source is a block device that is not removable and its
// file system is no network or FUSE one. The file views scan such folders
// for subfolders; elsewhere (shares, FUSE, USB sticks) they leave them be.

#include <string>
#include <vector>

namespace vorn::platform {

struct MountEntry {
    std::string mountPoint;  // unescaped
    std::string fileSystem;  // "ext4", "fuse.sshfs", ...
    std::string source;      // "/dev/sda1", "server:/export", ...
};

// The entries of a /proc/self/mountinfo text; malformed lines are skipped.
std::vector<MountEntry> parseMountInfo(const std::string& text);
// The entry whose mount point holds path (the longest one that does), or
// null.
const MountEntry* mountOf(const std::vector<MountEntry>& table, const std::string& path);
// Whether a mount is a fixed local disk; removable tells whether a block
// device is removable (the default reads /sys/class/block).
bool isFixedMount(const MountEntry& entry, bool (*removable)(const std::string& device) = nullptr);
// The same for the mount below an absolute path, from the live mount table.
bool isOnFixedDisk(const std::string& path);

// Whether a mount is a disk of this machine (fixed, removable or a RAM
// disk such as tmpfs), the drive kinds a log may be written to: false for
// network and FUSE file systems.
bool isLocalMount(const MountEntry& entry);
// The same for the mount below an absolute path; false when no mount holds it.
bool isOnLocalDisk(const std::string& path);

}  // namespace vorn::platform
