#include "framework/platform/MountTable.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace vorn::platform {

namespace {

// mountinfo writes space, tab, newline and backslash as \ooo.
std::string unescape(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

bool sysRemovable(const std::string& device) {
    std::string name = device.substr(device.find_last_of('/') + 1);
    for (int attempt = 0; attempt < 2 && !name.empty(); ++attempt) {
        std::ifstream in("/sys/class/block/" + name + "/removable");
        int value = 0;
        if (in >> value) return value != 0;
        // A partition: ask its disk ("sdb1" -> "sdb", "nvme0n1p2" -> "nvme0n1").
        const std::size_t end = name.find_last_not_of("0123456789");
        if (end == std::string::npos) break;
        name = name.substr(0, (name[end] == 'p' && end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1]))) ? end : end + 1);
    }
    return false;
}

}  // namespace

std::vector<MountEntry> parseMountInfo(const std::string& text) {
    std::vector<MountEntry> table;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> parts;
        std::string part;
        while (fields >> part) parts.push_back(part);
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        std::size_t dash = 6;
        while (dash < parts.size() && parts[dash] != "-") ++dash;
        if (parts.size() < 5 || dash + 2 >= parts.size()) continue;
        table.push_back(MountEntry{unescape(parts[4]), parts[dash + 1], unescape(parts[dash + 2])});
    }
    return table;
}

const MountEntry* mountOf(const std::vector<MountEntry>& table, const std::string& path) {
    const MountEntry* best = nullptr;
    for (const MountEntry& entry : table) {
        const std::string& m = entry.mountPoint;
        const bool holds = m == "/" ? !path.empty() && path[0] == '/'
                                    : path.compare(0, m.size(), m) == 0 && (path.size() == m.size() || path[m.size()] == '/');
        // Later entries mount over earlier ones at the same point.
        if (holds && (!best || m.size() >= best->mountPoint.size())) best = &entry;
    }
    return best;
}

bool isFixedMount(const MountEntry& entry, bool (*removable)(const std::string& device)) {
    const std::string& fs = entry.fileSystem;
    if (fs.rfind("fuse", 0) == 0 || fs == "nfs" || fs == "nfs4" || fs == "cifs" || fs == "smb3" || fs == "smbfs" ||
        fs == "9p" || fs == "afs" || fs == "ncpfs" || fs == "iso9660" || fs == "udf")
        return false;
    if (entry.source.rfind("/dev/", 0) != 0) return false;
    return !(removable ? removable : sysRemovable)(entry.source);
}

bool isOnFixedDisk(const std::string& path) {
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<MountEntry> table = parseMountInfo(text.str());
    const MountEntry* entry = mountOf(table, path);
    return entry && isFixedMount(*entry);
}

bool isLocalMount(const MountEntry& entry) {
    const std::string& fs = entry.fileSystem;
    return !(fs.rfind("fuse", 0) == 0 || fs == "sshfs" || fs == "nfs" || fs == "nfs4" || fs == "cifs" ||
             fs == "smb3" || fs == "smbfs" || fs == "9p" || fs == "afs" || fs == "ncpfs" || fs == "ceph" ||
             fs == "glusterfs" || fs == "lustre" || fs == "davfs");
}

bool isOnLocalDisk(const std::string& path) {
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<MountEntry> table = parseMountInfo(text.str());
    const MountEntry* entry = mountOf(table, path);
    return entry && isLocalMount(*entry);
}

}  // namespace vorn::platform
