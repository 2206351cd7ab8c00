#include "framework/platform/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace vorn::platform {

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string absoluteEnv(const char* name) {
    std::string value = env(name);
    return (!value.empty() && value[0] == '/') ? value : std::string();
}

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string underHome(const char* relative) {
    const std::string home = homeFolder();
    return home.empty() ? std::string() : withoutTrailingSlash(home) + "/" + relative;
}

// One entry of user-dirs.dirs: NAME="$HOME/Folder" or NAME="/absolute".
std::string userDirFromFile(const std::string& key) {
    const std::string config = configHome();
    if (config.empty()) return {};
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) {
            const std::string home = homeFolder();
            if (home.empty()) return {};
            value = withoutTrailingSlash(home) + value.substr(5);
        }
        return (!value.empty() && value[0] == '/') ? withoutTrailingSlash(value) : std::string();
    }
    return {};
}

std::string userDir(const char* key, const char* fallback) {
    std::string value = absoluteEnv(key);
    if (!value.empty()) return withoutTrailingSlash(value);
    value = userDirFromFile(key);
    return value.empty() ? underHome(fallback) : value;
}

}  // namespace

std::string homeFolder() {
    std::string home = env("HOME");
    if (!home.empty()) return withoutTrailingSlash(home);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return withoutTrailingSlash(found->pw_dir);
    return {};
}

std::string configHome() {
    const std::string value = absoluteEnv("XDG_CONFIG_HOME");
    return value.empty() ? underHome(".config") : withoutTrailingSlash(value);
}

std::string dataHome() {
    const std::string value = absoluteEnv("XDG_DATA_HOME");
    return value.empty() ? underHome(".local/share") : withoutTrailingSlash(value);
}

std::string cacheHome() {
    const std::string value = absoluteEnv("XDG_CACHE_HOME");
    return value.empty() ? underHome(".cache") : withoutTrailingSlash(value);
}

std::string documentsFolder() { return userDir("XDG_DOCUMENTS_DIR", "Documents"); }

std::string downloadsFolder() { return userDir("XDG_DOWNLOAD_DIR", "Downloads"); }

std::string tempFolder() {
    const std::string value = env("TMPDIR");
    return value.empty() ? std::string("/tmp") : withoutTrailingSlash(value);
}

std::string executablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
        if (buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string installDataFolder() {
    const std::string exe = executablePath();
    const auto slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    const std::string bin = exe.substr(0, slash);
    const auto up = bin.rfind('/');
    const std::string prefix = up == std::string::npos || up == 0 ? std::string() : bin.substr(0, up);
    return prefix + "/share";
}

}  // namespace vorn::platform
