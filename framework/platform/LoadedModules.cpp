#include "framework/platform/LoadedModules.h"

#include "framework/platform/Folders.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>

#include <link.h>
#include <unistd.h>

namespace vorn::platform {

namespace {

std::atomic<ModuleNotification> g_notification{nullptr};

struct Collect {
    std::vector<std::string>* paths;
    std::size_t limit;
};

int collect(dl_phdr_info* info, size_t, void* data) {
    auto* c = static_cast<Collect*>(data);
    if (c->paths->size() >= c->limit) return 1;
    // The executable (empty name) was listed first; the kernel's vDSO has
    // no file.
    if (!info->dlpi_name || !*info->dlpi_name) return 0;
    char resolved[PATH_MAX];
    c->paths->push_back(realpath(info->dlpi_name, resolved) ? std::string(resolved) : std::string(info->dlpi_name));
    return 0;
}

}  // namespace

std::vector<std::string> loadedModulePaths(std::size_t limit) {
    std::vector<std::string> paths;
    if (limit == 0) return paths;
    char resolved[PATH_MAX];
    const std::string exe = executablePath();
    paths.push_back(realpath(exe.c_str(), resolved) ? std::string(resolved) : exe);
    Collect c{&paths, limit};
    dl_iterate_phdr(&collect, &c);
    return paths;
}

void setModuleNotification(ModuleNotification callback) { g_notification = callback; }

namespace detail {

void notifyModule(ModuleEvent event, const std::string& path) {
    if (ModuleNotification callback = g_notification) callback(event, path);
}

}  // namespace detail

}  // namespace vorn::platform
