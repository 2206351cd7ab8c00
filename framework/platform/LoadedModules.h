#pragma once
// The modules of the process: the executable and every shared library the
// loader mapped, and a notification for the libraries the program loads and
// releases while it runs (through DynamicLibrary.h; libraries the loader
// maps on its own at start-up are in the list from the first call).

#include <string>
#include <vector>

namespace vorn::platform {

// Full paths, the executable first, in the loader's order; at most limit.
std::vector<std::string> loadedModulePaths(std::size_t limit);

enum class ModuleEvent : int { Loaded = 1, Unloaded = 2 };
using ModuleNotification = void (*)(ModuleEvent event, const std::string& path);
// Called after loadLibrary maps a library that was not in the process yet,
// and after freeLibrary released the last handle of one. Null removes it.
// The callback runs on the thread that loads or releases the library.
void setModuleNotification(ModuleNotification callback);

}  // namespace vorn::platform
