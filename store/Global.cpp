#include "store/Global.h"

#include "store/framework/StoreText.h"

#include "framework/platform/Folders.h"

#include <cstring>
#include <mutex>

namespace corvane {
namespace {

std::recursive_mutex& globalLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::u16string& storedTempDir() {
    static std::u16string folder;
    return folder;
}

} // namespace

void setGlobalTempDir(std::u16string folder) {
    std::lock_guard<std::recursive_mutex> hold(globalLock());
    storedTempDir() = std::move(folder);
}

std::u16string globalTempDir() {
    std::lock_guard<std::recursive_mutex> hold(globalLock());
    if (!storedTempDir().empty())
        return storedTempDir();
    return vorn::utf8ToUtf16(vorn::platform::tempFolder());
}

const char* versionText() {
    static char buffer[128];
    std::lock_guard<std::recursive_mutex> hold(globalLock());
    if (!buffer[0])
        std::strncpy(buffer, CORVANE5_VERSION, sizeof buffer - 1);
    return buffer;
}

} // namespace corvane
