#include "framework/platform/DynamicLibrary.h"

#include "framework/platform/LoadedModules.h"

#include <climits>
#include <cstdlib>

#include <dlfcn.h>
#include <link.h>

namespace vorn::platform {

namespace detail {
void notifyModule(ModuleEvent event, const std::string& path);
}

namespace {

std::string handlePath(void* handle) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return std::string();
    char resolved[PATH_MAX];
    return realpath(map->l_name, resolved) ? std::string(resolved) : std::string(map->l_name);
}

}  // namespace

void* loadLibrary(const std::string& fileName) {
    if (fileName.empty()) return nullptr;
    // Only a library that comes into the process is news to the listener.
    void* present = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    dlerror();  // the probe's miss is not the caller's failure
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (present) dlclose(present);
    else if (handle) detail::notifyModule(ModuleEvent::Loaded, handlePath(handle));
    return handle;
}

void freeLibrary(void* handle) {
    if (!handle) return;
    const std::string path = handlePath(handle);
    dlclose(handle);
    if (path.empty()) return;
    if (void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) dlclose(still);
    else {
        dlerror();
        detail::notifyModule(ModuleEvent::Unloaded, path);
    }
}
void* librarySymbol(void* handle, const char* name) {
    if (!handle || !name) return nullptr;
    return dlsym(handle, name);
}

std::string libraryError() {
    const char* text = dlerror();
    return text ? std::string(text) : std::string();
}

}  // namespace vorn::platform
