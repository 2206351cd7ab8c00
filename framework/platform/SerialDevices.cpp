#include "framework/platform/SerialDevices.h"

#include "framework/platform/ErrorText.h"
#include "framework/platform/FileSystem.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

namespace vorn::platform {

namespace {

bool hasPrefix(const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; }

std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

std::string linkTarget(const std::string& path) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string lastElement(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The USB product text: the device link leads to the interface (ttyACM) or
// to a port below it (ttyUSB); the product file sits with the USB device a
// level or two higher.
std::string usbProduct(const std::string& entry) {
    char resolved[PATH_MAX];
    if (!::realpath((entry + "/device").c_str(), resolved)) return {};
    std::string folder = resolved;
    for (int level = 0; level < 4 && !folder.empty(); ++level) {
        const std::string product = firstLine(folder + "/product");
        if (!product.empty()) return product;
        const auto slash = folder.rfind('/');
        if (slash == std::string::npos || slash == 0) break;
        folder.resize(slash);
    }
    return {};
}

bool isRealUart(const std::string& node) {
    const int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    serial_struct info{};
    const bool real = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return real;
}

}  // namespace

bool listSerialDevices(std::vector<SerialDevice>& out, const SerialDeviceRoots& roots) {
    out.clear();
    std::vector<std::string> names;
    if (!listFolder(roots.sysfsClass, names)) return false;
    for (const std::string& name : names) {
        if (!hasPrefix(name, "ttyS") && !hasPrefix(name, "ttyUSB") && !hasPrefix(name, "ttyACM")) continue;
        const std::string entry = roots.sysfsClass + "/" + name;
        struct stat st {};
        if (::stat((entry + "/device").c_str(), &st) != 0) continue;
        SerialDevice device{name, roots.dev + "/" + name, {}};
        if (hasPrefix(name, "ttyS")) {
            if (lastElement(linkTarget(entry + "/device/driver")) == "serial8250" && !isRealUart(device.devicePath))
                continue;
        } else {
            device.description = usbProduct(entry);
        }
        out.push_back(std::move(device));
    }
    return true;
}

}  // namespace vorn::platform
