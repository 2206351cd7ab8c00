#include "framework/platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace vorn::platform {

void* loadLibrary(const std::string& fileName) {
    if (fileName.empty()) return nullptr;
    return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void freeLibrary(void* handle) {
    if (handle) dlclose(handle);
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
